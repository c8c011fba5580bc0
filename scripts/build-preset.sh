#!/usr/bin/env bash
# build-preset.sh PRESET: configures and builds one CMake preset.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="$1"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${QUORLONGCNN_JOBS:-$(nproc)}"
