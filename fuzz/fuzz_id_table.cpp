// The id table's run: each operation decoded, applied to the table and to its model, and the two
// compared.
#include "fuzz/fuzz_id_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <new>
#include <optional>

#include "contracts/host_base.h"
#include "fuzz/fuzz_allocation.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_ids.h"
#include "fuzz/fuzz_world.h"
#include "host_base/base_controls.h"
#include "proxy/id_table.h"
#include "tests/inspectors.h"

namespace fuzz {
namespace {

constexpr int kMaxTableOperations = 16;
constexpr uint32_t kMaxBulk = 40;

// Each value's address stands for a proxy; only the pointers are compared.
int values[256];

class TableRun {
 public:
  // How a filing reserves its room: now, or with the reservation it is handed, held since earlier
  // (made now if it holds none), while other filings may have grown or filled the table.
  enum class Reservation { kNow, kEarlier };

  void File(int32_t id, int* value, Reservation reservation, int held, int fail_at) {
    FailAllocation(fail_at);
    try {
      if (reservation == Reservation::kNow) {
        table_.File(lock_, id, value);
      } else {
        if (!held_[held]) Reserve(held, fail_at);
        if (!held_[held]) return;  // its reservation failed, so no filing is made
        // Filing with a reservation allocates nothing: with a failure armed again, an allocation
        // there would throw out of a function that may not throw, and end the run.
        FailAllocation(fail_at);
        table_.File(lock_, id, value, *held_[held]);
        held_[held].reset();
      }
    } catch (const std::bad_alloc&) {
      Check(AllocationFailed(), "only the failed allocation throws");
      Check(base::LocksHeldByThisThread() == 0, "a filing that fails gives its lock back");
      CheckTable();  // a filing that could not reserve its room leaves the table as it was
      return;
    }
    AllocationFailed();
    model_.File(id, value);
    CheckTable();
  }

  void Remove(int32_t id) {
    table_.Remove(lock_, id);
    model_.Remove(id);
    CheckTable();
  }

  // Reserves into the held reservation `held`, or gives it back (destroys it unfiled) if it holds
  // one.
  void Reserve(int held, int fail_at) {
    if (held_[held]) {
      held_[held].reset();
      CheckTable();
      return;
    }
    FailAllocation(fail_at);
    held_[held].emplace();
    try {
      table_.Reserve(*held_[held]);
    } catch (const std::bad_alloc&) {
      Check(AllocationFailed(), "only the failed allocation throws");
      held_[held].reset();
    }
    AllocationFailed();
    CheckTable();
  }

  // An id the model holds, picked by `index`; or `otherwise` when it holds none.
  int32_t Held(std::size_t index, int32_t otherwise) const {
    if (model_.empty()) return otherwise;
    const auto& entries = model_.entries();
    return std::next(entries.begin(), static_cast<std::ptrdiff_t>(index % entries.size()))->first;
  }

 private:
  void CheckTable() {
    const std::size_t reservations = (held_[0] ? 1 : 0) + (held_[1] ? 1 : 0);
    peak_ = std::max(peak_, model_.size() + reservations);
    if (const char* differs =
            IdTableDiffers(table_, model_.size(), model_.fingerprint(), peak_, reservations)) {
      Fail(differs);
    }
    Check(base::LocksHeldByThisThread() == 0, "the table gives its lock back");
  }

  base::internal::LockImpl lock_;
  IdTable<int> table_;
  TableModel<int> model_;
  // Declared after the table, so that they are destroyed before it.
  std::optional<IdTable<int>::Reservation> held_[2];
  std::size_t peak_ = 0;  // the most entries and held reservations at once
};

int* Value(FuzzedDataProvider& input) {
  return &values[input.ConsumeIntegral<uint8_t>()];
}

TableRun::Reservation DecodeReservation(FuzzedDataProvider& input) {
  return input.ConsumeIntegralInRange<int>(0, 3) < 2 ? TableRun::Reservation::kNow
                                                     : TableRun::Reservation::kEarlier;
}

// Now and then the table's allocation in the coming call fails.
int DecodeFailure(FuzzedDataProvider& input) {
  return input.ConsumeProbability<float>() < 0.05f ? 1 : 0;
}

}  // namespace

void RunIdTable(FuzzedDataProvider& input) {
  TableRun run;
  const int operations = input.ConsumeIntegralInRange<int>(1, kMaxTableOperations);
  for (int i = 0; i < operations && input.remaining_bytes() > 0; ++i) {
    switch (input.ConsumeIntegralInRange<int>(0, 8)) {
      case 0:
      case 1:
      case 2: {
        const int32_t id = DecodeId(input);
        const TableRun::Reservation reservation = DecodeReservation(input);
        const int spare = input.ConsumeIntegralInRange<int>(0, 1);
        run.File(id, Value(input), reservation, spare, DecodeFailure(input));
        break;
      }
      case 3:
        run.Remove(DecodeId(input));
        break;
      case 4:
        run.Remove(run.Held(input.ConsumeIntegral<uint8_t>(), DecodeId(input)));
        break;
      case 5: {
        const int spare = input.ConsumeIntegralInRange<int>(0, 1);
        run.Reserve(spare, DecodeFailure(input));
        break;
      }
      case 6: {
        // A family filed in bulk: one home for all, the table growing under it several times.
        const int family = input.ConsumeIntegralInRange<int>(0, kFamilies - 1);
        const uint32_t first = input.ConsumeIntegralInRange<uint32_t>(0, 31);
        const uint32_t count = input.ConsumeIntegralInRange<uint32_t>(1, kMaxBulk);
        const TableRun::Reservation reservation = DecodeReservation(input);
        const int spare = input.ConsumeIntegralInRange<int>(0, 1);
        for (uint32_t member = first; member < first + count; ++member) {
          run.File(FamilyId(family, member), &values[member % 256], reservation, spare, 0);
        }
        break;
      }
      case 7: {
        // Part of a family removed, from inside its run, every `stride`th member.
        const int family = input.ConsumeIntegralInRange<int>(0, kFamilies - 1);
        const uint32_t first = input.ConsumeIntegralInRange<uint32_t>(0, 63);
        const uint32_t count = input.ConsumeIntegralInRange<uint32_t>(1, 64);
        const uint32_t stride = input.ConsumeIntegralInRange<uint32_t>(1, 3);
        for (uint32_t member = first; member < first + count * stride; member += stride) {
          run.Remove(FamilyId(family, member));
        }
        break;
      }
      default: {
        // Churn at a steady size: the same few entries removed and filed again, many times.
        const std::size_t index = input.ConsumeIntegral<uint8_t>();
        const int32_t fallback = DecodeId(input);
        const int rounds = input.ConsumeIntegralInRange<int>(1, 40);
        const int width = input.ConsumeIntegralInRange<int>(1, 8);
        for (int round = 0; round < rounds; ++round) {
          for (int k = 0; k < width; ++k) {
            const int32_t id = run.Held(index + static_cast<std::size_t>(k), fallback);
            run.Remove(id);
            run.File(id, &values[(index + static_cast<std::size_t>(k)) % 256],
                     TableRun::Reservation::kNow, 0, 0);
          }
        }
        break;
      }
    }
  }
}

}  // namespace fuzz
