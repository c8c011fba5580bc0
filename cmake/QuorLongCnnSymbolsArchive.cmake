# Run by CPack over its staging tree, before it packs the archive (CPACK_PRE_BUILD_SCRIPTS, set in
# cmake/QuorLongCnnArchives.cmake): the debug information leaves the archive for a symbols archive
# beside it, <archive name>-symbols.<zip or tar.gz>, which unpacks into the archive's own folder so
# that each symbols file lands beside its library.
#   - A shared library that carries debug sections (DWARF: mingw-w64, or a Linux build with debug
#     information) keeps only what runs: its debug information goes into <library>.debug, tied to
#     it by a .gnu_debuglink section (the debug file's name and checksum).
#   - Program databases (.pdb, Visual C++) move from the archive to the symbols archive.
# Then, with a signing key configured (cmake/QuorLongCnnSigning.cmake), every DLL of the archive is
# signed, and the symbols archive also lays its files out by the libraries' identities
# (cmake/QuorLongCnnImageIdentity.cmake), as debuggers, symbol servers and debuginfod look for them:
#   - lib/debug/.build-id/xx/rest.debug: each debug file, by its library's GNU build id (ELF) or the
#     GUID of the DLL's CodeView record (mingw-w64), as gdb's debug-file-directory reads them;
#   - symbol-store/NAME.dll/<TimeDateStamp><SizeOfImage>/NAME.dll, every DLL as the archive ships
#     it (signed), and symbol-store/NAME.pdb/<GUID><age>/NAME.pdb: a symbol server's tree.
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
include("${CMAKE_CURRENT_LIST_DIR}/QuorLongCnnImageIdentity.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/QuorLongCnnSignImages.cmake")
set(_kept "")
set(_split "")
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
  list(APPEND _split "${_library}")
endforeach()

file(GLOB_RECURSE _databases LIST_DIRECTORIES false RELATIVE "${_staging}" "${_staging}/*.pdb")
foreach(_database IN LISTS _databases)
  get_filename_component(_folder "${_database}" DIRECTORY)
  file(MAKE_DIRECTORY "${_symbols_tree}/${_folder}")
  file(RENAME "${_staging}/${_database}" "${_symbols_tree}/${_database}")
  list(APPEND _kept "${_database}")
endforeach()

# Signed once nothing more changes in them: the symbol store below keeps the DLLs as shipped.
file(GLOB _dlls LIST_DIRECTORIES false "${_staging}/bin/*.dll")
if(CPACK_QUORLONGCNN_SIGNING_KEY AND _dlls)
  quorlongcnn_sign_images("${CPACK_QUORLONGCNN_OSSLSIGNCODE}" "${CPACK_QUORLONGCNN_SIGNING_KEY}"
                          "${CPACK_QUORLONGCNN_SIGNING_TIMESTAMP_URL}" ${_dlls})
  list(LENGTH _dlls _signed)
  message(STATUS "Signed ${_signed} DLLs with ${CPACK_QUORLONGCNN_SIGNING_KEY}")
endif()

if(_kept)
  # The debug files by build id. A library linked without one (QUORLONGCNN_DEBUG_INFO=OFF) has
  # only its debug link.
  foreach(_library IN LISTS _split)
    set(_id "")
    if(_library MATCHES "\\.dll$")
      quorlongcnn_pe_identity("${_staging}/${_library}" _image)
      string(TOLOWER "${_image_GUID}" _id)
    else()
      execute_process(
        COMMAND ${_objcopy} "--dump-section=.note.gnu.build-id=${_symbols_work}/note"
                "${_staging}/${_library}" "${_symbols_work}/note.out"
        RESULT_VARIABLE _status OUTPUT_QUIET ERROR_QUIET)
      if(_status EQUAL 0)
        quorlongcnn_elf_build_id("${_symbols_work}/note" _image)
        set(_id "${_image_BUILD_ID}")
      endif()
      file(REMOVE "${_symbols_work}/note" "${_symbols_work}/note.out")
    endif()
    if(NOT _id)
      continue()
    endif()
    string(SUBSTRING "${_id}" 0 2 _first)
    string(SUBSTRING "${_id}" 2 -1 _rest)
    file(MAKE_DIRECTORY "${_symbols_tree}/lib/debug/.build-id/${_first}")
    file(COPY_FILE "${_symbols_tree}/${_library}.debug"
         "${_symbols_tree}/lib/debug/.build-id/${_first}/${_rest}.debug")
  endforeach()
  # The symbol server's tree: every DLL by its time stamp and size, every program database by the
  # GUID and age that its DLL's CodeView record holds.
  foreach(_dll IN LISTS _dlls)
    get_filename_component(_name "${_dll}" NAME)
    get_filename_component(_stem "${_dll}" NAME_WE)
    quorlongcnn_pe_identity("${_dll}" _image)
    file(MAKE_DIRECTORY "${_symbols_tree}/symbol-store/${_name}/${_image_STAMP}")
    file(COPY_FILE "${_dll}" "${_symbols_tree}/symbol-store/${_name}/${_image_STAMP}/${_name}")
    if(EXISTS "${_symbols_tree}/bin/${_stem}.pdb" AND _image_GUID)
      set(_key "${_image_GUID}${_image_AGE}")
      file(MAKE_DIRECTORY "${_symbols_tree}/symbol-store/${_stem}.pdb/${_key}")
      file(COPY_FILE "${_symbols_tree}/bin/${_stem}.pdb"
           "${_symbols_tree}/symbol-store/${_stem}.pdb/${_key}/${_stem}.pdb")
    endif()
  endforeach()
  _quorlongcnn_run("${CMAKE_COMMAND}" -E chdir "${_symbols_work}" "${CMAKE_COMMAND}" -E tar
                   ${_tar_options} "${CPACK_PACKAGE_FILE_NAME}")
  list(JOIN _kept ", " _kept)
  message(STATUS "Symbols: ${_symbols_archive} (${_kept})")
endif()
file(REMOVE_RECURSE "${_symbols_work}")
