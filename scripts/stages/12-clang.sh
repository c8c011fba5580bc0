#!/usr/bin/env bash
# The whole tree built with clang too (warnings are errors there as well), and its suite run.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
bash scripts/build-preset.sh clang
ctest --preset clang -j "$jobs"
