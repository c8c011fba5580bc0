// The locale-taking classifications that libc++'s locale support names and Wine's <ctype.h>
// leaves out; the Universal C Runtime (ucrtbase.dll) exports both.
#include_next <ctype.h>
#ifndef QUORLONGCNN_CROSS_CTYPE
#define QUORLONGCNN_CROSS_CTYPE
#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP int __cdecl _islower_l(int, _locale_t);
_ACRTIMP int __cdecl _isupper_l(int, _locale_t);
#ifdef __cplusplus
}
#endif
#endif
