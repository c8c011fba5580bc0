// SampleStub: what a host's per-instance stub does with each call, and how it reports events.
#include "sample_host/sample_stub.h"

#include <utility>

#include "sample_host/sample_service_stub.h"

namespace sample {

SampleStub::SampleStub(Trace& trace, SampleServiceStub& host, uint32_t handle, bool reachable)
    : FakeStub({}, nullptr),
      trace_(trace),
      host_(host),
      name_(trace.Adopt(static_cast<VLongCnnStub*>(this), "stub")),
      handle_(handle) {
  probe_answer = reachable;
}

SampleStub::~SampleStub() {
  const Trace::Call call(trace_, Party::kHost, name_ + ".~VLongCnnStub()");
  trace_.ReleaseModuleObject(TakeListener());
  trace_.Forget(static_cast<VLongCnnStub*>(this));
}

void SampleStub::OnCall(kit::StubCall& call) {
  const uint32_t* values = call.values;
  switch (call.operation) {
    case kit::StubCall::kAttachListener: {
      // Each attach brings a new instance proxy, even at an address an old one had. The listener
      // is lent for the call: the fake has kept it with a reference of our own.
      const std::string listener_name = trace_.Adopt(call.listener, "proxy");
      Trace::Call traced(trace_, Party::kHost,
                         kit::Call(name_, "AttachListener", values[0], call.id(), listener_name,
                                   trace_.Name(call.runner)));
      runner_ = TaskRunnerRef(call.runner);
      host_.Opened(this);
      traced.Answer(call.answer);
      return;
    }
    case kit::StubCall::kDetachListener: {
      Trace::Call traced(trace_, Party::kHost,
                         kit::Call(name_, "DetachListener", values[0], call.id()));
      // Only the module's proxy calls this, while it is being destroyed: the reference that kept
      // it alive is already gone, so there is no listener left to release, only the runner.
      runner_ = TaskRunnerRef();
      traced.Answer(call.answer);
      return;
    }
    case kit::StubCall::kProbe: {
      Trace::Call traced(trace_, Party::kHost, kit::Call(name_, "Probe", values[0], values[1]));
      traced.Answer(call.answer);
      return;
    }
    case kit::StubCall::kQueryFlag: {
      Trace::Call traced(trace_, Party::kHost,
                         kit::Call(name_, "QueryFlag", values[0], values[1], "&flag"));
      // This host's flag: whether the first value is below the second.
      *call.flag = values[0] < values[1];
      call.writes = false;
      traced.Answer(std::string("true, flag = ") + BoolText(*call.flag));
      call.answer = true;
      return;
    }
    case kit::StubCall::kExchange: {
      Trace::Call traced(
          trace_, Party::kHost,
          kit::Call(name_, "Exchange", values[0], values[1], values[2], values[3], "&out"));
      *call.out = values[3] + values[0] + values[1] + values[2];
      call.writes = false;
      traced.Answer("true, out = " + std::to_string(*call.out));
      call.answer = true;
      return;
    }
    case kit::StubCall::kStop: {
      Trace::Call traced(trace_, Party::kHost, kit::Call(name_, "Stop", values[0], call.id()));
      traced.Answer(call.answer);
      return;
    }
    case kit::StubCall::kSignal: {
      Trace::Call traced(trace_, Party::kHost, kit::Call(name_, "Signal", values[0]));
      traced.Answer(call.answer);
      return;
    }
  }
}

// A stub that holds no listener has nobody to tell: it reports nothing and answers false.
bool SampleStub::ReportStateChanged(uint32_t handle, int32_t id, uint32_t type) {
  if (listener() == nullptr) return false;
  Trace::Call call(trace_, Party::kModule,
                   kit::Call(trace_.Name(listener()), "OnStateChanged", handle, id, type));
  return call.Answer(FireStateChanged(handle, id, type));
}

bool SampleStub::ReportQuery(uint32_t handle, int32_t id) {
  if (listener() == nullptr) return false;
  Trace::Call call(trace_, Party::kModule,
                   kit::Call(trace_.Name(listener()), "OnQuery", handle, id));
  return call.Answer(FireQuery(handle, id));
}

bool SampleStub::ReportCall1(uint32_t handle, int32_t id, uint32_t value) {
  if (listener() == nullptr) return false;
  Trace::Call call(trace_, Party::kModule,
                   kit::Call(trace_.Name(listener()), "OnCall1", handle, id, value));
  return call.Answer(FireCall1(handle, id, value));
}

bool SampleStub::ReportCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) {
  if (listener() == nullptr) return false;
  Trace::Call call(trace_, Party::kModule,
                   kit::Call(trace_.Name(listener()), "OnCall2", handle, id, value,
                             "inout = " + std::to_string(*inout)));
  const bool answer = FireCall2(handle, id, value, inout);
  call.Answer(std::string(BoolText(answer)) + ", inout = " + std::to_string(*inout));
  return answer;
}

}  // namespace sample
