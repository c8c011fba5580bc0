// SampleEventCallback: a client's VLongCnnEvtCallback for one connection instance.
//
// During the instance's creation the module hands it the instance's VLongCnnInstProxy
// (SetInstProxy) and asks it for the instance's key (GetKey). From then on the host's events
// arrive here, relayed by the module, and the client calls the host's stub through the
// VLongCnnInstProxy it keeps (Exchange, QueryFlag, Stop, Signal). The test kit's
// RecordingEvtCallback receives the module's calls and keeps the instance; this client writes each
// call into its trace and gives its own answers.
//
// Rule: keep the VLongCnnInstProxy with a reference of your own. It stays safe to call after the
// instance has gone: then every call answers true and reaches nobody.
#ifndef SAMPLE_HOST_SAMPLE_EVENT_CALLBACK_H_
#define SAMPLE_HOST_SAMPLE_EVENT_CALLBACK_H_

#include <cstdint>
#include <string>

#include "contracts/quorlongcnn.h"
#include "sample_host/trace.h"
#include "testing_kit/recording_client.h"

namespace sample {

class SampleEventCallback : public kit::RecordingEvtCallback {
 public:
  // `key`: what GetKey reports; the module files the instance under its id and removes it under
  // this key when it closes, so a client normally gives the id.
  SampleEventCallback(Trace& trace, int32_t key);
  ~SampleEventCallback() override;

  // The client's side: calls on its instance, through the VLongCnnInstProxy it was given.
  bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t* value);
  bool QueryFlag(uint32_t a, uint32_t b);
  bool Stop(uint32_t handle, uint32_t id, uint32_t c, uint32_t d);
  bool Signal(uint32_t value);

 private:
  // Every call the module makes, traced with this client's answer.
  void OnCall(kit::ClientCall& call) override;

  Trace& trace_;
  const std::string name_;
};

}  // namespace sample

#endif  // SAMPLE_HOST_SAMPLE_EVENT_CALLBACK_H_
