# Our own targets build with the compiler's full warning set. Turning warnings into errors is an
# option: our presets and CI switch it on, while a consumer's plain build of a release leaves it
# off, so a newer compiler's new warning cannot break that build.
option(QUORLONGCNN_WARNINGS_AS_ERRORS "Treat compiler warnings as errors in our own targets" OFF)

# MSVC-like compilers (Visual C++, clang-cl) take their own spellings, and the language options
# that make them standard C++: strict conformance, a truthful __cplusplus, and standard exception
# handling (C++ exceptions only, extern "C" functions do not throw).
function(quorlongcnn_strict target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive- /Zc:__cplusplus /EHsc)
    if(QUORLONGCNN_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QUORLONGCNN_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Only the pinned surface leaves a library: everything else is hidden.
function(quorlongcnn_hidden target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
