# The release archives: `cpack` in a build tree packs what `cmake --install` lays out into one
# archive, quorlongcnn-<version>-<flavour>.tar.gz on Linux and .zip on Windows, and the debug
# information apart into quorlongcnn-<version>-<flavour>-symbols beside it
# (cmake/QuorLongCnnSymbolsArchive.cmake).
#
# Rule: an archive holds exactly the install tree, its debug information aside, so it is used like
# an install prefix (unpacked anywhere: the CMake package and the .pc files find their folder from
# where they lie). A flavour of the build names its own archive; nothing here knows one Windows
# flavour from another beyond that name.
if(WIN32)
  # Visual C++ names the target by its pointer size: on Windows, CMAKE_SYSTEM_PROCESSOR is the
  # building machine's processor even for a Win32 build.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(_quorlongcnn_msvc_arch x86)
  else()
    set(_quorlongcnn_msvc_arch x64)
  endif()
  if(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC" AND QUORLONGCNN_MSVC_CROSS_DIR)
    # Cross-built here with stand-ins for Microsoft's runtime: for checking, never for shipping.
    set(_quorlongcnn_flavour "windows-${_quorlongcnn_msvc_arch}-msvc-check")
  elseif(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
    set(_quorlongcnn_flavour "windows-${_quorlongcnn_msvc_arch}-msvc")
  elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
    # 64-bit archives of both flavours say x64, as Windows does; the 32-bit mingw archive keeps
    # its processor's name (i686).
    set(_quorlongcnn_flavour "windows-x64-mingw")
  else()
    set(_quorlongcnn_flavour "windows-${CMAKE_SYSTEM_PROCESSOR}-mingw")
  endif()
  set(_quorlongcnn_generator ZIP)
else()
  set(_quorlongcnn_flavour "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
  set(_quorlongcnn_generator TGZ)
endif()
string(TOLOWER "${_quorlongcnn_flavour}" _quorlongcnn_flavour)
set(QUORLONGCNN_PACKAGE_FLAVOUR "${_quorlongcnn_flavour}" CACHE STRING
    "The archive's flavour, the last part of its name (a second Windows flavour sets its own)")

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
unset(_quorlongcnn_msvc_arch)
