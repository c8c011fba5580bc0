// The sample host: plays a host application and a client against the real module and prints every
// call that crosses the module's boundary, as text (--trace, the default) or as a Mermaid
// sequence diagram (--mermaid). --scenario NAME prints one part only.
//
// Rule: standard output carries the trace (or the usage asked for with --help) and nothing else,
// so that it can be compared and pasted as it is; errors go to standard error.
#include <iostream>
#include <string>

#include "sample_host/scenarios.h"
#include "sample_host/trace.h"

namespace {

constexpr const char* kUsage =
    "usage: sample_host [--trace | --mermaid] [--scenario all|requests|instance|destruction]\n";

}  // namespace

int main(int argc, char** argv) {
  bool mermaid = false;
  sample::Scenario scenario = sample::Scenario::kAll;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--trace") {
      mermaid = false;
    } else if (arg == "--mermaid") {
      mermaid = true;
    } else if (arg == "--scenario") {
      if (i + 1 == argc || !sample::ScenarioNamed(argv[i + 1], &scenario)) {
        std::cerr << "sample_host: --scenario needs one of all, requests, instance, destruction\n";
        return 2;
      }
      ++i;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "sample_host: unknown argument '" << arg << "'\n" << kUsage;
      return 2;
    }
  }

  sample::Trace trace;
  sample::RunScenario(scenario, trace);
  std::cout << (mermaid ? sample::RenderMermaid(trace) : sample::RenderText(trace));
  return std::cout.good() ? 0 : 1;
}
