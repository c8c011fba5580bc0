// SampleTaskRunner: a client's base::TaskRunner, the runner a client hands in with each creation.
//
// The module never runs anything on it: it carries the client's reference to the stub's
// AttachListener, and the stub keeps a copy for as long as it delivers the instance's events.
//
// Rule: a runner is counted by Base's thread-safe count and destroyed by Base's
// TaskRunnerTraits::Destruct when its last TaskRunnerRef goes; never delete one yourself.
#ifndef SAMPLE_HOST_SAMPLE_TASK_RUNNER_H_
#define SAMPLE_HOST_SAMPLE_TASK_RUNNER_H_

#include <string>

#include "contracts/quorlongcnn.h"
#include "sample_host/trace.h"

namespace sample {

class SampleTaskRunner : public base::TaskRunner {
 public:
  explicit SampleTaskRunner(Trace& trace)
      : trace_(trace), name_(trace.Adopt(static_cast<base::TaskRunner*>(this), "runner")) {}
  ~SampleTaskRunner() override {
    const Trace::Call call(trace_, Party::kClient, name_ + ".~TaskRunner()");
    trace_.Forget(static_cast<base::TaskRunner*>(this));
  }

 private:
  Trace& trace_;
  const std::string name_;
};

}  // namespace sample

#endif  // SAMPLE_HOST_SAMPLE_TASK_RUNNER_H_
