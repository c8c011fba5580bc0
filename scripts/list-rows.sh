#!/usr/bin/env bash
# list-rows.sh: the Windows rows, one line each: ROW FLAVOUR PRESET. For the stages' graph
# (scripts/stages/CMakeLists.txt), which makes one test per row of a stage that loops over them.
# Rule: the rows come from scripts/lib.sh (windows_rows, read_row) and from nowhere else.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
for entry in "${windows_rows[@]}"; do
  read_row "$entry"
  echo "$row $row_flavour $row_preset"
done
