// The instruction counter: runs one named operation in a loop, with callgrind collecting only
// during the measured iterations (run it under valgrind --tool=callgrind --collect-atstart=no,
// and --instr-atstart=no to skip simulating the set-up: the caches are then cold at the loop).
// Without valgrind it simply runs the loop, which keeps it working in the quick CI run. The
// instance life and its floor may be measured beside a crowd of other live instances, and the
// crowd relays among a relay crowd of that size (whose warm-up is left out: a cold relay is
// counted from its first call).
//
// Rule: the loop here and the timing program's run the same Once(); nothing else is collected.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <type_traits>

#include "bench/operations.h"
#include "host_base/base_controls.h"

namespace {

constexpr unsigned long kWarmUpIterations = 1000;

// Instrumenting starts in a call of its own: callgrind switches at the end of the code block
// that asks, so the loop must begin in another.
__attribute__((noinline)) void StartInstrumenting() {
  CALLGRIND_START_INSTRUMENTATION;
}

template <class Op>
__attribute__((noinline)) void MeasuredLoop(Op& op, unsigned long iterations) {
  CALLGRIND_TOGGLE_COLLECT;
  for (unsigned long i = 0; i < iterations; ++i) op.Once();
  CALLGRIND_TOGGLE_COLLECT;
}

template <class Op>
void InstrumentAndMeasure(Op& op, unsigned long iterations) {
  StartInstrumenting();
  MeasuredLoop(op, iterations);
}

template <class Op>
void WarmUpAndMeasure(Op& op, unsigned long iterations) {
  StartInstrumenting();
  for (unsigned long i = 0; i < kWarmUpIterations; ++i) op.Once();
  MeasuredLoop(op, iterations);
}

struct RunNamed {
  const char* wanted;
  unsigned long iterations;
  std::size_t others;
  bool found = false;

  template <class Op>
  void Operation(const char* name) {
    if (std::strcmp(name, wanted) != 0) return;
    found = true;
    if constexpr (std::is_same_v<Op, InstanceLife> || std::is_same_v<Op, FloorLife>) {
      UseCrowd(
          std::is_same_v<Op, InstanceLife> ? CrowdKind::kModuleInstances : CrowdKind::kFloorEntries,
          others);
      Op op(TheWorld(), IdsBesideCrowd(others));
      WarmUpAndMeasure(op, iterations);
    } else if constexpr (std::is_constructible_v<Op, const RelayCrowd&>) {
      if (others == 0) {
        std::fprintf(stderr, "%s relays among a crowd: give OTHERS_ALIVE\n", name);
        std::exit(2);
      }
      Op op(UseRelayCrowd(others));
      InstrumentAndMeasure(op, iterations);
    } else {
      Op op(TheWorld());
      WarmUpAndMeasure(op, iterations);
    }
  }
};

struct PrintName {
  template <class Op>
  void Operation(const char* name) {
    std::printf("%s\n", name);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    ForEachOperation(PrintName{});
    ForEachCrowdRelay(PrintName{});
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s --list | OPERATION ITERATIONS [OTHERS_ALIVE]\n", argv[0]);
    return 2;
  }
  // As in the timing program: a process with threads, and the destruction message silenced.
  std::thread([] {}).join();
  logging::SetMinLogLevel(1);
  RunNamed run{argv[1], std::strtoul(argv[2], nullptr, 10),
               argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 0};
  ForEachOperation(run);
  ForEachCrowdRelay(run);
  if (!run.found) {
    std::fprintf(stderr, "no operation named %s\n", argv[1]);
    return 2;
  }
  return 0;
}
