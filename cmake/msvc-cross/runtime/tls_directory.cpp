// The image's thread-local storage directory for one module of the cross build. The compiler
// puts thread_local variables into .tls$ sections and reads them through _tls_index; the linker
// points the image's TLS entry at _tls_used, from which the loader gives every thread its copy
// of the data between _tls_start and _tls_end.
extern "C" {
struct TlsDirectory {
  const void* start_of_data;
  const void* end_of_data;
  const unsigned long* index;
  const void* callbacks;
  unsigned long zero_fill_size;
  unsigned long characteristics;
};

unsigned long _tls_index = 0;
extern const TlsDirectory _tls_used;
}

#pragma section(".tls", long, read, write)
#pragma section(".tls$ZZZ", long, read, write)
#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLZ", long, read)

// The markers of the data's two ends, and an empty, null-terminated list of TLS callbacks.
__declspec(allocate(".tls")) char tls_start = 0;
__declspec(allocate(".tls$ZZZ")) char tls_end = 0;
using TlsCallback = void(__stdcall*)(void*, unsigned long, void*);
__declspec(allocate(".CRT$XLA")) TlsCallback first_tls_callback = nullptr;
__declspec(allocate(".CRT$XLZ")) TlsCallback last_tls_callback = nullptr;

#if defined(_M_IX86)
// Where a thread's TLS array sits in its thread information block (fs:[0x2c]); the compiler
// reads the offset from this absolute symbol. On x64 it reads gs:[0x58] directly.
__asm__(".globl __tls_array\n.set __tls_array, 0x2c\n");
#endif

extern "C" const TlsDirectory _tls_used = {
    &tls_start, &tls_end, &_tls_index, &first_tls_callback + 1, 0, 0};
