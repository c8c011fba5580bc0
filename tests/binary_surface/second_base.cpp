// A second, minimal Base library, written from contracts/host_base.h alone, as a host that ships
// its own would write it. The module is linked against our Base and runs against this one
// unchanged. Besides the contract it offers two C functions through which the test sees that it
// is the Base in use.
#include <atomic>
#include <cstdio>
#include <string>

#include "contracts/host_base.h"

namespace {
std::atomic<int> locks_taken{0};
std::string last_message;
}  // namespace

extern "C" BASE_API int second_base_locks_taken() {
  return locks_taken.load();
}
extern "C" BASE_API const char* second_base_last_message() {
  return last_message.c_str();
}

namespace base {
namespace internal {
LockImpl::LockImpl() {
  pthread_mutex_init(&native_lock_, nullptr);
}
LockImpl::~LockImpl() {
  pthread_mutex_destroy(&native_lock_);
}
void LockImpl::Lock() {
  pthread_mutex_lock(&native_lock_);
  ++locks_taken;
}
void LockImpl::Unlock() {
  pthread_mutex_unlock(&native_lock_);
}
}  // namespace internal

namespace subtle {
RefCountedThreadSafeBase::RefCountedThreadSafeBase() = default;
RefCountedThreadSafeBase::~RefCountedThreadSafeBase() = default;
void RefCountedThreadSafeBase::AddRef() const {
  ++ref_count_;
}
bool RefCountedThreadSafeBase::Release() const {
  return --ref_count_ == 0;
}
}  // namespace subtle

TaskRunner::TaskRunner() = default;
TaskRunner::~TaskRunner() = default;
void TaskRunnerTraits::Destruct(const TaskRunner* runner) {
  delete runner;
}
}  // namespace base

namespace logging {
int GetMinLogLevel() {
  return 0;
}
LogMessage::LogMessage(const char* file, int line, int severity)
    : file_(file), line_(line), severity_(severity) {}
LogMessage::~LogMessage() {
  const std::string path(file_);
  last_message = path.substr(path.find_last_of('/') + 1) + ":" + std::to_string(line_) + " " +
                 std::to_string(severity_) + " " + stream_.str();
  std::printf("second base: %s\n", last_message.c_str());
}
std::ostream& LogMessage::stream() {
  return stream_;
}
}  // namespace logging
