/*
 * Plays the client's side for tests: each callback writes its trace line first, then runs a hook,
 * stores what it was handed or fills an output, and answers last. Hooks therefore see their own
 * call already traced.
 */
#include "testing_kit/recording_client.h"

#include <utility>

namespace quorlongcnn_testing {

RecordingRequestCallback::~RecordingRequestCallback() {
  writer_.Record("~RecordingRequestCallback");
}

bool RecordingRequestCallback::OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) {
  // Only data1 of the identifier reaches the trace; compare last_guid to check the whole of it.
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

bool RecordingEvtCallback::SetInstProxy(VLongCnnInstProxy* proxy) {
  writer_.Record("SetInstProxy", proxy != nullptr ? "instance" : "null");
  if (keeps_instance) instance_ = proxy;
  // A kept instance is stored by now, so the hook can already call through instance().
  if (during_set_inst_proxy) during_set_inst_proxy();
  return true;
}

bool RecordingEvtCallback::GetKey(int32_t* key_out) {
  writer_.Record("GetKey");
  if (writes_key) *key_out = key;
  return true;
}

bool RecordingEvtCallback::OnStateChanged(uint32_t handle, int32_t id, uint32_t type) {
  writer_.Record("OnStateChanged", handle, id, type);
  if (during_state_changed) during_state_changed(type);
  return true;
}

bool RecordingEvtCallback::OnQuery(uint32_t handle, int32_t id) {
  writer_.Record("OnQuery", handle, id);
  return query_answer;
}

bool RecordingEvtCallback::OnCall1(uint32_t handle, int32_t id, uint32_t value) {
  writer_.Record("OnCall1", handle, id, value);
  return call1_answer;
}

bool RecordingEvtCallback::OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) {
  // Traced before the overwrite: with 5 coming in and call2_writes 9, the line ends in 5 and the
  // caller reads 9. A null is traced as 0.
  writer_.Record("OnCall2", handle, id, value, inout != nullptr ? *inout : 0u);
  if (inout != nullptr) *inout = call2_writes;
  return call2_answer;
}

}  // namespace quorlongcnn_testing
