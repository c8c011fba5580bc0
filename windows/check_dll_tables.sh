#!/usr/bin/env bash
# check_dll_tables.sh --machine=MACHINE --decoration=mingw|msvc [--base-imports=LIST] READOBJ DLL
#                     EXPORT_LIST ALLOWED_IMPORT...
#
# Checks one built DLL of either Windows flavour against what hosts rely on, reading its tables
# with llvm-readobj (READOBJ): a DLL whose PE header names MACHINE (the row's machine: I386,
# AMD64), with an exception directory on every machine but I386, which alone does not unwind by
# tables; an export table exactly as committed in EXPORT_LIST (sorted), every name
# decorated as the flavour's compiler decorates C++ names (mingw: the GNU C++ ABI's "_Z", msvc:
# Microsoft's "?"); imports from no DLL outside ALLOWED_IMPORT (compared without regard to case,
# as Windows does); and, with --base-imports, the names imported from Base.dll exactly as committed
# in LIST, decorated the same way. With QUORLONGCNN_UPDATE_EXPORTS=1 it rewrites the lists from the
# DLL instead of comparing, for a deliberate change of the surface
# (scripts/update-windows-records.sh does that for a whole row).
set -euo pipefail
machine="" decoration="" base_import_list=""
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --machine=?*) machine="${1#--machine=}" ;;
    --decoration=mingw) decoration='_Z' ;;
    --decoration=msvc) decoration='?' ;;
    --base-imports=*) base_import_list="${1#--base-imports=}" ;;
    *) echo "check_dll_tables.sh: unknown option $1" >&2 && exit 2 ;;
  esac
  shift
done
if [ -z "$machine" ] || [ -z "$decoration" ] || [ $# -lt 4 ]; then
  echo "usage: check_dll_tables.sh --machine=MACHINE --decoration=mingw|msvc" \
    "[--base-imports=LIST] READOBJ DLL EXPORT_LIST ALLOWED_IMPORT..." >&2
  exit 2
fi
readobj="$1" dll="$2" export_list="$3"
shift 3
allowed_imports=("$@")
name="$(basename "$dll")"
failed=0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The machine and the DLL flag, as the PE header says them.
"$readobj" --file-headers "$dll" >"$work/headers"
image="DLL for machine $machine"
built_machine="$(sed -n 's/^ *Machine: IMAGE_FILE_MACHINE_\([A-Z0-9]*\).*/\1/p' "$work/headers")"
if [ "$built_machine" != "$machine" ] || ! grep -q 'IMAGE_FILE_DLL' "$work/headers"; then
  echo "$name: not a $image: the header names machine ${built_machine:-none}" \
    "$(grep -q IMAGE_FILE_DLL "$work/headers" && echo "(a DLL)" || echo "(not a DLL)")"
  failed=1
fi
"$readobj" --coff-exports "$dll" | sed -n 's/^  Name: //p' | LC_ALL=C sort >"$work/exports"
"$readobj" --coff-imports "$dll" >"$work/imports.txt"
sed -n 's/^  Name: //p' "$work/imports.txt" >"$work/import_dlls"
awk '/^  Name: / { dll = tolower(substr($0, 9)) }
     dll == "base.dll" && /^  Symbol: / { sub(/^  Symbol: /, ""); sub(/ \([0-9]+\)$/, ""); print }' \
  "$work/imports.txt" | LC_ALL=C sort >"$work/base_imports"

# Every machine but I386 unwinds by tables: Windows finds a function's unwind data only through
# the image's exception directory (.pdata), and an exception or a debugger's stack walk through a
# DLL without one fails. Wine is more forgiving, so the directory is checked here.
if [ "$machine" != I386 ] && ! grep -qE '^ *ExceptionTableSize: 0x0*[1-9A-Fa-f]' "$work/headers"; then
  echo "$name: no exception directory (.pdata): Windows could not unwind through it"
  failed=1
fi

# compare LABEL COMMITTED BUILT
compare() {
  if [ "${QUORLONGCNN_UPDATE_EXPORTS:-0}" = 1 ]; then
    cp "$3" "$2"
    echo "$name: wrote $(wc -l <"$2") $1 to $2"
  elif ! diff -u --label "committed $(basename "$2")" --label "built $name" "$2" "$3"; then
    echo "$name: the $1 differ from the committed list (- committed, + built); if the change is" \
      "intended, scripts/update-windows-records.sh records it"
    failed=1
  fi
}

# undecorated LABEL FILE: every name must carry the flavour's C++ decoration.
undecorated() {
  awk -v decoration="$decoration" 'index($0, decoration) != 1' "$2" >"$work/plain"
  if [ -s "$work/plain" ]; then
    echo "$name: $1 without the decoration \"$decoration\" of C++ names:"
    sed 's/^/  /' "$work/plain" | head -n 5
    [ "$(wc -l <"$work/plain")" -le 5 ] || echo "  ... $(wc -l <"$work/plain") in all"
    failed=1
  fi
}

if [ ! -s "$work/exports" ]; then
  echo "$name: no export table found"
  failed=1
else
  undecorated exports "$work/exports"
  compare exports "$export_list" "$work/exports"
fi
if [ -n "$base_import_list" ]; then
  undecorated "imports from Base.dll" "$work/base_imports"
  compare "imports from Base.dll" "$base_import_list" "$work/base_imports"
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
  base_imports=""
  [ -n "$base_import_list" ] &&
    base_imports="$(wc -l <"$work/base_imports") decorated imports from Base.dll as committed, "
  echo "$name: $image, $(wc -l <"$work/exports") decorated exports as committed," \
    "$base_imports$(wc -l <"$work/import_dlls") imported DLLs, all allowed"
fi
exit "$failed"
