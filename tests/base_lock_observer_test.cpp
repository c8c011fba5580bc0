// Our Base library's lock observer: what it is told about each lock and unlock, and when.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/host_base.h"
#include "host_base/base_controls.h"

namespace {

using ::testing::ElementsAre;

// Writes "<which> <locked|unlocking> held=<locks this thread holds at that moment>".
struct Observed {
  const base::internal::LockImpl* first = nullptr;
  std::vector<std::string> events;

  static void Record(void* context, const base::internal::LockImpl* lock, bool locked) {
    auto* self = static_cast<Observed*>(context);
    self->events.push_back(std::string(lock == self->first ? "first " : "second ") +
                           (locked ? "locked" : "unlocking") +
                           " held=" + std::to_string(base::LocksHeldByThisThread()));
  }
};

TEST(LockObserverTest, ToldOfEachLockWhileItIsHeldAndNothingOnceRemoved) {
  base::internal::LockImpl first;
  base::internal::LockImpl second;
  Observed observed;
  observed.first = &first;

  base::SetLockObserver(&Observed::Record, &observed);
  first.Lock();
  second.Lock();
  second.Unlock();
  first.Unlock();
  base::SetLockObserver(nullptr, nullptr);
  first.Lock();
  first.Unlock();

  EXPECT_THAT(observed.events, ElementsAre("first locked held=1", "second locked held=2",
                                           "second unlocking held=2", "first unlocking held=1"));
  EXPECT_EQ(base::LocksHeldByThisThread(), 0);
}

}  // namespace
