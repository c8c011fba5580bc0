#!/usr/bin/env bash
# The model-based fuzzer for a bounded time (QUORLONGCNN_FUZZ_SECONDS, default 60), starting from
# the committed corpus in fuzz/corpus. Any finding fails the stage; the input that caused it is
# kept in fuzz-artifacts/ and replays with: build/fuzz/fuzz/quorlongcnn_fuzzer <that file>.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-preset.sh fuzz
# New inputs go to a scratch directory: the committed corpus only changes on purpose.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p fuzz-artifacts "$scratch/corpus"
# The fuzzer runs for a time, not for a number of inputs, and other stages run beside it
# (scripts/test.sh): a higher priority, where the system grants it, keeps them from taking its
# core. They still share the caches: on two cores it runs fewer inputs in its minute than alone.
priority=()
if nice -n -10 true 2>/dev/null; then
  priority=(nice -n -10)
fi
status=0
QUORLONGCNN_FUZZ_FIGURES=1 "${priority[@]}" build/fuzz/fuzz/quorlongcnn_fuzzer \
  -max_total_time="${QUORLONGCNN_FUZZ_SECONDS:-60}" -timeout=10 -print_final_stats=1 \
  -artifact_prefix=fuzz-artifacts/ "$scratch/corpus" fuzz/corpus >"$scratch/log" 2>&1 || status=$?
# The progress lines are many and say little; the findings, the figures and the stats stay.
grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$scratch/log" || true
exit "$status"
