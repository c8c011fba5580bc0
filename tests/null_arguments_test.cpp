// Null in every pointer position of every operation the module implements: the service's, the
// request listener's, the instance sink's and the instance proxy's. Each answer here is the one
// the table of null arguments in docs/contract.md promises; a change to either must change both.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "proxy/instance_proxy.h"
#include "proxy/proxy_service.h"
#include "testing_kit/counted.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/mocks.h"
#include "testing_kit/recording_client.h"

namespace {

using quorlongcnn_testing::CallTrace;
using quorlongcnn_testing::FakeServiceStub;
using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::FakeTaskRunner;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::MockEvtCallback;
using quorlongcnn_testing::RecordingEvtCallback;
using quorlongcnn_testing::RecordingRequestCallback;
using ::testing::_;
using ::testing::IsNull;
using ::testing::NiceMock;
using ::testing::Return;
using Lines = std::vector<std::string>;

class NullArguments : public ::testing::Test {
 protected:
  void SetUp() override { logging::SetMinLogLevel(1); }
  void TearDown() override {
    // The host lets go of every instance, so each stub and its proxy stop holding each other.
    for (std::size_t index = 0; index < host->stub_count(); ++index) {
      host->stub(index).LetGoOfListener();
    }
    logging::SetMinLogLevel(0);
  }

  // An instance built through the service, with the recording client holding its sink.
  FakeStub& CreateOneInstance() {
    service->SetServiceStub(host.get());
    EXPECT_TRUE(service->CreateInstance(7, 0, 3, client.get(), TaskRunnerRef()));
    return host->stub(host->stub_count() - 1);
  }

  CallTrace trace;
  std::unique_ptr<CQuorLongCnnProxyService> service = std::make_unique<CQuorLongCnnProxyService>();
  RefPtr<FakeServiceStub> host = MakeCounted<FakeServiceStub>("host", &trace);
  RefPtr<RecordingEvtCallback> client = MakeCounted<RecordingEvtCallback>("client", &trace);
};

TEST_F(NullArguments, SetServiceStubWithNullAnswersTrueAndClearsTheStub) {
  EXPECT_TRUE(service->SetServiceStub(nullptr));  // nothing installed yet
  EXPECT_TRUE(service->SetServiceStub(host.get()));
  EXPECT_TRUE(service->SetServiceStub(nullptr));
  EXPECT_TRUE(host->HasOneRef());
  // Cleared: nothing reaches the old stub any more.
  EXPECT_FALSE(service->RegisterRequestCallback(0, nullptr));
  EXPECT_FALSE(service->CreateInstance(7, 0, 3, client.get(), TaskRunnerRef()));
  EXPECT_TRUE(trace.lines().empty());
}

TEST_F(NullArguments, RegisterRequestCallbackWithNullStoresNoCallback) {
  auto earlier = MakeCounted<RecordingRequestCallback>("earlier", &trace);
  // Without a service stub: false, and nothing is called.
  EXPECT_FALSE(service->RegisterRequestCallback(0, nullptr));
  EXPECT_TRUE(trace.lines().empty());

  service->SetServiceStub(host.get());
  ASSERT_TRUE(service->RegisterRequestCallback(0, earlier.get()));

  // A stub that refuses the listener: false, and the earlier callback keeps its place.
  host->accepts_listener = false;
  EXPECT_FALSE(service->RegisterRequestCallback(0, nullptr));
  EXPECT_FALSE(earlier->HasOneRef());

  // A stub that accepts: true, the earlier callback is released and none is left to answer.
  host->accepts_listener = true;
  trace.Clear();
  EXPECT_TRUE(service->RegisterRequestCallback(0, nullptr));
  EXPECT_EQ(trace.lines(), Lines{"host.SetRequestListener(listener)"});
  EXPECT_TRUE(earlier->HasOneRef());
  EXPECT_FALSE(host->Request(LongCnnGuid{}, 1, 2, 3));
  EXPECT_EQ(earlier->requests, 0);
}

TEST_F(NullArguments, CreationWithoutAnEventCallbackAnswersFalseAndCallsNothing) {
  int runners_destroyed = 0;
  TaskRunnerRef runner(new FakeTaskRunner(&runners_destroyed));
  service->SetServiceStub(host.get());
  EXPECT_FALSE(service->CreateInstance(7, 9, 3, nullptr, runner));
  EXPECT_FALSE(service->CreateProbedInstance(7, 1, 2, nullptr, 3, runner));
  EXPECT_TRUE(trace.lines().empty());
  EXPECT_EQ(host->stub_count(), 0u);
  // The module kept no reference to the runner: the test's own was the last one.
  EXPECT_EQ(runners_destroyed, 0);
  runner = TaskRunnerRef();
  EXPECT_EQ(runners_destroyed, 1);
}

TEST_F(NullArguments, CreationWithANullRunnerCarriesNullToTheStub) {
  service->SetServiceStub(host.get());
  EXPECT_TRUE(service->CreateInstance(7, 0, 3, client.get(), TaskRunnerRef()));
  EXPECT_TRUE(service->CreateProbedInstance(8, 0, 0, client.get(), 4, TaskRunnerRef()));
  ASSERT_EQ(host->stub_count(), 2u);
  EXPECT_EQ(host->stub(0).attached_runner(), nullptr);
  EXPECT_EQ(host->stub(1).attached_runner(), nullptr);
  EXPECT_EQ(trace.lines()[3], "stub1.AttachListener(7, 3, listener, no runner)");
}

TEST_F(NullArguments, ExchangeWithoutAValueAnswersFalseWhileBoundAndTrueOnceUnbound) {
  FakeStub& stub = CreateOneInstance();
  RefPtr<VLongCnnInstProxy> sink = client->instance();
  ASSERT_TRUE(sink);
  auto* proxy = static_cast<CQuorLongCnnInstanceProxy*>(stub.listener());
  trace.Clear();

  // Bound: through the sink and on the proxy itself, false and nothing reaches the stub, even
  // when the stub would have answered true.
  stub.exchange_answer = true;
  EXPECT_FALSE(sink->Exchange(1, 2, 3, nullptr));
  EXPECT_FALSE(proxy->Exchange(1, 2, 3, nullptr));
  EXPECT_TRUE(trace.lines().empty());

  // The proxy is gone: the sink answers by itself.
  stub.LetGoOfListener();
  trace.Clear();
  EXPECT_TRUE(sink->Exchange(1, 2, 3, nullptr));
  EXPECT_TRUE(trace.lines().empty());
}

TEST_F(NullArguments, OnCall2RelaysANullPointerUnchangedAndAnswersWhatTheClientAnswers) {
  auto mock = MakeCounted<NiceMock<MockEvtCallback>>();
  service->SetServiceStub(host.get());
  ASSERT_TRUE(service->CreateInstance(7, 0, 3, mock.get(), TaskRunnerRef()));
  VLongCnnListener* listener = host->stub(0).listener();
  for (const bool answer : {true, false}) {
    EXPECT_CALL(*mock, OnCall2(11, 12, 13, IsNull())).WillOnce(Return(answer));
    EXPECT_EQ(listener->OnCall2(11, 12, 13, nullptr), answer);
  }
  EXPECT_CALL(*mock, Destroyed());
  host->stub(0).LetGoOfListener();
  mock.reset();
}

TEST_F(NullArguments, ANullCaseLeavesTheInstanceWorking) {
  FakeStub& stub = CreateOneInstance();
  VLongCnnInstProxy* sink = client->instance();
  EXPECT_FALSE(sink->Exchange(1, 2, 3, nullptr));
  uint32_t value = 5;
  stub.exchange_output = 42;
  EXPECT_TRUE(sink->Exchange(1, 2, 3, &value));
  EXPECT_EQ(value, 42u);
  uint32_t inout = 6;
  client->call2_writes = 77;
  EXPECT_TRUE(stub.FireCall2(7, 3, 1, &inout));
  EXPECT_EQ(inout, 77u);
  EXPECT_TRUE(stub.FireCall2(7, 3, 1, nullptr));
}

}  // namespace
