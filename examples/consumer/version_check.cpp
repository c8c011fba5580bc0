// The version macros of the installed headers against the version of the CMake package that found
// them. Both are made from one VERSION file, so a header left from another release, or a macro
// made from the wrong part of the number, shows here. The package's numbers come in as
// QUORLONGCNN_PACKAGE_VERSION_MAJOR, _MINOR, _PATCH and _STRING from this project's
// CMakeLists.txt.
#include <cstdio>
#include <cstring>

#include "contracts/quorlongcnn.h"

// As a client tests the version: in the preprocessor, where the numbers must be plain integers.
#if QUORLONGCNN_VERSION_MAJOR != QUORLONGCNN_PACKAGE_VERSION_MAJOR
#error "QUORLONGCNN_VERSION_MAJOR is not the package's major version"
#endif
#if QUORLONGCNN_VERSION_MINOR != QUORLONGCNN_PACKAGE_VERSION_MINOR
#error "QUORLONGCNN_VERSION_MINOR is not the package's minor version"
#endif
#if QUORLONGCNN_VERSION_PATCH != QUORLONGCNN_PACKAGE_VERSION_PATCH
#error "QUORLONGCNN_VERSION_PATCH is not the package's patch version"
#endif

int main() {
  const bool same =
      std::strcmp(QUORLONGCNN_VERSION_STRING, QUORLONGCNN_PACKAGE_VERSION_STRING) == 0;
  std::printf(
      "%s QUORLONGCNN_VERSION_STRING \"%s\", the package's \"%s\"; major %d, minor %d, patch %d\n",
      same ? "ok  " : "FAIL", QUORLONGCNN_VERSION_STRING, QUORLONGCNN_PACKAGE_VERSION_STRING,
      QUORLONGCNN_VERSION_MAJOR, QUORLONGCNN_VERSION_MINOR, QUORLONGCNN_VERSION_PATCH);
  return same ? 0 : 1;
}
