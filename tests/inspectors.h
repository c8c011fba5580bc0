// Read-only views of the module's hidden state, for white-box tests.
//
// Rule: tests look, never touch: nothing here changes a field.
#ifndef TESTS_INSPECTORS_H_
#define TESTS_INSPECTORS_H_

#include <cstdint>
#include <map>

#include "proxy/quorlongcnninstanceproxy.h"
#include "proxy/quorlongcnnproxyservice.h"

struct ProxyServiceInspector {
  static std::map<int32_t, CQuorLongCnnInstanceProxy*> Registry(
      const CQuorLongCnnProxyService& service) {
    return service.instances;
  }
};

struct InstanceProxyInspector {
  static uint32_t Handle(const CQuorLongCnnInstanceProxy& proxy) { return proxy.handle; }
  static int32_t Id(const CQuorLongCnnInstanceProxy& proxy) { return proxy.id; }
  static int32_t Key(const CQuorLongCnnInstanceProxy& proxy) { return proxy.key; }
};

#endif  // TESTS_INSPECTORS_H_
