#!/usr/bin/env bash
# build-preset.sh PRESET: configures and builds one CMake preset.
#
# No preset turns warnings into errors: a user's build of ours must not break on a warning that a
# newer or different compiler adds. CI (CI=true) asks for it here, for every preset it builds, so
# a warning of the pinned toolchains fails CI (CI=true bash scripts/test.sh does the same locally);
# anyone else gets warnings as warnings, whatever an earlier run left in the build tree's cache.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
preset="$1"
warnings_as_errors=OFF
if [ "${CI:-}" = true ]; then
  warnings_as_errors=ON
fi
# Stages that run side by side (scripts/test.sh) may ask for the same preset: the folder's lock
# makes the second wait for the first, and then find the folder built.
mkdir -p build
exec 9>"build/.$preset.lock"
flock 9
cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR:BOOL="$warnings_as_errors" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
