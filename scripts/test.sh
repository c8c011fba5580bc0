#!/usr/bin/env bash
# test.sh [CTEST_ARGUMENT...]: installs what is missing, then hands the stages' graph
# (scripts/stages/CMakeLists.txt: every stage of scripts/stages/, the builds they share, their
# locks and time limits) to ctest, which runs it in build/stages with QUORLONGCNN_JOBS jobs
# (every core by default), stops starting stages at the first failure and shows a failed stage's
# output whole as soon as it ends. The last lines are ctest's summary. Arguments go to ctest:
# `-R 40-windows` runs that stage's rows and the builds they need.
#
# Rule: the order and the sharing between stages are the graph's; nothing here schedules.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export QUORLONGCNN_JOBS="${QUORLONGCNN_JOBS:-$(nproc)}"
source scripts/lib.sh

# A stage without a row in the graph would never run.
for stage in scripts/stages/*.sh; do
  if ! grep -qE "^quorlongcnn_stage\\($(basename "$stage" | sed 's/\./\\./g')[ )]" \
    scripts/stages/CMakeLists.txt; then
    echo "test.sh: $stage has no row in scripts/stages/CMakeLists.txt, so nothing runs it" >&2
    exit 1
  fi
done
# Configured on every run, so that a change of the rows or the presets is in the graph. The Wine
# server that the graph starts is stopped however the run ends (a run stopped at a failure skips
# the graph's own wine/stop), silently, so that ctest's summary stays the last thing printed.
cmake -S scripts/stages -B build/stages -DQUORLONGCNN_JOBS="$jobs" >/dev/null
source scripts/wine-session.sh
trap '[ ! -d build/wine-prefix ] || stop_shared_wine_server' EXIT
status=0
ctest --test-dir build/stages -j "$jobs" --stop-on-failure --output-on-failure "$@" || status=$?
exit "$status"
