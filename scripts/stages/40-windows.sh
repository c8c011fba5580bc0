#!/usr/bin/env bash
# The 32-bit Windows DLLs: cross-built with mingw-w64, the whole suite and the DLLs' table checks
# run by ctest under Wine, then the sample host's trace compared with the Linux build's.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-preset.sh mingw

# One wineserver for the whole stage, in a prefix inside the build tree; the same settings as the
# mingw test preset, so ctest's Wine processes talk to this server.
export WINEPREFIX="$PWD/build/mingw/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
timeout 300 wine wineboot --init >"$WINEPREFIX/../wineboot.log" 2>&1

ctest --preset mingw -j "${QUORLONGCNN_JOBS:-$(nproc)}"
bash scripts/compare-sample-traces.sh
