#!/usr/bin/env bash
# The stages' scheduler itself, tried on stub stages: scripts/test.sh as it stands, copied with what
# it sources into a scratch tree whose scripts/stages/ holds three stubs and a graph of them in the
# words of cmake/QuorLongCnnStages.cmake, the third after the second. All passing, the run passes
# and ctest's summary, its last lines, counts all three; a fourth stub without a row in the graph
# fails the run before any stage starts. Then the second is, in turn, a stage that fails, one
# killed midway (by a signal, and by its time limit), and one whose failing command sits in a
# pipeline: each run must fail, show that stage's output, name it in ctest's list of failures, not
# start the third, and end with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/../.."
trial="$(mktemp -d)"
trap 'rm -rf "$trial"' EXIT
mkdir -p "$trial/scripts/stages"
cp scripts/test.sh scripts/lib.sh scripts/install-deps.sh scripts/wine-session.sh "$trial/scripts/"
# No package to install; the presets, whose rows lib.sh reads.
: >"$trial/scripts/packages.txt"
cp CMakePresets.json "$trial/"
cat >"$trial/graph.cmake" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(stages_trial NONE)
enable_testing()
set(QUORLONGCNN_SOURCES "$trial")
set(QUORLONGCNN_STAGE_SCRIPTS "$trial/scripts/stages")
set(QUORLONGCNN_JOBS 2 CACHE STRING "")
set(QUORLONGCNN_ROWS "")
include("$PWD/cmake/QuorLongCnnStages.cmake")
quorlongcnn_stage(10-first.sh TIMEOUT 60)
quorlongcnn_stage(20-second.sh TIMEOUT 5)
quorlongcnn_stage(30-third.sh TIMEOUT 60 AFTER 20-second)
CMAKE

# stub NAME BODY: a stage script that leaves NAME.ran in the trial's folder, then runs BODY.
stub() {
  printf '%s\n' '#!/usr/bin/env bash' 'set -euo pipefail' "touch '$trial/$1.ran'" "$2" \
    >"$trial/scripts/stages/$1.sh"
}

# trial_run SECOND_BODY: the graph run with the second stub's body; its output in $trial/run.log.
trial_run() {
  rm -rf "$trial/scripts/stages" "$trial"/*.ran
  mkdir -p "$trial/scripts/stages"
  cp "$trial/graph.cmake" "$trial/scripts/stages/CMakeLists.txt"
  stub 10-first 'echo first: done'
  stub 20-second "$1"
  stub 30-third 'echo third: done'
  [ -z "${2:-}" ] || stub "$2" 'echo unlisted: done'
  QUORLONGCNN_JOBS=2 bash "$trial/scripts/test.sh" >"$trial/run.log" 2>&1
}

if ! trial_run 'echo second: done'; then
  cat "$trial/run.log"
  echo "stages trial: three passing stubs failed the run (its output above)" >&2
  exit 1
fi
for name in 10-first 20-second 30-third; do
  [ -e "$trial/$name.ran" ] || { cat "$trial/run.log"; echo "stages trial: $name never ran" >&2; exit 1; }
done
grep -qx '100% tests passed, 0 tests failed out of 3' "$trial/run.log" &&
  tail -n 1 "$trial/run.log" | grep -q '^Total Test time (real) = ' ||
  { cat "$trial/run.log"; echo "stages trial: no summary of three passed stages" >&2; exit 1; }
echo "stages trial: three passing stubs pass, and the summary counts three"
if trial_run 'echo second: done' 40-unlisted; then
  cat "$trial/run.log"
  echo "stages trial: a stage without a row in the graph passed the run" >&2
  exit 1
fi
if ! grep -q '40-unlisted.sh has no row' "$trial/run.log" || [ -e "$trial/10-first.ran" ]; then
  cat "$trial/run.log"
  echo "stages trial: a stage without a row failed the run, but not before the stages, or unnamed" >&2
  exit 1
fi
echo "stages trial: a stage without a row in the graph fails the run before any stage starts"

# case: BODY of the second stub
cases=(
  "fails:echo 'second: the reason it fails'; exit 3"
  "is killed by a signal:echo 'second: the reason it fails, then killed'; kill -KILL \$\$"
  "is killed at its time limit:echo 'second: the reason it fails, then too slow'; sleep 30"
  "fails in a pipeline:{ echo 'second: the reason it fails, in a pipeline'; exit 3; } | sed 's/^/  /'"
)
for entry in "${cases[@]}"; do
  name="${entry%%:*}" body="${entry#*:}"
  if trial_run "$body"; then
    cat "$trial/run.log"
    echo "stages trial: a run with a second stage that $name passed" >&2
    exit 1
  fi
  missing=""
  grep -q 'second: the reason it fails' "$trial/run.log" || missing="the stage's output"
  grep -qE '^[[:space:]]+[0-9]+ - 20-second ' "$trial/run.log" || missing+=" ctest's failure list"
  [ ! -e "$trial/30-third.ran" ] || missing+=" a stop (the third stage ran)"
  [ "$(tail -n 1 "$trial/run.log")" = "Errors while running CTest" ] ||
    missing+=" ctest's summary as its last line"
  if [ -n "$missing" ]; then
    cat "$trial/run.log"
    echo "stages trial: a second stage that $name failed the run, without:$missing" >&2
    exit 1
  fi
  echo "stages trial: a second stage that $name fails the run, shows its output, and the third never starts"
done
