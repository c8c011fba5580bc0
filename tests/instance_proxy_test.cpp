// The instance proxy on its own: construction, the relays in both directions, the disconnect
// step, the order of teardown, late calls, and a host letting go of the instance mid-relay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "proxy/instance_proxy.h"
#include "proxy/instance_proxy_owner.h"
#include "testing_kit/counted.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/recording_client.h"
#include "tests/inspectors.h"
#include "tests/log_to_trace.h"

namespace {

using quorlongcnn_testing::Call;
using quorlongcnn_testing::CallTrace;
using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::RecordingEvtCallback;
using Lines = std::vector<std::string>;

// The file is the source's own name, exactly: hosts filter on it, whatever folder built the module.
const char kLogLine[] =
    "log quorlongcnninstanceproxy.cpp:30 severity 0: CQuorLongCnnInstanceProxy destroy";

class RecordingOwner : public IInstanceProxyOwner {
 public:
  explicit RecordingOwner(CallTrace* trace) : trace_(trace) {}
  bool OnInstanceProxyClosed(uint32_t handle, int32_t id, int32_t key) override {
    trace_->Add(Call("owner", "OnInstanceProxyClosed", handle, id, key));
    return false;  // ignored by the proxy
  }

 private:
  CallTrace* trace_;
};

class InstanceProxyTest : public ::testing::Test {
 protected:
  void SetUp() override { client->key = 3; }
  void TearDown() override { stub->LetGoOfListener(); }

  // Builds a proxy and attaches it to the stub, whose reference then decides its life.
  CQuorLongCnnInstanceProxy* Build(uint32_t handle = 7, int32_t id = 3,
                                   IInstanceProxyOwner* with_owner = nullptr) {
    auto* proxy = new CQuorLongCnnInstanceProxy(handle, id, client.get(), stub.get(),
                                                with_owner != nullptr ? with_owner : &owner);
    stub->AttachListener(handle, id, proxy, TaskRunnerRef());
    return proxy;
  }
  // The trace from now on only.
  void Mark() { mark_ = trace.size(); }
  Lines Recent() const { return trace.Since(mark_); }

  CallTrace trace;
  LogToTrace log{&trace};
  RecordingOwner owner{&trace};
  RefPtr<FakeStub> stub = MakeCounted<FakeStub>("stub", &trace);
  RefPtr<RecordingEvtCallback> client = MakeCounted<RecordingEvtCallback>("client", &trace);

 private:
  std::size_t mark_ = 0;
};

TEST_F(InstanceProxyTest, ConstructionHandsOverABoundSinkThenReadsTheKey) {
  // A client that uses its instance at once must already reach the stub.
  client->during_set_inst_proxy = [this] { client->instance()->Signal(5); };
  CQuorLongCnnInstanceProxy* proxy = Build(7, 3);
  EXPECT_EQ(trace.lines(),
            (Lines{"client.SetInstProxy(instance)", "stub.Signal(5)", "client.GetKey()",
                   "stub.AttachListener(7, 3, listener, no runner)"}));
  EXPECT_EQ(InstanceProxyInspector::Key(*proxy), 3);
  EXPECT_EQ(InstanceProxyInspector::Handle(*proxy), 7u);
  EXPECT_EQ(InstanceProxyInspector::Id(*proxy), 3);
  // The proxy holds one reference to the client and one to the stub; only the stub holds it.
  EXPECT_FALSE(client->HasOneRef());
  EXPECT_FALSE(stub->HasOneRef());
  EXPECT_TRUE(proxy->HasOneRef());
}

TEST_F(InstanceProxyTest, NewProxyIsUnreferenced) {
  auto* proxy = new CQuorLongCnnInstanceProxy(1, 2, client.get(), stub.get(), &owner);
  EXPECT_FALSE(proxy->HasOneRef());
  proxy->AddRef();
  EXPECT_TRUE(proxy->HasOneRef());
  proxy->Release();  // the only reference: this destroys it
  EXPECT_EQ(trace.lines().back(), "owner.OnInstanceProxyClosed(1, 2, 3)");
}

TEST_F(InstanceProxyTest, KeyStaysZeroWhenTheClientWritesNone) {
  client->writes_key = false;
  CQuorLongCnnInstanceProxy* proxy = Build(7, 9);
  EXPECT_EQ(InstanceProxyInspector::Key(*proxy), 0);
  EXPECT_TRUE(stub->FireDisconnect());
  EXPECT_EQ(trace.lines().back(), "owner.OnInstanceProxyClosed(7, 9, 0)");
}

TEST_F(InstanceProxyTest, StateChangesThatAreOnlyRelayed) {
  CQuorLongCnnInstanceProxy* proxy = Build(7, 3);
  for (uint32_t type : {0u, 3u, 5u, 6u, 0x80000000u, 0xffffffffu}) {
    Mark();
    EXPECT_TRUE(stub->FireStateChanged(8, 9, type));
    EXPECT_EQ(Recent(), Lines{Call("client", "OnStateChanged", 8, 9, type)}) << type;
  }
  EXPECT_EQ(InstanceProxyInspector::Handle(*proxy), 7u);
  EXPECT_EQ(InstanceProxyInspector::Id(*proxy), 3);
}

TEST_F(InstanceProxyTest, StateChangeTwoIsAnsweredByTheClientsQueryAlone) {
  CQuorLongCnnInstanceProxy* proxy = Build(7, 3);
  for (bool answer : {true, false}) {
    client->query_answer = answer;
    Mark();
    EXPECT_EQ(stub->FireStateChanged(8, 9, 2), answer);
    EXPECT_EQ(Recent(), Lines{"client.OnQuery(8, 9)"});
  }
  EXPECT_EQ(InstanceProxyInspector::Handle(*proxy), 7u);
  EXPECT_EQ(InstanceProxyInspector::Id(*proxy), 3);
}

TEST_F(InstanceProxyTest, StateChangeOneRelaysFirstThenTakesTheNewHandleAndId) {
  CQuorLongCnnInstanceProxy* proxy = Build(7, 3);
  client->during_state_changed = [&](uint32_t) {
    // While the client hears of it, the proxy still has its old values.
    trace.Add("handle seen by client " + std::to_string(InstanceProxyInspector::Handle(*proxy)));
  };
  Mark();
  EXPECT_TRUE(stub->FireStateChanged(70, 30, 1));
  EXPECT_EQ(Recent(), (Lines{"client.OnStateChanged(70, 30, 1)", "handle seen by client 7"}));
  EXPECT_EQ(InstanceProxyInspector::Handle(*proxy), 70u);
  EXPECT_EQ(InstanceProxyInspector::Id(*proxy), 30);
  EXPECT_EQ(InstanceProxyInspector::Key(*proxy), 3);
  client->during_state_changed = nullptr;

  // The close and the teardown carry the new values.
  Mark();
  stub->LetGoOfListener();
  EXPECT_EQ(Recent(), (Lines{kLogLine, "stub.Stop(70, 30)", "stub.DetachListener(70, 30)",
                             "owner.OnInstanceProxyClosed(70, 30, 3)"}));
}

TEST_F(InstanceProxyTest, StateChangeFourRelaysThenTellsTheOwnerOnce) {
  Build(7, 3);
  Mark();
  EXPECT_TRUE(stub->FireStateChanged(8, 9, 4));
  EXPECT_TRUE(stub->FireStateChanged(8, 9, 4));
  EXPECT_TRUE(stub->FireDisconnect());
  EXPECT_EQ(Recent(),
            (Lines{"client.OnStateChanged(8, 9, 4)", "owner.OnInstanceProxyClosed(7, 3, 3)",
                   "client.OnStateChanged(8, 9, 4)"}));
  // Disconnected, it still relays both ways.
  Mark();
  EXPECT_TRUE(stub->FireQuery(1, 2));
  EXPECT_TRUE(client->instance()->Signal(4));
  EXPECT_EQ(Recent(), (Lines{"client.OnQuery(1, 2)", "stub.Signal(4)"}));
  // And its destruction tells nobody again.
  Mark();
  stub->LetGoOfListener();
  EXPECT_EQ(Recent(), (Lines{kLogLine, "stub.Stop(7, 3)", "stub.DetachListener(7, 3)"}));
}

TEST_F(InstanceProxyTest, DirectDisconnectTellsTheOwnerOnceAndAnswersTrue) {
  Build(7, 3);
  Mark();
  EXPECT_TRUE(stub->FireDisconnect());
  EXPECT_TRUE(stub->FireDisconnect());
  EXPECT_TRUE(stub->FireStateChanged(1, 1, 4));
  EXPECT_EQ(Recent(),
            (Lines{"owner.OnInstanceProxyClosed(7, 3, 3)", "client.OnStateChanged(1, 1, 4)"}));
}

TEST_F(InstanceProxyTest, EventsPassArgumentsAndAnswersUnchanged) {
  Build(7, 3);
  for (bool answer : {true, false}) {
    client->query_answer = client->call1_answer = client->call2_answer = answer;
    client->call2_writes = answer ? 11 : 22;
    uint32_t inout = 5;
    Mark();
    EXPECT_EQ(stub->FireQuery(1, -2), answer);
    EXPECT_EQ(stub->FireCall1(3, 4, 0xfffffffeu), answer);
    EXPECT_EQ(stub->FireCall2(5, 6, 7, &inout), answer);
    EXPECT_EQ(inout, answer ? 11u : 22u);
    EXPECT_EQ(Recent(), (Lines{"client.OnQuery(1, -2)", "client.OnCall1(3, 4, 4294967294)",
                               "client.OnCall2(5, 6, 7, 5)"}));
  }
}

TEST_F(InstanceProxyTest, ClientCallsReachTheStub) {
  Build(7, 3);
  VLongCnnInstProxy& instance = *client->instance();

  stub->exchange_output = 42;
  uint32_t value = 9;
  Mark();
  EXPECT_TRUE(instance.Exchange(1, 2, 3, &value));
  EXPECT_EQ(value, 42u);
  EXPECT_TRUE(instance.Stop(10, 11, 12, 13));
  EXPECT_TRUE(instance.Signal(14));
  EXPECT_EQ(Recent(), (Lines{"stub.Exchange(1, 2, 3, 9)", "stub.Stop(10, 11)", "stub.Signal(14)"}));

  // A stub that answers false and writes nothing: the client gets false and 0.
  stub->exchange_answer = false;
  stub->exchange_writes_output = false;
  value = 9;
  EXPECT_FALSE(instance.Exchange(1, 2, 3, &value));
  EXPECT_EQ(value, 0u);

  // Without the caller's value nothing is called.
  Mark();
  EXPECT_FALSE(instance.Exchange(1, 2, 3, nullptr));
  EXPECT_TRUE(Recent().empty());
}

TEST_F(InstanceProxyTest, QueryFlagAnswersTheFlagTheStubWrote) {
  Build(7, 3);
  struct Case {
    bool writes;
    bool value;
    bool expected;
  };
  for (const Case& c :
       {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    stub->query_flag_writes = c.writes;
    stub->query_flag_value = c.value;
    Mark();
    EXPECT_EQ(client->instance()->QueryFlag(5, 6), c.expected);
    EXPECT_EQ(Recent(), Lines{"stub.QueryFlag(5, 6)"});
  }
}

TEST_F(InstanceProxyTest, WithoutAStubClientCallsAnswerFalseAndTeardownSkipsTheStub) {
  auto* proxy = new CQuorLongCnnInstanceProxy(7, 3, client.get(), nullptr, &owner);
  RefPtr<VLongCnnListener> host_reference(proxy);
  VLongCnnInstProxy& instance = *client->instance();
  uint32_t value = 9;
  EXPECT_FALSE(instance.Exchange(1, 2, 3, &value));
  EXPECT_EQ(value, 9u);
  EXPECT_FALSE(instance.QueryFlag(1, 2));
  EXPECT_FALSE(instance.Stop(1, 2, 3, 4));
  EXPECT_FALSE(instance.Signal(1));
  Mark();
  host_reference.reset();
  EXPECT_EQ(Recent(), (Lines{kLogLine, "owner.OnInstanceProxyClosed(7, 3, 3)"}));
  // The sink was reset at teardown: the client that still holds it hears true.
  EXPECT_TRUE(instance.Signal(1));
  EXPECT_TRUE(instance.Exchange(1, 2, 3, &value));
  EXPECT_EQ(value, 9u);
}

TEST_F(InstanceProxyTest, TeardownOrderAndWhatAClientCallReachesOnTheWay) {
  Build(7, 3);
  VLongCnnInstProxy* instance = client->instance();
  auto ask = [this, instance](uint32_t value) {
    trace.Add(std::string("answer ") + (instance->QueryFlag(value, value) ? "true" : "false"));
  };
  // A client call from inside the stub's Stop still reaches the stub; one from inside
  // DetachListener is answered by the sink.
  stub->query_flag_value = false;
  stub->during_stop = [ask] { ask(1); };
  stub->during_detach = [ask] { ask(2); };
  // The proxy now holds the client's last reference: the client dies during the teardown.
  client.reset();
  Mark();
  stub->LetGoOfListener();
  EXPECT_EQ(Recent(),
            (Lines{kLogLine, "stub.Stop(7, 3)", "stub.QueryFlag(1, 1)", "answer false",
                   "stub.DetachListener(7, 3)", "answer true",
                   "owner.OnInstanceProxyClosed(7, 3, 3)", "client.~RecordingEvtCallback()"}));
  stub->during_stop = nullptr;
  stub->during_detach = nullptr;
}

TEST_F(InstanceProxyTest, ProxyReleasesTheStubLast) {
  Build(7, 3);
  FakeStub* raw_stub = stub.get();
  stub.reset();  // the proxy's reference is now the stub's last
  Mark();
  raw_stub->LetGoOfListener();
  EXPECT_EQ(Recent(), (Lines{kLogLine, "stub.Stop(7, 3)", "stub.DetachListener(7, 3)",
                             "owner.OnInstanceProxyClosed(7, 3, 3)", "stub.~FakeStub()"}));
  stub = MakeCounted<FakeStub>("unused", nullptr);  // for TearDown
}

TEST_F(InstanceProxyTest, LateCallsOnTheSinkAreAnsweredTrueAndReachNothing) {
  Build(7, 3);
  RefPtr<VLongCnnInstProxy> kept(client->instance());
  stub->LetGoOfListener();
  Mark();
  uint32_t value = 6;
  stub->query_flag_value = false;
  EXPECT_TRUE(kept->Exchange(1, 2, 3, &value));
  EXPECT_EQ(value, 6u);
  EXPECT_TRUE(kept->QueryFlag(1, 2));
  EXPECT_TRUE(kept->Stop(1, 2, 3, 4));
  EXPECT_TRUE(kept->Signal(5));
  EXPECT_TRUE(Recent().empty());
}

TEST_F(InstanceProxyTest, DestructionMessageFollowsTheMinimumLevel) {
  struct Case {
    int level;
    int messages;
  };
  for (const Case& c : {Case{-1, 1}, Case{0, 1}, Case{1, 0}, Case{3, 0}}) {
    logging::SetMinLogLevel(c.level);
    Build(7, 3);
    const int before = log.messages();
    Mark();
    stub->LetGoOfListener();
    EXPECT_EQ(log.messages() - before, c.messages) << c.level;
    EXPECT_EQ(Recent().front(), c.messages == 1 ? std::string(kLogLine) : "stub.Stop(7, 3)");
  }
  logging::SetMinLogLevel(0);
}

// The host may let go of the instance from inside a relayed event. The proxy must finish the
// relay on live memory and be destroyed when it returns.
TEST_F(InstanceProxyTest, HostLettingGoInsideARelayDestroysTheProxyAfterIt) {
  for (uint32_t type : {1u, 4u, 3u}) {
    Build(7, 3);
    client->during_state_changed = [this](uint32_t) {
      trace.Add("host lets go");
      stub->LetGoOfListener();
      trace.Add("host let go");
    };
    Mark();
    EXPECT_TRUE(stub->listener()->OnStateChanged(70, 30, type));
    client->during_state_changed = nullptr;
    Lines expected = {Call("client", "OnStateChanged", 70, 30, type), "host lets go",
                      "host let go"};
    if (type == 4) expected.push_back("owner.OnInstanceProxyClosed(7, 3, 3)");
    const uint32_t handle = type == 1 ? 70 : 7;
    const int32_t id = type == 1 ? 30 : 3;
    expected.push_back(kLogLine);
    expected.push_back(Call("stub", "Stop", handle, id));
    expected.push_back(Call("stub", "DetachListener", handle, id));
    if (type != 4) expected.push_back(Call("owner", "OnInstanceProxyClosed", handle, id, 3));
    EXPECT_EQ(Recent(), expected) << type;
  }
}

TEST_F(InstanceProxyTest, RelayGuardNeverDestroysAnUnreferencedProxy) {
  stub->keeps_listener = false;
  CQuorLongCnnInstanceProxy* proxy = Build(7, 3);
  Mark();
  EXPECT_TRUE(proxy->OnStateChanged(1, 2, 3));
  EXPECT_TRUE(proxy->OnStateChanged(1, 2, 4));
  EXPECT_EQ(Recent(), (Lines{"client.OnStateChanged(1, 2, 3)", "client.OnStateChanged(1, 2, 4)",
                             "owner.OnInstanceProxyClosed(7, 3, 3)"}));
  EXPECT_FALSE(proxy->HasOneRef());  // still count 0, and alive
  proxy->AddRef();
  proxy->Release();
  EXPECT_EQ(trace.lines().back(), "stub.DetachListener(7, 3)");
}

}  // namespace
