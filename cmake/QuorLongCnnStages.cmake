# The words of the stages' graph (scripts/stages/CMakeLists.txt): each stage script, or each row of
# a stage that loops over the Windows rows, is a ctest test; the preset builds that stages share are
# tests of their own that the stages need as fixtures; folders that two stages write are resource
# locks; and the Wine prefix is a fixture, booted once before the first stage that runs Windows
# programs and stopped after the last. ctest schedules it all (scripts/test.sh runs it).
#
# Rule: a stage declares every build it reads (PRESETS), every folder it writes that another stage
# writes or reads (LOCKS), and whether it runs Windows programs (WINE). Two tests that can run at
# once never write the same path; a stage that would needs a lock.
#
# Set before use: QUORLONGCNN_SOURCES (the repository; every test runs there),
# QUORLONGCNN_STAGE_SCRIPTS (the folder of the stage scripts) and QUORLONGCNN_JOBS (the jobs of one
# build).
#
# A build runs QUORLONGCNN_JOBS compilers but keeps fewer cores busy on average (its configure,
# its links and its tests run one at a time), so a build counts as half of them against ctest's
# -j: at most two builds run at once, never N builds of N jobs. ctest starts the tests of higher
# COST first (until a run has measured them): the Wine prefix's boot and the builds, which others
# wait for, before the short stages that fill the gaps.
math(EXPR QUORLONGCNN_BUILD_PROCESSORS "(${QUORLONGCNN_JOBS} + 1) / 2")

# The stages' environment: the presets that the graph builds before them, which their own calls of
# scripts/build-preset.sh then leave alone (two stages configuring or building one folder at once
# would write the same files), and the shared Wine server.
function(_quorlongcnn_stage_environment test presets wine)
  list(JOIN presets " " built)
  set(environment "QUORLONGCNN_JOBS=${QUORLONGCNN_JOBS}" "QUORLONGCNN_BUILT_PRESETS=${built}")
  if(wine)
    list(APPEND environment "QUORLONGCNN_WINE_SERVER=shared")
  endif()
  set_tests_properties("${test}" PROPERTIES ENVIRONMENT "${environment}")
endfunction()

# quorlongcnn_build_step(PRESET TIMEOUT SECONDS): the preset configured and built
# (scripts/build-preset.sh), as test build/PRESET, the setup of fixture preset/PRESET.
function(quorlongcnn_build_step preset)
  cmake_parse_arguments(PARSE_ARGV 1 step "" "TIMEOUT" "")
  add_test(NAME "build/${preset}" COMMAND bash "${QUORLONGCNN_SOURCES}/scripts/build-preset.sh"
                                          "${preset}" WORKING_DIRECTORY "${QUORLONGCNN_SOURCES}")
  set_tests_properties("build/${preset}" PROPERTIES FIXTURES_SETUP "preset/${preset}"
    TIMEOUT ${step_TIMEOUT} PROCESSORS ${QUORLONGCNN_BUILD_PROCESSORS} COST 200 LABELS build)
  _quorlongcnn_stage_environment("build/${preset}" "" OFF)
endfunction()

# quorlongcnn_wine_prefix(): the Wine prefix booted and its server kept running (fixture wine,
# test wine/start), and the server stopped once no stage needs it (wine/stop; a run that stops at
# a failure skips it, and scripts/test.sh stops the server at its end).
function(quorlongcnn_wine_prefix)
  set(session "source '${QUORLONGCNN_SOURCES}/scripts/wine-session.sh'")
  add_test(NAME wine/start COMMAND bash -c "${session} && start_shared_wine_server"
           WORKING_DIRECTORY "${QUORLONGCNN_SOURCES}")
  add_test(NAME wine/stop COMMAND bash -c "${session} && stop_shared_wine_server"
           WORKING_DIRECTORY "${QUORLONGCNN_SOURCES}")
  set_tests_properties(wine/start PROPERTIES FIXTURES_SETUP wine TIMEOUT 600 COST 300)
  set_tests_properties(wine/stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
endfunction()

# quorlongcnn_stage(SCRIPT TIMEOUT SECONDS [PROCESSORS N | BUILDS] [COST N]
#                   [ROWS all|FLAVOUR|linux...] [PRESETS PRESET...] [LOCKS NAME...] [AFTER TEST...]
#                   [WINE]):
# the stage script as test SCRIPT without .sh, or, with ROWS, one test SCRIPT/ROW per Windows row
# (every row, or those of FLAVOUR; linux: the native build, as a row of its own), which runs the
# script with the row's name. PRESETS are the builds
# it reads (build steps of the graph; @row is the row's own preset); BUILDS says that it builds (it
# counts as a build step does, and starts early); COST, to start it before the others of lower
# cost (a stage that runs for a fixed time); LOCKS are folders it shares with other stages; AFTER are
# tests that must have run before it; WINE, that it runs Windows programs in the shared prefix.
function(quorlongcnn_stage script)
  cmake_parse_arguments(PARSE_ARGV 1 stage "BUILDS;WINE" "TIMEOUT;PROCESSORS;COST"
                        "ROWS;PRESETS;LOCKS;AFTER")
  string(REGEX REPLACE "\\.sh$" "" name "${script}")
  if(NOT stage_TIMEOUT)
    message(FATAL_ERROR "stage ${script}: no TIMEOUT")
  endif()
  set(processors 1)
  set(cost 0)
  if(stage_BUILDS)
    set(processors ${QUORLONGCNN_BUILD_PROCESSORS})
    set(cost 100)
  elseif(stage_PROCESSORS)
    set(processors ${stage_PROCESSORS})
  endif()
  if(stage_COST)
    set(cost ${stage_COST})
  endif()
  if(processors GREATER QUORLONGCNN_JOBS)
    set(processors ${QUORLONGCNN_JOBS})
  endif()
  if(stage_ROWS)
    set(runs "")
    foreach(line IN LISTS QUORLONGCNN_ROWS)
      separate_arguments(fields UNIX_COMMAND "${line}")
      list(GET fields 0 row)
      list(GET fields 1 flavour)
      list(GET fields 2 row_preset)
      if("all" IN_LIST stage_ROWS OR flavour IN_LIST stage_ROWS)
        list(APPEND runs "${row}=${row_preset}")
      endif()
    endforeach()
    if("linux" IN_LIST stage_ROWS)
      list(PREPEND runs "linux=")
    endif()
  else()
    set(runs "=")
  endif()
  foreach(run IN LISTS runs)
    string(REGEX REPLACE "=.*" "" row "${run}")
    string(REGEX REPLACE ".*=" "" row_preset "${run}")
    set(test "${name}")
    set(arguments "")
    if(row)
      set(test "${name}/${row}")
      set(arguments "${row}")
    endif()
    string(REPLACE "@row" "${row_preset}" presets "${stage_PRESETS}")
    string(REPLACE "@row" "${row}" locks "${stage_LOCKS}")
    string(REPLACE "@row" "${row}" after "${stage_AFTER}")
    add_test(NAME "${test}" COMMAND bash "${QUORLONGCNN_STAGE_SCRIPTS}/${script}" ${arguments}
             WORKING_DIRECTORY "${QUORLONGCNN_SOURCES}")
    set(fixtures "")
    foreach(preset IN LISTS presets)
      list(APPEND fixtures "preset/${preset}")
    endforeach()
    if(stage_WINE)
      list(APPEND fixtures wine)
    endif()
    set_tests_properties("${test}" PROPERTIES TIMEOUT ${stage_TIMEOUT} PROCESSORS ${processors}
                                              COST ${cost} LABELS stage)
    if(fixtures)
      set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED "${fixtures}")
    endif()
    if(locks)
      set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
    if(after)
      set_tests_properties("${test}" PROPERTIES DEPENDS "${after}")
    endif()
    _quorlongcnn_stage_environment("${test}" "${presets}" "${stage_WINE}")
  endforeach()
endfunction()
