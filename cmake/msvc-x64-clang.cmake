# Cross toolchain for the Visual C++ flavour of the 64-bit Windows target, built on Debian: clang
# in MSVC mode (clang-cl) with lld-link, both from LLVM 19, targeting x86_64-pc-windows-msvc.
# Built programs run under 64-bit Wine.
#
# The stand-in environment is the 32-bit flavour's (see cmake/msvc-i686-clang.cmake and
# cmake/msvc-cross/), assembled for x64 from Wine's 64-bit built-in DLLs: the same headers, import
# libraries made for the x64 machine, and the same stand-in runtime compiled for x64.
#
# Rule: the DLLs built with this file are for the checks run here, never for shipping: they carry
# the stand-ins, where a real Visual C++ build carries Microsoft's runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_llvm /usr/lib/llvm-19)
set(_wine_dlls /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
set(_wine_headers /usr/include/wine/wine)
set(_cross_source ${CMAKE_CURRENT_LIST_DIR}/msvc-cross)

set(CMAKE_C_COMPILER ${_llvm}/bin/clang-cl)
set(CMAKE_CXX_COMPILER ${_llvm}/bin/clang-cl)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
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

# Debian keeps the 64-bit loader out of PATH; `wine` would hand a 64-bit program on to it too.
find_program(QUORLONGCNN_WINE64 NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORLONGCNN_WINE64})

get_property(_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _in_try_compile)
  include(${_cross_source}/prepare.cmake)
  quorlongcnn_prepare_msvc_cross()
endif()
