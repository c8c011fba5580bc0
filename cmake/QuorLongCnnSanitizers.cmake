# QUORLONGCNN_SANITIZE applies one set of sanitizers to everything in the build, so that the
# module, the Base library and the tests all carry the same instrumentation.
if(QUORLONGCNN_SANITIZE)
  string(REPLACE ";" "," _sanitizers "${QUORLONGCNN_SANITIZE}")
  add_compile_options(-fsanitize=${_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_sanitizers})
endif()
