#!/usr/bin/env bash
# check_dll_tables.sh [--x64] [--base-imports=LIST] OBJDUMP DLL EXPORT_LIST ALLOWED_IMPORT...
#
# Checks one built DLL against what hosts rely on: a PE32 DLL for Intel 80386 (with --x64: a
# PE32+ DLL for x86-64 with an exception directory), an export table exactly as committed in
# EXPORT_LIST (mangled names, sorted), imports from no DLL outside ALLOWED_IMPORT (compared without
# regard to case, as Windows does) and, with --base-imports, the names imported from Base.dll
# exactly as committed in LIST. With QUORLONGCNN_UPDATE_EXPORTS=1 it rewrites the lists from the
# DLL instead of comparing, for a deliberate change of the surface.
set -euo pipefail
machine=i386 base_import_list=""
while [[ "$1" == --* ]]; do
  case "$1" in
    --x64) machine=x86-64 ;;
    --base-imports=*) base_import_list="${1#--base-imports=}" ;;
    *) echo "check_dll_tables.sh: unknown option $1" >&2 && exit 2 ;;
  esac
  shift
done
objdump="$1" dll="$2" export_list="$3"
shift 3
allowed_imports=("$@")
name="$(basename "$dll")"
failed=0

# `file` has written the machine as "Intel 80386" and, in later versions, as "Intel i386".
kind="$(file -b "$dll")"
if [ "$machine" = x86-64 ]; then
  image="PE32+ DLL for x86-64"
  [[ "$kind" == "PE32+ executable"*"(DLL)"*"x86-64"* ]] || kind_wrong=1
else
  image="PE32 DLL for Intel 80386"
  [[ "$kind" == "PE32 executable"*"(DLL)"* && "$kind" =~ Intel\ (80386|i386) ]] || kind_wrong=1
fi
if [ -n "${kind_wrong:-}" ]; then
  echo "$name: not a $image: $kind"
  failed=1
fi

tables="$(mktemp)"
trap 'rm -f "$tables" "$tables.exports" "$tables.base-imports"' EXIT
"$objdump" -p "$dll" >"$tables"

# x64 unwinds by tables: Windows finds a function's unwind data only through the image's exception
# directory (.pdata), and an exception or a debugger's stack walk through a DLL without one fails.
# Wine is more forgiving, so the directory is checked here.
if [ "$machine" = x86-64 ] &&
  ! grep -qE '^Entry 3 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Exception Directory' "$tables"; then
  echo "$name: no exception directory (.pdata): Windows could not unwind through it"
  failed=1
fi

# compare WHAT COMMITTED BUILT
compare() {
  if [ "${QUORLONGCNN_UPDATE_EXPORTS:-0}" = 1 ]; then
    cp "$3" "$2"
    echo "$name: wrote $(wc -l <"$2") $1 to $2"
  elif ! diff -u --label "committed $(basename "$2")" --label "built $name" "$2" "$3"; then
    echo "$name: the $1 differ from the committed list (- committed, + built)"
    failed=1
  fi
}

awk '/^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
     inside && /^[[:space:]]*$/ { inside = 0 }
     inside && match($0, /^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]+/) { print substr($0, RLENGTH + 1) }' \
  "$tables" | LC_ALL=C sort >"$tables.exports"
if [ ! -s "$tables.exports" ]; then
  echo "$name: no export table found"
  failed=1
else
  compare exports "$export_list" "$tables.exports"
fi
if [ -n "$base_import_list" ]; then
  awk '/^[[:space:]]*DLL Name: / { dll = tolower($NF); next }
       /^[[:space:]]*$/ { dll = "" }
       dll == "base.dll" && $1 != "vma:" { print $NF }' "$tables" |
    LC_ALL=C sort >"$tables.base-imports"
  compare "imports from Base.dll" "$base_import_list" "$tables.base-imports"
fi

imports=0
while read -r imported; do
  imports=$((imports + 1))
  allowed=0
  for candidate in "${allowed_imports[@]}"; do
    if [ "${imported,,}" = "${candidate,,}" ]; then allowed=1; fi
  done
  if [ "$allowed" = 0 ]; then
    echo "$name: imports $imported, which is not among: ${allowed_imports[*]}"
    failed=1
  fi
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' "$tables")

if [ "$failed" = 0 ]; then
  base_imports=""
  [ -n "$base_import_list" ] &&
    base_imports="$(wc -l <"$tables.base-imports") imports from Base.dll as committed, "
  echo "$name: $image, $(wc -l <"$tables.exports") exports as committed," \
    "$base_imports$imports imported DLLs, all allowed"
fi
exit "$failed"
