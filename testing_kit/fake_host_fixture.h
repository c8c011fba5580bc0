// FakeHostFixture: a GoogleTest fixture with a fresh fake host installed into the module's one
// service for every test (a ScopedFakeHost that lives as long as the test).
//
//   TEST_F(FakeHostFixture, ...) {
//     service->CreateInstance(7, 0, 3, client.get(), TaskRunnerRef());
//     host.stub(0).FireStateChanged(7, 3, kLongCnnStateNewHandle);
//   }                                          // instances ended quietly, callback and stub gone
//
// Rule: this is the kit's GoogleTest layer (QuorLongCnn::testing); nothing of the fakes includes
// it, so a check written with the fakes alone never reads a GoogleTest header.
#ifndef TESTING_KIT_FAKE_HOST_FIXTURE_H_
#define TESTING_KIT_FAKE_HOST_FIXTURE_H_

#include <gtest/gtest.h>

#include "contracts/quorlongcnn.h"
#include "testing_kit/call_trace.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/scoped_fake_host.h"

namespace quorlongcnn_testing {

/// A GoogleTest fixture with a fresh fake host installed for every test. Derive a test class from
/// it, or use it with TEST_F directly.
class FakeHostFixture : public ::testing::Test {
 protected:
  CallTrace trace;                           ///< Every call that the fake host and its stubs got.
  ScopedFakeHost fake_host{&trace};          ///< Installs the host; removes it after the test.
  IQuorLongCnnProxyService* const service =  ///< The module's one service.
      fake_host.service();
  FakeServiceStub& host = fake_host.host();  ///< The fake host: host.stub(0) is the first stub.
};

}  // namespace quorlongcnn_testing

#endif  // TESTING_KIT_FAKE_HOST_FIXTURE_H_
