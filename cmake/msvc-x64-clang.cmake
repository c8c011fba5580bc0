# Cross toolchain for the Visual C++ flavour of the 64-bit Windows target, built on Debian: clang
# in MSVC mode (clang-cl) with lld-link, both from LLVM 19, targeting x86_64-pc-windows-msvc. Built
# programs run under 64-bit Wine. What it assembles, and why: cmake/msvc-cross/toolchain.cmake.
# Its DLLs are for the checks run here, never for shipping.
set(QUORLONGCNN_MSVC_CROSS_ARCH x86_64)
set(QUORLONGCNN_MSVC_CROSS_PROCESSOR AMD64)
# The import libraries' machine, as llvm-dlltool names it; one calling convention, no decorated
# C names.
set(QUORLONGCNN_MSVC_CROSS_DLLTOOL_MACHINE i386:x86-64)
set(QUORLONGCNN_MSVC_CROSS_STDCALL_DECORATED OFF)
set(QUORLONGCNN_WINE_DLLS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
set(QUORLONGCNN_WINE_NAMES wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-cross/toolchain.cmake)
