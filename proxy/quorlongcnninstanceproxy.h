// CQuorLongCnnInstanceProxy: the module's object for one connection instance.
//
// It is the host stub's VLongCnnListener: events from the stub are relayed to the client's event
// callback. Its InstProxySink is the client's VLongCnnInstProxy: calls from the client are relayed
// to the stub. It tells its owner once that it has closed: on a state change of type 4, on
// OnDisconnectLongCnn or at the latest when it is destroyed.
//
// Rule: the stub's reference from AttachListener decides a proxy's life, and the release that
// brings the count to 0 destroys it. The module keeps no reference to a proxy: the only one it
// takes is the relay guard's, for the length of one relayed state change, and that one is given
// back without destroying a proxy that nobody else references.
#ifndef PROXY_QUORLONGCNNINSTANCEPROXY_H_
#define PROXY_QUORLONGCNNINSTANCEPROXY_H_

#include <cstdint>

#include "contracts/inst_proxy_sink.h"
#include "contracts/instance_proxy_owner.h"
#include "contracts/long_cnn_interfaces.h"
#include "contracts/ref_ptr.h"

class CQuorLongCnnInstanceProxy : public VLongCnnListener {
 public:
  // The state-change types that the proxy acts on; every other type is only relayed.
  enum StateChange : uint32_t {
    kStateReplaced = 1,      // the instance has a new handle and id
    kStateQuery = 2,         // answered by the event callback's OnQuery, nothing else
    kStateDisconnected = 4,  // the connection is gone: the owner is told
  };

  // `evtCallback` is required; `stub` may be null, and the client calls then answer false.
  CQuorLongCnnInstanceProxy(uint32_t handle, int32_t id, VLongCnnEvtCallback* evtCallback,
                            VLongCnnStub* stub, IInstanceProxyOwner* owner);
  ~CQuorLongCnnInstanceProxy() override;

  bool OnStateChanged(uint32_t handle, int32_t id, uint32_t type) override;
  bool OnQuery(uint32_t handle, int32_t id) override;
  bool OnCall1(uint32_t handle, int32_t id, uint32_t value) override;
  bool OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) override;
  bool OnDisconnectLongCnn() override;

  // The client's calls, reached through the sink.
  virtual bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t* value);
  virtual bool QueryFlag(uint32_t a, uint32_t b);
  virtual bool Stop(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  virtual bool Signal(uint32_t value);

 private:
  friend struct InstanceProxyInspector;  // lets the tests read the fields
  class RelayGuard;
  class SinkResetOnUnwind;

  uint32_t handle;
  int32_t id;
  int32_t key;
  RefPtr<VLongCnnEvtCallback> evtCallback;
  RefPtr<VLongCnnStub> stub;
  IInstanceProxyOwner* owner;
  RefPtr<InstProxySink> sink;
};

#endif  // PROXY_QUORLONGCNNINSTANCEPROXY_H_
