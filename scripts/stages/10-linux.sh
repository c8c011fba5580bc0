#!/usr/bin/env bash
# The Linux suite, plain build.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-preset.sh default
ctest --preset default -j "${QUORLONGCNN_JOBS:-$(nproc)}"
