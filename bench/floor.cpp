// The floors' instance lives.
#include "bench/floor.h"

#include <new>

#include "bench/world.h"
#include "proxy/instance_block.h"
#include "proxy/instance_proxy.h"

namespace {

// The map's node for one entry: its links, then the key and the pointer.
using MapNode = std::_Rb_tree_node<std::pair<const int32_t, void*>>;

}  // namespace

const std::size_t FloorRegistry::kInstanceBytes =
    CQuorLongCnnInstanceProxy::HeapBlock::AllocationBytes();

void* FloorRegistry::Open(int32_t id) {
  void* instance = ::operator new(kInstanceBytes);
  entries_.File(lock_, id, instance);
  return instance;
}

void FloorRegistry::Close(int32_t id, void* instance) {
  entries_.Remove(lock_, id);
  ::operator delete(instance, kInstanceBytes);
}

// The sink's block hangs off the proxy's block, as the proxy held its sink.
const std::size_t OrderedMapFloorRegistry::kProxyBytes = sizeof(CQuorLongCnnInstanceProxy);
const std::size_t OrderedMapFloorRegistry::kSinkBytes = sizeof(InstProxySink);
const std::size_t OrderedMapFloorRegistry::kNodeBytes = sizeof(MapNode);

OrderedMapFloorRegistry::OrderedMapFloorRegistry()
    : entries_(Entries::allocator_type(&node_slot_)) {}

void* OrderedMapFloorRegistry::Open(int32_t id) {
  void* proxy = ::operator new(kProxyBytes);
  *static_cast<void**>(proxy) = ::operator new(kSinkBytes);
  void* node = ::operator new(kNodeBytes);
  lock_.Lock();
  node_slot_ = node;
  entries_[id] = proxy;
  void* const unused = std::exchange(node_slot_, nullptr);
  lock_.Unlock();
  ::operator delete(unused, kNodeBytes);
  return proxy;
}

void OrderedMapFloorRegistry::Close(int32_t id, void* instance) {
  lock_.Lock();
  entries_.erase(id);
  void* const node = std::exchange(node_slot_, nullptr);
  lock_.Unlock();
  ::operator delete(node, kNodeBytes);
  ::operator delete(*static_cast<void**>(instance), kSinkBytes);
  ::operator delete(instance, kProxyBytes);
}

FloorRegistry& TheFloorRegistry() {
  static FloorRegistry* const registry = [] {
    auto* floor = new FloorRegistry();
    // The module's registry always holds the world's relay instance; the floor's holds its
    // stand-in, so that both tables have the same entries.
    floor->Open(BenchWorld::kRelayInstanceId);
    return floor;
  }();
  return *registry;
}

OrderedMapFloorRegistry& TheOrderedMapFloorRegistry() {
  static OrderedMapFloorRegistry* const registry = [] {
    auto* floor = new OrderedMapFloorRegistry();
    floor->Open(BenchWorld::kRelayInstanceId);
    return floor;
  }();
  return *registry;
}
