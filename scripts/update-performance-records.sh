#!/usr/bin/env bash
# Records the performance gate's counted figures anew in abi/linux-x64/performance.txt, from the
# bench preset's build, and rewrites the counted part of docs/performance.md from them. Run it
# only when a change that moves a figure is intended (commit the records with that change, and
# say in CHANGELOG.md which figure moved and why), or when the records conflict in a merge: run it
# on the merged tree instead of merging them by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-preset.sh bench >/dev/null
records=abi/linux-x64/performance.txt
python3 bench/performance_gate.py --instructions build/bench/bench/quorlongcnn_instructions \
  --bench build/bench/bench/quorlongcnn_bench --records "$records" --write
python3 bench/report.py --records "$records" --counted-only docs/performance.md --readme README.md
git --no-pager diff --stat -- "$records" docs/performance.md README.md
