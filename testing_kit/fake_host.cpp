/*
 * Plays the host's side of the module's boundary for tests. A call into a stub is written to the
 * trace, packed into a StubCall with its preset answer, and passed through Deliver, where OnCall
 * and an optional function of the test can act before the answer is returned. The Fire and Request
 * methods go the other way, into the listener that was kept earlier, and return false when there
 * is none. The service stub keeps a reference to each stub it makes, so a test can still reach it
 * after the caller lets go.
 */
#include "testing_kit/fake_host.h"

#include <utility>

namespace quorlongcnn_testing {

FakeStub::~FakeStub() {
  writer_.Record("~FakeStub");
}

namespace {

// Lets a signed id share the unsigned argument list with the handle; -1 becomes 4294967295.
uint32_t Bits(int32_t id) {
  return static_cast<uint32_t>(id);
}

}  // namespace

void FakeStub::OnCall(StubCall&) {}

// OnCall goes first, so `during` runs after any change it made to the call. Once `self` goes the
// stub may be destroyed, which is why callers use only their locals afterwards.
void FakeStub::Deliver(StubCall& call, const std::function<void()>& during) {
  const RefPtr<FakeStub> self(this);  // OnCall or `during` may let go of every other reference
  OnCall(call);
  if (during) during();
}

bool FakeStub::AttachListener(uint32_t handle, int32_t id, VLongCnnListener* listener,
                              TaskRunnerRef runner) {
  writer_.Record("AttachListener", handle, id, listener != nullptr ? "listener" : "null",
                 runner.get() != nullptr ? "runner" : "no runner");
  attached_runner_ = runner.get();
  // Stored before the call is delivered, so during_attach can already fire events at the new
  // listener, even if the answer will be false.
  if (keeps_listener) listener_ = listener;
  if (keeps_runner) kept_runner_ = runner;
  StubCall call{StubCall::kAttachListener, {handle, Bits(id)}, attach_answer};
  call.listener = listener;
  call.runner = runner.get();
  Deliver(call, during_attach);
  return call.answer;
}

// Does not itself drop the kept listener; LetGoOfListener does that. Events can therefore still be
// fired after a detach.
bool FakeStub::DetachListener(uint32_t handle, int32_t id) {
  writer_.Record("DetachListener", handle, id);
  StubCall call{StubCall::kDetachListener, {handle, Bits(id)}, true};
  Deliver(call, during_detach);
  return call.answer;
}

bool FakeStub::Probe(uint32_t handle, uint32_t value) {
  writer_.Record("Probe", handle, value);
  StubCall call{StubCall::kProbe, {handle, value}, probe_answer};
  Deliver(call, nullptr);
  return call.answer;
}

// The output is read before the call is delivered: the stub may be gone once it returns.
bool FakeStub::QueryFlag(uint32_t a, uint32_t b, bool* flag) {
  writer_.Record("QueryFlag", a, b);
  StubCall call{StubCall::kQueryFlag, {a, b}, true, query_flag_writes};
  call.flag = flag;
  const bool value = query_flag_value;
  Deliver(call, nullptr);
  // OnCall can turn the write on or off through call.writes, but the value is the one preset
  // before delivery. When it is off, the caller's variable stays untouched.
  if (call.writes) *flag = value;
  return call.answer;
}

bool FakeStub::Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t in, uint32_t* out) {
  writer_.Record("Exchange", a, b, c, in);
  StubCall call{StubCall::kExchange, {a, b, c, in}, exchange_answer, exchange_writes_output};
  call.out = out;
  const uint32_t value = exchange_output;
  Deliver(call, nullptr);
  if (call.writes) *out = value;
  return call.answer;
}

bool FakeStub::Stop(uint32_t handle, int32_t id) {
  writer_.Record("Stop", handle, id);
  StubCall call{StubCall::kStop, {handle, Bits(id)}, true};
  Deliver(call, during_stop);
  return call.answer;
}

bool FakeStub::Signal(uint32_t value) {
  writer_.Record("Signal", value);
  StubCall call{StubCall::kSignal, {value}, true};
  Deliver(call, nullptr);
  return call.answer;
}

// False means either that the listener refused or that none is kept; the same holds for the other
// Fire methods.
bool FakeStub::FireStateChanged(uint32_t handle, int32_t id, uint32_t type) {
  return listener_ && listener_->OnStateChanged(handle, id, type);
}

bool FakeStub::FireQuery(uint32_t handle, int32_t id) {
  return listener_ && listener_->OnQuery(handle, id);
}

bool FakeStub::FireCall1(uint32_t handle, int32_t id, uint32_t value) {
  return listener_ && listener_->OnCall1(handle, id, value);
}

bool FakeStub::FireCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) {
  return listener_ && listener_->OnCall2(handle, id, value, inout);
}

bool FakeStub::FireDisconnect() {
  return listener_ && listener_->OnDisconnectLongCnn();
}

void FakeStub::LetGoOfListener() {
  listener_.reset();
}

FakeServiceStub::~FakeServiceStub() {
  writer_.Record("~FakeServiceStub");
  // A host that goes away lets go of its instances first; each listener holds its stub, so the
  // stubs can only die once their listeners are gone.
  for (const RefPtr<FakeStub>& stub : stubs_) stub->LetGoOfListener();
}

bool FakeServiceStub::SetRequestListener(VLongCnnRequestListener* listener) {
  writer_.Record("SetRequestListener", listener != nullptr ? "listener" : "null");
  // A refusal leaves the earlier listener in place, while an accepted null clears it.
  if (!accepts_listener) return false;
  listener_ = listener;
  return true;
}

// Names count from the stubs made so far, so the first is "stub1". configure_stub runs before the
// caller gets the stub, so its preset answers are ready for the first call. When yields_stubs is
// false, *stub is not written.
bool FakeServiceStub::CreateStub(uint32_t handle, uint32_t value, VLongCnnStub** stub) {
  writer_.Record("CreateStub", handle, value);
  if (!yields_stubs) return false;
  RefPtr<FakeStub> made(new FakeStub("stub" + std::to_string(stubs_.size() + 1), writer_.trace()));
  if (configure_stub) configure_stub(*made);
  stubs_.push_back(made);
  // The out-argument carries one reference of its own for the caller.
  made->AddRef();
  *stub = made.get();
  // `made` gives up its reference here, leaving two: one in stubs_ and one for the caller to
  // release.
  return true;
}

bool FakeServiceStub::Request(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) {
  return listener_ && listener_->OnRequest(guid, a, b, c);
}

bool FakeServiceStub::RequestAux(uint32_t a, uint32_t b, uint32_t c) {
  return listener_ && listener_->OnRequestAux(a, b, c);
}

}  // namespace quorlongcnn_testing
