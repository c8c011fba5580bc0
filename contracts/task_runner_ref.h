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

#include "contracts/counted_slot.h"
#include "contracts/task_runner.h"

/// How a TaskRunnerRef gives back a reference: Base's Release only says that the last one went,
/// and Base's traits then destruct the runner.
struct ReleaseTaskRunner {
  /// Gives back one reference to `runner` unless it is null, and destructs it with the last one.
  static void Release(base::TaskRunner* runner) {
    if (runner != nullptr && runner->Release()) base::TaskRunnerTraits::Destruct(runner);
  }
};

/// TaskRunnerRef's holding rules. Outside the class: TaskRunnerRef's own declarations are recorded
/// with its type, and it declares nothing beyond its pointer and its operations.
using TaskRunnerSlot = CountedSlot<base::TaskRunner, ReleaseTaskRunner>;

/// One counted reference to the host's base::TaskRunner, or null; passed by value.
class TaskRunnerRef {
 public:
  TaskRunnerRef() = default;
  /// Takes a reference to `runner` unless it is null.
  TaskRunnerRef(base::TaskRunner* runner)  // NOLINT(google-explicit-constructor)
      : runner_(runner) {
    TaskRunnerSlot::Take(runner_);
  }
  /// Takes a reference of its own to `other`'s runner.
  TaskRunnerRef(const TaskRunnerRef& other) : TaskRunnerRef(other.runner_) {}
  /// Takes over `other`'s reference; `other` is left null.
  TaskRunnerRef(TaskRunnerRef&& other) noexcept : runner_(std::exchange(other.runner_, nullptr)) {}
  ~TaskRunnerRef() { TaskRunnerSlot::Give(runner_); }

  /// Holds `other`'s runner: the new reference is taken before the old one is given back.
  TaskRunnerRef& operator=(const TaskRunnerRef& other) {
    TaskRunnerSlot::Replace(runner_, other.runner_);
    return *this;
  }
  /// Takes over `other`'s reference, then gives back the one held before.
  TaskRunnerRef& operator=(TaskRunnerRef&& other) noexcept {
    TaskRunnerSlot::TakeOver(runner_, other.runner_);
    return *this;
  }

  /// The runner held, or null; no reference changes hands.
  base::TaskRunner* get() const { return runner_; }
  /// Exchanges what the two references hold; no count changes.
  void swap(TaskRunnerRef& other) noexcept { std::swap(runner_, other.runner_); }

 private:
  base::TaskRunner* runner_ = nullptr;
};

#endif  // CONTRACTS_TASK_RUNNER_REF_H_
