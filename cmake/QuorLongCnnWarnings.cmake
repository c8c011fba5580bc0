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
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      # clang-cl maps /W4 onto -Wall -Wextra, which misses much of what Visual C++ reports at
      # /W4, so the cross build switches on clang's nearest equivalents and catches it here:
      # names that hide others (C4456-C4459), narrowing and sign-changing conversions (C4244,
      # C4245, C4267, C4389), code that cannot be reached (C4702) and a variable that may be
      # used unset (C4701). C4127 (constant condition) and C4324 (padding from alignas) have
      # none; they are left to a Visual C++ build.
      target_compile_options(${target} PRIVATE
        -Wshadow-all -Wconversion -Wunreachable-code-aggressive -Wconditional-uninitialized)
    endif()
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
