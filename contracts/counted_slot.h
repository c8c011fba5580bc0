// CountedSlot: how a holder of one counted reference takes, replaces and gives back what it holds.
//
//   Take(p)              p: +1 unless p is null (for the pointer a holder has just stored)
//   Replace(slot, q)     q: +1, slot holds q, then the old one: -1   (the same pointer is safe)
//   Clear(slot)          slot holds null, then the old one: -1
//   Give(p)              p: -1 through the release policy unless p is null
//
// RefPtr and TaskRunnerRef are both this slot with their operators: they differ only in how a
// reference is given back, which the release policy says (a counted interface's Release destroys
// the object itself; a task runner's tells its caller to destruct it). Each keeps its own pointer
// member, because TaskRunnerRef's class, one pointer and nothing else, is part of the recorded
// binary interface, base classes included.
//
// Rule: a slot owns exactly the one reference it holds, and it is updated before the old object
// is given back, so code that runs while the old object is destroyed already sees the new value.
#ifndef CONTRACTS_COUNTED_SLOT_H_
#define CONTRACTS_COUNTED_SLOT_H_

#include <utility>

/// The operations of one pointer-sized slot that owns the counted reference it holds, or null.
/// ReleasePolicy::Release(T*) gives back one reference unless the pointer is null. The policy
/// makes the test: a release that the compiler keeps out of line, as a task runner's is, keeps
/// its test there too, and every holder's caller stays as short as it was.
template <class T, class ReleasePolicy>
struct CountedSlot {
  /// Takes a reference to `object` unless it is null.
  static void Take(T* object) {
    if (object != nullptr) object->AddRef();
  }
  /// Gives back the reference to `object` unless it is null.
  static void Give(T* object) { ReleasePolicy::Release(object); }
  /// Makes `slot` hold `object`: the new reference first, then the pointer stored, then the old
  /// reference given back, so the same pointer again changes nothing.
  static void Replace(T*& slot, T* object) {
    Take(object);
    Give(std::exchange(slot, object));
  }
  /// Makes `slot` hold what `from` held, which is left null, then gives back the old reference;
  /// safe when both are the same slot.
  static void TakeOver(T*& slot, T*& from) {
    Give(std::exchange(slot, std::exchange(from, nullptr)));
  }
  /// Stores null in `slot`, then gives back the reference it held.
  static void Clear(T*& slot) { Give(std::exchange(slot, nullptr)); }
};

#endif  // CONTRACTS_COUNTED_SLOT_H_
