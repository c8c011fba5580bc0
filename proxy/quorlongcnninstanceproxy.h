// CQuorLongCnnInstanceProxy: the module's object for one connection instance.
//
// It is the host stub's VLongCnnListener: events from the stub are relayed to the client's event
// callback. Its InstProxySink is the client's VLongCnnInstProxy: calls from the client are relayed
// to the stub. It tells its owner once that it has closed: on a state change of type 4, on
// OnDisconnectLongCnn or at the latest when it is destroyed.
//
// A proxy and its sink share one heap block (HeapBlock), so an instance costs one allocation: the
// block is freed when the later of the two is destroyed, the proxy by its stub's last release,
// the sink by the last release of whoever still holds it (the proxy, or a client that kept it).
//
// Rule: the stub's reference from AttachListener decides a proxy's life, and the release that
// brings the count to 0 destroys it. The module keeps no reference to a proxy: the only one it
// takes is the relay guard's, for the length of one relayed state change, and that one is given
// back without destroying a proxy that nobody else references. A proxy is only ever made with
// `new`, which places it in its block.
#ifndef PROXY_QUORLONGCNNINSTANCEPROXY_H_
#define PROXY_QUORLONGCNNINSTANCEPROXY_H_

#include <cstddef>
#include <cstdint>

#include "contracts/inst_proxy_sink.h"
#include "contracts/instance_proxy_owner.h"
#include "contracts/long_cnn_interfaces.h"
#include "contracts/long_cnn_state.h"
#include "contracts/ref_ptr.h"

class CQuorLongCnnInstanceProxy final : public VLongCnnListener {
 public:
  struct HeapBlock;

  // One block for the proxy and its sink; `size` is always the proxy's own.
  static void* operator new(std::size_t size);
  // Gives back the proxy's part of its block.
  static void operator delete(void* proxy);

  // The state-change types that the proxy acts on; every other type is only relayed.
  enum StateChange : uint32_t {
    kStateReplaced = kLongCnnStateNewHandle,  // the instance has a new handle and id
    kStateQuery = kLongCnnStateQuery,  // answered by the event callback's OnQuery, nothing else
    kStateDisconnected = kLongCnnStateClosed,  // the connection is gone: the owner is told
  };

  // `client` is required; `hostStub` may be null, and the client calls then answer false.
  CQuorLongCnnInstanceProxy(uint32_t instanceHandle, int32_t instanceId,
                            VLongCnnEvtCallback* client, VLongCnnStub* hostStub,
                            IInstanceProxyOwner* service);
  ~CQuorLongCnnInstanceProxy() override;

  bool OnStateChanged(uint32_t eventHandle, int32_t eventId, uint32_t type) override;
  bool OnQuery(uint32_t eventHandle, int32_t eventId) override;
  bool OnCall1(uint32_t eventHandle, int32_t eventId, uint32_t value) override;
  bool OnCall2(uint32_t eventHandle, int32_t eventId, uint32_t value, uint32_t* inout) override;
  bool OnDisconnectLongCnn() override;

  // The client's calls, reached through the sink.
  virtual bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t* value);
  virtual bool QueryFlag(uint32_t a, uint32_t b);
  virtual bool Stop(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  virtual bool Signal(uint32_t value);

  // Watches the proxy while its creation attaches it to its stub, so that the creation can tell,
  // if AttachListener throws, a proxy that nobody referenced (which nobody else will ever end: the
  // watch ends it) from one that the stub referenced and perhaps already destroyed (left alone).
  // The proxy's destruction tells the watch that it happened; counts are not touched unless
  // AttachListener throws.
  class AttachWatch {
   public:
    explicit AttachWatch(CQuorLongCnnInstanceProxy& proxy) : proxy_(&proxy), destroyed_(false) {
      proxy.attachWatch = &destroyed_;
    }
    // Unless Attached() came first: ends the proxy if it is alive and nobody referenced it.
    ~AttachWatch();
    AttachWatch(const AttachWatch&) = delete;
    AttachWatch& operator=(const AttachWatch&) = delete;

    // AttachListener returned: from here on the proxy is the stub's alone.
    void Attached() {
      if (!destroyed_) proxy_->attachWatch = nullptr;
      proxy_ = nullptr;
    }

   private:
    CQuorLongCnnInstanceProxy* proxy_;
    bool destroyed_;
  };

 private:
  friend struct InstanceProxyInspector;  // lets the tests read the fields
  class RelayGuard;
  class Sink;
  class SinkResetOnUnwind;

  uint32_t handle;
  int32_t id;
  int32_t key;
  RefPtr<VLongCnnEvtCallback> evtCallback;
  RefPtr<VLongCnnStub> stub;
  IInstanceProxyOwner* owner;
  RefPtr<InstProxySink> sink;
  // While the creation attaches the proxy: its watch's flag, which the destructor sets.
  bool* attachWatch;
};

// The sink that lives in its proxy's block; only its deallocation differs from InstProxySink's.
class CQuorLongCnnInstanceProxy::Sink final : public InstProxySink {
 public:
  static void* operator new(std::size_t size, HeapBlock* block);
  // Gives back the sink's part of its block.
  static void operator delete(void* sink);
  // Matches the placing new, for a sink constructor that throws (it never does).
  static void operator delete(void* sink, HeapBlock* block);
};

// The proxy first, then its sink, then how many of the two are alive in the block.
struct CQuorLongCnnInstanceProxy::HeapBlock {
  alignas(CQuorLongCnnInstanceProxy) unsigned char proxy[sizeof(CQuorLongCnnInstanceProxy)];
  alignas(Sink) unsigned char sink[sizeof(Sink)];
  // Plain, like every count of the module: the proxy and its sink are released one thread at a
  // time (the sink's own count demands it).
  int parts;

  // Counts one part out, and frees the block with the last one.
  void Release();
};

#endif  // PROXY_QUORLONGCNNINSTANCEPROXY_H_
