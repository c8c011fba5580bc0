// The timing program: every pair of operations side by side, the instance life beside crowds of
// other instances and on several threads, and the heap calls each operation makes.
//
// Rule: what is timed is only the operations' Once(); counting, recording and crowd building
// happen before the timed loop starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/counting_allocator.h"
#include "bench/operations.h"
#include "host_base/base_controls.h"

namespace {

constexpr int kWatchedIterations = 64;

std::size_t most_alive = 1000000;

void ReportHeapCalls(benchmark::State& state, const HeapCounts& before, const HeapCounts& after) {
  const auto per_iteration = [&state](uint64_t count) {
    return benchmark::Counter(static_cast<double>(count) / static_cast<double>(state.iterations()));
  };
  state.counters["heap_allocations"] = per_iteration(after.allocations - before.allocations);
  state.counters["heap_frees"] = per_iteration(after.frees - before.frees);
}

// Before the timed loop: the sizes one operation allocates, and whether any heap call happens
// while a Base lock is held.
template <class Op>
void ReportHeapDetail(benchmark::State& state, Op& op) {
  std::size_t sizes[kRecordedSizes];
  StartRecordingSizes();
  op.Once();
  const std::size_t recorded = StopRecordingSizes(sizes);
  std::string label;
  for (std::size_t i = 0; i < recorded; ++i) {
    label += (i == 0 ? "allocates " : " ") + std::to_string(sizes[i]);
  }
  WatchLocksDuringHeapCalls(true);
  const HeapCounts before = HeapCountsOfThisThread();
  for (int i = 0; i < kWatchedIterations; ++i) op.Once();
  const HeapCounts after = HeapCountsOfThisThread();
  WatchLocksDuringHeapCalls(false);
  state.counters["heap_calls_under_lock"] =
      static_cast<double>((after.allocations_under_lock - before.allocations_under_lock) +
                          (after.frees_under_lock - before.frees_under_lock)) /
      kWatchedIterations;
  state.SetLabel(label);
}

template <class Op>
void RunOperation(benchmark::State& state) {
  Op op(TheWorld());
  ReportHeapDetail(state, op);
  const HeapCounts before = HeapCountsOfThisThread();
  for (auto _ : state) op.Once();
  ReportHeapCalls(state, before, HeapCountsOfThisThread());
}

struct RegisterEveryOperation {
  template <class Op>
  void Operation(const char* name) {
    benchmark::RegisterBenchmark(name, RunOperation<Op>);
  }
};

// The destruction message's cost: the same instance life with the message built and emitted
// into a capture that drops it, against the silenced life.
void DiscardMessage(void* /*context*/, const char* /*file*/, int /*line*/, int /*severity*/,
                    const char* /*text*/) {}

void RunLifeWithMessage(benchmark::State& state) {
  InstanceLife op(TheWorld());
  logging::SetLogCapture(DiscardMessage, nullptr);
  logging::SetMinLogLevel(0);
  for (auto _ : state) op.Once();
  logging::SetMinLogLevel(1);
  logging::SetLogCapture(nullptr, nullptr);
}

// The longest that the registry's table keeps its lock while `entries` are filed one by one (the
// last growth moves every entry filed so far under the lock). Measured on a table of its own,
// through Base's lock observer, so that the world's registry keeps its size.
struct LockHold {
  std::chrono::steady_clock::time_point taken;
  double longest_us = 0;
};

void NoteLockHold(void* context, const base::internal::LockImpl* /*lock*/, bool locked) {
  auto& hold = *static_cast<LockHold*>(context);
  const auto now = std::chrono::steady_clock::now();
  if (locked) {
    hold.taken = now;
  } else {
    const double us = std::chrono::duration<double, std::micro>(now - hold.taken).count();
    if (us > hold.longest_us) hold.longest_us = us;
  }
}

void RunRegistryGrowth(benchmark::State& state) {
  const auto entries = static_cast<int32_t>(state.range(0));
  double longest_us = 0;
  for (auto _ : state) {
    base::internal::LockImpl lock;
    IdTable<void> table;
    LockHold hold;
    base::SetLockObserver(NoteLockHold, &hold);
    for (int32_t id = 0; id < entries; ++id) table.File(lock, 2 * id, &hold);
    base::SetLockObserver(nullptr, nullptr);
    longest_us = hold.longest_us;
  }
  state.counters["longest_lock_hold_us"] = longest_us;
}

template <class Op, CrowdKind kKind>
void RunBesideCrowd(benchmark::State& state) {
  const auto others = static_cast<std::size_t>(state.range(0));
  state.counters["resident_bytes_per_other"] = UseCrowd(kKind, others);
  Op op(TheWorld(), IdsBesideCrowd(others));
  for (auto _ : state) op.Once();
}

template <class Op>
void RunInRelayCrowd(benchmark::State& state) {
  Op op(UseRelayCrowd(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) op.Once();
}

// Each crowd relay at two sizes: a thousand live instances, whose blocks and objects all stay in
// the caches, and the largest crowd, whose do not.
struct RegisterCrowdRelay {
  std::vector<int64_t> sizes;
  template <class Op>
  void Operation(const char* name) {
    auto* family = benchmark::RegisterBenchmark(name, RunInRelayCrowd<Op>);
    for (const int64_t size : sizes) family->Arg(size);
  }
};

template <class Op>
void RunOnThreads(benchmark::State& state) {
  if (state.thread_index() == 0) UseCrowd(CrowdKind::kNone, 0);
  Op op(TheWorld(), IdsBesideCrowd(1, static_cast<int32_t>(1 + 2 * state.thread_index())));
  for (auto _ : state) op.Once();
  state.SetItemsProcessed(state.iterations());
}

void RegisterAll() {
  ForEachOperation(RegisterEveryOperation{});
  benchmark::RegisterBenchmark("destroy_message/logged", RunLifeWithMessage);
  benchmark::RegisterBenchmark("destroy_message/silenced", RunOperation<InstanceLife>);

  std::vector<std::size_t> crowds;
  for (std::size_t others : {0, 1000, 100000, 1000000}) {
    if (others <= most_alive) crowds.push_back(others);
  }
  if (crowds.back() != most_alive) crowds.push_back(most_alive);
  for (const std::size_t others : crowds) {
    const auto arg = static_cast<int64_t>(others);
    benchmark::RegisterBenchmark("scale/module",
                                 RunBesideCrowd<InstanceLife, CrowdKind::kModuleInstances>)
        ->Arg(arg);
    benchmark::RegisterBenchmark("scale/floor", RunBesideCrowd<FloorLife, CrowdKind::kFloorEntries>)
        ->Arg(arg);
  }

  RegisterCrowdRelay crowd_relays;
  crowd_relays.sizes.push_back(std::min<int64_t>(1000, static_cast<int64_t>(most_alive)));
  if (most_alive > 1000) crowd_relays.sizes.push_back(static_cast<int64_t>(most_alive));
  ForEachCrowdRelay(crowd_relays);

  // As many entries as the largest crowd: its last growth is the longest that crowd meets.
  benchmark::RegisterBenchmark("registry_growth", RunRegistryGrowth)
      ->Arg(static_cast<int64_t>(most_alive))
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);

  std::vector<int> thread_counts = {1, 2, 4, 8};
  const int all_cores = static_cast<int>(std::thread::hardware_concurrency());
  if (all_cores > 8) thread_counts.push_back(all_cores);
  for (const char* side : {"threads/module", "threads/floor"}) {
    auto* family = std::strcmp(side, "threads/module") == 0
                       ? benchmark::RegisterBenchmark(side, RunOnThreads<InstanceLife>)
                       : benchmark::RegisterBenchmark(side, RunOnThreads<FloorLife>);
    for (const int threads : thread_counts) family->Threads(threads);
    family->UseRealTime();
  }
}

// --quorlongcnn_most_alive=N: the largest crowd (the full run uses 1000000).
void TakeOwnFlags(int& argc, char** argv) {
  constexpr const char kMostAlive[] = "--quorlongcnn_most_alive=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kMostAlive, sizeof(kMostAlive) - 1) == 0) {
      most_alive = std::strtoull(argv[i] + sizeof(kMostAlive) - 1, nullptr, 10);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  TakeOwnFlags(argc, argv);
  // Hosts run many threads; in a process that never started one the standard library counts
  // shared pointers without atomic operations, which no host would see.
  std::thread([] {}).join();
  logging::SetMinLogLevel(1);
  RegisterAll();
  // A crowd's resident bytes are taken on its first build, and the registry's table never
  // shrinks. The largest crowd of instances is built first, so that its figure includes the
  // table's growth, before the relay crowds, which file as many instances, have grown it.
  UseCrowd(CrowdKind::kModuleInstances, most_alive);
  UseCrowd(CrowdKind::kNone, 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
