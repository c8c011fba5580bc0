# Debug information and an identity for our own libraries, in every build type: what a crash
# dump of a Release build needs to name a function and its line, and what a debugger, a symbol
# store or a debuginfod server finds the symbols by. The archives ship it apart from the libraries
# (cmake/QuorLongCnnSymbolsArchive.cmake).
#   - GCC and clang: -g. The identity is a GNU build id (ELF), or on Windows a CodeView (RSDS)
#     record in the DLL's debug directory, which the GNU linker writes only when asked.
#   - Visual C++ and clang-cl: a program database (/Zi, /DEBUG), whose GUID and age the DLL's
#     CodeView record holds. /DEBUG alone would keep unreferenced and duplicate functions in the
#     optimised types, so /OPT:REF /OPT:ICF put back what a Release link does without it. With
#     /Brepro (cmake/QuorLongCnnReproducible.cmake) the database's GUID, which the DLL holds, is a
#     hash of the database, so with clang-cl and lld-link the database names no folder of the
#     building machine: no compiler command line in the objects, the objects named relative to the
#     build tree.
#
# Rule: debug information never changes the code. Only -g, /Zi and the link options above are
# added; the optimisation flags and a debug information format that the user chose stay theirs.
# QUORLONGCNN_DEBUG_INFO=OFF leaves a build as it was without this file.
option(QUORLONGCNN_DEBUG_INFO "Build our own libraries with debug information in every build type"
       ON)

function(quorlongcnn_debug_info)
  if(NOT QUORLONGCNN_DEBUG_INFO)
    return()
  endif()
  set(_optimised "$<CONFIG:Release,MinSizeRel,RelWithDebInfo>")
  foreach(_target IN LISTS ARGN)
    get_target_property(_type ${_target} TYPE)
    if(MSVC)
      if(NOT DEFINED CMAKE_MSVC_DEBUG_INFORMATION_FORMAT)
        set_target_properties(${_target} PROPERTIES MSVC_DEBUG_INFORMATION_FORMAT ProgramDatabase)
      endif()
      # (A format chosen empty compiles no debug information, which these options would not use.)
      if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang"
         AND (NOT DEFINED CMAKE_MSVC_DEBUG_INFORMATION_FORMAT OR CMAKE_MSVC_DEBUG_INFORMATION_FORMAT))
        target_compile_options(${_target} PRIVATE
          /clang:-gno-codeview-command-line /clang:-fdebug-compilation-dir=.)
      endif()
      if(_type STREQUAL "SHARED_LIBRARY")
        target_link_options(${_target} PRIVATE /DEBUG "$<${_optimised}:/OPT:REF;/OPT:ICF>")
        if(CMAKE_LINKER MATCHES "lld-link")
          target_link_options(${_target} PRIVATE /pdbsourcepath:.)
        endif()
      endif()
    else()
      target_compile_options(${_target} PRIVATE -g)
      if(_type STREQUAL "SHARED_LIBRARY")
        target_link_options(${_target} PRIVATE -Wl,--build-id)
      endif()
    endif()
  endforeach()
endfunction()
