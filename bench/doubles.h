// The smallest host and client a benchmark needs: a service stub, a per-instance stub, an event
// callback, a request callback and a plain owner for a bound sink. They trace nothing and answer
// at once, so what a benchmark measures is the module's relay and not the double.
// They stay apart from the test kit's fakes: they are the floor the benchmarks measure against, so
// they must do nothing else (no trace, no hooks, no self-reference per call).
//
// Rule: each double is owned by the benchmark, which holds one reference to it from its
// construction on, so no release by the module ever deletes it. The doubles allocate nothing
// while a benchmark runs. Every container they fill is sized
// before the timed loop, so the heap counts and the resident memory belong to the module alone.
#ifndef BENCH_DOUBLES_H_
#define BENCH_DOUBLES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "contracts/quorlongcnn.h"

// The host's per-instance stub. It keeps every listener it is attached to (one reference each)
// until the host lets go of them, which is what ends an instance.
class BenchStub final : public VLongCnnStub {
 public:
  explicit BenchStub(std::size_t listeners_kept_at_most);
  ~BenchStub() override;

  bool AttachListener(uint32_t handle, int32_t id, VLongCnnListener* listener,
                      TaskRunnerRef runner) override;
  bool DetachListener(uint32_t handle, int32_t id) override;
  bool Probe(uint32_t handle, uint32_t value) override;
  bool QueryFlag(uint32_t a, uint32_t b, bool* flag) override;
  bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t in, uint32_t* out) override;
  bool Stop(uint32_t handle, int32_t id) override;
  bool Signal(uint32_t value) override;

  VLongCnnListener* LastListener() const { return listeners_.back(); }
  // The host's last release of the newest instance: the proxy is destroyed here.
  void ReleaseLastListener() {
    VLongCnnListener* listener = listeners_.back();
    listeners_.pop_back();
    listener->Release();
  }
  void ReleaseAllListeners();

 private:
  std::vector<VLongCnnListener*> listeners_;
};

// The host's service stub. CreateStub hands out the stub that the calling thread installed with
// UseStubOnThisThread, so that threads sharing the one service each work on stubs of their own.
class BenchServiceStub final : public VLongCnnServiceStub {
 public:
  BenchServiceStub();
  static void UseStubOnThisThread(BenchStub* stub);

  bool SetRequestListener(VLongCnnRequestListener* listener) override;
  bool CreateStub(uint32_t handle, uint32_t value, VLongCnnStub** stub) override;

  VLongCnnRequestListener* Listener() const { return listener_.get(); }

 private:
  RefPtr<VLongCnnRequestListener> listener_;
};

// The client's event callback. It keeps the instance proxy it was handed last, as a client that
// calls its instance does; a newer instance replaces it.
class BenchEvtCallback final : public VLongCnnEvtCallback {
 public:
  explicit BenchEvtCallback(int32_t key);
  ~BenchEvtCallback() override;

  bool SetInstProxy(VLongCnnInstProxy* proxy) override;
  bool GetKey(int32_t* key) override;
  bool OnStateChanged(uint32_t handle, int32_t id, uint32_t type) override;
  bool OnQuery(uint32_t handle, int32_t id) override;
  bool OnCall1(uint32_t handle, int32_t id, uint32_t value) override;
  bool OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) override;

  void SetKey(int32_t key) { key_ = key; }
  VLongCnnInstProxy* InstProxy() const { return inst_proxy_.get(); }
  void DropInstProxy() { inst_proxy_.reset(); }

 private:
  int32_t key_;
  RefPtr<VLongCnnInstProxy> inst_proxy_;
};

class BenchRequestCallback final : public VBeLongCnnRequestCallback {
 public:
  BenchRequestCallback();
  bool OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) override;
};

// An owner for a bound sink outside the module, and the target of the weak-pointer alternative.
class BenchSinkOwner {
 public:
  virtual ~BenchSinkOwner();
  virtual bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t* value);
  virtual bool QueryFlag(uint32_t a, uint32_t b);
  virtual bool Stop(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  virtual bool Signal(uint32_t value);

  uint32_t last_signal = 0;
};

// A bound sink of the module's kind, in one block with an owner of its own, its Signal bound. Made
// here, out of sight of the benchmark loops, so that no compiler can guess the sink's class there.
VLongCnnInstProxy* MakeBoundSink();
void UnbindSink(VLongCnnInstProxy* sink);

#endif  // BENCH_DOUBLES_H_
