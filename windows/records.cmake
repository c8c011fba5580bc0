# The DLLs' records, the same checks for every Windows row: the export tables and the names the
# module imports from Base.dll (windows/check_dll_tables.sh, decorated as the row's flavour
# decorates C++ names), the layout table of the pinned classes (windows/check_layout_table.sh),
# and both checks tried on faults of their own. Included by the flavours' test folders (windows/
# and windows/msvc/), which name the runtime DLLs their DLLs may import.
#
# Rule: what differs between rows comes from the row's facts, which its configure preset gives
# (cmake/QuorLongCnnRow.cmake: flavour, machine, records folder); a build of no row's preset (a
# host's own) checks no records.

# quorlongcnn_windows_records(MODULE_IMPORTS DLL... BASE_IMPORTS DLL... [LAYOUT_FLAGS FLAG...]):
# the record checks of this build's row, the DLLs allowed to import what is named.
function(quorlongcnn_windows_records)
  cmake_parse_arguments(PARSE_ARGV 0 _arg "" "" "MODULE_IMPORTS;BASE_IMPORTS;LAYOUT_FLAGS")
  if(NOT QUORLONGCNN_ROW)
    message(STATUS "QuorLongCnn: the DLLs' records are not checked: the build was configured "
                   "without a row's preset (CMakePresets.json)")
    return()
  endif()
  set(_flavour ${QUORLONGCNN_FLAVOUR})
  set(_machine ${QUORLONGCNN_MACHINE})
  set(_records ${PROJECT_SOURCE_DIR}/${QUORLONGCNN_RECORDS})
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
