#!/usr/bin/env bash
# check_msvc_tables.sh [--x64] READOBJ DLL EXPORT_LIST IMPORT_LIST ALLOWED_IMPORT...
#
# Checks one Visual C++-flavour DLL against what Visual C++ hosts rely on: a PE32 DLL for Intel
# 80386 (with --x64: a PE32+ DLL for x86-64 with an exception directory); an export table
# exactly as committed in EXPORT_LIST, every name decorated the Microsoft way (starting with "?");
# imports from no DLL outside ALLOWED_IMPORT (compared without regard to case); and, unless
# IMPORT_LIST is "-", the names imported from Base.dll exactly as committed in IMPORT_LIST,
# Microsoft-decorated too. With QUORLONGCNN_UPDATE_EXPORTS=1 it rewrites both lists from the DLL
# instead of comparing, for a deliberate change of the surface.
set -euo pipefail
image="PE32 DLL for Intel 80386"
if [ "$1" = --x64 ]; then
  image="PE32+ DLL for x86-64"
  shift
fi
readobj="$1" dll="$2" export_list="$3" import_list="$4"
shift 4
allowed_imports=("$@")
name="$(basename "$dll")"
failed=0

kind="$(file -b "$dll")"
if [ "$image" = "PE32+ DLL for x86-64" ]; then
  [[ "$kind" == "PE32+ executable"*"(DLL)"*"x86-64"* ]] || kind_wrong=1
elif [[ "$kind" != "PE32 executable"*"(DLL)"* || ! "$kind" =~ Intel\ (80386|i386) ]]; then
  kind_wrong=1
fi
if [ -n "${kind_wrong:-}" ]; then
  echo "$name: not a $image: $kind"
  failed=1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$readobj" --coff-exports "$dll" | sed -n 's/^  Name: //p' | LC_ALL=C sort >"$work/exports"
"$readobj" --coff-imports "$dll" >"$work/imports.txt"

# x64 unwinds by tables: Windows finds a function's unwind data only through the image's exception
# directory (.pdata), and Wine is more forgiving, so the directory is checked here.
if [ "$image" = "PE32+ DLL for x86-64" ] &&
  ! "$readobj" --file-headers "$dll" | grep -qE '^ *ExceptionTableSize: 0x0*[1-9A-Fa-f]'; then
  echo "$name: no exception directory (.pdata): Windows could not unwind through it"
  failed=1
fi
sed -n 's/^  Name: //p' "$work/imports.txt" >"$work/import_dlls"
awk '/^  Name: / { dll = tolower(substr($0, 9)) }
     dll == "base.dll" && /^  Symbol: / { sub(/^  Symbol: /, ""); sub(/ \([0-9]+\)$/, ""); print }' \
  "$work/imports.txt" | LC_ALL=C sort >"$work/base_imports"

# compare LABEL COMMITTED BUILT
compare() {
  if [ "${QUORLONGCNN_UPDATE_EXPORTS:-0}" = 1 ]; then
    cp "$3" "$2"
    echo "$name: wrote $(wc -l <"$2") $1 to $2"
  elif ! diff -u --label "committed $(basename "$2")" --label "built $name" "$2" "$3"; then
    echo "$name: the $1 differ from the committed list (- committed, + built)"
    failed=1
  fi
}

# undecorated LABEL FILE: every name must carry the Microsoft C++ decoration.
undecorated() {
  if grep -v '^?' "$2" >"$work/plain"; then
    echo "$name: $1 without Microsoft C++ decoration:"
    sed 's/^/  /' "$work/plain"
    failed=1
  fi
}

if [ ! -s "$work/exports" ]; then
  echo "$name: no export table found"
  failed=1
fi
undecorated exports "$work/exports"
compare exports "$export_list" "$work/exports"
if [ "$import_list" != - ]; then
  undecorated "imports from Base.dll" "$work/base_imports"
  compare "imports from Base.dll" "$import_list" "$work/base_imports"
fi

while read -r imported; do
  allowed=0
  for candidate in "${allowed_imports[@]}"; do
    if [ "${imported,,}" = "${candidate,,}" ]; then allowed=1; fi
  done
  if [ "$allowed" = 0 ]; then
    echo "$name: imports $imported, which is not among: ${allowed_imports[*]}"
    failed=1
  fi
done <"$work/import_dlls"

if [ "$failed" = 0 ]; then
  echo "$name: $image, $(wc -l <"$work/exports") Microsoft-decorated exports" \
    "as committed, $(wc -l <"$work/base_imports") imports from Base.dll," \
    "$(wc -l <"$work/import_dlls") imported DLLs, all allowed"
fi
exit "$failed"
