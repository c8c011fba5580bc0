// The allocation-failure test's replacements of the global allocation functions: they fail a
// chosen allocation and count heap calls made while the calling thread holds one of Base's locks.
//
// Rule: the replacements are defined in replaced_allocation.cpp, away from every new-expression.
// Inlined into a caller, the replacement operator delete would hand a pointer from operator new
// to free(), which an optimising compiler takes for a mismatched allocation pair.
#pragma once

namespace replaced_allocation {

// Counts down the allocations; the one that reaches zero fails. Negative: none fails.
extern int allocations_until_failure;

// Allocations and frees made while the calling thread holds one of Base's locks.
extern int heap_calls_under_lock;

}  // namespace replaced_allocation
