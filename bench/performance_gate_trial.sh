#!/usr/bin/env bash
# The performance gate's trial: in one scratch copy of the sources, each of three faults is made
# alone and the gate's test of the figure it moves must fail, naming that figure:
#   - an event relay that first asks Base for the log level (OnCall1 gains a call into Base);
#   - a client relay with a sequentially consistent fence (Signal gains one instruction);
#   - a creation that makes a second heap call;
# and a close that makes a heap call while it holds the lock, and an event relay that reads a
# second cache line of the instance's block.
# Then, on the mended tree, the tolerances themselves, on records that the tree does not match: an
# instance life recorded 3% lower than it costs (more than the 2% allowed), and a relay recorded
# one instruction dearer than it costs (a gain, which must be recorded); and the page's check, on
# a page whose one counted figure is not the record's, and on records above a relay's floor.
# Only the gate's two programs are built there (the module and Base with them), and each fault
# rebuilds only what it touches; the copy is deleted at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
source scripts/check-trial.sh
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
copy_sources "$scratch/tree"
cd "$scratch/tree"
rm -rf build
cmake --preset bench >/dev/null

proxy=proxy/instance_proxy.cpp
service=proxy/proxy_service.cpp
# fault FILE ANCHOR ADDED: a copy of FILE with the lines ADDED put before the line ANCHOR, which
# must be in FILE exactly once (the original is kept in FILE.orig for `mend`).
fault() {
  local file="$1" anchor="$2" added="$3"
  if [ "$(grep -cxF -- "$anchor" "$file")" != 1 ]; then
    echo "performance gate trial: $file no longer has the line '$anchor' once" >&2
    exit 1
  fi
  cp "$file" "$file.orig"
  awk -v anchor="$anchor" -v added="$added" '$0 == anchor { print added } { print }' \
    "$file.orig" >"$file"
}
# The mended file is newer than what was built from the fault, so the next build takes it.
mend() { mv "$1.orig" "$1" && touch "$1"; }

# try FILE NAME KIND FIGURE [MESSAGE]: builds the gate's programs with the fault in FILE and runs
# the gate's check of KIND (of the figure $only alone, when set), which must fail on FIGURE
# (saying MESSAGE); then FILE is mended.
try() {
  local file="$1" name="$2" kind="$3" figure="$4" message="${5:-}"
  cmake --build --preset bench --target quorlongcnn_instructions quorlongcnn_bench >/dev/null
  expect_rejected "performance gate trial" "with $name" "$kind $figure: ${message}" \
    python3 bench/performance_gate.py --instructions build/bench/bench/quorlongcnn_instructions \
    --bench build/bench/bench/quorlongcnn_bench --records abi/linux-x64/performance.txt \
    --check "$kind" ${only:+--only "$only"}
  mend "$file"
}

fault "$proxy" '  return evt_callback_->OnCall1(eventHandle, eventId, value);' \
  '  if (logging::GetMinLogLevel() > 4) return false;'
try "$proxy" "an event relay that asks Base for the log level" exact event_relay.OnCall1/module

fault "$proxy" '  stub_->Signal(value);' '  std::atomic_thread_fence(std::memory_order_seq_cst);'
sed -i 's|^#include "proxy/instance_proxy.h"$|&\n#include <atomic>|' "$proxy"
try "$proxy" "a client relay with a sequentially consistent fence" exact client_relay.Signal/module

# The extra block escapes through an empty asm, so that the compiler may not drop the pair.
fault "$service" '  auto* proxy = new CQuorLongCnnInstanceProxy(handle, id, callback, stub, this);' \
  '  { void* extra = ::operator new(8); asm volatile("" : : "r"(extra) : "memory"); ::operator delete(extra); }'
try "$service" "a creation that makes a second heap call" heap allocations_per_instance

# And one that the counts alone would not single out: a close that allocates while it holds the
# registry's lock.
fault "$service" '  instances_.Remove(lock_, key);' \
  '  lock_.Lock(); { void* extra = ::operator new(8); asm volatile("" : : "r"(extra) : "memory"); ::operator delete(extra); } lock_.Unlock();'
try "$service" "a close that makes a heap call under the lock" heap calls_under_lock_per_instance \
  "2: no heap call may be made while the lock is held"

# And a cold relay that reads a second line of the block: OnCall1 asks whether the attach watch is
# still on, a field laid out past the hot ones. Only that relay's cold count is made (each builds a
# million instances under callgrind).
fault "$proxy" '  return evt_callback_->OnCall1(eventHandle, eventId, value);' \
  '  if (destroyed_flag_ != nullptr) return false;'
only=crowd_relay.OnCall1 try "$proxy" "an event relay that reads a second line of the block" cold \
  crowd_relay.OnCall1 "2.000 last-level lines of the module's own per cold relay, above 1.05"

# record KIND NAME FACTOR ADD: a copy of the records with one figure changed to VALUE*FACTOR+ADD.
record() {
  awk -v kind="$1" -v name="$2" -v factor="$3" -v add="$4" \
    '$1 == kind && $2 == name { $3 = $3 * factor + add } { print }' \
    abi/linux-x64/performance.txt >"$scratch/records.txt"
  grep -q "^$1 $2 " "$scratch/records.txt"
}
cmake --build --preset bench --target quorlongcnn_instructions quorlongcnn_bench >/dev/null
gate_on_records() {  # KIND NAME: the gate's check of that one figure against the changed records
  python3 bench/performance_gate.py --instructions build/bench/bench/quorlongcnn_instructions \
    --bench build/bench/bench/quorlongcnn_bench --records "$scratch/records.txt" --check "$1" \
    --only "$2"
}
record life instance_life/module 0.97 0
expect_rejected "performance gate trial" "with a life recorded 3% cheaper" "more than 2% above" \
  gate_on_records life instance_life/module
record exact event_relay.OnQuery/module 1 1
expect_rejected "performance gate trial" "with a relay recorded one instruction dearer" \
  "a gain is recorded" gate_on_records exact event_relay.OnQuery/module

sed 's/^| event relay: OnQuery | 11 | 8 | 3 |/| event relay: OnQuery | 12 | 8 | 4 |/' docs/performance.md \
  >"$scratch/performance.md"
if cmp -s docs/performance.md "$scratch/performance.md"; then
  echo "performance gate trial: docs/performance.md no longer shows OnQuery's 11 and 8" >&2
  exit 1
fi
expect_rejected "performance gate trial" "with a page that shows OnQuery at 12" \
  "the counted figures are not those" python3 bench/report.py \
  --records abi/linux-x64/performance.txt --check-counted "$scratch/performance.md"
record exact client_relay.Signal/module 1 1
cp docs/performance.md "$scratch/performance.md"
expect_rejected "performance gate trial" "with records that put Signal above its floor" \
  "the records exceed the floor of: client relay: Signal" python3 bench/report.py \
  --records "$scratch/records.txt" --counted-only "$scratch/performance.md"
expect_rejected "performance gate trial" "with a page that puts Signal above its floor" \
  "the records exceed the floor of: client relay: Signal" python3 bench/report.py \
  --records "$scratch/records.txt" --check-counted "$scratch/performance.md"

exit "$trial_status"
