#!/usr/bin/env bash
# The binary interface of libquorlongcnn.so and libBase.so against the baseline in abi/: any
# change fails. An intended change is recorded with scripts/update-abi-baseline.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/abi-libraries.sh
bash scripts/build-preset.sh default >/dev/null
status=0
for entry in "${abi_libraries[@]}"; do
  library="$abi_build_dir/${entry%%:*}"
  record="$abi_baseline_dir/${entry##*:}"
  if abidiff "$record" "$library"; then
    echo "$library: interface unchanged"
  else
    echo "$library: interface differs from $record (scripts/update-abi-baseline.sh records an intended change)"
    status=1
  fi
done
exit $status
