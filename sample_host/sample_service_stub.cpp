// SampleServiceStub: handing out stubs, delivering requests and closing connections.
#include "sample_host/sample_service_stub.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace sample {

SampleServiceStub::SampleServiceStub(Trace& trace, std::set<uint32_t> reachable)
    : trace_(trace),
      name_(trace.Adopt(static_cast<VLongCnnServiceStub*>(this), "serviceStub")),
      reachable_(std::move(reachable)) {}

SampleServiceStub::~SampleServiceStub() {
  const Trace::Call call(trace_, Party::kHost, name_ + ".~VLongCnnServiceStub()");
  trace_.ReleaseModuleObject(std::move(listener_));
  trace_.Forget(static_cast<VLongCnnServiceStub*>(this));
}

bool SampleServiceStub::SetRequestListener(VLongCnnRequestListener* listener) {
  Trace::Call call(trace_, Party::kHost,
                   kit::Call(name_, "SetRequestListener", trace_.Known(listener, "listener")));
  // The module hands the same listener over at every registration; keeping it again is harmless.
  listener_ = listener;
  return call.Answer(true);
}

bool SampleServiceStub::CreateStub(uint32_t handle, uint32_t value, VLongCnnStub** stub) {
  Trace::Call call(trace_, Party::kHost, kit::Call(name_, "CreateStub", handle, value, "&stub"));
  // The out-argument hands the caller the new stub's one reference: the host keeps none until the
  // module attaches to it.
  auto* made = new SampleStub(trace_, *this, handle, reachable_.count(handle) != 0);
  made->AddRef();
  *stub = made;
  call.Answer("true, stub = " + trace_.Name(*stub));
  return true;
}

bool SampleServiceStub::Request(const LongCnnGuid& guid, uint32_t a, uint32_t b, uint32_t c) {
  if (!listener_) return false;
  Trace::Call call(trace_, Party::kModule,
                   kit::Call(trace_.Name(listener_.get()), "OnRequest", GuidText(guid), a, b, c));
  return call.Answer(listener_->OnRequest(guid, a, b, c));
}

bool SampleServiceStub::RequestAux(uint32_t a, uint32_t b, uint32_t c) {
  if (!listener_) return false;
  Trace::Call call(trace_, Party::kModule,
                   kit::Call(trace_.Name(listener_.get()), "OnRequestAux", a, b, c));
  return call.Answer(listener_->OnRequestAux(a, b, c));
}

SampleStub& SampleServiceStub::Connection(uint32_t handle) const {
  for (const RefPtr<SampleStub>& stub : connections_) {
    if (stub->handle() == handle) return *stub;
  }
  throw std::out_of_range("no open connection with handle " + std::to_string(handle));
}

void SampleServiceStub::CloseConnection(uint32_t handle) {
  const auto found =
      std::find_if(connections_.begin(), connections_.end(),
                   [handle](const RefPtr<SampleStub>& stub) { return stub->handle() == handle; });
  if (found == connections_.end()) return;
  RefPtr<SampleStub> stub = std::move(*found);
  connections_.erase(found);
  RefPtr<VLongCnnListener> listener = stub->TakeListener();
  // From here the instance proxy holds the stub's only reference, and we hold the proxy's.
  stub.reset();
  trace_.ReleaseModuleObject(std::move(listener));
}

}  // namespace sample
