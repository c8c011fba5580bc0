// SampleRequestCallback: answering the host's requests.
#include "sample_host/sample_request_callback.h"

namespace sample {

SampleRequestCallback::SampleRequestCallback(Trace& trace)
    : trace_(trace),
      name_(trace.Adopt(static_cast<VBeLongCnnRequestCallback*>(this), "requests")) {}

SampleRequestCallback::~SampleRequestCallback() {
  const Trace::Call call(trace_, Party::kClient, name_ + ".~VBeLongCnnRequestCallback()");
  trace_.Forget(static_cast<VBeLongCnnRequestCallback*>(this));
}

bool SampleRequestCallback::OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) {
  Trace::Call call(trace_, Party::kClient,
                   kit::Call(name_, "OnBeRequested", GuidText(guid), a, b, c));
  return call.Answer(a != 0);
}

}  // namespace sample
