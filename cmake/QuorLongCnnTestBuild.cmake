# quorlongcnn_test_build(TARGET GROUP [FILE_BY_FILE]): how a test program of ours compiles, in the
# least time that CI's many builds of the suite allow. A test file takes longer to compile in
# GoogleTest's and GoogleMock's headers and templates than in its own code, so:
#   - the program's files compile as one (a unity build): the headers are read, and the mocks'
#     and matchers' templates made and optimised, once per program instead of once per file. The
#     optimised suite builds in about a quarter less time, the debug one in about a tenth less.
#     FILE_BY_FILE keeps the files apart: a program that replaces the global operator new keeps
#     its replacement out of sight of the code that calls it (gcc's optimiser, seeing both, warns
#     of a mismatched delete). A unity build that the user chose or refused
#     (CMAKE_UNITY_BUILD) stands.
#   - with clang, GoogleTest's and GoogleMock's headers are precompiled, once for each GROUP of
#     programs: the first program of a group makes the header and every later one reuses it
#     (a quarter less time, measured file by file). With gcc the header cost about as much to make
#     as it saved, so gcc builds go without.
#
# Rule: a group holds only programs made alike (by one function, such as quorlongcnn_test()), with
# the same flags and definitions as its first; and names at namespace scope, anonymous ones too,
# are unique across the files of one program. The compiler checks the precompiled header against
# each program's flags: -Winvalid-pch says so when it cannot use it (an error where warnings are).
function(quorlongcnn_test_build target group)
  cmake_parse_arguments(PARSE_ARGV 2 build "FILE_BY_FILE" "" "")
  if(NOT DEFINED CMAKE_UNITY_BUILD AND NOT build_FILE_BY_FILE)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR MSVC)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY QUORLONGCNN_TEST_HEADERS_${group})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
    set_property(GLOBAL PROPERTY QUORLONGCNN_TEST_HEADERS_${group} ${target})
  endif()
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()
