// The sink's run: each step decoded, applied to a sink that lives before an owner of the fuzzer's
// own, as the proxy's block lays them out, and compared with the model.
#include "fuzz/fuzz_sink.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "fuzz/fuzz_world.h"
#include "proxy/inst_proxy_sink.h"

namespace fuzz {
namespace {

constexpr int kMaxSinkSteps = 24;
constexpr int kNobody = -1;

// The owner a sink reaches: it answers what it is told, writes the complement of `a` into
// Exchange's value, and remembers which operation reached it.
class SinkOwner {
 public:
  bool Exchange(uint32_t a, uint32_t, uint32_t, uint32_t* value) {
    reached = 0;
    if (value != nullptr) *value = ~a;
    return answer;
  }
  bool QueryFlag(uint32_t, uint32_t) {
    reached = 1;
    return answer;
  }
  bool Stop(uint32_t, uint32_t, uint32_t, uint32_t) {
    reached = 2;
    return answer;
  }
  bool Signal(uint32_t) {
    reached = 3;
    return answer;
  }

  int reached = kNobody;
  bool answer = false;
};

using Sink = InstProxySinkOf<SinkOwner>;
static_assert(Sink::kExchange == 0 && Sink::kQueryFlag == 1 && Sink::kStop == 2 &&
                  Sink::kSignal == 3,
              "the owner names the operations by the sink's numbers");

// The sink and its owner as a proxy's block holds them: the owner where the sink looks for it.
struct SinkBlock {
  alignas(Sink) unsigned char sink[sizeof(Sink)];
  alignas(SinkOwner) unsigned char owner[sizeof(SinkOwner)];
};
static_assert(offsetof(SinkBlock, owner) == Sink::OwnerOffset(),
              "the owner lies where its sink finds it");

void Bind(Sink& sink, uint32_t operation) {
  switch (operation) {
    case Sink::kExchange:
      sink.Bind<Sink::kExchange>();
      break;
    case Sink::kQueryFlag:
      sink.Bind<Sink::kQueryFlag>();
      break;
    case Sink::kStop:
      sink.Bind<Sink::kStop>();
      break;
    default:
      sink.Bind<Sink::kSignal>();
      break;
  }
}

// One call of `operation`; `value` is Exchange's, or null.
bool CallSink(Sink& sink, uint32_t operation, uint32_t a, uint32_t* value) {
  switch (operation) {
    case Sink::kExchange:
      return sink.Exchange(a, 2, 3, value);
    case Sink::kQueryFlag:
      return sink.QueryFlag(a, 2);
    case Sink::kStop:
      return sink.Stop(a, 2, 3, 4);
    default:
      return sink.Signal(a);
  }
}

}  // namespace

void RunSink(FuzzedDataProvider& input) {
  SinkBlock block;
  Sink* const sink = new (block.sink) Sink;
  SinkOwner* const owner = new (block.owner) SinkOwner;
  bool linked = false;
  uint32_t bound = 0;
  const int steps = input.ConsumeIntegralInRange<int>(1, kMaxSinkSteps);
  for (int step = 0; step < steps && input.remaining_bytes() > 0; ++step) {
    const uint32_t operation = input.ConsumeIntegralInRange<uint32_t>(0, 3);
    switch (input.ConsumeIntegralInRange<int>(0, 4)) {
      case 0:
        sink->SetOwner();
        linked = true;
        break;
      case 1:
        Bind(*sink, operation);
        bound |= 1u << operation;
        break;
      case 2:
        sink->Unbind();
        bound = 0;
        break;
      case 3:
        sink->Reset();
        bound = 0;
        linked = false;
        break;
      default: {
        owner->reached = kNobody;
        owner->answer = input.ConsumeBool();
        const uint32_t a = input.ConsumeIntegral<uint32_t>();
        const uint32_t before = a + 1;
        uint32_t value = before;
        uint32_t* const pointer = input.ConsumeBool() ? &value : nullptr;
        const bool answer = CallSink(*sink, operation, a, pointer);
        if (linked && (bound & (1u << operation)) != 0) {
          Check(owner->reached == static_cast<int>(operation) && answer == owner->answer,
                "a linked sink's bound call reaches its owner's operation and answers its answer");
          Check(operation != Sink::kExchange || pointer == nullptr || value == ~a,
                "a linked sink's bound Exchange hands back what the owner wrote");
        } else {
          Check(owner->reached == kNobody && answer && value == before,
                "a sink without its owner link or the call's binding answers true by itself and "
                "writes nothing");
        }
        break;
      }
    }
  }
  owner->~SinkOwner();
  sink->~Sink();
}

}  // namespace fuzz
