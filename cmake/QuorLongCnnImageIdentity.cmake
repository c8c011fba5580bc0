# What debuggers and symbol stores find a library's symbols by, read from the file itself with
# CMake alone (the packaging runs with whatever toolchain built the archive, Visual C++ included):
#   - quorlongcnn_pe_identity(FILE PREFIX): a Windows image's PREFIX_STAMP (its TimeDateStamp, 8
#     hexadecimal digits, and its SizeOfImage: the key of the image in a symbol store), and, from
#     its CodeView (RSDS) record, PREFIX_GUID (32 hexadecimal digits, in the GUID's written order)
#     and PREFIX_AGE (hexadecimal), the key of its program database; PREFIX_GUID is empty for an
#     image without the record;
#   - quorlongcnn_elf_build_id(NOTE PREFIX): PREFIX_BUILD_ID, the GNU build id of an ELF
#     library, read from NOTE, its .note.gnu.build-id section dumped to a file.
#
# Rule: only a file's own bytes are read, as the loader and the debuggers read them; nothing here
# guesses an identity from a name or a path.

# _quorlongcnn_le FILE OFFSET SIZE OUT: the little-endian number of SIZE bytes at OFFSET, which may
# be an expression (a field's offset from the start of its header: "${_header} + 6").
function(_quorlongcnn_le file offset size out)
  math(EXPR _offset "${offset}")
  file(READ "${file}" _hex OFFSET ${_offset} LIMIT ${size} HEX)
  set(_value "")
  math(EXPR _last "${size} * 2 - 2")
  foreach(_at RANGE ${_last} 0 -2)
    string(SUBSTRING "${_hex}" ${_at} 2 _byte)
    string(APPEND _value "${_byte}")
  endforeach()
  math(EXPR _value "0x${_value}")
  set(${out} ${_value} PARENT_SCOPE)
endfunction()

# _quorlongcnn_hex NUMBER DIGITS OUT: NUMBER in upper-case hexadecimal, padded to DIGITS (0: none).
function(_quorlongcnn_hex number digits out)
  math(EXPR _hex "${number}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${_hex}" 2 -1 _hex)
  string(TOUPPER "${_hex}" _hex)
  string(LENGTH "${_hex}" _length)
  while(_length LESS digits)
    string(PREPEND _hex "0")
    math(EXPR _length "${_length} + 1")
  endwhile()
  set(${out} "${_hex}" PARENT_SCOPE)
endfunction()

function(quorlongcnn_pe_identity file prefix)
  _quorlongcnn_le("${file}" 60 4 _header)
  file(READ "${file}" _signature OFFSET ${_header} LIMIT 4 HEX)
  if(NOT _signature STREQUAL "50450000")
    message(FATAL_ERROR "${file} is no Windows image (no PE signature)")
  endif()
  _quorlongcnn_le("${file}" "${_header} + 6" 2 _sections)
  _quorlongcnn_le("${file}" "${_header} + 8" 4 _time)
  _quorlongcnn_le("${file}" "${_header} + 20" 2 _optional_size)
  math(EXPR _optional "${_header} + 24")
  _quorlongcnn_le("${file}" ${_optional} 2 _magic)
  _quorlongcnn_le("${file}" "${_optional} + 56" 4 _image_size)
  # The data directories follow the optional header's fields, whose size is the format's (PE32,
  # PE32+); the debug directory is the seventh.
  if(_magic EQUAL 523)
    math(EXPR _debug_entry "${_optional} + 112 + 6 * 8")
  else()
    math(EXPR _debug_entry "${_optional} + 96 + 6 * 8")
  endif()
  _quorlongcnn_le("${file}" ${_debug_entry} 4 _debug_rva)
  _quorlongcnn_le("${file}" "${_debug_entry} + 4" 4 _debug_size)

  _quorlongcnn_hex(${_time} 8 _time_hex)
  _quorlongcnn_hex(${_image_size} 0 _size_hex)
  set(${prefix}_STAMP "${_time_hex}${_size_hex}" PARENT_SCOPE)
  set(${prefix}_GUID "" PARENT_SCOPE)
  set(${prefix}_AGE "" PARENT_SCOPE)
  if(_debug_rva EQUAL 0)
    return()
  endif()

  # The debug directory's place in the file: the section holding its address.
  math(EXPR _section "${_optional} + ${_optional_size}")
  set(_debug_offset "")
  foreach(_index RANGE 1 ${_sections})
    _quorlongcnn_le("${file}" "${_section} + 8" 4 _virtual_size)
    _quorlongcnn_le("${file}" "${_section} + 12" 4 _address)
    _quorlongcnn_le("${file}" "${_section} + 20" 4 _raw)
    if(_debug_rva GREATER_EQUAL _address)
      math(EXPR _end "${_address} + ${_virtual_size}")
      if(_debug_rva LESS _end)
        math(EXPR _debug_offset "${_debug_rva} - ${_address} + ${_raw}")
        break()
      endif()
    endif()
    math(EXPR _section "${_section} + 40")
  endforeach()
  if(_debug_offset STREQUAL "")
    return()
  endif()

  # Each entry is 28 bytes; a CodeView one (type 2) points at "RSDS", the GUID and the age.
  math(EXPR _entries "${_debug_size} / 28")
  foreach(_index RANGE 1 ${_entries})
    _quorlongcnn_le("${file}" "${_debug_offset} + 12" 4 _type)
    _quorlongcnn_le("${file}" "${_debug_offset} + 24" 4 _record)
    if(_type EQUAL 2)
      file(READ "${file}" _magic OFFSET ${_record} LIMIT 4 HEX)
      if(_magic STREQUAL "52534453")
        _quorlongcnn_le("${file}" "${_record} + 4" 4 _data1)
        _quorlongcnn_le("${file}" "${_record} + 8" 2 _data2)
        _quorlongcnn_le("${file}" "${_record} + 10" 2 _data3)
        math(EXPR _at "${_record} + 12")
        file(READ "${file}" _data4 OFFSET ${_at} LIMIT 8 HEX)
        string(TOUPPER "${_data4}" _data4)
        _quorlongcnn_le("${file}" "${_record} + 20" 4 _age)
        _quorlongcnn_hex(${_data1} 8 _data1)
        _quorlongcnn_hex(${_data2} 4 _data2)
        _quorlongcnn_hex(${_data3} 4 _data3)
        _quorlongcnn_hex(${_age} 0 _age)
        set(${prefix}_GUID "${_data1}${_data2}${_data3}${_data4}" PARENT_SCOPE)
        set(${prefix}_AGE "${_age}" PARENT_SCOPE)
        return()
      endif()
    endif()
    math(EXPR _debug_offset "${_debug_offset} + 28")
  endforeach()
endfunction()

function(quorlongcnn_elf_build_id note prefix)
  # The note: name size, descriptor size and type (4 bytes each), "GNU\0", then the build id.
  _quorlongcnn_le("${note}" 4 4 _size)
  file(READ "${note}" _id OFFSET 16 LIMIT ${_size} HEX)
  set(${prefix}_BUILD_ID "${_id}" PARENT_SCOPE)
endfunction()
