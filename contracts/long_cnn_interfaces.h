// The seven counted long-connection interfaces shared by the host, the clients and the module.
//
// Who implements what:  host    VLongCnnServiceStub, VLongCnnStub
//                       client  VBeLongCnnRequestCallback, VLongCnnEvtCallback
//                       module  VLongCnnRequestListener, VLongCnnListener, VLongCnnInstProxy
//
// Arguments across this boundary, once for every operation below:
//   - in:     an interface pointer is lent for the call; a callee that keeps it takes its own
//             reference (AddRef) and gives it back later.
//   - out:    the one interface out-argument (CreateStub) hands the caller one reference, which
//             the caller releases; its target is null on entry and stays null on failure.
//   - in-out: a pointer to a plain value (bool, 32-bit value) is written by the callee before it
//             returns; a sink that cannot reach its owner writes nothing.
//
// Rule: the order of the virtual operations is the layout shared with the other side. Never
// reorder, insert or remove one; the destructor always comes first.
#ifndef CONTRACTS_LONG_CNN_INTERFACES_H_
#define CONTRACTS_LONG_CNN_INTERFACES_H_

#include <cstdint>

#include "contracts/export.h"
#include "contracts/long_cnn_guid.h"
#include "contracts/sink_ref_counted.h"
#include "contracts/task_runner_ref.h"

/// The module's listener for the host's service stub: requests arrive here. The host receives it
/// through VLongCnnServiceStub::SetRequestListener.
class QUORLONGCNN_API VLongCnnRequestListener : public SinkRefCounted<VLongCnnRequestListener> {
 public:
  VLongCnnRequestListener();
  virtual ~VLongCnnRequestListener();
  /// Delivers one request. The answer is the registered request callback's answer to
  /// VBeLongCnnRequestCallback::OnBeRequested with the same arguments; true once the service
  /// no longer listens.
  virtual bool OnRequest(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) = 0;
  /// A second request path that the module does not use: always answers true.
  virtual bool OnRequestAux(uint32_t a, uint32_t b, uint32_t c) = 0;
};

/// The module's listener for one host stub: the instance's events arrive here. The host receives
/// it through VLongCnnStub::AttachListener, and its last release destroys the instance.
class QUORLONGCNN_API VLongCnnListener : public SinkRefCounted<VLongCnnListener> {
 public:
  VLongCnnListener();
  virtual ~VLongCnnListener();
  /// A state change of the instance. Type 2 (kLongCnnStateQuery) is answered by the client's
  /// VLongCnnEvtCallback::OnQuery; every other type reaches the client's OnStateChanged and is
  /// answered true. Type 1 (kLongCnnStateNewHandle) gives the instance a new handle and id, type 4
  /// (kLongCnnStateClosed) closes it; the host's other types are only relayed.
  virtual bool OnStateChanged(uint32_t handle, int32_t id, uint32_t type) = 0;
  /// Relayed to the client's VLongCnnEvtCallback::OnQuery; its answer comes back unchanged.
  virtual bool OnQuery(uint32_t handle, int32_t id) = 0;
  /// Relayed to the client's VLongCnnEvtCallback::OnCall1; its answer comes back unchanged.
  virtual bool OnCall1(uint32_t handle, int32_t id, uint32_t value) = 0;
  /// Relayed to the client's VLongCnnEvtCallback::OnCall2, `inout` included; its answer comes
  /// back unchanged.
  virtual bool OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) = 0;
  /// The host reports the connection gone. The interface's own answer is false; the module's
  /// instance proxy overrides it, closes the instance once and answers true.
  virtual bool OnDisconnectLongCnn();
};

/// The host's per-instance connection stub, made by VLongCnnServiceStub::CreateStub.
class QUORLONGCNN_API VLongCnnStub : public SinkRefCounted<VLongCnnStub> {
 public:
  VLongCnnStub();
  virtual ~VLongCnnStub();
  /// Attaches the instance's listener, with the client's task runner. Keep a reference to the
  /// listener for as long as you may call it; your last release destroys the instance. The
  /// answer is ignored.
  virtual bool AttachListener(uint32_t handle, int32_t id, VLongCnnListener* listener,
                              TaskRunnerRef runner) = 0;
  /// Called while the instance goes, after Stop, with its current handle and id. The answer is
  /// ignored.
  virtual bool DetachListener(uint32_t handle, int32_t id) = 0;
  /// Asked right after CreateStub by IQuorLongCnnProxyService::CreateProbedInstance, with
  /// `value` 0: only true lets the instance be built.
  virtual bool Probe(uint32_t handle, uint32_t value) = 0;
  /// The client's VLongCnnInstProxy::QueryFlag. Write the answer into `flag` (false on entry);
  /// the result itself is ignored.
  virtual bool QueryFlag(uint32_t a, uint32_t b, bool* flag) = 0;
  /// The client's VLongCnnInstProxy::Exchange: `in` is the client's value; write the value for
  /// the client into `out` (0 on entry). The answer goes back to the client.
  virtual bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t in, uint32_t* out) = 0;
  /// The client's VLongCnnInstProxy::Stop, and the instance's teardown with its current handle
  /// and id. The answer is ignored.
  virtual bool Stop(uint32_t handle, int32_t id) = 0;
  /// The client's VLongCnnInstProxy::Signal. The answer is ignored.
  virtual bool Signal(uint32_t value) = 0;
};

/// The host's service stub: it delivers requests and makes one stub per instance. Installed with
/// IQuorLongCnnProxyService::SetServiceStub.
class QUORLONGCNN_API VLongCnnServiceStub : public SinkRefCounted<VLongCnnServiceStub> {
 public:
  VLongCnnServiceStub();
  virtual ~VLongCnnServiceStub();
  /// Receives the service's request listener at every
  /// IQuorLongCnnProxyService::RegisterRequestCallback. True: requests go to it from now on (keep
  /// a reference if you keep it). False refuses it, and the registration fails.
  virtual bool SetRequestListener(VLongCnnRequestListener* listener) = 0;
  /// Makes the stub for a new instance. `*stub` is null on entry; store a new stub there with one
  /// reference for the caller, or leave it null when none can be made. The answer is ignored.
  virtual bool CreateStub(uint32_t handle, uint32_t value, VLongCnnStub** stub) = 0;
};

/// A client's request callback: every request of the host ends here. Registered with
/// IQuorLongCnnProxyService::RegisterRequestCallback.
class QUORLONGCNN_API VBeLongCnnRequestCallback : public SinkRefCounted<VBeLongCnnRequestCallback> {
 public:
  VBeLongCnnRequestCallback();
  virtual ~VBeLongCnnRequestCallback();
  /// One request of the host, with its arguments unchanged; the answer goes back to the host
  /// unchanged.
  virtual bool OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) = 0;
};

/// What a client calls on its instance; handed to it through VLongCnnEvtCallback::SetInstProxy.
///
/// Its link to the instance is not a reference: holding it keeps only this small object alive.
/// The instance holds the client's event callback, so a callback that keeps this object makes no
/// cycle, and releasing it does not end the instance. Only the host ends an instance (its stub's
/// last release of the listener); from then on every operation answers true, reaches nothing
/// and writes nothing.
class QUORLONGCNN_API VLongCnnInstProxy : public SinkRefCounted<VLongCnnInstProxy> {
 public:
  VLongCnnInstProxy();
  virtual ~VLongCnnInstProxy();
  /// Calls the stub's VLongCnnStub::Exchange with the three values and `*value` as input, then
  /// stores the stub's output (0 if it wrote none) into `*value`. The answer is the stub's; false
  /// for a null `value`. Once the instance is gone: true, and `*value` is left as it was.
  virtual bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t* value) = 0;
  /// The flag that the stub's VLongCnnStub::QueryFlag writes; false if it writes none.
  virtual bool QueryFlag(uint32_t a, uint32_t b) = 0;
  /// Calls the stub's VLongCnnStub::Stop with `a` and `b` (the instance's handle and id); `c` and
  /// `d` go nowhere. True. It asks the host to stop; the instance lives until the host lets go.
  virtual bool Stop(uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
  /// Calls the stub's VLongCnnStub::Signal with `value`. True.
  virtual bool Signal(uint32_t value) = 0;
};

/// A client's event callback for one instance, handed to IQuorLongCnnProxyService::CreateInstance
/// or CreateProbedInstance. The instance holds one reference to it from a creation that answers
/// true until the instance is destroyed.
class QUORLONGCNN_API VLongCnnEvtCallback : public SinkRefCounted<VLongCnnEvtCallback> {
 public:
  VLongCnnEvtCallback();
  virtual ~VLongCnnEvtCallback();
  /// Receives the instance's VLongCnnInstProxy, once, while the instance is built; keep a
  /// reference to it to call the instance later. The answer is ignored.
  virtual bool SetInstProxy(VLongCnnInstProxy* proxy) = 0;
  /// Asked once, right after SetInstProxy: write the instance's key into `*key` (0 on entry).
  /// The answer is ignored.
  virtual bool GetKey(int32_t* key) = 0;
  /// A state change of the host's stub, for every type but 2 (kLongCnnStateQuery), before the
  /// module acts on it. The answer is ignored.
  virtual bool OnStateChanged(uint32_t handle, int32_t id, uint32_t type) = 0;
  /// The host's query, and its state change of type 2; the answer goes back to the host.
  virtual bool OnQuery(uint32_t handle, int32_t id) = 0;
  /// The host's VLongCnnListener::OnCall1, unchanged; the answer goes back to the host.
  virtual bool OnCall1(uint32_t handle, int32_t id, uint32_t value) = 0;
  /// The host's VLongCnnListener::OnCall2, unchanged; the answer goes back to the host.
  virtual bool OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) = 0;
};

#endif  // CONTRACTS_LONG_CNN_INTERFACES_H_
