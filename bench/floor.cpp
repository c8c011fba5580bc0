// The floor's instance life. The sink's block hangs off the proxy's block, as the proxy holds
// its sink.
#include "bench/floor.h"

#include <new>

#include "bench/world.h"
#include "proxy/quorlongcnninstanceproxy.h"

const std::size_t FloorRegistry::kProxyBytes = sizeof(CQuorLongCnnInstanceProxy);
const std::size_t FloorRegistry::kSinkBytes = sizeof(InstProxySink);

void* FloorRegistry::Open(int32_t id) {
  void* proxy = ::operator new(kProxyBytes);
  *static_cast<void**>(proxy) = ::operator new(kSinkBytes);
  entries_.File(lock_, id, proxy);
  return proxy;
}

void FloorRegistry::Close(int32_t id, void* instance) {
  entries_.Remove(lock_, id);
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
