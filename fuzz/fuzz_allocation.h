// The fuzzer's control of the heap and of Base: an allocation of the module's that fails on demand,
// allocations shifted on demand (tests/shifting_heap.h), so that the instance block is placed at
// every offset inside its allocation, a copy of a task runner (Base's AddRef) that throws on
// demand, and the check that the module never allocates or frees while it holds the registry's
// lock.
//
// Rule: only the module's own allocations may fail. A partner's callout (and everything it runs
// from inside the call) is shielded with PartnerCall, so a failure is always one the module must
// survive, never the harness's own.
#ifndef FUZZ_FUZZ_ALLOCATION_H_
#define FUZZ_FUZZ_ALLOCATION_H_

namespace fuzz {

// From now on the `nth` allocation outside a partner's call fails with std::bad_alloc; 0 never.
void FailAllocation(int nth);
// True when the failure asked for has happened; clears it.
bool AllocationFailed();
// From now on every allocation is handed out `steps` 16-byte steps (0 to 3) past where the
// system's heap put it; 0 is where the heap put it, after the heap's own header.
void ShiftAllocations(int steps);
// From now on the `nth` AddRef of a task runner outside a partner's call throws fuzz::Thrown, as a
// host's Base might; 0 never. The copy a caller makes into a by-value argument is one of them.
void FailRunnerCopy(int nth);
// True when the throw asked for has happened; clears it.
bool RunnerCopyFailed();
// Shifts every allocation by `steps` for its own length.
class ShiftedAllocations {
 public:
  explicit ShiftedAllocations(int steps) { ShiftAllocations(steps); }
  ~ShiftedAllocations() { ShiftAllocations(0); }
  ShiftedAllocations(const ShiftedAllocations&) = delete;
  ShiftedAllocations& operator=(const ShiftedAllocations&) = delete;
};
// Counts the registry lock's holdings, seen through Base's lock observer.
int LocksTaken();

// Shields a partner's call, and what it does from inside it, from the failure.
class PartnerCall {
 public:
  PartnerCall();
  ~PartnerCall();
  PartnerCall(const PartnerCall&) = delete;
  PartnerCall& operator=(const PartnerCall&) = delete;
};

// Installs the lock observer; called once per input, before the service is built.
void WatchLocks();

}  // namespace fuzz

#endif  // FUZZ_FUZZ_ALLOCATION_H_
