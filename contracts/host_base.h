// What the module uses from the host's base library (Base.dll / libBase.so).
//
// Declarations only (the task runner's part is in contracts/task_runner.h, included here): every
// function is defined out of line in whichever Base library the host ships, and the data members
// are part of the contract, so a host can build its own Base from this header and drop it in
// place of ours without rebuilding the module. Rule: the module calls Base only through what is
// declared here; nothing may be added that a second Base would have to guess.
#ifndef CONTRACTS_HOST_BASE_H_
#define CONTRACTS_HOST_BASE_H_

#include <ostream>
#include <sstream>

#include "contracts/export.h"
#include "contracts/task_runner.h"

#if !defined(_WIN32)
#include <pthread.h>
#endif

/// The host's base library: the lock (its task runner is in contracts/task_runner.h).
namespace base {
/// Base's building blocks that the module uses directly.
namespace internal {

/// A plain, non-recursive mutual-exclusion lock on the platform's native primitive.
class BASE_API LockImpl {
 public:
  LockImpl();
  ~LockImpl();
  LockImpl(const LockImpl&) = delete;
  LockImpl& operator=(const LockImpl&) = delete;

  /// Waits until the calling thread holds the lock; it must not hold it already.
  void Lock();
  /// Gives the lock back; the calling thread holds it.
  void Unlock();

 private:
#if defined(_WIN32)
  // An SRWLOCK, kept opaque so that including this header never pulls in <windows.h>.
  void* native_lock_ = nullptr;
#else
  pthread_mutex_t native_lock_;
#endif
};

}  // namespace internal
}  // namespace base

/// The host's logging.
namespace logging {

/// The lowest severity that is emitted; a message below it is not even built.
BASE_API int GetMinLogLevel();

/// One log message: the text is written into stream(), and destroying the message emits it.
class BASE_API LogMessage {
 public:
  /// Starts a message from `file` at `line`; severity 0 is informational.
  LogMessage(const char* file, int line, int severity);
  /// Emits the message.
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  /// Where the message's text is written.
  std::ostream& stream();

 private:
  const char* file_;
  int line_;
  int severity_;
  // Visual C++ warns (C4251) that a client cannot reach the stream's class through Base's DLL
  // interface. It need not: the module and Base must be built against one and the same C++
  // library build anyway (same runtime, same iterator debugging), since the stream is handed
  // across the boundary, and under that rule both sides see the same class.
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4251)
#endif
  std::ostringstream stream_;
#if defined(_MSC_VER)
#pragma warning(pop)
#endif
};

}  // namespace logging

#endif  // CONTRACTS_HOST_BASE_H_
