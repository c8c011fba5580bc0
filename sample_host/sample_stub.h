// SampleStub: a host's connection stub for one instance, the VLongCnnStub the module talks to.
//
// The module attaches its instance proxy here as the stub's VLongCnnListener, which opens the
// connection in the host's table; the host reports the connection's events to that listener and
// answers the client's calls that the proxy relays. The test kit's FakeStub receives the calls and
// keeps the listener; this host writes each call into its trace and gives its own answers.
//
// Rule: the reference that AttachListener takes to the listener is the one that keeps the
// module's instance proxy alive. Releasing it destroys the proxy, which then calls Stop and
// DetachListener on this stub and releases its own reference to it, so the host must not be in
// the middle of using the stub through that last reference (see
// SampleServiceStub::CloseConnection).
#ifndef SAMPLE_HOST_SAMPLE_STUB_H_
#define SAMPLE_HOST_SAMPLE_STUB_H_

#include <cstdint>
#include <string>

#include "contracts/quorlongcnn.h"
#include "sample_host/trace.h"
#include "testing_kit/fake_host.h"

namespace sample {

class SampleServiceStub;

class SampleStub : public kit::FakeStub {
 public:
  // `reachable`: whether the connection behind `handle` answers; Probe reports it. The host's
  // service stub outlives every stub it makes.
  SampleStub(Trace& trace, SampleServiceStub& host, uint32_t handle, bool reachable);
  ~SampleStub() override;

  // The host's side: the connection's events, reported to the attached listener.
  bool ReportStateChanged(uint32_t handle, int32_t id, uint32_t type);
  bool ReportQuery(uint32_t handle, int32_t id);
  bool ReportCall1(uint32_t handle, int32_t id, uint32_t value);
  bool ReportCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout);

  uint32_t handle() const { return handle_; }

 private:
  // Every call the module makes, traced with this host's answer.
  void OnCall(kit::StubCall& call) override;

  Trace& trace_;
  SampleServiceStub& host_;
  const std::string name_;
  const uint32_t handle_;
  // Kept while attached: a real host delivers the connection's events on the client's runner.
  TaskRunnerRef runner_;
};

}  // namespace sample

#endif  // SAMPLE_HOST_SAMPLE_STUB_H_
