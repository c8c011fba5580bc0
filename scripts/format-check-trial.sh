#!/usr/bin/env bash
# format-check-trial.sh: stage 05-format.sh itself, tried on a case it must reject: a copy of the
# stage, run in a scratch repository that holds the repository's .clang-format and one tracked C++
# file that is not formatted, must fail and name that file. Rule: the stage is run as it stands.
set -euo pipefail
cd "$(dirname "$0")/.."
trial="$(mktemp -d)"
trap 'rm -rf "$trial"' EXIT
mkdir -p "$trial/scripts/stages" "$trial/src"
cp scripts/stages/05-format.sh "$trial/scripts/stages/"
cp .clang-format "$trial/"
printf 'int formatted = 0;\n' >"$trial/src/formatted.cpp"
printf 'int   crowded  (  ) {return 1 ;}\n' >"$trial/src/crowded.cpp"
git -C "$trial" init -q
git -C "$trial" add .clang-format src
if bash "$trial/scripts/stages/05-format.sh" >"$trial/out" 2>&1; then
  echo "format check trial: the stage passed a file that is not formatted:" >&2
  cat "$trial/out" >&2
  exit 1
fi
# Failed by the check itself: an error for crowded.cpp alone, and the stage stopped there.
if ! grep -q 'crowded\.cpp:[0-9:]* error: code should be clang-formatted' "$trial/out" ||
  grep -q 'formatted\.cpp:' "$trial/out" || grep -q 'files formatted as' "$trial/out"; then
  echo "format check trial: the stage failed, but not with an error for crowded.cpp alone:" >&2
  cat "$trial/out" >&2
  exit 1
fi
echo "format check trial: a tracked file that is not formatted fails the stage"
