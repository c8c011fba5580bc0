#!/usr/bin/env bash
# check-debuggers.sh KIND LIBRARY SYMBOLS: the debuggers find the module's symbols by its identity
# alone and resolve CQuorLongCnnInstanceProxy::OnCall1 to a line of the file that defines it.
# LIBRARY is the stripped module of an unpacked archive, SYMBOLS its unpacked symbols archive,
# apart from it, so that nothing is found beside the library. KIND is the library's:
#   - elf, mingw: gdb, pointed at SYMBOLS/lib/debug (its .build-id tree) by debug-file-directory,
#     says `Line N of "FILE"` for an instruction of OnCall1;
#   - elf: a debuginfod server on 127.0.0.1, over SYMBOLS, serves the module's debug file, byte
#     for byte, to debuginfod-find, and is stopped;
#   - msvc: the program database that SYMBOLS/symbol-store files under the DLL's GUID and age is
#     that DLL's, has OnCall1 and its lines in FILE (llvm-pdbutil), and llvm-symbolizer resolves
#     OnCall1's address in the DLL through it to FILE.
# Each is also tried where it must fail: gdb and llvm-symbolizer without the symbols, and
# debuginfod-find for a build id that the server does not hold.
set -euo pipefail
# debuginfod listens on every interface of the machine (it takes a port, not an address): for the
# elf check the script runs in a network namespace of its own, whose only interface is its own
# loopback, so that the server is reachable on 127.0.0.1 alone. Where the system allows no such
# namespace, the server runs as it is, for the few seconds of the check, and the script says so.
if [ "$1" = elf ] && [ -z "${QUORLONGCNN_PRIVATE_NETWORK:-}" ]; then
  if unshare --user --map-root-user --net true 2>/dev/null; then
    exec env QUORLONGCNN_PRIVATE_NETWORK=1 unshare --user --map-root-user --net \
      bash -c 'ip link set lo up && exec bash "$@"' bash "$0" "$@"
  fi
  echo "check-debuggers.sh: no private network namespace here; debuginfod listens on every" \
    "interface while the check runs" >&2
fi
kind="$1"
library="$(realpath "$2")"
symbols="$(realpath "$3")"
cd "$(dirname "$0")/.."
function=CQuorLongCnnInstanceProxy::OnCall1
# The file that defines the function, as the sources have it, so that a renamed file is followed.
mapfile -t definitions < <(grep -l "^[A-Za-z].* $function(" proxy/*.cpp)
if [ "${#definitions[@]}" != 1 ]; then
  echo "$function: defined in ${#definitions[@]} files of proxy/: ${definitions[*]}" >&2
  exit 1
fi
definition="${definitions[0]}"
definition_pattern="$(sed 's/[.[\*^$]/\\&/g' <<<"$definition")"
work="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/empty"
failed=0
fail() {
  echo "$(basename "$library"): $*" >&2
  failed=1
}

# gdb_lines DEBUG_DIRECTORY: what gdb says of each instruction of the function, with only
# DEBUG_DIRECTORY to find separate debug files in.
gdb_lines() {
  local gdb=(env -u DEBUGINFOD_URLS gdb -nx -batch -iex "set debuginfod enabled off"
    -iex "set debug-file-directory $1")
  local addresses=() commands=() address
  mapfile -t addresses < <("${gdb[@]}" -ex "disassemble '$function'" "$library" 2>/dev/null |
    sed -n 's/^ *\(0x[0-9a-f]*\) <+[0-9]*>:.*/\1/p')
  for address in "${addresses[@]}"; do commands+=(-ex "info line *$address"); done
  [ "${#commands[@]}" = 0 ] || "${gdb[@]}" "${commands[@]}" "$library" 2>/dev/null
}
line_pattern="^Line [0-9]+ of \"(\./)?$definition_pattern\""

if [ "$kind" = elf ] || [ "$kind" = mingw ]; then
  said="$(gdb_lines "$symbols/lib/debug" | grep -E "$line_pattern" | head -n 1 || true)"
  if [ -n "$said" ]; then
    echo "gdb, debug-file-directory $(basename "$symbols")/lib/debug: $said"
  else
    fail "gdb, pointed at the symbols' .build-id tree, names no line of $definition for $function"
  fi
  ! gdb_lines "$work/empty" | grep -qE "$line_pattern" ||
    fail "trial: gdb named a line of $definition without the symbols"
fi

if [ "$kind" = elf ]; then
  build_id="$(readelf -n "$library" | sed -n 's/^ *Build ID: //p')"
  debug_file="$symbols/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
  [ -n "$build_id" ] && [ -f "$debug_file" ] ||
    { fail "no debug file filed under its build id '$build_id'"; exit 1; }
  if [ -n "${QUORLONGCNN_PRIVATE_NETWORK:-}" ]; then
    interfaces="$(ip -brief link | cut -d' ' -f1 | tr '\n' ' ')"
    [ "$interfaces" = "lo " ] ||
      { fail "the private network namespace has interfaces besides lo: $interfaces"; exit 1; }
    echo "debuginfod in a network namespace of its own: its one interface is lo"
  fi
  # A free port: another debuginfod (another build's check) may be listening on one.
  for _ in 1 2 3 4 5; do
    port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')"
    rm -f "$work/debuginfod.sqlite"
    debuginfod --port="$port" --database="$work/debuginfod.sqlite" -F "$symbols" \
      >"$work/debuginfod.log" 2>&1 &
    server=$!
    sleep 1
    kill -0 "$server" 2>/dev/null && break
    wait "$server" || true
    server=""
  done
  [ -n "$server" ] || { cat "$work/debuginfod.log" >&2; fail "debuginfod did not start"; exit 1; }
  # find ID: debuginfod-find's file for ID, through a cache of its own (a miss is cached, and the
  # first asks may come before the server's scan has reached the file).
  find_debuginfo() {
    DEBUGINFOD_URLS="http://127.0.0.1:$port" DEBUGINFOD_CACHE_PATH="$(mktemp -d -p "$work")" \
      DEBUGINFOD_TIMEOUT=10 debuginfod-find debuginfo "$1" 2>/dev/null
  }
  served=""
  for _ in $(seq 60); do
    served="$(find_debuginfo "$build_id")" && break
    served=""
    sleep 1
  done
  if [ -n "$served" ] && cmp -s "$served" "$debug_file"; then
    echo "debuginfod on 127.0.0.1:$port: debuginfod-find debuginfo $build_id gives its debug file"
  else
    fail "debuginfod on 127.0.0.1:$port did not serve the debug file of build id $build_id"
  fi
  other_id="${build_id:0:${#build_id}-1}$(tr 0-9a-f 1-9a-f0 <<<"${build_id: -1}")"
  ! find_debuginfo "$other_id" >/dev/null || fail "trial: debuginfod served build id $other_id"
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=""
fi

if [ "$kind" = msvc ]; then
  readobj=(llvm-readobj-19)
  directory="$("${readobj[@]}" --coff-debug-directory "$library")"
  guid="$(sed -n 's/^ *PDBGUID: {\(.*\)}$/\1/p' <<<"$directory" | tr -d -)"
  age="$(printf '%X' "$(sed -n 's/^ *PDBAge: //p' <<<"$directory")")"
  name="$(basename "${library%.dll}").pdb"
  pdb="$symbols/symbol-store/$name/$guid$age/$name"
  [ -n "$guid" ] && [ -f "$pdb" ] ||
    { fail "the symbol store holds no $name/$guid$age/$name"; exit 1; }
  summary="$(llvm-pdbutil-19 dump --summary "$pdb")"
  grep -qx " *GUID: {$(sed -n 's/^ *PDBGUID: {\(.*\)}$/\1/p' <<<"$directory")}" <<<"$summary" &&
    grep -qx " *Age: $((16#$age))" <<<"$summary" ||
    fail "$name of the store under $guid$age is not the DLL's (its GUID or age differ)"
  # The function's place (section:offset), and a range of lines of the defining file starting there.
  place="$(llvm-pdbutil-19 dump --symbols "$pdb" |
    grep -A1 "S_GPROC32 .*\`$function\`" | sed -n 's/.*addr = \([0-9A-F]*:[0-9]*\),.*/\1/p' |
    head -n 1)"
  [ -n "$place" ] || { fail "$name has no procedure $function"; exit 1; }
  section="$((10#${place%:*}))" offset="${place#*:}"
  start="$(printf '%04X:%08X' "$section" "$offset")"
  llvm-pdbutil-19 dump --l "$pdb" | awk -v file="$definition" -v start="$start" '
    /^[^ ].* \(MD5: / { current = $1; gsub(/\\/, "/", current) }
    index($1, start "-") == 1 && substr(current, length(current) - length(file) + 1) == file {
      found = 1 }
    END { exit !found }' ||
    fail "$name has no lines of $definition for $function at $start"
  base="$("${readobj[@]}" --file-headers "$library" | sed -n 's/^ *ImageBase: //p')"
  section_address="$("${readobj[@]}" --sections "$library" |
    awk -v n="$section" '$1 == "Number:" { s = $2 } $1 == "VirtualAddress:" && s == n { print $2 }')"
  address="$(printf '0x%X' $((base + section_address + offset)))"
  # symbolize FOLDER: llvm-symbolizer's frames for the address, run where the DLL's CodeView record
  # (the database's file name alone) leads it: FOLDER. (The database writes its paths Windows's
  # way.)
  symbolize() { (cd "$1" && llvm-symbolizer-19 --obj="$library" "$address" 2>&1 | tr '\\' /); }
  frames_pattern="(^|/)$definition_pattern:[0-9]+"
  frames="$(symbolize "$(dirname "$pdb")")"
  if grep -qx "$function(.*)" <<<"$frames" && grep -qE "$frames_pattern" <<<"$frames"; then
    echo "llvm-symbolizer, $name from the store: $address is $(grep -E "$frames_pattern" <<<"$frames")"
  else
    fail "llvm-symbolizer did not resolve $address to $function in $definition: $frames"
  fi
  ! symbolize "$work/empty" | grep -qE "$frames_pattern" ||
    fail "trial: llvm-symbolizer resolved $address to $definition without the database"
fi
exit "$failed"
