// BaseToTrace: while alive, the module's calls into our Base library that a reader should see
// (its log messages, and the taking and giving back of its lock) go into the trace as calls to
// the "base" party.
//
// The module logs one message, when an instance proxy is destroyed, and takes its one lock to
// file a new instance proxy and to remove a closed one from its registry. The message's file is
// written as the module gave it: the module names the file alone, whatever the build folder.
//
// Rule: one at a time. It uses controls that only our own Base library offers
// (host_base/base_controls.h); a host with its own Base has its own ways of watching these.
#ifndef SAMPLE_HOST_BASE_TO_TRACE_H_
#define SAMPLE_HOST_BASE_TO_TRACE_H_

#include <string>

#include "host_base/base_controls.h"
#include "sample_host/trace.h"

namespace sample {

class BaseToTrace {
 public:
  explicit BaseToTrace(Trace& trace) : trace_(trace) {
    logging::SetMinLogLevel(0);
    logging::SetLogCapture(&BaseToTrace::Log, this);
    base::SetLockObserver(&BaseToTrace::Lock, this);
  }
  ~BaseToTrace() {
    base::SetLockObserver(nullptr, nullptr);
    logging::SetLogCapture(nullptr, nullptr);
  }
  BaseToTrace(const BaseToTrace&) = delete;
  BaseToTrace& operator=(const BaseToTrace&) = delete;

 private:
  static void Log(void* context, const char* file, int line, int severity, const char* text) {
    const Trace::Call call(static_cast<BaseToTrace*>(context)->trace_, Party::kBase,
                           "log " + std::string(file) + ":" + std::to_string(line) + " severity " +
                               std::to_string(severity) + " \"" + text + "\"");
  }
  static void Lock(void* context, const base::internal::LockImpl* lock, bool locked) {
    Trace& trace = static_cast<BaseToTrace*>(context)->trace_;
    const Trace::Call call(trace, Party::kBase,
                           trace.Known(lock, "lock") + (locked ? ".Lock()" : ".Unlock()"));
  }

  Trace& trace_;
};

}  // namespace sample

#endif  // SAMPLE_HOST_BASE_TO_TRACE_H_
