# The facts of this build's row of the Windows matrix. Every row is a configure preset
# (CMakePresets.json) that sets them as cache variables; a build configured without a row's preset
# (a host team's own, with a toolchain file or Visual Studio) has none of them: it checks no
# records (windows/records.cmake) and its archive is named after the compiler's target
# (cmake/QuorLongCnnArchives.cmake). The archive's name is the row's fact
# QUORLONGCNN_PACKAGE_FLAVOUR, declared with the archive.
#
# Rule: what differs between rows is read from these variables; nothing works a row out again from
# the toolchain file, the pointer size or the name of an architecture.
set(QUORLONGCNN_ROW "" CACHE STRING
    "The Windows row of this build (FLAVOUR-ARCH); empty in a build of no row")
set(QUORLONGCNN_FLAVOUR "" CACHE STRING
    "The row's flavour, mingw or msvc: how C++ names are decorated, which tool reads the layout")
set(QUORLONGCNN_MACHINE "" CACHE STRING
    "The machine of the row's DLLs, as their PE header names it (I386, AMD64)")
set(QUORLONGCNN_RECORDS "" CACHE STRING
    "The row's records folder, relative to the sources (abi/ROW)")
set(QUORLONGCNN_PAGE "" CACHE STRING
    "The name that docs/windows-host.md gives the row (its blocks PAGE-install, PAGE-archive, PAGE-host)")

if(QUORLONGCNN_ROW)
  foreach(_fact IN ITEMS FLAVOUR MACHINE RECORDS PAGE)
    if(NOT QUORLONGCNN_${_fact})
      message(FATAL_ERROR "QuorLongCnn: row ${QUORLONGCNN_ROW} gives no QUORLONGCNN_${_fact}")
    endif()
  endforeach()
  if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${QUORLONGCNN_RECORDS})
    message(FATAL_ERROR "QuorLongCnn: row ${QUORLONGCNN_ROW}: no records folder "
                        "${QUORLONGCNN_RECORDS} (scripts/update-windows-records.sh writes one)")
  endif()
  message(STATUS "QuorLongCnn: row ${QUORLONGCNN_ROW}: ${QUORLONGCNN_FLAVOUR} DLLs for "
                 "${QUORLONGCNN_MACHINE}, records in ${QUORLONGCNN_RECORDS}, shown as "
                 "${QUORLONGCNN_PAGE} in docs/windows-host.md")
endif()
unset(_fact)
