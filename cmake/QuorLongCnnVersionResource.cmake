# The Windows DLLs' version resource: one template (version_resource.rc.in) for both DLLs, both
# flavours and both architectures, compiled by the toolchain's own resource compiler (windres for
# mingw-w64, llvm-rc for clang-cl, rc with Visual Studio).
#
# Rule: everything the resource says comes from the sources: the version from VERSION (through the
# project's version), the copyright line and its holder from LICENSE, the file's name from the
# target itself.
if(NOT WIN32)
  return()
endif()
enable_language(RC)

file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" _quorlongcnn_copyright REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT _quorlongcnn_copyright MATCHES "^Copyright \\([cC]\\) [0-9, -]+ (.+)$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) YEAR HOLDER' for the version resource")
endif()
set(QUORLONGCNN_RC_HOLDER "${CMAKE_MATCH_1}")
set(QUORLONGCNN_RC_COPYRIGHT "${_quorlongcnn_copyright}")
unset(_quorlongcnn_copyright)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/LICENSE")

# quorlongcnn_version_resource(TARGET DESCRIPTION [VERSION MAJOR.MINOR.PATCH]): gives TARGET's DLL
# its version resource, for the project's version unless VERSION names another (the check's probe
# DLL below, whose three numbers differ).
function(quorlongcnn_version_resource target description)
  cmake_parse_arguments(PARSE_ARGV 2 resource "" "VERSION" "")
  if(NOT DEFINED resource_VERSION)
    set(resource_VERSION "${PROJECT_VERSION}")
  endif()
  if(NOT resource_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR
            "version resource of ${target}: '${resource_VERSION}' is not MAJOR.MINOR.PATCH")
  endif()
  # The fixed part of the resource holds four numbers; the fourth, a build number, is not used.
  set(QUORLONGCNN_RC_VERSION_NUMBERS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
  set(QUORLONGCNN_RC_VERSION "${resource_VERSION}")
  set(QUORLONGCNN_RC_DESCRIPTION "${description}")
  set(QUORLONGCNN_RC_INTERNAL_NAME "$<TARGET_FILE_BASE_NAME:${target}>")
  set(QUORLONGCNN_RC_FILE_NAME "$<TARGET_FILE_NAME:${target}>")
  file(READ "${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in" _template)
  string(CONFIGURE "${_template}" _resource @ONLY)
  set(_output "${PROJECT_BINARY_DIR}/version_resources/${target}.rc")
  file(GENERATE OUTPUT "${_output}" CONTENT "${_resource}")
  target_sources(${target} PRIVATE "${_output}")
endfunction()
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in")

# quorlongcnn_version_resource_test(): both DLLs' resources checked in their resource table and
# through the version API (windows/check_version_resources.sh), where the DLLs are cross-built and
# run under the toolchain's emulator. Each Windows flavour's test folder registers it. Beside
# them, a probe DLL whose resource is rendered for a version with three different numbers, so that
# numbers written in the wrong order show whatever VERSION says today.
function(quorlongcnn_version_resource_test)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  find_program(QUORLONGCNN_READOBJ NAMES llvm-readobj-19 llvm-readobj REQUIRED)
  add_executable(version_resource_program
                 "${PROJECT_SOURCE_DIR}/windows/version_resource_program.cpp")
  target_link_libraries(version_resource_program PRIVATE version)
  quorlongcnn_strict(version_resource_program)
  set(probe_version 1.2.3)
  add_library(version_resource_probe MODULE
              "${PROJECT_SOURCE_DIR}/windows/version_resource_probe.cpp")
  # Named as our DLLs are, without mingw-w64's "lib".
  set_target_properties(version_resource_probe PROPERTIES PREFIX "")
  quorlongcnn_strict(version_resource_probe)
  quorlongcnn_version_resource(version_resource_probe "QuorLongCnn version resource probe"
                               VERSION ${probe_version})
  add_test(NAME windows_version_resources
    COMMAND bash "${PROJECT_SOURCE_DIR}/windows/check_version_resources.sh" ${QUORLONGCNN_READOBJ}
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:version_resource_program>
            "${PROJECT_SOURCE_DIR}" ${probe_version} $<TARGET_FILE:version_resource_probe>
            $<TARGET_FILE:quorlongcnn> $<TARGET_FILE:Base>)
endfunction()
