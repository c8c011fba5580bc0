// Read-only views of the module's hidden state, for white-box tests.
//
// Rule: tests look, never touch: nothing here changes a field.
#ifndef TESTS_INSPECTORS_H_
#define TESTS_INSPECTORS_H_

#include <cstdint>
#include <cstring>
#include <map>

#include "proxy/quorlongcnninstanceproxy.h"
#include "proxy/quorlongcnnproxyservice.h"

struct ProxyServiceInspector {
  static std::map<int32_t, CQuorLongCnnInstanceProxy*> Registry(
      const CQuorLongCnnProxyService& service) {
    std::map<int32_t, CQuorLongCnnInstanceProxy*> entries;
    service.instances.ForEach(
        [&entries](int32_t id, CQuorLongCnnInstanceProxy* proxy) { entries.emplace(id, proxy); });
    return entries;
  }
};

struct InstanceProxyInspector {
  static uint32_t Handle(const CQuorLongCnnInstanceProxy& proxy) { return proxy.handle; }
  static int32_t Id(const CQuorLongCnnInstanceProxy& proxy) { return proxy.id; }
  static int32_t Key(const CQuorLongCnnInstanceProxy& proxy) { return proxy.key; }
  // Where the fields that the relays read sit.
  static const void* EvtCallbackField(const CQuorLongCnnInstanceProxy& proxy) {
    return &proxy.evtCallback;
  }
  static const void* StubFieldEnd(const CQuorLongCnnInstanceProxy& proxy) {
    return &proxy.stub + 1;
  }
};

struct InstProxySinkInspector {
  // Where the bits that a client's call tests sit.
  static const void* Links(const InstProxySink& sink) { return &sink.reaching_; }
};

// The reference count of a counted object or a task runner: the 32-bit value that follows the
// object's virtual-table pointer.
inline int32_t CountOf(const void* object) {
  int32_t count;
  std::memcpy(&count, static_cast<const char*>(object) + sizeof(void*), sizeof(count));
  return count;
}

#endif  // TESTS_INSPECTORS_H_
