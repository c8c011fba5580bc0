#!/usr/bin/env bash
# The performance gate, as a developer runs it: `ctest --preset bench -L performance` counts
# instructions per relay, request and instance life, heap calls per instance (and under the lock)
# and the cold relays' cache lines of the module's own, and compares each with
# abi/linux-x64/performance.txt; a figure that moves either way beyond its tolerance fails, and
# so does a page whose counted figures are not the records'. Then the gate's trial
# (bench/performance_gate_trial.sh): five faults, each alone in a scratch copy, two records the
# tree does not match, a page that is not the records' and records above a floor must each fail.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
bash scripts/build-preset.sh bench >/dev/null
ctest --preset bench -L performance
bash bench/performance_gate_trial.sh
