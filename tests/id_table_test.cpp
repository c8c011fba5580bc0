// The registry's id table against an ordered map as its model: filing, overwriting and removal
// in mixes that force growth, long probe runs that wrap round the table's end, and removals from
// the middle of a run, after which every remaining entry must still be found; and churn, after
// which the table must be no larger than the most entries it held at once need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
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

// The table holds exactly the model's entries, each found by the table's own search, and is no
// larger than `peak` entries at once need.
testing::AssertionResult Holds(const IdTable<int>& table, const Model& model, std::size_t peak) {
  if (Contents(table) != model) return testing::AssertionFailure() << "its entries differ";
  if (const char* differs = IdTableDiffers(table, model, peak)) {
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

// A filing whose reservation was made before other threads filled the table finds no room under
// the lock: an empty spare stands for that reservation here. Every such filing must still land,
// through a growth made after the lock was given back, and the table must never fill its last
// slot (a search ends only at an empty one, so a full table would never answer for a new id).
TEST(IdTable, FilingsWithoutRoomReservedStillLandAndKeepAnEmptySlot) {
  base::internal::LockImpl lock;
  IdTable<int> table;
  Model model;
  for (int32_t id = 0; id < 40; ++id) {
    IdTable<int>::Spare nothing_reserved;
    table.File(lock, id * 7919, &values[static_cast<std::size_t>(id)], nothing_reserved);
    model[id * 7919] = &values[static_cast<std::size_t>(id)];
    ASSERT_TRUE(Holds(table, model, model.size())) << "after filing " << id;
    ASSERT_EQ(base::LocksHeldByThisThread(), 0);
  }
  // Ids that are not filed are still answered: removing them finds the empty slot and stops.
  table.Remove(lock, -1);
  table.Remove(lock, 1);
  EXPECT_EQ(Contents(table), model);
}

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
