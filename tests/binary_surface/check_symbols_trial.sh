#!/usr/bin/env bash
# check_symbols_trial.sh MODULE BASE EXPORTS_LIST IMPORTS_LIST
#
# The symbol check itself (check_symbols.sh), tried on lists that it must reject: copies of the
# committed lists, each with one fault, against the same libraries. The check must fail each and
# say which list differs. Rule: the committed lists are never written.
set -euo pipefail
module="$1" base="$2" exports_list="$3" imports_list="$4"
check="$(dirname "$0")/check_symbols.sh"
trial="$(mktemp -d)"
trap 'rm -rf "$trial"' EXIT
source "$(dirname "$0")/../../scripts/check-trial.sh"
# fault, then what the check must say of it
for row in "export-lost:The module's exported symbols differ" \
  "export-added:The module's exported symbols differ" \
  "import-added:What the module imports from Base differs"; do
  fault="${row%%:*}" message="${row#*:}"
  cp "$exports_list" "$trial/exports.txt"
  cp "$imports_list" "$trial/imports.txt"
  case "$fault" in
    export-lost) sed -i '1d' "$trial/exports.txt" ;;
    export-added) echo 'an_export_nobody_made()' >>"$trial/exports.txt" ;;
    import-added) echo 'base::an_import_nobody_made()' >>"$trial/imports.txt" ;;
  esac
  expect_rejected "symbol check trial" "lists with fault $fault" "$message" \
    bash "$check" "$module" "$base" "$trial/exports.txt" "$trial/imports.txt"
done
exit "$trial_status"
