#!/usr/bin/env bash
# The suite built optimised, as Release and as RelWithDebInfo (warnings are errors there too: the
# optimiser sees through inlined code and warns where a debug build does not), and run.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
for preset in release relwithdebinfo; do
  bash scripts/build-preset.sh "$preset"
  ctest --preset "$preset" -j "$jobs"
done
