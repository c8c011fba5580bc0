#!/usr/bin/env bash
# The Linux suite again under AddressSanitizer and UndefinedBehaviorSanitizer, leaks checked.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-preset.sh asan
ctest --preset asan -j "${QUORLONGCNN_JOBS:-$(nproc)}"
