#!/usr/bin/env bash
# build-preset-trial.sh: scripts/build-preset.sh itself, tried where no stage can see it, since
# every stage runs with CI=true: on a scratch project with one preset, a run with CI=true must
# leave CMAKE_COMPILE_WARNING_AS_ERROR=ON in the cache, and every later run without it (CI unset,
# or set to anything but true) must leave OFF there, whatever the earlier run left. Rule: the
# script is run as it stands, copied with what it sources beside a project of the trial's own.
set -euo pipefail
cd "$(dirname "$0")/.."
trial="$(mktemp -d)"
trap 'rm -rf "$trial"' EXIT
mkdir -p "$trial/scripts"
# With what it sources.
cp scripts/build-preset.sh scripts/lib.sh "$trial/scripts/"
cat >"$trial/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(build_preset_trial NONE)
message(STATUS "warnings as errors: ${CMAKE_COMPILE_WARNING_AS_ERROR}")
CMAKE
cat >"$trial/CMakePresets.json" <<'JSON'
{"version": 3,
 "configurePresets": [{"name": "trial", "generator": "Ninja", "binaryDir": "${sourceDir}/build/trial"}],
 "buildPresets": [{"name": "trial", "configurePreset": "trial"}]}
JSON
# The cache's value after one run of the script with the environment given.
cached() {
  env "$@" bash "$trial/scripts/build-preset.sh" trial >"$trial/log" 2>&1 || { cat "$trial/log"; exit 1; }
  sed -n 's/^CMAKE_COMPILE_WARNING_AS_ERROR:BOOL=//p' "$trial/build/trial/CMakeCache.txt"
}
status=0
# environment, then the value the cache must hold after it; in this order, each on the last's cache
for run in "CI=true:ON" "-u CI:OFF" "CI=true:ON" "CI=false:OFF" "CI=1:OFF"; do
  IFS=: read -r environment expected <<<"$run"
  read -r -a settings <<<"$environment"
  value="$(cached "${settings[@]}")"
  if [ "$value" != "$expected" ]; then
    echo "build-preset.sh with env $environment left CMAKE_COMPILE_WARNING_AS_ERROR=$value," \
      "not $expected" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "build-preset.sh: warnings are errors with CI=true only, whatever the cache held"
exit "$status"
