// The registry's id table driven directly, on a table of its own: what the module's creations and
// closes alone reach only slowly (long and wrapping probe runs, growth several times over, churn at
// a steady size, reservations held while other filings grow or fill the table).
//
// Rule: after every filing, removal and reservation the table is compared with its model: exactly
// the model's entries, each found by the table's own search, one slot always empty, a count equal
// to the model's, room kept for exactly the reservations held, and a size that follows the most
// entries and reservations held at once.
#ifndef FUZZ_FUZZ_ID_TABLE_H_
#define FUZZ_FUZZ_ID_TABLE_H_

#include <fuzzer/FuzzedDataProvider.h>

namespace fuzz {

// Decodes and runs up to a few dozen table operations.
void RunIdTable(FuzzedDataProvider& input);

}  // namespace fuzz

#endif  // FUZZ_FUZZ_ID_TABLE_H_
