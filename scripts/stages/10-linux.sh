#!/usr/bin/env bash
# The Linux suite, plain build.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
bash scripts/build-preset.sh default
ctest --preset default -j "$jobs"
