// IQuorLongCnnProxyService and the module's two entry points.
//
// Rule: the service is not counted. RemoteUtil::GetRemoteInstance builds it on the first call and
// returns the same pointer for the rest of the process; nobody releases or deletes it.
#ifndef CONTRACTS_PROXY_SERVICE_H_
#define CONTRACTS_PROXY_SERVICE_H_

#include <cstdint>

#include "contracts/export.h"
#include "contracts/long_cnn_interfaces.h"
#include "contracts/task_runner_ref.h"

/// The module's one service: a client installs the host's service stub, registers its request
/// callback and creates connection instances through it. Get it from
/// RemoteUtil::GetRemoteInstance(); it is not counted and never destroyed.
class QUORLONGCNN_API IQuorLongCnnProxyService {
 public:
  IQuorLongCnnProxyService();
  /// The class has no data: copying copies nothing.
  IQuorLongCnnProxyService(const IQuorLongCnnProxyService& other);
  /// Copies nothing and returns this object.
  IQuorLongCnnProxyService& operator=(const IQuorLongCnnProxyService& other);
  virtual ~IQuorLongCnnProxyService();

  /// Hands the service's request listener to the installed service stub and, if the stub accepts
  /// it, stores `callback` as the one request callback. False without a stub or on refusal.
  ///
  /// Kept: on true the service holds one reference to `callback` (none for null) until the next
  /// registration that answers true replaces it; the callback held before is released then. On
  /// false nothing is kept and the earlier callback stays. Whether the service stub keeps the
  /// listener is the stub's choice.
  virtual bool RegisterRequestCallback(uint32_t unused, VBeLongCnnRequestCallback* callback) = 0;
  /// Installs (or, with null, removes) the host's service stub. Always true.
  ///
  /// Kept: one reference to `stub` until the next SetServiceStub; the stub held before is
  /// released, and is not told anything.
  virtual bool SetServiceStub(VLongCnnServiceStub* stub) = 0;
  /// Makes a stub with CreateStub(handle, 0), asks it Probe(handle, 0) and builds the instance
  /// only on true. The answer is the probe's; false when no stub could be had.
  ///
  /// Kept: on true, as for CreateInstance. On false nothing is kept: `callback` was not called,
  /// and a stub that CreateStub made is released before the call returns.
  virtual bool CreateProbedInstance(uint32_t handle, uint32_t unused1, uint32_t unused2,
                                    VLongCnnEvtCallback* callback, int32_t id,
                                    TaskRunnerRef runner) = 0;
  /// Makes a stub with CreateStub(handle, stubArg) and builds the instance on it. True when an
  /// instance proxy was built, attached and filed under `id`.
  ///
  /// Kept: on true the new instance holds one reference to `callback` and one to the stub, until
  /// the host ends the instance: the stub's last release of the listener that it received in
  /// VLongCnnStub::AttachListener (a stub that keeps no reference never ends it). The service
  /// files the instance under `id` without a reference and holds nothing of it; `runner` only
  /// reaches AttachListener, which may keep a copy. Before answering, `callback` has received
  /// the instance (SetInstProxy) and written its key (GetKey). On false nothing is kept and
  /// `callback` was not called: no stub installed, a null `callback` (then CreateStub is not
  /// called either) or no stub from CreateStub.
  virtual bool CreateInstance(uint32_t handle, uint32_t stubArg, int32_t id,
                              VLongCnnEvtCallback* callback, TaskRunnerRef runner) = 0;
};

/// Where clients get the service.
namespace RemoteUtil {
/// The process's one proxy service; built by the first call, safe against concurrent first calls.
QUORLONGCNN_API IQuorLongCnnProxyService* GetRemoteInstance();
}  // namespace RemoteUtil

/// The host's start-up entry point.
namespace HostUtil {
/// Always true; does nothing else (in particular, it does not build the service).
QUORLONGCNN_API bool StartHost();
}  // namespace HostUtil

#endif  // CONTRACTS_PROXY_SERVICE_H_
