// The first calls of RemoteUtil::GetRemoteInstance, made by many threads at the same moment in a
// fresh process: they must all get the one service, built once.
//
// Rule: nothing in this program may call GetRemoteInstance before the threads do; the program
// exists so that the first call is the contested one.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "contracts/quorlongcnn.h"

namespace {

constexpr int kThreads = 16;

TEST(FirstCall, ConcurrentFirstCallsAllGetTheOneService) {
  std::vector<IQuorLongCnnProxyService*> seen(kThreads, nullptr);
  std::vector<char> started(kThreads, 0);
  std::vector<char> creation_refused(kThreads, 0);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      ++ready;
      while (!go.load()) std::this_thread::yield();
      started[thread] = HostUtil::StartHost();
      seen[thread] = RemoteUtil::GetRemoteInstance();
      // The service is usable at once: with no stub installed a creation answers false, reading
      // only what every thread may read together.
      creation_refused[thread] =
          !seen[thread]->CreateInstance(0, 0, thread, nullptr, TaskRunnerRef());
    });
  }
  while (ready.load() < kThreads) std::this_thread::yield();
  go = true;
  for (std::thread& thread : threads) thread.join();

  ASSERT_NE(seen[0], nullptr);
  for (int thread = 0; thread < kThreads; ++thread) {
    EXPECT_EQ(seen[thread], seen[0]) << "thread " << thread;
    EXPECT_TRUE(started[thread]);
    EXPECT_TRUE(creation_refused[thread]);
  }
  EXPECT_EQ(RemoteUtil::GetRemoteInstance(), seen[0]);
}

}  // namespace
