# Wine as the emulator of the cross builds, which run their tests and programs under it. Included
# by the shared toolchain files, after the architecture's file set QUORLONGCNN_WINE_NAMES: `wine`
# for 32-bit programs; for 64-bit ones `wine64`, which Debian keeps out of PATH in /usr/lib/wine
# (`wine` would hand a 64-bit program on to it too).
find_program(QUORLONGCNN_WINE NAMES ${QUORLONGCNN_WINE_NAMES} PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORLONGCNN_WINE})
