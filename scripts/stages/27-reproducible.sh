#!/usr/bin/env bash
# The same commit built twice, optimised, from two copies of the sources in different folders (the
# build tree inside the sources once, beside them once), natively and for every Windows row
# (the row presets of CMakePresets.json): the module and the Base library must come out byte for byte the same.
# The Windows DLLs are then signed as the package target signs them (a throw-away key), once for
# each build, and must be the same again with their signatures removed: a signature holds its
# signing time, the image nothing of the signing.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
work="$PWD/build/reproducible"
rm -rf "$work"
first_sources="$work/first/quorlongcnn"
second_sources="$work/second/a/longer/path/src"
copy_sources "$first_sources"
copy_sources "$second_sources"
bash scripts/throwaway-signing-key.sh "$work/key"

# unsigned_signed DLL OUT: DLL signed with the throw-away key, and its signature removed, into OUT.
unsigned_signed() {
  cp "$1" "$2.signed"
  QUORLONGCNN_SIGNING_PASSWORD="$(cat "$work/key/password")" cmake -DOSSLSIGNCODE=osslsigncode \
    -DKEY="$work/key/key.p12" -DFILES="$2.signed" -P cmake/QuorLongCnnSignImages.cmake
  osslsigncode remove-signature -in "$2.signed" -out "$2" >/dev/null
  rm "$2.signed"
}

# build NAME FLAVOUR TOOLCHAIN LIBRARY...: both builds of one row (TOOLCHAIN empty: native),
# compared; what it found goes to $work/NAME.result, and a difference also to $work/NAME.differs.
# The Visual C++ flavour's stand-in runtime is the toolchain's, made once for both builds outside
# them, as Microsoft's runtime lies in one place for any build folder.
build() {
  local name="$1" flavour="$2" toolchain="$3" library i
  shift 3
  local builds=("$first_sources/build/$name" "$work/second/out-$name")
  local sources=("$first_sources" "$second_sources")
  for i in 0 1; do
    local cross=()
    [ -n "$toolchain" ] && cross=(-DCMAKE_TOOLCHAIN_FILE="${sources[$i]}/$toolchain")
    [ "$flavour" = msvc ] && cross+=(-DQUORLONGCNN_MSVC_CROSS_DIR="$work/msvc-cross-$name")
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
    if [ -n "$toolchain" ]; then
      for i in 0 1; do
        unsigned_signed "${builds[$i]}/$library" "$work/$name-$i-$(basename "$library")"
      done
      if cmp -s "$work/$name-0-$(basename "$library")" "$work/$name-1-$(basename "$library")"; then
        echo "$name $library: signed, and with the signatures removed, identical again"
      else
        echo "$name $library: signed, and with the signatures removed, the two differ"
        touch "$work/$name.differs"
      fi
    fi
  done >"$work/$name.result"
}
# The flavours build side by side: a configure keeps one core busy, so two of them share the
# machine better than one after the other.
names=(linux)
build linux "" "" proxy/libquorlongcnn.so host_base/libBase.so &
for line in "${windows_rows[@]}"; do
  read_row "$line"
  names+=("$row")
  build "$row" "$row_flavour" "$row_toolchain" proxy/quorlongcnn.dll host_base/Base.dll &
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
