#!/usr/bin/env bash
# Records the binary interface of the plain build's libraries as the new baseline in abi/.
# Run it only when an interface change is intended, and commit the result with that change.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/abi-libraries.sh
bash scripts/build-preset.sh default >/dev/null
mkdir -p "$abi_baseline_dir"
for entry in "${abi_libraries[@]}"; do
  library="$abi_build_dir/${entry%%:*}"
  record="$abi_baseline_dir/${entry##*:}"
  abi_record "$library" "$record"
  echo "recorded $library -> $record"
done
