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
  return answer;
}

RecordingEvtCallback::~RecordingEvtCallback() {
  writer_.Record("~RecordingEvtCallback");
}

void RecordingEvtCallback::OnCall(ClientCall&) {}

bool RecordingEvtCallback::SetInstProxy(VLongCnnInstProxy* proxy) {
  const RefPtr<RecordingEvtCallback> self(this);  // OnCall or a hook may let go of every other one
  writer_.Record("SetInstProxy", proxy != nullptr ? "instance" : "null");
  if (keeps_instance) instance_ = proxy;
  ClientCall call{ClientCall::kSetInstProxy, {}, true};
  call.instance = proxy;
  OnCall(call);
  if (during_set_inst_proxy) during_set_inst_proxy();
  return call.answer;
}

bool RecordingEvtCallback::GetKey(int32_t* key_out) {
  const RefPtr<RecordingEvtCallback> self(this);
  writer_.Record("GetKey");
  ClientCall call{ClientCall::kGetKey, {}, true, writes_key};
  call.key = key_out;
  OnCall(call);
  if (call.writes) *key_out = key;
  return call.answer;
}

bool RecordingEvtCallback::OnStateChanged(uint32_t handle, int32_t id, uint32_t type) {
  const RefPtr<RecordingEvtCallback> self(this);
  writer_.Record("OnStateChanged", handle, id, type);
  ClientCall call{ClientCall::kOnStateChanged, {handle, static_cast<uint32_t>(id), type}, true};
  OnCall(call);
  if (during_state_changed) during_state_changed(type);
  return call.answer;
}

bool RecordingEvtCallback::OnQuery(uint32_t handle, int32_t id) {
  const RefPtr<RecordingEvtCallback> self(this);
  writer_.Record("OnQuery", handle, id);
  ClientCall call{ClientCall::kOnQuery, {handle, static_cast<uint32_t>(id)}, query_answer};
  OnCall(call);
  return call.answer;
}

bool RecordingEvtCallback::OnCall1(uint32_t handle, int32_t id, uint32_t value) {
  const RefPtr<RecordingEvtCallback> self(this);
  writer_.Record("OnCall1", handle, id, value);
  ClientCall call{ClientCall::kOnCall1, {handle, static_cast<uint32_t>(id), value}, call1_answer};
  OnCall(call);
  return call.answer;
}

bool RecordingEvtCallback::OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) {
  const RefPtr<RecordingEvtCallback> self(this);
  writer_.Record("OnCall2", handle, id, value, inout != nullptr ? *inout : 0u);
  ClientCall call{ClientCall::kOnCall2, {handle, static_cast<uint32_t>(id), value}, call2_answer,
                  inout != nullptr};
  call.inout = inout;
  OnCall(call);
  if (call.writes) *inout = call2_writes;
  return call.answer;
}

}  // namespace quorlongcnn_testing
