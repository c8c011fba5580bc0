// CQuorLongCnnProxyService: the process's one proxy service.
//
// It routes the host's requests to the one registered request callback and builds connection
// instances, each an instance proxy attached to a stub made by the host's service stub, filed in
// `instances_` by id.
//
// Rule: the registry holds plain pointers that are never followed; the service takes no reference
// to any instance proxy, and `lock_` guards `instances_` alone and is never held across a call
// into the host or a client.
#ifndef PROXY_PROXY_SERVICE_H_
#define PROXY_PROXY_SERVICE_H_

#include <cstdint>

#include "contracts/host_base.h"
#include "contracts/long_cnn_guid.h"
#include "contracts/proxy_service.h"
#include "contracts/ref_ptr.h"
#include "proxy/id_table.h"
#include "proxy/instance_proxy_owner.h"
#include "proxy/request_listener_sink.h"

class CQuorLongCnnInstanceProxy;

class CQuorLongCnnProxyService : public IQuorLongCnnProxyService, public IInstanceProxyOwner {
 public:
  CQuorLongCnnProxyService();
  ~CQuorLongCnnProxyService() override;

  bool RegisterRequestCallback(uint32_t unused, VBeLongCnnRequestCallback* callback) override;
  bool SetServiceStub(VLongCnnServiceStub* stub) override;
  bool CreateProbedInstance(uint32_t handle, uint32_t unused1, uint32_t unused2,
                            VLongCnnEvtCallback* callback, int32_t id,
                            TaskRunnerRef runner) override;
  bool CreateInstance(uint32_t handle, uint32_t stubArg, int32_t id, VLongCnnEvtCallback* callback,
                      TaskRunnerRef runner) override;

  // Where the request listener's OnRequest lands: the request goes, unchanged, to the one
  // registered callback. False, with nothing called, while no callback is registered.
  //
  // Declared before OnInstanceProxyClosed on purpose: an override of the second base's operation
  // also gets a slot of its own in the primary table, in declaration order, so DispatchRequest
  // keeps the slot right after CreateInstance (where the layout test pins it) only while it comes
  // first. Moving it below OnInstanceProxyClosed moves it one slot down.
  virtual bool DispatchRequest(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c);

  // Removes the entry filed under `key`; the handle and the id are not used. Always true.
  bool OnInstanceProxyClosed(uint32_t handle, int32_t id, int32_t key) override;

 private:
  friend struct ProxyServiceInspector;  // lets the tests read the registry

  bool CreateInstanceProxy(uint32_t handle, int32_t id, VLongCnnEvtCallback* callback,
                           VLongCnnStub* stub, TaskRunnerRef runner);

  base::internal::LockImpl lock_;
  // The one registered request callback: every request goes to it, whatever its identifier.
  RefPtr<VBeLongCnnRequestCallback> request_callback_;
  IdTable<CQuorLongCnnInstanceProxy> instances_;
  RefPtr<VLongCnnServiceStub> service_stub_;
  RefPtr<RequestListenerSink> request_sink_;
};

#endif  // PROXY_PROXY_SERVICE_H_
