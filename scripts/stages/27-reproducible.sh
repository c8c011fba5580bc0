#!/usr/bin/env bash
# The same commit built twice, optimised, from two copies of the sources in different folders (the
# build tree inside the sources once, beside them once), natively and for every Windows row
# (the row presets of CMakePresets.json): the module and the Base library must come out byte for byte the same.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
work="$PWD/build/reproducible"
rm -rf "$work"
first_sources="$work/first/quorlongcnn"
second_sources="$work/second/a/longer/path/src"
copy_sources "$first_sources"
copy_sources "$second_sources"

# build NAME TOOLCHAIN LIBRARY...: both builds of one flavour (TOOLCHAIN empty: native), compared;
# what it found goes to $work/NAME.result, and a difference also to $work/NAME.differs.
build() {
  local name="$1" toolchain="$2" library i
  shift 2
  local builds=("$first_sources/build/$name" "$work/second/out-$name")
  local sources=("$first_sources" "$second_sources")
  for i in 0 1; do
    local cross=()
    [ -n "$toolchain" ] && cross=(-DCMAKE_TOOLCHAIN_FILE="${sources[$i]}/$toolchain")
    configure_libraries "${sources[$i]}" "${builds[$i]}" "${cross[@]}"
    cmake --build "${builds[$i]}" --target quorlongcnn Base >/dev/null
  done
  for library in "$@"; do
    if cmp -s "${builds[0]}/$library" "${builds[1]}/$library"; then
      echo "$name $library: identical from both folders" \
        "($(stat -L -c %s "${builds[0]}/$library") bytes)"
    else
      echo "$name $library: the two builds differ" \
        "($(cmp "${builds[0]}/$library" "${builds[1]}/$library" | sed 's/.*differ: //'))"
      touch "$work/$name.differs"
    fi
  done >"$work/$name.result"
}
# The flavours build side by side: a configure keeps one core busy, so two of them share the
# machine better than one after the other.
names=(linux)
build linux "" proxy/libquorlongcnn.so host_base/libBase.so &
for line in "${windows_rows[@]}"; do
  read_row "$line"
  names+=("$row")
  build "$row" "$row_toolchain" proxy/quorlongcnn.dll host_base/Base.dll &
done
status=0
for pid in $(jobs -p); do
  wait "$pid" || status=1
done
for name in "${names[@]}"; do
  cat "$work/$name.result" 2>/dev/null || echo "$name: not built (the build's output is above)"
  [ -e "$work/$name.differs" ] && status=1
done
[ "$status" = 0 ] && rm -rf "$work"
exit "$status"
