// The relay-reads test's replaced global allocation functions: once armed, the next allocation of
// an instance block's size is placed on two pages of its own, so that the block's hot bytes end
// where the first page ends and the rest of the block lies on the second; every other allocation
// comes from malloc.
//
// Rule: the replacements are defined in fenced_allocation.cpp, away from every new-expression
// (inlined, the replacement delete would hand a pointer from operator new to free(), which an
// optimising compiler takes for a mismatched pair).
#ifndef TESTS_FENCED_ALLOCATION_H_
#define TESTS_FENCED_ALLOCATION_H_

#include <cstddef>

namespace fenced_allocation {

// The next allocation of an instance block's size goes on two pages of its own.
void FenceNextBlock();
// True while an armed fence waits for its allocation.
bool Armed();
// The second page of the fenced allocation while it lives, or null; the page's size.
unsigned char* SecondPage();
std::size_t PageBytes();

}  // namespace fenced_allocation

#endif  // TESTS_FENCED_ALLOCATION_H_
