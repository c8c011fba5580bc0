// The shifting heap itself (shifting_heap.h): a step count places each allocation that many steps
// further from the start of the system's block, successive allocations run through every step in
// turn, and an address the heap did not hand out is refused. In the sanitizer builds, where the
// test programs' operator new is the shifting heap, successive new-expressions run through every
// step too, and AddressSanitizer sees where each allocation ends. A heap that stopped shifting
// would leave every instance block of the suite at one placement, and nothing else would notice.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

#include "tests/shifting_heap.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUORLONGCNN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORLONGCNN_TEST_ASAN 1
#endif
#endif
#ifdef QUORLONGCNN_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using shifting_heap::kStep;
using shifting_heap::kSteps;

// The distances from the system's block that a run of successive allocations landed at, each
// checked to be one step further than the last, round the kSteps steps.
testing::AssertionResult RunsThroughEveryStep(void* const (&blocks)[2 * kSteps]) {
  std::set<std::size_t> distances;
  for (std::size_t i = 0; i < 2 * kSteps; ++i) {
    const std::size_t distance = shifting_heap::DistanceOf(blocks[i]);
    distances.insert(distance);
    if (i == 0) continue;
    const std::size_t previous = shifting_heap::DistanceOf(blocks[i - 1]);
    const std::size_t expected = previous == kStep * kSteps ? kStep : previous + kStep;
    if (distance != expected) {
      return testing::AssertionFailure() << "allocation " << i << " lies " << distance
                                         << " bytes into its block, after one at " << previous;
    }
  }
  if (distances.size() != kSteps) {
    return testing::AssertionFailure()
           << "the allocations met " << distances.size() << " of the " << kSteps << " placements";
  }
  return testing::AssertionSuccess();
}

TEST(ShiftingHeap, EachStepCountPlacesTheAllocationThatManyStepsFurther) {
  // Step counts past kSteps wrap round; sizes odd and even, and smaller than a step.
  const struct {
    std::size_t size;
    std::size_t steps;
    std::size_t distance;
  } cases[] = {{1, 0, 16},  {24, 1, 32}, {100, 2, 48}, {7, 3, 64},
               {64, 4, 16}, {3, 5, 32},  {256, 7, 64}, {33, 4 * 1000 + 2, 48}};
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << each.size << " bytes, " << each.steps << " steps");
    auto* const memory =
        static_cast<unsigned char*>(shifting_heap::Allocate(each.size, each.steps));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(shifting_heap::DistanceOf(memory), each.distance);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % kStep, 0u)
        << "the heap keeps the system's 16-byte alignment";
    std::memset(memory, 0xA5, each.size);
#ifdef QUORLONGCNN_TEST_ASAN
    EXPECT_FALSE(__asan_address_is_poisoned(memory + each.size - 1));
    EXPECT_TRUE(__asan_address_is_poisoned(memory + each.size))
        << "the allocation ends where the system's block does";
#endif
    shifting_heap::Free(memory);
  }
}

TEST(ShiftingHeap, SuccessiveAllocationsLandAtEveryStepInTurn) {
  void* blocks[2 * kSteps];
  for (void*& block : blocks) block = shifting_heap::AllocateShiftingEach(40);
  for (void* block : blocks) ASSERT_NE(block, nullptr);
  EXPECT_TRUE(RunsThroughEveryStep(blocks));
  for (void* block : blocks) shifting_heap::Free(block);
}

#ifdef QUORLONGCNN_TEST_SHIFTED_NEW
// The program's own operator new (shifted_new.cpp): the instance blocks of every test program
// of this build are placed the same way.
TEST(ShiftingHeap, SuccessiveNewExpressionsLandAtEveryStepInTurn) {
  void* blocks[2 * kSteps];
  for (void*& block : blocks) block = new char[24];
  EXPECT_TRUE(RunsThroughEveryStep(blocks));
  for (void* block : blocks) delete[] static_cast<char*>(block);
}
#endif

TEST(ShiftingHeapDeathTest, GivingBackAnAddressItDidNotHandOutAborts) {
  // A system block with room before the address, so that the heap reads memory that exists.
  auto* const system = static_cast<unsigned char*>(std::calloc(1, 4 * kStep));
  ASSERT_NE(system, nullptr);
  unsigned char* const address = system + 2 * kStep;
  EXPECT_DEATH(shifting_heap::Free(address), "no allocation handed it out");
  // What stands before an allocation of the heap's own, copied before another address, names no
  // allocation either: it holds the address it was written for. (The allocation is given back
  // before the child starts, so that memcheck meets no block held only by a pointer into it.)
  auto* const handed_out = static_cast<unsigned char*>(shifting_heap::Allocate(kStep, 1));
  ASSERT_NE(handed_out, nullptr);
  std::memcpy(address - kStep, handed_out - kStep, kStep);
  shifting_heap::Free(handed_out);
  EXPECT_DEATH(shifting_heap::Free(address), "no allocation handed it out");
  std::free(system);
}

}  // namespace
