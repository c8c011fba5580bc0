// CQuorLongCnnInstanceProxy: the module's object for one connection instance.
//
// It is the host stub's VLongCnnListener: events from the stub are relayed to the client's event
// callback. Its InstProxySink is the client's VLongCnnInstProxy: calls from the client are relayed
// to the stub. It tells its owner once that it has closed: on a state change of type 4, on
// OnDisconnectLongCnn or at the latest when it is destroyed.
//
// A proxy and its sink share one heap block, so an instance costs one allocation: the block is
// freed when the later of the two is destroyed, the proxy by its stub's last release, the sink by
// the last release of whoever still holds it (the proxy, or a client that kept it). How the block
// is laid out, placed and freed, and which of its bytes the relays read: proxy/instance_block.h.
//
// Rule: `evt_callback_` and `stub_` stay the proxy's first fields after `handle_`, and nothing is
// put before them or into the sink; a new field goes after `sink_`. The layout test checks every
// proxy it builds for this.
//
// Rule: the stub's reference from AttachListener decides a proxy's life, and the release that
// brings the count to 0 destroys it. The module keeps no reference to a proxy: the relay guard
// holds one for the length of one relayed state change and gives it back without destroying a
// proxy that nobody else references (the one place that does so), and the attach watch takes and
// releases one when AttachListener throws. A proxy is only ever made with `new`, which places it
// in its block.
#ifndef PROXY_INSTANCE_PROXY_H_
#define PROXY_INSTANCE_PROXY_H_

#include <cstddef>
#include <cstdint>

#include "contracts/long_cnn_interfaces.h"
#include "contracts/ref_ptr.h"
#include "proxy/inst_proxy_sink.h"
#include "proxy/instance_proxy_owner.h"

class CQuorLongCnnInstanceProxy final : public VLongCnnListener {
 public:
  struct HeapBlock;  // the proxy's and its sink's one allocation: proxy/instance_block.h

  // One block for the proxy and its sink; `size` is always the proxy's own.
  static void* operator new(std::size_t size);
  // Gives back the proxy's part of its block.
  static void operator delete(void* proxy);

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

  // The client's calls, reached through the sink. Virtual in a final class because the proxy's
  // table carries them after the listener's operations, in the slots that the layout test pins;
  // final lets the sink call them directly all the same.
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
      proxy.destroyed_flag_ = &destroyed_;
    }
    // Unless Attached() came first: ends the proxy if it is alive and nobody referenced it.
    ~AttachWatch();
    AttachWatch(const AttachWatch&) = delete;
    AttachWatch& operator=(const AttachWatch&) = delete;

    // AttachListener returned: from here on the proxy is the stub's alone.
    void Attached() {
      if (!destroyed_) proxy_->destroyed_flag_ = nullptr;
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

  // Gives back one reference and leaves the proxy alive even when it was the last: the count
  // goes down as every release counts, but the proxy is not destroyed (the plain Release would).
  // Only for a reference taken on a proxy that nobody else referenced, which is then left exactly
  // as unreferenced as it was.
  void ReleaseWithoutDestroying() const { static_cast<void>(SinkRefCountedBase::Release()); }

  // The hot fields first (see the layout in proxy/instance_block.h), then the rest.
  uint32_t handle_;
  RefPtr<VLongCnnEvtCallback> evt_callback_;
  RefPtr<VLongCnnStub> stub_;
  int32_t id_;
  int32_t key_;
  IInstanceProxyOwner* owner_;
  RefPtr<InstProxySink> sink_;
  // While the creation attaches the proxy: the attach watch's flag, which the destructor sets.
  bool* destroyed_flag_;
};

#endif  // PROXY_INSTANCE_PROXY_H_
