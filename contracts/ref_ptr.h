// RefPtr<T>: the module's holder of one counted reference.
//
//   RefPtr<T> a(p);       p: +1            (null is allowed everywhere)
//   RefPtr<T> b(a);       p: +1
//   a = q;                q: +1, a holds q, then p: -1   (new reference before the old one goes)
//   a = q;                no change        (the same pointer again is safe)
//   b.reset();            b holds null, then p: -1
//
// Rule: a RefPtr owns exactly the one reference it holds. The holder is updated before the old
// object is released, so code that runs while the old object is destroyed already sees the new
// value (contracts/counted_slot.h, shared with TaskRunnerRef). Receive() lends an empty holder's
// slot to an out-argument that hands over one reference.
#ifndef CONTRACTS_REF_PTR_H_
#define CONTRACTS_REF_PTR_H_

#include <cassert>
#include <utility>

#include "contracts/counted_slot.h"

/// How a RefPtr gives back a reference: the counted interface's own Release, which destroys the
/// object with the last one.
struct ReleaseCounted {
  /// Gives back one reference to `object` unless it is null.
  template <class T>
  static void Release(T* object) {
    if (object != nullptr) object->Release();
  }
};

/// Holds one counted reference to a T (any counted interface), or null.
template <class T>
class RefPtr {
  using Slot = CountedSlot<T, ReleaseCounted>;

 public:
  RefPtr() = default;
  /// Takes a reference to `object` unless it is null. Implicit: holders are filled from raw
  /// interface pointers everywhere.
  RefPtr(T* object) : object_(object) {  // NOLINT(google-explicit-constructor)
    Slot::Take(object_);
  }
  /// Takes a reference of its own to what `other` holds.
  RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
  /// Takes over the reference that `other` held; `other` is left null.
  RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ~RefPtr() { Slot::Give(object_); }

  /// Holds `object` instead: takes the new reference, stores the pointer, then gives back the old
  /// one, so the same pointer again is safe.
  RefPtr& operator=(T* object) {
    Slot::Replace(object_, object);
    return *this;
  }
  /// Holds what `other` holds, in the same order as operator=(T*).
  RefPtr& operator=(const RefPtr& other) { return *this = other.object_; }
  /// Takes over `other`'s reference, then gives back the one held before.
  RefPtr& operator=(RefPtr&& other) noexcept {
    Slot::TakeOver(object_, other.object_);
    return *this;
  }

  /// Stores null, then gives back the reference held before.
  void reset() { Slot::Clear(object_); }

  /// The slot of an empty holder, for an out-argument that stores a pointer carrying one
  /// reference for the receiver; the holder owns that reference from then on.
  T** Receive() {
    assert(object_ == nullptr);
    return &object_;
  }

  /// The object held, or null; no reference changes hands.
  T* get() const { return object_; }
  /// The object held, for a member call.
  T* operator->() const { return object_; }
  /// The object held; it must not be null.
  T& operator*() const { return *object_; }
  /// True when an object is held.
  explicit operator bool() const { return object_ != nullptr; }

  /// Exchanges what the two holders hold; no count changes.
  void swap(RefPtr& other) noexcept { std::swap(object_, other.object_); }

 private:
  T* object_ = nullptr;
};

#endif  // CONTRACTS_REF_PTR_H_
