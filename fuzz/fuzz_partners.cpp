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

Instance& FuzzStub::Record() {
  return world_.instance(serial_);
}

FuzzStub::~FuzzStub() {
  Check(!listener_, "a stub was released while its proxy still lived");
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

bool FuzzStub::AttachListener(uint32_t handle, int32_t id, VLongCnnListener* listener,
                              TaskRunnerRef runner) {
  const PartnerCall shielded;       // the module's allocations may fail, never this call's
  const Held<FuzzStub> self(this);  // a reaction may drop every other reference
  Instance& record = Record();
  Check(record.phase == Phase::kBuilding && record.attach_calls == 0,
        "AttachListener reaches a stub once, for the proxy just built");
  Check(record.set_inst_proxy_calls == 1 && record.get_key_calls == 1,
        "the proxy gives the client its sink and takes the key before it is attached");
  Check(handle == record.handle && id == record.id, "AttachListener carries the creation's values");
  Check(listener != nullptr, "AttachListener carries the proxy");
  Check(runner.get() == record.runner, "AttachListener carries the client's runner");
  ++record.attach_calls;
  if (record.attach_keeps) {
    listener_ = listener;
    record.stub_holds_listener = true;
  } else {
    unreferenced_ = listener;
  }
  runner_ = runner;
  record.proxy = static_cast<CQuorLongCnnInstanceProxy*>(listener);
  record.phase = Phase::kLive;
  React(std::exchange(record.on_attach, Reaction::kNone));
  // The creation has made every allocation of its own by now; what ending an unreferenced proxy
  // on the way out allocates (the destruction message) must not fail under a destructor.
  if (record.throws_at == Callout::kAttachListener) FailAllocation(0);
  ThrowIf(Callout::kAttachListener);
  return true;
}

bool FuzzStub::DetachListener(uint32_t handle, int32_t id) {
  const Held<FuzzStub> self(this);  // a reaction may drop every other reference
  Instance& record = Record();
  Check(record.phase == Phase::kUnbound,
        "DetachListener comes once, right after the destruction's Stop");
  Check(!record.stub_holds_listener, "a proxy was destroyed while its stub still held it");
  Check(handle == record.handle && id == record.id,
        "DetachListener carries the proxy's current values");
  ++record.detach_calls;
  unreferenced_ = nullptr;
  record.phase = Phase::kDetaching;
  if (std::exchange(record.exchange_on_detach, false)) React(Reaction::kClientExchange);
  record.phase = Phase::kDetached;
  return true;
}

bool FuzzStub::Probe(uint32_t handle, uint32_t value) {
  const PartnerCall shielded;  // the module's allocations may fail, never this call's
  Instance& record = Record();
  Check(handle == record.handle && value == 0, "Probe carries the handle and 0");
  Check(record.attach_calls == 0, "Probe comes before the proxy is built");
  ++record.probe_calls;
  ThrowIf(Callout::kProbe);
  return record.probe_answer;
}

void FuzzStub::Relayed(uint32_t kind, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Instance& record = Record();
  Check(SinkBound(record.phase), "a client call reached the stub after the sink was unbound");
  record.stub_log.push_back(Call{kind, {a, b, c, d}, nullptr});
}

bool FuzzStub::QueryFlag(uint32_t a, uint32_t b, bool* flag) {
  const Held<FuzzStub> self(this);  // a reaction may drop every other reference
  Relayed(1, a, b, 0, 0);
  Check(flag != nullptr && !*flag, "the stub's flag is false on entry");
  Instance& record = Record();
  React(std::exchange(record.on_stub_relay, Reaction::kNone));
  ThrowIf(Callout::kStubRelay);
  if (record.flag_writes) *flag = record.flag_value;
  return true;
}

bool FuzzStub::Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t in, uint32_t* out) {
  const Held<FuzzStub> self(this);  // a reaction may drop every other reference
  Relayed(0, a, b, c, in);
  Check(out != nullptr && *out == 0, "the stub's output is 0 on entry");
  Instance& record = Record();
  React(std::exchange(record.on_stub_relay, Reaction::kNone));
  ThrowIf(Callout::kStubRelay);
  if (record.exchange_writes) *out = record.exchange_output;
  return record.exchange_answer;
}

bool FuzzStub::Stop(uint32_t handle, int32_t id) {
  const Held<FuzzStub> self(this);  // a reaction may drop every other reference
  Instance& record = Record();
  if (world_.TakeRelayedStop(serial_)) {
    // The client's Stop, relayed.
    Relayed(2, handle, static_cast<uint32_t>(id), 0, 0);
    React(std::exchange(record.on_stub_relay, Reaction::kNone));
    ThrowIf(Callout::kStubRelay);
    return true;
  }
  Check(world_.TakeDestroyMessage() == world_.LogsDestruction(),
        "a destruction builds its message first at minimum level 0 or below, and none above");
  Check(record.phase == Phase::kLive, "a proxy is destroyed once, and only after it was attached");
  Check(handle == record.handle && id == record.id,
        "the destruction's Stop carries the proxy's current values");
  ++record.stops_at_destruction;
  record.phase = Phase::kStopping;
  if (std::exchange(record.exchange_on_stop, false)) React(Reaction::kClientExchange);
  record.phase = Phase::kUnbound;
  return true;
}

bool FuzzStub::Signal(uint32_t value) {
  const Held<FuzzStub> self(this);  // a reaction may drop every other reference
  Relayed(3, value, 0, 0, 0);
  React(std::exchange(Record().on_stub_relay, Reaction::kNone));
  ThrowIf(Callout::kStubRelay);
  return true;
}

void FuzzStub::LetGo() {
  Record().stub_holds_listener = false;
  listener_.reset();
}

void FuzzStub::TakeReference() {
  Check(unreferenced_ != nullptr, "a stub takes the reference it kept none of once");
  listener_ = std::exchange(unreferenced_, nullptr);
  Record().stub_holds_listener = true;
}

// --- the client's event callback -------------------------------------------------------------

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

bool FuzzClient::SetInstProxy(VLongCnnInstProxy* proxy) {
  const PartnerCall shielded;         // the module's allocations may fail, never this call's
  const Held<FuzzClient> self(this);  // a reaction may drop every other reference
  Instance& record = Record();
  Check(record.phase == Phase::kBuilding && record.set_inst_proxy_calls == 0,
        "SetInstProxy reaches the client once, while the proxy is built");
  Check(proxy != nullptr, "SetInstProxy carries the sink");
  ++record.set_inst_proxy_calls;
  if (record.keeps_sink) {
    sink_ = proxy;
    record.client_holds_sink = true;
  }
  React(std::exchange(record.on_set_inst_proxy, Reaction::kNone));
  ThrowIf(Callout::kSetInstProxy);
  return true;
}

bool FuzzClient::GetKey(int32_t* key) {
  const PartnerCall shielded;  // the module's allocations may fail, never this call's
  Instance& record = Record();
  Check(record.set_inst_proxy_calls == 1 && record.get_key_calls == 0,
        "GetKey comes once, right after SetInstProxy");
  Check(key != nullptr && *key == 0, "the key is 0 on entry");
  ++record.get_key_calls;
  ThrowIf(Callout::kGetKey);
  if (record.writes_key) *key = record.key_written;
  return true;
}

bool FuzzClient::OnStateChanged(uint32_t handle, int32_t id, uint32_t type) {
  const Held<FuzzClient> self(this);  // a reaction may drop every other reference
  Saw(1, handle, id, type, nullptr);
  Instance& record = Record();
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
  return true;
}

bool FuzzClient::OnQuery(uint32_t handle, int32_t id) {
  const Held<FuzzClient> self(this);  // a reaction may drop every other reference
  Saw(2, handle, id, 0, nullptr);
  React(std::exchange(Record().on_event, Reaction::kNone));
  ThrowIf(Callout::kEvent);
  return Record().query_answer;
}

bool FuzzClient::OnCall1(uint32_t handle, int32_t id, uint32_t value) {
  const Held<FuzzClient> self(this);  // a reaction may drop every other reference
  Saw(3, handle, id, value, nullptr);
  React(std::exchange(Record().on_event, Reaction::kNone));
  ThrowIf(Callout::kEvent);
  return Record().call1_answer;
}

bool FuzzClient::OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) {
  const Held<FuzzClient> self(this);  // a reaction may drop every other reference
  Saw(4, handle, id, value, inout);
  React(std::exchange(Record().on_event, Reaction::kNone));
  ThrowIf(Callout::kEvent);
  if (inout != nullptr) *inout = Record().call2_writes;
  return Record().call2_answer;
}

void FuzzClient::DropSink() {
  Record().client_holds_sink = false;
  sink_.reset();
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

bool FuzzRequestCallback::OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) {
  world_.Delivered(index_, guid, a, b, c);
  const Held<FuzzRequestCallback> self(this);  // the re-registration may drop every other one
  if (std::exchange(re_registers, false)) world_.ReRegisterFrom(index_);
  if (std::exchange(throws, false)) throw Thrown{};
  return answer;
}

FuzzRunner::~FuzzRunner() {
  world_.ForgetRunner(index_);
}

}  // namespace fuzz
