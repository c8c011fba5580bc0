// The one wired-up module that every benchmark works against: the service with the doubles'
// service stub installed, a registered request callback, and one live instance whose stub keeps
// its proxy and whose event callback keeps its VLongCnnInstProxy. Also the crowds of other live
// instances (or floor entries) that the scale benchmarks need.
//
// Rule: the world is built once, on first use, and never torn down; a crowd lives until a
// different one is asked for, and only one crowd is alive at a time.
#ifndef BENCH_WORLD_H_
#define BENCH_WORLD_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/doubles.h"

struct BenchWorld {
  static constexpr uint32_t kHandle = 7;
  static constexpr int32_t kRelayInstanceId = -1;

  IQuorLongCnnProxyService* service = nullptr;
  BenchServiceStub service_stub;
  BenchRequestCallback request_callback;
  // The live instance that the relay benchmarks call through, in both directions.
  BenchStub relay_stub{1};
  BenchEvtCallback relay_callback{kRelayInstanceId};
};

BenchWorld& TheWorld();

// What is kept alive beside the instance a benchmark measures.
enum class CrowdKind { kNone, kModuleInstances, kFloorEntries, kRelayInstances };

// Makes `count` others of `kind` alive, filed under the even ids 0, 2, 4, ... beside the relay
// instance (or, for the floor, its stand-in), after ending the crowd alive before, unless it is
// already the one asked for. Answers the resident bytes that each member of the crowd added to
// the process when it was made (0 for no crowd).
double UseCrowd(CrowdKind kind, std::size_t count);

// Live instances that each have a stub and an event callback of their own, as a host with many
// connections has, for relays made where the caches are cold. Every stub and callback is
// allocated before the first instance is made, then the instances in turn. The four lists name
// the same instances in one order, shuffled by a fixed seed, so that a relay through the module
// and the same call made directly reach the same client or stub object at the same position.
struct RelayCrowd {
  static constexpr uint32_t kOrderSeed = 20;

  std::vector<VLongCnnListener*> listeners;     // what the host calls: the instance proxies
  std::vector<VLongCnnEvtCallback*> callbacks;  // the client objects behind them
  std::vector<VLongCnnInstProxy*> instances;    // what the client calls: the proxies' sinks
  std::vector<VLongCnnStub*> stubs;             // the host objects behind them
};

// Makes `count` relay instances alive (ending any other crowd first, as UseCrowd does) unless
// they are already the crowd alive, and answers them.
const RelayCrowd& UseRelayCrowd(std::size_t count);

// The ids of the instances that a benchmark measures beside a crowd of `count`: the odd ids
// between the crowd's even ones (never a member's), a different one on every call, drawn across
// the whole range with a fixed stride coprime with `count`, so that consecutive ids land far apart
// as a host's connection ids do and every one comes round once per `count` calls. `first` moves
// the range, so that threads sharing the service measure ids of their own.
class IdsBesideCrowd {
 public:
  explicit IdsBesideCrowd(std::size_t count, int32_t first = 1);
  int32_t Next() {
    index_ += stride_;
    if (index_ >= count_) index_ -= count_;
    return first_ + static_cast<int32_t>(2 * index_);
  }

 private:
  uint32_t count_;
  uint32_t stride_;
  uint32_t index_ = 0;
  int32_t first_;
};

#endif  // BENCH_WORLD_H_
