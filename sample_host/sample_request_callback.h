// SampleRequestCallback: a client's VBeLongCnnRequestCallback, where the host's requests end.
//
// The module passes every request on unchanged, with the request's own identifier, and hands the
// answer back to the host unchanged. This client accepts a request whose first value is not 0.
//
// Rule: once registered, the module holds a reference; the callback lives until the module
// releases it (a later registration, or registering null) and the client has let go too.
#ifndef SAMPLE_HOST_SAMPLE_REQUEST_CALLBACK_H_
#define SAMPLE_HOST_SAMPLE_REQUEST_CALLBACK_H_

#include <cstdint>
#include <string>

#include "contracts/quorlongcnn.h"
#include "sample_host/trace.h"

namespace sample {

class SampleRequestCallback : public VBeLongCnnRequestCallback {
 public:
  explicit SampleRequestCallback(Trace& trace);
  ~SampleRequestCallback() override;

  bool OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) override;

 private:
  Trace& trace_;
  const std::string name_;
};

}  // namespace sample

#endif  // SAMPLE_HOST_SAMPLE_REQUEST_CALLBACK_H_
