// libFuzzer entry: each input is decoded into a sequence of operations by the host, the clients
// and the module, run against a service of its own and checked against the model in World.
//
// Rule: every input starts from nothing and ends with nothing alive, so an input that fails
// fails the same way on its own; the decoding only ever picks among operations the contract
// allows (set-up before use, the service destroyed only once every proxy has closed).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "fuzz/fuzz_id_table.h"
#include "fuzz/fuzz_ids.h"
#include "fuzz/fuzz_sink.h"
#include "fuzz/fuzz_world.h"

namespace {

constexpr int kMaxOperations = 256;

uint64_t inputs_run = 0;
uint64_t operations_run = 0;

void ReportFigures() {
  std::fprintf(stderr, "quorlongcnn fuzzer: %llu inputs, %llu operations\n",
               static_cast<unsigned long long>(inputs_run),
               static_cast<unsigned long long>(operations_run));
}

template <class Enum>
Enum Pick(FuzzedDataProvider& input, std::initializer_list<Enum> choices) {
  const std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1);
  return *(choices.begin() + at);
}

// Now and then one of the module's allocations in the coming call fails: its first few are all
// that a creation or a registration makes.
int FailAt(FuzzedDataProvider& input) {
  return input.ConsumeProbability<float>() < 0.15f ? input.ConsumeIntegralInRange<int>(1, 4) : 0;
}

int PickInstance(FuzzedDataProvider& input, fuzz::World& world) {
  if (world.instance_count() == 0) return -1;
  return input.ConsumeIntegralInRange<int>(0, world.instance_count() - 1);
}

// Ids that repeat, collide in the registry's table or stand anywhere in the range, and keys equal
// to the id, another such id or anything at all.
void DecodeIdentity(FuzzedDataProvider& input, fuzz::Instance& setup) {
  setup.id = fuzz::DecodeId(input);
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      setup.key_written = setup.id;
      break;
    case 1:
      setup.key_written = fuzz::DecodeId(input);
      break;
    default:
      setup.key_written = input.ConsumeIntegral<int32_t>();
      break;
  }
  setup.writes_key = input.ConsumeProbability<float>() < 0.9f;
}

void DecodeAnswers(FuzzedDataProvider& input, fuzz::Instance& setup) {
  setup.probe_answer = input.ConsumeProbability<float>() < 0.8f;
  setup.exchange_answer = input.ConsumeBool();
  setup.exchange_writes = input.ConsumeBool();
  setup.exchange_output = input.ConsumeIntegral<uint32_t>();
  setup.flag_writes = input.ConsumeBool();
  setup.flag_value = input.ConsumeBool();
  setup.query_answer = input.ConsumeBool();
  setup.call1_answer = input.ConsumeBool();
  setup.call2_answer = input.ConsumeBool();
  setup.call2_writes = input.ConsumeIntegral<uint32_t>();
}

void Create(FuzzedDataProvider& input, fuzz::World& world) {
  using fuzz::Reaction;
  fuzz::Instance setup;
  DecodeIdentity(input, setup);
  DecodeAnswers(input, setup);
  setup.keeps_sink = input.ConsumeProbability<float>() < 0.85f;
  setup.on_set_inst_proxy = Pick(input, {Reaction::kNone, Reaction::kNone, Reaction::kDropSink,
                                         Reaction::kClientExchange, Reaction::kDropOwnRefs});
  setup.on_attach =
      Pick(input, {Reaction::kNone, Reaction::kNone, Reaction::kNone, Reaction::kLetGo,
                   Reaction::kDisconnect, Reaction::kStateDisconnect, Reaction::kClientExchange,
                   Reaction::kDropOwnRefs});
  // Now and then one callout of the creation throws; a throwing AttachListener may have kept the
  // listener or not.
  if (input.ConsumeProbability<float>() < 0.12f) {
    setup.throws_at = Pick(input, {fuzz::Callout::kCreateStub, fuzz::Callout::kProbe,
                                   fuzz::Callout::kRunnerCopy, fuzz::Callout::kSetInstProxy,
                                   fuzz::Callout::kGetKey, fuzz::Callout::kAttachListener});
    setup.attach_keeps = setup.throws_at != fuzz::Callout::kAttachListener || input.ConsumeBool();
  } else {
    setup.attach_keeps = input.ConsumeProbability<float>() < 0.85f;
  }
  setup.allocation_steps = input.ConsumeIntegralInRange<int>(0, 3);
  const bool probed = input.ConsumeBool();
  const uint32_t stub_arg = input.ConsumeIntegral<uint32_t>();
  const bool callback_null = input.ConsumeProbability<float>() < 0.1f;
  const int runner = input.ConsumeIntegralInRange<int>(-1, fuzz::World::kRunners - 1);
  world.Create(std::move(setup), probed, stub_arg, callback_null, runner, FailAt(input));
}

void FireEvent(FuzzedDataProvider& input, fuzz::World& world) {
  using fuzz::Reaction;
  const int serial = PickInstance(input, world);
  if (serial < 0) return;
  world.instance(serial).on_event =
      Pick(input, {Reaction::kNone, Reaction::kNone, Reaction::kLetGo, Reaction::kDisconnect,
                   Reaction::kStateDisconnect, Reaction::kDropSink, Reaction::kClientExchange,
                   Reaction::kDropOwnRefs});
  const uint32_t kind = input.ConsumeIntegralInRange<uint32_t>(0, 4);
  // Mostly the types the proxy acts on and their neighbours, sometimes any value at all.
  const uint32_t type = input.ConsumeProbability<float>() < 0.9f
                            ? input.ConsumeIntegralInRange<uint32_t>(0, 5)
                            : input.ConsumeIntegral<uint32_t>();
  const uint32_t handle = input.ConsumeIntegral<uint32_t>();
  const int32_t id = input.ConsumeIntegral<int32_t>();
  const uint32_t value = input.ConsumeIntegral<uint32_t>();
  const bool null_pointer = input.ConsumeProbability<float>() < 0.2f;
  const bool client_throws = input.ConsumeProbability<float>() < 0.08f;
  world.FireEvent(serial, kind, handle, id, type, value, null_pointer, client_throws);
}

void ClientCall(FuzzedDataProvider& input, fuzz::World& world) {
  using fuzz::Reaction;
  const int serial = PickInstance(input, world);
  if (serial < 0) return;
  world.instance(serial).on_stub_relay =
      Pick(input, {Reaction::kNone, Reaction::kNone, Reaction::kLetGo, Reaction::kDisconnect,
                   Reaction::kStateDisconnect, Reaction::kDropSink, Reaction::kDropOwnRefs});
  const uint32_t kind = input.ConsumeIntegralInRange<uint32_t>(0, 3);
  const uint32_t a = input.ConsumeIntegral<uint32_t>();
  const uint32_t b = input.ConsumeIntegral<uint32_t>();
  const uint32_t c = input.ConsumeIntegral<uint32_t>();
  const uint32_t d = input.ConsumeIntegral<uint32_t>();
  const bool null_pointer = input.ConsumeProbability<float>() < 0.2f;
  const bool stub_throws = input.ConsumeProbability<float>() < 0.08f;
  world.ClientCall(serial, kind, a, b, c, d, null_pointer, stub_throws);
}

void Request(FuzzedDataProvider& input, fuzz::World& world) {
  LongCnnGuid guid = {};
  guid.data1 = input.ConsumeIntegral<uint32_t>();
  guid.data2 = input.ConsumeIntegral<uint16_t>();
  guid.data3 = input.ConsumeIntegral<uint16_t>();
  for (uint8_t& byte : guid.data4) byte = input.ConsumeIntegral<uint8_t>();
  const int from = input.ConsumeIntegralInRange<int>(0, fuzz::World::kServiceStubs - 1);
  const uint32_t a = input.ConsumeIntegral<uint32_t>();
  const uint32_t b = input.ConsumeIntegral<uint32_t>();
  const uint32_t c = input.ConsumeIntegral<uint32_t>();
  const bool aux = input.ConsumeProbability<float>() < 0.15f;
  world.Request(from, guid, a, b, c, aux, input.ConsumeProbability<float>() < 0.1f);
}

void Reconfigure(FuzzedDataProvider& input, fuzz::World& world) {
  const int serial = PickInstance(input, world);
  if (serial < 0) return;
  fuzz::Instance& record = world.instance(serial);
  DecodeAnswers(input, record);
  record.exchange_on_stop = input.ConsumeBool();
  record.exchange_on_detach = input.ConsumeBool();
}

// `costly_left`: how many of the costly operations this input may still run.
void Step(FuzzedDataProvider& input, fuzz::World& world, int& costly_left) {
  switch (input.ConsumeIntegralInRange<int>(0, 18)) {
    case 0: {
      const int index = input.ConsumeIntegralInRange<int>(0, fuzz::World::kServiceStubs - 1);
      const bool accepts = input.ConsumeProbability<float>() < 0.85f;
      const bool yields = input.ConsumeProbability<float>() < 0.9f;
      world.MakeServiceStub(index, accepts, yields, input.ConsumeBool());
      break;
    }
    case 1:
      world.SetServiceStub(input.ConsumeIntegralInRange<int>(-1, fuzz::World::kServiceStubs - 1));
      break;
    case 2: {
      const int index = input.ConsumeIntegralInRange<int>(-1, fuzz::World::kRequestCallbacks - 1);
      const bool answer = input.ConsumeBool();
      const bool re_registers = input.ConsumeProbability<float>() < 0.2f;
      const int fail_at = FailAt(input);
      const bool listener_throws = input.ConsumeProbability<float>() < 0.1f;
      world.RegisterRequestCallback(index, answer, re_registers, fail_at, listener_throws);
      break;
    }
    case 3:
      Request(input, world);
      break;
    case 4:
    case 5:
      Create(input, world);
      break;
    case 6:
      FireEvent(input, world);
      break;
    case 7:
      ClientCall(input, world);
      break;
    case 8: {
      const int serial = PickInstance(input, world);
      if (serial >= 0) world.LetGo(serial);
      break;
    }
    case 9: {
      const int serial = PickInstance(input, world);
      if (serial >= 0) world.DropSink(serial);
      break;
    }
    case 10: {
      const uint32_t what = input.ConsumeIntegralInRange<uint32_t>(0, 4);
      world.DropOwnReference(what, input.ConsumeIntegralInRange<int>(0, 255));
      break;
    }
    case 11:
      Reconfigure(input, world);
      break;
    case 12:
      if (input.ConsumeProbability<float>() < 0.3f) world.DestroyService();
      break;
    case 13:
      world.EntryPoints();
      break;
    case 14: {
      const int32_t id = fuzz::DecodeId(input);
      const int32_t key = input.ConsumeIntegral<int32_t>();
      std::vector<std::pair<uint8_t, uint32_t>> steps(
          input.ConsumeIntegralInRange<std::size_t>(0, 8));
      for (auto& [step, value] : steps) {
        step = input.ConsumeIntegral<uint8_t>();
        value = input.ConsumeIntegral<uint32_t>();
      }
      world.StubLessProxy(id, key, steps);
      break;
    }
    // The two costly operations, each worth a hundred cheap ones, come now and then only, and at
    // most one of them in an input, so that the inputs per second stay high.
    case 15:
      if (costly_left > 0 && input.ConsumeProbability<float>() < 0.1f) {
        --costly_left;
        fuzz::RunIdTable(input);
      }
      break;
    case 16: {
      if (costly_left == 0 || input.ConsumeProbability<float>() >= 0.1f) break;
      --costly_left;
      // Many instances under one family of colliding ids: the registry grows twice.
      world.MakeServiceStub(0, true, true, input.ConsumeBool());
      world.SetServiceStub(0);
      const int family = input.ConsumeIntegralInRange<int>(0, fuzz::kFamilies - 1);
      const uint32_t first = input.ConsumeIntegralInRange<uint32_t>(0, 31);
      world.CreateMany(family, first, input.ConsumeIntegralInRange<uint32_t>(1, 20));
      break;
    }
    case 17:
      fuzz::RunSink(input);
      break;
    default:
      world.MakeServiceStub(0, true, true, input.ConsumeBool());
      world.SetServiceStub(0);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("QUORLONGCNN_FUZZ_FIGURES") != nullptr) std::atexit(&ReportFigures);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // The minimum log level, per input: the destruction message is built at 0 and below only.
  fuzz::World world(input.ConsumeIntegralInRange<int>(-1, 2));
  int operations = 0;
  int costly_left = 1;
  while (input.remaining_bytes() > 0 && operations < kMaxOperations) {
    Step(input, world, costly_left);
    world.CheckQuiet();
    ++operations;
  }
  world.Finish();
  ++inputs_run;
  operations_run += static_cast<uint64_t>(operations);
  return 0;
}
