#!/usr/bin/env bash
# The 32-bit Windows DLLs: cross-built with mingw-w64, the whole suite and the DLLs' table checks
# run by ctest under Wine, then the sample host's trace compared with the Linux build's.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-preset.sh mingw

# One wineserver for the whole stage, in a prefix inside the build tree; the same settings as the
# mingw test preset, so ctest's Wine processes talk to this server.
source scripts/wine-session.sh
start_wine_session "$PWD/build/mingw/wine-prefix"

ctest --preset mingw -j "${QUORLONGCNN_JOBS:-$(nproc)}"
bash scripts/compare-sample-traces.sh
