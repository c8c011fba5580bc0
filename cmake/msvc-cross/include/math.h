// libc++ expects the Microsoft C runtime's <math.h> to offer the classification functions as C++
// overloads, and Wine's offers them only as macros. These templates take their place; the names
// are parenthesised so that Wine's macros, still defined here, do not expand them.
#include_next <math.h>
#if defined(__cplusplus) && !defined(QUORLONGCNN_CROSS_MATH)
#define QUORLONGCNN_CROSS_MATH
extern "C++" {
template <class T>
inline bool(isfinite)(T x) noexcept {
  return __builtin_isfinite(x);
}
template <class T>
inline bool(isinf)(T x) noexcept {
  return __builtin_isinf(x);
}
template <class T>
inline bool(isnan)(T x) noexcept {
  return __builtin_isnan(x);
}
template <class T>
inline bool(isnormal)(T x) noexcept {
  return __builtin_isnormal(x);
}
template <class T, class U>
inline bool(isgreater)(T x, U y) noexcept {
  return __builtin_isgreater(x, y);
}
template <class T, class U>
inline bool(isgreaterequal)(T x, U y) noexcept {
  return __builtin_isgreaterequal(x, y);
}
template <class T, class U>
inline bool(isless)(T x, U y) noexcept {
  return __builtin_isless(x, y);
}
template <class T, class U>
inline bool(islessequal)(T x, U y) noexcept {
  return __builtin_islessequal(x, y);
}
template <class T, class U>
inline bool(islessgreater)(T x, U y) noexcept {
  return __builtin_islessgreater(x, y);
}
template <class T, class U>
inline bool(isunordered)(T x, U y) noexcept {
  return __builtin_isunordered(x, y);
}
}
#endif
