#!/usr/bin/env bash
# The Visual C++ flavour of the 64-bit Windows DLLs, cross-built with clang-cl and lld-link
# (LLVM 19) for x86_64-pc-windows-msvc: the layout table and the DLLs' tables against
# abi/msvc-x64, and the host program under 64-bit Wine; then the flavour packed by cpack, unpacked
# into a folder of its own, and the host program built against the unpacked archive and run
# against its DLLs. The 32-bit twin is 45-msvc.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs="${QUORLONGCNN_JOBS:-$(nproc)}"
build=build/msvc-cross-x64
bash scripts/build-preset.sh msvc-cross-x64

source scripts/wine-session.sh
start_wine_session "$PWD/$build/wine-prefix"
ctest --preset msvc-cross-x64 -j "$jobs"

# The archive, made by cpack from the install tree (named as a Debug check build: it carries
# this toolchain's stand-ins).
version="$(head -n 1 VERSION)"
rm -rf "$build/archives" "$build/unpacked"
(cd "$build" && cpack >/dev/null)
archive="$build/archives/quorlongcnn-$version-windows-x64-msvc-check-debug.zip"
if [ ! -f "$archive" ]; then
  echo "cpack made no $archive" >&2
  exit 1
fi
mkdir -p "$build/unpacked"
(cd "$build/unpacked" && cmake -E tar xf "../../../$archive")
unpacked="$PWD/$build/unpacked/$(basename "$archive" .zip)"
for file in bin/quorlongcnn.dll bin/Base.dll lib/quorlongcnn.lib lib/Base.lib \
  lib/cmake/QuorLongCnn/QuorLongCnnConfig.cmake include/contracts/quorlongcnn.h \
  share/doc/quorlongcnn/LICENSE; do
  if [ ! -f "$unpacked/$file" ]; then
    echo "$(basename "$archive") holds no $file" >&2
    exit 1
  fi
done
for dll in "$unpacked"/bin/*.dll; do
  case "$(file -b "$dll")" in
    "PE32+ executable"*"(DLL)"*x86-64*) ;;
    *) echo "$(basename "$archive"): $(basename "$dll") is not an x64 DLL" >&2 && exit 1 ;;
  esac
done

consumer="$PWD/$build/consumer"
rm -rf "$consumer"
cmake -S windows/msvc/consumer -B "$consumer" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/msvc-x64-clang.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$unpacked" >/dev/null
cmake --build "$consumer" -j "$jobs"
WINEPATH="$unpacked/bin" ctest --test-dir "$consumer" --output-on-failure
bash scripts/check-symbols.sh "$build"
echo "Visual C++ flavour, x64: checks passed, archived, consumer built against the unpacked" \
  "archive and run"
