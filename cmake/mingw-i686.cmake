# Cross toolchain for the 32-bit Windows target, mingw-w64 flavour (i686); built programs run
# under Wine. What it chooses, and why: cmake/mingw-cross/toolchain.cmake.
set(QUORLONGCNN_MINGW_TRIPLET i686-w64-mingw32)
set(QUORLONGCNN_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross/toolchain.cmake)
