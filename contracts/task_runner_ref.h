// TaskRunnerRef: one counted reference to the host's base::TaskRunner, or null.
//
//   TaskRunnerRef a(runner);   runner: +1 (Base's thread-safe AddRef)
//   TaskRunnerRef b = a;       runner: +1
//   b = TaskRunnerRef();       runner: -1
//   ~a                         runner: -1; the last one calls base::TaskRunnerTraits::Destruct
//
// Rule: operations take it by value, so every call hands the callee a reference of its own that
// goes away when the call returns. A null reference never calls Base. The module only carries
// runners to the host's stub; it never runs anything on them.
#ifndef CONTRACTS_TASK_RUNNER_REF_H_
#define CONTRACTS_TASK_RUNNER_REF_H_

#include <utility>

#include "contracts/host_base.h"

class TaskRunnerRef {
 public:
  TaskRunnerRef() = default;
  TaskRunnerRef(base::TaskRunner* runner)  // NOLINT(google-explicit-constructor)
      : runner_(runner) {
    if (runner_ != nullptr) runner_->AddRef();
  }
  TaskRunnerRef(const TaskRunnerRef& other) : TaskRunnerRef(other.runner_) {}
  TaskRunnerRef(TaskRunnerRef&& other) noexcept : runner_(std::exchange(other.runner_, nullptr)) {}
  ~TaskRunnerRef() { Drop(runner_); }

  // Copy, then swap: the new reference is taken before the old one is given back.
  TaskRunnerRef& operator=(const TaskRunnerRef& other) {
    TaskRunnerRef(other).swap(*this);
    return *this;
  }
  TaskRunnerRef& operator=(TaskRunnerRef&& other) noexcept {
    TaskRunnerRef(std::move(other)).swap(*this);
    return *this;
  }

  base::TaskRunner* get() const { return runner_; }
  void swap(TaskRunnerRef& other) noexcept { std::swap(runner_, other.runner_); }

 private:
  static void Drop(base::TaskRunner* runner) {
    if (runner != nullptr && runner->Release()) base::TaskRunnerTraits::Destruct(runner);
  }

  base::TaskRunner* runner_ = nullptr;
};

#endif  // CONTRACTS_TASK_RUNNER_REF_H_
