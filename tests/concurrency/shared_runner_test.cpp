// One task runner shared by several threads that create instances with it, and then let go of
// it together, so that its last reference goes on one of them. Whoever destroys the runner must
// see everything the other threads did to it before they gave their references back; only the
// acquire-release ordering of Base's thread-safe count gives it that, and ThreadSanitizer reports
// the race when it is missing.
//
// Rule: between a thread's last post and its last drop of the runner, nothing orders the threads
// against each other but the runner's own count: no lock, no join, no barrier.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "proxy/proxy_service.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/recording_client.h"
#include "tests/inspectors.h"

namespace {

using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::RecordingEvtCallback;

constexpr int kRunnerThreads = 4;
constexpr int kRunnerInstancesPerThread = 50;

// A host runner on which every thread posts work; each thread writes only its own slot, and the
// destructor reads them all, wherever it runs.
class PostingRunner : public base::TaskRunner {
 public:
  PostingRunner(std::atomic<int>* destroyed, std::atomic<int>* posts_seen)
      : destroyed_(destroyed), posts_seen_(posts_seen) {}
  ~PostingRunner() override {
    int posts = 0;
    for (const int slot : posted_) posts += slot;
    posts_seen_->store(posts);
    ++*destroyed_;
  }

  void Post(int thread) { ++posted_[thread]; }

 private:
  std::atomic<int>* destroyed_;
  std::atomic<int>* posts_seen_;
  int posted_[kRunnerThreads] = {};
};

// What one thread owns: its stubs, each keeping the runner it was attached with, and its clients.
struct ThreadHostSide {
  std::vector<RefPtr<FakeStub>> stubs;
  std::vector<RefPtr<RecordingEvtCallback>> clients;
};

// Makes each stub for the thread that the handle names, and gives it to that thread alone.
class PerThreadServiceStub : public VLongCnnServiceStub {
 public:
  explicit PerThreadServiceStub(std::vector<ThreadHostSide>* sides) : sides_(sides) {}

  bool SetRequestListener(VLongCnnRequestListener*) override { return true; }
  bool CreateStub(uint32_t handle, uint32_t, VLongCnnStub** stub) override {
    RefPtr<FakeStub>& made = (*sides_)[handle >> 16].stubs.emplace_back(new FakeStub("s", nullptr));
    made->keeps_runner = true;
    made->AddRef();
    *stub = made.get();
    return true;
  }

 private:
  std::vector<ThreadHostSide>* sides_;
};

TEST(SharedRunner, TheLastReferenceDroppedOnAWorkerSeesEveryThreadsWork) {
  logging::SetMinLogLevel(1);
  std::vector<ThreadHostSide> sides(kRunnerThreads);
  CQuorLongCnnProxyService service;
  RefPtr<PerThreadServiceStub> host(new PerThreadServiceStub(&sides));
  ASSERT_TRUE(service.SetServiceStub(host.get()));

  std::atomic<int> destroyed{0};
  std::atomic<int> posts_seen{-1};
  auto* runner = new PostingRunner(&destroyed, &posts_seen);
  TaskRunnerRef main_reference(runner);

  std::atomic<int> closed{0};
  std::atomic<bool> go{false};
  std::atomic<int> wrong_answers{0};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kRunnerThreads; ++thread) {
    // Each thread gets a reference of its own, taken here, before it starts.
    threads.emplace_back([&, thread, own = main_reference] {
      while (!go.load()) std::this_thread::yield();
      ThreadHostSide& side = sides[static_cast<std::size_t>(thread)];
      for (int serial = 0; serial < kRunnerInstancesPerThread; ++serial) {
        const int32_t id = thread * kRunnerInstancesPerThread + serial;
        auto& client = side.clients.emplace_back(new RecordingEvtCallback("c", nullptr));
        client->key = id;
        const uint32_t handle = (static_cast<uint32_t>(thread) << 16) | serial;
        const bool created =
            serial % 2 == 0 ? service.CreateInstance(handle, 0, id, client.get(), own)
                            : service.CreateProbedInstance(handle, 0, 0, client.get(), id, own);
        if (!created || side.stubs.back()->attached_runner() != runner) ++wrong_answers;
      }
      // The proxies close here, each taking the registry's lock; the stubs keep their runners.
      for (const RefPtr<FakeStub>& stub : side.stubs) stub->LetGoOfListener();
      ++closed;
      while (closed.load() < kRunnerThreads) std::this_thread::yield();
      // From here on, only the runner's count orders this thread against the others.
      static_cast<PostingRunner*>(own.get())->Post(thread);
      side.stubs.clear();
      side.clients.clear();
    });
  }
  // The main thread lets go first, so that the last reference goes on a worker.
  main_reference = TaskRunnerRef();
  go = true;
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(wrong_answers.load(), 0);
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_EQ(posts_seen.load(), kRunnerThreads);
  EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
  EXPECT_TRUE(service.SetServiceStub(nullptr));
  EXPECT_TRUE(host->HasOneRef());
  logging::SetMinLogLevel(0);
}

}  // namespace
