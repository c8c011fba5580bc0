# cmake -DCTEST=<ctest> -DCHECK=<CheckTestTimeouts.cmake> -DWORK=<scratch folder> -P
# CheckTestTimeoutsTrial.cmake: the time-limit check itself, tried on a build tree that it must
# reject. The tree is a hand-written test file (ctest reads it as it reads a configured one) with
# one test of each kind: a limit, no limit at all, and a limit of 0 (which ctest takes for none).
# The check must fail, and name exactly the two tests without a limit. Rule: WORK is the trial's
# own folder; it is emptied first.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/CTestTestfile.cmake" [=[
add_test(limited "true")
set_tests_properties(limited PROPERTIES TIMEOUT 5)
add_test(unlimited "true")
add_test(zero_limit "true")
set_tests_properties(zero_limit PROPERTIES TIMEOUT 0)
]=])
execute_process(COMMAND "${CMAKE_COMMAND}" -DCTEST=${CTEST} -DBUILD_DIR=${WORK} -P "${CHECK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "the time-limit check passed a test without a limit:\n${out}")
endif()
# Each test named as a word of its own, or not: the limited one must not be listed.
foreach(name limited unlimited zero_limit)
  if(out MATCHES "(^|[^a-z_])${name}([^a-z_]|$)")
    list(APPEND listed ${name})
  endif()
endforeach()
if(NOT listed STREQUAL "unlimited;zero_limit")
  message(FATAL_ERROR "the time-limit check failed, but named [${listed}] instead of "
                      "[unlimited;zero_limit]:\n${out}")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "time-limit check trial: a test without a limit and one of 0 s fail the check")
