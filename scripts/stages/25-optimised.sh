#!/usr/bin/env bash
# The suite built optimised, as Release and as RelWithDebInfo (warnings are errors there too: the
# optimiser sees through inlined code and warns where a debug build does not), and run.
set -euo pipefail
cd "$(dirname "$0")/../.."
for preset in release relwithdebinfo; do
  bash scripts/build-preset.sh "$preset"
  ctest --preset "$preset" -j "${QUORLONGCNN_JOBS:-$(nproc)}"
done
# A user's RelWithDebInfo build keeps its debug information, in the build and in the install; its
# archive ships it apart.
bash scripts/check-symbols.sh build/relwithdebinfo
