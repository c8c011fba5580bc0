// Our own implementation of the host's base library: the lock, the task runner's thread-safe
// count, logging to standard error and the controls that tests and the sample host use.
#include "contracts/host_base.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "host_base/base_controls.h"

#if defined(_WIN32)
// The three lock functions are declared here rather than taken from <windows.h>, whose
// declarations of the compiler's interlocked built-ins clash with clang's in the Microsoft ABI.
// An SRWLOCK is one pointer, which LockImpl's opaque member stands in for.
extern "C" {
__declspec(dllimport) void __stdcall InitializeSRWLock(void** lock);
__declspec(dllimport) void __stdcall AcquireSRWLockExclusive(void** lock);
__declspec(dllimport) void __stdcall ReleaseSRWLockExclusive(void** lock);
}
#endif

namespace {

// Base is linked by the programs that use it, so the counter can sit in the initial TLS block and
// be reached with one load instead of a call to the dynamic TLS resolver on every lock and unlock
// (a late dlopen would still find room for one int in the loader's reserve of static TLS).
#if defined(__ELF__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local int locks_held_by_thread = 0;

// Installed before any lock is used from more than one thread, and left alone while they run.
std::atomic<base::LockObserver> lock_observer{nullptr};
std::atomic<void*> lock_observer_context{nullptr};

void NoteLocked(const base::internal::LockImpl* lock) {
  ++locks_held_by_thread;
  if (const base::LockObserver observer = lock_observer.load()) {
    observer(lock_observer_context.load(), lock, true);
  }
}

void NoteUnlocking(const base::internal::LockImpl* lock) {
  if (const base::LockObserver observer = lock_observer.load()) {
    observer(lock_observer_context.load(), lock, false);
  }
  --locks_held_by_thread;
}

std::atomic<int> min_log_level{0};

// Emission is serialised, so lines from several threads never interleave and a capture is never
// swapped out while it is receiving a message.
std::mutex emit_mutex;
logging::LogCapture log_capture = nullptr;
void* log_capture_context = nullptr;

const char* SeverityName(int severity) {
  switch (severity) {
    case 0:
      return "INFO";
    case 1:
      return "WARNING";
    case 2:
      return "ERROR";
    default:
      return "FATAL";
  }
}

}  // namespace

namespace base {
namespace internal {

#if defined(_WIN32)
LockImpl::LockImpl() {
  InitializeSRWLock(&native_lock_);
}
LockImpl::~LockImpl() = default;
void LockImpl::Lock() {
  AcquireSRWLockExclusive(&native_lock_);
  NoteLocked(this);
}
void LockImpl::Unlock() {
  NoteUnlocking(this);
  ReleaseSRWLockExclusive(&native_lock_);
}
#else
LockImpl::LockImpl() {
  pthread_mutex_init(&native_lock_, nullptr);
}
LockImpl::~LockImpl() {
  pthread_mutex_destroy(&native_lock_);
}
void LockImpl::Lock() {
  pthread_mutex_lock(&native_lock_);
  NoteLocked(this);
}
void LockImpl::Unlock() {
  NoteUnlocking(this);
  pthread_mutex_unlock(&native_lock_);
}
#endif

}  // namespace internal

namespace subtle {

RefCountedThreadSafeBase::RefCountedThreadSafeBase() = default;
RefCountedThreadSafeBase::~RefCountedThreadSafeBase() = default;

void RefCountedThreadSafeBase::AddRef() const {
  ref_count_.fetch_add(1, std::memory_order_relaxed);
}

bool RefCountedThreadSafeBase::Release() const {
  // Acquire-release so that whoever destroys the object sees every write made before the other
  // references were given back.
  return ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

}  // namespace subtle

TaskRunner::TaskRunner() = default;
TaskRunner::~TaskRunner() = default;

void TaskRunnerTraits::Destruct(const TaskRunner* runner) {
  delete runner;
}

int LocksHeldByThisThread() {
  return locks_held_by_thread;
}

void SetLockObserver(LockObserver observer, void* context) {
  lock_observer_context.store(context);
  lock_observer.store(observer);
}

}  // namespace base

namespace logging {

int GetMinLogLevel() {
  return min_log_level.load(std::memory_order_relaxed);
}

void SetMinLogLevel(int level) {
  min_log_level.store(level, std::memory_order_relaxed);
}

void SetLogCapture(LogCapture capture, void* context) {
  std::lock_guard<std::mutex> hold(emit_mutex);
  log_capture = capture;
  log_capture_context = context;
}

LogMessage::LogMessage(const char* file, int line, int severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::~LogMessage() {
  const std::string text = stream_.str();
  std::lock_guard<std::mutex> hold(emit_mutex);
  if (log_capture != nullptr) {
    log_capture(log_capture_context, file_, line_, severity_, text.c_str());
    return;
  }
  std::fprintf(stderr, "[%s %s(%d)] %s\n", SeverityName(severity_), file_, line_, text.c_str());
}

std::ostream& LogMessage::stream() {
  return stream_;
}

}  // namespace logging
