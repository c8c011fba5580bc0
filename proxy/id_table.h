// IdTable: plain pointers filed under a signed 32-bit id, in a hash table guarded by a lock that
// its owner passes in; open addressing with linear probing, removal by shifting the following
// entries back (no tombstones), so filing and removal cost the same however many entries live.
//
//   Reserve(r):                 a slot claimed for one filing, and the larger table that filing
//                               will grow into if the table is too small for the claim, allocated
//                               now (the only step that can fail); no lock
//   File(lock, id, p, r):       under the lock, the table is moved into r's larger one if it is
//                               still too small for r's claim, then the entry is put; cannot fail,
//                               and the table given up is freed after the lock is given back
//   File(lock, id, p):          both at once
//   Remove(lock, id):           under the lock, the entry is taken out and its followers shifted
//                               back
//   a reservation not filed     gives its claim back when it is destroyed
//
// Rule: slots are read and written only while the lock is held, and no heap call happens under
// it. Every reservation counts until it is filed or destroyed, so that a filing always finds room
// however many other filings came between its reservation and its lock: a filing never needs
// memory, and whatever its caller did in between stays done. Filed pointers are never null (null
// marks an empty slot), and the table never follows them.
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

  // One filing's claim on a slot of one table, with the larger table it grows into when the table
  // was too small for the claim when it was made. Destroyed unfiled, it gives the claim back (no
  // lock needed) and frees the larger table; it must not outlive its table.
  class Reservation {
   public:
    Reservation() = default;
    ~Reservation() {
      if (table_ != nullptr) table_->claimed_.fetch_sub(1, std::memory_order_relaxed);
      FreeSlots(slots_);
    }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

   private:
    friend class IdTable;
    IdTable* table_ = nullptr;  // the table claimed from; null once filed, or before reserving
    uint32_t claim_ = 0;        // the claims alive, this one included, when it was made
    Slot* slots_ = nullptr;
    uint32_t capacity_ = 0;
  };

  // Claims a slot for one filing through `reservation`, and allocates into it the table that
  // filing would grow into, when the table as it stands is too small for every claim alive at
  // once; otherwise allocates nothing. A reservation that holds a claim already keeps it. Throws
  // what the allocation function throws, with no claim kept; the only step of a filing that can
  // fail.
  void Reserve(Reservation& reservation) {
    if (reservation.table_ != nullptr) return;
    // The claim counts every entry and reservation alive, this one included. A table never
    // shrinks, so a claim that fits the capacity read now still fits when it is filed, whatever
    // was filed, removed or grown since.
    const uint32_t claim = claimed_.fetch_add(1, std::memory_order_relaxed) + 1;
    const uint32_t wanted = CapacityFor(claim, capacity_.load(std::memory_order_relaxed));
    if (wanted != 0) {
      try {
        reservation.slots_ = NewSlots(wanted);
      } catch (...) {
        claimed_.fetch_sub(1, std::memory_order_relaxed);
        throw;
      }
      reservation.capacity_ = wanted;
    }
    reservation.table_ = this;
    reservation.claim_ = claim;
  }

  // Files `value` under `id` with the room that `reservation` (holding a claim on this table)
  // claimed, taking `lock` once; an entry already filed under `id` is pointed at `value` instead,
  // and the claim given back. Allocates nothing and cannot fail: of the entries filed and this one,
  // the one claimed last counted all the others in its claim, and its filing (this one or an
  // earlier one) left the table at least twice that size, so an empty slot always remains.
  void File(base::internal::LockImpl& lock, int32_t id, T* value,
            Reservation& reservation) noexcept {
    Slot* given_up = nullptr;
    {
      const ScopedLock hold(lock);
      // Too small now only if it was too small when the claim was made: then the reservation
      // holds the larger table, and that is larger than this one.
      if (CapacityFor(reservation.claim_, capacity_.load(std::memory_order_relaxed)) != 0) {
        given_up = MoveInto(reservation.slots_, reservation.capacity_);
        reservation.slots_ = nullptr;
        reservation.capacity_ = 0;
      }
      if (!Put(id, value)) claimed_.fetch_sub(1, std::memory_order_relaxed);
    }
    reservation.table_ = nullptr;
    FreeSlots(given_up);
  }

  // Reserve and File in one: an allocation failure is thrown before the lock is taken.
  void File(base::internal::LockImpl& lock, int32_t id, T* value) {
    Reservation reservation;
    Reserve(reservation);
    File(lock, id, value, reservation);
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

  // Puts the entry, into a new slot or over the one filed under the same id; answers whether it
  // took a new slot. The claims keep the table at most half full, so an empty slot (where every
  // search ends) always remains.
  bool Put(int32_t id, T* value);

  // Moves every entry into `larger` and answers the table given up. Under the lock: it costs one
  // pass over the old table and touches the new one entry by entry.
  Slot* MoveInto(Slot* larger, uint32_t capacity);

  Slot* slots_ = nullptr;
  // Written only under the lock; the capacity is also read by Reserve, which only ever sees it
  // grow.
  std::atomic<uint32_t> capacity_{0};
  std::atomic<uint32_t> count_{0};
  // The entries filed and the reservations not yet filed or destroyed: what the table must hold.
  std::atomic<uint32_t> claimed_{0};
  uint32_t shift_ = 32;
};

template <class T>
bool IdTable<T>::Put(int32_t id, T* value) {
  const uint32_t i = Find(id);
  const bool is_new = slots_[i].value == nullptr;
  if (is_new) {
    count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    slots_[i].id = id;
  }
  slots_[i].value = value;
  return is_new;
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
  claimed_.fetch_sub(1, std::memory_order_relaxed);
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
