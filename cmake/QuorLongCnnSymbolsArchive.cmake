# Run by CPack over its staging tree, before it packs the archive (CPACK_PRE_BUILD_SCRIPTS, set in
# cmake/QuorLongCnnArchives.cmake): the debug information leaves the archive for a symbols archive
# beside it, <archive name>-symbols.<zip or tar.gz>, which unpacks into the archive's own folder so
# that each symbols file lands beside its library.
#   - A shared library that carries debug sections (DWARF: mingw-w64, or a Linux build with debug
#     information) keeps only what runs: its debug information goes into <library>.debug, tied to
#     it by a .gnu_debuglink section (the debug file's name and checksum).
#   - Program databases (.pdb, Visual C++) move from the archive to the symbols archive.
# An archive without debug information gets no symbols archive.
#
# Rule: only the staging tree changes. The build tree and `cmake --install` keep the debug
# information where the build put it; the archives alone ship it apart.
set(_staging "${CPACK_TEMPORARY_DIRECTORY}")
set(_symbols_name "${CPACK_PACKAGE_FILE_NAME}-symbols")
set(_symbols_work "${CPACK_TOPLEVEL_DIRECTORY}/${_symbols_name}")
set(_symbols_tree "${_symbols_work}/${CPACK_PACKAGE_FILE_NAME}")
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(_symbols_archive "${CPACK_PACKAGE_DIRECTORY}/${_symbols_name}.zip")
  set(_tar_options cf "${_symbols_archive}" --format=zip)
else()
  set(_symbols_archive "${CPACK_PACKAGE_DIRECTORY}/${_symbols_name}.tar.gz")
  set(_tar_options czf "${_symbols_archive}")
endif()
file(REMOVE_RECURSE "${_symbols_work}")
file(REMOVE "${_symbols_archive}")

# objcopy's rewritten images keep the link's zero time stamp, so that they, their debug files and
# the checksums that tie them stay the same from build to build.
set(_objcopy "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=0 "${CPACK_QUORLONGCNN_OBJCOPY}")
function(_quorlongcnn_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _status OUTPUT_VARIABLE _output
                  ERROR_VARIABLE _output)
  if(NOT _status EQUAL 0)
    list(JOIN ARGN " " _command)
    message(FATAL_ERROR "${_command} failed:\n${_output}")
  endif()
endfunction()

# Without an objdump (Visual C++ toolchains) the libraries carry no DWARF to look for.
set(_libraries "")
if(CPACK_QUORLONGCNN_OBJDUMP)
  file(GLOB_RECURSE _libraries LIST_DIRECTORIES false RELATIVE "${_staging}"
       "${_staging}/bin/*.dll" "${_staging}/lib/*.so.*")
endif()
set(_kept "")
foreach(_library IN LISTS _libraries)
  if(IS_SYMLINK "${_staging}/${_library}")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_QUORLONGCNN_OBJDUMP}" -h "${_staging}/${_library}"
                  OUTPUT_VARIABLE _sections RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0 OR NOT _sections MATCHES "[ \t]\\.debug_[a-z]")
    continue()
  endif()
  if(NOT CPACK_QUORLONGCNN_OBJCOPY)
    message(FATAL_ERROR "${_library} carries debug information, and no objcopy was found to "
                        "move it into the symbols archive")
  endif()
  get_filename_component(_folder "${_library}" DIRECTORY)
  get_filename_component(_name "${_library}" NAME)
  file(MAKE_DIRECTORY "${_symbols_tree}/${_folder}")
  # The debug link holds the debug file's name, found beside the library, and its checksum.
  _quorlongcnn_run(${_objcopy} --only-keep-debug "${_staging}/${_library}"
                   "${_symbols_tree}/${_library}.debug")
  if(_name MATCHES "\\.dll$")
    # Windows reads nothing of an image's COFF symbol table; the debug file keeps it.
    set(_strip --strip-all)
  else()
    # ELF keeps its symbol table, which backtraces print names from.
    set(_strip --strip-debug)
  endif()
  execute_process(
    COMMAND ${_objcopy} ${_strip} "--add-gnu-debuglink=${_name}.debug"
            "${_staging}/${_library}"
    WORKING_DIRECTORY "${_symbols_tree}/${_folder}" RESULT_VARIABLE _status
    ERROR_VARIABLE _output)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "stripping ${_library} failed:\n${_output}")
  endif()
  list(APPEND _kept "${_library}.debug")
endforeach()

file(GLOB_RECURSE _databases LIST_DIRECTORIES false RELATIVE "${_staging}" "${_staging}/*.pdb")
foreach(_database IN LISTS _databases)
  get_filename_component(_folder "${_database}" DIRECTORY)
  file(MAKE_DIRECTORY "${_symbols_tree}/${_folder}")
  file(RENAME "${_staging}/${_database}" "${_symbols_tree}/${_database}")
  list(APPEND _kept "${_database}")
endforeach()

if(_kept)
  _quorlongcnn_run("${CMAKE_COMMAND}" -E chdir "${_symbols_work}" "${CMAKE_COMMAND}" -E tar
                   ${_tar_options} "${CPACK_PACKAGE_FILE_NAME}")
  list(JOIN _kept ", " _kept)
  message(STATUS "Symbols: ${_symbols_archive} (${_kept})")
endif()
file(REMOVE_RECURSE "${_symbols_work}")
