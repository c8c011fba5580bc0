// The kit's ScopedFakeHost, FakeHostFixture and ScopedMinLogLevel: what a client test leaves in
// the one service after it has ended (nothing), and the destruction message silenced and back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "inspectors.h"
#include "log_to_trace.h"
#include "proxy/proxy_service.h"
#include "testing_kit/recording_client.h"
#include "testing_kit/scoped_fake_host.h"
#include "testing_kit/scoped_log_level.h"

namespace {

using quorlongcnn_testing::CallTrace;
using quorlongcnn_testing::FakeHostFixture;
using quorlongcnn_testing::FakeServiceStub;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::RecordingEvtCallback;
using quorlongcnn_testing::RecordingRequestCallback;
using quorlongcnn_testing::ScopedFakeHost;
using quorlongcnn_testing::ScopedMinLogLevel;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks that the kit's scoped helpers leave no trace in the one service that all client tests
// share through RemoteUtil::GetRemoteInstance. Each scope installs something, a fake host or a log
// level, and the tests look at the service, the reference counts and the level after it ends.
// Instances left open, a registered callback or a changed level would otherwise carry over into
// the next test.
constexpr uint32_t kHandle = 7;
constexpr int32_t kId = 3;

// The cast reaches the concrete service behind the interface. The map is returned by value, so
// each call is a fresh snapshot.
std::map<int32_t, CQuorLongCnnInstanceProxy*> Registry() {
  return ProxyServiceInspector::Registry(
      *static_cast<CQuorLongCnnProxyService*>(RemoteUtil::GetRemoteInstance()));
}

TEST(ScopedFakeHost, EndsTheInstancesATestLeftOpenAndRemovesTheHost) {
  CallTrace trace;
  const LogToTrace log(&trace);
  auto client = MakeCounted<RecordingEvtCallback>("client", &trace);
  client->key = kId;
  // Lives outside the scope because the mark is taken as the scope's last statement. Whatever the
  // trace gains after it comes from the fake host's destructor.
  std::size_t host_gone = 0;
  {
    ScopedFakeHost fake(&trace);
    ASSERT_EQ(fake.service(), RemoteUtil::GetRemoteInstance());
    ASSERT_TRUE(fake.service()->CreateInstance(kHandle, 0, kId, client.get(), TaskRunnerRef()));
    ASSERT_EQ(fake.host().stub_count(), 1u);
    EXPECT_EQ(Registry().count(kId), 1u);
    host_gone = trace.size();
  }
  const std::vector<std::string> teardown = trace.Since(host_gone);
  // Contains checks that each step happened without fixing the order between them.
  EXPECT_THAT(teardown, Contains("host.~FakeServiceStub()"));
  EXPECT_THAT(teardown, Contains("stub1.Stop(7, 3)"));
  EXPECT_THAT(teardown, Contains("stub1.DetachListener(7, 3)"));
  EXPECT_THAT(teardown, Contains("stub1.~FakeStub()"));
  EXPECT_THAT(Registry(), IsEmpty());
  // Quietly: no destruction message from the teardown, and the level it found given back.
  EXPECT_EQ(log.messages(), 0);
  EXPECT_EQ(logging::GetMinLogLevel(), 0);

  // The client's instance answers by itself now, and the service has no host left.
  ASSERT_NE(client->instance(), nullptr);
  const std::size_t after = trace.size();
  // The client still holds its sink, which outlives the proxy. Detached, it answers true and the
  // trace does not grow.
  EXPECT_TRUE(client->instance()->Signal(1));
  EXPECT_EQ(trace.size(), after);
  EXPECT_FALSE(RemoteUtil::GetRemoteInstance()->CreateInstance(kHandle, 0, kId, client.get(),
                                                               TaskRunnerRef()));
}

TEST(ScopedFakeHost, TakesBackTheRequestCallbackWhateverHostTheTestLeftInstalled) {
  auto callback = MakeCounted<RecordingRequestCallback>("requests", nullptr);
  auto other_host = MakeCounted<FakeServiceStub>("other", nullptr);
  // Both hosts refuse a listener by the time the scope ends, so giving the callback back must not
  // depend on a host's consent.
  other_host->accepts_listener = false;
  {
    ScopedFakeHost fake;
    ASSERT_TRUE(fake.service()->RegisterRequestCallback(0, callback.get()));
    // The service holds a second reference while the callback is registered. The same check after
    // the scope shows that it was dropped.
    EXPECT_FALSE(callback->HasOneRef());
    fake.host().accepts_listener = false;
    fake.service()->SetServiceStub(other_host.get());
  }
  EXPECT_TRUE(callback->HasOneRef());
  EXPECT_TRUE(other_host->HasOneRef());
  EXPECT_FALSE(RemoteUtil::GetRemoteInstance()->RegisterRequestCallback(0, nullptr));
}

TEST_F(FakeHostFixture, InstallsItsHostForTheTest) {
  EXPECT_EQ(service, RemoteUtil::GetRemoteInstance());
  auto client = MakeCounted<RecordingEvtCallback>("client", nullptr);
  client->key = kId;
  ASSERT_TRUE(service->CreateInstance(kHandle, 5, kId, client.get(), TaskRunnerRef()));
  // The client has no trace, so only the host's and the stub's calls appear.
  EXPECT_THAT(trace.lines(), ElementsAre("host.CreateStub(7, 5)",
                                         "stub1.AttachListener(7, 3, listener, no runner)"));
  EXPECT_TRUE(host.stub(0).FireStateChanged(kHandle, kId, kLongCnnStateClosed));
  // The entry goes because the client's key equals the id it was filed under; a close removes by
  // key.
  EXPECT_THAT(Registry(), IsEmpty());
}

TEST(ScopedMinLogLevel, SilencesTheDestructionMessageAndRestoresTheLevelItFound) {
  CallTrace trace;
  const LogToTrace log(&trace);
  ScopedFakeHost fake;
  auto client = MakeCounted<RecordingEvtCallback>("client", nullptr);
  ASSERT_TRUE(fake.service()->CreateInstance(kHandle, 0, kId, client.get(), TaskRunnerRef()));
  ASSERT_TRUE(fake.service()->CreateInstance(kHandle, 0, kId + 1, client.get(), TaskRunnerRef()));
  {
    const ScopedMinLogLevel quiet;
    EXPECT_EQ(logging::GetMinLogLevel(), 1);
    {
      const ScopedMinLogLevel louder(-1);
      EXPECT_EQ(logging::GetMinLogLevel(), -1);
    }
    // Back to 1, not 0: the inner scope restores the level it found, so scopes can be nested.
    EXPECT_EQ(logging::GetMinLogLevel(), 1);
    fake.host().stub(0).LetGoOfListener();
  }
  EXPECT_EQ(log.messages(), 0);
  // The fake host is still installed here, so it does not hold the level down during its lifetime.
  EXPECT_EQ(logging::GetMinLogLevel(), 0);
  fake.host().stub(1).LetGoOfListener();
  // Two proxies were destroyed but one message appears: the first went at level 1, the second at
  // level 0.
  EXPECT_THAT(trace.lines(), ElementsAre("log quorlongcnninstanceproxy.cpp:30 severity 0: "
                                         "CQuorLongCnnInstanceProxy destroy"));
}

}  // namespace
