# Builds the cross build's stand-in environment (see cmake/msvc-i686-clang.cmake) into
# ${QUORLONGCNN_MSVC_CROSS_DIR} at configure time: libc++'s site configuration for Windows, the
# import libraries, and the stand-in runtime library. Rule: everything here is made from what is
# installed on the build machine and from our own files; nothing is fetched or committed.
function(quorlongcnn_prepare_msvc_cross)
  set(_cross ${QUORLONGCNN_MSVC_CROSS_DIR})
  file(MAKE_DIRECTORY ${_cross}/include ${_cross}/lib ${_cross}/obj)
  # The architecture's toolchain file names the import libraries' machine, and says whether its
  # __stdcall names are decorated (@N): 32-bit x86 decorates them, the others have one calling
  # convention and no decorated C names.
  set(_machine ${QUORLONGCNN_MSVC_CROSS_DLLTOOL_MACHINE})
  if(NOT _machine)
    message(FATAL_ERROR "The toolchain file names no QUORLONGCNN_MSVC_CROSS_DLLTOOL_MACHINE")
  endif()

  # libc++ as installed is configured for Linux. Here it runs on Windows threads, brings its own
  # exception classes (no Microsoft C++ runtime headers are there to declare them), and its
  # compiled parts are the stand-ins linked into each module, not a DLL to import from.
  file(READ ${_llvm}/include/c++/v1/__config_site _site)
  foreach(_switch IN ITEMS _LIBCPP_HAS_THREAD_API_WIN32 _LIBCPP_NO_VCRUNTIME
                          _LIBCPP_DISABLE_VISIBILITY_ANNOTATIONS)
    string(REPLACE "/* #undef ${_switch} */" "#define ${_switch}" _site "${_site}")
    if(NOT _site MATCHES "#define ${_switch}\n")
      message(FATAL_ERROR "libc++'s __config_site has no switch ${_switch}")
    endif()
  endforeach()
  file(WRITE ${_cross}/include/__config_site "${_site}")

  # Import libraries: the C runtimes from the export tables of Wine's built-in DLLs; the system
  # DLLs' functions (kernel32, and version for the version resources' check) are __stdcall, whose
  # decorated names (@N) no export table records, so they come from our own lists, each name
  # checked against Wine's DLL.
  foreach(_dll IN ITEMS ucrtbase vcruntime140 kernel32 version)
    execute_process(
      COMMAND ${_llvm}/bin/llvm-readobj --coff-exports ${_wine_dlls}/${_dll}.dll
      OUTPUT_VARIABLE _exports COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "\n  Name: [^\n]+" _names "${_exports}")
    list(TRANSFORM _names REPLACE "\n  Name: " "")
    if(EXISTS ${_cross_source}/${_dll}.def)
      file(STRINGS ${_cross_source}/${_dll}.def _listed REGEX "^  [A-Za-z]")
      foreach(_entry IN LISTS _listed)
        string(REGEX REPLACE "^  ([A-Za-z0-9_]+)@.*" "\\1" _name "${_entry}")
        if(NOT _name IN_LIST _names)
          message(FATAL_ERROR "Wine's ${_dll}.dll exports no ${_name}")
        endif()
      endforeach()
      set(_def ${_cross_source}/${_dll}.def)
      if(NOT QUORLONGCNN_MSVC_CROSS_STDCALL_DECORATED)
        file(READ ${_def} _listed_def)
        string(REGEX REPLACE "@[0-9]+" "" _listed_def "${_listed_def}")
        set(_def ${_cross}/obj/${_dll}.def)
        file(WRITE ${_def} "${_listed_def}")
      endif()
    else()
      # vcruntime140's one __stdcall function, which clang calls by its decorated name.
      if(QUORLONGCNN_MSVC_CROSS_STDCALL_DECORATED)
        list(TRANSFORM _names REPLACE "^_CxxThrowException$" "_CxxThrowException@8")
      endif()
      list(JOIN _names "\n" _lines)
      set(_def ${_cross}/obj/${_dll}.def)
      file(WRITE ${_def} "LIBRARY ${_dll}.dll\nEXPORTS\n${_lines}\n")
    endif()
    # -k: a decorated name is imported by its undecorated export.
    execute_process(
      COMMAND ${_llvm}/bin/llvm-dlltool -m ${_machine} -k -d ${_def} -l ${_cross}/lib/${_dll}.lib
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()

  # The stand-in runtime, compiled as every module of the build is: the Microsoft ABI, the one
  # runtime-library choice (/MD), warnings as errors; and, as the Microsoft runtime's static part
  # is, with the stack cookie (/GS) and the indirect-call guard (/guard:cf).
  file(GLOB _sources ${_cross_source}/runtime/*.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${_sources} ${_cross_source}/kernel32.def ${_cross_source}/version.def
               ${_cross_source}/prepare.cmake)
  separate_arguments(_include_list WINDOWS_COMMAND "${_include_flags}")
  set(_objects "")
  foreach(_source IN LISTS _sources)
    get_filename_component(_stem ${_source} NAME_WE)
    set(_object ${_cross}/obj/${_stem}.obj)
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} --target=${CMAKE_CXX_COMPILER_TARGET} /nologo /c /std:c++17 /EHsc /MD /GS /guard:cf
              /O2 /W4 /WX /permissive- /Zc:__cplusplus ${_include_list} /Fo${_object} -- ${_source}
      COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND _objects ${_object})
  endforeach()
  execute_process(
    COMMAND ${CMAKE_AR} /nologo /out:${_cross}/lib/quorlongcnn_cross_runtime.lib ${_objects}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()
