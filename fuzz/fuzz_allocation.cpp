// The replaced global allocation functions of the fuzzer and the lock observer they consult, and
// the replaced AddRef of Base's thread-safe count.
#include "fuzz/fuzz_allocation.h"

#include <atomic>
#include <new>

#include "contracts/host_base.h"
#include "fuzz/fuzz_world.h"
#include "host_base/base_controls.h"
#include "tests/shifting_heap.h"

namespace {

int allocations_until_failure = 0;
bool failed = false;
int runner_copies_until_failure = 0;
bool runner_copy_failed = false;
int partner_depth = 0;
std::size_t shift_steps = 0;
int locks_held = 0;
int locks_taken = 0;

void ObserveLock(void*, const base::internal::LockImpl*, bool locked) {
  if (locked) {
    ++locks_held;
    ++locks_taken;
  } else {
    --locks_held;
  }
}

void CheckNotUnderLock() {
  fuzz::Check(locks_held == 0, "the module allocates or frees while it holds the registry's lock");
}

}  // namespace

namespace fuzz {

void FailAllocation(int nth) {
  allocations_until_failure = nth;
  failed = false;
}

bool AllocationFailed() {
  allocations_until_failure = 0;
  const bool was = failed;
  failed = false;
  return was;
}

void ShiftAllocations(int steps) {
  shift_steps = static_cast<std::size_t>(steps);
}

void FailRunnerCopy(int nth) {
  runner_copies_until_failure = nth;
  runner_copy_failed = false;
}

bool RunnerCopyFailed() {
  runner_copies_until_failure = 0;
  const bool was = runner_copy_failed;
  runner_copy_failed = false;
  return was;
}

int LocksTaken() {
  return locks_taken;
}

PartnerCall::PartnerCall() {
  ++partner_depth;
}

PartnerCall::~PartnerCall() {
  --partner_depth;
}

void WatchLocks() {
  locks_held = 0;
  base::SetLockObserver(&ObserveLock, nullptr);
}

}  // namespace fuzz

// Base's own AddRef never throws; this program's replacement does on demand. The module's objects
// are linked into the fuzzer, so their calls come here rather than to Base's library.
void base::subtle::RefCountedThreadSafeBase::AddRef() const {
  if (partner_depth == 0 && runner_copies_until_failure > 0 && --runner_copies_until_failure == 0) {
    runner_copy_failed = true;
    throw fuzz::Thrown{};
  }
  ref_count_.fetch_add(1, std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
  CheckNotUnderLock();
  if (partner_depth == 0 && allocations_until_failure > 0 && --allocations_until_failure == 0) {
    failed = true;
    throw std::bad_alloc();
  }
  if (void* memory = shifting_heap::Allocate(size == 0 ? 1 : size, shift_steps)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  if (memory != nullptr) CheckNotUnderLock();
  shifting_heap::Free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  if (memory != nullptr) CheckNotUnderLock();
  shifting_heap::Free(memory);
}

// The other forms go to the same heap as the two above, so that every block is freed the way it
// was allocated, whoever allocates it (libFuzzer uses the non-throwing and array forms).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return shifting_heap::Allocate(size == 0 ? 1 : size, shift_steps);
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return shifting_heap::Allocate(size == 0 ? 1 : size, shift_steps);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
  shifting_heap::Free(memory);
}

void operator delete[](void* memory) noexcept {
  shifting_heap::Free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
  shifting_heap::Free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  shifting_heap::Free(memory);
}
