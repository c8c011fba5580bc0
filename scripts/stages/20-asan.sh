#!/usr/bin/env bash
# The Linux suite again under AddressSanitizer and UndefinedBehaviorSanitizer, leaks checked.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
bash scripts/build-preset.sh asan
ctest --preset asan -j "$jobs"
