#!/usr/bin/env bash
# The binary interface of libquorlongcnn.so and libBase.so, as the installed headers declare it,
# against the baseline in abi/linux-x64: any change fails. The record made now from the same build
# must also be the committed one, byte for byte: a baseline that its own generator no longer
# reproduces would hide the next intended change among unrelated lines. Then the record itself is
# tried: a private member of the instance proxy moved leaves it as it is.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/abi-libraries.sh
bash scripts/build-preset.sh default >/dev/null
fresh="$(mktemp -d)"
trap 'rm -rf "$fresh"' EXIT
abi_install_headers "$fresh/install"
rerecord="scripts/update-abi-baseline.sh re-records the baseline: run it when the change is"
rerecord+=" intended (commit the records with it) or when the records conflict in a merge (never"
rerecord+=" merge them by hand)"
status=0
for entry in "${abi_libraries[@]}"; do
  library="$abi_build_dir/${entry%%:*}"
  record="$abi_baseline_dir/${entry##*:}"
  abi_record "$library" "$fresh/${entry##*:}" "$fresh/install/include"
  if abidiff "$record" "$fresh/${entry##*:}"; then
    echo "$library: interface unchanged"
  else
    echo "$library: interface differs from $record; $rerecord"
    status=1
    continue
  fi
  if cmp -s "$record" "$fresh/${entry##*:}"; then
    echo "$record: reproduced by scripts/update-abi-baseline.sh"
  else
    diff -u "$record" "$fresh/${entry##*:}" | head -n 40 || true
    echo "$record: the same interface, but not what scripts/update-abi-baseline.sh records now" \
      "(first lines of the difference above); $rerecord"
    status=1
  fi
done
[ "$status" = 0 ] || exit "$status"

# The record itself, tried: in a copy of the sources, two private members of the instance proxy
# trade places (the module's own layout changes, the interface does not), and the module built
# from it, recorded as above, must give the committed record byte for byte.
copy_sources "$fresh/moved"
header="$fresh/moved/proxy/instance_proxy.h"
first='  int32_t id_;' second='  int32_t key_;'
if ! grep -qxF "$first" "$header" || ! grep -qxF "$second" "$header"; then
  echo "record trial: $header no longer declares the members '$first' and '$second'" >&2
  exit 1
fi
awk -v a="$first" -v b="$second" '$0 == a { print b; next } $0 == b { print a; next } { print }' \
  "$header" >"$header.moved"
mv "$header.moved" "$header"
(cd "$fresh/moved" && cmake --preset default >/dev/null && cmake --build --preset default \
  --target quorlongcnn >/dev/null)
abi_record "$fresh/moved/$abi_build_dir/proxy/libquorlongcnn.so" "$fresh/moved.abi" \
  "$fresh/install/include"
if ! cmp -s "$abi_baseline_dir/libquorlongcnn.abi" "$fresh/moved.abi"; then
  diff -u "$abi_baseline_dir/libquorlongcnn.abi" "$fresh/moved.abi" | head -n 40 || true
  echo "record trial: two private members of the instance proxy moved, and the interface record" \
    "changed (first lines above): it records more than the installed headers' types" >&2
  exit 1
fi
echo "record trial: two private members of the instance proxy moved, the record unchanged"
