# quorlongcnn_sign_images(OSSLSIGNCODE KEY TIMESTAMP_URL FILE...): every FILE signed in place with
# KEY (PKCS#12), an Authenticode SHA-256 signature, and an RFC 3161 timestamp from TIMESTAMP_URL
# unless it is empty. The key's password is the environment variable QUORLONGCNN_SIGNING_PASSWORD
# (unset: the key has none). Included by the packaging; also runs on its own:
#   cmake -DOSSLSIGNCODE=... -DKEY=... [-DTIMESTAMP_URL=...] -DFILES="a.dll;b.dll" -P THIS_FILE
#
# Rule: the password goes to osslsigncode in a file that only its owner can read, in a folder that
# only its owner can enter, removed as soon as the signing ends, failed or not; never on a command
# line, which any user's process list shows.
function(quorlongcnn_sign_images osslsigncode key timestamp_url)
  set(_options -pkcs12 "${key}" -h sha256 -n QuorLongCnn)
  if(timestamp_url)
    list(APPEND _options -ts "${timestamp_url}")
  endif()
  set(_private "")
  if(DEFINED ENV{QUORLONGCNN_SIGNING_PASSWORD})
    if(DEFINED ENV{TMPDIR})
      set(_temporary "$ENV{TMPDIR}")
    elseif(DEFINED ENV{TEMP})
      set(_temporary "$ENV{TEMP}")
    else()
      set(_temporary /tmp)
    endif()
    string(RANDOM LENGTH 12 _name)
    set(_private "${_temporary}/quorlongcnn-signing-${_name}")
    file(MAKE_DIRECTORY "${_private}")
    file(CHMOD "${_private}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    file(TOUCH "${_private}/password")
    file(CHMOD "${_private}/password" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
    file(WRITE "${_private}/password" "$ENV{QUORLONGCNN_SIGNING_PASSWORD}")
    list(APPEND _options -readpass "${_private}/password")
  endif()
  set(_failure "")
  foreach(_file IN LISTS ARGN)
    file(REMOVE "${_file}.signed")
    execute_process(COMMAND "${osslsigncode}" sign ${_options} -in "${_file}" -out "${_file}.signed"
                    RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
    if(NOT _status EQUAL 0)
      set(_failure "signing ${_file} failed:\n${_output}")
      break()
    endif()
    file(RENAME "${_file}.signed" "${_file}")
  endforeach()
  if(_private)
    file(REMOVE_RECURSE "${_private}")
  endif()
  if(_failure)
    message(FATAL_ERROR "${_failure}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  quorlongcnn_sign_images("${OSSLSIGNCODE}" "${KEY}" "${TIMESTAMP_URL}" ${FILES})
endif()
