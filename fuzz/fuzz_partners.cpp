// The host's and the clients' objects of the fuzzer: what they record of each call they receive,
// what they answer, and the reactions they run from inside a call.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fuzz/fuzz_allocation.h"
#include "fuzz/fuzz_world.h"
#include "proxy/instance_proxy.h"

namespace fuzz {

void Fail(const char* what) {
  std::fprintf(stderr, "quorlongcnn fuzzer: %s\n", what);
  std::abort();
}

bool operator==(const Call& a, const Call& b) {
  return a.kind == b.kind && std::memcmp(a.values, b.values, sizeof(a.values)) == 0 &&
         a.pointer == b.pointer;
}

Tracked::Tracked(World& world) : world_(world) {
  world_.Register(this);
}

Tracked::~Tracked() {
  Check(harness_refs == 0, "a host or client object was destroyed while its owner still held it");
  world_.Unregister(this);
}

bool ObservedService::OnInstanceProxyClosed(uint32_t handle, int32_t id, int32_t key) {
  world_.OnClosed(handle, id, key);
  const int locks_before = LocksTaken();
  const bool answer = CQuorLongCnnProxyService::OnInstanceProxyClosed(handle, id, key);
  Check(LocksTaken() == locks_before + 1, "a close removes its entry under the registry's lock");
  return answer;
}

// --- the host's stub -------------------------------------------------------------------------
//
// The kit's FakeStub keeps the listener (when the instance says so) and holds itself across every
// call; OnCall runs after the keeping, with the checks, the reactions and the throws, and then
// writes and answers what the instance says at that moment (an input may change it at any time).

using quorlongcnn_testing::ClientCall;
using quorlongcnn_testing::RequestCall;
using quorlongcnn_testing::StubCall;

FuzzStub::FuzzStub(World& world, int serial)
    : FakeStub({}, nullptr), Tracked(world), serial_(serial) {
  keeps_listener = Record().attach_keeps;
}

Instance& FuzzStub::Record() {
  return world_.instance(serial_);
}

FuzzStub::~FuzzStub() {
  Check(listener() == nullptr, "a stub was released while its proxy still lived");
  Record().stub = nullptr;
}

void FuzzStub::React(Reaction reaction) {
  world_.React(serial_, reaction);
}

void FuzzStub::ThrowIf(Callout callout) {
  Instance& record = Record();
  if (record.throws_at != callout) return;
  record.throws_at = Callout::kNone;
  throw Thrown{};
}

void FuzzStub::OnCall(StubCall& call) {
  const uint32_t* values = call.values;
  switch (call.operation) {
    case StubCall::kAttachListener:
      Attached(call);
      return;
    case StubCall::kDetachListener:
      Detached(call);
      return;
    case StubCall::kProbe: {
      const PartnerCall shielded;  // the module's allocations may fail, never this call's
      Instance& record = Record();
      Check(values[0] == record.handle && values[1] == 0, "Probe carries the handle and 0");
      Check(record.attach_calls == 0, "Probe comes before the proxy is built");
      ++record.probe_calls;
      ThrowIf(Callout::kProbe);
      call.answer = record.probe_answer;
      return;
    }
    case StubCall::kQueryFlag:
      Relayed(1, values[0], values[1], 0, 0);
      Check(call.flag != nullptr && !*call.flag, "the stub's flag is false on entry");
      break;
    case StubCall::kExchange:
      Relayed(0, values[0], values[1], values[2], values[3]);
      Check(call.out != nullptr && *call.out == 0, "the stub's output is 0 on entry");
      break;
    case StubCall::kStop:
      // The client's Stop, relayed; or the destruction's.
      if (!world_.TakeRelayedStop(serial_)) {
        Stopped(call);
        return;
      }
      Relayed(2, values[0], values[1], 0, 0);
      break;
    case StubCall::kSignal:
      Relayed(3, values[0], 0, 0, 0);
      break;
  }
  // A relayed client call: its reaction, then its throw, before the stub writes and answers.
  React(std::exchange(Record().on_stub_relay, Reaction::kNone));
  ThrowIf(Callout::kStubRelay);
  const Instance& record = Record();
  if (call.operation == StubCall::kQueryFlag && record.flag_writes) *call.flag = record.flag_value;
  if (call.operation == StubCall::kExchange) {
    if (record.exchange_writes) *call.out = record.exchange_output;
    call.answer = record.exchange_answer;
  }
  call.writes = false;
}

void FuzzStub::Attached(const StubCall& call) {
  const PartnerCall shielded;  // the module's allocations may fail, never this call's
  Instance& record = Record();
  Check(record.phase == Phase::kBuilding && record.attach_calls == 0,
        "AttachListener reaches a stub once, for the proxy just built");
  Check(record.set_inst_proxy_calls == 1 && record.get_key_calls == 1,
        "the proxy gives the client its sink and takes the key before it is attached");
  Check(call.values[0] == record.handle && call.id() == record.id,
        "AttachListener carries the creation's values");
  Check(call.listener != nullptr, "AttachListener carries the proxy");
  Check(call.runner == record.runner, "AttachListener carries the client's runner");
  ++record.attach_calls;
  if (record.attach_keeps) {
    record.stub_holds_listener = true;
  } else {
    unreferenced_ = call.listener;
  }
  runner_ = TaskRunnerRef(call.runner);
  record.proxy = static_cast<CQuorLongCnnInstanceProxy*>(call.listener);
  record.phase = Phase::kLive;
  React(std::exchange(record.on_attach, Reaction::kNone));
  // The creation has made every allocation of its own by now; what ending an unreferenced proxy
  // on the way out allocates (the destruction message) must not fail under a destructor.
  if (record.throws_at == Callout::kAttachListener) FailAllocation(0);
  ThrowIf(Callout::kAttachListener);
}

void FuzzStub::Detached(const StubCall& call) {
  Instance& record = Record();
  Check(record.phase == Phase::kUnbound,
        "DetachListener comes once, right after the destruction's Stop");
  Check(!record.stub_holds_listener, "a proxy was destroyed while its stub still held it");
  Check(call.values[0] == record.handle && call.id() == record.id,
        "DetachListener carries the proxy's current values");
  ++record.detach_calls;
  unreferenced_ = nullptr;
  record.phase = Phase::kDetaching;
  if (std::exchange(record.exchange_on_detach, false)) React(Reaction::kClientExchange);
  record.phase = Phase::kDetached;
}

void FuzzStub::Stopped(const StubCall& call) {
  Instance& record = Record();
  Check(world_.TakeDestroyMessage() == world_.LogsDestruction(),
        "a destruction builds its message first at minimum level 0 or below, and none above");
  Check(record.phase == Phase::kLive, "a proxy is destroyed once, and only after it was attached");
  Check(call.values[0] == record.handle && call.id() == record.id,
        "the destruction's Stop carries the proxy's current values");
  ++record.stops_at_destruction;
  record.phase = Phase::kStopping;
  if (std::exchange(record.exchange_on_stop, false)) React(Reaction::kClientExchange);
  record.phase = Phase::kUnbound;
}

void FuzzStub::Relayed(uint32_t kind, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Instance& record = Record();
  Check(SinkBound(record.phase), "a client call reached the stub after the sink was unbound");
  record.stub_log.push_back(Call{kind, {a, b, c, d}, nullptr});
}

void FuzzStub::LetGo() {
  Record().stub_holds_listener = false;
  LetGoOfListener();
}

void FuzzStub::TakeReference() {
  Check(unreferenced_ != nullptr, "a stub takes the reference it kept none of once");
  KeepListener(std::exchange(unreferenced_, nullptr));
  Record().stub_holds_listener = true;
}

// --- the client's event callback -------------------------------------------------------------
//
// The kit's RecordingEvtCallback keeps the sink (when the instance says so) and holds itself
// across every call; OnCall checks and reacts, then writes and answers what the instance says.

FuzzClient::FuzzClient(World& world, int serial)
    : RecordingEvtCallback({}, nullptr), Tracked(world), serial_(serial) {
  keeps_instance = Record().keeps_sink;
}

Instance& FuzzClient::Record() {
  return world_.instance(serial_);
}

FuzzClient::~FuzzClient() {
  Instance& record = Record();
  Check(record.phase == Phase::kBuilding || record.phase == Phase::kDetached ||
            record.phase == Phase::kAbandoned,
        "an event callback was released before its proxy was stopped and detached");
  record.client = nullptr;
  record.client_holds_sink = false;
  // The sink goes before the world forgets the client, as it did when the client held it itself.
  DropInstance();
}

void FuzzClient::React(Reaction reaction) {
  world_.React(serial_, reaction);
}

void FuzzClient::ThrowIf(Callout callout) {
  Instance& record = Record();
  if (record.throws_at != callout) return;
  record.throws_at = Callout::kNone;
  throw Thrown{};
}

void FuzzClient::Saw(uint32_t kind, uint32_t a, int32_t b, uint32_t c, uint32_t* pointer) {
  Record().client_log.push_back(Call{kind, {a, static_cast<uint32_t>(b), c, 0}, pointer});
}

void FuzzClient::OnCall(ClientCall& call) {
  const uint32_t* values = call.values;
  switch (call.operation) {
    case ClientCall::kSetInstProxy:
      Handed(call);
      return;
    case ClientCall::kGetKey:
      Asked(call);
      return;
    case ClientCall::kOnStateChanged: {
      Saw(1, values[0], call.id(), values[2], nullptr);
      Instance& record = Record();
      const uint32_t type = values[2];
      Check(type != 4 || record.closes == record.closes_before_event,
            "the owner hears of a state change of type 4 only after the client's relay returned");
      const bool replacing = type == 1 && std::exchange(record.replacing, false);
      React(std::exchange(record.on_event, Reaction::kNone));
      // A client that throws leaves the proxy as before the event: no new handle and id.
      ThrowIf(Callout::kEvent);
      // The proxy takes the new values as soon as this relay returns.
      if (replacing) {
        record.handle = record.new_handle;
        record.id = record.new_id;
      }
      return;
    }
    case ClientCall::kOnQuery:
      Saw(2, values[0], call.id(), 0, nullptr);
      break;
    case ClientCall::kOnCall1:
      Saw(3, values[0], call.id(), values[2], nullptr);
      break;
    case ClientCall::kOnCall2:
      Saw(4, values[0], call.id(), values[2], call.inout);
      break;
  }
  // A relayed event: its reaction, then its throw, before the client writes and answers.
  React(std::exchange(Record().on_event, Reaction::kNone));
  ThrowIf(Callout::kEvent);
  const Instance& record = Record();
  if (call.operation == ClientCall::kOnQuery) call.answer = record.query_answer;
  if (call.operation == ClientCall::kOnCall1) call.answer = record.call1_answer;
  if (call.operation == ClientCall::kOnCall2) {
    if (call.inout != nullptr) *call.inout = record.call2_writes;
    call.writes = false;
    call.answer = record.call2_answer;
  }
}

void FuzzClient::Handed(const ClientCall& call) {
  const PartnerCall shielded;  // the module's allocations may fail, never this call's
  Instance& record = Record();
  Check(record.phase == Phase::kBuilding && record.set_inst_proxy_calls == 0,
        "SetInstProxy reaches the client once, while the proxy is built");
  Check(call.instance != nullptr, "SetInstProxy carries the sink");
  ++record.set_inst_proxy_calls;
  if (record.keeps_sink) record.client_holds_sink = true;
  React(std::exchange(record.on_set_inst_proxy, Reaction::kNone));
  ThrowIf(Callout::kSetInstProxy);
}

void FuzzClient::Asked(ClientCall& call) {
  const PartnerCall shielded;  // the module's allocations may fail, never this call's
  Instance& record = Record();
  Check(record.set_inst_proxy_calls == 1 && record.get_key_calls == 0,
        "GetKey comes once, right after SetInstProxy");
  Check(call.key != nullptr && *call.key == 0, "the key is 0 on entry");
  ++record.get_key_calls;
  ThrowIf(Callout::kGetKey);
  if (record.writes_key) *call.key = record.key_written;
  call.writes = false;
}

void FuzzClient::DropSink() {
  Record().client_holds_sink = false;
  DropInstance();
}

// --- the host's service stub, the client's request callback, the host's runner ---------------

FuzzServiceStub::~FuzzServiceStub() {
  world_.Forget(*this);
}

bool FuzzServiceStub::SetRequestListener(VLongCnnRequestListener* listener) {
  const PartnerCall shielded;  // the module's allocations may fail, never this call's
  world_.SawRequestListener(*this, listener);
  if (std::exchange(throws_on_listener, false)) throw Thrown{};
  if (!accepts_listener) return false;
  listener_ = listener;
  return true;
}

bool FuzzServiceStub::CreateStub(uint32_t handle, uint32_t value, VLongCnnStub** stub) {
  const PartnerCall shielded;  // the module's allocations may fail, never this call's
  Instance& record = world_.Pending();
  Check(record.create_stub_calls == 0, "one CreateStub for each creation");
  Check(handle == record.handle && value == record.expected_stub_arg,
        "CreateStub carries the handle and the creation's stub value");
  Check(stub != nullptr && *stub == nullptr, "CreateStub's out-argument is null on entry");
  ++record.create_stub_calls;
  if (!yields_stubs) return false;
  FuzzStub* made = world_.MakeStub(record, host_keeps_stubs);
  made->AddRef();  // the caller's reference
  *stub = made;
  if (record.throws_at == Callout::kCreateStub) {
    record.throws_at = Callout::kNone;
    throw Thrown{};
  }
  return true;
}

FuzzRequestCallback::~FuzzRequestCallback() {
  world_.Forget(*this);
}

// The kit holds the callback across the call: the re-registration may drop every other reference.
void FuzzRequestCallback::OnCall(RequestCall& call) {
  world_.Delivered(index_, call.guid, call.values[0], call.values[1], call.values[2]);
  if (std::exchange(re_registers, false)) world_.ReRegisterFrom(index_);
  if (std::exchange(throws, false)) throw Thrown{};
  call.answer = answer;
}

FuzzRunner::~FuzzRunner() {
  world_.ForgetRunner(index_);
}

}  // namespace fuzz
