// The instance proxy: construction, the relays in both directions, the disconnect step and the
// fixed order of teardown.
#include "proxy/instance_proxy.h"

#include "contracts/host_base.h"
#include "contracts/long_cnn_state.h"
#include "proxy/instance_block.h"

namespace {

// The destruction message is identified by a file name, a line and severity 0, and hosts filter
// on them: so they stay what they have always been, the name this file had when the message was
// first sent (without its folder) and its line then, whatever the file is called or how it is
// laid out now.
constexpr const char* kDestroyLogFile = "quorlongcnninstanceproxy.cpp";
constexpr int kDestroyLogLine = 30;
constexpr int kSeverityInfo = 0;

}  // namespace

// Keeps the proxy alive for the length of a relay after which it still touches its own fields.
// A host may let go of the instance from inside the relay (a client reacting to a state change
// by closing it); the proxy is then destroyed when the relay returns, not under its feet. A proxy
// that nobody references is left exactly as unreferenced as it was.
class CQuorLongCnnInstanceProxy::RelayGuard {
 public:
  explicit RelayGuard(CQuorLongCnnInstanceProxy& proxy) : proxy_(proxy) {
    proxy_.AddRef();
    referenced_ = !proxy_.HasOneRef();
  }
  ~RelayGuard() {
    if (referenced_) {
      proxy_.Release();
    } else {
      proxy_.ReleaseWithoutDestroying();
    }
  }
  RelayGuard(const RelayGuard&) = delete;
  RelayGuard& operator=(const RelayGuard&) = delete;

 private:
  CQuorLongCnnInstanceProxy& proxy_;
  bool referenced_;
};

void* CQuorLongCnnInstanceProxy::operator new(std::size_t /*size*/) {
  return HeapBlock::ForProxy();
}

void CQuorLongCnnInstanceProxy::operator delete(void* proxy) {
  HeapBlock::OfProxy(proxy)->Release();
}

// Resets the sink if the event callback throws from SetInstProxy or GetKey. The proxy is then never
// completed, so its destructor never runs and its part of the block is given back at once; the
// callback may already hold the sink (which keeps the block alive), and the sink must stop
// pointing at the proxy before that happens. Disarmed when the constructor completes, and nothing
// else.
class CQuorLongCnnInstanceProxy::SinkResetOnUnwind {
 public:
  explicit SinkResetOnUnwind(InstProxySink& unbuilt) : sink_(&unbuilt) {}
  ~SinkResetOnUnwind() {
    if (sink_ != nullptr) sink_->Reset();
  }
  SinkResetOnUnwind(const SinkResetOnUnwind&) = delete;
  SinkResetOnUnwind& operator=(const SinkResetOnUnwind&) = delete;
  void Disarm() { sink_ = nullptr; }

 private:
  InstProxySink* sink_;
};

CQuorLongCnnInstanceProxy::CQuorLongCnnInstanceProxy(uint32_t instanceHandle, int32_t instanceId,
                                                     VLongCnnEvtCallback* client,
                                                     VLongCnnStub* hostStub,
                                                     IInstanceProxyOwner* service)
    : handle_(instanceHandle), id_(instanceId), key_(0), owner_(nullptr), destroyed_flag_(nullptr) {
  // The sink exists, and is fully bound, before anything is handed to the event callback. It is
  // built in the proxy's own block; its constructor writes every field, so it is not
  // value-initialised (that would clear it first).
  sink_ = new (HeapBlock::OfProxy(this)) Sink;
  sink_->SetOwner();
  evt_callback_ = client;
  stub_ = hostStub;
  owner_ = service;
  sink_->Bind<InstProxySink::kExchange>();
  sink_->Bind<InstProxySink::kQueryFlag>();
  sink_->Bind<InstProxySink::kStop>();
  sink_->Bind<InstProxySink::kSignal>();
  SinkResetOnUnwind unbuilt(*sink_);
  evt_callback_->SetInstProxy(sink_.get());
  evt_callback_->GetKey(&key_);
  unbuilt.Disarm();
}

CQuorLongCnnInstanceProxy::~CQuorLongCnnInstanceProxy() {
  if (destroyed_flag_ != nullptr) *destroyed_flag_ = true;
  if (logging::GetMinLogLevel() <= kSeverityInfo) {
    logging::LogMessage(kDestroyLogFile, kDestroyLogLine, kSeverityInfo).stream()
        << "CQuorLongCnnInstanceProxy destroy";
  }
  if (stub_) {
    stub_->Stop(handle_, id_);
    // A client call made while the stub is being stopped still reaches it; from here on the sink
    // answers by itself.
    sink_->Unbind();
    stub_->DetachListener(handle_, id_);
  }
  CQuorLongCnnInstanceProxy::OnDisconnectLongCnn();
  evt_callback_.reset();
  sink_->Reset();
  sink_.reset();
  stub_.reset();
}

CQuorLongCnnInstanceProxy::AttachWatch::~AttachWatch() {
  if (proxy_ == nullptr || destroyed_) return;
  proxy_->destroyed_flag_ = nullptr;
  // AttachListener threw, and the proxy lives. If the stub holds no reference, nobody ever will:
  // one reference taken and released destroys the proxy as the stub's last release would
  // (stopped, detached, the service told). If it holds one, the count ends where the stub left it.
  proxy_->AddRef();
  proxy_->Release();
}

bool CQuorLongCnnInstanceProxy::OnStateChanged(uint32_t eventHandle, int32_t eventId,
                                               uint32_t type) {
  if (type == kLongCnnStateQuery) return evt_callback_->OnQuery(eventHandle, eventId);
  const RelayGuard alive(*this);
  evt_callback_->OnStateChanged(eventHandle, eventId, type);
  if (type == kLongCnnStateNewHandle) {
    handle_ = eventHandle;
    id_ = eventId;
  } else if (type == kLongCnnStateClosed) {
    CQuorLongCnnInstanceProxy::OnDisconnectLongCnn();
  }
  return true;
}

bool CQuorLongCnnInstanceProxy::OnQuery(uint32_t eventHandle, int32_t eventId) {
  return evt_callback_->OnQuery(eventHandle, eventId);
}

bool CQuorLongCnnInstanceProxy::OnCall1(uint32_t eventHandle, int32_t eventId, uint32_t value) {
  return evt_callback_->OnCall1(eventHandle, eventId, value);
}

bool CQuorLongCnnInstanceProxy::OnCall2(uint32_t eventHandle, int32_t eventId, uint32_t value,
                                        uint32_t* inout) {
  return evt_callback_->OnCall2(eventHandle, eventId, value, inout);
}

bool CQuorLongCnnInstanceProxy::OnDisconnectLongCnn() {
  if (owner_ != nullptr) {
    owner_->OnInstanceProxyClosed(handle_, id_, key_);
    owner_ = nullptr;
  }
  return true;
}

bool CQuorLongCnnInstanceProxy::Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t* value) {
  // Without the caller's value there is nothing to hand the stub and nowhere to put its answer.
  if (!stub_ || value == nullptr) return false;
  uint32_t result = 0;
  const bool answer = stub_->Exchange(a, b, c, *value, &result);
  *value = result;
  return answer;
}

bool CQuorLongCnnInstanceProxy::QueryFlag(uint32_t a, uint32_t b) {
  if (!stub_) return false;
  bool flag = false;
  stub_->QueryFlag(a, b, &flag);
  return flag;
}

bool CQuorLongCnnInstanceProxy::Stop(uint32_t a, uint32_t b, uint32_t /*c*/, uint32_t /*d*/) {
  if (!stub_) return false;
  stub_->Stop(a, static_cast<int32_t>(b));
  return true;
}

bool CQuorLongCnnInstanceProxy::Signal(uint32_t value) {
  if (!stub_) return false;
  stub_->Signal(value);
  return true;
}
