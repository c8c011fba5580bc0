#!/usr/bin/env bash
# The benchmarks keep building and running: each runs once, briefly, with a small crowd, and the
# instruction counter runs each operation natively (the crowd relays among a thousand). No figure
# is checked here: stage 61-performance.sh gates the counted ones.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-preset.sh bench
programs=build/bench/bench
"$programs/quorlongcnn_bench" --benchmark_min_time=0.002 --quorlongcnn_most_alive=1000 \
  --benchmark_format=console >/dev/null
while read -r operation; do
  case "$operation" in
    crowd_relay.*) "$programs/quorlongcnn_instructions" "$operation" 100 1000 ;;
    *) "$programs/quorlongcnn_instructions" "$operation" 100 ;;
  esac
done < <("$programs/quorlongcnn_instructions" --list)
"$programs/quorlongcnn_instructions" instance_life/module 100 1000
"$programs/quorlongcnn_instructions" instance_life/floor 100 1000
echo "every benchmark and every counted operation ran once"
