#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite, stage by stage
# (scripts/stages/*.sh, in name order), and fails at the first stage that fails.
#
# The stages run in lanes side by side, because one stage alone leaves cores idle while it
# configures, links, starts Wine programs or fuzzes for its fixed minute on one core. The main
# lane runs, in name order and with its output as it comes, every stage that no other lane
# takes. Each line of `lanes` is another lane: the main lane's stage after which it starts, then
# its own stages, run one after another, each stage's output shown whole once it has ended
# (at the main lane's next stage boundary). A failure in any lane stops the run there.
#
# Rule: a stage that runs beside another never writes a build folder that the other uses; two
# stages that build the same preset are safe (scripts/build-preset.sh takes the folder's lock).
set -euo pipefail
cd "$(dirname "$0")/.."

lanes=(
  # Every stage that builds for Windows, so that those that run Windows programs use the one Wine
  # prefix one at a time. After the plain Linux build, whose sample host 40-windows.sh compares
  # with the Windows ones.
  "10-linux.sh 27-reproducible.sh 40-windows.sh 75-consumer-windows.sh 76-windows-host.sh"
  # The fuzzer's minute (the stage gives the fuzzer a higher priority, so that the other lanes do
  # not take its core).
  "35-valgrind.sh 50-fuzz.sh"
)

bash scripts/install-deps.sh
export QUORLONGCNN_JOBS="${QUORLONGCNN_JOBS:-$(nproc)}"
logs="$(mktemp -d)"
lane_pids=()
trap 'for pid in "${lane_pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done; rm -rf "$logs"' \
  EXIT

# run_lane STAGE...: the stages one after another, each one's output in $logs/STAGE.log and, once
# it has ended, its seconds or "failed" in $logs/STAGE.result; stops at the first that fails.
run_lane() {
  local stage start
  for stage in "$@"; do
    start=$SECONDS
    if bash "scripts/stages/$stage" >"$logs/$stage.log" 2>&1; then
      echo "$((SECONDS - start))" >"$logs/$stage.result"
    else
      echo failed >"$logs/$stage.result"
      return 1
    fi
  done
}

# show_ended: shows the output of every stage of another lane that has ended since the last call,
# and fails the run if one failed.
declare -A shown=()
show_ended() {
  local result stage
  for result in "$logs"/*.result; do
    [ -e "$result" ] || continue
    stage="$(basename "$result" .result)"
    [ -z "${shown[$stage]:-}" ] || continue
    shown[$stage]=1
    echo "=== scripts/stages/$stage (beside the main lane)"
    cat "$logs/$stage.log"
    if [ "$(cat "$result")" = failed ]; then
      echo "=== scripts/stages/$stage: failed" >&2
      exit 1
    fi
    echo "=== scripts/stages/$stage: passed in $(cat "$result") s"
  done
}

declare -A in_a_lane=()
for lane in "${lanes[@]}"; do
  read -r -a stages <<<"$lane"
  for name in "${stages[@]:1}"; do in_a_lane[$name]=1; done
done
for stage in scripts/stages/*.sh; do
  name="$(basename "$stage")"
  if [ -z "${in_a_lane[$name]:-}" ]; then
    echo "=== $stage"
    start=$SECONDS
    bash "$stage"
    echo "=== $stage: passed in $((SECONDS - start)) s"
  fi
  for lane in "${lanes[@]}"; do
    read -r -a stages <<<"$lane"
    if [ "${stages[0]}" = "$name" ]; then
      echo "=== started beside the main lane: ${stages[*]:1}"
      # A process group of its own, so that a failure elsewhere stops all of it.
      setsid bash -c "$(declare -f run_lane); logs='$logs'; cd '$PWD'; run_lane ${stages[*]:1}" &
      lane_pids+=("$!")
    fi
  done
  show_ended
done
# The main lane is through: the other lanes' stages are shown as they end.
for pid in "${lane_pids[@]}"; do
  while kill -0 "$pid" 2>/dev/null; do
    sleep 2
    show_ended
  done
  wait "$pid" || true
done
lane_pids=()
show_ended
# A lane that ended without a result for each of its stages (killed, or a stage never started)
# has not passed.
for stage in "${!in_a_lane[@]}"; do
  if [ ! -e "$logs/$stage.result" ]; then
    echo "=== scripts/stages/$stage: never ended in its lane" >&2
    exit 1
  fi
done
echo "=== all stages passed"
