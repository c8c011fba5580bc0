// The floor's instance life. The sink's block hangs off the proxy's block, as the proxy holds
// its sink.
#include "bench/floor.h"

#include "bench/world.h"
#include "proxy/quorlongcnninstanceproxy.h"

namespace {

// The map's node for one entry: its links, then the key and the pointer.
using ModuleRegistryNode = std::_Rb_tree_node<std::pair<const int32_t, CQuorLongCnnInstanceProxy*>>;

}  // namespace

const std::size_t FloorRegistry::kProxyBytes = sizeof(CQuorLongCnnInstanceProxy);
const std::size_t FloorRegistry::kSinkBytes = sizeof(InstProxySink);
const std::size_t FloorRegistry::kNodeBytes = sizeof(ModuleRegistryNode);

FloorRegistry::FloorRegistry() : entries_(Entries::allocator_type(&node_slot_)) {}

void* FloorRegistry::Open(int32_t id) {
  void* proxy = ::operator new(kProxyBytes);
  *static_cast<void**>(proxy) = ::operator new(kSinkBytes);
  void* node = ::operator new(kNodeBytes);
  void* unused = nullptr;
  lock_.Lock();
  node_slot_ = node;
  entries_[id] = proxy;
  unused = std::exchange(node_slot_, nullptr);
  lock_.Unlock();
  ::operator delete(unused, kNodeBytes);
  return proxy;
}

void FloorRegistry::Close(int32_t id, void* instance) {
  lock_.Lock();
  entries_.erase(id);
  void* node = std::exchange(node_slot_, nullptr);
  lock_.Unlock();
  ::operator delete(node, kNodeBytes);
  ::operator delete(*static_cast<void**>(instance), kSinkBytes);
  ::operator delete(instance, kProxyBytes);
}

FloorRegistry& TheFloorRegistry() {
  static FloorRegistry* const registry = [] {
    auto* floor = new FloorRegistry();
    // The module's registry always holds the world's relay instance; the floor's holds its
    // stand-in, so that both trees have the same entries.
    floor->Open(BenchWorld::kRelayInstanceId);
    return floor;
  }();
  return *registry;
}
