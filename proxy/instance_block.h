// The heap block that an instance proxy shares with its sink, so that an instance costs one
// allocation: how it is laid out, where it is placed in its allocation, and when it is freed.
//
//   new CQuorLongCnnInstanceProxy(...)  parts 1  allocated and placed, the proxy its only part
//   its constructor places the sink     parts 2
//   the stub's last Release()           parts 1  the proxy destroyed; the client holds the sink
//   the client's last sink Release()    parts 0  -> the allocation freed
//
// Either part may go first: a client that keeps no sink lets the proxy's destruction release it
// (2 -> 1), and the proxy's own part then frees the allocation (1 -> 0).
//
// Each relay reads one cache line of the module's own, whichever instance has traffic (offsets on
// 64 bits, then 32 bits, as Linux and mingw-w64 lay the classes out):
//
//    0  0  sink: table pointer    | a client's call reads the sink's table pointer and links,
//    8  4  sink: count            | then the proxy's `stub_`;
//   12  8  sink: links            | a host's event reads the proxy's table pointer, then
//   16 12  proxy: table pointer   | `evt_callback_`: all of it within the block's first
//   24 16  proxy: count           | HeapBlock::kHotBytes (48 on 64 bits, 32 on 32 bits)
//   28 20  proxy: handle_         |
//   32 24  proxy: evt_callback_   |
//   40 28  proxy: stub_           |
//   48 32  proxy: id_, key_, owner_, sink_, destroyed_flag_; then the block's parts and placement
//
// Visual C++ on x64 puts no field into a base's tail padding: there the sink is 24 bytes, the
// proxy's `handle_` sits 16 bytes into the proxy and the hot part is a whole line (64 bytes), so
// the block starts on a line. That is why kHotBytes is read off the fields, not added up.
//
// The sink comes first so that it reaches the proxy at a fixed distance (no owner pointer). The
// allocation is kHotBytes less one alignment step larger than the block, and the block is placed
// inside it where its first kHotBytes do not cross a 64-byte line; the rest of the block may. The
// relay guard's count and the block's part count are read by no event or client call other than a
// state change.
//
// Rule: the block's memory comes from the global ::operator new and goes back to the global
// ::operator delete, and only through Release, once for each part placed in it: the last part
// frees it. Nothing else news or deletes a proxy's or a sink's memory.
#ifndef PROXY_INSTANCE_BLOCK_H_
#define PROXY_INSTANCE_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <new>

#include "proxy/inst_proxy_sink.h"
#include "proxy/instance_proxy.h"

// The sink that lives in its proxy's block, directly before the proxy; it adds to InstProxySink
// only where it is allocated and how it is given back.
class CQuorLongCnnInstanceProxy::Sink final : public InstProxySink {
 public:
  static void* operator new(std::size_t /*size*/, HeapBlock* block);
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
  // read: the sink, then the proxy up to the end of `stub_`, its last hot field. The proxy is not
  // of standard layout (it has a table pointer), for which offsetof is only conditionally
  // supported; every compiler that builds the module places the fields of a class without virtual
  // bases at one fixed offset, which is all that is asked of it here.
  static constexpr std::size_t kLineBytes = 64;
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
  static constexpr std::size_t kHotBytes = InstProxySink::OwnerOffset() +
                                           offsetof(CQuorLongCnnInstanceProxy, stub_) +
                                           sizeof(CQuorLongCnnInstanceProxy::stub_);
  static_assert(offsetof(CQuorLongCnnInstanceProxy, evt_callback_) <
                    offsetof(CQuorLongCnnInstanceProxy, stub_),
                "`stub_` is the last of the fields that the relays read");
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif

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

  // Allocates and places a block whose only part is the proxy about to be built, and returns the
  // proxy's place: a constructor that throws before it places the sink frees the block on its own.
  static void* ForProxy() {
    auto* const allocation = static_cast<unsigned char*>(::operator new(AllocationBytes()));
    const std::size_t at = PlacementIn(reinterpret_cast<std::uintptr_t>(allocation));
    auto* const block = new (allocation + at) HeapBlock;
    block->parts = 1;
    block->placement = static_cast<unsigned char>(at);
    return block->proxy;
  }

  static HeapBlock* OfProxy(void* proxy) {
    return reinterpret_cast<HeapBlock*>(static_cast<unsigned char*>(proxy) -
                                        offsetof(HeapBlock, proxy));
  }
  static HeapBlock* OfSink(void* sink) {
    return reinterpret_cast<HeapBlock*>(static_cast<unsigned char*>(sink) -
                                        offsetof(HeapBlock, sink));
  }

  // Counts one part out, and frees the allocation with the last one.
  void Release() {
    if (--parts == 0) {
      unsigned char* const allocation = reinterpret_cast<unsigned char*>(this) - placement;
      this->~HeapBlock();
      ::operator delete(allocation);
    }
  }
};

using InstanceHeapBlock = CQuorLongCnnInstanceProxy::HeapBlock;

static_assert(offsetof(InstanceHeapBlock, sink) == 0 &&
                  offsetof(InstanceHeapBlock, proxy) == sizeof(InstProxySink) &&
                  InstProxySink::OwnerOffset() == offsetof(InstanceHeapBlock, proxy),
              "the sink opens the block and its proxy follows it directly");
static_assert(InstanceHeapBlock::kHotBytes <= InstanceHeapBlock::kLineBytes,
              "the relays' fields fit one line");
static_assert(InstanceHeapBlock::AllocationBytes() - sizeof(InstanceHeapBlock) <= 255,
              "the placement fits its byte");

inline void* CQuorLongCnnInstanceProxy::Sink::operator new(std::size_t /*size*/, HeapBlock* block) {
  ++block->parts;
  return block->sink;
}

inline void CQuorLongCnnInstanceProxy::Sink::operator delete(void* sink) {
  HeapBlock::OfSink(sink)->Release();
}

inline void CQuorLongCnnInstanceProxy::Sink::operator delete(void* /*sink*/, HeapBlock* block) {
  --block->parts;
}

#endif  // PROXY_INSTANCE_BLOCK_H_
