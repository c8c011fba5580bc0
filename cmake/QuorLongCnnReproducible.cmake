# Builds that do not depend on where they happen: two builds of one commit, from source and build
# folders anywhere, give byte-identical libraries (scripts/stages/27-reproducible.sh checks it).
#
# Rule: no absolute path of the build machine reaches a binary. Paths into the source and build
# trees are written relative (file names in debug information and in __FILE__), the build tree's
# run path is relative to the binary itself, and Windows images carry no link time.
set(_quorlongcnn_path_maps
  "${PROJECT_SOURCE_DIR}=."
  # After the source tree, so that it wins for a build tree inside the sources.
  "${PROJECT_BINARY_DIR}=.")
foreach(_map IN LISTS _quorlongcnn_path_maps)
  if(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
    # clang-cl takes the driver's option through /clang:.
    add_compile_options("/clang:-ffile-prefix-map=${_map}")
  else()
    add_compile_options("-ffile-prefix-map=${_map}")
  endif()
endforeach()
unset(_quorlongcnn_path_maps)

set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

if(WIN32)
  if(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
    # The MSVC-style linkers (link, lld-link) write a hash of the image in place of the time, and
    # where a build makes a program database, the image names it by its file name alone, which
    # the debugger looks for beside the DLL and on its symbol path, not by its path here.
    add_link_options(/Brepro /PDBALTPATH:%_PDB%)
  else()
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()
