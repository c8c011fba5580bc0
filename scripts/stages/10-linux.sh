#!/usr/bin/env bash
# The Linux suite, plain build, and the contributors' guide's command for one of its tests; first
# the build script itself, tried outside CI.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
bash scripts/build-preset-trial.sh
bash scripts/build-preset.sh default
ctest --preset default -j "$jobs"
# CONTRIBUTING's line for one test runs that one test alone.
source scripts/page-blocks.sh
page_work="$PWD/build/default/page-blocks"
page_paths=()
mkdir -p "$page_work"
run_page_block docs/CONTRIBUTING.md one-test .
grep -q 'tests passed, 0 tests failed out of 1$' "$page_work/one-test.log"
