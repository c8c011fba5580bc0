// ScopedFakeHost: a fake host installed into the module's one service for the length of a scope,
// in any test framework, and everything the test put into the service taken out again when it ends.
//
//   {
//     ScopedFakeHost fake(&trace);
//     fake.service()->CreateInstance(7, 0, 3, client.get(), TaskRunnerRef());
//     fake.host().stub(0).FireStateChanged(7, 3, kLongCnnStateNewHandle);
//   }                                          // instances ended quietly, callback and stub gone
//
// Built with the GoogleTest layer (QuorLongCnn::testing defines QUORLONGCNN_TESTING_KIT_GTEST),
// this header also gives FakeHostFixture (fake_host_fixture.h), as it always has; without it, it
// reads no test framework's header.
//
// Rule: the service is one per process and outlives every test, so a test never leaves a stub or
// a callback in it; the trace handed in must outlive the ScopedFakeHost.
#ifndef TESTING_KIT_SCOPED_FAKE_HOST_H_
#define TESTING_KIT_SCOPED_FAKE_HOST_H_

#include <string>

#include "contracts/quorlongcnn.h"
#include "testing_kit/call_trace.h"
#include "testing_kit/fake_host.h"

namespace quorlongcnn_testing {

/// Installs a FakeServiceStub as the one service's host for its own life. When it goes it removes
/// the request callback (by registering none, through the fake host, even if the test installed
/// another service stub meanwhile), removes the service stub and lets go of the fake host, whose
/// stubs then let go of their listeners: every instance still open ends there.
/// That teardown is quiet: the instances it ends log no destruction message (the minimum log
/// level is raised to kQuietDestruction for it, and given back after).
class ScopedFakeHost {
 public:
  /// `trace` may be null: then nothing is recorded. `name` starts the host's trace lines.
  explicit ScopedFakeHost(CallTrace* trace = nullptr, std::string name = "host");
  ~ScopedFakeHost();
  ScopedFakeHost(const ScopedFakeHost&) = delete;
  ScopedFakeHost& operator=(const ScopedFakeHost&) = delete;

  /// The module's one service, with the fake host installed.
  IQuorLongCnnProxyService* service() const { return service_; }
  /// The fake host: configure it, fire its stubs' events, read its stubs.
  FakeServiceStub& host() const { return *host_; }

 private:
  IQuorLongCnnProxyService* service_;
  RefPtr<FakeServiceStub> host_;
};

}  // namespace quorlongcnn_testing

#ifdef QUORLONGCNN_TESTING_KIT_GTEST
#include "testing_kit/fake_host_fixture.h"  // IWYU pragma: export
#endif

#endif  // TESTING_KIT_SCOPED_FAKE_HOST_H_
