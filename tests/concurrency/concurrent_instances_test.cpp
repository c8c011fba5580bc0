// Many threads create, use and close instances against the process's one service at once, each
// thread on its own stubs and event callbacks; they share only the service (its registry and its
// lock), one task runner and the logging facility. Built into every build, and the reason for the
// ThreadSanitizer build: there it must run without a single report.
//
// Rule: what is shared between the threads is exactly what the module promises to guard. The
// set-up (SetServiceStub) is done before the threads start, and no counted object is ever touched
// by two threads, because counts are plain integers by contract.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "proxy/proxy_service.h"
#include "tests/inspectors.h"

namespace {

constexpr int kThreads = 8;
constexpr int kInstancesPerThread = 1000;
constexpr int kSharedIds = 16;
// Odd threads' clients give keys that differ from their ids, so the entries filed under these ids
// are never removed: no proxy ever closes with a key equal to one of them.
constexpr int32_t kStrandedIdBase = 100;
constexpr int32_t kStrandedKeyOffset = 1000;
constexpr uint32_t kStateOther = 3;
constexpr uint32_t kStateQuery = 2;
constexpr uint32_t kStateDisconnected = 4;
// The value a creation hands CreateStub to ask for a stub that disconnects inside AttachListener.
constexpr uint32_t kDisconnectDuringAttach = 1;

class ThreadStub;

// Everything one thread owns. Written only by that thread, read by the test after the join.
struct ThreadWorld {
  RefPtr<ThreadStub> last_stub;
  int created = 0;
  int stops_at_destruction = 0;
  int detaches = 0;
  int stubs_destroyed = 0;
  int clients_destroyed = 0;
  int relayed_events = 0;
  int expected_relays = 0;
  int wrong_answers = 0;
};

class ThreadStub : public VLongCnnStub {
 public:
  ThreadStub(ThreadWorld* world, bool disconnect_during_attach)
      : world_(world), disconnect_during_attach_(disconnect_during_attach) {}
  ~ThreadStub() override { ++world_->stubs_destroyed; }

  bool AttachListener(uint32_t, int32_t, VLongCnnListener* listener, TaskRunnerRef) override {
    listener_ = listener;
    if (disconnect_during_attach_) listener->OnDisconnectLongCnn();
    return true;
  }
  bool DetachListener(uint32_t, int32_t) override {
    ++world_->detaches;
    return true;
  }
  bool Probe(uint32_t, uint32_t) override { return true; }
  bool QueryFlag(uint32_t, uint32_t, bool* flag) override {
    *flag = true;
    return true;
  }
  bool Exchange(uint32_t, uint32_t, uint32_t, uint32_t in, uint32_t* out) override {
    *out = in + 1;
    return true;
  }
  bool Stop(uint32_t handle, int32_t) override {
    // The client's own Stop carries handle 0 here; the destruction carries the instance's.
    if (handle != 0) ++world_->stops_at_destruction;
    return true;
  }
  bool Signal(uint32_t) override { return true; }

  VLongCnnListener* listener() const { return listener_.get(); }
  void LetGoOfListener() { listener_.reset(); }

 private:
  ThreadWorld* world_;
  bool disconnect_during_attach_;
  RefPtr<VLongCnnListener> listener_;
};

class ThreadClient : public VLongCnnEvtCallback {
 public:
  ThreadClient(int32_t key, ThreadWorld* world) : key_(key), world_(world) {}
  ~ThreadClient() override { ++world_->clients_destroyed; }

  bool SetInstProxy(VLongCnnInstProxy* proxy) override {
    instance_ = proxy;
    return true;
  }
  bool GetKey(int32_t* key) override {
    *key = key_;
    return true;
  }
  bool OnStateChanged(uint32_t, int32_t, uint32_t) override {
    ++world_->relayed_events;
    return true;
  }
  bool OnQuery(uint32_t, int32_t) override { return false; }
  bool OnCall1(uint32_t, int32_t, uint32_t) override { return true; }
  bool OnCall2(uint32_t, int32_t, uint32_t, uint32_t* inout) override {
    *inout = 9;
    return true;
  }

  VLongCnnInstProxy* instance() const { return instance_.get(); }
  void DropInstance() { instance_.reset(); }

 private:
  int32_t key_;
  ThreadWorld* world_;
  RefPtr<VLongCnnInstProxy> instance_;
};

// The host's one service stub. CreateStub runs on every thread at once; the handle names the
// calling thread, and each stub is made and kept by that thread alone.
class ThreadedHost : public VLongCnnServiceStub {
 public:
  explicit ThreadedHost(std::vector<ThreadWorld>* worlds) : worlds_(worlds) {}

  static uint32_t Handle(int thread, int serial) {
    return (static_cast<uint32_t>(thread + 1) << 16) | static_cast<uint32_t>(serial & 0xffff);
  }

  bool SetRequestListener(VLongCnnRequestListener*) override { return true; }
  bool CreateStub(uint32_t handle, uint32_t value, VLongCnnStub** stub) override {
    ThreadWorld& world = (*worlds_)[(handle >> 16) - 1];
    world.last_stub = new ThreadStub(&world, value == kDisconnectDuringAttach);
    world.last_stub->AddRef();
    *stub = world.last_stub.get();
    return true;
  }

 private:
  std::vector<ThreadWorld>* worlds_;
};

class CountingRunner : public base::TaskRunner {
 public:
  explicit CountingRunner(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
  ~CountingRunner() override { ++*destroyed_; }

 private:
  std::atomic<int>* destroyed_;
};

std::atomic<int> destroy_messages{0};

void CountDestroyMessages(void*, const char*, int, int, const char*) {
  ++destroy_messages;
}

void Expect(bool holds, ThreadWorld& world) {
  if (!holds) ++world.wrong_answers;
}

// One thread's work: create, exercise and close its instances, every way of closing in turn.
void RunThread(int thread, IQuorLongCnnProxyService* service, const TaskRunnerRef& shared_runner,
               ThreadWorld& world) {
  const bool stranded = thread % 2 == 1;
  for (int serial = 0; serial < kInstancesPerThread; ++serial) {
    const int32_t id = (stranded ? kStrandedIdBase : 0) + serial % kSharedIds;
    const int32_t key = stranded ? id + kStrandedKeyOffset : id;
    const uint32_t handle = ThreadedHost::Handle(thread, serial);
    // A disconnect inside AttachListener leaves its entry filed for good, so only the threads
    // whose entries stay filed anyway use it.
    const int way = serial % (stranded ? 4 : 3);
    RefPtr<ThreadClient> client(new ThreadClient(key, &world));
    const bool created =
        (serial / 4) % 2 == 0
            ? service->CreateInstance(handle, way == 3 ? kDisconnectDuringAttach : 0, id,
                                      client.get(), shared_runner)
            : service->CreateProbedInstance(handle, 0, 0, client.get(), id, shared_runner);
    RefPtr<ThreadStub> stub = std::move(world.last_stub);
    Expect(created && stub && stub->listener() != nullptr, world);
    if (!created || !stub) continue;
    ++world.created;

    RefPtr<VLongCnnInstProxy> sink = client->instance();
    VLongCnnListener* listener = stub->listener();
    uint32_t value = 41;
    Expect(sink->Exchange(1, 2, 3, &value) && value == 42, world);
    Expect(sink->QueryFlag(1, 2) && sink->Signal(5) && sink->Stop(0, 0, 0, 0), world);
    Expect(listener->OnStateChanged(handle, id, kStateOther), world);
    ++world.expected_relays;
    Expect(!listener->OnStateChanged(handle, id, kStateQuery), world);
    uint32_t inout = 0;
    Expect(listener->OnCall2(handle, id, 1, &inout) && inout == 9, world);

    switch (way) {
      case 0:
        Expect(listener->OnStateChanged(handle, id, kStateDisconnected), world);
        ++world.expected_relays;
        stub->LetGoOfListener();
        break;
      case 1:
        client->DropInstance();
        Expect(listener->OnDisconnectLongCnn(), world);
        stub->LetGoOfListener();
        break;
      default:
        stub->LetGoOfListener();
        break;
    }
    // Whatever way it closed, the proxy is gone now and a kept sink answers by itself.
    value = 41;
    Expect(sink->Exchange(1, 2, 3, &value) && value == 41, world);
  }
}

TEST(ConcurrentInstances, ManyThreadsCreateAndCloseAgainstTheOneService) {
  logging::SetLogCapture(&CountDestroyMessages, nullptr);
  std::vector<ThreadWorld> worlds(kThreads);
  std::atomic<int> runners_destroyed{0};
  TaskRunnerRef shared_runner(new CountingRunner(&runners_destroyed));
  RefPtr<ThreadedHost> host(new ThreadedHost(&worlds));

  // Set-up is single-threaded by contract: done before any thread starts.
  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  ASSERT_TRUE(service->SetServiceStub(host.get()));

  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      while (!go.load()) std::this_thread::yield();
      RunThread(thread, service, shared_runner, worlds[thread]);
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();

  int created = 0;
  for (const ThreadWorld& world : worlds) {
    EXPECT_EQ(world.wrong_answers, 0);
    EXPECT_EQ(world.created, kInstancesPerThread);
    // Each proxy was destroyed once, stopping and detaching its stub once, and released both
    // its stub and its client.
    EXPECT_EQ(world.stops_at_destruction, world.created);
    EXPECT_EQ(world.detaches, world.created);
    EXPECT_EQ(world.stubs_destroyed, world.created);
    EXPECT_EQ(world.clients_destroyed, world.created);
    EXPECT_EQ(world.relayed_events, world.expected_relays);
    created += world.created;
  }
  EXPECT_EQ(destroy_messages.load(), created);

  // Entries whose key matched their id all left; the stranded ones all stayed.
  std::vector<int32_t> filed;
  for (const auto& entry :
       ProxyServiceInspector::Registry(*dynamic_cast<CQuorLongCnnProxyService*>(service))) {
    filed.push_back(entry.first);
  }
  std::vector<int32_t> stranded;
  for (int32_t id = kStrandedIdBase; id < kStrandedIdBase + kSharedIds; ++id) {
    stranded.push_back(id);
  }
  EXPECT_EQ(filed, stranded);

  // The module kept no runner reference beyond the calls.
  shared_runner = TaskRunnerRef();
  EXPECT_EQ(runners_destroyed.load(), 1);
  EXPECT_TRUE(service->SetServiceStub(nullptr));
  EXPECT_TRUE(host->HasOneRef());
  logging::SetLogCapture(nullptr, nullptr);
}

}  // namespace
