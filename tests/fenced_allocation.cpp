#include "tests/fenced_allocation.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "tests/inspectors.h"

namespace fenced_allocation {
namespace {

bool armed = false;
unsigned char* pages = nullptr;  // the two pages, while the fenced allocation lives

std::size_t SystemPageBytes() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Where the fenced allocation starts. The block starts there too: its hot bytes end at a line's
// end, so the placement leaves it where it was allocated.
unsigned char* FencedAt() {
  return pages + SystemPageBytes() - InstanceBlockInspector::kHotBytes;
}

}  // namespace

void FenceNextBlock() {
  armed = true;
}

bool Armed() {
  return armed;
}

unsigned char* SecondPage() {
  return pages == nullptr ? nullptr : pages + SystemPageBytes();
}

std::size_t PageBytes() {
  return SystemPageBytes();
}

}  // namespace fenced_allocation

void* operator new(std::size_t size) {
  using namespace fenced_allocation;
  if (armed && size == InstanceBlockInspector::AllocationBytes()) {
    void* mapped = mmap(nullptr, 2 * SystemPageBytes(), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    armed = false;
    pages = static_cast<unsigned char*>(mapped);
    return FencedAt();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  using namespace fenced_allocation;
  if (pages != nullptr && memory == FencedAt()) {
    munmap(pages, 2 * SystemPageBytes());
    pages = nullptr;
    return;
  }
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  operator delete(memory);
}
