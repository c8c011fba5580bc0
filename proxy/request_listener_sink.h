// RequestListenerSink: the service's VLongCnnRequestListener, handed to the host's service stub.
//
// OnRequest reaches the owner's DispatchRequest (a virtual call, so the owner's actual class)
// while the owner link is set; OnRequestAux never reaches the owner. Without the link every call
// is answered true by the sink itself.
//
//   owner builds the sink, holds it (count 1), SetOwner(this), and only then hands it out; a
//   receiver that keeps it takes its own reference.
//   owner's teardown: Reset() (every call now answered by the sink), then its release.
//
// Why it is not built like the instance sink (proxy/inst_proxy_sink.h), the module's other sink:
// that one lives in its owner's block and finds the owner at a fixed distance, and its teardown
// stops the calls (Unbind) before it drops the owner link (Reset). This one and its owner are
// allocated apart, so it must store the owner's address, and it forwards one operation and is
// torn down in one step, so that address is its link and its binding at once.
//
// Rule: the owner link holds no reference. The owner keeps the sink alive, never the other way
// round, and resets it before it dies; the host may hold the sink longer and then only ever
// hears true.
#ifndef PROXY_REQUEST_LISTENER_SINK_H_
#define PROXY_REQUEST_LISTENER_SINK_H_

#include <cstdint>

#include "contracts/long_cnn_interfaces.h"

template <class Owner>
class RequestListenerSinkOf final : public VLongCnnRequestListener {
 public:
  // The owner link: requests reach `owner` from now on.
  void SetOwner(Owner* owner) { owner_ = owner; }
  // Clears the owner link: every call is answered by the sink from now on.
  void Reset() { owner_ = nullptr; }

  bool OnRequest(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) override {
    return owner_ == nullptr || owner_->DispatchRequest(guid, a, b, c);
  }
  bool OnRequestAux(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/) override { return true; }

 private:
  Owner* owner_ = nullptr;
};

class CQuorLongCnnProxyService;
using RequestListenerSink = RequestListenerSinkOf<CQuorLongCnnProxyService>;

#endif  // PROXY_REQUEST_LISTENER_SINK_H_
