/*
 * Replaces global new and delete with malloc and free, and passes each non-null block through one
 * counter on its way out and back.
 */
#include "tests/replaced_allocation.h"

#include <cstdlib>
#include <new>

#include "host_base/base_controls.h"

namespace replaced_allocation {

int allocations_until_failure = -1;
int heap_calls_under_lock = 0;

namespace {

void CountIfUnderLock(void* memory) {
  if (memory != nullptr && base::LocksHeldByThisThread() > 0) ++heap_calls_under_lock;
}

}  // namespace
}  // namespace replaced_allocation

void* operator new(std::size_t size) {
  using replaced_allocation::allocations_until_failure;
  // From 2, the first call leaves 1 and goes on, the second reaches 0 and throws; at 0 the
  // countdown rests, so later calls are not refused here.
  if (allocations_until_failure > 0 && --allocations_until_failure == 0) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    replaced_allocation::CountIfUnderLock(memory);
    return memory;
  }
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  replaced_allocation::CountIfUnderLock(memory);
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  replaced_allocation::CountIfUnderLock(memory);
  std::free(memory);
}
