// Base.dll's lock on its Windows primitive (an SRWLOCK kept in the pointer-sized member), and the
// module's one-time construction of the service, both under real threads of the Windows build.
//
// Rule: every check here must fail when the exclusion it relies on is missing, so the threads
// overlap on purpose: each one holds the lock across a yield.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"

namespace {

constexpr int kThreads = 4;

TEST(WindowsBaseLock, ExcludesOtherThreadsAndIsCountedPerThread) {
  constexpr int kRoundsPerThread = 2000;
  base::internal::LockImpl lock;
  std::atomic<bool> inside{false};
  std::atomic<int> overlaps{0};
  std::atomic<int> wrong_held_counts{0};
  int total = 0;  // guarded by `lock` alone
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRoundsPerThread; ++round) {
        lock.Lock();
        if (inside.exchange(true)) ++overlaps;
        if (base::LocksHeldByThisThread() != 1) ++wrong_held_counts;
        const int seen = total;
        std::this_thread::yield();
        total = seen + 1;
        inside.store(false);
        lock.Unlock();
      }
      if (base::LocksHeldByThisThread() != 0) ++wrong_held_counts;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(wrong_held_counts.load(), 0);
  EXPECT_EQ(total, kThreads * kRoundsPerThread);
}

// The first calls race in this process: none has been made before.
TEST(WindowsService, ConcurrentFirstCallsBuildOneService) {
  std::atomic<bool> go{false};
  std::vector<IQuorLongCnnProxyService*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      seen[t] = RemoteUtil::GetRemoteInstance();
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(seen[0], nullptr);
  for (IQuorLongCnnProxyService* service : seen) EXPECT_EQ(service, seen[0]);
  EXPECT_EQ(RemoteUtil::GetRemoteInstance(), seen[0]);
}

}  // namespace
