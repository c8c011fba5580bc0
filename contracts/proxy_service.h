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
  virtual bool RegisterRequestCallback(uint32_t unused, VBeLongCnnRequestCallback* callback) = 0;
  /// Installs (or, with null, removes) the host's service stub. Always true.
  virtual bool SetServiceStub(VLongCnnServiceStub* stub) = 0;
  /// Makes a stub with CreateStub(handle, 0), asks it Probe(handle, 0) and builds the instance
  /// only on true. The answer is the probe's; false when no stub could be had.
  virtual bool CreateProbedInstance(uint32_t handle, uint32_t unused1, uint32_t unused2,
                                    VLongCnnEvtCallback* callback, int32_t id,
                                    TaskRunnerRef runner) = 0;
  /// Makes a stub with CreateStub(handle, stubArg) and builds the instance on it. True when an
  /// instance proxy was built, attached and filed under `id`.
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
