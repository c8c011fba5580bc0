# Warnings are errors in our own code, on every compiler we build with.
function(quorlongcnn_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Only the pinned surface leaves a library: everything else is hidden.
function(quorlongcnn_hidden target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
