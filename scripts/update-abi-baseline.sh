#!/usr/bin/env bash
# Records the binary interface of the plain build's libraries as the new baseline in
# abi/linux-x64: the libabigail records of the installed headers' types, and the module's exported
# symbols and what it imports from Base (tests/binary_surface/check_symbols.sh). Run it only when
# an interface change is intended, and commit the result with that change; when the records
# conflict in a merge, run it on the merged tree instead of merging them by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/abi-libraries.sh
bash scripts/build-preset.sh default >/dev/null
mkdir -p "$abi_baseline_dir"
headers="$(mktemp -d)"
trap 'rm -rf "$headers"' EXIT
abi_install_headers "$headers"
for entry in "${abi_libraries[@]}"; do
  library="$abi_build_dir/${entry%%:*}"
  record="$abi_baseline_dir/${entry##*:}"
  abi_record "$library" "$record" "$headers/include"
  echo "recorded $library -> $record"
done
bash tests/binary_surface/check_symbols.sh "$abi_build_dir/proxy/libquorlongcnn.so" \
  "$abi_build_dir/host_base/libBase.so" "$abi_baseline_dir/libquorlongcnn.so.exports" \
  "$abi_baseline_dir/libquorlongcnn.so.base-imports" --update
echo "recorded the module's exported symbols and its imports from Base in $abi_baseline_dir"
