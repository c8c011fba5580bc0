#include "tests/shifting_heap.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace shifting_heap {
namespace {

// Just before what is handed out: a mark made of its own address, and how far the system's
// block starts before it.
struct Header {
  std::uintptr_t mark;
  std::size_t distance;
};
// The smallest distance is one step, so a larger header would start before the system's block.
static_assert(sizeof(Header) <= kStep, "the header fits one step");

constexpr std::uintptr_t kMark = static_cast<std::uintptr_t>(0x5eed5a1e0ddba11ull);

std::atomic<std::size_t> next_steps{0};

}  // namespace

void* Allocate(std::size_t size, std::size_t steps) {
  // Steps 6 gives 6 % 4 = 2, so the distance is 16 + 2 * 16 = 48 bytes.
  const std::size_t distance = kStep + steps % kSteps * kStep;
  auto* const system = static_cast<unsigned char*>(std::malloc(distance + size));
  if (system == nullptr) return nullptr;
  unsigned char* const memory = system + distance;
  const Header header{kMark ^ reinterpret_cast<std::uintptr_t>(memory), distance};
  std::memcpy(memory - sizeof(Header), &header, sizeof(Header));
  return memory;
}

void* AllocateShiftingEach(std::size_t size) {
  // Relaxed is enough: threads need distinct numbers, not an ordering of other memory.
  return Allocate(size, next_steps.fetch_add(1, std::memory_order_relaxed));
}

std::size_t DistanceOf(const void* memory) {
  const auto* const at = static_cast<const unsigned char*>(memory);
  Header header;
  std::memcpy(&header, at - sizeof(Header), sizeof(Header));
  if ((header.mark ^ kMark) != reinterpret_cast<std::uintptr_t>(memory) ||
      header.distance < kStep || header.distance > kStep * kSteps) {
    std::fprintf(stderr, "shifting heap: %p was given back, but no allocation handed it out\n",
                 memory);
    std::abort();
  }
  return header.distance;
}

void Free(void* memory) {
  if (memory == nullptr) return;
  std::free(static_cast<unsigned char*>(memory) - DistanceOf(memory));
}

}  // namespace shifting_heap
