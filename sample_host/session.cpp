// Session: the steps of the sample host's run, each written as the host or the client would.
#include "sample_host/session.h"

#include "sample_host/sample_request_callback.h"
#include "sample_host/sample_task_runner.h"

namespace sample {
namespace {

// Varies only the first field and the last byte, so each request's identifier is easy to tell
// apart in the trace: Guid(1, 0xaa) prints as {00000001-1111-2222-3344-5566778899aa}.
LongCnnGuid Guid(uint32_t first, uint8_t last) {
  return {first, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, last}};
}

}  // namespace

// The host and the client both fetch the service through here, and the Acting scope in force
// decides which of them is recorded as the caller. Known() instead of Adopt() keeps one name when
// the same pointer comes back a second time. service_ is a plain pointer, so the session holds no
// reference to it.
void Session::GetRemoteInstance() {
  Trace::Call call(trace_, Party::kModule, "RemoteUtil::GetRemoteInstance()");
  service_ = RemoteUtil::GetRemoteInstance();
  service_name_ = trace_.Known(service_, "service");
  call.Answer(service_name_);
}

// Has to run before every other step, because they use service_, service_name_, host_ and runner_
// without checking them. The inner block ends the host's scope before the client's begins.
void Session::SetUp() {
  trace_.Section("set-up: the host loads the module and installs its service stub");
  {
    const Trace::Acting host(trace_, Party::kHost);
    {
      // The braces close this call before the next one opens. If it stayed open, the module would
      // be the innermost party and GetRemoteInstance would be recorded as a call made by the
      // module, nested under StartHost.
      Trace::Call call(trace_, Party::kModule, "HostUtil::StartHost()");
      call.Answer(HostUtil::StartHost());
    }
    GetRemoteInstance();
    // The host's service stub serves two connections that answer a probe.
    host_ = new SampleServiceStub(trace_, {kProbedHandle, kDirectHandle});
    // Declared after the Acting scope, so it is destroyed first. Both push onto the same stack of
    // parties and have to be undone in reverse order.
    Trace::Call call(trace_, Party::kModule,
                     kit::Call(service_name_, "SetServiceStub", trace_.Name(host_.get())));
    call.Answer(service_->SetServiceStub(host_.get()));
  }
  trace_.Section("set-up: a client registers its request callback");
  const Trace::Acting client(trace_, Party::kClient);
  GetRemoteInstance();
  // One runner serves all the instances of the run. The session keeps this reference until
  // Shutdown, so the creation steps can pass it again and again.
  runner_ = new SampleTaskRunner(trace_);
  // The client hands the callback over and keeps no reference of its own: the module's reference
  // decides its life.
  const RefPtr<SampleRequestCallback> callback = new SampleRequestCallback(trace_);
  // The call is declared after the callback, so its return is recorded before the local reference
  // goes. Should that reference be the last one, the callback's destruction shows after the
  // registration and not inside it.
  Trace::Call call(
      trace_, Party::kModule,
      kit::Call(service_name_, "RegisterRequestCallback", 0, trace_.Name(callback.get())));
  call.Answer(service_->RegisterRequestCallback(0, callback.get()));
}

void Session::Requests() {
  trace_.Section("requests: the host delivers them, the client's callback answers each one");
  const Trace::Acting host(trace_, Party::kHost);
  // Only the trace shows how these requests were answered; the results are not looked at here.
  host_->Request(Guid(1, 0xaa), 1, 2, 3);
  host_->Request(Guid(2, 0xbb), 0, 5, 6);
  host_->RequestAux(7, 8, 9);
}

// Registers with the same first argument, 0, as SetUp did, then sends one more request so the
// trace shows which callback receives it. The client's scope closes in between, otherwise that
// request would be recorded as the client's.
void Session::ReRegistration() {
  trace_.Section("re-registration: a second callback takes the first one's place");
  {
    const Trace::Acting client(trace_, Party::kClient);
    const RefPtr<SampleRequestCallback> callback = new SampleRequestCallback(trace_);
    Trace::Call call(
        trace_, Party::kModule,
        kit::Call(service_name_, "RegisterRequestCallback", 0, trace_.Name(callback.get())));
    call.Answer(service_->RegisterRequestCallback(0, callback.get()));
  }
  const Trace::Acting host(trace_, Party::kHost);
  host_->Request(Guid(3, 0xcc), 4, 0, 0);
}

void Session::ProbedInstanceRefused() {
  trace_.Section("a probed instance, refused: the new stub's Probe answers false");
  const Trace::Acting client(trace_, Party::kClient);
  // kRefusedHandle (100) is not among the handles SetUp gave the service stub (200 and 300), which
  // is what makes this creation the refused one. The callback's only reference on the session's
  // side ends with this step.
  const RefPtr<SampleEventCallback> events = new SampleEventCallback(trace_, 1);
  Trace::Call call(trace_, Party::kModule,
                   kit::Call(service_name_, "CreateProbedInstance", kRefusedHandle, 0, 0,
                             trace_.Name(events.get()), 1, trace_.Name(runner_.get())));
  call.Answer(service_->CreateProbedInstance(kRefusedHandle, 0, 0, events.get(), 1, runner_));
}

void Session::ProbedInstance() {
  trace_.Section("a probed instance, accepted: built, attached to its stub, then filed");
  const Trace::Acting client(trace_, Party::kClient);
  // Handed over like the request callback: the instance proxy's reference decides its life.
  const RefPtr<SampleEventCallback> events = new SampleEventCallback(trace_, kProbedId);
  // The id comes after the callback here, while CreateInstance takes it before the callback. Keep
  // the text and the real call below in the same order, since nothing checks one against the
  // other.
  Trace::Call call(trace_, Party::kModule,
                   kit::Call(service_name_, "CreateProbedInstance", kProbedHandle, 0, 0,
                             trace_.Name(events.get()), kProbedId, trace_.Name(runner_.get())));
  call.Answer(
      service_->CreateProbedInstance(kProbedHandle, 0, 0, events.get(), kProbedId, runner_));
}

void Session::DirectInstance() {
  trace_.Section("an instance without a probe: the client keeps its event callback");
  const Trace::Acting client(trace_, Party::kClient);
  // Kept in a member, unlike the probed instance's callback, because ClientCalls and LateCall
  // still make calls through it after this step has returned.
  direct_events_ = new SampleEventCallback(trace_, kDirectId);
  Trace::Call call(trace_, Party::kModule,
                   kit::Call(service_name_, "CreateInstance", kDirectHandle, 7, kDirectId,
                             trace_.Name(direct_events_.get()), trace_.Name(runner_.get())));
  call.Answer(service_->CreateInstance(kDirectHandle, 7, kDirectId, direct_events_.get(), runner_));
}

void Session::Events() {
  trace_.Section("events: type 1 gives the instance a new handle and id, type 2 is a query");
  const Trace::Acting host(trace_, Party::kHost);
  // The connection is looked up by the handle it was created with, 300, although the events below
  // carry 301. The host's lookup key does not follow the instance's new handle.
  SampleStub& stub = host_->Connection(kDirectHandle);
  // The order matters: this event moves the instance from (300, 3) to (301, 4), and the later
  // events already use the new pair.
  stub.ReportStateChanged(kMovedHandle, kMovedId, kLongCnnStateNewHandle);
  stub.ReportStateChanged(kMovedHandle, kMovedId, kLongCnnStateQuery);
  stub.ReportQuery(kMovedHandle, kMovedId);
  stub.ReportCall1(kMovedHandle, kMovedId, 9);
  uint32_t inout = 10;
  stub.ReportCall2(kMovedHandle, kMovedId, 5, &inout);
}

// Needs DirectInstance for direct_events_ and Events for the new handle and id that Stop passes,
// (301, 4).
void Session::ClientCalls() {
  trace_.Section("the client's calls through its VLongCnnInstProxy reach the host's stub");
  const Trace::Acting client(trace_, Party::kClient);
  // Passed by address as the output of Exchange, so it has to outlive that call; 40 is only its
  // starting value.
  uint32_t value = 40;
  direct_events_->Exchange(1, 2, 3, &value);
  direct_events_->QueryFlag(5, 6);
  direct_events_->Signal(11);
  direct_events_->Stop(kMovedHandle, kMovedId, 8, 9);
}

void Session::Disconnect() {
  trace_.Section("type 4, the connection is gone: the proxy's close notification takes the lock");
  const Trace::Acting host(trace_, Party::kHost);
  // Finds the connection under 300 but reports the pair (301, 4) that Events gave the instance.
  host_->Connection(kDirectHandle).ReportStateChanged(kMovedHandle, kMovedId, kLongCnnStateClosed);
}

// Belongs after Disconnect: the section's title holds only for an instance that has already been
// told its connection is closed. The original handle is again the lookup key.
void Session::CloseDirectInstance() {
  trace_.Section("teardown of a closed instance: it has nobody left to tell");
  const Trace::Acting host(trace_, Party::kHost);
  host_->CloseConnection(kDirectHandle);
}

void Session::CloseProbedInstance() {
  trace_.Section(
      "teardown of an open instance: log, Stop, DetachListener, close notification, "
      "then its callback and its stub are released");
  // No step sends the probed instance a closed event, so it is still open here and goes through
  // the longer teardown that the title lists.
  const Trace::Acting host(trace_, Party::kHost);
  host_->CloseConnection(kProbedHandle);
}

// Runs after CloseDirectInstance, when the client still holds its callback but the instance is
// gone. The reference is dropped inside the client's scope, so calls recorded during the release
// name the client as their caller.
void Session::LateCall() {
  trace_.Section("after its instance has gone, the client's VLongCnnInstProxy answers by itself");
  const Trace::Acting client(trace_, Party::kClient);
  direct_events_->Signal(12);
  direct_events_.reset();
}

// Takes down in the reverse direction of SetUp: the client's callback and runner go first, then
// the service stub. The passed nulls appear in the trace as "null", as in
// RegisterRequestCallback(0, null).
void Session::Shutdown() {
  trace_.Section("shutdown: the client registers no callback, the host removes its service stub");
  {
    const Trace::Acting client(trace_, Party::kClient);
    Trace::Call call(trace_, Party::kModule,
                     kit::Call(service_name_, "RegisterRequestCallback", 0, trace_.Name(nullptr)));
    call.Answer(service_->RegisterRequestCallback(0, nullptr));
  }
  {
    const Trace::Acting client(trace_, Party::kClient);
    // If this is the last reference, the runner's destructor runs here and records a call of its
    // own, which the enclosing scope attributes to the client.
    runner_ = TaskRunnerRef();
  }
  const Trace::Acting host(trace_, Party::kHost);
  {
    Trace::Call call(trace_, Party::kModule,
                     kit::Call(service_name_, "SetServiceStub", trace_.Name(nullptr)));
    call.Answer(service_->SetServiceStub(nullptr));
  }
  // Dropped only after SetServiceStub(nullptr) has returned, so the session's reference keeps the
  // stub alive throughout that call.
  host_.reset();
}

}  // namespace sample
