// SampleRequestCallback: a client's VBeLongCnnRequestCallback, where the host's requests end.
//
// The module passes every request on unchanged, with the request's own identifier, and hands the
// answer back to the host unchanged. This client accepts a request whose first value is not 0.
// The test kit's RecordingRequestCallback receives the requests; this client writes each into its
// trace with its answer.
//
// Rule: once registered, the module holds a reference; the callback lives until the module
// releases it (a later registration, or registering null) and the client has let go too.
#ifndef SAMPLE_HOST_SAMPLE_REQUEST_CALLBACK_H_
#define SAMPLE_HOST_SAMPLE_REQUEST_CALLBACK_H_

#include <cstdint>
#include <string>

#include "contracts/quorlongcnn.h"
#include "sample_host/trace.h"
#include "testing_kit/recording_client.h"

namespace sample {

class SampleRequestCallback : public kit::RecordingRequestCallback {
 public:
  explicit SampleRequestCallback(Trace& trace);
  ~SampleRequestCallback() override;

 private:
  // Every request, traced with this client's answer.
  void OnCall(kit::RequestCall& call) override;

  Trace& trace_;
  const std::string name_;
};

}  // namespace sample

#endif  // SAMPLE_HOST_SAMPLE_REQUEST_CALLBACK_H_
