#!/usr/bin/env bash
# The same commit built twice, optimised, from two copies of the sources in different folders (the
# build tree inside the sources once, beside them once), natively and for the 32-bit and 64-bit
# Windows targets in both flavours: the module and the Base library must come out byte for byte
# the same.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs="${QUORLONGCNN_JOBS:-$(nproc)}"
work="$PWD/build/reproducible"
rm -rf "$work"
# The tracked files as they stand (and new ones not yet committed), without the build folders.
copy_sources() {
  mkdir -p "$1"
  git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C "$1"
}
first_sources="$work/first/quorlongcnn"
second_sources="$work/second/a/longer/path/src"
copy_sources "$first_sources"
copy_sources "$second_sources"

status=0
# flavour, toolchain file (none: native), the libraries to compare
for flavour in "linux::proxy/libquorlongcnn.so host_base/libBase.so" \
  "mingw:cmake/mingw-i686.cmake:proxy/quorlongcnn.dll host_base/Base.dll" \
  "msvc:cmake/msvc-i686-clang.cmake:proxy/quorlongcnn.dll host_base/Base.dll" \
  "mingw-x64:cmake/mingw-x86_64.cmake:proxy/quorlongcnn.dll host_base/Base.dll" \
  "msvc-x64:cmake/msvc-x64-clang.cmake:proxy/quorlongcnn.dll host_base/Base.dll"; do
  IFS=: read -r name toolchain libraries <<<"$flavour"
  builds=("$first_sources/build/$name" "$work/second/out-$name")
  sources=("$first_sources" "$second_sources")
  for i in 0 1; do
    cross=()
    [ -n "$toolchain" ] && cross=(-DCMAKE_TOOLCHAIN_FILE="${sources[$i]}/$toolchain")
    cmake -S "${sources[$i]}" -B "${builds[$i]}" -G Ninja "${cross[@]}" -DCMAKE_BUILD_TYPE=Release \
      -DQUORLONGCNN_WARNINGS_AS_ERRORS=ON -DQUORLONGCNN_BUILD_TESTS=OFF \
      -DQUORLONGCNN_BUILD_SAMPLE_HOST=OFF -DQUORLONGCNN_BUILD_TESTING_KIT=OFF >/dev/null
    cmake --build "${builds[$i]}" -j "$jobs" --target quorlongcnn Base >/dev/null
  done
  for library in $libraries; do
    if cmp -s "${builds[0]}/$library" "${builds[1]}/$library"; then
      echo "$name $library: identical from both folders ($(stat -L -c %s "${builds[0]}/$library") bytes)"
    else
      echo "$name $library: the two builds differ" \
        "($(cmp "${builds[0]}/$library" "${builds[1]}/$library" | sed 's/.*differ: //'))"
      status=1
    fi
  done
done
[ "$status" = 0 ] && rm -rf "$work"
exit "$status"
