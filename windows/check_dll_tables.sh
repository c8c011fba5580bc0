#!/usr/bin/env bash
# check_dll_tables.sh OBJDUMP DLL EXPORT_LIST ALLOWED_IMPORT...
#
# Checks one built DLL against what hosts rely on: a PE32 DLL for Intel 80386, an export table
# exactly as committed in EXPORT_LIST (mangled names, sorted), and imports from no DLL outside
# ALLOWED_IMPORT (compared without regard to case, as Windows does). With QUORLONGCNN_UPDATE_EXPORTS=1
# it rewrites EXPORT_LIST from the DLL instead of comparing, for a deliberate change of the surface.
set -euo pipefail
objdump="$1" dll="$2" export_list="$3"
shift 3
allowed_imports=("$@")
name="$(basename "$dll")"
failed=0

# `file` has written the machine as "Intel 80386" and, in later versions, as "Intel i386".
kind="$(file -b "$dll")"
if [[ "$kind" != "PE32 executable"*"(DLL)"* || ! "$kind" =~ Intel\ (80386|i386) ]]; then
  echo "$name: not a PE32 DLL for Intel 80386: $kind"
  failed=1
fi

tables="$(mktemp)"
trap 'rm -f "$tables" "$tables.exports"' EXIT
"$objdump" -p "$dll" >"$tables"

awk '/^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
     inside && /^[[:space:]]*$/ { inside = 0 }
     inside && match($0, /^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]+/) { print substr($0, RLENGTH + 1) }' \
  "$tables" | LC_ALL=C sort >"$tables.exports"
if [ ! -s "$tables.exports" ]; then
  echo "$name: no export table found"
  failed=1
elif [ "${QUORLONGCNN_UPDATE_EXPORTS:-0}" = 1 ]; then
  cp "$tables.exports" "$export_list"
  echo "$name: wrote $(wc -l <"$export_list") exports to $export_list"
elif ! diff -u --label "committed $(basename "$export_list")" --label "built $name" \
  "$export_list" "$tables.exports"; then
  echo "$name: the export table differs from the committed list (- committed, + built)"
  failed=1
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
  echo "$name: PE32 DLL for Intel 80386, $(wc -l <"$tables.exports") exports as committed," \
    "$imports imported DLLs, all allowed"
fi
exit "$failed"
