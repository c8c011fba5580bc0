#!/usr/bin/env bash
# The Linux suite, plain build; first the build script itself, tried outside CI.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-preset-trial.sh
bash scripts/build-preset.sh default
ctest --preset default -j "${QUORLONGCNN_JOBS:-$(nproc)}"
