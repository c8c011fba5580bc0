// Tests of RelayClient written with the QuorLongCnn test kit: the kit's fake host (or its mocks)
// stands in for the host application, and the real module sits between host and client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "contracts/quorlongcnn.h"
#include "relay_client.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/mocks.h"
#include "testing_kit/scoped_fake_host.h"
#include "testing_kit/scoped_log_level.h"

namespace {

using quorlongcnn_testing::FakeHostFixture;
using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::HandOutStub;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::MockServiceStub;
using quorlongcnn_testing::MockStub;
using quorlongcnn_testing::ScopedMinLogLevel;
using ::testing::_;
using ::testing::ElementsAre;
using ::testing::Return;

constexpr uint32_t kHandle = 7;
constexpr int32_t kId = 3;

// The module's service is one per process: the kit's fixture installs a fake host for each test
// and takes it out again afterwards, ending every instance the test left open.
class RelayClientTest : public FakeHostFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service->CreateInstance(kHandle, 0, kId, client.get(), TaskRunnerRef()));
    ASSERT_EQ(host.stub_count(), 1u);
  }

  RefPtr<RelayClient> client = MakeCounted<RelayClient>(kHandle, kId);
};

TEST_F(RelayClientTest, GreetsTheHostWhenTheConnectionComesUp) {
  FakeStub& stub = host.stub(0);
  EXPECT_FALSE(stub.FireQuery(kHandle, kId));

  const std::size_t before = trace.size();
  EXPECT_TRUE(stub.FireStateChanged(kHandle, kId, RelayClient::kConnectionUp));
  EXPECT_THAT(trace.Since(before), ElementsAre("stub1.Signal(7)"));
  EXPECT_TRUE(stub.FireQuery(kHandle, kId));
  // The module answers a state change of type 2 with the client's answer to a query.
  EXPECT_TRUE(stub.FireStateChanged(kHandle, kId, kLongCnnStateQuery));
}

TEST_F(RelayClientTest, FetchesTheHostsValueAndAddsUpWhatTheHostSends) {
  FakeStub& stub = host.stub(0);
  stub.exchange_output = 99;
  EXPECT_EQ(client->Fetch(5), 99u);
  EXPECT_EQ(trace.lines().back(), "stub1.Exchange(7, 3, 5, 0)");

  EXPECT_TRUE(stub.FireCall1(kHandle, kId, 10));
  EXPECT_TRUE(stub.FireCall1(kHandle, kId, 20));
  uint32_t total = 0;
  EXPECT_TRUE(stub.FireCall2(kHandle, kId, 1, &total));
  EXPECT_EQ(total, 31u);
}

TEST_F(RelayClientTest, CallsAfterTheHostLetGoReachNothing) {
  FakeStub& stub = host.stub(0);
  const std::size_t before = trace.size();
  stub.LetGoOfListener();  // the host's last reference: the module tears the instance down
  EXPECT_THAT(trace.Since(before), ElementsAre("stub1.Stop(7, 3)", "stub1.DetachListener(7, 3)"));

  const std::size_t after_teardown = trace.size();
  EXPECT_EQ(client->Fetch(5), 0u);
  client->Close();
  EXPECT_EQ(trace.size(), after_teardown);
}

// The same client against the kit's GoogleMock mocks, for a host whose answers a test scripts.
TEST(RelayClientWithMocks, StopsItsConnectionOnClose) {
  const ScopedMinLogLevel quiet;  // the teardown below logs nothing
  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  auto host = MakeCounted<MockServiceStub>();
  auto stub = MakeCounted<MockStub>();
  auto client = MakeCounted<RelayClient>(kHandle, kId);
  RefPtr<VLongCnnListener> listener;

  EXPECT_CALL(*host, CreateStub(kHandle, 0, _)).WillOnce(HandOutStub(stub.get()));
  EXPECT_CALL(*stub, AttachListener(kHandle, kId, _, _))
      .WillOnce([&listener](uint32_t, int32_t, VLongCnnListener* attached, TaskRunnerRef) {
        listener = attached;
        return true;
      });
  ASSERT_TRUE(service->SetServiceStub(host.get()));
  ASSERT_TRUE(service->CreateInstance(kHandle, 0, kId, client.get(), TaskRunnerRef()));
  ASSERT_TRUE(listener);

  {
    ::testing::InSequence in_order;
    EXPECT_CALL(*stub, Stop(kHandle, kId)).WillOnce(Return(true));
    EXPECT_CALL(*stub, Stop(kHandle, kId)).WillOnce(Return(true));
    EXPECT_CALL(*stub, DetachListener(kHandle, kId)).WillOnce(Return(true));
  }
  client->Close();   // the client's own Stop
  listener.reset();  // the host lets go: the module's teardown stops and detaches once more

  EXPECT_CALL(*host, Destroyed());
  EXPECT_CALL(*stub, Destroyed());
  service->SetServiceStub(nullptr);
  host.reset();
  stub.reset();
}

}  // namespace
