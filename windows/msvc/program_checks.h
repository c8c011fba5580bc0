// The checks of the Visual C++ flavour's test programs, which run without GoogleTest (it needs the
// C++ library's compiled streams, which the cross build does not have): a failed check prints
// where it is and what it expected, every check is counted, and the verdict line and exit code
// say how many failed.
//
// Rule: a program ends with ChecksVerdict(), so that no failed check ends in a passing run. The
// host program (host_program.cpp) keeps checks of its own: the Windows host recipe hands it to a
// host team as one self-contained file.
#ifndef WINDOWS_MSVC_PROGRAM_CHECKS_H_
#define WINDOWS_MSVC_PROGRAM_CHECKS_H_

#include <cstdio>

inline int checks_failed = 0;
inline int checks_made = 0;

inline void Check(bool passed, const char* what, const char* file, int line) {
  ++checks_made;
  if (passed) return;
  ++checks_failed;
  std::printf("%s(%d): check failed: %s\n", file, line, what);
}
#define CHECK(condition) Check((condition), #condition, __FILE__, __LINE__)

// Prints the verdict line and answers the program's exit code: 0 only when no check failed.
inline int ChecksVerdict() {
  std::printf("%s: %d of %d checks failed\n", checks_failed == 0 ? "PASSED" : "FAILED",
              checks_failed, checks_made);
  std::fflush(stdout);
  return checks_failed == 0 ? 0 : 1;
}

#endif  // WINDOWS_MSVC_PROGRAM_CHECKS_H_
