#!/usr/bin/env bash
# 27-reproducible.sh [linux|ROW]: the same commit built twice, optimised, from two copies of the
# sources in different folders (the build tree inside the sources once, beside them once), natively
# and for every Windows row (windows/flavours.txt), or for the one named: the module and the Base
# library must come out byte for byte the same. Each build compares in a folder of its own,
# build/reproducible/NAME, so that the stages' graph runs them side by side.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
work="$PWD/build/reproducible"

# build NAME TOOLCHAIN LIBRARY...: both builds of one flavour (TOOLCHAIN empty: native), from two
# copies of the sources in build/reproducible/NAME, compared; fails when a library differs.
build() {
  local name="$1" toolchain="$2" library i status=0
  shift 2
  local first_sources="$work/$name/first/quorlongcnn"
  local second_sources="$work/$name/second/a/longer/path/src"
  rm -rf "${work:?}/$name"
  copy_sources "$first_sources"
  copy_sources "$second_sources"
  local builds=("$first_sources/build/$name" "$work/$name/second/out-$name")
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
        "($(cmp "${builds[0]}/$library" "${builds[1]}/$library" | sed 's/.*differ: //'))" >&2
      status=1
    fi
  done
  [ "$status" = 0 ] && rm -rf "${work:?}/$name"
  return "$status"
}

# Called plainly, not in a condition, so that a failed configure or build stops the stage.
if [ -z "${1:-}" ] || [ "$1" = linux ]; then
  build linux "" proxy/libquorlongcnn.so host_base/libBase.so
fi
if [ "${1:-}" != linux ]; then
  rows_to_run "${1:-}"
  for entry in "${rows_to_run[@]}"; do
    read_row "$entry"
    build "$row" "$row_toolchain" proxy/quorlongcnn.dll host_base/Base.dll
  done
fi
