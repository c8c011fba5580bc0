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

// The module's listener for the host's service stub: requests arrive here.
class QUORLONGCNN_API VLongCnnRequestListener : public SinkRefCounted<VLongCnnRequestListener> {
 public:
  VLongCnnRequestListener();
  virtual ~VLongCnnRequestListener();
  virtual bool OnRequest(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) = 0;
  virtual bool OnRequestAux(uint32_t a, uint32_t b, uint32_t c) = 0;
};

// The module's listener for one host stub: the instance's events arrive here.
class QUORLONGCNN_API VLongCnnListener : public SinkRefCounted<VLongCnnListener> {
 public:
  VLongCnnListener();
  virtual ~VLongCnnListener();
  virtual bool OnStateChanged(uint32_t handle, int32_t id, uint32_t type) = 0;
  virtual bool OnQuery(uint32_t handle, int32_t id) = 0;
  virtual bool OnCall1(uint32_t handle, int32_t id, uint32_t value) = 0;
  virtual bool OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) = 0;
  // The interface's own answer is false; the module's instance proxy overrides it.
  virtual bool OnDisconnectLongCnn();
};

// The host's per-instance connection stub.
class QUORLONGCNN_API VLongCnnStub : public SinkRefCounted<VLongCnnStub> {
 public:
  VLongCnnStub();
  virtual ~VLongCnnStub();
  virtual bool AttachListener(uint32_t handle, int32_t id, VLongCnnListener* listener,
                              TaskRunnerRef runner) = 0;
  virtual bool DetachListener(uint32_t handle, int32_t id) = 0;
  virtual bool Probe(uint32_t handle, uint32_t value) = 0;
  virtual bool QueryFlag(uint32_t a, uint32_t b, bool* flag) = 0;
  virtual bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t in, uint32_t* out) = 0;
  virtual bool Stop(uint32_t handle, int32_t id) = 0;
  virtual bool Signal(uint32_t value) = 0;
};

// The host's service stub: it delivers requests and makes one stub per instance.
class QUORLONGCNN_API VLongCnnServiceStub : public SinkRefCounted<VLongCnnServiceStub> {
 public:
  VLongCnnServiceStub();
  virtual ~VLongCnnServiceStub();
  virtual bool SetRequestListener(VLongCnnRequestListener* listener) = 0;
  virtual bool CreateStub(uint32_t handle, uint32_t value, VLongCnnStub** stub) = 0;
};

// A client's request callback: every request of the host ends here.
class QUORLONGCNN_API VBeLongCnnRequestCallback : public SinkRefCounted<VBeLongCnnRequestCallback> {
 public:
  VBeLongCnnRequestCallback();
  virtual ~VBeLongCnnRequestCallback();
  virtual bool OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) = 0;
};

// What a client calls on its instance; handed to it through SetInstProxy.
class QUORLONGCNN_API VLongCnnInstProxy : public SinkRefCounted<VLongCnnInstProxy> {
 public:
  VLongCnnInstProxy();
  virtual ~VLongCnnInstProxy();
  virtual bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t* value) = 0;
  virtual bool QueryFlag(uint32_t a, uint32_t b) = 0;
  virtual bool Stop(uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
  virtual bool Signal(uint32_t value) = 0;
};

// A client's event callback for one instance.
class QUORLONGCNN_API VLongCnnEvtCallback : public SinkRefCounted<VLongCnnEvtCallback> {
 public:
  VLongCnnEvtCallback();
  virtual ~VLongCnnEvtCallback();
  virtual bool SetInstProxy(VLongCnnInstProxy* proxy) = 0;
  virtual bool GetKey(int32_t* key) = 0;
  virtual bool OnStateChanged(uint32_t handle, int32_t id, uint32_t type) = 0;
  virtual bool OnQuery(uint32_t handle, int32_t id) = 0;
  virtual bool OnCall1(uint32_t handle, int32_t id, uint32_t value) = 0;
  virtual bool OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) = 0;
};

#endif  // CONTRACTS_LONG_CNN_INTERFACES_H_
