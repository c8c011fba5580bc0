// Replaces every form of global operator new and delete with malloc and free plus a count.
#include "bench/counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "host_base/base_controls.h"

namespace {

// Each operator new below runs through CountedAllocate and each delete through CountedFree, which
// update plain counters of the calling thread. The counters are never reset, so a caller reads
// them before and after some work and subtracts. Size recording is per thread too, but the lock
// watch is one switch for all threads.
thread_local HeapCounts counts_of_thread;
thread_local bool recording_sizes = false;
thread_local std::size_t recorded_count = 0;
thread_local std::size_t recorded_sizes[kRecordedSizes];
std::atomic<bool> watching_locks{false};

void* CountedAllocate(std::size_t size) {
  // Counted before malloc runs, so a request that ends in bad_alloc counts too.
  ++counts_of_thread.allocations;
  if (watching_locks.load(std::memory_order_relaxed) && base::LocksHeldByThisThread() > 0) {
    ++counts_of_thread.allocations_under_lock;
  }
  // Keeps the size as requested: a request for 0 bytes is recorded as 0. Once the array is full,
  // further sizes are dropped but still counted.
  if (recording_sizes && recorded_count < kRecordedSizes) recorded_sizes[recorded_count++] = size;
  // malloc(0) may return null, which the next line would take for failure.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void CountedFree(void* block) {
  // Deleting null frees nothing, so it is not counted.
  if (block == nullptr) return;
  ++counts_of_thread.frees;
  if (watching_locks.load(std::memory_order_relaxed) && base::LocksHeldByThisThread() > 0) {
    ++counts_of_thread.frees_under_lock;
  }
  std::free(block);
}

}  // namespace

HeapCounts HeapCountsOfThisThread() {
  return counts_of_thread;
}

void WatchLocksDuringHeapCalls(bool on) {
  watching_locks.store(on, std::memory_order_relaxed);
}

void StartRecordingSizes() {
  recorded_count = 0;
  recording_sizes = true;
}

std::size_t StopRecordingSizes(std::size_t (&sizes)[kRecordedSizes]) {
  recording_sizes = false;
  // Entries of `sizes` from the returned count on are left unwritten.
  for (std::size_t i = 0; i < recorded_count; ++i) sizes[i] = recorded_sizes[i];
  return recorded_count;
}

void* operator new(std::size_t size) {
  return CountedAllocate(size);
}
void* operator new[](std::size_t size) {
  return CountedAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // An exception leaving a noexcept function would end the program, so failure becomes null here.
  try {
    return CountedAllocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedAllocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept {
  CountedFree(block);
}
void operator delete[](void* block) noexcept {
  CountedFree(block);
}
void operator delete(void* block, std::size_t) noexcept {
  CountedFree(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  CountedFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  CountedFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  CountedFree(block);
}
