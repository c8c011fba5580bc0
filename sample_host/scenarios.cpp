// The scenarios as sequences of session steps. Steps that only prepare a part are run with the
// trace's recording off, so each part shows what it is about and nothing else.
#include "sample_host/scenarios.h"

#include "sample_host/base_to_trace.h"
#include "sample_host/session.h"

namespace sample {
namespace {

// Runs `steps` with the trace recording nothing: what a part needs but does not show.
template <class Steps>
void Quietly(Trace& trace, Steps steps) {
  trace.SetRecording(false);
  steps();
  trace.SetRecording(true);
}

}  // namespace

bool ScenarioNamed(const std::string& name, Scenario* scenario) {
  if (name == "all") {
    *scenario = Scenario::kAll;
  } else if (name == "requests") {
    *scenario = Scenario::kRequests;
  } else if (name == "instance") {
    *scenario = Scenario::kInstance;
  } else if (name == "destruction") {
    *scenario = Scenario::kDestruction;
  } else {
    return false;
  }
  return true;
}

void RunScenario(Scenario scenario, Trace& trace) {
  const BaseToTrace base_calls(trace);
  Session session(trace);
  switch (scenario) {
    case Scenario::kAll:
      session.SetUp();
      session.Requests();
      session.ReRegistration();
      session.ProbedInstanceRefused();
      session.ProbedInstance();
      session.DirectInstance();
      session.Events();
      session.ClientCalls();
      session.Disconnect();
      session.CloseDirectInstance();
      session.CloseProbedInstance();
      session.LateCall();
      session.Shutdown();
      break;
    case Scenario::kRequests:
      session.SetUp();
      session.Requests();
      session.ReRegistration();
      Quietly(trace, [&] { session.Shutdown(); });
      break;
    case Scenario::kInstance:
      Quietly(trace, [&] { session.SetUp(); });
      session.DirectInstance();
      session.Events();
      session.ClientCalls();
      session.Disconnect();
      session.CloseDirectInstance();
      session.LateCall();
      Quietly(trace, [&] { session.Shutdown(); });
      break;
    case Scenario::kDestruction:
      Quietly(trace, [&] {
        session.SetUp();
        session.ProbedInstance();
      });
      session.CloseProbedInstance();
      Quietly(trace, [&] { session.Shutdown(); });
      break;
  }
}

}  // namespace sample
