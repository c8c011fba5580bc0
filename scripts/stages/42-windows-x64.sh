#!/usr/bin/env bash
# The 64-bit Windows DLLs of the mingw-w64 flavour: cross-built for x86_64, the whole suite, the
# layout table and the DLLs' table checks (against abi/mingw-x64) run by ctest under 64-bit Wine,
# then the sample host's trace compared with the Linux build's, and the suite once more on the
# archive's DLLs, stripped of their debug information (kept apart).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-preset.sh mingw-x64

source scripts/wine-session.sh
start_wine_session "$PWD/build/mingw-x64/wine-prefix"

ctest --preset mingw-x64 -j "${QUORLONGCNN_JOBS:-$(nproc)}"
bash scripts/compare-sample-traces.sh mingw-x64
bash scripts/check-symbols.sh build/mingw-x64 --suite
