# Authenticode signing of the archives' DLLs with the team's own key: with QUORLONGCNN_SIGNING_KEY
# (a PKCS#12 file) set at configure, the `package` target signs every DLL of the archive with
# osslsigncode, SHA-256, once its debug information is split off and before anything is packed
# (cmake/QuorLongCnnSymbolsArchive.cmake, by cmake/QuorLongCnnSignImages.cmake).
#
# Rule: the key's password never enters the build tree. It is read from the environment variable
# QUORLONGCNN_SIGNING_PASSWORD when the package is made, so it is in no cache entry, generated
# file or log; osslsigncode reads it from a private file that lives only while it signs.
set(QUORLONGCNN_SIGNING_KEY "" CACHE FILEPATH
    "PKCS#12 file whose key signs the archive's DLLs (password: env QUORLONGCNN_SIGNING_PASSWORD)")
set(QUORLONGCNN_SIGNING_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 timestamp server for the DLLs' signatures (none: the signatures carry no timestamp)")

set(CPACK_QUORLONGCNN_SIGNING_KEY "")
if(QUORLONGCNN_SIGNING_KEY)
  if(NOT WIN32)
    message(STATUS "QuorLongCnn: QUORLONGCNN_SIGNING_KEY is left unused: a ${CMAKE_SYSTEM_NAME} "
                   "archive holds no DLL to sign")
  else()
    if(NOT EXISTS "${QUORLONGCNN_SIGNING_KEY}")
      message(FATAL_ERROR "QUORLONGCNN_SIGNING_KEY: no file ${QUORLONGCNN_SIGNING_KEY}")
    endif()
    find_program(QUORLONGCNN_OSSLSIGNCODE osslsigncode)
    if(NOT QUORLONGCNN_OSSLSIGNCODE)
      message(FATAL_ERROR "QUORLONGCNN_SIGNING_KEY is set, and no osslsigncode was found to sign "
                          "with it (Debian: apt-get install osslsigncode; or set "
                          "QUORLONGCNN_OSSLSIGNCODE)")
    endif()
    set(CPACK_QUORLONGCNN_SIGNING_KEY "${QUORLONGCNN_SIGNING_KEY}")
    set(CPACK_QUORLONGCNN_OSSLSIGNCODE "${QUORLONGCNN_OSSLSIGNCODE}")
    set(CPACK_QUORLONGCNN_SIGNING_TIMESTAMP_URL "${QUORLONGCNN_SIGNING_TIMESTAMP_URL}")
    message(STATUS "QuorLongCnn: the package target signs every DLL with ${QUORLONGCNN_SIGNING_KEY}")
  endif()
endif()
