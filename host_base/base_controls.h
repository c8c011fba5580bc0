// Controls that our own Base library offers beyond the host contract: the minimum log level, a
// capture of emitted messages, a view of the locks a thread holds and an observer of every lock
// and unlock.
//
// Rule: the module never calls anything declared here, so a host's own Base library need not
// offer it. Only tests, benchmarks and the sample host use it.
#ifndef HOST_BASE_BASE_CONTROLS_H_
#define HOST_BASE_BASE_CONTROLS_H_

#include "contracts/export.h"

namespace logging {

/// What GetMinLogLevel answers from now on (the default is 0: everything is logged).
BASE_API void SetMinLogLevel(int level);

/// Receives every emitted message instead of standard error while it is installed; null restores
/// standard error. `text` is only valid during the call.
using LogCapture = void (*)(void* context, const char* file, int line, int severity,
                            const char* text);
/// Installs `capture`, called with `context` for every message emitted from now on.
BASE_API void SetLogCapture(LogCapture capture, void* context);

}  // namespace logging

namespace base {

/// How many LockImpl locks the calling thread holds right now.
BASE_API int LocksHeldByThisThread();

namespace internal {
class LockImpl;
}

/// Told of every LockImpl::Lock, right after the lock is taken (`locked` true), and of every
/// Unlock, right before it is given back (`locked` false). It runs while the lock is held, so it
/// must neither lock nor call into the module.
using LockObserver = void (*)(void* context, const internal::LockImpl* lock, bool locked);
/// Installs `observer`, called with `context` from now on; null removes it. Install it before
/// locks are used from more than one thread.
BASE_API void SetLockObserver(LockObserver observer, void* context);

}  // namespace base

#endif  // HOST_BASE_BASE_CONTROLS_H_
