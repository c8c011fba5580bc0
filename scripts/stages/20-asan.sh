#!/usr/bin/env bash
# The Linux suite again under AddressSanitizer and UndefinedBehaviorSanitizer, leaks checked.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
# The preset's workflow: configure, build, and its tests.
bash scripts/build-preset.sh --workflow asan
