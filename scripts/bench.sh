#!/usr/bin/env bash
# The full benchmark run: builds the bench preset, times every pair (medians of repeated runs),
# prints every pair with both sides and the ratio, and rewrites docs/performance.md (its counted
# figures from the performance gate's records, abi/linux-x64/performance.txt), the plots in docs/
# and the README's figures. Takes a few minutes; its times are judged only when the machine was
# quiet at the start and at the end.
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

python3 bench/report.py --timings "$results/timings.json" \
  --records abi/linux-x64/performance.txt --end-load "$(cut -d ' ' -f 1 /proc/loadavg)" \
  --docs docs --readme README.md
gnuplot bench/plots.gp
echo "written: docs/performance.md docs/instance-life-scale.png docs/instance-life-threads.png README.md"
