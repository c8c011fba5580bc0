// The benchmark doubles' answers. Kept out of line, in their own file, so that no benchmark loop
// can see through a virtual call and make it cheaper than a host's would be.
#include "bench/doubles.h"

#include <new>

#include "proxy/inst_proxy_sink.h"

namespace {

// A bound sink of the module's kind, built as the module builds a proxy's: the sink opens a block
// and its owner follows it. The sink's last release ends the owner too and frees the block.
class BenchSink final : public InstProxySinkOf<BenchSinkOwner> {
 public:
  static void operator delete(void* sink) {
    std::launder(
        reinterpret_cast<BenchSinkOwner*>(static_cast<unsigned char*>(sink) + OwnerOffset()))
        ->~BenchSinkOwner();
    ::operator delete(sink);
  }
};

thread_local BenchStub* stub_of_this_thread = nullptr;

}  // namespace

BenchStub::BenchStub(std::size_t listeners_kept_at_most) {
  // Written once, so that the room is resident before any listener is kept.
  listeners_.resize(listeners_kept_at_most);
  listeners_.clear();
  AddRef();
}

BenchStub::~BenchStub() = default;

bool BenchStub::AttachListener(uint32_t /*handle*/, int32_t /*id*/, VLongCnnListener* listener,
                               TaskRunnerRef /*runner*/) {
  listener->AddRef();
  listeners_.push_back(listener);
  return true;
}

bool BenchStub::DetachListener(uint32_t /*handle*/, int32_t /*id*/) {
  return true;
}

bool BenchStub::Probe(uint32_t /*handle*/, uint32_t /*value*/) {
  return true;
}

bool BenchStub::QueryFlag(uint32_t a, uint32_t b, bool* flag) {
  *flag = a != b;
  return true;
}

bool BenchStub::Exchange(uint32_t a, uint32_t /*b*/, uint32_t /*c*/, uint32_t in, uint32_t* out) {
  *out = in + a;
  return true;
}

bool BenchStub::Stop(uint32_t /*handle*/, int32_t /*id*/) {
  return true;
}

bool BenchStub::Signal(uint32_t value) {
  return value != 0;
}

void BenchStub::ReleaseAllListeners() {
  while (!listeners_.empty()) ReleaseLastListener();
}

BenchServiceStub::BenchServiceStub() {
  AddRef();
}

void BenchServiceStub::UseStubOnThisThread(BenchStub* stub) {
  stub_of_this_thread = stub;
}

bool BenchServiceStub::SetRequestListener(VLongCnnRequestListener* listener) {
  listener_ = listener;
  return true;
}

bool BenchServiceStub::CreateStub(uint32_t /*handle*/, uint32_t /*value*/, VLongCnnStub** stub) {
  if (stub_of_this_thread == nullptr) return false;
  stub_of_this_thread->AddRef();
  *stub = stub_of_this_thread;
  return true;
}

BenchEvtCallback::BenchEvtCallback(int32_t key) : key_(key) {
  AddRef();
}

BenchEvtCallback::~BenchEvtCallback() = default;

bool BenchEvtCallback::SetInstProxy(VLongCnnInstProxy* proxy) {
  inst_proxy_ = proxy;
  return true;
}

bool BenchEvtCallback::GetKey(int32_t* key) {
  *key = key_;
  return true;
}

bool BenchEvtCallback::OnStateChanged(uint32_t /*handle*/, int32_t /*id*/, uint32_t /*type*/) {
  return true;
}

bool BenchEvtCallback::OnQuery(uint32_t handle, int32_t /*id*/) {
  return handle != 0;
}

bool BenchEvtCallback::OnCall1(uint32_t /*handle*/, int32_t /*id*/, uint32_t value) {
  return value != 0;
}

bool BenchEvtCallback::OnCall2(uint32_t /*handle*/, int32_t /*id*/, uint32_t value,
                               uint32_t* inout) {
  *inout += value;
  return true;
}

BenchRequestCallback::BenchRequestCallback() {
  AddRef();
}

bool BenchRequestCallback::OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t /*b*/,
                                         uint32_t /*c*/) {
  return guid.data1 != a;
}

BenchSinkOwner::~BenchSinkOwner() = default;

bool BenchSinkOwner::Exchange(uint32_t a, uint32_t /*b*/, uint32_t /*c*/, uint32_t* value) {
  *value += a;
  return true;
}

bool BenchSinkOwner::QueryFlag(uint32_t a, uint32_t b) {
  return a != b;
}

bool BenchSinkOwner::Stop(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/, uint32_t /*d*/) {
  return true;
}

bool BenchSinkOwner::Signal(uint32_t value) {
  last_signal = value;
  return true;
}

VLongCnnInstProxy* MakeBoundSink() {
  auto* const block = static_cast<unsigned char*>(
      ::operator new(BenchSink::OwnerOffset() + sizeof(BenchSinkOwner)));
  auto* const sink = new (block) BenchSink();
  new (block + BenchSink::OwnerOffset()) BenchSinkOwner();
  sink->SetOwner();
  sink->Bind<BenchSink::kSignal>();
  return sink;
}

void UnbindSink(VLongCnnInstProxy* sink) {
  static_cast<BenchSink*>(sink)->Reset();
}
