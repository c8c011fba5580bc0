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

# Configured with the toolchain file alone, as a first try would: what the toolchain cannot build
# turns itself off and says so, and the rest builds.
alone="$PWD/build/msvc-toolchain-only"
rm -rf "$alone"
cmake -S . -B "$alone" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/msvc-i686-clang.cmake" \
  >"$alone.log"
for part in "the test kit" "the sample host"; do
  if ! grep -q "QuorLongCnn: $part is left out: " "$alone.log"; then
    echo "configured with the toolchain file alone, nothing says that $part is left out" >&2
    exit 1
  fi
done
cmake --build "$alone" -j "$jobs" >/dev/null
grep "QuorLongCnn: " "$alone.log"

# A runtime library chosen by whoever configures stands (here the debug DLL runtime, /MDd).
chosen="$PWD/build/msvc-runtime-choice"
rm -rf "$chosen"
cmake -S . -B "$chosen" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/msvc-i686-clang.cmake" \
  -DCMAKE_MSVC_RUNTIME_LIBRARY=MultiThreadedDebugDLL >/dev/null
if grep -q -- '-MD ' "$chosen/compile_commands.json" ||
  ! grep -q -- '-MDd ' "$chosen/compile_commands.json"; then
  echo "CMAKE_MSVC_RUNTIME_LIBRARY=MultiThreadedDebugDLL did not give /MDd everywhere" >&2
  exit 1
fi
echo "a user's CMAKE_MSVC_RUNTIME_LIBRARY stands: /MDd in every compilation"

prefix="$PWD/build/msvc-cross/install"
rm -rf "$prefix"
cmake --install build/msvc-cross --prefix "$prefix" >/dev/null
for file in bin/quorlongcnn.dll bin/Base.dll bin/quorlongcnn.pdb bin/Base.pdb lib/quorlongcnn.lib \
  lib/Base.lib lib/cmake/QuorLongCnn/QuorLongCnnConfig.cmake include/contracts/quorlongcnn.h; do
  if [ ! -f "$prefix/$file" ]; then
    echo "the installed Visual C++ flavour has no $file" >&2
    exit 1
  fi
done

# The flavour's archive, made by cpack from the same install tree (named as a check build: it
# carries this toolchain's stand-ins), unpacked into a folder of its own; the consumer uses it.
version="$(head -n 1 VERSION)"
rm -rf build/msvc-cross/archives build/msvc-cross/unpacked
(cd build/msvc-cross && cpack >/dev/null)
archive="build/msvc-cross/archives/quorlongcnn-$version-windows-x86-msvc-check-debug.zip"
if [ ! -f "$archive" ]; then
  echo "cpack made no $archive" >&2
  exit 1
fi
mkdir -p build/msvc-cross/unpacked
(cd build/msvc-cross/unpacked && cmake -E tar xf "../../../$archive")
unpacked="$PWD/build/msvc-cross/unpacked/$(basename "$archive" .zip)"
for file in bin/quorlongcnn.dll bin/Base.dll lib/quorlongcnn.lib lib/Base.lib \
  lib/cmake/QuorLongCnn/QuorLongCnnConfig.cmake include/contracts/quorlongcnn.h \
  share/doc/quorlongcnn/LICENSE; do
  if [ ! -f "$unpacked/$file" ]; then
    echo "$(basename "$archive") holds no $file" >&2
    exit 1
  fi
done

consumer="$PWD/build/msvc-cross/consumer"
rm -rf "$consumer"
cmake -S windows/msvc/consumer -B "$consumer" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/msvc-i686-clang.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$unpacked" >/dev/null
cmake --build "$consumer" -j "$jobs"
WINEPATH="$unpacked/bin" ctest --test-dir "$consumer" --output-on-failure
# The program databases: installed beside the DLLs, and archived apart.
bash scripts/check-symbols.sh build/msvc-cross
echo "Visual C++ flavour: checks passed, installed, archived, consumer built against the unpacked" \
  "archive and run"
