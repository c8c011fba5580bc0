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
// The block is laid out so that each relay reads one cache line of the module's own, whichever
// instance has traffic (offsets on 64 bits, then 32 bits):
//
//    0  0  sink: table pointer    | a client's call reads the sink's table pointer and links,
//    8  4  sink: count            | then the proxy's `stub`;
//   12  8  sink: links            | a host's event reads the proxy's table pointer, then
//   16 12  proxy: table pointer   | `evtCallback`: all of it within the block's first
//   24 16  proxy: count           | HeapBlock::kHotBytes (48 on 64 bits, 32 on 32 bits)
//   28 20  proxy: handle          |
//   32 24  proxy: evtCallback     |
//   40 28  proxy: stub            |
//   48 32  proxy: id, key, owner, sink, attachWatch; then the block's parts and placement
//
// The sink comes first so that it reaches the proxy at a fixed distance (no owner pointer). The
// allocation is kHotBytes less one alignment step larger than the block, and the block is placed
// inside it where its first kHotBytes do not cross a 64-byte line (HeapBlock::PlacementIn); the
// rest of the block may. The relay guard's count and the block's part count are read by no event
// or client call other than a state change.
//
// Rule: `evtCallback` and `stub` stay the proxy's first fields after `handle`, and nothing is put
// before them or into the sink; a new field goes after `sink`. The layout test checks every
// proxy it builds for this.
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

  // The hot fields first (see the layout above), then the rest.
  uint32_t handle;
  RefPtr<VLongCnnEvtCallback> evtCallback;
  RefPtr<VLongCnnStub> stub;
  int32_t id;
  int32_t key;
  IInstanceProxyOwner* owner;
  RefPtr<InstProxySink> sink;
  // While the creation attaches the proxy: its watch's flag, which the destructor sets.
  bool* attachWatch;
};

// The sink that lives in its proxy's block, directly before the proxy; it adds to InstProxySink
// only where it is allocated and how it is given back.
class CQuorLongCnnInstanceProxy::Sink final : public InstProxySink {
 public:
  static void* operator new(std::size_t size, HeapBlock* block);
  // Gives back the sink's part of its block.
  static void operator delete(void* sink);
  // Matches the placing new, for a sink constructor that throws (it never does).
  static void operator delete(void* sink, HeapBlock* block);
};

// The sink first, then its proxy, then how many of the two are alive in the block and how far the
// block sits into its allocation.
struct CQuorLongCnnInstanceProxy::HeapBlock {
  alignas(Sink) unsigned char sink[sizeof(Sink)];
  alignas(CQuorLongCnnInstanceProxy) unsigned char proxy[sizeof(CQuorLongCnnInstanceProxy)];
  // Plain, like every count of the module: the proxy and its sink are released one thread at a
  // time (the sink's own count demands it).
  int parts;
  unsigned char placement;

  // The cache line of every x86 processor, and how many of the block's first bytes the relays
  // read: the sink, then the proxy's table pointer, count and handle, evtCallback and stub.
  static constexpr std::size_t kLineBytes = 64;
  static constexpr std::size_t kHotBytes =
      sizeof(Sink) + sizeof(void*) + 2 * sizeof(uint32_t) + 2 * sizeof(void*);
  // What is allocated for one block: room to move it up to the next place where its hot bytes
  // fit a line, from any address that the allocator aligns to at least the block's alignment.
  static constexpr std::size_t AllocationBytes() {
    return sizeof(HeapBlock) + kHotBytes - alignof(HeapBlock);
  }

  // How far into an allocation at `address` the block starts.
  static constexpr std::size_t PlacementIn(std::uintptr_t address) {
    const std::size_t into_line = address % kLineBytes;
    return into_line + kHotBytes <= kLineBytes ? 0 : kLineBytes - into_line;
  }

  // Counts one part out, and frees the allocation with the last one.
  void Release();
};

#endif  // PROXY_QUORLONGCNNINSTANCEPROXY_H_
