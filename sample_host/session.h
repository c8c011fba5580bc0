// Session: one run of the sample host, playing the host application and a client against the
// real module, step by step. Each step opens a section of the trace and acts as the party whose
// code would make those calls in a real process.
//
// Rule: the steps run in the order a real host and client would use them: set-up before
// requests, an instance's creation before its events, and every connection closed before
// shutdown. A step may rely on what the steps before it left behind.
#ifndef SAMPLE_HOST_SESSION_H_
#define SAMPLE_HOST_SESSION_H_

#include <cstdint>

#include "contracts/quorlongcnn.h"
#include "sample_host/sample_event_callback.h"
#include "sample_host/sample_service_stub.h"
#include "sample_host/trace.h"

namespace sample {

class Session {
 public:
  explicit Session(Trace& trace) : trace_(trace) {}

  void SetUp();
  void Requests();
  void ReRegistration();
  void ProbedInstanceRefused();
  void ProbedInstance();
  void DirectInstance();
  void Events();
  void ClientCalls();
  void Disconnect();
  // The host closes the connection that CreateInstance made, or the probed one.
  void CloseDirectInstance();
  void CloseProbedInstance();
  void LateCall();
  void Shutdown();

 private:
  // The values the instances are made with; the direct instance's events give it new ones.
  static constexpr uint32_t kRefusedHandle = 100;
  static constexpr uint32_t kProbedHandle = 200;
  static constexpr int32_t kProbedId = 2;
  static constexpr uint32_t kDirectHandle = 300;
  static constexpr int32_t kDirectId = 3;
  static constexpr uint32_t kMovedHandle = 301;
  static constexpr int32_t kMovedId = 4;

  void GetRemoteInstance();

  Trace& trace_;
  IQuorLongCnnProxyService* service_ = nullptr;
  std::string service_name_;
  RefPtr<SampleServiceStub> host_;
  TaskRunnerRef runner_;
  // The client keeps the direct instance's event callback, and so its VLongCnnInstProxy.
  RefPtr<SampleEventCallback> direct_events_;
};

}  // namespace sample

#endif  // SAMPLE_HOST_SESSION_H_
