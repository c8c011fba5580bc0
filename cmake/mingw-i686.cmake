# Cross toolchain for the 32-bit Windows target: Debian's mingw-w64 for i686, posix-threads
# variant, so that std::thread and std::mutex work. Built programs run under Wine.
#
# Rule: only the compilers and where to look for target files are chosen here; how our targets
# link their runtimes is the project's business (cmake/QuorLongCnnWindowsRuntime.cmake), so a host
# may reuse this file for its own build unchanged.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(_triplet i686-w64-mingw32)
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

find_program(QUORLONGCNN_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORLONGCNN_WINE})
