// InstProxySink: an instance proxy's VLongCnnInstProxy, handed to the client's event callback.
//
// Its four operations reach the owner's Exchange, QueryFlag, Stop and Signal. The sink is built
// in its owner's block, directly before the owner, so it finds the owner at a fixed distance from
// itself and stores no pointer to it:
//
//   [ sink: table pointer | count | links ][ owner ... ]
//   links: the bound operations, the owner link, and the operations that reach the owner (the
//   bound ones while the owner link is set, none otherwise)
//
// A client's call therefore reads the sink's table pointer and tests one bit next to it, and goes
// straight on to the owner's operation (a direct call when the owner's class is final). With that
// bit clear the sink answers true by itself and writes no out-argument. (The module's other
// sink, the request listener's, is built differently; proxy/request_listener_sink.h says why.)
//
// Rule: the owner lives at OwnerOffset() from its sink, in the same block, and clears the links
// (Unbind, Reset) before it dies; the client may hold the sink longer, and every call it makes
// then is answered true without touching the owner's memory. The owner keeps the sink alive,
// never the other way round.
#ifndef PROXY_INST_PROXY_SINK_H_
#define PROXY_INST_PROXY_SINK_H_

#include <cstddef>
#include <cstdint>
#include <new>

#include "contracts/long_cnn_interfaces.h"

template <class Owner>
class InstProxySinkOf : public VLongCnnInstProxy {
 public:
  enum : std::size_t { kExchange, kQueryFlag, kStop, kSignal };

  // Where the owner starts, counted from the sink's own start: right after the sink, at the
  // owner's alignment.
  static constexpr std::size_t OwnerOffset() {
    return (sizeof(InstProxySinkOf) + alignof(Owner) - 1) / alignof(Owner) * alignof(Owner);
  }

  // The owner link: set once the owner is being built at OwnerOffset().
  void SetOwner() {
    owner_linked_ = true;
    reaching_ = bound_;
  }
  // Lets operation K reach the owner's operation of the same name.
  template <std::size_t K>
  void Bind() {
    static_assert(K <= kSignal, "one of the four operations");
    bound_ = static_cast<uint8_t>(bound_ | (1u << K));
    if (owner_linked_) reaching_ = bound_;
  }
  // Every operation answered by the sink; the owner link stays.
  void Unbind() { bound_ = reaching_ = 0; }
  // Clears the owner link and every binding.
  void Reset() {
    Unbind();
    owner_linked_ = false;
  }

  bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t* value) override {
    return !Reaches(kExchange) || OwnerInBlock()->Exchange(a, b, c, value);
  }
  bool QueryFlag(uint32_t a, uint32_t b) override {
    return !Reaches(kQueryFlag) || OwnerInBlock()->QueryFlag(a, b);
  }
  bool Stop(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override {
    return !Reaches(kStop) || OwnerInBlock()->Stop(a, b, c, d);
  }
  bool Signal(uint32_t value) override {
    return !Reaches(kSignal) || OwnerInBlock()->Signal(value);
  }

 private:
  friend struct InstProxySinkInspector;  // lets the tests find the links

  bool Reaches(std::size_t operation) const { return (reaching_ & (1u << operation)) != 0; }
  Owner* OwnerInBlock() {
    return std::launder(
        reinterpret_cast<Owner*>(reinterpret_cast<unsigned char*>(this) + OwnerOffset()));
  }

  // The links, in the padding after the count on 64 bits: a sink is its table pointer, count and
  // links. `reaching_` is what a call tests, kept equal to `bound_` while the owner link is set
  // and to nothing otherwise, so that a call tests one bit.
  uint8_t bound_ = 0;
  bool owner_linked_ = false;
  uint8_t reaching_ = 0;
};

class CQuorLongCnnInstanceProxy;
using InstProxySink = InstProxySinkOf<CQuorLongCnnInstanceProxy>;

#endif  // PROXY_INST_PROXY_SINK_H_
