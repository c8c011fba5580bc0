/*
 * Takes each incoming call through the same steps: record it, keep what is to be remembered, pack
 * the arguments and configured answer into a local struct, let OnCall inspect or change that
 * struct, then write any output and answer from it. Event calls share Deliver for the middle part.
 * Destruction is recorded too, so a trace shows when it fell among the calls.
 */
#include "testing_kit/recording_client.h"

#include <utility>

namespace quorlongcnn_testing {

RecordingRequestCallback::~RecordingRequestCallback() {
  writer_.Record("~RecordingRequestCallback");
}

bool RecordingRequestCallback::OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) {
  writer_.Record("OnBeRequested", guid.data1, a, b, c);
  last_guid = guid;
  last_a = a;
  last_b = b;
  last_c = c;
  ++requests;
  // Copies `answer` now, so an OnCall that sets the field changes only later requests; to change
  // this one it sets call.answer.
  RequestCall call{guid, {a, b, c}, answer};
  const RefPtr<RecordingRequestCallback> self(this);  // OnCall may let go of every other reference
  OnCall(call);
  return call.answer;
}

void RecordingRequestCallback::OnCall(RequestCall&) {}

RecordingEvtCallback::~RecordingEvtCallback() {
  writer_.Record("~RecordingEvtCallback");
}

namespace {

// Keeps the bit pattern, so ClientCall::id() gets a negative id back: -1 travels as 0xFFFFFFFF.
uint32_t Bits(int32_t id) {
  return static_cast<uint32_t>(id);
}

}  // namespace

void RecordingEvtCallback::OnCall(ClientCall&) {}

// `self` is released on return and may have been the last reference, so callers must use only
// locals and arguments afterwards, no members.
void RecordingEvtCallback::Deliver(ClientCall& call, const std::function<void()>& during) {
  const RefPtr<RecordingEvtCallback> self(
      this);  // OnCall or `during` may let go of every other one
  OnCall(call);
  if (during) during();
}

bool RecordingEvtCallback::SetInstProxy(VLongCnnInstProxy* proxy) {
  writer_.Record("SetInstProxy", proxy != nullptr ? "instance" : "null");
  // A null proxy also replaces, and so releases, the instance kept before.
  if (keeps_instance) instance_ = proxy;
  ClientCall call{ClientCall::kSetInstProxy, {}, true};
  call.instance = proxy;
  Deliver(call, during_set_inst_proxy);
  return call.answer;
}

// An output is read before the call is delivered: the callback may be gone once it returns.
bool RecordingEvtCallback::GetKey(int32_t* key_out) {
  writer_.Record("GetKey");
  ClientCall call{ClientCall::kGetKey, {}, true, writes_key};
  call.key = key_out;
  const int32_t value = key;
  Deliver(call, nullptr);
  if (call.writes) *key_out = value;
  return call.answer;
}

bool RecordingEvtCallback::OnStateChanged(uint32_t handle, int32_t id, uint32_t type) {
  writer_.Record("OnStateChanged", handle, id, type);
  ClientCall call{ClientCall::kOnStateChanged, {handle, Bits(id), type}, true};
  std::function<void()> during;
  // Wrapped only when set: Deliver then skips an empty `during`, whereas calling an empty
  // std::function throws.
  if (during_state_changed) during = [this, type] { during_state_changed(type); };
  Deliver(call, during);
  return call.answer;
}

bool RecordingEvtCallback::OnQuery(uint32_t handle, int32_t id) {
  writer_.Record("OnQuery", handle, id);
  ClientCall call{ClientCall::kOnQuery, {handle, Bits(id)}, query_answer};
  Deliver(call, nullptr);
  return call.answer;
}

bool RecordingEvtCallback::OnCall1(uint32_t handle, int32_t id, uint32_t value) {
  writer_.Record("OnCall1", handle, id, value);
  ClientCall call{ClientCall::kOnCall1, {handle, Bits(id), value}, call1_answer};
  Deliver(call, nullptr);
  return call.answer;
}

bool RecordingEvtCallback::OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) {
  writer_.Record("OnCall2", handle, id, value, inout != nullptr ? *inout : 0u);
  // `writes` starts false for a null inout, which keeps the write below from dereferencing it.
  ClientCall call{ClientCall::kOnCall2, {handle, Bits(id), value}, call2_answer, inout != nullptr};
  call.inout = inout;
  const uint32_t written = call2_writes;
  Deliver(call, nullptr);
  if (call.writes) *inout = written;
  return call.answer;
}

}  // namespace quorlongcnn_testing
