# The mingw-w64 flavour's cross toolchain, shared by both architectures: Debian's mingw-w64 GCC,
# posix-threads variant, so that std::thread and std::mutex work. Built programs run under Wine.
# Included by cmake/mingw-i686.cmake and cmake/mingw-x86_64.cmake, which set
# QUORLONGCNN_MINGW_TRIPLET and QUORLONGCNN_WINE_NAMES first.
#
# Rule: only the compilers and where to look for target files are chosen here; how our targets
# link their runtimes is the project's business (cmake/QuorLongCnnWindows.cmake), so a host may
# reuse these files for its own build unchanged.
set(CMAKE_SYSTEM_NAME Windows)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${QUORLONGCNN_MINGW_TRIPLET}")

set(_triplet ${QUORLONGCNN_MINGW_TRIPLET})
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)
set(CMAKE_OBJDUMP ${_triplet}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The packages a build names itself (CMAKE_PREFIX_PATH: an install of ours, an unpacked archive)
# hold target files wherever they lie, so each is a root of its own and find_package finds them
# as given; the building machine's own packages under /usr stay out of the search.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
if(DEFINED ENV{CMAKE_PREFIX_PATH})
  string(REPLACE ":" ";" _environment_prefixes "$ENV{CMAKE_PREFIX_PATH}")
  list(APPEND CMAKE_FIND_ROOT_PATH ${_environment_prefixes})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../wine-emulator.cmake)
