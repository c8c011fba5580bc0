// The replaced global allocation functions of the test programs: every allocation shifted by one
// step more than the last (tests/shifting_heap.h), so that the instance blocks that a program
// builds are placed at every offset in turn. Every form goes to the same heap, so that a block is
// freed the way it was allocated, whoever allocates it.
#include <cstddef>
#include <new>

#include "tests/shifting_heap.h"

void* operator new(std::size_t size) {
  if (void* memory = shifting_heap::AllocateShiftingEach(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return shifting_heap::AllocateShiftingEach(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return shifting_heap::AllocateShiftingEach(size == 0 ? 1 : size);
}

void operator delete(void* memory) noexcept {
  shifting_heap::Free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  shifting_heap::Free(memory);
}

void operator delete[](void* memory) noexcept {
  shifting_heap::Free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
  shifting_heap::Free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
  shifting_heap::Free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  shifting_heap::Free(memory);
}
