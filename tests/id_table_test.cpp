// The registry's id table against an ordered map as its model: filing, overwriting and removal
// in mixes that force growth, long probe runs that wrap round the table's end, and removals from
// the middle of a run, after which every remaining entry must still be found; reservations held
// while other filings fill the table; and churn, after which the table must be no larger than the
// most entries it held at once need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "contracts/host_base.h"
#include "host_base/base_controls.h"
#include "proxy/id_table.h"
#include "tests/inspectors.h"

namespace {

using Model = std::map<int32_t, int*>;

Model Contents(const IdTable<int>& table) {
  Model entries;
  table.ForEach([&entries](int32_t id, int* value) {
    EXPECT_TRUE(entries.emplace(id, value).second) << "an id stands twice: " << id;
  });
  return entries;
}

// The table holds exactly the model's entries, each found by the table's own search, keeps room
// for exactly `reservations` more, and is no larger than `peak` entries and reservations at once
// need.
testing::AssertionResult Holds(const IdTable<int>& table, const Model& model, std::size_t peak,
                               std::size_t reservations = 0) {
  if (Contents(table) != model) return testing::AssertionFailure() << "its entries differ";
  if (const char* differs = IdTableDiffers(table, model, peak, reservations)) {
    return testing::AssertionFailure() << differs;
  }
  return testing::AssertionSuccess();
}

// Each value's address stands for a proxy; only the pointers are compared.
std::vector<int> values(64);

struct Mix {
  const char* name;
  int32_t id_range;  // ids are drawn from [-id_range, id_range), so they collide and repeat
  int steps;
  int removal_percent;
  int steps_between_checks;
};

class IdTableAgainstModel : public testing::TestWithParam<Mix> {};

TEST_P(IdTableAgainstModel, HoldsExactlyTheModelsEntriesAfterEveryStep) {
  const Mix mix = GetParam();
  base::internal::LockImpl lock;
  IdTable<int> table;
  Model model;
  std::mt19937 random(20261224);
  std::uniform_int_distribution<int32_t> ids(-mix.id_range, mix.id_range - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> value(0, values.size() - 1);
  std::size_t peak = 0;
  for (int step = 0; step < mix.steps; ++step) {
    const int32_t id = ids(random);
    if (percent(random) < mix.removal_percent) {
      table.Remove(lock, id);
      model.erase(id);
    } else {
      int* const filed = &values[value(random)];
      table.File(lock, id, filed);
      model[id] = filed;
    }
    peak = std::max(peak, model.size());
    if (step % mix.steps_between_checks == 0 || step == mix.steps - 1) {
      ASSERT_TRUE(Holds(table, model, peak)) << mix.name << " after step " << step;
    }
    ASSERT_EQ(base::LocksHeldByThisThread(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, IdTableAgainstModel,
    testing::Values(Mix{"mostly filing, growing far", 1 << 20, 20000, 10, 2000},
                    Mix{"few ids, heavy overwriting and removal", 40, 20000, 45, 7},
                    Mix{"half removals around a steady size", 3000, 30000, 50, 500},
                    Mix{"extreme ids", INT32_MAX, 5000, 30, 50}),
    [](const testing::TestParamInfo<Mix>& info) { return "mix" + std::to_string(info.index); });

// The first ids whose search starts in the last slot of the table's first 16 slots (the top 4
// bits of the table's hash), so that their run wraps round the end of the table.
std::vector<int32_t> IdsHomedInTheLastSlot(std::size_t count) {
  std::vector<int32_t> found;
  for (int32_t id = 0; found.size() < count; ++id) {
    if ((static_cast<uint32_t>(id) * 0x9E3779B1u) >> 28 == 15) found.push_back(id);
  }
  return found;
}

// Taking entries out of the front, the middle and the back of one run that wraps round the end
// must leave every other one reachable.
TEST(IdTable, RemovalInsideOneWrappingRunKeepsTheRestReachable) {
  const std::vector<int32_t> same_home = IdsHomedInTheLastSlot(6);
  for (std::size_t removed = 0; removed < same_home.size(); ++removed) {
    base::internal::LockImpl lock;
    IdTable<int> table;
    Model model;
    for (std::size_t i = 0; i < same_home.size(); ++i) {
      table.File(lock, same_home[i], &values[i]);
      model[same_home[i]] = &values[i];
    }
    table.Remove(lock, same_home[removed]);
    model.erase(same_home[removed]);
    EXPECT_TRUE(Holds(table, model, same_home.size())) << "removed entry " << removed;
    for (std::size_t i = 0; i < same_home.size(); ++i) {
      if (i == removed) continue;
      table.Remove(lock, same_home[i]);
      model.erase(same_home[i]);
      EXPECT_TRUE(Holds(table, model, same_home.size()))
          << "removed entry " << removed << ", then " << i;
      // A removed id filed again must land once, not beside a stale copy.
      table.File(lock, same_home[i], &values[i]);
      model[same_home[i]] = &values[i];
      EXPECT_TRUE(Holds(table, model, same_home.size())) << "refiled entry " << i;
      table.Remove(lock, same_home[i]);
      model.erase(same_home[i]);
    }
  }
}

// Reservations held while other filings fill the table, as creations nested inside
// AttachListener or running on other threads hold theirs: each must still land when it is filed
// at last, in whichever order, with no search left without an empty slot; a reservation filed
// under an id already filed, or destroyed unfiled, gives its room back, so that the table's size
// follows the most entries and reservations held at once and not every reservation ever made.
struct HeldRun {
  const char* name;
  int held;           // reservations made first, all held at once
  int filed_between;  // other entries filed, each reserved and filed at once, while they are held
  bool newest_first;  // the order the held ones are filed in: as a nest unwinds, or as made
  int destroy_every;  // every this many held reservations one is destroyed unfiled; 0: none
  bool onto_filed;    // the held ones are filed under the ids filed in between
};

// Names a run in a failure message (its bytes include padding, which must not be read).
void PrintTo(const HeldRun& run, std::ostream* out) {
  *out << run.name;
}

class IdTableHeldReservations : public testing::TestWithParam<HeldRun> {};

TEST_P(IdTableHeldReservations, EachLandsWhenFiledAndUnfiledOnesGiveTheirRoomBack) {
  const HeldRun run = GetParam();
  base::internal::LockImpl lock;
  IdTable<int> table;
  Model model;
  std::vector<std::unique_ptr<IdTable<int>::Reservation>> held;
  for (int i = 0; i < run.held; ++i) {
    held.push_back(std::make_unique<IdTable<int>::Reservation>());
    table.Reserve(*held.back());
  }
  for (int32_t id = 0; id < run.filed_between; ++id) {
    table.File(lock, id * 7919, &values[static_cast<std::size_t>(id) % values.size()]);
    model[id * 7919] = &values[static_cast<std::size_t>(id) % values.size()];
  }
  std::size_t peak = model.size() + held.size();
  ASSERT_TRUE(Holds(table, model, peak, held.size())) << run.name << ", all held";
  if (run.newest_first) std::reverse(held.begin(), held.end());
  std::size_t waiting = held.size();
  for (std::size_t i = 0; i < held.size(); ++i) {
    if (run.destroy_every != 0 && i % static_cast<std::size_t>(run.destroy_every) == 0) {
      held[i].reset();
    } else {
      const int32_t id = run.onto_filed && static_cast<int>(i) < run.filed_between
                             ? static_cast<int32_t>(i) * 7919
                             : -1 - static_cast<int32_t>(i);
      int* const filed = &values[(i + 7) % values.size()];
      table.File(lock, id, filed, *held[i]);
      model[id] = filed;
      ASSERT_EQ(base::LocksHeldByThisThread(), 0);
    }
    --waiting;
    ASSERT_TRUE(Holds(table, model, peak, waiting)) << run.name << ", after held one " << i;
  }
  held.clear();
  ASSERT_TRUE(Holds(table, model, peak)) << run.name << ", all filed or destroyed";
  // Room given back is room reusable: refilling as many entries as were held needs no table
  // larger than the peak already reached.
  for (int32_t id = 0; id < run.held; ++id) {
    table.File(lock, 1000000 + id, &values[0]);
    model[1000000 + id] = &values[0];
    if (model.size() > peak) peak = model.size();
  }
  EXPECT_TRUE(Holds(table, model, peak)) << run.name << ", refilled";
  // Ids that are not filed are still answered: removing them finds an empty slot and stops.
  table.Remove(lock, 999999);
  table.Remove(lock, -1 - run.held);
  EXPECT_TRUE(Holds(table, model, peak)) << run.name << ", absent ids removed";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, IdTableHeldReservations,
    testing::Values(HeldRun{"a nest unwinding past several growths", 200, 0, true, 0, false},
                    HeldRun{"held while others fill the first table", 8, 40, true, 0, false},
                    HeldRun{"filed in the order made", 30, 100, false, 0, false},
                    HeldRun{"every third destroyed unfiled", 60, 20, true, 3, false},
                    HeldRun{"every one destroyed unfiled", 40, 10, false, 1, false},
                    HeldRun{"filed over the entries made meanwhile", 50, 50, true, 0, true}),
    [](const testing::TestParamInfo<HeldRun>& info) { return "run" + std::to_string(info.index); });

// A host that opens and closes the same few connections for days: filing and removing the same
// 8 ids 100 times must keep the first table of 16 slots, with its count back at 0 after each
// round. A removal that forgot to lower the count would grow the table as if every entry ever
// filed still lived.
TEST(IdTable, ChurnAtASteadySizeKeepsTheFirstTable) {
  base::internal::LockImpl lock;
  IdTable<int> table;
  for (int round = 0; round < 100; ++round) {
    for (int32_t id = 0; id < 8; ++id) table.File(lock, id, &values[static_cast<std::size_t>(id)]);
    ASSERT_EQ(IdTableInspector::Capacity(table), 16u) << "after the filings of round " << round;
    for (int32_t id = 0; id < 8; ++id) table.Remove(lock, id);
    EXPECT_EQ(IdTableInspector::Count(table), 0u) << "after the removals of round " << round;
  }
}

TEST(IdTable, RemovingFromAnEmptyTableOrAnAbsentIdChangesNothing) {
  base::internal::LockImpl lock;
  IdTable<int> table;
  table.Remove(lock, 3);
  EXPECT_TRUE(Contents(table).empty());
  table.File(lock, 4, &values[0]);
  table.Remove(lock, 3);
  EXPECT_EQ(Contents(table), (Model{{4, &values[0]}}));
}

}  // namespace
