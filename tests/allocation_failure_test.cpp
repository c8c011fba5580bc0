// An allocation that fails inside a creation reaches the caller as std::bad_alloc, leaves the
// lock free and every reference balanced, and the service goes on working; one that fails inside
// the id table's reservation leaves the table's claims as they were.
//
// This program replaces the global allocation functions (tests/replaced_allocation.cpp), so it
// runs on its own.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "proxy/id_table.h"
#include "proxy/proxy_service.h"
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

// A table of ids and the reservations held on it, built the same way twice: one meets the failed
// reservation, its twin never does, and both must then behave alike.
struct TableWithClaims {
  TableWithClaims(int filed, int held) : reservations(static_cast<std::size_t>(held)) {
    for (int32_t id = 0; id < filed; ++id) table.File(lock, id, &value);
    for (auto& reservation : reservations) {
      reservation = std::make_unique<IdTable<int>::Reservation>();
      table.Reserve(*reservation);
    }
  }
  std::map<int32_t, int*> Entries() const {
    std::map<int32_t, int*> entries;
    table.ForEach([&entries](int32_t id, int* filed) { entries.emplace(id, filed); });
    return entries;
  }
  // Every entry removed and every reservation given back, then one entry filed so that a table
  // exists: how many new ids are then filed while every allocation fails, that is, without the
  // table growing. A claim kept by nobody takes one away; a claim given back twice adds one.
  int RoomLeft(int32_t first_id) {
    for (const auto& [id, filed] : Entries()) table.Remove(lock, id);
    reservations.clear();
    table.File(lock, first_id, &value);
    int room = 0;
    allocations_until_failure = 1;
    try {
      for (int32_t id = first_id + 1;; ++id, ++room) table.File(lock, id, &value);
    } catch (const std::bad_alloc&) {
    }
    allocations_until_failure = -1;
    return room;
  }
  base::internal::LockImpl lock;
  IdTable<int> table;
  std::vector<std::unique_ptr<IdTable<int>::Reservation>> reservations;
  int value = 0;
};

// A reservation whose table cannot be allocated throws std::bad_alloc and keeps no claim: the
// entries stay as they were, the table keeps room for exactly as many filings as a twin that
// never met the failure, and the same reservation, tried again, files its entry. Each case
// reserves just past what the table holds, so that the reservation must allocate.
TEST(AllocationFailure, AFailedReservationLeavesTheTablesClaimsAsTheyWere) {
  const struct {
    const char* name;
    int filed;  // entries filed first
    int held;   // then reservations held
  } cases[] = {{"the first table", 0, 0},
               {"growing the first table", 8, 0},
               {"growing the first table, with reservations held", 5, 3},
               {"growing the second table", 16, 0}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    TableWithClaims failed(each.filed, each.held);
    TableWithClaims twin(each.filed, each.held);
    const auto entries = failed.Entries();
    IdTable<int>::Reservation reservation;
    allocations_until_failure = 1;
    EXPECT_THROW(failed.table.Reserve(reservation), std::bad_alloc);
    const bool allocated = allocations_until_failure == 0;
    allocations_until_failure = -1;
    ASSERT_TRUE(allocated) << "the reservation had room without allocating; it tries nothing";
    EXPECT_EQ(failed.Entries(), entries);

    failed.table.Reserve(reservation);
    failed.table.File(failed.lock, -1, &failed.value, reservation);
    EXPECT_EQ(failed.Entries().count(-1), 1u) << "the reservation, tried again, filed its entry";
    twin.table.File(twin.lock, -1, &twin.value);
    EXPECT_EQ(failed.RoomLeft(1000), twin.RoomLeft(1000));
    EXPECT_EQ(base::LocksHeldByThisThread(), 0);
  }
}

TEST(AllocationFailure, EveryAllocationOfACreationCanFailSafely) {
  logging::SetMinLogLevel(1);
  CQuorLongCnnProxyService service;
  auto host = MakeCounted<PreparedServiceStub>();
  service.SetServiceStub(host.get());
  auto client = MakeCounted<RecordingEvtCallback>("client", nullptr);
  client->key = 3;
  int runner_destroyed = 0;
  TaskRunnerRef runner(new FakeTaskRunner(&runner_destroyed));

  // For the first entry filed the module allocates the registry's table, then one block for the
  // proxy and its sink: fail each in turn. The table comes first, so no failure can leave a proxy
  // attached but unfiled.
  for (int nth = 1; nth <= 2; ++nth) {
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

  // The third allocation is never asked for: two for the first instance, and it succeeds.
  auto first = MakeCounted<FakeStub>("first", nullptr);
  host->next = first;
  allocations_until_failure = 3;
  ASSERT_TRUE(service.CreateInstance(7, 0, 3, client.get(), runner));
  EXPECT_EQ(allocations_until_failure, 1);
  allocations_until_failure = -1;
  // A later instance, while the table has room, needs only the block of its proxy and sink.
  auto later = MakeCounted<FakeStub>("later", nullptr);
  host->next = later;
  client->key = 4;
  allocations_until_failure = 2;
  ASSERT_TRUE(service.CreateInstance(7, 0, 4, client.get(), runner));
  EXPECT_EQ(allocations_until_failure, 1);
  allocations_until_failure = -1;
  EXPECT_EQ(ProxyServiceInspector::Registry(service).size(), 2u);
  later->LetGoOfListener();
  first->LetGoOfListener();
  EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
  service.SetServiceStub(nullptr);
  logging::SetMinLogLevel(0);
}

// Creations made from inside AttachListener, 200 deep in one thread: each claims its room in the
// registry while all those around it are still attaching, and the innermost makes the next
// allocation fail, so that any allocation asked for as the nest unwinds (a filing that finds the
// table full and grows it) fails. Whatever each creation answers, nothing may stay attached
// behind a caller that was told it failed: a creation either comes back filed, its stub holding the
// very proxy the registry holds, or throws, with its stub no longer holding a proxy.
TEST(AllocationFailure, NestedCreationsAreFiledOrEndedWhenTheUnwindingCannotAllocate) {
  constexpr int kDepth = 200;
  enum class Outcome { kNotMade, kFiled, kRefused, kThrew };
  logging::SetMinLogLevel(1);
  CQuorLongCnnProxyService service;
  auto host = MakeCounted<PreparedServiceStub>();
  service.SetServiceStub(host.get());
  std::vector<RefPtr<FakeStub>> stubs;
  std::vector<RefPtr<RecordingEvtCallback>> clients;
  std::vector<Outcome> outcomes(kDepth, Outcome::kNotMade);
  for (int32_t depth = 0; depth < kDepth; ++depth) {
    stubs.push_back(MakeCounted<FakeStub>("stub", nullptr));
    clients.push_back(MakeCounted<RecordingEvtCallback>("client", nullptr));
    clients.back()->key = depth;
  }
  const auto create = [&](int32_t depth) {
    host->next = stubs[static_cast<std::size_t>(depth)];
    try {
      outcomes[static_cast<std::size_t>(depth)] =
          service.CreateInstance(7, 0, depth, clients[static_cast<std::size_t>(depth)].get(),
                                 TaskRunnerRef())
              ? Outcome::kFiled
              : Outcome::kRefused;
    } catch (const std::bad_alloc&) {
      outcomes[static_cast<std::size_t>(depth)] = Outcome::kThrew;
    }
  };
  for (int32_t depth = 0; depth < kDepth; ++depth) {
    stubs[static_cast<std::size_t>(depth)]->during_attach = [&, depth] {
      if (depth + 1 < kDepth) {
        create(depth + 1);
      } else {
        allocations_until_failure = 1;
      }
    };
  }
  heap_calls_under_lock = 0;
  create(0);
  host->next = nullptr;
  const bool unwinding_allocated = allocations_until_failure == 0;
  allocations_until_failure = -1;
  EXPECT_FALSE(unwinding_allocated) << "a creation allocated after its AttachListener returned";
  EXPECT_EQ(heap_calls_under_lock, 0);
  EXPECT_EQ(base::LocksHeldByThisThread(), 0);

  const auto registry = ProxyServiceInspector::Registry(service);
  for (int32_t depth = 0; depth < kDepth; ++depth) {
    const FakeStub& stub = *stubs[static_cast<std::size_t>(depth)];
    const auto filed = registry.find(depth);
    switch (outcomes[static_cast<std::size_t>(depth)]) {
      case Outcome::kFiled:
        ASSERT_NE(filed, registry.end()) << "answered true but not filed, depth " << depth;
        EXPECT_EQ(filed->second, stub.listener()) << "depth " << depth;
        break;
      case Outcome::kThrew:
        EXPECT_EQ(filed, registry.end()) << "depth " << depth;
        EXPECT_EQ(stub.listener(), nullptr)
            << "threw, yet its proxy stays attached to its stub, depth " << depth;
        break;
      case Outcome::kNotMade:
      case Outcome::kRefused:
        ADD_FAILURE() << "every creation is made and nothing refuses it, depth " << depth;
        break;
    }
  }
  EXPECT_EQ(IdTableInspector::Reserved(ProxyServiceInspector::Table(service)), 0u);

  // The host ends every instance still running: the registry empties, and every reference the
  // module took is given back.
  for (const RefPtr<FakeStub>& stub : stubs) stub->LetGoOfListener();
  EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
  for (int32_t depth = 0; depth < kDepth; ++depth) {
    EXPECT_TRUE(stubs[static_cast<std::size_t>(depth)]->HasOneRef()) << "depth " << depth;
    EXPECT_TRUE(clients[static_cast<std::size_t>(depth)]->HasOneRef()) << "depth " << depth;
  }
  service.SetServiceStub(nullptr);
  logging::SetMinLogLevel(0);
}

// The registry's table is allocated before the lock is taken and the table it replaces freed
// after the lock is given back: for new entries through several growths, for an entry overwritten
// under the same id and for removals.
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

  // Enough live instances for the table to grow several times over.
  std::vector<RefPtr<FakeStub>> crowd;
  for (int32_t id = 0; id < 200; ++id) {
    crowd.push_back(MakeCounted<FakeStub>("crowd", nullptr));
    host->next = crowd.back();
    client->key = id;
    ASSERT_TRUE(service.CreateInstance(7, 0, id, client.get(), TaskRunnerRef()));
  }
  EXPECT_EQ(ProxyServiceInspector::Registry(service).size(), crowd.size());
  for (const RefPtr<FakeStub>& stub : crowd) stub->LetGoOfListener();
  EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());

  EXPECT_EQ(heap_calls_under_lock, 0);
  service.SetServiceStub(nullptr);
  host->next = nullptr;
  logging::SetMinLogLevel(0);
}

}  // namespace
