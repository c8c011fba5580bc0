// The proxy service: set-up, the request path, instance creation and the registry.
#include "proxy/proxy_service.h"

#include "proxy/instance_proxy.h"

CQuorLongCnnProxyService::CQuorLongCnnProxyService() {
  request_sink_ = new RequestListenerSink;
  request_sink_->SetOwner(this);
}

CQuorLongCnnProxyService::~CQuorLongCnnProxyService() {
  // A host that still holds the listener hears true from now on.
  request_sink_->Reset();
  request_sink_.reset();
  service_stub_.reset();
  request_callback_.reset();
  // The registry's pointers are not references: its table goes with the service, and the proxies
  // are neither told nor released.
}

bool CQuorLongCnnProxyService::RegisterRequestCallback(uint32_t /*unused*/,
                                                       VBeLongCnnRequestCallback* callback) {
  if (!service_stub_) return false;
  // Handed over on every registration: a stub installed since the last one has not had it yet.
  if (!service_stub_->SetRequestListener(request_sink_.get())) return false;
  request_callback_ = callback;
  return true;
}

bool CQuorLongCnnProxyService::SetServiceStub(VLongCnnServiceStub* stub) {
  service_stub_ = stub;
  return true;
}

bool CQuorLongCnnProxyService::DispatchRequest(LongCnnGuid guid, uint32_t a, uint32_t b,
                                               uint32_t c) {
  if (!request_callback_) return false;
  return request_callback_->OnBeRequested(guid, a, b, c);
}

bool CQuorLongCnnProxyService::CreateProbedInstance(uint32_t handle, uint32_t /*unused1*/,
                                                    uint32_t /*unused2*/,
                                                    VLongCnnEvtCallback* callback, int32_t id,
                                                    TaskRunnerRef runner) {
  if (!service_stub_ || callback == nullptr) return false;
  RefPtr<VLongCnnStub> stub;
  service_stub_->CreateStub(handle, 0, stub.Receive());
  if (!stub) return false;
  const bool probed = stub->Probe(handle, 0);
  if (probed) CreateInstanceProxy(handle, id, callback, stub.get(), runner);
  return probed;
}

bool CQuorLongCnnProxyService::CreateInstance(uint32_t handle, uint32_t stubArg, int32_t id,
                                              VLongCnnEvtCallback* callback, TaskRunnerRef runner) {
  if (!service_stub_ || callback == nullptr) return false;
  RefPtr<VLongCnnStub> stub;
  service_stub_->CreateStub(handle, stubArg, stub.Receive());
  return CreateInstanceProxy(handle, id, callback, stub.get(), runner);
}

bool CQuorLongCnnProxyService::CreateInstanceProxy(uint32_t handle, int32_t id,
                                                   VLongCnnEvtCallback* callback,
                                                   VLongCnnStub* stub, TaskRunnerRef runner) {
  if (stub == nullptr) return false;
  // Whatever of the module's own can fail is done before the proxy is built: a slot in the
  // registry is claimed, with the larger table a growth needs (allocated outside the lock, so that
  // nothing under the lock can fail or take long), and the stub's copy of the runner is taken. A
  // claim holds however many creations, nested in AttachListener or on other threads, are filed
  // first, so a built proxy is always attached, and, unless AttachListener itself throws, filed: an
  // exception never leaves one that nobody knows of. A creation that throws gives its claim back.
  IdTable<CQuorLongCnnInstanceProxy>::Reservation room;
  instances_.Reserve(room);
  TaskRunnerRef attached_runner(runner);
  auto* proxy = new CQuorLongCnnInstanceProxy(handle, id, callback, stub, this);
  // Attached before it is filed: a disconnect reported from inside AttachListener finds no entry.
  // The stub's own reference, if it keeps one, is what keeps the proxy alive. An AttachListener
  // that throws without having kept one leaves a proxy that nobody would ever end: the watch ends
  // it on the way out. Nobody destroys the proxy on another thread between AttachListener's return
  // and Attached(): that would release the stub, which this creation still holds and releases
  // with a plain count on its way out, so a host may not do it before the creation has returned.
  CQuorLongCnnInstanceProxy::AttachWatch watch(*proxy);
  stub->AttachListener(handle, id, proxy, std::move(attached_runner));
  watch.Attached();

  // One holding of the lock, which cannot fail and allocates nothing. An entry already filed under
  // `id` is pointed at the new proxy instead; a table given up by a growth is freed after the lock.
  instances_.File(lock_, id, proxy, room);
  return true;
}

bool CQuorLongCnnProxyService::OnInstanceProxyClosed(uint32_t /*handle*/, int32_t /*id*/,
                                                     int32_t key) {
  instances_.Remove(lock_, key);
  return true;
}

namespace RemoteUtil {

IQuorLongCnnProxyService* GetRemoteInstance() {
  // The guard of a function-local static is the one-time flag: concurrent first calls build one
  // service, and a first creation that fails is tried again by the next call. The service is
  // never destroyed, so no clean-up is registered.
  static CQuorLongCnnProxyService* const service = new CQuorLongCnnProxyService();
  return service;
}

}  // namespace RemoteUtil

namespace HostUtil {

bool StartHost() {
  return true;
}

}  // namespace HostUtil
