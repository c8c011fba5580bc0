// IdTable: plain pointers filed under a signed 32-bit id, in a hash table guarded by a lock that
// its owner passes in; open addressing with linear probing, removal by shifting the following
// entries back (no tombstones), so filing and removal cost the same however many entries live.
//
//   Reserve():                 the larger table the next filing needs, if it needs one, allocated
//                              now (the only step that can fail)
//   File(lock, id, p, spare):  under the lock, the spare table is moved into if growth is still
//                              needed, then the entry is put; the table given up is freed after
//                              the lock is given back
//   File(lock, id, p):         both at once
//   Remove(lock, id):          under the lock, the entry is taken out and its followers shifted
//                              back
//
// Rule: slots are read and written only while the lock is held, and no heap call happens under
// it: the count and the capacity are also read before locking, but only as a hint for growth,
// which is checked again under the lock. Filed pointers are never null (null marks an empty
// slot), and the table never follows them.
#ifndef PROXY_ID_TABLE_H_
#define PROXY_ID_TABLE_H_

#include <atomic>
#include <cstdint>
#include <new>

#include "contracts/host_base.h"
#include "proxy/scoped_lock.h"

template <class T>
class IdTable {
 private:
  struct Slot {
    T* value;
    int32_t id;
  };

 public:
  IdTable() = default;
  ~IdTable() { FreeSlots(slots_); }
  IdTable(const IdTable&) = delete;
  IdTable& operator=(const IdTable&) = delete;

  // A larger table made ready outside the lock for one filing; freed with it when that filing
  // did not need it.
  class Spare {
   public:
    Spare() = default;
    ~Spare() { FreeSlots(slots_); }
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;

   private:
    friend class IdTable;
    Slot* slots_ = nullptr;
    uint32_t capacity_ = 0;
  };

  // Allocates, into `spare`, the table that filing one more entry would grow into, when the table
  // as it stands would have to grow; otherwise allocates nothing. Throws what the allocation
  // function throws, and is the only step of a filing that can.
  void Reserve(Spare& spare) const {
    const uint32_t wanted = CapacityFor(count_.load(std::memory_order_relaxed) + 1,
                                        capacity_.load(std::memory_order_relaxed));
    if (wanted > spare.capacity_) {
      FreeSlots(spare.slots_);
      spare.slots_ = nullptr;
      spare.slots_ = NewSlots(wanted);
      spare.capacity_ = wanted;
    }
  }

  // Files `value` under `id`, taking `lock` once; an entry already filed under `id` is pointed at
  // `value` instead. The table grows into `spare` when it has to. Nothing is allocated and nothing
  // can fail, unless other threads filled the whole table between the reservation and the lock:
  // only then is the lock given back, a larger table reserved and the lock taken again.
  void File(base::internal::LockImpl& lock, int32_t id, T* value, Spare& spare) {
    for (;;) {
      Slot* given_up = nullptr;
      bool filed = false;
      {
        const ScopedLock hold(lock);
        const uint32_t capacity = capacity_.load(std::memory_order_relaxed);
        if (spare.capacity_ > capacity &&
            CapacityFor(count_.load(std::memory_order_relaxed) + 1, capacity) != 0) {
          given_up = MoveInto(spare.slots_, spare.capacity_);
          spare.slots_ = nullptr;
          spare.capacity_ = 0;
        }
        filed = Put(id, value);
      }
      FreeSlots(given_up);
      if (filed) return;
      // Other threads filled the table: reserve what it wants now (nothing, if they have grown
      // or emptied it since).
      Reserve(spare);
    }
  }

  // Reserve and File in one: an allocation failure is thrown before the lock is taken.
  void File(base::internal::LockImpl& lock, int32_t id, T* value) {
    Spare spare;
    Reserve(spare);
    File(lock, id, value, spare);
  }

  // Removes the entry filed under `id`, if there is one, under `lock`.
  void Remove(base::internal::LockImpl& lock, int32_t id);

  // Calls visit(id, value) for every entry, in no particular order. Not guarded: only for a
  // caller that knows no other thread files or removes meanwhile.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (uint32_t i = 0; i < capacity_.load(std::memory_order_relaxed); ++i) {
      if (slots_[i].value != nullptr) visit(slots_[i].id, slots_[i].value);
    }
  }

 private:
  friend struct IdTableInspector;  // lets the tests and the fuzzer read the slots and the counts

  static constexpr uint32_t kFirstCapacity = 16;

  // A table of empty slots, from the same allocation function as every other block of the module.
  static Slot* NewSlots(uint32_t capacity) {
    Slot* const slots = static_cast<Slot*>(::operator new(capacity * sizeof(Slot)));
    for (uint32_t i = 0; i < capacity; ++i) new (&slots[i]) Slot{nullptr, 0};
    return slots;
  }
  // Most filings give up no table: skipping the call for those keeps a free of nothing off the
  // path of every creation.
  static void FreeSlots(Slot* slots) {
    if (slots != nullptr) ::operator delete(slots);
  }

  // The capacity a table needs for `entries` entries at most half full, or 0 when one of
  // `capacity` slots already serves.
  static uint32_t CapacityFor(uint32_t entries, uint32_t capacity) {
    if (entries <= capacity / 2) return 0;
    uint32_t wanted = capacity == 0 ? kFirstCapacity : 2 * capacity;
    while (entries > wanted / 2) wanted *= 2;
    return wanted;
  }

  // The slot where the search for `id` starts: the id's Fibonacci hash, its top bits.
  uint32_t Home(int32_t id) const { return (static_cast<uint32_t>(id) * 0x9E3779B1u) >> shift_; }

  // The slot holding `id`, or the empty slot where it would go.
  uint32_t Find(int32_t id) const {
    const uint32_t mask = capacity_.load(std::memory_order_relaxed) - 1;
    uint32_t i = Home(id);
    while (slots_[i].value != nullptr && slots_[i].id != id) i = (i + 1) & mask;
    return i;
  }

  // Puts the entry unless it is new and would leave no empty slot (searches end at one), which
  // only happens when other threads filled the table between this thread's growth check and its
  // lock.
  bool Put(int32_t id, T* value);

  // Moves every entry into `larger` and answers the table given up. Under the lock: it costs one
  // pass over the old table and touches the new one entry by entry.
  Slot* MoveInto(Slot* larger, uint32_t capacity);

  Slot* slots_ = nullptr;
  // Written only under the lock; read before it as the growth hint.
  std::atomic<uint32_t> capacity_{0};
  std::atomic<uint32_t> count_{0};
  uint32_t shift_ = 32;
};

template <class T>
bool IdTable<T>::Put(int32_t id, T* value) {
  const uint32_t capacity = capacity_.load(std::memory_order_relaxed);
  if (capacity == 0) return false;
  const uint32_t i = Find(id);
  if (slots_[i].value == nullptr) {
    const uint32_t count = count_.load(std::memory_order_relaxed);
    if (count + 1 >= capacity) return false;
    count_.store(count + 1, std::memory_order_relaxed);
    slots_[i].id = id;
  }
  slots_[i].value = value;
  return true;
}

template <class T>
typename IdTable<T>::Slot* IdTable<T>::MoveInto(Slot* larger, uint32_t capacity) {
  Slot* const old = slots_;
  const uint32_t old_capacity = capacity_.load(std::memory_order_relaxed);
  slots_ = larger;
  capacity_.store(capacity, std::memory_order_relaxed);
  shift_ = 32;
  for (uint32_t c = capacity; c > 1; c /= 2) --shift_;
  for (uint32_t i = 0; i < old_capacity; ++i) {
    if (old[i].value != nullptr) slots_[Find(old[i].id)] = old[i];
  }
  return old;
}

template <class T>
void IdTable<T>::Remove(base::internal::LockImpl& lock, int32_t id) {
  const ScopedLock hold(lock);
  const uint32_t capacity = capacity_.load(std::memory_order_relaxed);
  if (capacity == 0) return;
  const uint32_t mask = capacity - 1;
  uint32_t hole = Find(id);
  if (slots_[hole].value == nullptr) return;
  count_.store(count_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  // Every follower up to the next empty slot moves into the hole unless the hole lies before its
  // home, so that no search ever meets an empty slot before the entry it looks for.
  for (uint32_t next = (hole + 1) & mask; slots_[next].value != nullptr; next = (next + 1) & mask) {
    const uint32_t home = Home(slots_[next].id);
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole].value = nullptr;
}

#endif  // PROXY_ID_TABLE_H_
