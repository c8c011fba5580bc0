# quorlongcnn_test_timeouts(): gives every test of the calling directory a time limit, so that a
# deadlock (a lock left taken, a call that never returns) fails the test within a minute wherever
# ctest runs it: through a preset, under valgrind's memcheck (ctest -T memcheck) or under Wine.
#
# The limit is far above what any of our programs takes under valgrind (a few seconds), and twice
# that again when the programs run under an emulator. A test that sets its own TIMEOUT keeps it.
set(QUORLONGCNN_TEST_TIMEOUT 60 CACHE STRING "Seconds a test may run before ctest fails it")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  math(EXPR _quorlongcnn_test_timeout "${QUORLONGCNN_TEST_TIMEOUT} * 2")
else()
  set(_quorlongcnn_test_timeout ${QUORLONGCNN_TEST_TIMEOUT})
endif()

function(quorlongcnn_test_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${_quorlongcnn_test_timeout})
    endif()
  endforeach()
endfunction()
