#!/usr/bin/env bash
# The Visual C++ flavour of the 32-bit Windows DLLs, cross-built with clang-cl and lld-link
# (LLVM 19): the layout table and the DLLs' tables against abi/msvc, and the host program under
# Wine; then the flavour installed, and the host program built against the installed package and
# run against the installed DLLs.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs="${QUORLONGCNN_JOBS:-$(nproc)}"
bash scripts/build-preset.sh msvc-cross

source scripts/wine-session.sh
start_wine_session "$PWD/build/msvc-cross/wine-prefix"
ctest --preset msvc-cross -j "$jobs"

prefix="$PWD/build/msvc-cross/install"
rm -rf "$prefix"
cmake --install build/msvc-cross --prefix "$prefix" >/dev/null
for file in bin/quorlongcnn.dll bin/Base.dll lib/quorlongcnn.lib lib/Base.lib \
  lib/cmake/QuorLongCnn/QuorLongCnnConfig.cmake include/contracts/quorlongcnn.h; do
  if [ ! -f "$prefix/$file" ]; then
    echo "the installed Visual C++ flavour has no $file" >&2
    exit 1
  fi
done

consumer="$PWD/build/msvc-cross/consumer"
cmake -S windows/msvc/consumer -B "$consumer" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/msvc-i686-clang.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DQuorLongCnn_DIR="$prefix/lib/cmake/QuorLongCnn" >/dev/null
cmake --build "$consumer" -j "$jobs"
WINEPATH="$prefix/bin" ctest --test-dir "$consumer" --output-on-failure
echo "Visual C++ flavour: checks passed, installed, consumer built against the package and run"
