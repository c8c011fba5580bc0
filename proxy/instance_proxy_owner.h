// IInstanceProxyOwner: how an instance proxy tells the module's service that it has closed.
//
// Internal to the module and never exported. Rule: the proxy holds its owner by a plain pointer
// and calls OnInstanceProxyClosed at most once; the owner never takes a reference to the proxy.
#ifndef PROXY_INSTANCE_PROXY_OWNER_H_
#define PROXY_INSTANCE_PROXY_OWNER_H_

#include <cstdint>

class IInstanceProxyOwner {
 public:
  IInstanceProxyOwner() = default;
  IInstanceProxyOwner(const IInstanceProxyOwner&) = delete;
  IInstanceProxyOwner& operator=(const IInstanceProxyOwner&) = delete;
  virtual ~IInstanceProxyOwner() = default;
  virtual bool OnInstanceProxyClosed(uint32_t handle, int32_t id, int32_t key) = 0;
};

#endif  // PROXY_INSTANCE_PROXY_OWNER_H_
