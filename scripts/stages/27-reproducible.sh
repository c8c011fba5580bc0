#!/usr/bin/env bash
# 27-reproducible.sh [linux|ROW]: the same commit built twice, optimised, from two copies of the
# sources in different folders (the build tree inside the sources once, beside them once), natively
# and for every Windows row (the row presets of CMakePresets.json), or for the one named: the
# module and the Base library must come out byte for byte the same. The Windows DLLs are then
# signed as the package target signs them (a throw-away key), once for each build, and must be the
# same again with their signatures removed: a signature holds its signing time, the image nothing
# of the signing. Each build compares in a folder of its own, build/reproducible/NAME, so that the
# stages' graph runs them side by side.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
work="$PWD/build/reproducible"

# unsigned_signed KEY DLL OUT: DLL signed with the throw-away key in KEY, and its signature
# removed, into OUT.
unsigned_signed() {
  cp "$2" "$3.signed"
  QUORLONGCNN_SIGNING_PASSWORD="$(cat "$1/password")" cmake -DOSSLSIGNCODE=osslsigncode \
    -DKEY="$1/key.p12" -DFILES="$3.signed" -P cmake/QuorLongCnnSignImages.cmake
  osslsigncode remove-signature -in "$3.signed" -out "$3" >/dev/null
  rm "$3.signed"
}

# build NAME FLAVOUR TOOLCHAIN LIBRARY...: both builds of one row (TOOLCHAIN empty: native), from
# two copies of the sources in build/reproducible/NAME, compared; fails when a library differs.
# The Visual C++ flavour's stand-in runtime is the toolchain's, made once for both builds outside
# them, as Microsoft's runtime lies in one place for any build folder.
build() {
  local name="$1" flavour="$2" toolchain="$3" library i status=0
  shift 3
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
    [ "$flavour" = msvc ] && cross+=(-DQUORLONGCNN_MSVC_CROSS_DIR="$work/$name/msvc-cross")
    configure_libraries "${sources[$i]}" "${builds[$i]}" "${cross[@]}"
    cmake --build "${builds[$i]}" --target quorlongcnn Base >/dev/null
  done
  [ -z "$toolchain" ] || bash scripts/throwaway-signing-key.sh "$work/$name/key"
  for library in "$@"; do
    if cmp -s "${builds[0]}/$library" "${builds[1]}/$library"; then
      echo "$name $library: identical from both folders" \
        "($(stat -L -c %s "${builds[0]}/$library") bytes)"
    else
      echo "$name $library: the two builds differ" \
        "($(cmp "${builds[0]}/$library" "${builds[1]}/$library" | sed 's/.*differ: //'))" >&2
      status=1
    fi
    if [ -n "$toolchain" ]; then
      local unsigned=("$work/$name/0-$(basename "$library")" "$work/$name/1-$(basename "$library")")
      for i in 0 1; do
        unsigned_signed "$work/$name/key" "${builds[$i]}/$library" "${unsigned[$i]}"
      done
      if cmp -s "${unsigned[0]}" "${unsigned[1]}"; then
        echo "$name $library: signed, and with the signatures removed, identical again"
      else
        echo "$name $library: signed, and with the signatures removed, the two differ" >&2
        status=1
      fi
    fi
  done
  [ "$status" = 0 ] && rm -rf "${work:?}/$name"
  return "$status"
}

# Called plainly, not in a condition, so that a failed configure or build stops the stage.
if [ -z "${1:-}" ] || [ "$1" = linux ]; then
  build linux "" "" proxy/libquorlongcnn.so host_base/libBase.so
fi
if [ "${1:-}" != linux ]; then
  rows_to_run "${1:-}"
  for entry in "${rows_to_run[@]}"; do
    read_row "$entry"
    build "$row" "$row_flavour" "$row_toolchain" proxy/quorlongcnn.dll host_base/Base.dll
  done
fi
