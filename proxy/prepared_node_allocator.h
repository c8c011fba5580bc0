// PreparedNodeAllocator: the registry's allocator, through which an insert takes a node that was
// allocated before the lock was taken, and an erase leaves the node it gives up for its caller to
// free after the lock is given back.
//
//   node = PrepareNode()            outside the lock (may throw std::bad_alloc)
//   lock; *slot = node; map[id] = p; leftover = take *slot; unlock; FreeNode(leftover)
//   lock; map.erase(key); freed = take *slot; unlock; FreeNode(freed)
//
// Rule: the slot is touched only while the lock that guards the map is held, and it is empty
// whenever that lock is free. Without a prepared node the allocator allocates as usual, so a map
// used without the protocol above (a copy, a clear) still works.
#ifndef PROXY_PREPARED_NODE_ALLOCATOR_H_
#define PROXY_PREPARED_NODE_ALLOCATOR_H_

#include <cstddef>
#include <new>
#include <utility>

// A map's node: the tree's colour and three links, then the entry itself.
template <class Entry>
constexpr std::size_t kPreparedNodeBytes = 4 * sizeof(void*) + sizeof(Entry);

template <class Entry>
void* PrepareNode() {
  return ::operator new(kPreparedNodeBytes<Entry>);
}

inline void FreeNode(void* node) {
  ::operator delete(node);
}

template <class T, class Entry = T>
class PreparedNodeAllocator {
 public:
  using value_type = T;
  template <class U>
  struct rebind {
    using other = PreparedNodeAllocator<U, Entry>;
  };

  explicit PreparedNodeAllocator(void** slot) : slot_(slot) {}
  template <class U>
  PreparedNodeAllocator(const PreparedNodeAllocator<U, Entry>& other)  // NOLINT: rebinding
      : slot_(other.slot()) {}

  T* allocate(std::size_t count) {
    if (count == 1 && *slot_ != nullptr && sizeof(T) <= kPreparedNodeBytes<Entry>) {
      return static_cast<T*>(std::exchange(*slot_, nullptr));
    }
    return static_cast<T*>(::operator new(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) {
    if (count == 1 && *slot_ == nullptr && sizeof(T) <= kPreparedNodeBytes<Entry>) {
      *slot_ = block;
      return;
    }
    ::operator delete(block);
  }

  void** slot() const { return slot_; }

  template <class U>
  bool operator==(const PreparedNodeAllocator<U, Entry>& other) const {
    return slot_ == other.slot();
  }
  template <class U>
  bool operator!=(const PreparedNodeAllocator<U, Entry>& other) const {
    return slot_ != other.slot();
  }

 private:
  void** slot_;
};

#endif  // PROXY_PREPARED_NODE_ALLOCATOR_H_
