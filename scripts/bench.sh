#!/usr/bin/env bash
# The full benchmark run: builds the bench preset, times every pair (medians of repeated runs),
# counts instructions per operation under callgrind, prints every pair with both sides and the
# ratio, and rewrites docs/performance.md, the plots in docs/ and the README's figures.
# Takes a few minutes; run it on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build-preset.sh bench
programs=build/bench/bench
results=build/bench/results
mkdir -p "$results"

"$programs/quorlongcnn_bench" \
  --benchmark_repetitions="${QUORLONGCNN_BENCH_REPETITIONS:-9}" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --benchmark_min_time="${QUORLONGCNN_BENCH_MIN_TIME:-0.1}" \
  --benchmark_out="$results/timings.json" --benchmark_out_format=json

# Instructions per operation: callgrind collects only inside the measured loop.
iterations=20000
: >"$results/instructions.txt"
count_instructions() {  # NAME OPERATION [OTHERS_ALIVE]
  local name="$1"
  shift
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$results/callgrind.out" \
    "$programs/quorlongcnn_instructions" "$1" "$iterations" "${@:2}" 2>/dev/null
  total=$(sed -n 's/^summary: //p' "$results/callgrind.out")
  awk -v op="$name" -v total="$total" -v n="$iterations" \
    'BEGIN { printf "%s %.2f\n", op, total / n }' >>"$results/instructions.txt"
}
while read -r operation; do
  count_instructions "$operation" "$operation"
done < <("$programs/quorlongcnn_instructions" --list)
for others in 1000 100000 1000000; do
  count_instructions "scale/module/$others" instance_life/module "$others"
  count_instructions "scale/floor/$others" instance_life/floor "$others"
done

python3 bench/report.py --timings "$results/timings.json" \
  --instructions "$results/instructions.txt" --docs docs --readme README.md
gnuplot bench/plots.gp
echo "written: docs/performance.md docs/instance-life-scale.png docs/instance-life-threads.png README.md"
