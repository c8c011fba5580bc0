# Cross toolchain for the 64-bit Windows target, mingw-w64 flavour (x86_64); built programs run
# under 64-bit Wine. What it chooses, and why: cmake/mingw-cross/toolchain.cmake.
set(QUORLONGCNN_MINGW_TRIPLET x86_64-w64-mingw32)
set(QUORLONGCNN_WINE_NAMES wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross/toolchain.cmake)
