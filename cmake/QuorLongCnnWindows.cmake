# What the Windows builds do differently: how every program and DLL links its runtimes,
# where the cross-built test framework comes from, and which runtime DLLs are copied next to what
# we build so that the programs start under Wine straight from the build tree.
#
# Rule: an exception thrown in one of our DLLs must be catchable in another module. On i686
# mingw-w64 that works only when every module shares one unwinder: libgcc is always the shared
# libgcc_s_dw2-1.dll, never a static copy; x86_64 keeps the same rule with its libgcc_s_seh-1.dll.
# With Visual C++ every module shares the runtime DLLs.
# quorlongcnn_copy_runtime_dlls(): the runtime DLLs, and the DLLs of ours that a program links,
# copied beside the programs and DLLs of the calling folder, so that they start under Wine straight
# from the build tree. Called at the end of every folder's CMakeLists.txt that adds programs or
# DLLs; does nothing outside Windows. One custom target for the folder, run on every build once
# everything of the folder is linked, so that a copy never lags behind a DLL that was relinked
# while the program that uses it was not.
#
# Rule: one copy step per folder. Steps that copy into the same folder may run at once, and a copy
# onto a file that another copy is writing fails; so a folder's copies are made by its one target,
# never by one per program.
function(quorlongcnn_copy_runtime_dlls)
  if(NOT WIN32)
    return()
  endif()
  get_property(_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  set(_programs "")
  set(_dlls "")
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    # A DLL needs copies only of runtime DLLs, which the Visual C++ flavour leaves to the host; so
    # does a program that links none of our libraries (it links only the system's).
    set(_links_ours OFF)
    get_target_property(_linked ${_target} LINK_LIBRARIES)
    foreach(_library IN LISTS _linked)
      if(TARGET "${_library}")
        set(_links_ours ON)
      endif()
    endforeach()
    if((_type STREQUAL "EXECUTABLE" AND (_links_ours OR QUORLONGCNN_RUNTIME_DLLS)) OR
       (_type STREQUAL "SHARED_LIBRARY" AND QUORLONGCNN_RUNTIME_DLLS))
      get_target_property(_output_dir ${_target} RUNTIME_OUTPUT_DIRECTORY)
      if(_output_dir)
        message(FATAL_ERROR "${_target} has a RUNTIME_OUTPUT_DIRECTORY of its own, which the copy "
                            "step of ${CMAKE_CURRENT_SOURCE_DIR} does not copy into")
      endif()
      list(APPEND _programs ${_target})
      list(APPEND _dlls "$<TARGET_RUNTIME_DLLS:${_target}>")
    endif()
  endforeach()
  if(_programs)
    file(RELATIVE_PATH _folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(MAKE_C_IDENTIFIER "quorlongcnn_${_folder}_runtime_dlls" _name)
    add_custom_target(${_name} ALL
      COMMAND ${CMAKE_COMMAND} -E copy_if_different
              "$<REMOVE_DUPLICATES:${QUORLONGCNN_RUNTIME_DLLS};${_dlls}>" "${CMAKE_CURRENT_BINARY_DIR}"
      COMMAND_EXPAND_LISTS
      VERBATIM)
    add_dependencies(${_name} ${_programs})
  endif()
endfunction()

if(NOT WIN32)
  return()
endif()

if(MSVC)
  # The Visual C++ flavour links the runtime as a DLL, its release build (/MD), unless whoever
  # configures chose otherwise: a host team, or a package manager's triplet, sets
  # CMAKE_MSVC_RUNTIME_LIBRARY (policy CMP0091) and that choice stands. The default shares one
  # heap and one exception runtime with every module of the process, and never makes the debug
  # runtime, which may not be redistributed, a host's requirement. Whatever the choice, the module
  # must be built with the same one as the host's Base (docs/windows.md): LogMessage hands a
  # std::ostream across the boundary. The host ships Microsoft's redistributable runtime
  # (vcruntime140.dll, msvcp140.dll, the Universal C Runtime) next to the DLLs; nothing of it is
  # copied here.
  if(NOT DEFINED CMAKE_MSVC_RUNTIME_LIBRARY)
    set(CMAKE_MSVC_RUNTIME_LIBRARY MultiThreadedDLL)
  endif()
  message(STATUS "QuorLongCnn: Visual C++ runtime library ${CMAKE_MSVC_RUNTIME_LIBRARY}")
  set(QUORLONGCNN_RUNTIME_DLLS "")
else()
  # The C++ runtime is linked into each module by default, the GCC runtime is shared. A host whose
  # own Base.dll uses the shared libstdc++-6.dll switches our DLLs to it with this option, so that
  # the stream that LogMessage hands across the boundary belongs to one copy of libstdc++.
  option(QUORLONGCNN_SHARED_LIBSTDCXX
         "mingw-w64: link libstdc++ as the shared libstdc++-6.dll instead of a static copy in each DLL"
         OFF)
  # The driver would put the shared threads runtime on the link line by itself (-lpthread); with
  # -no-pthread it does not, and the static archives are named at the end of every link instead, so
  # a threads symbol that nothing static provides fails the link rather than importing the DLL.
  # With the shared libstdc++, which imports libwinpthread-1.dll itself, the threads runtime is
  # the shared one too.
  # The shared GCC runtime is libgcc_s_dw2-1.dll on i686 and libgcc_s_seh-1.dll on x86_64.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QUORLONGCNN_GCC_RUNTIME_DLL libgcc_s_seh-1.dll)
  else()
    set(QUORLONGCNN_GCC_RUNTIME_DLL libgcc_s_dw2-1.dll)
  endif()
  if(QUORLONGCNN_SHARED_LIBSTDCXX)
    add_link_options(-shared-libgcc)
    set(_shared_runtimes libstdc++-6.dll ${QUORLONGCNN_GCC_RUNTIME_DLL} libwinpthread-1.dll)
  else()
    add_link_options(-static-libstdc++ -shared-libgcc -no-pthread)
    string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -Wl,-Bstatic -lstdc++ -lwinpthread -Wl,-Bdynamic")
    set(_shared_runtimes ${QUORLONGCNN_GCC_RUNTIME_DLL} libwinpthread-1.dll)
  endif()

  # The runtime DLLs that our DLLs and programs need beside them: the shared GCC runtime and the
  # threads runtime that it imports itself, and the shared libstdc++ when chosen. Install rules
  # use this list too.
  set(QUORLONGCNN_RUNTIME_DLLS "")
  foreach(_runtime_dll IN LISTS _shared_runtimes)
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_runtime_dll}
      OUTPUT_VARIABLE _runtime_dll_path
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_runtime_dll_path}" OR NOT EXISTS "${_runtime_dll_path}")
      message(FATAL_ERROR "The cross compiler knows no ${_runtime_dll}")
    endif()
    file(REAL_PATH "${_runtime_dll_path}" _runtime_dll_path)
    list(APPEND QUORLONGCNN_RUNTIME_DLLS "${_runtime_dll_path}")
  endforeach()

  # No cross-built GoogleTest is packaged, so it is built here from the sources that Debian's
  # googletest package ships; find_package(GTest) then finds these targets.
  if(QUORLONGCNN_BUILD_TESTS)
    include(FetchContent)
    set(INSTALL_GTEST OFF)
    FetchContent_Declare(GTest SOURCE_DIR /usr/src/googletest OVERRIDE_FIND_PACKAGE)
    # CI's warnings as errors (CMAKE_COMPILE_WARNING_AS_ERROR) are for our own sources, not for
    # the tool's.
    set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
    FetchContent_MakeAvailable(GTest)
    unset(CMAKE_COMPILE_WARNING_AS_ERROR)
  endif()
endif()
