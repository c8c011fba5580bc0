// InstProxySink: an instance proxy's VLongCnnInstProxy, handed to the client's event callback.
//
// Its four operations are bound to the proxy's Exchange, QueryFlag, Stop and Signal. Rule: the
// proxy owns the sink; the client may hold it longer, and once the proxy has unbound it every
// call is answered true by the sink without reaching the stub.
#ifndef CONTRACTS_INST_PROXY_SINK_H_
#define CONTRACTS_INST_PROXY_SINK_H_

#include <cstddef>
#include <cstdint>

#include "contracts/bound_method_sink.h"
#include "contracts/long_cnn_interfaces.h"

template <class Owner>
class InstProxySinkOf
    : public BoundMethodSink<
          VLongCnnInstProxy, Owner, bool(uint32_t, uint32_t, uint32_t, uint32_t*),
          bool(uint32_t, uint32_t), bool(uint32_t, uint32_t, uint32_t, uint32_t), bool(uint32_t)> {
 public:
  enum : std::size_t { kExchange, kQueryFlag, kStop, kSignal };

  bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t* value) override {
    return this->template Forward<kExchange>(a, b, c, value);
  }
  bool QueryFlag(uint32_t a, uint32_t b) override {
    return this->template Forward<kQueryFlag>(a, b);
  }
  bool Stop(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override {
    return this->template Forward<kStop>(a, b, c, d);
  }
  bool Signal(uint32_t value) override { return this->template Forward<kSignal>(value); }
};

class CQuorLongCnnInstanceProxy;
using InstProxySink = InstProxySinkOf<CQuorLongCnnInstanceProxy>;

#endif  // CONTRACTS_INST_PROXY_SINK_H_
