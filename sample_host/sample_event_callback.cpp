// SampleEventCallback: a client's answers to its instance's events, and its calls on the instance.
#include "sample_host/sample_event_callback.h"

namespace sample {

SampleEventCallback::SampleEventCallback(Trace& trace, int32_t key_reported)
    : RecordingEvtCallback({}, nullptr),
      trace_(trace),
      name_(trace.Adopt(static_cast<VLongCnnEvtCallback*>(this), "events")) {
  key = key_reported;
}

SampleEventCallback::~SampleEventCallback() {
  const Trace::Call call(trace_, Party::kClient, name_ + ".~VLongCnnEvtCallback()");
  trace_.ReleaseModuleObject(TakeInstance());
  trace_.Forget(static_cast<VLongCnnEvtCallback*>(this));
}

void SampleEventCallback::OnCall(kit::ClientCall& call) {
  const uint32_t* values = call.values;
  switch (call.operation) {
    case kit::ClientCall::kSetInstProxy: {
      const std::string proxy_name = trace_.Adopt(call.instance, "instProxy");
      Trace::Call traced(trace_, Party::kClient, kit::Call(name_, "SetInstProxy", proxy_name));
      traced.Answer(call.answer);
      return;
    }
    case kit::ClientCall::kGetKey: {
      Trace::Call traced(trace_, Party::kClient, kit::Call(name_, "GetKey", "&key"));
      traced.Answer("true, key = " + std::to_string(key));
      return;
    }
    case kit::ClientCall::kOnStateChanged: {
      Trace::Call traced(trace_, Party::kClient,
                         kit::Call(name_, "OnStateChanged", values[0], call.id(), values[2]));
      traced.Answer(call.answer);
      return;
    }
    case kit::ClientCall::kOnQuery: {
      Trace::Call traced(trace_, Party::kClient, kit::Call(name_, "OnQuery", values[0], call.id()));
      // This client is always ready for the instance it asked for.
      traced.Answer(call.answer);
      return;
    }
    case kit::ClientCall::kOnCall1: {
      Trace::Call traced(trace_, Party::kClient,
                         kit::Call(name_, "OnCall1", values[0], call.id(), values[2]));
      // This client takes only non-zero values.
      call.answer = traced.Answer(values[2] != 0);
      return;
    }
    case kit::ClientCall::kOnCall2: {
      Trace::Call traced(trace_, Party::kClient,
                         kit::Call(name_, "OnCall2", values[0], call.id(), values[2],
                                   "inout = " + std::to_string(*call.inout)));
      *call.inout += values[2];
      call.writes = false;
      traced.Answer("true, inout = " + std::to_string(*call.inout));
      call.answer = true;
      return;
    }
  }
}

// Before SetInstProxy there is no instance to call: the client's calls answer false.
bool SampleEventCallback::Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t* value) {
  if (instance() == nullptr) return false;
  Trace::Call call(
      trace_, Party::kModule,
      kit::Call(trace_.Name(instance()), "Exchange", a, b, c, "value = " + std::to_string(*value)));
  const bool answer = instance()->Exchange(a, b, c, value);
  call.Answer(std::string(BoolText(answer)) + ", value = " + std::to_string(*value));
  return answer;
}

bool SampleEventCallback::QueryFlag(uint32_t a, uint32_t b) {
  if (instance() == nullptr) return false;
  Trace::Call call(trace_, Party::kModule, kit::Call(trace_.Name(instance()), "QueryFlag", a, b));
  return call.Answer(instance()->QueryFlag(a, b));
}

bool SampleEventCallback::Stop(uint32_t handle, uint32_t id, uint32_t c, uint32_t d) {
  if (instance() == nullptr) return false;
  Trace::Call call(trace_, Party::kModule,
                   kit::Call(trace_.Name(instance()), "Stop", handle, id, c, d));
  return call.Answer(instance()->Stop(handle, id, c, d));
}

bool SampleEventCallback::Signal(uint32_t value) {
  if (instance() == nullptr) return false;
  Trace::Call call(trace_, Party::kModule, kit::Call(trace_.Name(instance()), "Signal", value));
  return call.Answer(instance()->Signal(value));
}

}  // namespace sample
