// Wine's <time.h> has no struct timespec, which libc++'s Windows thread support names. The
// layout is the Universal C Runtime's: a time_t and a long.
#include_next <time.h>
#ifndef QUORLONGCNN_CROSS_TIMESPEC
#define QUORLONGCNN_CROSS_TIMESPEC
struct timespec {
  time_t tv_sec;
  long tv_nsec;
};
#endif
