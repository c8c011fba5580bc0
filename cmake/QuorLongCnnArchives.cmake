# The release archives: `cpack` in a build tree packs what `cmake --install` lays out into one
# archive, quorlongcnn-<version>-<flavour>.tar.gz on Linux and .zip on Windows, and the debug
# information apart into quorlongcnn-<version>-<flavour>-symbols beside it
# (cmake/QuorLongCnnSymbolsArchive.cmake).
#
# Rule: an archive holds exactly the install tree, its debug information aside, so it is used like
# an install prefix (unpacked anywhere: the CMake package and the .pc files find their folder from
# where they lie). A row of the build names its own archive; nothing here knows one Windows row
# from another.

# A row of the Windows matrix names its archive (its preset's QUORLONGCNN_PACKAGE_FLAVOUR, as do the
# Windows-only presets). A build of no preset names it after its compiler's target: the
# architecture as the compiler reports it (Visual C++ and clang-cl: X86, x64, ARM64; otherwise
# the toolchain's CMAKE_SYSTEM_PROCESSOR), then the flavour; the clang-cl cross build's DLLs carry
# stand-ins for Microsoft's runtime and say "check", so that they never pass for DLLs that ship.
if(WIN32)
  set(_quorlongcnn_arch "${CMAKE_CXX_COMPILER_ARCHITECTURE_ID}")
  if(NOT _quorlongcnn_arch)
    set(_quorlongcnn_arch "${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  if(MSVC AND QUORLONGCNN_MSVC_CROSS_DIR)
    set(_quorlongcnn_flavour "windows-${_quorlongcnn_arch}-msvc-check")
  elseif(MSVC)
    set(_quorlongcnn_flavour "windows-${_quorlongcnn_arch}-msvc")
  else()
    set(_quorlongcnn_flavour "windows-${_quorlongcnn_arch}-mingw")
  endif()
  set(_quorlongcnn_generator ZIP)
else()
  set(_quorlongcnn_flavour "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
  set(_quorlongcnn_generator TGZ)
endif()
string(TOLOWER "${_quorlongcnn_flavour}" _quorlongcnn_flavour)
set(QUORLONGCNN_PACKAGE_FLAVOUR "${_quorlongcnn_flavour}" CACHE STRING
    "The archive's flavour, the last part of its name (each Windows row's preset sets its own)")

set(CPACK_GENERATOR ${_quorlongcnn_generator})
set(CPACK_PACKAGE_NAME quorlongcnn)
set(CPACK_PACKAGE_VENDOR "the QuorLongCnn authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Long-connection proxy module and its host base library")
set(CPACK_PACKAGE_FILE_NAME "quorlongcnn-${PROJECT_VERSION}-${QUORLONGCNN_PACKAGE_FLAVOUR}")
# A build of another type than Release (the mingw and msvc-cross presets are Debug builds for the
# tests) says so in its archive's name, so it never takes the name of the archive that ships.
if(CMAKE_BUILD_TYPE AND NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  string(TOLOWER "${CMAKE_BUILD_TYPE}" _quorlongcnn_build_type)
  string(APPEND CPACK_PACKAGE_FILE_NAME "-${_quorlongcnn_build_type}")
  unset(_quorlongcnn_build_type)
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/archives)
# One folder at the archive's top, named like the archive, so unpacking never spills files.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The debug information is shipped apart, in a symbols archive beside the archive; the tools it
# takes are the toolchain's own.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/QuorLongCnnSymbolsArchive.cmake")
set(CPACK_QUORLONGCNN_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_QUORLONGCNN_OBJDUMP "${CMAKE_OBJDUMP}")
# And with a key, it signs the DLLs.
include(QuorLongCnnSigning)
include(CPack)
unset(_quorlongcnn_flavour)
unset(_quorlongcnn_generator)
unset(_quorlongcnn_arch)
