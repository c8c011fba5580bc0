// What every image of the cross build needs from the Microsoft runtime's static part besides
// start-up: the stack-buffer check that /GS compiles in, the floating-point marker, and the
// virtual table that every class's run-time type descriptor points at.
#include <cstdint>
#include <cstdlib>

extern "C" {
// A fixed cookie: the check still catches an overwritten frame, only its value is predictable.
uintptr_t __security_cookie = 0xBB40E64E;
void __fastcall __security_check_cookie(uintptr_t cookie);
int _fltused = 0;
extern const void* const type_info_vftable[1];
}

// Nothing here calls through a type descriptor's table; it only has to exist.
extern "C" const void* const type_info_vftable[1] = {nullptr};

extern "C" void __fastcall __security_check_cookie(uintptr_t cookie) {
  if (cookie != __security_cookie) std::abort();
}

#if defined(_M_IX86)
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=_type_info_vftable")
#else
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=type_info_vftable")
#endif
