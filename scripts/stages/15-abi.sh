#!/usr/bin/env bash
# The binary interface of libquorlongcnn.so and libBase.so against the baseline in abi/: any
# change fails. An intended change is recorded with scripts/update-abi-baseline.sh. The record
# made now from the same build must also be the committed one, byte for byte: a baseline that its
# own generator no longer reproduces would hide the next intended change among unrelated lines.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/abi-libraries.sh
bash scripts/build-preset.sh default >/dev/null
fresh="$(mktemp -d)"
trap 'rm -rf "$fresh"' EXIT
status=0
for entry in "${abi_libraries[@]}"; do
  library="$abi_build_dir/${entry%%:*}"
  record="$abi_baseline_dir/${entry##*:}"
  if abidiff "$record" "$library"; then
    echo "$library: interface unchanged"
  else
    echo "$library: interface differs from $record (scripts/update-abi-baseline.sh records an intended change)"
    status=1
    continue
  fi
  abi_record "$library" "$fresh/${entry##*:}"
  if cmp -s "$record" "$fresh/${entry##*:}"; then
    echo "$record: reproduced by scripts/update-abi-baseline.sh"
  else
    diff -u "$record" "$fresh/${entry##*:}" | head -n 40
    echo "$record: the same interface, but not what scripts/update-abi-baseline.sh records now" \
      "(first lines of the difference above): record it again and commit it"
    status=1
  fi
done
exit $status
