#!/usr/bin/env bash
# dll_tables_check_trial.sh --machine=M --decoration=D READOBJ DLL EXPORT_LIST ALLOWED_IMPORT...
#
# windows/check_dll_tables.sh itself, tried on faults: given the arguments of a passing check of
# DLL, each case below changes one of them so that the check must fail, and must say why. Rule:
# the committed list is never written, whatever QUORLONGCNN_UPDATE_EXPORTS says.
set -euo pipefail
machine="${1#--machine=}" decoration="${2#--decoration=}" readobj="$3" dll="$4" exports="$5"
shift 5
allowed=("$@")
check="$(dirname "$0")/check_dll_tables.sh"
trial="$(mktemp -d)"
trap 'rm -rf "$trial"' EXIT
# Any machine but the DLL's: I386, or AMD64 for an I386 DLL.
other_machine=I386 other_decoration=msvc
[ "$machine" = I386 ] && other_machine=AMD64
[ "$decoration" = msvc ] && other_decoration=mingw
tail -n +2 "$exports" >"$trial/one-export-lost"
lost_export="$(head -n 1 "$exports")"
# The DLL's first import, taken off the allowed ones.
dropped_import="$("$readobj" --coff-imports "$dll" | sed -n 's/^  Name: //p' | head -n 1)"
mapfile -t fewer_allowed < <(printf '%s\n' "${allowed[@]}" | grep -vixF -- "$dropped_import")

# case: the check's arguments, then what its output must hold
cases=(
  "machine|--machine=$other_machine --decoration=$decoration|$exports|${allowed[*]}|not a DLL for machine $other_machine"
  "decoration|--machine=$machine --decoration=$other_decoration|$exports|${allowed[*]}|without the decoration"
  "export lost|--machine=$machine --decoration=$decoration|$trial/one-export-lost|${allowed[*]}|+$lost_export"
  "import not allowed|--machine=$machine --decoration=$decoration|$exports|${fewer_allowed[*]}|imports $dropped_import, which is not among"
)
if ! env -u QUORLONGCNN_UPDATE_EXPORTS bash "$check" "--machine=$machine" \
  "--decoration=$decoration" "$readobj" "$dll" "$exports" "${allowed[@]}" >"$trial/out"; then
  cat "$trial/out"
  echo "DLL tables check trial: the unchanged check fails, so its faults prove nothing"
  exit 1
fi
source "$(dirname "$0")/../scripts/check-trial.sh"
for entry in "${cases[@]}"; do
  IFS='|' read -r name options list imports expected <<<"$entry"
  read -r -a options <<<"$options"
  read -r -a imports <<<"$imports"
  expect_rejected "DLL tables check trial" "$name" "$expected" env -u QUORLONGCNN_UPDATE_EXPORTS \
    bash "$check" "${options[@]}" "$readobj" "$dll" "$list" "${imports[@]}"
done
exit "$trial_status"
