// RequestListenerSink: the service's VLongCnnRequestListener, handed to the host's service stub.
//
// OnRequest is bound to the service's DispatchRequest; OnRequestAux is never bound and always
// answers true. Rule: the service owns the sink; the host may hold it longer and then only ever
// hears true.
#ifndef PROXY_REQUEST_LISTENER_SINK_H_
#define PROXY_REQUEST_LISTENER_SINK_H_

#include <cstddef>
#include <cstdint>

#include "contracts/long_cnn_interfaces.h"
#include "proxy/bound_method_sink.h"

template <class Owner>
class RequestListenerSinkOf final
    : public BoundMethodSink<VLongCnnRequestListener, Owner,
                             bool(LongCnnGuid, uint32_t, uint32_t, uint32_t),
                             bool(uint32_t, uint32_t, uint32_t)> {
 public:
  enum : std::size_t { kOnRequest, kOnRequestAux };

  bool OnRequest(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) override {
    return this->template Forward<kOnRequest>(guid, a, b, c);
  }
  bool OnRequestAux(uint32_t a, uint32_t b, uint32_t c) override {
    return this->template Forward<kOnRequestAux>(a, b, c);
  }
};

class CQuorLongCnnProxyService;
using RequestListenerSink = RequestListenerSinkOf<CQuorLongCnnProxyService>;

#endif  // PROXY_REQUEST_LISTENER_SINK_H_
