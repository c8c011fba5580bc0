// The stories the sample host can tell: the whole session, or one of the three parts that
// docs/contract.md draws (the request path, an instance's life, the destruction of a proxy).
//
// Rule: a scenario is deterministic. The same scenario prints the same trace on every run, every
// machine and every build, because the contract page's diagrams are checked against it.
#ifndef SAMPLE_HOST_SCENARIOS_H_
#define SAMPLE_HOST_SCENARIOS_H_

#include <string>

#include "sample_host/trace.h"

namespace sample {

enum class Scenario { kAll, kRequests, kInstance, kDestruction };

// The scenario called `name` ("all", "requests", "instance", "destruction"); false if none is.
bool ScenarioNamed(const std::string& name, Scenario* scenario);

// Runs the scenario against the module and leaves its calls in `trace`.
void RunScenario(Scenario scenario, Trace& trace);

}  // namespace sample

#endif  // SAMPLE_HOST_SCENARIOS_H_
