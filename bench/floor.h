// The floor of an instance's life: only the work that the module's design cannot avoid, done
// directly. An instance costs one allocation of the size the module makes for a proxy and its
// sink and one entry in the module's own id table, filed and removed each under the one lock,
// with every allocation and free of the table outside it. No virtual call, no count, no host or
// client call.
//
// Beside it, for comparison with the design before the id table and the shared block, the floor
// of that design: the proxy and the sink in two blocks, and one ordered-map node, allocated before
// the lock and freed after it.
//
// Rule: the floor does everything the module cannot avoid and not one thing more, with the same
// Base lock and the same table, so that the ratio to it is the module's own cost.
#ifndef BENCH_FLOOR_H_
#define BENCH_FLOOR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "contracts/host_base.h"
#include "proxy/id_table.h"

class FloorRegistry {
 public:
  // The size the module allocates for each instance.
  static const std::size_t kInstanceBytes;

  // Allocates an instance's block and files it under `id`; the block stands for the instance.
  void* Open(int32_t id);
  // Removes the entry under `id` and frees `instance`.
  void Close(int32_t id, void* instance);

 private:
  base::internal::LockImpl lock_;
  IdTable<void> entries_;
};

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

class OrderedMapFloorRegistry {
 public:
  static const std::size_t kProxyBytes;
  static const std::size_t kSinkBytes;
  static const std::size_t kNodeBytes;

  OrderedMapFloorRegistry();

  void* Open(int32_t id);
  void Close(int32_t id, void* instance);

 private:
  using Entries = std::map<int32_t, void*, std::less<int32_t>,
                           PreparedNodeAllocator<std::pair<const int32_t, void*>>>;

  base::internal::LockImpl lock_;
  void* node_slot_ = nullptr;
  Entries entries_;
};

// The process's one floor registry of each kind, as the module has one service.
FloorRegistry& TheFloorRegistry();
OrderedMapFloorRegistry& TheOrderedMapFloorRegistry();

#endif  // BENCH_FLOOR_H_
