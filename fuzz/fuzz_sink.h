// The sink driven on its own, apart from the proxy, which always links and binds it in one order:
// its owner link and its four bindings set, cleared and reset in any order, and each of its calls
// checked against a model of what must reach the owner.
//
// Rule: a call reaches the owner exactly when the owner link is set and the call's operation is
// bound; otherwise the sink answers true by itself and writes nothing.
#ifndef FUZZ_FUZZ_SINK_H_
#define FUZZ_FUZZ_SINK_H_

#include <fuzzer/FuzzedDataProvider.h>

namespace fuzz {

// Decodes and runs up to a few dozen steps on one sink and its owner.
void RunSink(FuzzedDataProvider& input);

}  // namespace fuzz

#endif  // FUZZ_FUZZ_SINK_H_
