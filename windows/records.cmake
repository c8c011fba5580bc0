# The DLLs' records, the same checks for every row of windows/flavours.txt: the export tables and
# the names the module imports from Base.dll (windows/check_dll_tables.sh, decorated as the row's
# flavour decorates C++ names), the layout table of the pinned classes
# (windows/check_layout_table.sh), and both checks tried on faults of their own. Included by the
# flavours' test folders (windows/ and windows/msvc/), which name the runtime DLLs their DLLs may
# import.
#
# Rule: what differs between rows comes from the row (its name: FLAVOUR-ARCH, its records:
# abi/ROW/); a build whose toolchain file is no row's (a host's own) checks no records.

# The row whose toolchain file configured this build, or none.
set(QUORLONGCNN_FLAVOUR_ROW "")
if(CMAKE_TOOLCHAIN_FILE)
  file(REAL_PATH "${CMAKE_TOOLCHAIN_FILE}" _toolchain BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")
  file(STRINGS ${PROJECT_SOURCE_DIR}/windows/flavours.txt _rows REGEX "^[^#]")
  foreach(_row IN LISTS _rows)
    string(REGEX MATCHALL "[^ ]+" _columns "${_row}")
    list(GET _columns 0 _name)
    list(GET _columns 2 _row_toolchain)
    file(REAL_PATH "${_row_toolchain}" _row_toolchain BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")
    if(_row_toolchain STREQUAL _toolchain)
      set(QUORLONGCNN_FLAVOUR_ROW ${_name})
    endif()
  endforeach()
endif()

# quorlongcnn_windows_records(MODULE_IMPORTS DLL... BASE_IMPORTS DLL... [LAYOUT_FLAGS FLAG...]):
# the record checks of this build's row, the DLLs allowed to import what is named.
function(quorlongcnn_windows_records)
  cmake_parse_arguments(PARSE_ARGV 0 _arg "" "" "MODULE_IMPORTS;BASE_IMPORTS;LAYOUT_FLAGS")
  if(NOT QUORLONGCNN_FLAVOUR_ROW)
    message(STATUS "QuorLongCnn: the DLLs' records are not checked: the toolchain file is no "
                   "row's of windows/flavours.txt")
    return()
  endif()
  string(REGEX REPLACE "-.*" "" _flavour ${QUORLONGCNN_FLAVOUR_ROW})
  string(REGEX REPLACE ".*-" "" _machine ${QUORLONGCNN_FLAVOUR_ROW})
  set(_records ${PROJECT_SOURCE_DIR}/abi/${QUORLONGCNN_FLAVOUR_ROW})
  set(_windows ${PROJECT_SOURCE_DIR}/windows)
  find_program(QUORLONGCNN_READOBJ NAMES llvm-readobj-19 llvm-readobj REQUIRED)
  set(_tables bash ${_windows}/check_dll_tables.sh --machine=${_machine} --decoration=${_flavour})
  add_test(NAME records_quorlongcnn_dll_tables
    COMMAND ${_tables} --base-imports=${_records}/quorlongcnn.dll.base-imports
            ${QUORLONGCNN_READOBJ} $<TARGET_FILE:quorlongcnn> ${_records}/quorlongcnn.dll.exports
            ${_arg_MODULE_IMPORTS})
  add_test(NAME records_Base_dll_tables
    COMMAND ${_tables} ${QUORLONGCNN_READOBJ} $<TARGET_FILE:Base> ${_records}/Base.dll.exports
            ${_arg_BASE_IMPORTS})
  add_test(NAME records_dll_tables_check_trial
    COMMAND bash ${_windows}/dll_tables_check_trial.sh --machine=${_machine}
            --decoration=${_flavour} ${QUORLONGCNN_READOBJ} $<TARGET_FILE:quorlongcnn>
            ${_records}/quorlongcnn.dll.exports ${_arg_MODULE_IMPORTS})
  set(_layout --flavour=${_flavour} ${CMAKE_CXX_COMPILER} ${_records}/layout.txt
              ${PROJECT_SOURCE_DIR} ${_arg_LAYOUT_FLAGS})
  add_test(NAME records_layout_table COMMAND bash ${_windows}/check_layout_table.sh ${_layout})
  add_test(NAME records_layout_check_trial
    COMMAND bash ${_windows}/layout_check_trial.sh ${_layout})
endfunction()
