// What libc++'s locale support names and Wine's <stdlib.h> leaves out: MB_CUR_MAX and the
// locale-taking conversions. All are exported by the Universal C Runtime (ucrtbase.dll).
#include_next <stdlib.h>
#ifndef QUORLONGCNN_CROSS_STDLIB
#define QUORLONGCNN_CROSS_STDLIB
#ifndef MB_CUR_MAX
#define MB_CUR_MAX ___mb_cur_max_func()
#endif
#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP float __cdecl _strtof_l(const char*, char**, _locale_t);
_ACRTIMP double __cdecl _strtod_l(const char*, char**, _locale_t);
#ifdef __cplusplus
}
#endif
#endif
