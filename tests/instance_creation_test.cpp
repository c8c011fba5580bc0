// Instance creation through the service in both modes, the registry, the close notification and
// the handling of the client's task runner.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "proxy/proxy_service.h"
#include "testing_kit/counted.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/recording_client.h"
#include "tests/inspectors.h"
#include "tests/log_to_trace.h"

namespace {

using quorlongcnn_testing::CallTrace;
using quorlongcnn_testing::FakeServiceStub;
using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::FakeTaskRunner;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::RecordingEvtCallback;
using Lines = std::vector<std::string>;
using Registry = std::map<int32_t, CQuorLongCnnInstanceProxy*>;

// Runs instance creation against a fake host and recording clients that write to one shared trace,
// so a test can compare the exact order of calls with what the service's registry then holds. The
// service asks the host for a stub, builds a proxy around the client and the stub, attaches the
// proxy as listener and files it under the id. Closes travel back from stub to proxy to service.
// Hooks on clients and stubs add up the locks held during outgoing calls, and the fixture's
// destructor expects a sum of zero.
class InstanceCreationTest : public ::testing::Test {
 protected:
  InstanceCreationTest() {
    // Level 1 silences the severity 0 message each proxy logs when destroyed. The destructor puts
    // back 0, because the level outlives the fixture.
    logging::SetMinLogLevel(1);
    service->SetServiceStub(host.get());
    // Every call out of the module must find the service's lock free.
    host->configure_stub = [this](FakeStub& stub) {
      // A test that assigns its own configure_stub replaces these hooks, so its stubs check no
      // locks unless the new hook calls NoteLocks itself.
      stub.during_attach = [this] { NoteLocks(); };
      stub.during_stop = [this] { NoteLocks(); };
      stub.during_detach = [this] { NoteLocks(); };
    };
  }
  ~InstanceCreationTest() override {
    // The host goes first, so every proxy closes while the service still lives.
    service->SetServiceStub(nullptr);
    host.reset();
    // Checked after the host is gone, so that the Stop and DetachListener calls made during
    // teardown are counted too.
    EXPECT_EQ(locks_seen_held, 0);
    EXPECT_EQ(base::LocksHeldByThisThread(), 0);
    logging::SetMinLogLevel(0);
  }

  // The key is what the client reports when a new proxy asks for it. It is independent of the id
  // passed to the service, and a close looks up the key. The hooks capture the fixture, so a
  // client must not be called after the fixture is gone.
  RefPtr<RecordingEvtCallback> Client(const std::string& name, int32_t key) {
    auto client = MakeCounted<RecordingEvtCallback>(name, &trace);
    client->key = key;
    client->during_set_inst_proxy = [this] { NoteLocks(); };
    client->during_state_changed = [this](uint32_t) { NoteLocks(); };
    return client;
  }
  // Adds rather than assigns, so one call made under a lock still shows at the end of the test
  // even if later calls find none held.
  void NoteLocks() { locks_seen_held += base::LocksHeldByThisThread(); }
  Registry registry() const { return ProxyServiceInspector::Registry(*service); }
  // The downcast holds because the listeners attached in these tests are the proxies the service
  // built.
  CQuorLongCnnInstanceProxy* ProxyOf(const FakeStub& stub) const {
    return static_cast<CQuorLongCnnInstanceProxy*>(stub.listener());
  }

  // Declared first and so destroyed last: the host, its stubs and the clients keep a pointer to
  // it.
  CallTrace trace;
  int locks_seen_held = 0;
  std::unique_ptr<CQuorLongCnnProxyService> service = std::make_unique<CQuorLongCnnProxyService>();
  RefPtr<FakeServiceStub> host = MakeCounted<FakeServiceStub>("host", &trace);
};

TEST_F(InstanceCreationTest, CreateInstanceBuildsAttachesAndFiles) {
  auto client = Client("client", 3);
  int runner_destroyed = 0;
  TaskRunnerRef runner(new FakeTaskRunner(&runner_destroyed));
  EXPECT_TRUE(service->CreateInstance(7, 0xabc, 3, client.get(), runner));
  // 2748 is 0xabc, passed on to CreateStub. The two client lines come from the proxy's
  // constructor, so the client has its instance before the stub gets a listener.
  EXPECT_EQ(trace.lines(),
            (Lines{"host.CreateStub(7, 2748)", "client.SetInstProxy(instance)", "client.GetKey()",
                   "stub1.AttachListener(7, 3, listener, runner)"}));
  ASSERT_EQ(host->stub_count(), 1u);
  FakeStub& stub = host->stub(0);
  EXPECT_EQ(stub.attached_runner(), runner.get());
  EXPECT_EQ(registry(), (Registry{{3, ProxyOf(stub)}}));
  // The stub's reference is the proxy's only one.
  EXPECT_TRUE(ProxyOf(stub)->HasOneRef());
  // The creation's holder gave its stub reference back: the host's and the proxy's are left.
  EXPECT_EQ(CountOf(&stub), 2);
  // The creation's copies of the runner are gone: only the test's own is left.
  EXPECT_EQ(CountOf(runner.get()), 1);
}

TEST_F(InstanceCreationTest, CreateProbedInstancePassesZeroAndFilesUnderItsFifthArgument) {
  auto client = Client("client", 5);
  EXPECT_TRUE(service->CreateProbedInstance(7, 111, 222, client.get(), 5, TaskRunnerRef()));
  // Neither 111 nor 222 appears: the stub is created and probed with 0. The probe comes before any
  // client call, so a refusal can still end the creation unnoticed by the client.
  EXPECT_EQ(trace.lines(),
            (Lines{"host.CreateStub(7, 0)", "stub1.Probe(7, 0)", "client.SetInstProxy(instance)",
                   "client.GetKey()", "stub1.AttachListener(7, 5, listener, no runner)"}));
  EXPECT_EQ(registry(), (Registry{{5, ProxyOf(host->stub(0))}}));
}

TEST_F(InstanceCreationTest, RefusedProbeBuildsNothingAndGivesTheStubBack) {
  auto client = Client("client", 5);
  host->configure_stub = [](FakeStub& stub) { stub.probe_answer = false; };
  EXPECT_FALSE(service->CreateProbedInstance(7, 1, 2, client.get(), 5, TaskRunnerRef()));
  // The trace ends at the probe, so the client was never handed an instance it would have to give
  // up.
  EXPECT_EQ(trace.lines(), (Lines{"host.CreateStub(7, 0)", "stub1.Probe(7, 0)"}));
  EXPECT_TRUE(registry().empty());
  EXPECT_TRUE(host->stub(0).HasOneRef());  // only the host's own reference is left
  EXPECT_TRUE(client->HasOneRef());
}

TEST_F(InstanceCreationTest, NoStubMeansNoInstanceInEitherMode) {
  auto client = Client("client", 5);
  host->yields_stubs = false;
  EXPECT_FALSE(service->CreateInstance(7, 9, 5, client.get(), TaskRunnerRef()));
  EXPECT_FALSE(service->CreateProbedInstance(7, 1, 2, client.get(), 5, TaskRunnerRef()));
  // The host is asked once per mode, with 9 and then 0, and the client hears nothing in either
  // case.
  EXPECT_EQ(trace.lines(), (Lines{"host.CreateStub(7, 9)", "host.CreateStub(7, 0)"}));
  EXPECT_TRUE(registry().empty());
}

TEST_F(InstanceCreationTest, WithoutAServiceStubOrAnEventCallbackNothingIsAsked) {
  auto client = Client("client", 5);
  EXPECT_FALSE(service->CreateInstance(7, 9, 5, nullptr, TaskRunnerRef()));
  EXPECT_FALSE(service->CreateProbedInstance(7, 1, 2, nullptr, 5, TaskRunnerRef()));
  service->SetServiceStub(nullptr);
  EXPECT_FALSE(service->CreateInstance(7, 9, 5, client.get(), TaskRunnerRef()));
  EXPECT_FALSE(service->CreateProbedInstance(7, 1, 2, client.get(), 5, TaskRunnerRef()));
  // An empty trace shows that both modes check the callback and the service stub before calling
  // out, so no stub is created and then dropped.
  EXPECT_TRUE(trace.lines().empty());
  EXPECT_TRUE(registry().empty());
}

TEST_F(InstanceCreationTest, FilesTheProxyWhateverAttachListenerAnswers) {
  auto client = Client("client", 5);
  host->configure_stub = [](FakeStub& stub) { stub.attach_answer = false; };
  EXPECT_TRUE(service->CreateInstance(7, 0, 5, client.get(), TaskRunnerRef()));
  EXPECT_EQ(registry().size(), 1u);
}

TEST_F(InstanceCreationTest, SecondCreationUnderOneIdRepointsTheEntryAndLeavesTheFirstWorking) {
  auto first = Client("first", 3);
  auto second = Client("second", 3);
  ASSERT_TRUE(service->CreateInstance(1, 0, 3, first.get(), TaskRunnerRef()));
  ASSERT_TRUE(service->CreateInstance(2, 0, 3, second.get(), TaskRunnerRef()));
  // The map has one entry per id, so id 3 now leads to the second proxy. The first lives on
  // because its own stub holds the reference; the registry's raw pointer owns nothing.
  EXPECT_EQ(registry(), (Registry{{3, ProxyOf(host->stub(1))}}));
  const std::size_t mark = trace.size();
  EXPECT_TRUE(host->stub(0).FireCall1(1, 3, 9));
  EXPECT_TRUE(first->instance()->Signal(4));
  EXPECT_EQ(trace.Since(mark), (Lines{"first.OnCall1(1, 3, 9)", "stub1.Signal(4)"}));
}

TEST_F(InstanceCreationTest, CloseRemovesTheEntryFiledUnderTheProxysKey) {
  auto same = Client("same", 3);        // key equal to its id
  auto differs = Client("differs", 8);  // key 8, filed under 4
  auto other = Client("other", 0);      // filed under 8
  ASSERT_TRUE(service->CreateInstance(1, 0, 3, same.get(), TaskRunnerRef()));
  ASSERT_TRUE(service->CreateInstance(2, 0, 4, differs.get(), TaskRunnerRef()));
  ASSERT_TRUE(service->CreateInstance(3, 0, 8, other.get(), TaskRunnerRef()));

  // State 4 is the closing one. This proxy was filed under 3 and its key is 3, so its own entry
  // goes.
  host->stub(0).FireStateChanged(1, 3, 4);
  EXPECT_EQ(registry(), (Registry{{4, ProxyOf(host->stub(1))}, {8, ProxyOf(host->stub(2))}}));

  // The proxy filed under 4 reports key 8: the entry under 8 goes, its own stays behind.
  host->stub(1).FireDisconnect();
  EXPECT_EQ(registry(), (Registry{{4, ProxyOf(host->stub(1))}}));
}

TEST_F(InstanceCreationTest, CloseAtDestructionRemovesTheEntry) {
  auto client = Client("client", 3);
  ASSERT_TRUE(service->CreateInstance(1, 0, 3, client.get(), TaskRunnerRef()));
  // No disconnect was fired before this. Dropping the proxy's only reference destroys it, and its
  // destructor reports the close with key 3.
  host->stub(0).LetGoOfListener();
  EXPECT_TRUE(registry().empty());
}

TEST_F(InstanceCreationTest, CloseReportedInsideAttachListenerLeavesTheLaterEntry) {
  auto client = Client("client", 3);
  host->configure_stub = [this](FakeStub& stub) {
    // Replaces the fixture's during_attach hook, hence the NoteLocks call here.
    stub.during_attach = [this, &stub] {
      NoteLocks();
      stub.FireDisconnect();
      trace.Add("registry size " + std::to_string(registry().size()));
    };
  };
  ASSERT_TRUE(service->CreateInstance(1, 0, 3, client.get(), TaskRunnerRef()));
  // The proxy is filed only after AttachListener returns. A close reported from inside it
  // therefore finds nothing under 3 to remove, and the filing that follows still takes place.
  EXPECT_EQ(trace.lines().back(), "registry size 0");
  EXPECT_EQ(registry(), (Registry{{3, ProxyOf(host->stub(0))}}));
}

TEST_F(InstanceCreationTest, OnInstanceProxyClosedAlwaysAnswersTrue) {
  auto client = Client("client", 3);
  ASSERT_TRUE(service->CreateInstance(1, 0, 3, client.get(), TaskRunnerRef()));
  IInstanceProxyOwner& owner = *service;
  EXPECT_TRUE(owner.OnInstanceProxyClosed(99, 99, 12345));  // nothing filed under 12345
  EXPECT_EQ(registry().size(), 1u);
  // Only the third argument selects the entry: handle 0 and id -1 match nothing that was created,
  // yet the entry under 3 goes.
  EXPECT_TRUE(owner.OnInstanceProxyClosed(0, -1, 3));
  EXPECT_TRUE(registry().empty());
}

TEST_F(InstanceCreationTest, RunnerCountIsWhereTheClientLeftItPlusWhatTheStubKeeps) {
  auto client = Client("client", 3);
  int destroyed = 0;
  // The raw pointer adds no reference, so CountOf shows just the test's own reference and whatever
  // copies others still hold.
  auto* runner = new FakeTaskRunner(&destroyed);
  {
    TaskRunnerRef mine(runner);
    host->configure_stub = [](FakeStub& stub) { stub.keeps_runner = false; };
    ASSERT_TRUE(service->CreateInstance(1, 0, 3, client.get(), mine));
    ASSERT_TRUE(service->CreateProbedInstance(2, 0, 0, client.get(), 4, mine));
    host->configure_stub = [](FakeStub& stub) { stub.probe_answer = false; };
    ASSERT_FALSE(service->CreateProbedInstance(3, 0, 0, client.get(), 5, mine));
    // Two creations that succeeded and one refused by the probe have all dropped their copies,
    // leaving only the one in mine.
    EXPECT_EQ(CountOf(runner), 1);

    host->configure_stub = [](FakeStub& stub) { stub.keeps_runner = true; };
    ASSERT_TRUE(service->CreateInstance(6, 0, 6, client.get(), mine));
    EXPECT_EQ(CountOf(runner), 2);
  }
  // The stub that kept a copy still holds the runner.
  EXPECT_EQ(destroyed, 0);
  // Index 3 is the fourth stub made: the one whose probe was refused also stays in the host's
  // list.
  host->stub(3).LetGoOfListener();
  service->SetServiceStub(nullptr);
  // Released here rather than in the fixture's destructor, so that the stub's runner copy goes
  // while the local counter can still be read.
  host.reset();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
