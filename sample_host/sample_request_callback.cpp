// SampleRequestCallback: answering the host's requests.
#include "sample_host/sample_request_callback.h"

namespace sample {

SampleRequestCallback::SampleRequestCallback(Trace& trace)
    : RecordingRequestCallback({}, nullptr),
      trace_(trace),
      name_(trace.Adopt(static_cast<VBeLongCnnRequestCallback*>(this), "requests")) {}

SampleRequestCallback::~SampleRequestCallback() {
  const Trace::Call call(trace_, Party::kClient, name_ + ".~VBeLongCnnRequestCallback()");
  // Cast as in the constructor, so Forget gets the same pointer that Adopt was given.
  trace_.Forget(static_cast<VBeLongCnnRequestCallback*>(this));
}

void SampleRequestCallback::OnCall(kit::RequestCall& call) {
  const uint32_t* values = call.values;
  Trace::Call traced(
      trace_, Party::kClient,
      kit::Call(name_, "OnBeRequested", GuidText(call.guid), values[0], values[1], values[2]));
  call.answer = traced.Answer(values[0] != 0);
}

}  // namespace sample
