# Cross toolchain for the Visual C++ flavour of the 32-bit Windows target, built on Debian: clang
# in MSVC mode (clang-cl) with lld-link, both from LLVM 19, targeting i686-pc-windows-msvc. Built
# programs run under Wine. What it assembles, and why: cmake/msvc-cross/toolchain.cmake.
# Its DLLs are for the checks run here, never for shipping.
set(QUORLONGCNN_MSVC_CROSS_ARCH i686)
set(QUORLONGCNN_MSVC_CROSS_PROCESSOR X86)
# The import libraries' machine, as llvm-dlltool names it; __stdcall names are decorated (@N).
set(QUORLONGCNN_MSVC_CROSS_DLLTOOL_MACHINE i386)
set(QUORLONGCNN_MSVC_CROSS_STDCALL_DECORATED ON)
set(QUORLONGCNN_WINE_DLLS /usr/lib/i386-linux-gnu/wine/i386-windows)
set(QUORLONGCNN_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-cross/toolchain.cmake)
