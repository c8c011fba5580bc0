// CountingClient against the kit's fake host: FakeHostFixture installs a host into the module's
// one service for each test and takes it out again, ScopedMinLogLevel keeps the instance's
// destruction message out of the test's output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "contracts/quorlongcnn.h"
#include "counting_client.h"
#include "testing_kit/scoped_fake_host.h"
#include "testing_kit/scoped_log_level.h"

namespace {

using quorlongcnn_testing::FakeHostFixture;
using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::ScopedMinLogLevel;
using ::testing::ElementsAre;

using CountingClientTest = FakeHostFixture;

TEST_F(CountingClientTest, AddsUpWhatTheHostSendsUntilTheHostEndsTheInstance) {
  const ScopedMinLogLevel quiet;
  auto client = MakeCounted<CountingClient>(3);
  ASSERT_TRUE(client->Connect(7));
  FakeStub& stub = host.stub(0);

  EXPECT_TRUE(stub.FireCall1(7, 3, 10));
  EXPECT_TRUE(stub.FireCall1(7, 3, 20));
  uint32_t total = 0;
  EXPECT_TRUE(stub.FireCall2(7, 3, 1, &total));
  EXPECT_EQ(total, 31u);
  EXPECT_TRUE(stub.FireStateChanged(7, 3, kLongCnnStateQuery));  // answered by OnQuery

  EXPECT_TRUE(stub.FireStateChanged(7, 3, kLongCnnStateClosed));
  EXPECT_TRUE(client->closed());
  EXPECT_FALSE(stub.FireQuery(7, 3));
  client->Finish(7);  // still reaches the host: the instance lives until the host lets go
  stub.LetGoOfListener();
  client->Finish(7);  // reaches nothing now
  EXPECT_THAT(
      trace.lines(),
      ElementsAre("host.CreateStub(7, 0)", "stub1.AttachListener(7, 3, listener, no runner)",
                  "stub1.Stop(7, 3)", "stub1.Stop(7, 3)", "stub1.DetachListener(7, 3)"));
}

}  // namespace
