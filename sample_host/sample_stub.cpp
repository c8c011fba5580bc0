// SampleStub: what a host's per-instance stub does with each call, and how it reports events.
#include "sample_host/sample_stub.h"

#include <utility>

#include "sample_host/sample_service_stub.h"

namespace sample {

SampleStub::SampleStub(Trace& trace, SampleServiceStub& host, uint32_t handle, bool reachable)
    : trace_(trace),
      host_(host),
      name_(trace.Adopt(static_cast<VLongCnnStub*>(this), "stub")),
      handle_(handle),
      reachable_(reachable) {}

SampleStub::~SampleStub() {
  const Trace::Call call(trace_, Party::kHost, name_ + ".~VLongCnnStub()");
  trace_.ReleaseModuleObject(listener_);
  trace_.Forget(static_cast<VLongCnnStub*>(this));
}

bool SampleStub::AttachListener(uint32_t handle, int32_t id, VLongCnnListener* listener,
                                TaskRunnerRef runner) {
  // Each attach brings a new instance proxy, even at an address an old one had.
  const std::string listener_name = trace_.Adopt(listener, "proxy");
  Trace::Call call(
      trace_, Party::kHost,
      Op(name_, "AttachListener", handle, id, listener_name, trace_.Name(runner.get())));
  // The listener is lent for the call: keeping it means taking a reference of our own.
  listener_ = listener;
  runner_ = runner;
  host_.Opened(this);
  return call.Answer(true);
}

bool SampleStub::DetachListener(uint32_t handle, int32_t id) {
  Trace::Call call(trace_, Party::kHost, Op(name_, "DetachListener", handle, id));
  // Only the module's proxy calls this, while it is being destroyed: the reference that kept it
  // alive is already gone, so there is no listener left to release, only the runner.
  runner_ = TaskRunnerRef();
  return call.Answer(true);
}

bool SampleStub::Probe(uint32_t handle, uint32_t value) {
  Trace::Call call(trace_, Party::kHost, Op(name_, "Probe", handle, value));
  return call.Answer(reachable_);
}

bool SampleStub::QueryFlag(uint32_t a, uint32_t b, bool* flag) {
  Trace::Call call(trace_, Party::kHost, Op(name_, "QueryFlag", a, b, "&flag"));
  // This host's flag: whether the first value is below the second.
  *flag = a < b;
  call.Answer(std::string("true, flag = ") + BoolText(*flag));
  return true;
}

bool SampleStub::Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t in, uint32_t* out) {
  Trace::Call call(trace_, Party::kHost, Op(name_, "Exchange", a, b, c, in, "&out"));
  *out = in + a + b + c;
  call.Answer("true, out = " + std::to_string(*out));
  return true;
}

bool SampleStub::Stop(uint32_t handle, int32_t id) {
  Trace::Call call(trace_, Party::kHost, Op(name_, "Stop", handle, id));
  return call.Answer(true);
}

bool SampleStub::Signal(uint32_t value) {
  Trace::Call call(trace_, Party::kHost, Op(name_, "Signal", value));
  return call.Answer(true);
}

// A stub that holds no listener has nobody to tell: it reports nothing and answers false.
bool SampleStub::ReportStateChanged(uint32_t handle, int32_t id, uint32_t type) {
  if (!listener_) return false;
  Trace::Call call(trace_, Party::kModule,
                   Op(trace_.Name(listener_.get()), "OnStateChanged", handle, id, type));
  return call.Answer(listener_->OnStateChanged(handle, id, type));
}

bool SampleStub::ReportQuery(uint32_t handle, int32_t id) {
  if (!listener_) return false;
  Trace::Call call(trace_, Party::kModule, Op(trace_.Name(listener_.get()), "OnQuery", handle, id));
  return call.Answer(listener_->OnQuery(handle, id));
}

bool SampleStub::ReportCall1(uint32_t handle, int32_t id, uint32_t value) {
  if (!listener_) return false;
  Trace::Call call(trace_, Party::kModule,
                   Op(trace_.Name(listener_.get()), "OnCall1", handle, id, value));
  return call.Answer(listener_->OnCall1(handle, id, value));
}

bool SampleStub::ReportCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) {
  if (!listener_) return false;
  Trace::Call call(trace_, Party::kModule,
                   Op(trace_.Name(listener_.get()), "OnCall2", handle, id, value,
                      "inout = " + std::to_string(*inout)));
  const bool answer = listener_->OnCall2(handle, id, value, inout);
  call.Answer(std::string(BoolText(answer)) + ", inout = " + std::to_string(*inout));
  return answer;
}

}  // namespace sample
