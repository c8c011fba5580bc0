#!/usr/bin/env bash
# update-windows-records.sh [ROW...]: records the DLLs' export tables, the names the module
# imports from Base.dll and the layout table of each named Windows row (every row when none is
# named) as its new records in its records folder (abi/ROW/, its preset's QUORLONGCNN_RECORDS):
# builds the row's preset and runs its record checks in writing mode. Run it only when a change of the DLLs' surface or of the pinned layout is
# intended, and commit the records with that change; when records conflict in a merge, run it on
# the merged tree instead of merging them by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
for line in "${windows_rows[@]}"; do
  read_row "$line"
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qxF "$row"; then
    continue
  fi
  mkdir -p "$row_records"
  bash scripts/build-preset.sh "$row_preset" >/dev/null
  QUORLONGCNN_UPDATE_EXPORTS=1 ctest --preset "$row_preset" \
    -R '^records_(quorlongcnn_dll_tables|Base_dll_tables|layout_table)$' >/dev/null
  echo "$row: recorded in $row_records/ from preset $row_preset"
done
