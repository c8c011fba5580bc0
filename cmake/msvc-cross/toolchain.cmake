# The Visual C++ flavour's cross toolchain, shared by both architectures: clang in MSVC mode
# (clang-cl) with lld-link, both from LLVM 19, against Wine's built-in DLLs of the architecture.
# Included by cmake/msvc-i686-clang.cmake and cmake/msvc-x64-clang.cmake, which set first the
# architecture's facts: QUORLONGCNN_MSVC_CROSS_ARCH (the target's first part, i686 or x86_64),
# QUORLONGCNN_MSVC_CROSS_PROCESSOR (as Visual C++ names it), QUORLONGCNN_MSVC_CROSS_DLLTOOL_MACHINE
# and QUORLONGCNN_MSVC_CROSS_STDCALL_DECORATED (the import libraries' machine, and whether its
# __stdcall names carry @N), QUORLONGCNN_WINE_DLLS (Wine's built-in DLLs of the architecture) and
# QUORLONGCNN_WINE_NAMES.
#
# Debian ships no Microsoft C or C++ runtime, so this file assembles a stand-in environment in the
# build tree at configure time, and nothing of it ever enters a real Visual C++ build:
#   - headers: libc++'s, with its site configuration switched to Windows threads and no Microsoft
#     C++ runtime headers; our small shims in include/; Wine's C runtime headers;
#   - import libraries for ucrtbase.dll and vcruntime140.dll made from the export tables of Wine's
#     own built-in DLLs, and for kernel32.dll and version.dll from our short lists (kernel32.def,
#     version.def);
#   - runtime/: what the static part of the Microsoft runtime and the compiled part of
#     the C++ standard library would give each module, reduced to what our DLLs and test
#     programs reach. It is linked into everything built here.
#
# Rule: the DLLs built with this file are for the checks run here, never for shipping: they carry
# the stand-ins above, where a real Visual C++ build carries Microsoft's runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QUORLONGCNN_MSVC_CROSS_PROCESSOR})
set(_wine_dlls ${QUORLONGCNN_WINE_DLLS})

set(_llvm /usr/lib/llvm-19)
set(_wine_headers /usr/include/wine/wine)
set(_cross_source ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_C_COMPILER ${_llvm}/bin/clang-cl)
set(CMAKE_CXX_COMPILER ${_llvm}/bin/clang-cl)
set(CMAKE_C_COMPILER_TARGET ${QUORLONGCNN_MSVC_CROSS_ARCH}-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET ${QUORLONGCNN_MSVC_CROSS_ARCH}-pc-windows-msvc)
set(CMAKE_LINKER ${_llvm}/bin/lld-link)
set(CMAKE_AR ${_llvm}/bin/llvm-lib)
set(CMAKE_RC_COMPILER ${_llvm}/bin/llvm-rc)
set(CMAKE_MT ${_llvm}/bin/llvm-mt)

# The compiler checks only compile: nothing can be linked before the import libraries exist.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Threads are Windows threads: the pthread.h among Wine's headers is not what a Windows program
# links, and the compile-only checks cannot tell.
foreach(_check IN ITEMS CMAKE_HAVE_LIBC_PTHREAD CMAKE_HAVE_PTHREADS_CREATE CMAKE_HAVE_PTHREAD_CREATE)
  set(${_check} FALSE CACHE INTERNAL "")
endforeach()

# Everything generated lives in the top build tree; the compiler checks' own projects reuse it.
if(NOT QUORLONGCNN_MSVC_CROSS_DIR)
  set(QUORLONGCNN_MSVC_CROSS_DIR ${CMAKE_BINARY_DIR}/msvc-cross)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORLONGCNN_MSVC_CROSS_DIR)
set(_cross ${QUORLONGCNN_MSVC_CROSS_DIR})

set(_include_flags "/clang:-nostdinc++")
foreach(_dir IN ITEMS ${_cross}/include ${_llvm}/include/c++/v1 ${_cross_source}/include
                      ${_wine_headers}/msvcrt ${_wine_headers}/windows)
  string(APPEND _include_flags " /clang:-isystem${_dir}")
endforeach()
set(CMAKE_C_FLAGS_INIT "${_include_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_include_flags}")

set(_link_flags "/nodefaultlib /manifest:no /libpath:${_cross}/lib")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_link_flags}")
# The runtimes every module links: the stand-ins first, then the DLLs' import libraries.
set(CMAKE_CXX_STANDARD_LIBRARIES
    "quorlongcnn_cross_runtime.lib ucrtbase.lib vcruntime140.lib kernel32.lib"
    CACHE STRING "Libraries linked by every C++ module of the cross build" FORCE)

include(${_cross_source}/../wine-emulator.cmake)

get_property(_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _in_try_compile)
  include(${_cross_source}/prepare.cmake)
  quorlongcnn_prepare_msvc_cross()
endif()
