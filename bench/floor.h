// The floor of an instance's life: only the work that the module's design cannot avoid, done
// directly. An instance costs two blocks of the proxy's and the sink's sizes and one ordered-map
// node, filed with one insert and removed with one erase, each under the one lock; the node is
// allocated before the lock is taken and freed after it is given back, as the design asks. No
// virtual call, no count, no host or client call.
//
// Rule: the floor does everything the module cannot avoid and not one thing more, with the same
// Base lock and the same map, so that the ratio to it is the module's own cost.
#ifndef BENCH_FLOOR_H_
#define BENCH_FLOOR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <utility>

#include "contracts/host_base.h"

// Hands the map the one node that its owner allocated before taking the lock, and takes back the
// node that an erase gives up, so that the owner frees it after giving the lock back. The slot is
// only touched while the lock is held.
template <class T>
struct PreparedNodeAllocator {
  using value_type = T;

  explicit PreparedNodeAllocator(void** slot) : slot(slot) {}
  template <class U>
  PreparedNodeAllocator(const PreparedNodeAllocator<U>& other) : slot(other.slot) {}

  T* allocate(std::size_t /*one*/) { return static_cast<T*>(std::exchange(*slot, nullptr)); }
  void deallocate(T* node, std::size_t /*one*/) { *slot = node; }

  template <class U>
  bool operator==(const PreparedNodeAllocator<U>& other) const {
    return slot == other.slot;
  }
  template <class U>
  bool operator!=(const PreparedNodeAllocator<U>& other) const {
    return slot != other.slot;
  }

  void** slot;
};

class FloorRegistry {
 public:
  // The sizes the module allocates for each instance.
  static const std::size_t kProxyBytes;
  static const std::size_t kSinkBytes;
  static const std::size_t kNodeBytes;

  FloorRegistry();

  // Allocates an instance's blocks and files it under `id`; the block returned stands for it.
  void* Open(int32_t id);
  // Removes the entry under `id` and frees the blocks of `instance`.
  void Close(int32_t id, void* instance);

 private:
  using Entries = std::map<int32_t, void*, std::less<int32_t>,
                           PreparedNodeAllocator<std::pair<const int32_t, void*>>>;

  base::internal::LockImpl lock_;
  void* node_slot_ = nullptr;
  Entries entries_;
};

// The process's one floor registry, as the module has one service.
FloorRegistry& TheFloorRegistry();

#endif  // BENCH_FLOOR_H_
