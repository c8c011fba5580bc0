// Our Base library counts the locks each thread holds for that thread alone: while one thread
// holds a lock, another thread's count says nothing of it. The concurrency tests cannot show this,
// since every change to the count is made under the one lock that they share.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "contracts/host_base.h"
#include "host_base/base_controls.h"

namespace {

void WaitFor(const std::atomic<int>& stage, int reached) {
  while (stage.load() < reached) std::this_thread::yield();
}

TEST(LocksHeldByThisThread, CountsOnlyTheCallingThreadsLocks) {
  base::internal::LockImpl holder_lock;
  base::internal::LockImpl other_lock;
  std::atomic<int> stage{0};
  int held_by_holder_while_other_held = -1;
  int held_by_holder_after_other_let_go = -1;
  std::thread holder([&] {
    holder_lock.Lock();
    stage.store(1);
    WaitFor(stage, 2);
    held_by_holder_while_other_held = base::LocksHeldByThisThread();
    stage.store(3);
    WaitFor(stage, 4);
    held_by_holder_after_other_let_go = base::LocksHeldByThisThread();
    holder_lock.Unlock();
  });
  WaitFor(stage, 1);
  // The holder holds its lock now; this thread holds none.
  EXPECT_EQ(base::LocksHeldByThisThread(), 0);
  other_lock.Lock();
  EXPECT_EQ(base::LocksHeldByThisThread(), 1);
  stage.store(2);
  WaitFor(stage, 3);
  other_lock.Unlock();
  EXPECT_EQ(base::LocksHeldByThisThread(), 0);
  stage.store(4);
  holder.join();
  EXPECT_EQ(held_by_holder_while_other_held, 1);
  EXPECT_EQ(held_by_holder_after_other_let_go, 1);
  EXPECT_EQ(base::LocksHeldByThisThread(), 0);
}

}  // namespace
