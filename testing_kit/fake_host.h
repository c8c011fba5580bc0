// A small fake host: a service stub that makes stubs, and a stub that keeps its listener, can fire
// every event at it and records every call it receives.
//
//   auto host = MakeCounted<FakeServiceStub>("host", &trace);
//   service->SetServiceStub(host.get());
//   service->CreateInstance(7, 0, 3, client.get(), TaskRunnerRef());
//   FakeStub& stub = host->stub(0);          // attached to the new instance proxy
//   stub.FireStateChanged(7, 3, kLongCnnStateNewHandle);   // relayed to the client
//   stub.LetGoOfListener();                  // the host's last reference: the proxy is destroyed
//
// A program with a model of its own derives from FakeStub and overrides OnCall, which sees every
// call with the answer and output the stub is about to give, and may change them.
//
// Rule: a FakeStub holds the one reference that decides the instance proxy's life, from
// AttachListener until LetGoOfListener (or the stub's own destruction). A test that installs a
// fake host into the one service removes it again; ScopedFakeHost (scoped_fake_host.h) does.
#ifndef TESTING_KIT_FAKE_HOST_H_
#define TESTING_KIT_FAKE_HOST_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "testing_kit/call_trace.h"
#include "testing_kit/counted.h"

namespace quorlongcnn_testing {

/// One call that reached a FakeStub, as FakeStub::OnCall sees it: after the stub recorded it and
/// kept what it keeps, before it writes its output and answers.
struct StubCall {
  /// The VLongCnnStub operations.
  enum Operation {
    kAttachListener,
    kDetachListener,
    kProbe,
    kQueryFlag,
    kExchange,
    kStop,
    kSignal
  };
  Operation operation;  ///< The operation called.
  /// The call's plain values in the operation's order (an id as its bits; see id()).
  uint32_t values[4];
  /// What the stub answers; OnCall may change it.
  bool answer;
  /// Whether the stub then writes its configured output (QueryFlag, Exchange); an OnCall that
  /// writes the output itself clears it.
  bool writes = false;
  VLongCnnListener* listener = nullptr;  ///< AttachListener's listener.
  base::TaskRunner* runner = nullptr;    ///< AttachListener's runner.
  bool* flag = nullptr;                  ///< QueryFlag's flag.
  uint32_t* out = nullptr;               ///< Exchange's output.

  /// The id of AttachListener, DetachListener and Stop.
  int32_t id() const { return static_cast<int32_t>(values[1]); }
};

/// A host's per-instance stub that records every call as "name.Operation(args)", answers what
/// its public fields say and keeps the listener it is attached to, so that a test can fire the
/// host's events at the module.
class FakeStub : public VLongCnnStub {
 public:
  /// `trace` may be null: then nothing is recorded.
  FakeStub(std::string name, CallTrace* trace) : writer_(std::move(name), trace) {}
  ~FakeStub() override;

  // What the stub answers.
  bool probe_answer = true;            ///< Probe's answer.
  bool attach_answer = true;           ///< AttachListener's answer.
  bool exchange_answer = true;         ///< Exchange's answer.
  bool exchange_writes_output = true;  ///< Whether Exchange writes exchange_output.
  uint32_t exchange_output = 0;        ///< What Exchange writes into its output.
  bool query_flag_writes = true;       ///< Whether QueryFlag writes query_flag_value.
  bool query_flag_value = true;        ///< What QueryFlag writes into its flag.
  /// Whether AttachListener keeps the listener (a host that does not keep it never destroys it).
  bool keeps_listener = true;
  /// Whether AttachListener keeps a copy of the runner it carries.
  bool keeps_runner = false;
  /// Run inside AttachListener, after it is recorded: for re-entrant calls from the host's side.
  std::function<void()> during_attach;
  /// Run inside Stop, after it is recorded.
  std::function<void()> during_stop;
  /// Run inside DetachListener, after it is recorded.
  std::function<void()> during_detach;

  bool AttachListener(uint32_t handle, int32_t id, VLongCnnListener* listener,
                      TaskRunnerRef runner) override;
  bool DetachListener(uint32_t handle, int32_t id) override;
  bool Probe(uint32_t handle, uint32_t value) override;
  bool QueryFlag(uint32_t a, uint32_t b, bool* flag) override;
  bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t in, uint32_t* out) override;
  bool Stop(uint32_t handle, int32_t id) override;
  bool Signal(uint32_t value) override;

  // The host's side of an instance: events sent to the attached listener, each answered false
  // when no listener is held.

  /// Sends VLongCnnListener::OnStateChanged to the listener and answers its answer.
  bool FireStateChanged(uint32_t handle, int32_t id, uint32_t type);
  /// Sends VLongCnnListener::OnQuery to the listener and answers its answer.
  bool FireQuery(uint32_t handle, int32_t id);
  /// Sends VLongCnnListener::OnCall1 to the listener and answers its answer.
  bool FireCall1(uint32_t handle, int32_t id, uint32_t value);
  /// Sends VLongCnnListener::OnCall2 to the listener and answers its answer.
  bool FireCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout);
  /// Sends VLongCnnListener::OnDisconnectLongCnn to the listener and answers its answer.
  bool FireDisconnect();
  /// Drops the stub's reference to its listener: for the module's proxy, its last one.
  void LetGoOfListener();
  /// Hands over the stub's reference to its listener; the stub holds none after.
  RefPtr<VLongCnnListener> TakeListener() { return std::move(listener_); }
  /// Takes a reference to `listener` now, as a host that kept none in AttachListener may later.
  void KeepListener(VLongCnnListener* listener) { listener_ = listener; }

  /// The listener held, or null.
  VLongCnnListener* listener() const { return listener_.get(); }
  /// The runner that the last AttachListener carried, as a plain pointer.
  base::TaskRunner* attached_runner() const { return attached_runner_; }
  /// The name that starts this stub's trace lines.
  const std::string& name() const { return writer_.name(); }

 protected:
  /// Called inside every operation with the call: override it to check the call against a model,
  /// react from inside it or answer otherwise. The stub holds a reference to itself across every
  /// operation, so OnCall may let go of every other one.
  virtual void OnCall(StubCall& call);

 private:
  // Hands the call to OnCall, then runs `during`, holding the stub across both.
  void Deliver(StubCall& call, const std::function<void()>& during);

  TraceWriter writer_;
  RefPtr<VLongCnnListener> listener_;
  base::TaskRunner* attached_runner_ = nullptr;
  TaskRunnerRef kept_runner_;
};

/// A host's service stub that records every call, keeps the request listener it is given and
/// makes a FakeStub named "stub1", "stub2", ... for every CreateStub, keeping each.
class FakeServiceStub : public VLongCnnServiceStub {
 public:
  /// `trace` may be null: then nothing is recorded. The stubs it makes share it.
  FakeServiceStub(std::string name, CallTrace* trace) : writer_(std::move(name), trace) {}
  ~FakeServiceStub() override;

  /// False: SetRequestListener refuses the listener.
  bool accepts_listener = true;
  /// False: CreateStub hands back no stub.
  bool yields_stubs = true;
  /// Applied to every stub this service stub makes, before it is handed out.
  std::function<void(FakeStub&)> configure_stub;

  bool SetRequestListener(VLongCnnRequestListener* listener) override;
  bool CreateStub(uint32_t handle, uint32_t value, VLongCnnStub** stub) override;

  /// Delivers a request to the listener it holds and answers its answer; false when it holds none.
  bool Request(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c);
  /// Delivers VLongCnnRequestListener::OnRequestAux, like Request().
  bool RequestAux(uint32_t a, uint32_t b, uint32_t c);

  /// The request listener held, or null.
  VLongCnnRequestListener* listener() const { return listener_.get(); }
  /// How many stubs CreateStub has made.
  std::size_t stub_count() const { return stubs_.size(); }
  /// The stub made by the (index + 1)-th CreateStub; throws std::out_of_range past the end.
  FakeStub& stub(std::size_t index) const { return *stubs_.at(index); }

 private:
  TraceWriter writer_;
  RefPtr<VLongCnnRequestListener> listener_;
  std::vector<RefPtr<FakeStub>> stubs_;
};

}  // namespace quorlongcnn_testing

#endif  // TESTING_KIT_FAKE_HOST_H_
