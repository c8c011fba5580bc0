#!/usr/bin/env bash
# The whole tree built with clang too (warnings are errors there as well), and its suite run.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
# The preset's workflow: configure, build, and its tests.
bash scripts/build-preset.sh --workflow clang
