#!/usr/bin/env bash
# check-symbols.sh BUILD_DIR [--suite]: the debug information of a configured and built tree, kept
# where the build put it and shipped apart by its archive (cmake/QuorLongCnnSymbolsArchive.cmake).
#   - `cmake --install` keeps it: a library with debug sections in the build has them installed,
#     and the Visual C++ flavour installs the program databases that its build made;
#   - `cpack` makes the archive and, beside it, the symbols archive: no library of the archive
#     carries a debug section or a program database; each library whose build carried debug
#     information has a .gnu_debuglink naming its debug file of the symbols archive, with that
#     file's checksum; the export and import tables are the built library's; the module's symbols
#     file names its functions (OnCall1): in DWARF where the build makes debug information for our
#     sources (QUORLONGCNN_DEBUG_INFO, or the build type), else in the symbol table, or in the
#     program database;
#   - the symbols archive files each debug file under lib/debug/.build-id by its library's build
#     id, and (Windows) every DLL of the archive and each program database in symbol-store/ by the
#     DLL's time stamp and size, and GUID and age; the debuggers then find and use them
#     (scripts/check-debuggers.sh);
#   - a build with QUORLONGCNN_DEBUG_INFO carries debug information; an archive whose build
#     carried none gets no symbols archive;
#   - with --suite, the archive's stripped libraries take the place of every copy in the build tree
#     and the tree's whole ctest suite runs on them (under Wine for Windows), then the built ones
#     are put back.
# Each check is also tried on an input it must refuse.
set -euo pipefail
build="$(realpath "$1")"
suite="${2:-}"
cd "$(dirname "$0")/.."
jobs="${QUORLONGCNN_JOBS:-$(nproc)}"
work="$(mktemp -d)"
swapped=()
restore() {
  local file
  for file in "${swapped[@]}"; do mv -f "$file.built" "$file"; done
  rm -rf "$work"
}
trap restore EXIT

facts="$(cat "$build"/CMakeFiles/*/CMakeSystem.cmake "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake \
  "$build/CMakeCache.txt" "$build/CPackConfig.cmake")"
fact() { sed -n "s/^set($1 \"\(.*\)\")\$/\1/p; s/^$1:[A-Z]*=\(.*\)\$/\1/p" <<<"$facts" | head -n 1; }
build_type="$(fact CMAKE_BUILD_TYPE)"
objdump="$(fact CPACK_QUORLONGCNN_OBJDUMP)"
objcopy="$(fact CPACK_QUORLONGCNN_OBJCOPY)"
[[ "$objdump" == *-NOTFOUND ]] && objdump=""
msvc=0
[ "$(fact CMAKE_CXX_COMPILER_FRONTEND_VARIANT)" = MSVC ] && msvc=1
readobj="$(command -v llvm-readobj-19 || command -v llvm-readobj)"
major="$(head -n 1 VERSION | cut -d. -f1)"
if [ "$(fact CMAKE_SYSTEM_NAME)" = Windows ]; then
  libraries=(bin/quorlongcnn.dll bin/Base.dll)
  built=(proxy/quorlongcnn.dll host_base/Base.dll)
else
  libraries=("lib/libquorlongcnn.so.$major" "lib/libBase.so.$major")
  built=(proxy/libquorlongcnn.so host_base/libBase.so)
fi
failed=0
fail() {
  echo "$*"
  failed=1
}

# (Each listing is read whole before grep answers, so that no tool is cut off midway.)
has_debug_sections() {
  [ -n "$objdump" ] && grep -qE '^ +[0-9]+ \.debug_' <<<"$("$objdump" -h "$1" 2>/dev/null)"
}
# certificate_table DLL: where its signature lies, if it is signed (nothing if not).
certificate_table() {
  "$readobj" --file-headers "$1" |
    sed -n 's/^ *CertificateTableRVA: \(0x[0-9A-F]*[1-9A-F][0-9A-F]*\)$/\1/p'
}
# The tables a host or the loader reads: exports, imports and the libraries needed.
tables() {
  "$readobj" --coff-exports --coff-imports --dyn-symbols --needed-libs "$1" 2>/dev/null |
    grep -v '^File: '
}
# debug_link LIBRARY DEBUG_FILE: the library's .gnu_debuglink names DEBUG_FILE and holds its CRC32;
# else it says what is wrong.
debug_link() {
  local section="$work/debuglink"
  rm -f "$section"
  "$objcopy" --dump-section ".gnu_debuglink=$section" "$1" "$work/dump.out" >/dev/null 2>&1 || true
  if [ ! -s "$section" ]; then
    echo "no .gnu_debuglink section"
    return 1
  fi
  python3 - "$section" "$2" <<'EOF'
import sys, zlib
link = open(sys.argv[1], "rb").read()
name = link[:link.find(b"\0")].decode(errors="replace")
expected = int.from_bytes(link[-4:], "little")
debug_file = sys.argv[2]
if name != debug_file.rsplit("/", 1)[-1]:
    sys.exit(f"the debug link names {name}")
actual = zlib.crc32(open(debug_file, "rb").read())
if actual != expected:
    sys.exit(f"the debug link's checksum {expected:08x} is not {name}'s ({actual:08x})")
EOF
}
# names_function FILE: the symbols file names OnCall1, in DWARF (--dwarf), its symbol table, or
# the program database.
names_function() {
  case "$2" in
    --dwarf) grep -qE 'DW_AT_(linkage_)?name.*OnCall1' <<<"$("$objdump" --dwarf=info "$1" 2>/dev/null)" ;;
    --symbols) grep -q 'OnCall1' <<<"$("${objdump%objdump}nm" "$1" 2>/dev/null)" ;;
    --pdb) grep -q 'OnCall1' <<<"$(llvm-pdbutil dump --publics "$1" 2>/dev/null)" ;;
  esac
}

# build_id LIBRARY: the identity that debuggers find its debug file by (lower-case hexadecimal): the
# GNU build id, or for a DLL the GUID of its CodeView record.
build_id() {
  if [ "$(fact CMAKE_SYSTEM_NAME)" = Windows ]; then
    "$readobj" --coff-debug-directory "$1" | sed -n 's/^ *PDBGUID: {\(.*\)}$/\1/p' | tr -d - |
      tr A-F a-f
  else
    "$readobj" --notes "$1" | sed -n 's/^ *Build ID: //p'
  fi
}
# store_key DLL: its folder in a symbol store, <TimeDateStamp><SizeOfImage>.
store_key() {
  local headers
  headers="$("$readobj" --file-headers "$1")"
  printf '%08X%X' "$(sed -n 's/^ *TimeDateStamp: .*(\(0x[0-9A-Fa-f]*\))$/\1/p' <<<"$headers" |
    head -n 1)" "$(sed -n 's/^ *SizeOfImage: //p' <<<"$headers")"
}
debug_info="$(fact QUORLONGCNN_DEBUG_INFO)"

# The install keeps what the build made.
cmake --install "$build" --prefix "$work/install" >/dev/null
for i in 0 1; do
  if has_debug_sections "$build/${built[$i]}" && ! has_debug_sections "$work/install/${libraries[$i]}"; then
    fail "${libraries[$i]}: the install lost the debug sections of the build"
  fi
  pdb="${built[$i]%.dll}.pdb"
  if [ "$msvc" = 1 ] && [ -f "$build/$pdb" ] && [ ! -f "$work/install/bin/$(basename "$pdb")" ]; then
    fail "the install holds no $(basename "$pdb"), which the build made"
  fi
done

rm -rf "$build/archives"
(cd "$build" && cpack >/dev/null)
mapfile -t archives < <(find "$build/archives" -maxdepth 1 -type f -name 'quorlongcnn-*' |
  grep -v -- '-symbols\.' || true)
[ "${#archives[@]}" = 1 ] || { echo "cpack made ${#archives[@]} archives: ${archives[*]}"; exit 1; }
archive="${archives[0]}"
name="$(basename "$archive")"
name="${name%.tar.gz}"
name="${name%.zip}"
symbols_archive="$(find "$build/archives" -maxdepth 1 -type f -name "$name-symbols.*")"
mkdir -p "$work/archive" "$work/symbols"
(cd "$work/archive" && cmake -E tar xf "$archive")
root="$work/archive/$name"
symbols="$work/symbols/$name"

expect_symbols=0
for i in 0 1; do
  if has_debug_sections "$build/${built[$i]}" || [ -f "$build/${built[$i]%.dll}.pdb" ]; then
    expect_symbols=1
  fi
done
if [ "$expect_symbols" = 0 ] && [ "$debug_info" = ON ]; then
  fail "$name: built with QUORLONGCNN_DEBUG_INFO, and its libraries carry no debug information"
fi
if [ "$expect_symbols" = 0 ]; then
  [ -z "$symbols_archive" ] || fail "$name: a symbols archive for a build without debug information"
  symbols=""
else
  [ -n "$symbols_archive" ] || { echo "$name: no symbols archive beside it"; exit 1; }
  (cd "$work/symbols" && cmake -E tar xf "$symbols_archive")
fi
if find "$root" -name '*.pdb' -o -name '*.debug' | grep -q .; then
  fail "$name holds symbols files: $(find "$root" -name '*.pdb' -o -name '*.debug' | tr '\n' ' ')"
fi

# The debug file of an archived library: named after the file itself, not after a link to it
# (lib/libquorlongcnn.so.1 is a link to lib/libquorlongcnn.so.1.2.0).
debug_file_of() {
  echo "$symbols/$(dirname "$1")/$(basename "$(realpath "$root/$1")").debug"
}

# The libraries: no debug sections, their tables as built, and their symbols apart.
case "$build_type" in Debug | RelWithDebInfo) naming=--dwarf ;; *) naming=--symbols ;; esac
[ "$debug_info" = ON ] && naming=--dwarf
[ "$msvc" = 1 ] && naming=--pdb
for i in 0 1; do
  library="$root/${libraries[$i]}" original="$build/${built[$i]}"
  label="$name: ${libraries[$i]}"
  ! has_debug_sections "$library" || fail "$label carries debug sections"
  [ "$(tables "$library")" = "$(tables "$original")" ] ||
    fail "$label: its export, import or needed tables differ from the built library's"
  if [ "$msvc" = 1 ]; then
    # A signed DLL (a signing key configured) is the built one with a signature added.
    if [ -n "$(certificate_table "$library")" ]; then
      python3 scripts/signed-as-unsigned.py "$library" "$original" ||
        fail "$label, signed, is not the built DLL with a signature added"
    else
      cmp -s "$library" "$original" || fail "$label differs from the built DLL"
    fi
    pdb="$(basename "${original%.dll}.pdb")"
    if [ -f "${original%.dll}.pdb" ]; then
      [ -f "$symbols/bin/$pdb" ] || fail "$name: the symbols archive holds no bin/$pdb"
    fi
  elif has_debug_sections "$original"; then
    debug_file="$(debug_file_of "${libraries[$i]}")"
    [ -f "$debug_file" ] || fail "$name: the symbols archive holds no ${debug_file#"$symbols"/}"
    reason="$(debug_link "$library" "$debug_file" 2>&1)" || fail "$label: $reason"
    id="$(build_id "$library")"
    if [ -n "$id" ]; then
      cmp -s "$symbols/lib/debug/.build-id/${id:0:2}/${id:2}.debug" "$debug_file" ||
        fail "$name: lib/debug/.build-id/${id:0:2}/${id:2}.debug is not ${libraries[$i]}'s debug file"
    elif [ "$debug_info" = ON ]; then
      fail "$label has no build id"
    fi
  fi
done
# The symbol server's tree: every DLL as archived, every program database by its DLL's record.
if [ -n "$symbols" ] && [ "$(fact CMAKE_SYSTEM_NAME)" = Windows ]; then
  for library in "$root"/bin/*.dll; do
    dll="$(basename "$library")"
    stored="$symbols/symbol-store/$dll/$(store_key "$library")/$dll"
    cmp -s "$stored" "$library" || fail "$name: the symbol store holds no ${stored#"$symbols"/}"
    if [ -f "$symbols/bin/${dll%.dll}.pdb" ]; then
      directory="$("$readobj" --coff-debug-directory "$library")"
      key="$(sed -n 's/^ *PDBGUID: {\(.*\)}$/\1/p' <<<"$directory" | tr -d -)$(printf '%X' \
        "$(sed -n 's/^ *PDBAge: //p' <<<"$directory")")"
      stored="$symbols/symbol-store/${dll%.dll}.pdb/$key/${dll%.dll}.pdb"
      cmp -s "$stored" "$symbols/bin/${dll%.dll}.pdb" ||
        fail "$name: the symbol store holds no ${stored#"$symbols"/}"
    fi
  done
fi
module_symbols="$(debug_file_of "${libraries[0]}")"
[ "$msvc" = 1 ] && module_symbols="$symbols/bin/quorlongcnn.pdb"
if [ -n "$symbols" ] && [ -f "$module_symbols" ]; then
  names_function "$module_symbols" "$naming" ||
    fail "$name: the module's symbols file names no OnCall1 ($naming)"
fi

# The trials: each check above refuses what it must. The debug link: a debug file of the real
# name with one byte changed (its checksum), the real one under another name, and a library
# stripped without a link, which gets the check's own answer.
if [ -n "$symbols" ] && [ "$msvc" = 0 ]; then
  trial_library="$build/${built[0]}"
  has_debug_sections "$trial_library" || fail "trial: the built module has no debug sections to find"
  mkdir "$work/changed"
  changed="$work/changed/$(basename "$module_symbols")"
  cp "$module_symbols" "$changed"
  middle=$(($(stat -c %s "$changed") / 2))
  printf '%02x' $((16#$(xxd -s "$middle" -l 1 -p "$changed") ^ 1)) | xxd -r -p |
    dd of="$changed" bs=1 seek="$middle" conv=notrunc status=none
  reason="$(debug_link "$root/${libraries[0]}" "$changed" 2>&1)" &&
    fail "trial: the debug link took its debug file with byte $middle changed"
  [[ "$reason" == *checksum* ]] || fail "trial: a changed byte was refused for another reason: $reason"
  cp "$module_symbols" "$work/renamed.debug"
  ! debug_link "$root/${libraries[0]}" "$work/renamed.debug" >/dev/null 2>&1 ||
    fail "trial: the debug link took its debug file under another name"
  "$objcopy" --remove-section=.gnu_debuglink "$root/${libraries[0]}" "$work/unlinked"
  reason="$(debug_link "$work/unlinked" "$module_symbols" 2>&1)" &&
    fail "trial: a library without a debug link passed"
  [ "$reason" = "no .gnu_debuglink section" ] ||
    fail "trial: a library without a debug link got no answer of the check's own: $reason"
fi
if [ -n "$symbols" ] && [ -f "$symbols/bin/Base.pdb" ]; then
  ! names_function "$symbols/bin/Base.pdb" --pdb || fail "trial: Base's database names OnCall1"
elif [ -n "$symbols" ] && [ "$msvc" = 0 ]; then
  ! names_function "$(debug_file_of "${libraries[1]}")" "$naming" ||
    fail "trial: Base's debug file names OnCall1"
fi
[ "$(tables "$root/${libraries[0]}")" != "$(tables "$build/${built[1]}")" ] ||
  fail "trial: the module's tables compare equal to Base's"

# The debuggers, on the module, with its symbols found by its identity alone.
if [ -n "$symbols" ] && [ "$debug_info" = ON ]; then
  kind=elf
  [ "$(fact CMAKE_SYSTEM_NAME)" = Windows ] && kind=mingw
  [ "$msvc" = 1 ] && kind=msvc
  bash scripts/check-debuggers.sh "$kind" "$root/${libraries[0]}" "$symbols" || failed=1
fi

if [ "$suite" = --suite ] && [ "$failed" = 0 ]; then
  # Every copy of an archived library in the build tree (beside each program, and the targets'
  # own files that the table checks read) is the archive's while the suite runs.
  for library in "$root"/bin/*.dll "$root"/lib/*.so.*; do
    [ -f "$library" ] && [ ! -L "$library" ] || continue
    while read -r copy; do
      mv "$copy" "$copy.built"
      swapped+=("$copy")
      cp "$library" "$copy"
    done < <(find "$build" -name "$(basename "$library")" -type f -not -path '*/archives/*' \
      -not -path '*/wine-prefix/*')
  done
  echo "$name: the suite on ${#swapped[@]} copies of the archive's stripped libraries"
  ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$work/suite.log" 2>&1 ||
    { cat "$work/suite.log"; fail "$name: the suite failed on the archive's libraries"; }
  grep -E 'tests passed' "$work/suite.log"
fi

if [ "$failed" = 0 ]; then
  if [ -n "$symbols" ]; then
    echo "$name: no debug information in its libraries, their tables as built; symbols in" \
      "$(basename "$symbols_archive"), the module's naming OnCall1 (${naming#--})"
  else
    echo "$name: the build carries no debug information, and no symbols archive is made"
  fi
fi
exit "$failed"
