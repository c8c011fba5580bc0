// ScopedLock: holds a base::internal::LockImpl for the length of a scope.
//
// Rule: nothing inside the scope may call an interface operation; whatever leaves the scope,
// the lock is given back.
#ifndef PROXY_SCOPED_LOCK_H_
#define PROXY_SCOPED_LOCK_H_

#include "contracts/host_base.h"

class ScopedLock {
 public:
  explicit ScopedLock(base::internal::LockImpl& lock) : lock_(lock) { lock_.Lock(); }
  ~ScopedLock() { lock_.Unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  base::internal::LockImpl& lock_;
};

#endif  // PROXY_SCOPED_LOCK_H_
