// The proxy service: set-up, the request path, instance creation and the registry.
#include "proxy/quorlongcnnproxyservice.h"

#include <cstring>

#include "proxy/quorlongcnninstanceproxy.h"

namespace {

// Requests are filed and looked up under this one identifier, whatever their own.
constexpr LongCnnGuid kRequestCallbackKey = {};

}  // namespace

bool LongCnnGuidOrder::operator()(const LongCnnGuid& a, const LongCnnGuid& b) const {
  if (a.data1 != b.data1) return a.data1 < b.data1;
  return std::memcmp(&a, &b, sizeof(LongCnnGuid)) < 0;
}

CQuorLongCnnProxyService::CQuorLongCnnProxyService() {
  requestSink = new RequestListenerSink;
  requestSink->SetOwner(this);
  requestSink->Bind<RequestListenerSink::kOnRequest, &CQuorLongCnnProxyService::DispatchRequest>();
}

CQuorLongCnnProxyService::~CQuorLongCnnProxyService() {
  // A host that still holds the listener hears true from now on.
  requestSink->Unbind();
  requestSink->Reset();
  requestSink.reset();
  serviceStub.reset();
  // The registry's pointers are not references: its table goes with the service, and the proxies
  // are neither told nor released.
  requestCallbacks.clear();
}

bool CQuorLongCnnProxyService::RegisterRequestCallback(uint32_t /*unused*/,
                                                       VBeLongCnnRequestCallback* callback) {
  if (!serviceStub) return false;
  // Handed over on every registration: a stub installed since the last one has not had it yet.
  if (!serviceStub->SetRequestListener(requestSink.get())) return false;
  requestCallbacks[kRequestCallbackKey] = callback;
  return true;
}

bool CQuorLongCnnProxyService::SetServiceStub(VLongCnnServiceStub* stub) {
  serviceStub = stub;
  return true;
}

bool CQuorLongCnnProxyService::DispatchRequest(LongCnnGuid guid, uint32_t a, uint32_t b,
                                               uint32_t c) {
  // The table only ever holds the all-zero key, so its first entry is the registered callback:
  // reading it is one load instead of a tree search on every request. Asking the table whether it
  // is empty reads its count, which is cheaper than comparing the first entry with the end.
  if (requestCallbacks.empty()) return false;
  VBeLongCnnRequestCallback* const callback = requestCallbacks.begin()->second.get();
  if (callback == nullptr) return false;
  return callback->OnBeRequested(guid, a, b, c);
}

bool CQuorLongCnnProxyService::CreateProbedInstance(uint32_t handle, uint32_t /*unused1*/,
                                                    uint32_t /*unused2*/,
                                                    VLongCnnEvtCallback* callback, int32_t id,
                                                    TaskRunnerRef runner) {
  if (!serviceStub || callback == nullptr) return false;
  RefPtr<VLongCnnStub> stub;
  serviceStub->CreateStub(handle, 0, stub.Receive());
  if (!stub) return false;
  const bool probed = stub->Probe(handle, 0);
  if (probed) CreateInstanceProxy(handle, id, callback, stub.get(), runner);
  return probed;
}

bool CQuorLongCnnProxyService::CreateInstance(uint32_t handle, uint32_t stubArg, int32_t id,
                                              VLongCnnEvtCallback* callback, TaskRunnerRef runner) {
  if (!serviceStub || callback == nullptr) return false;
  RefPtr<VLongCnnStub> stub;
  serviceStub->CreateStub(handle, stubArg, stub.Receive());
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
  instances.Reserve(room);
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
  instances.File(lock, id, proxy, room);
  return true;
}

bool CQuorLongCnnProxyService::OnInstanceProxyClosed(uint32_t /*handle*/, int32_t /*id*/,
                                                     int32_t key) {
  instances.Remove(lock, key);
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
