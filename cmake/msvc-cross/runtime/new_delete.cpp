// The global allocation functions of one module of the cross build, on the C runtime's heap. A
// failed allocation asks the installed new handler, as the Microsoft runtime does, and throws
// std::bad_alloc once there is none.
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" __declspec(dllimport) int __cdecl _callnewh(size_t size);

void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    if (_callnewh(size) == 0) throw std::bad_alloc();
  }
}

void* operator new[](std::size_t size) {
  return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

void operator delete[](void* block) noexcept {
  std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}

extern "C" {
__declspec(dllimport) void* __cdecl _aligned_malloc(size_t size, size_t alignment);
__declspec(dllimport) void __cdecl _aligned_free(void* block);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  for (;;) {
    if (void* block = _aligned_malloc(size == 0 ? 1 : size, static_cast<size_t>(alignment))) {
      return block;
    }
    if (_callnewh(size) == 0) throw std::bad_alloc();
  }
}

void operator delete(void* block, std::align_val_t) noexcept {
  _aligned_free(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  _aligned_free(block);
}
