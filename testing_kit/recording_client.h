// A recording client: a request callback and an event callback that answer what they are told,
// record every call in a CallTrace and keep the VLongCnnInstProxy they are handed.
//
//   auto client = MakeCounted<RecordingEvtCallback>("client", &trace);
//   client->key = 3;                       // what GetKey writes
//   ... create an instance with client.get() ...
//   client->instance()->Signal(5);         // reaches the host's stub through the module
//
// A program with a model of its own derives from RecordingEvtCallback and overrides OnCall, which
// sees every call with the answer and output the callback is about to give, and may change them.
//
// Rule: the event callback holds one reference to the instance it was handed, until
// DropInstance() or its own destruction.
#ifndef TESTING_KIT_RECORDING_CLIENT_H_
#define TESTING_KIT_RECORDING_CLIENT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "contracts/quorlongcnn.h"
#include "testing_kit/call_trace.h"

namespace quorlongcnn_testing {

/// One request that reached a RecordingRequestCallback, as RecordingRequestCallback::OnCall sees
/// it: after the callback recorded and remembered it, before it answers.
struct RequestCall {
  LongCnnGuid guid;    ///< The request's identifier.
  uint32_t values[3];  ///< Its values a, b and c.
  bool answer;         ///< What the callback answers; OnCall may change it.
};

/// A client's request callback that records every request, remembers the last one and answers
/// `answer`.
class RecordingRequestCallback : public VBeLongCnnRequestCallback {
 public:
  /// `trace` may be null: then nothing is recorded.
  RecordingRequestCallback(std::string name, CallTrace* trace) : writer_(std::move(name), trace) {}
  ~RecordingRequestCallback() override;

  /// What OnBeRequested answers.
  bool answer = true;
  /// The identifier of the last request received.
  LongCnnGuid last_guid = {};
  /// @{
  /// The values of the last request received.
  uint32_t last_a = 0, last_b = 0, last_c = 0;
  /// @}
  /// How many requests were received.
  int requests = 0;

  bool OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) override;

 protected:
  /// Called inside every request with the call: override it to check it against a model, react
  /// from inside it or answer otherwise. The callback holds a reference to itself across it.
  virtual void OnCall(RequestCall& call);

 private:
  TraceWriter writer_;
};

/// One call that reached a RecordingEvtCallback, as RecordingEvtCallback::OnCall sees it: after the
/// callback recorded it and kept what it keeps, before it writes its output and answers.
struct ClientCall {
  /// The VLongCnnEvtCallback operations.
  enum Operation { kSetInstProxy, kGetKey, kOnStateChanged, kOnQuery, kOnCall1, kOnCall2 };
  Operation operation;  ///< The operation called.
  /// The event's handle, id (as its bits; see id()) and type or value.
  uint32_t values[3];
  /// What the callback answers; OnCall may change it.
  bool answer;
  /// Whether the callback then writes its configured output (GetKey's key, OnCall2's inout); an
  /// OnCall that writes the output itself clears it.
  bool writes = false;
  VLongCnnInstProxy* instance = nullptr;  ///< SetInstProxy's instance.
  int32_t* key = nullptr;                 ///< GetKey's key.
  uint32_t* inout = nullptr;              ///< OnCall2's inout, which may be null.

  /// The event's id.
  int32_t id() const { return static_cast<int32_t>(values[1]); }
};

/// A client's event callback that records every call, answers what its public fields say and
/// keeps the VLongCnnInstProxy it is handed.
class RecordingEvtCallback : public VLongCnnEvtCallback {
 public:
  /// `trace` may be null: then nothing is recorded.
  RecordingEvtCallback(std::string name, CallTrace* trace) : writer_(std::move(name), trace) {}
  ~RecordingEvtCallback() override;

  /// What GetKey writes; with writes_key false it writes nothing.
  int32_t key = 0;
  /// Whether GetKey writes `key`.
  bool writes_key = true;
  /// Whether SetInstProxy keeps the instance it is handed.
  bool keeps_instance = true;
  bool query_answer = true;   ///< OnQuery's answer.
  bool call1_answer = true;   ///< OnCall1's answer.
  bool call2_answer = true;   ///< OnCall2's answer.
  uint32_t call2_writes = 0;  ///< What OnCall2 writes into a non-null `inout`.
  /// Run inside SetInstProxy, after it is recorded: for re-entrant calls from the client's side.
  std::function<void()> during_set_inst_proxy;
  /// Run inside OnStateChanged with the event's type, after it is recorded.
  std::function<void(uint32_t type)> during_state_changed;

  bool SetInstProxy(VLongCnnInstProxy* proxy) override;
  bool GetKey(int32_t* key_out) override;
  bool OnStateChanged(uint32_t handle, int32_t id, uint32_t type) override;
  bool OnQuery(uint32_t handle, int32_t id) override;
  bool OnCall1(uint32_t handle, int32_t id, uint32_t value) override;
  bool OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) override;

  /// The instance kept from SetInstProxy, or null.
  VLongCnnInstProxy* instance() const { return instance_.get(); }
  /// Gives back the reference to the instance.
  void DropInstance() { instance_.reset(); }
  /// Hands over the reference to the instance; the callback holds none after.
  RefPtr<VLongCnnInstProxy> TakeInstance() { return std::move(instance_); }

 protected:
  /// Called inside every operation with the call: override it to check the call against a model,
  /// react from inside it or answer otherwise. The callback holds a reference to itself across
  /// every operation, so OnCall may let go of every other one.
  virtual void OnCall(ClientCall& call);

 private:
  // Hands the call to OnCall, then runs `during`, holding the callback across both.
  void Deliver(ClientCall& call, const std::function<void()>& during);

  TraceWriter writer_;
  RefPtr<VLongCnnInstProxy> instance_;
};

/// A host task runner that says when it is destroyed.
class FakeTaskRunner : public base::TaskRunner {
 public:
  /// The destructor adds 1 to `*destroyed`.
  explicit FakeTaskRunner(int* destroyed) : destroyed_(destroyed) {}
  ~FakeTaskRunner() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

}  // namespace quorlongcnn_testing

#endif  // TESTING_KIT_RECORDING_CLIENT_H_
