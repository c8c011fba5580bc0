// Wine's <stddef.h> has no max_align_t, which libc++'s <cstddef> names. Visual C++ defines it as
// double on every target, so the alignment the standard library assumes stays the same.
#include_next <stddef.h>
#if !defined(QUORLONGCNN_CROSS_MAX_ALIGN_T) && !defined(__need_wint_t) && !defined(__need_wchar_t)
#define QUORLONGCNN_CROSS_MAX_ALIGN_T
typedef double max_align_t;
#endif
