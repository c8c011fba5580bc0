// The host's task runner and its thread-safe count, as the module uses them from Base.
//
// Part of contracts/host_base.h (which includes it), kept apart so that the interfaces, which
// carry task runners, stand without iostreams. Rule: declarations only; Base defines every
// member out of line, and the data member is part of the contract.
#ifndef CONTRACTS_TASK_RUNNER_H_
#define CONTRACTS_TASK_RUNNER_H_

#include <atomic>
#include <cstdint>

#include "contracts/export.h"

namespace base {

/// Base's counting.
namespace subtle {

/// The thread-safe count that every TaskRunner carries right after its virtual-table pointer.
class BASE_API RefCountedThreadSafeBase {
 public:
  RefCountedThreadSafeBase(const RefCountedThreadSafeBase&) = delete;
  RefCountedThreadSafeBase& operator=(const RefCountedThreadSafeBase&) = delete;

  /// Takes one reference; safe from any thread.
  void AddRef() const;
  /// Gives back one reference; safe from any thread. True when this call gave back the last
  /// reference; the caller then destroys the object.
  bool Release() const;

 protected:
  /// Starts the count at 0.
  RefCountedThreadSafeBase();
  ~RefCountedThreadSafeBase();

 private:
  // Visual C++ warns (C4251) that std::atomic has no DLL interface of Base's. It needs none: its
  // members are inline, and the module and Base are built against one C++ library build anyway.
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4251)
#endif
  mutable std::atomic<int32_t> ref_count_{0};
#if defined(_MSC_VER)
#pragma warning(pop)
#endif
};

}  // namespace subtle

/// The host's task runner. The module only carries references to it and never calls it.
class BASE_API TaskRunner : public subtle::RefCountedThreadSafeBase {
 public:
  TaskRunner();
  virtual ~TaskRunner();
};

/// How a TaskRunner is destroyed when its count returns to 0.
struct BASE_API TaskRunnerTraits {
  /// Destroys a runner whose last reference has just been given back.
  static void Destruct(const TaskRunner* runner);
};

}  // namespace base

#endif  // CONTRACTS_TASK_RUNNER_H_
