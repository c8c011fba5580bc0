// ScopedMinLogLevel: sets our Base library's minimum log level for the length of a scope, and
// gives the earlier level back when it goes.
//
//   ScopedMinLogLevel quiet(1);   // no "CQuorLongCnnInstanceProxy destroy" (severity 0) here
//
// Rule: the level is the process's own, not the thread's: use it where one test runs at a time.
// It needs our Base library's controls (host_base/base_controls.h), which a host's own Base need
// not offer.
#ifndef TESTING_KIT_SCOPED_LOG_LEVEL_H_
#define TESTING_KIT_SCOPED_LOG_LEVEL_H_

#include "contracts/host_base.h"
#include "host_base/base_controls.h"

namespace quorlongcnn_testing {

/// The level that silences the instance's destruction message, which is logged at severity 0.
constexpr int kQuietDestruction = 1;

/// Sets the minimum log level while it lives; restores the level it found.
class ScopedMinLogLevel {
 public:
  /// Messages below `level` are not even built from now on.
  explicit ScopedMinLogLevel(int level = kQuietDestruction) : earlier_(logging::GetMinLogLevel()) {
    logging::SetMinLogLevel(level);
  }
  ~ScopedMinLogLevel() { logging::SetMinLogLevel(earlier_); }
  ScopedMinLogLevel(const ScopedMinLogLevel&) = delete;
  ScopedMinLogLevel& operator=(const ScopedMinLogLevel&) = delete;

 private:
  int earlier_;
};

}  // namespace quorlongcnn_testing

#endif  // TESTING_KIT_SCOPED_LOG_LEVEL_H_
