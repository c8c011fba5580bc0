#!/usr/bin/env bash
# build-preset.sh [--workflow] PRESET: configures and builds one CMake preset; with --workflow,
# runs its workflow preset instead (configure, build and its tests).
#
# No preset turns warnings into errors: a user's build of ours must not break on a warning that a
# newer or different compiler adds. CI (CI=true) asks for it here, for every preset it builds, so
# a warning of the pinned toolchains fails CI (CI=true bash scripts/test.sh does the same locally);
# anyone else gets warnings as warnings, whatever an earlier run left in the build tree's cache.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
workflow=no
if [ "$1" = --workflow ]; then
  workflow=yes
  shift
fi
preset="$1"
# In the stages' graph (scripts/stages/CMakeLists.txt) the presets that several stages read are
# built once, by a step of their own, before those stages: a stage's own call then changes nothing,
# since a configure or build in the same folder as another stage's tests would write their files.
if [ "$workflow" = no ] && [[ " ${QUORLONGCNN_BUILT_PRESETS:-} " == *" $preset "* ]]; then
  echo "preset $preset: built by the stages' graph (build/$preset)"
  exit 0
fi
warnings_as_errors=OFF
if [ "${CI:-}" = true ]; then
  warnings_as_errors=ON
fi
cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR:BOOL="$warnings_as_errors" >/dev/null
if [ "$workflow" = yes ]; then
  # The workflow configures again with the preset alone, which keeps the cache's setting above.
  cmake --workflow --preset "$preset"
else
  cmake --build --preset "$preset" -j "$jobs"
fi
