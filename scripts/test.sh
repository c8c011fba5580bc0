#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite, stage by stage
# (scripts/stages/*.sh, in name order). Stops at the first stage that fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export QUORLONGCNN_JOBS="${QUORLONGCNN_JOBS:-$(nproc)}"
for stage in scripts/stages/*.sh; do
  echo "=== ${stage}"
  start=$SECONDS
  bash "$stage"
  echo "=== ${stage}: passed in $((SECONDS - start)) s"
done
echo "=== all stages passed"
