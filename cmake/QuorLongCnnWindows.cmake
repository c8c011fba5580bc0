# What the Windows builds do differently: how every program and DLL links its runtimes,
# where the cross-built test framework comes from, and which runtime DLLs are copied next to what
# we build so that the programs start under Wine straight from the build tree.
#
# Rule: an exception thrown in one of our DLLs must be catchable in another module. On i686
# mingw-w64 that works only when every module shares one unwinder: libgcc is always the shared
# libgcc_s_dw2-1.dll, never a static copy; x86_64 keeps the same rule with its libgcc_s_seh-1.dll.
# With Visual C++ every module shares the runtime DLLs.
if(NOT WIN32)
  return()
endif()

if(MSVC)
  # The Visual C++ flavour links the runtime as a DLL, its release build in every configuration
  # (/MD): every module of a process then shares one heap and one exception runtime, and the
  # debug runtime, which may not be redistributed, never becomes a host's requirement. The host
  # ships Microsoft's redistributable runtime (vcruntime140.dll, msvcp140.dll, the Universal C
  # Runtime) next to the DLLs; nothing of it is copied here.
  set(CMAKE_MSVC_RUNTIME_LIBRARY MultiThreadedDLL)
  set(QUORLONGCNN_RUNTIME_DLLS "")
else()
  # The C++ runtime and the threads runtime are linked into each module, the GCC runtime is shared.
  # The driver would put the shared threads runtime on the link line by itself (-lpthread); with
  # -no-pthread it does not, and the static archives are named at the end of every link instead, so
  # a threads symbol that nothing static provides fails the link rather than importing the DLL.
  add_link_options(-static-libstdc++ -shared-libgcc -no-pthread)
  string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -Wl,-Bstatic -lstdc++ -lwinpthread -Wl,-Bdynamic")

  # The runtime DLLs that our DLLs and programs need beside them: the shared GCC runtime and the
  # threads runtime that it imports itself. Install rules use this list too.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QUORLONGCNN_GCC_RUNTIME_DLL libgcc_s_seh-1.dll)
  else()
    set(QUORLONGCNN_GCC_RUNTIME_DLL libgcc_s_dw2-1.dll)
  endif()
  set(QUORLONGCNN_RUNTIME_DLLS "")
  foreach(_runtime_dll IN ITEMS ${QUORLONGCNN_GCC_RUNTIME_DLL} libwinpthread-1.dll)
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
    FetchContent_MakeAvailable(GTest)
  endif()
endif()

# Every program and DLL of our project, in every directory, gets the runtime DLLs and the DLLs it
# links copied beside it. A custom target of its own does it on every build, so a copy never lags
# behind a DLL that was relinked while the program that uses it was not.
function(quorlongcnn_copy_runtime_dlls directory)
  get_property(_targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    # A DLL needs copies only of runtime DLLs, which the Visual C++ flavour leaves to the host.
    if(_type STREQUAL "EXECUTABLE" OR (_type STREQUAL "SHARED_LIBRARY" AND QUORLONGCNN_RUNTIME_DLLS))
      add_custom_target(${_target}_runtime_dlls ALL
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUORLONGCNN_RUNTIME_DLLS}
                $<TARGET_RUNTIME_DLLS:${_target}> $<TARGET_FILE_DIR:${_target}>
        COMMAND_EXPAND_LISTS
        VERBATIM)
      add_dependencies(${_target}_runtime_dlls ${_target})
    endif()
  endforeach()
  get_property(_subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(_subdirectory IN LISTS _subdirectories)
    quorlongcnn_copy_runtime_dlls("${_subdirectory}")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}"
               CALL quorlongcnn_copy_runtime_dlls "${PROJECT_SOURCE_DIR}")
