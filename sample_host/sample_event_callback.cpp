// SampleEventCallback: a client's answers to its instance's events, and its calls on the instance.
#include "sample_host/sample_event_callback.h"

namespace sample {

// Plays the client end of one connection and traces the calls in both directions. Events from the
// module open a client-party call in the trace and are answered on the spot, from the arguments or
// `key_`. The client's own calls open a module-party call and go through `instance_`, which
// SetInstProxy must fill first.
SampleEventCallback::SampleEventCallback(Trace& trace, int32_t key)
    : trace_(trace),
      name_(trace.Adopt(static_cast<VLongCnnEvtCallback*>(this), "events")),
      key_(key) {}

SampleEventCallback::~SampleEventCallback() {
  const Trace::Call call(trace_, Party::kClient, name_ + ".~VLongCnnEvtCallback()");
  // Handed over in the body, while `call` is still open; member destruction would come only after
  // `call` had ended.
  trace_.ReleaseModuleObject(instance_);
  trace_.Forget(static_cast<VLongCnnEvtCallback*>(this));
}

bool SampleEventCallback::SetInstProxy(VLongCnnInstProxy* proxy) {
  // Adopted first, because the call's text below needs the name.
  const std::string proxy_name = trace_.Adopt(proxy, "instProxy");
  Trace::Call call(trace_, Party::kClient, Op(name_, "SetInstProxy", proxy_name));
  instance_ = proxy;
  return call.Answer(true);
}

bool SampleEventCallback::GetKey(int32_t* key) {
  Trace::Call call(trace_, Party::kClient, Op(name_, "GetKey", "&key"));
  *key = key_;
  // Built after the write, so the trace shows the value the caller receives.
  call.Answer("true, key = " + std::to_string(*key));
  return true;
}

bool SampleEventCallback::OnStateChanged(uint32_t handle, int32_t id, uint32_t type) {
  Trace::Call call(trace_, Party::kClient, Op(name_, "OnStateChanged", handle, id, type));
  return call.Answer(true);
}

bool SampleEventCallback::OnQuery(uint32_t handle, int32_t id) {
  Trace::Call call(trace_, Party::kClient, Op(name_, "OnQuery", handle, id));
  // This client is always ready for the instance it asked for.
  return call.Answer(true);
}

bool SampleEventCallback::OnCall1(uint32_t handle, int32_t id, uint32_t value) {
  Trace::Call call(trace_, Party::kClient, Op(name_, "OnCall1", handle, id, value));
  // This client takes only non-zero values.
  return call.Answer(value != 0);
}

bool SampleEventCallback::OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) {
  // This text is built before the addition and the answer's after it: with inout = 5 and value = 3
  // the trace shows 5, then 8. The unsigned sum wraps on overflow.
  Trace::Call call(trace_, Party::kClient,
                   Op(name_, "OnCall2", handle, id, value, "inout = " + std::to_string(*inout)));
  *inout += value;
  call.Answer("true, inout = " + std::to_string(*inout));
  return true;
}

// Before SetInstProxy there is no instance to call: the client's calls answer false.
bool SampleEventCallback::Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t* value) {
  if (!instance_) return false;
  Trace::Call call(
      trace_, Party::kModule,
      Op(trace_.Name(instance_.get()), "Exchange", a, b, c, "value = " + std::to_string(*value)));
  // Kept in a local because the answer's text must read `*value` after the call, which may have
  // changed it.
  const bool answer = instance_->Exchange(a, b, c, value);
  call.Answer(std::string(BoolText(answer)) + ", value = " + std::to_string(*value));
  return answer;
}

bool SampleEventCallback::QueryFlag(uint32_t a, uint32_t b) {
  if (!instance_) return false;
  Trace::Call call(trace_, Party::kModule, Op(trace_.Name(instance_.get()), "QueryFlag", a, b));
  // `call` is already open when QueryFlag runs, so whatever that traces comes between the call and
  // its answer.
  return call.Answer(instance_->QueryFlag(a, b));
}

// `id` is unsigned here but signed in the events: an id of -1 is passed as 4294967295.
bool SampleEventCallback::Stop(uint32_t handle, uint32_t id, uint32_t c, uint32_t d) {
  if (!instance_) return false;
  Trace::Call call(trace_, Party::kModule,
                   Op(trace_.Name(instance_.get()), "Stop", handle, id, c, d));
  return call.Answer(instance_->Stop(handle, id, c, d));
}

bool SampleEventCallback::Signal(uint32_t value) {
  if (!instance_) return false;
  Trace::Call call(trace_, Party::kModule, Op(trace_.Name(instance_.get()), "Signal", value));
  return call.Answer(instance_->Signal(value));
}

}  // namespace sample
