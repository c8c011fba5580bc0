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
enum class CrowdKind { kNone, kModuleInstances, kFloorEntries };

// Makes `count` others of `kind` alive, filed under the even ids 0, 2, 4, ... beside the relay
// instance (or, for the floor, its stand-in), after ending the crowd alive before, unless it is
// already the one asked for. Answers the resident bytes that each member of the crowd added to
// the process when it was made (0 for no crowd).
double UseCrowd(CrowdKind kind, std::size_t count);

// The id of the instance that a benchmark measures beside a crowd of `count`: odd, so never a
// crowd member's, and in the middle of the crowd's ids.
int32_t IdBesideCrowd(std::size_t count);

#endif  // BENCH_WORLD_H_
