// An allocation that fails inside a creation reaches the caller as std::bad_alloc, leaves the
// lock free and every reference balanced, and the service goes on working.
//
// This program replaces the global allocation functions (tests/replaced_allocation.cpp), so it
// runs on its own.
#include <gtest/gtest.h>

#include <new>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "proxy/quorlongcnnproxyservice.h"
#include "testing_kit/counted.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/recording_client.h"
#include "tests/inspectors.h"
#include "tests/replaced_allocation.h"

namespace {

using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::FakeTaskRunner;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::RecordingEvtCallback;
using replaced_allocation::allocations_until_failure;
using replaced_allocation::heap_calls_under_lock;

// Hands out a stub made beforehand, so that the only allocations of a creation are the module's.
class PreparedServiceStub : public VLongCnnServiceStub {
 public:
  bool SetRequestListener(VLongCnnRequestListener*) override { return true; }
  bool CreateStub(uint32_t, uint32_t, VLongCnnStub** stub) override {
    next->AddRef();
    *stub = next.get();
    return true;
  }
  RefPtr<FakeStub> next;
};

TEST(AllocationFailure, EveryAllocationOfACreationCanFailSafely) {
  logging::SetMinLogLevel(1);
  CQuorLongCnnProxyService service;
  auto host = MakeCounted<PreparedServiceStub>();
  service.SetServiceStub(host.get());
  auto client = MakeCounted<RecordingEvtCallback>("client", nullptr);
  client->key = 3;
  int runner_destroyed = 0;
  TaskRunnerRef runner(new FakeTaskRunner(&runner_destroyed));

  // The module allocates the proxy, its sink and the registry's node: fail each in turn.
  for (int nth = 1; nth <= 3; ++nth) {
    host->next = MakeCounted<FakeStub>("stub", nullptr);
    allocations_until_failure = nth;
    EXPECT_THROW(service.CreateInstance(7, 0, 3, client.get(), runner), std::bad_alloc) << nth;
    EXPECT_EQ(allocations_until_failure, 0) << nth;
    allocations_until_failure = -1;
    EXPECT_EQ(base::LocksHeldByThisThread(), 0) << nth;
    EXPECT_EQ(CountOf(runner.get()), 1) << nth;
    EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty()) << nth;
    // A proxy that was attached but could not be filed lives on in its stub, like any other.
    const bool attached = host->next->listener() != nullptr;
    EXPECT_EQ(attached, nth == 3) << nth;
    host->next->LetGoOfListener();
    EXPECT_TRUE(host->next->HasOneRef()) << nth;
    EXPECT_TRUE(client->HasOneRef()) << nth;
  }

  // The fourth allocation is never asked for: exactly three per instance, and it succeeds.
  host->next = MakeCounted<FakeStub>("stub", nullptr);
  allocations_until_failure = 4;
  ASSERT_TRUE(service.CreateInstance(7, 0, 3, client.get(), runner));
  EXPECT_EQ(allocations_until_failure, 1);
  allocations_until_failure = -1;
  EXPECT_EQ(ProxyServiceInspector::Registry(service).size(), 1u);
  host->next->LetGoOfListener();
  EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
  service.SetServiceStub(nullptr);
  logging::SetMinLogLevel(0);
}

// The registry's node is allocated before the lock is taken and freed after it is given back,
// for a new entry, for an entry overwritten under the same id and for a removal.
TEST(AllocationFailure, NoHeapCallWhileTheLockIsHeld) {
  logging::SetMinLogLevel(1);
  CQuorLongCnnProxyService service;
  auto host = MakeCounted<PreparedServiceStub>();
  service.SetServiceStub(host.get());
  auto client = MakeCounted<RecordingEvtCallback>("client", nullptr);
  client->key = 5;
  heap_calls_under_lock = 0;

  auto first = MakeCounted<FakeStub>("first", nullptr);
  host->next = first;
  ASSERT_TRUE(service.CreateInstance(7, 0, 5, client.get(), TaskRunnerRef()));
  auto second = MakeCounted<FakeStub>("second", nullptr);
  host->next = second;
  ASSERT_TRUE(service.CreateInstance(7, 0, 5, client.get(), TaskRunnerRef()));
  EXPECT_EQ(ProxyServiceInspector::Registry(service).size(), 1u);
  second->LetGoOfListener();
  EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
  first->LetGoOfListener();

  EXPECT_EQ(heap_calls_under_lock, 0);
  service.SetServiceStub(nullptr);
  host->next = nullptr;
  logging::SetMinLogLevel(0);
}

}  // namespace
