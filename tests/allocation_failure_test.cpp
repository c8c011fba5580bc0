// An allocation that fails inside a creation reaches the caller as std::bad_alloc, leaves the
// lock free and every reference balanced, and the service goes on working.
//
// This program replaces the global allocation functions, so it runs on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "proxy/quorlongcnnproxyservice.h"
#include "testing_kit/counted.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/recording_client.h"
#include "tests/inspectors.h"

namespace {

// Counts down the allocations; the one that reaches zero fails.
int allocations_until_failure = -1;

// Allocations and frees made while the calling thread holds one of Base's locks.
int heap_calls_under_lock = 0;

void CountIfUnderLock(void* memory) {
  if (memory != nullptr && base::LocksHeldByThisThread() > 0) ++heap_calls_under_lock;
}

}  // namespace

void* operator new(std::size_t size) {
  if (allocations_until_failure > 0 && --allocations_until_failure == 0) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    CountIfUnderLock(memory);
    return memory;
  }
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  CountIfUnderLock(memory);
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  CountIfUnderLock(memory);
  std::free(memory);
}

namespace {

using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::FakeTaskRunner;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::RecordingEvtCallback;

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

  // The module allocates the registry's node, the proxy and its sink, in that order: fail each in
  // turn. The node comes first, so no failure can leave a proxy attached but unfiled.
  for (int nth = 1; nth <= 3; ++nth) {
    host->next = MakeCounted<FakeStub>("stub", nullptr);
    allocations_until_failure = nth;
    EXPECT_THROW(service.CreateInstance(7, 0, 3, client.get(), runner), std::bad_alloc) << nth;
    EXPECT_EQ(allocations_until_failure, 0) << nth;
    allocations_until_failure = -1;
    EXPECT_EQ(base::LocksHeldByThisThread(), 0) << nth;
    EXPECT_EQ(CountOf(runner.get()), 1) << nth;
    EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty()) << nth;
    EXPECT_EQ(host->next->listener(), nullptr) << nth;
    EXPECT_EQ(client->instance(), nullptr) << nth;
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
