#!/usr/bin/env bash
# layout_check_trial.sh --flavour=mingw|msvc COMPILER TABLE SOURCE_DIR [COMPILER_FLAG...]
#
# The layout check itself, tried on a fault: in a copy of the sources, two operations of
# VLongCnnStub (DetachListener and Probe) are swapped in contracts/long_cnn_interfaces.h, and
# windows/check_layout_table.sh must then fail for the flavour against a copy of TABLE, with a
# difference that shows both operations moved. Rule: the committed
# table is never written, whatever QUORLONGCNN_UPDATE_EXPORTS says.
set -euo pipefail
flavour_option="$1" compiler="$2" table="$3" source_dir="$4"
shift 4
trial="$(mktemp -d)"
trap 'rm -rf "$trial"' EXIT
cp -r "$source_dir/contracts" "$source_dir/windows" "$trial/"
cp "$table" "$trial/committed-layout.txt"

header="$trial/contracts/long_cnn_interfaces.h"
detach='  virtual bool DetachListener(uint32_t handle, int32_t id) = 0;'
probe='  virtual bool Probe(uint32_t handle, uint32_t value) = 0;'
if ! grep -qxF "$detach" "$header" || ! grep -qxF "$probe" "$header"; then
  echo "layout check trial: $header no longer declares DetachListener and Probe as expected"
  exit 1
fi
awk -v a="$detach" -v b="$probe" '$0 == a { print b; next } $0 == b { print a; next } { print }' \
  "$header" >"$header.swapped"
mv "$header.swapped" "$header"

if env -u QUORLONGCNN_UPDATE_EXPORTS bash "$trial/windows/check_layout_table.sh" "$flavour_option" \
  "$compiler" "$trial/committed-layout.txt" \
  "$trial" "$@" >"$trial/out" 2>&1; then
  echo "layout check trial: the check passed headers with DetachListener and Probe swapped"
  cat "$trial/out"
  exit 1
fi
for operation in DetachListener Probe; do
  if ! grep -q "^+.*VLongCnnStub.*$operation" "$trial/out"; then
    echo "layout check trial: the check failed, but its difference does not show $operation moved"
    cat "$trial/out"
    exit 1
  fi
done
echo "layout check trial: swapping VLongCnnStub::DetachListener and Probe fails the check:"
grep '^[-+][^-+]' "$trial/out"
