// The registry's id table driven directly, on a table of its own: what the module's creations and
// closes alone reach only slowly (long and wrapping probe runs, growth several times over, churn at
// a steady size, filings whose reservation went stale while other filings filled the table).
//
// Rule: after every filing and every removal the table is compared with its model: exactly the
// model's entries, each found by the table's own search, one slot always empty, a count equal to
// the model's and a size that follows the most entries held at once.
#ifndef FUZZ_FUZZ_ID_TABLE_H_
#define FUZZ_FUZZ_ID_TABLE_H_

#include <fuzzer/FuzzedDataProvider.h>

namespace fuzz {

// Decodes and runs up to a few dozen table operations.
void RunIdTable(FuzzedDataProvider& input);

}  // namespace fuzz

#endif  // FUZZ_FUZZ_ID_TABLE_H_
