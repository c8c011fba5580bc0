# Our own targets build with the compiler's full warning set. Warnings become errors only where
# CMake's own switch, CMAKE_COMPILE_WARNING_AS_ERROR, says so: CI sets it (scripts/build-preset.sh,
# configure_libraries in scripts/lib.sh, with CI=true), no preset does, so a user's build, or a
# consumer's plain build of a release, never breaks on a newer compiler's new warning.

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
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Only the pinned surface leaves a library: everything else is hidden.
function(quorlongcnn_hidden target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
