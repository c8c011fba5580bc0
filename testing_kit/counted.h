// MakeCounted: builds a counted object and hands back the first reference in a RefPtr.
//
//   auto stub = MakeCounted<FakeStub>("stub", &trace);   // count 1, held by `stub`
//   stub.reset();                                        // count 0: destroyed
//
// Rule: counted objects are only ever created on the heap and owned through references; never
// delete one, give back its references.
#ifndef TESTING_KIT_COUNTED_H_
#define TESTING_KIT_COUNTED_H_

#include <utility>

#include "contracts/ref_ptr.h"

namespace quorlongcnn_testing {

/// Builds a T on the heap with `args` and hands back its first reference.
template <class T, class... Args>
RefPtr<T> MakeCounted(Args&&... args) {
  return RefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace quorlongcnn_testing

#endif  // TESTING_KIT_COUNTED_H_
