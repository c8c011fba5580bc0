// The benchmark program's own global operator new and delete: every heap allocation of the
// program, the module's included (on Linux the shared module's calls bind to the program's
// operators), is counted for the thread that makes it.
//
// Rule: nothing here may allocate. The counters are per thread and plain, and the sizes are
// recorded into a fixed array, so that counting never disturbs what it counts.
#ifndef BENCH_COUNTING_ALLOCATOR_H_
#define BENCH_COUNTING_ALLOCATOR_H_

#include <cstddef>
#include <cstdint>

struct HeapCounts {
  uint64_t allocations = 0;
  uint64_t frees = 0;
  // Made while the thread held one of Base's locks; only counted while watching is on.
  uint64_t allocations_under_lock = 0;
  uint64_t frees_under_lock = 0;
};

HeapCounts HeapCountsOfThisThread();

// While on, every allocation and free asks Base whether the thread holds a lock.
void WatchLocksDuringHeapCalls(bool on);

// The sizes of the next allocations of this thread, up to kRecordedSizes of them.
constexpr std::size_t kRecordedSizes = 16;
void StartRecordingSizes();
// How many sizes were recorded since StartRecordingSizes; they are in `sizes`.
std::size_t StopRecordingSizes(std::size_t (&sizes)[kRecordedSizes]);

#endif  // BENCH_COUNTING_ALLOCATOR_H_
