// Wine's <stdint.h> asks <stddef.h> for wint_t and wchar_t and leaves the request standing, which
// turns libc++'s own <wchar.h> into a bare pass-through. Only the cross build of the Visual C++
// flavour uses this folder; a real Visual C++ installation has its own headers.
#include_next <stdint.h>
#undef __need_wint_t
#undef __need_wchar_t
