// LogToTrace: while alive, every message emitted through our Base library goes into a CallTrace
// as "log <file>:<line> severity <n>: <text>", the file exactly as the message gave it (so a
// folder in it shows), and the minimum level is 0.
//
// Rule: one at a time; it restores standard-error logging and level 0 when it goes.
#ifndef TESTS_LOG_TO_TRACE_H_
#define TESTS_LOG_TO_TRACE_H_

#include <string>

#include "host_base/base_controls.h"
#include "testing_kit/call_trace.h"

class LogToTrace {
 public:
  explicit LogToTrace(quorlongcnn_testing::CallTrace* trace) : trace_(trace) {
    logging::SetMinLogLevel(0);
    logging::SetLogCapture(&LogToTrace::Capture, this);
  }
  ~LogToTrace() {
    logging::SetLogCapture(nullptr, nullptr);
    logging::SetMinLogLevel(0);
  }
  LogToTrace(const LogToTrace&) = delete;
  LogToTrace& operator=(const LogToTrace&) = delete;

  int messages() const { return messages_; }

 private:
  static void Capture(void* context, const char* file, int line, int severity, const char* text) {
    auto* self = static_cast<LogToTrace*>(context);
    self->trace_->Add("log " + std::string(file) + ":" + std::to_string(line) + " severity " +
                      std::to_string(severity) + ": " + text);
    ++self->messages_;
  }

  quorlongcnn_testing::CallTrace* trace_;
  int messages_ = 0;
};

#endif  // TESTS_LOG_TO_TRACE_H_
