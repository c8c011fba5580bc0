// The heap under the replaced operator new of the test programs and the fuzzer: each allocation
// is handed out a chosen number of 16-byte steps past where the system's heap put it, so that an
// instance block meets every distance from a cache line that an allocator keeping 16-byte
// alignment can give it, and its placement inside its allocation runs at each of its offsets. The
// allocation ends exactly where the system's block ends, so that a sanitizer sees one byte
// written past it. A free must name an address that Allocate handed out; any other aborts the
// program, saying so.
//
// Rule: what Allocate hands out is given back through Free alone, never through free().
#ifndef TESTS_SHIFTING_HEAP_H_
#define TESTS_SHIFTING_HEAP_H_

#include <cstddef>

namespace shifting_heap {

// The steps, and how many there are: every distance from a 64-byte line that 16-byte alignment
// allows.
constexpr std::size_t kStep = 16;
constexpr std::size_t kSteps = 4;

// `size` bytes, `steps` (taken modulo kSteps) steps past the system's block; null when the
// system's heap has no room.
void* Allocate(std::size_t size, std::size_t steps);
// Every allocation its own number of steps, one more than the last one's, from any thread.
void* AllocateShiftingEach(std::size_t size);
// How many bytes past the start of the system's block Allocate handed `memory` out: kStep for no
// step, one kStep more for each. What Free steps back by; an address that Allocate did not hand
// out aborts the program, saying so.
std::size_t DistanceOf(const void* memory);
// Gives back what Allocate handed out; null is nothing.
void Free(void* memory);

}  // namespace shifting_heap

#endif  // TESTS_SHIFTING_HEAP_H_
