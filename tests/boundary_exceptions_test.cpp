// A host or client whose callout throws, although no exception should cross an interface call:
// the exception reaches the caller of the module unchanged, the registry's lock is free again,
// and what is left behind is exactly what docs/exceptions.md says, with every reference given
// back or still owned by someone who will give it back. Run under AddressSanitizer (and leak
// checking), every row of that table is one case here.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "proxy/instance_proxy.h"
#include "proxy/proxy_service.h"
#include "testing_kit/counted.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/recording_client.h"
#include "tests/inspectors.h"

namespace {

using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::FakeTaskRunner;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::RecordingEvtCallback;
using quorlongcnn_testing::RecordingRequestCallback;

// The callout that throws next; every double throws from it once it is reached.
enum class Callout {
  kNone,
  kSetRequestListener,
  kCreateStub,
  kProbe,
  kSetInstProxy,
  kGetKey,
  kAttachListener,
  kOnBeRequested,
  kOnStateChanged,
  kOnQuery,
  kOnCall1,
  kOnCall2,
  kExchange,
  kQueryFlag,
  kStop,
  kSignal,
  kDetachListener,
};

Callout throwing = Callout::kNone;

struct CalloutError : std::runtime_error {
  CalloutError() : std::runtime_error("a callout threw") {}
};

void ThrowIf(Callout callout) {
  if (throwing == callout) {
    throwing = Callout::kNone;
    throw CalloutError();
  }
}

}  // namespace

#if !defined(_WIN32)
namespace {
// Counts down the task runners' AddRef calls; the one that reaches zero throws.
int runner_add_refs_until_throw = 0;
}  // namespace

// Base's own AddRef never throws; this program's replacement does on demand, to stand for a
// host's Base that might. The module's objects are linked into this program, so their calls come
// here (a Windows DLL import cannot be replaced this way, hence Linux only).
void base::subtle::RefCountedThreadSafeBase::AddRef() const {
  if (runner_add_refs_until_throw > 0 && --runner_add_refs_until_throw == 0) throw CalloutError();
  ref_count_.fetch_add(1, std::memory_order_relaxed);
}
#endif

namespace {

class ThrowingStub : public FakeStub {
 public:
  ThrowingStub() : FakeStub("stub", nullptr) {}
  bool AttachListener(uint32_t handle, int32_t id, VLongCnnListener* listener,
                      TaskRunnerRef runner) override {
    attached = listener;
    FakeStub::AttachListener(handle, id, listener, std::move(runner));
    ThrowIf(Callout::kAttachListener);
    return true;
  }
  bool DetachListener(uint32_t handle, int32_t id) override {
    ++detaches;
    ThrowIf(Callout::kDetachListener);
    return FakeStub::DetachListener(handle, id);
  }
  bool Probe(uint32_t handle, uint32_t value) override {
    ThrowIf(Callout::kProbe);
    return FakeStub::Probe(handle, value);
  }
  bool QueryFlag(uint32_t a, uint32_t b, bool* flag) override {
    ThrowIf(Callout::kQueryFlag);
    return FakeStub::QueryFlag(a, b, flag);
  }
  bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t in, uint32_t* out) override {
    ThrowIf(Callout::kExchange);
    return FakeStub::Exchange(a, b, c, in, out);
  }
  bool Stop(uint32_t handle, int32_t id) override {
    ++stops;
    ThrowIf(Callout::kStop);
    return FakeStub::Stop(handle, id);
  }
  bool Signal(uint32_t value) override {
    ThrowIf(Callout::kSignal);
    return FakeStub::Signal(value);
  }

  // The listener as AttachListener saw it, kept or not, and the Stop and DetachListener calls.
  VLongCnnListener* attached = nullptr;
  int stops = 0;
  int detaches = 0;
};

// Hands out the prepared stub, with its reference, before it throws from CreateStub.
class ThrowingServiceStub : public VLongCnnServiceStub {
 public:
  bool SetRequestListener(VLongCnnRequestListener* listener) override {
    ThrowIf(Callout::kSetRequestListener);
    this->listener = listener;
    return true;
  }
  bool CreateStub(uint32_t, uint32_t, VLongCnnStub** stub) override {
    next->AddRef();
    *stub = next.get();
    ThrowIf(Callout::kCreateStub);
    return true;
  }
  RefPtr<ThrowingStub> next;
  RefPtr<VLongCnnRequestListener> listener;
};

class ThrowingClient : public RecordingEvtCallback {
 public:
  ThrowingClient() : RecordingEvtCallback("client", nullptr) {}
  bool SetInstProxy(VLongCnnInstProxy* proxy) override {
    RecordingEvtCallback::SetInstProxy(proxy);
    ThrowIf(Callout::kSetInstProxy);
    return true;
  }
  bool GetKey(int32_t* key_out) override {
    ThrowIf(Callout::kGetKey);
    return RecordingEvtCallback::GetKey(key_out);
  }
  bool OnStateChanged(uint32_t handle, int32_t id, uint32_t type) override {
    RecordingEvtCallback::OnStateChanged(handle, id, type);
    ThrowIf(Callout::kOnStateChanged);
    return true;
  }
  bool OnQuery(uint32_t handle, int32_t id) override {
    ThrowIf(Callout::kOnQuery);
    return RecordingEvtCallback::OnQuery(handle, id);
  }
  bool OnCall1(uint32_t handle, int32_t id, uint32_t value) override {
    ThrowIf(Callout::kOnCall1);
    return RecordingEvtCallback::OnCall1(handle, id, value);
  }
  bool OnCall2(uint32_t handle, int32_t id, uint32_t value, uint32_t* inout) override {
    ThrowIf(Callout::kOnCall2);
    return RecordingEvtCallback::OnCall2(handle, id, value, inout);
  }
};

class ThrowingRequestCallback : public RecordingRequestCallback {
 public:
  ThrowingRequestCallback() : RecordingRequestCallback("callback", nullptr) {}
  bool OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) override {
    ThrowIf(Callout::kOnBeRequested);
    return RecordingRequestCallback::OnBeRequested(guid, a, b, c);
  }
};

class BoundaryExceptionsTest : public ::testing::Test {
 protected:
  static constexpr int32_t kId = 3;

  void SetUp() override {
    logging::SetMinLogLevel(1);
    host->next = MakeCounted<ThrowingStub>();
    client->key = kId;
    ASSERT_TRUE(service.SetServiceStub(host.get()));
  }
  void TearDown() override {
    throwing = Callout::kNone;
    logging::SetMinLogLevel(0);
  }

  bool Create(bool probed) {
    return probed ? service.CreateProbedInstance(7, 0, 0, client.get(), kId, runner)
                  : service.CreateInstance(7, 0, kId, client.get(), runner);
  }

  // The lock is free and the service works: a creation files under the id, a close removes it.
  void ExpectServiceStillWorks() {
    host->next = MakeCounted<ThrowingStub>();
    ASSERT_TRUE(service.CreateInstance(8, 0, kId, client.get(), runner));
    EXPECT_EQ(ProxyServiceInspector::Registry(service).count(kId), 1u);
    host->next->LetGoOfListener();
    EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
    EXPECT_TRUE(client->HasOneRef());
  }

  CQuorLongCnnProxyService service;
  RefPtr<ThrowingServiceStub> host = MakeCounted<ThrowingServiceStub>();
  RefPtr<ThrowingClient> client = MakeCounted<ThrowingClient>();
  int runner_destroyed = 0;
  TaskRunnerRef runner{new FakeTaskRunner(&runner_destroyed)};
};

TEST_F(BoundaryExceptionsTest, SetRequestListenerStoresNothing) {
  auto callback = MakeCounted<ThrowingRequestCallback>();
  throwing = Callout::kSetRequestListener;
  EXPECT_THROW(service.RegisterRequestCallback(0, callback.get()), CalloutError);
  EXPECT_TRUE(callback->HasOneRef());
  EXPECT_FALSE(service.DispatchRequest(LongCnnGuid{}, 1, 2, 3));
  ASSERT_TRUE(service.RegisterRequestCallback(0, callback.get()));
}

TEST_F(BoundaryExceptionsTest, OnBeRequestedReachesTheHostAndTheCallbackStaysRegistered) {
  auto callback = MakeCounted<ThrowingRequestCallback>();
  ASSERT_TRUE(service.RegisterRequestCallback(0, callback.get()));
  throwing = Callout::kOnBeRequested;
  EXPECT_THROW(host->listener->OnRequest(LongCnnGuid{}, 1, 2, 3), CalloutError);
  EXPECT_TRUE(host->listener->OnRequest(LongCnnGuid{}, 4, 5, 6));
  EXPECT_EQ(callback->requests, 1);
}

// The callouts of a creation up to the proxy's construction: nothing is built, nothing is filed,
// and every reference taken on the way is given back.
TEST_F(BoundaryExceptionsTest, CreationCalloutsBeforeTheProxyIsCompleteLeaveNothing) {
  struct Case {
    Callout callout;
    bool probed;
    bool client_keeps_sink;
  };
  const Case cases[] = {
      {Callout::kCreateStub, false, true},   {Callout::kCreateStub, true, true},
      {Callout::kProbe, true, true},         {Callout::kSetInstProxy, false, true},
      {Callout::kSetInstProxy, true, false}, {Callout::kGetKey, false, true},
      {Callout::kGetKey, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.callout));
    host->next = MakeCounted<ThrowingStub>();
    client->keeps_instance = c.client_keeps_sink;
    throwing = c.callout;
    EXPECT_THROW(Create(c.probed), CalloutError);
    EXPECT_EQ(throwing, Callout::kNone);
    EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
    EXPECT_EQ(host->next->attached, nullptr);
    EXPECT_TRUE(host->next->HasOneRef());
    EXPECT_TRUE(client->HasOneRef());
    EXPECT_EQ(CountOf(runner.get()), 1);
    // A sink the client kept no longer points at the proxy that was never completed.
    if (VLongCnnInstProxy* sink = client->instance()) {
      uint32_t value = 41;
      EXPECT_TRUE(sink->Exchange(1, 2, 3, &value));
      EXPECT_EQ(value, 41u);
      EXPECT_TRUE(sink->HasOneRef());
      client->DropInstance();
    }
    ExpectServiceStillWorks();
    client->DropInstance();
  }
  client->keeps_instance = true;
}

TEST_F(BoundaryExceptionsTest, AttachListenerThatKeptTheProxyLeavesItLiveButUnfiled) {
  throwing = Callout::kAttachListener;
  EXPECT_THROW(Create(false), CalloutError);
  EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
  EXPECT_EQ(CountOf(runner.get()), 1);
  // The stub owns the proxy as after any attachment: it relays, and letting go destroys it.
  ThrowingStub* stub = host->next.get();
  EXPECT_TRUE(stub->FireCall1(7, kId, 5));
  EXPECT_TRUE(client->instance()->Signal(9));
  stub->LetGoOfListener();
  EXPECT_TRUE(stub->HasOneRef());
  EXPECT_TRUE(client->HasOneRef());
  client->DropInstance();
  ExpectServiceStillWorks();
}

// A stub that took no reference before it threw leaves a proxy that nobody would ever end: the
// creation ends it on the way out, as the stub's last release would have (stopped, detached, the
// service told), and gives back every reference. The stub saw the proxy with no reference of the
// module's during AttachListener. Run under AddressSanitizer's leak check, nothing is left.
TEST_F(BoundaryExceptionsTest, AttachListenerThatKeptNothingLeavesNothing) {
  for (const bool probed : {false, true}) {
    SCOPED_TRACE(probed);
    host->next = MakeCounted<ThrowingStub>();
    ThrowingStub* stub = host->next.get();
    stub->keeps_listener = false;
    int count_during_attach = -1;
    stub->during_attach = [&] { count_during_attach = CountOf(stub->attached); };
    throwing = Callout::kAttachListener;
    EXPECT_THROW(Create(probed), CalloutError);
    EXPECT_EQ(count_during_attach, 0);
    EXPECT_EQ(stub->stops, 1);
    EXPECT_EQ(stub->detaches, 1);
    EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
    EXPECT_TRUE(stub->HasOneRef());
    EXPECT_TRUE(client->HasOneRef());
    EXPECT_EQ(CountOf(runner.get()), 1);
    // The client's sink outlived its proxy: it answers by itself.
    uint32_t value = 41;
    EXPECT_TRUE(client->instance()->Exchange(1, 2, 3, &value));
    EXPECT_EQ(value, 41u);
    client->DropInstance();
  }
  ExpectServiceStillWorks();
}

// A stub that referenced the proxy and let go of it again before it threw has destroyed it: the
// creation must not touch it on the way out.
TEST_F(BoundaryExceptionsTest, AttachListenerThatDestroyedTheProxyBeforeThrowingIsLeftAlone) {
  ThrowingStub* stub = host->next.get();
  stub->during_attach = [&] { stub->LetGoOfListener(); };
  throwing = Callout::kAttachListener;
  EXPECT_THROW(Create(false), CalloutError);
  EXPECT_EQ(stub->stops, 1);
  EXPECT_EQ(stub->detaches, 1);
  EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
  EXPECT_TRUE(stub->HasOneRef());
  EXPECT_TRUE(client->HasOneRef());
  client->DropInstance();
  ExpectServiceStillWorks();
}

// Relayed events and client calls: the exception reaches the caller, the proxy's fields stay
// as they were, and the instance goes on working and closes once.
TEST_F(BoundaryExceptionsTest, RelaysPassTheExceptionOnAndTheProxyGoesOnWorking) {
  ASSERT_TRUE(Create(false));
  ThrowingStub* stub = host->next.get();
  VLongCnnInstProxy* sink = client->instance();
  const auto* proxy = static_cast<const CQuorLongCnnInstanceProxy*>(stub->listener());
  uint32_t value = 41;
  uint32_t inout = 0;
  throwing = Callout::kOnStateChanged;
  EXPECT_THROW(stub->FireStateChanged(9, 10, 1), CalloutError);
  EXPECT_EQ(InstanceProxyInspector::Handle(*proxy), 7u);
  EXPECT_EQ(InstanceProxyInspector::Id(*proxy), kId);
  throwing = Callout::kOnStateChanged;
  EXPECT_THROW(stub->FireStateChanged(7, kId, 4), CalloutError);
  EXPECT_EQ(ProxyServiceInspector::Registry(service).count(kId), 1u);
  throwing = Callout::kOnQuery;
  EXPECT_THROW(stub->FireStateChanged(7, kId, 2), CalloutError);
  throwing = Callout::kOnQuery;
  EXPECT_THROW(stub->FireQuery(7, kId), CalloutError);
  throwing = Callout::kOnCall1;
  EXPECT_THROW(stub->FireCall1(7, kId, 1), CalloutError);
  throwing = Callout::kOnCall2;
  EXPECT_THROW(stub->FireCall2(7, kId, 1, &inout), CalloutError);
  throwing = Callout::kExchange;
  EXPECT_THROW(sink->Exchange(1, 2, 3, &value), CalloutError);
  EXPECT_EQ(value, 41u);
  throwing = Callout::kQueryFlag;
  EXPECT_THROW(sink->QueryFlag(1, 2), CalloutError);
  throwing = Callout::kStop;
  EXPECT_THROW(sink->Stop(1, 2, 3, 4), CalloutError);
  throwing = Callout::kSignal;
  EXPECT_THROW(sink->Signal(5), CalloutError);

  EXPECT_TRUE(sink->Exchange(1, 2, 3, &value));
  EXPECT_TRUE(stub->FireStateChanged(7, kId, 4));
  EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
  stub->LetGoOfListener();
  EXPECT_TRUE(stub->HasOneRef());
  EXPECT_TRUE(client->HasOneRef());
  client->DropInstance();
  ExpectServiceStillWorks();
}

// A host that lets go of the instance inside the relayed state change, before the client throws:
// the relay guard's reference goes on unwinding, and that destroys the proxy once, closing it.
TEST_F(BoundaryExceptionsTest, StateChangeThatLetGoBeforeThrowingDestroysTheProxyOnce) {
  ASSERT_TRUE(Create(false));
  ThrowingStub* stub = host->next.get();
  client->during_state_changed = [&](uint32_t) { stub->LetGoOfListener(); };
  throwing = Callout::kOnStateChanged;
  EXPECT_THROW(stub->FireStateChanged(7, kId, 3), CalloutError);
  client->during_state_changed = nullptr;
  EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
  EXPECT_TRUE(stub->HasOneRef());
  EXPECT_TRUE(client->HasOneRef());
  client->DropInstance();
  ExpectServiceStillWorks();
}

#if !defined(_WIN32)
// A copy of the runner that throws: the module's copies are taken before the proxy is built, so
// nothing is built, attached or filed, and every reference is given back.
TEST_F(BoundaryExceptionsTest, RunnerCopyThatThrowsLeavesNothing) {
  // The caller's own copy into the argument is the first; the module's follow.
  for (const bool probed : {false, true}) {
    for (int nth = 2; nth <= 3; ++nth) {
      SCOPED_TRACE(nth);
      host->next = MakeCounted<ThrowingStub>();
      runner_add_refs_until_throw = nth;
      EXPECT_THROW(Create(probed), CalloutError);
      EXPECT_EQ(runner_add_refs_until_throw, 0);
      EXPECT_EQ(host->next->attached, nullptr);
      EXPECT_TRUE(host->next->HasOneRef());
      EXPECT_TRUE(client->HasOneRef());
      EXPECT_EQ(client->instance(), nullptr);
      EXPECT_EQ(CountOf(runner.get()), 1);
      EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
    }
  }
  // Exactly three copies per creation: a fourth is never asked for.
  runner_add_refs_until_throw = 4;
  ExpectServiceStillWorks();
  EXPECT_EQ(runner_add_refs_until_throw, 1);
  runner_add_refs_until_throw = 0;
}
#endif

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// The proxy's destructor calls Stop and DetachListener; a destructor cannot pass an exception on,
// so one thrown there ends the process.
TEST_F(BoundaryExceptionsTest, StopOrDetachListenerThrownAtDestructionEndsTheProcess) {
  for (const Callout callout : {Callout::kStop, Callout::kDetachListener}) {
    SCOPED_TRACE(static_cast<int>(callout));
    host->next = MakeCounted<ThrowingStub>();
    ASSERT_TRUE(Create(false));
    ThrowingStub* stub = host->next.get();
    EXPECT_DEATH(
        {
          throwing = callout;
          stub->LetGoOfListener();
        },
        "");
    stub->LetGoOfListener();
    client->DropInstance();
  }
}
#endif

}  // namespace
