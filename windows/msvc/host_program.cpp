// A Visual C++-ABI host and client, played against quorlongcnn.dll and Base.dll through their
// import libraries only: whole instance lives in both creation modes, events and client calls in
// both directions, a by-value TaskRunnerRef into AttachListener, the last release destroying the
// proxy, and the registry and its lock under several threads at once.
//
// Rule: every object is destroyed by the code of the side that made it. The host's and the
// client's objects here count the deallocations that their own class-specific operator delete
// makes, which only their own scalar deleting destructors reach; the module's objects are
// reached through virtual-table slots that must lie inside quorlongcnn.dll. No GoogleTest: the
// program needs nothing of the C++ library's compiled streams, so the minimum log level is
// raised before the module is first called.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"

extern "C" {
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* name);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* handle,
                                                                  unsigned long milliseconds);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
__declspec(dllimport) uintptr_t
    __cdecl _beginthreadex(void* security, unsigned stack_size, unsigned(__stdcall* start)(void*),
                           void* argument, unsigned flags, unsigned* thread_id);
}

namespace {

int failures = 0;

void Check(bool passed, const char* what, const char* file, int line) {
  if (passed) return;
  ++failures;
  std::printf("%s(%d): check failed: %s\n", file, line, what);
}
#define CHECK(condition) Check((condition), #condition, __FILE__, __LINE__)

// --- Binary facts ---------------------------------------------------------------------------

// The image of a loaded module, from its PE header: [base, base + SizeOfImage).
struct Image {
  const char* begin = nullptr;
  const char* end = nullptr;
  bool Holds(const void* address) const {
    const char* at = static_cast<const char*>(address);
    return begin != nullptr && at >= begin && at < end;
  }
};

Image ImageOf(const char* module_name) {
  Image image;
  image.begin = static_cast<const char*>(GetModuleHandleA(module_name));
  if (image.begin == nullptr) return image;
  int32_t nt_headers = 0;
  std::memcpy(&nt_headers, image.begin + 0x3c, sizeof(nt_headers));
  uint32_t size_of_image = 0;  // PE signature, file header, then SizeOfImage at 56.
  std::memcpy(&size_of_image, image.begin + nt_headers + 4 + 20 + 56, sizeof(size_of_image));
  image.end = image.begin + size_of_image;
  return image;
}

// Slot `index` of the virtual table of `object`.
const void* Slot(const void* object, int index) {
  const void* const* table = nullptr;
  std::memcpy(&table, object, sizeof(table));
  return table[index];
}

// The 32-bit count right after the virtual-table pointer (at offset 4 on x86, 8 on x64).
int32_t CountOf(const void* object) {
  int32_t count = 0;
  std::memcpy(&count, static_cast<const char*>(object) + sizeof(void*), sizeof(count));
  return count;
}

// --- The host's and the client's objects ----------------------------------------------------

std::atomic<int> host_deletes{0};

// Allocation of every object this program implements. The class-specific operator delete is
// called only from this program's own scalar deleting destructors.
struct HostAllocated {
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* block) {
    ++host_deletes;
    ::operator delete(block);
  }
};

class HostTaskRunner final : public base::TaskRunner, public HostAllocated {};

class HostStub;

struct StubRecord {
  uint32_t attached_handle = 0;
  int32_t attached_id = 0;
  VLongCnnListener* attached_listener = nullptr;
  base::TaskRunner* attached_runner = nullptr;
  int32_t runner_count_in_attach = 0;
  uint32_t exchange_in = 0;
  uint32_t stop_handle = 0;
  int32_t stop_id = 0;
  int stops = 0;
  int detaches = 0;
  int detaches_after_stop = 0;
  int signals = 0;
  uint32_t last_signal = 0;
  HostStub* attached_stub = nullptr;
};

// The record that stubs made on this thread write into, when a thread has its own.
thread_local StubRecord* thread_record = nullptr;

// Its own double, not the kit's FakeStub: the stand-in runtime lacks the C++ strings the kit uses.
class HostStub final : public VLongCnnStub, public HostAllocated {
 public:
  HostStub(StubRecord* record, bool probe_answer) : record_(record), probe_answer_(probe_answer) {}

  bool AttachListener(uint32_t handle, int32_t id, VLongCnnListener* listener,
                      TaskRunnerRef runner) override {
    record_->attached_handle = handle;
    record_->attached_id = id;
    record_->attached_listener = listener;
    record_->attached_runner = runner.get();
    record_->attached_stub = this;
    if (runner.get() != nullptr) record_->runner_count_in_attach = CountOf(runner.get());
    listener_ = listener;
    runner_ = runner;
    return true;
  }
  bool DetachListener(uint32_t, int32_t) override {
    ++record_->detaches;
    if (record_->stops > 0) ++record_->detaches_after_stop;
    return true;
  }
  bool Probe(uint32_t, uint32_t value) override { return probe_answer_ && value == 0; }
  bool QueryFlag(uint32_t, uint32_t, bool* flag) override {
    *flag = true;
    return false;
  }
  bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t in, uint32_t* out) override {
    record_->exchange_in = in;
    *out = a + b + c + in;
    return true;
  }
  bool Stop(uint32_t handle, int32_t id) override {
    ++record_->stops;
    record_->stop_handle = handle;
    record_->stop_id = id;
    return true;
  }
  bool Signal(uint32_t value) override {
    ++record_->signals;
    record_->last_signal = value;
    return true;
  }

  // The host lets go of the instance: its reference to the listener was the last one, so the
  // proxy dies here and gives back the last reference to this stub, which dies with it.
  void DropListener() {
    const TaskRunnerRef runner = std::move(runner_);
    const RefPtr<VLongCnnListener> listener = std::move(listener_);
  }
  VLongCnnListener* listener() const { return listener_.get(); }

 private:
  StubRecord* record_;
  bool probe_answer_;
  RefPtr<VLongCnnListener> listener_;
  TaskRunnerRef runner_;
};

class HostServiceStub final : public VLongCnnServiceStub, public HostAllocated {
 public:
  bool SetRequestListener(VLongCnnRequestListener* listener) override {
    listener_ = listener;
    return true;
  }
  // Safe from several threads at once: every stub is new, and the rest is atomic.
  bool CreateStub(uint32_t, uint32_t value, VLongCnnStub** stub) override {
    last_value_ = value;
    StubRecord* record = thread_record != nullptr ? thread_record : record_.load();
    HostStub* made = new HostStub(record, probe_answer_.load());
    made->AddRef();
    last_stub_ = made;
    *stub = made;
    return true;
  }

  void Prepare(StubRecord* record, bool probe_answer) {
    record_ = record;
    probe_answer_ = probe_answer;
  }
  VLongCnnRequestListener* listener() const { return listener_.get(); }
  uint32_t last_value() const { return last_value_; }
  HostStub* last_stub() const { return last_stub_; }

 private:
  RefPtr<VLongCnnRequestListener> listener_;
  std::atomic<StubRecord*> record_{nullptr};
  std::atomic<bool> probe_answer_{true};
  std::atomic<uint32_t> last_value_{0};
  std::atomic<HostStub*> last_stub_{nullptr};
};

class ClientRequestCallback final : public VBeLongCnnRequestCallback, public HostAllocated {
 public:
  bool OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) override {
    guid_ = guid;
    sum_ = a + b + c;
    return answer_;
  }
  LongCnnGuid guid_{};
  uint32_t sum_ = 0;
  bool answer_ = false;
};

class ClientEvtCallback final : public VLongCnnEvtCallback, public HostAllocated {
 public:
  explicit ClientEvtCallback(int32_t key) : key_(key) {}

  bool SetInstProxy(VLongCnnInstProxy* proxy) override {
    ++set_inst_proxy_calls;
    proxy_ = proxy;
    return true;
  }
  bool GetKey(int32_t* key) override {
    *key = key_;
    return true;
  }
  bool OnStateChanged(uint32_t, int32_t, uint32_t type) override {
    ++state_changes;
    last_type = type;
    return false;
  }
  bool OnQuery(uint32_t handle, int32_t id) override { return handle == 7 && id == 5; }
  bool OnCall1(uint32_t, int32_t, uint32_t value) override { return value == 11; }
  bool OnCall2(uint32_t, int32_t, uint32_t value, uint32_t* inout) override {
    *inout = value * 2 + *inout;
    return true;
  }

  VLongCnnInstProxy* proxy() const { return proxy_.get(); }
  void DropProxy() { proxy_.reset(); }
  void set_key(int32_t key) { key_ = key; }

  int set_inst_proxy_calls = 0;
  int state_changes = 0;
  uint32_t last_type = 0;

 private:
  int32_t key_;
  RefPtr<VLongCnnInstProxy> proxy_;
};

// --- Scenarios ------------------------------------------------------------------------------

std::atomic<int> locks_taken{0};
std::atomic<int> locks_given_back{0};

void ObserveLock(void*, const base::internal::LockImpl*, bool locked) {
  ++(locked ? locks_taken : locks_given_back);
}

IQuorLongCnnProxyService* first_calls[4] = {};

// Several threads make the process's first GetRemoteInstance calls at once.
unsigned __stdcall FirstCall(void* slot) {
  *static_cast<IQuorLongCnnProxyService**>(slot) = RemoteUtil::GetRemoteInstance();
  return 0;
}

void RunThreads(unsigned(__stdcall* body)(void*), void* const* arguments, int count) {
  void* threads[8] = {};
  for (int i = 0; i < count; ++i) {
    threads[i] = reinterpret_cast<void*>(
        _beginthreadex(nullptr, 0, body, const_cast<void*>(arguments[i]), 0, nullptr));
    CHECK(threads[i] != nullptr);
  }
  for (int i = 0; i < count; ++i) {
    if (threads[i] == nullptr) continue;
    WaitForSingleObject(threads[i], 0xFFFFFFFF);
    CloseHandle(threads[i]);
  }
}

void ServiceIsBuiltOnceForConcurrentFirstCalls() {
  void* slots[4] = {&first_calls[0], &first_calls[1], &first_calls[2], &first_calls[3]};
  RunThreads(FirstCall, slots, 4);
  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  CHECK(service != nullptr);
  for (IQuorLongCnnProxyService* seen : first_calls) CHECK(seen == service);
  CHECK(HostUtil::StartHost());
}

void RequestsReachTheRegisteredCallback(IQuorLongCnnProxyService* service,
                                        HostServiceStub* service_stub) {
  ClientRequestCallback* callback = new ClientRequestCallback();
  callback->AddRef();
  CHECK(service->RegisterRequestCallback(0, callback));
  VLongCnnRequestListener* listener = service_stub->listener();
  CHECK(listener != nullptr);
  if (listener == nullptr) return;
  const Image module = ImageOf("quorlongcnn.dll");
  CHECK(module.Holds(Slot(listener, 0)));  // the module's scalar deleting destructor
  CHECK(module.Holds(Slot(listener, 1)));  // OnRequest
  const LongCnnGuid guid = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  callback->answer_ = false;
  CHECK(!listener->OnRequest(guid, 1, 2, 3));
  callback->answer_ = true;
  CHECK(listener->OnRequest(guid, 1, 2, 3));
  CHECK(std::memcmp(&callback->guid_, &guid, sizeof(guid)) == 0);
  CHECK(callback->sum_ == 6);
  CHECK(listener->OnRequestAux(1, 2, 3));
  callback->Release();  // the service keeps its own reference
}

// CreateInstance: a whole instance life, ended by the host's last release of the listener.
void InstanceLifeThroughCreateInstance(IQuorLongCnnProxyService* service,
                                       HostServiceStub* service_stub) {
  const Image module = ImageOf("quorlongcnn.dll");
  const Image host = ImageOf(nullptr);
  StubRecord record;
  service_stub->Prepare(&record, true);
  HostTaskRunner* runner = new HostTaskRunner();
  TaskRunnerRef client_runner(runner);
  ClientEvtCallback* callback = new ClientEvtCallback(5);
  callback->AddRef();
  CHECK(host.Holds(Slot(callback, 0)));
  const int deletes_before = host_deletes;

  CHECK(service->CreateInstance(7, 9, 5, callback, client_runner));
  CHECK(service_stub->last_value() == 9);
  CHECK(record.attached_handle == 7 && record.attached_id == 5);
  CHECK(record.attached_runner == runner);
  CHECK(record.runner_count_in_attach >= 2);
  CHECK(CountOf(runner) == 2);  // the client's and the stub's: every copy on the way is gone
  CHECK(callback->set_inst_proxy_calls == 1 && callback->proxy() != nullptr);
  HostStub* stub = service_stub->last_stub();
  VLongCnnListener* listener = stub->listener();
  CHECK(listener == record.attached_listener);
  CHECK(module.Holds(Slot(listener, 0)));
  CHECK(CountOf(listener) == 1);  // the module takes no reference of its own
  CHECK(CountOf(callback) == 2);  // the client's and the proxy's

  // Host to client.
  CHECK(listener->OnStateChanged(7, 5, 0));
  CHECK(callback->state_changes == 1 && callback->last_type == 0);
  CHECK(listener->OnStateChanged(7, 5, 2));  // answered by the client's OnQuery
  CHECK(callback->state_changes == 1);
  CHECK(!listener->OnStateChanged(8, 5, 2));
  CHECK(listener->OnQuery(7, 5) && !listener->OnQuery(7, 6));
  CHECK(listener->OnCall1(7, 5, 11) && !listener->OnCall1(7, 5, 12));
  uint32_t inout = 3;
  CHECK(listener->OnCall2(7, 5, 20, &inout));
  CHECK(inout == 43);

  // Client to host.
  VLongCnnInstProxy* proxy = callback->proxy();
  uint32_t value = 4;
  CHECK(proxy->Exchange(1, 2, 3, &value));
  CHECK(record.exchange_in == 4 && value == 10);
  CHECK(proxy->QueryFlag(1, 2));
  CHECK(proxy->Stop(7, 5, 100, 200));
  CHECK(record.stops == 1 && record.stop_handle == 7 && record.stop_id == 5);
  CHECK(proxy->Signal(42));
  CHECK(record.signals == 1 && record.last_signal == 42);

  // A disconnect keeps everything working; a second one sends nothing more.
  CHECK(listener->OnDisconnectLongCnn());
  CHECK(listener->OnStateChanged(7, 5, 4));
  CHECK(callback->state_changes == 2 && callback->last_type == 4);

  // The host's last release destroys the proxy through its scalar deleting destructor, which
  // stops and detaches the stub, releases the client's callback and then the stub.
  const int stops_before = record.stops;
  stub->DropListener();
  CHECK(record.stops == stops_before + 1 && record.stop_handle == 7 && record.stop_id == 5);
  CHECK(record.detaches == 1 && record.detaches_after_stop == 1);
  CHECK(CountOf(callback) == 1);
  CHECK(host_deletes == deletes_before + 1);  // the stub, by its own destructor
  CHECK(CountOf(runner) == 1);

  // The client's sink outlives the proxy and answers by itself.
  CHECK(proxy->Signal(43));
  CHECK(record.signals == 1);
  callback->DropProxy();
  callback->Release();
  CHECK(host_deletes == deletes_before + 2);
  client_runner = TaskRunnerRef();  // Base's Destruct deletes through the runner's destructor
  CHECK(host_deletes == deletes_before + 3);
}

// CreateProbedInstance: a refused probe builds nothing; an accepted one builds the instance.
void InstanceLifeThroughCreateProbedInstance(IQuorLongCnnProxyService* service,
                                             HostServiceStub* service_stub) {
  HostTaskRunner* runner = new HostTaskRunner();
  TaskRunnerRef client_runner(runner);
  ClientEvtCallback* callback = new ClientEvtCallback(6);
  callback->AddRef();
  const int deletes_before = host_deletes;

  StubRecord refused;
  service_stub->Prepare(&refused, false);
  CHECK(!service->CreateProbedInstance(8, 111, 222, callback, 6, client_runner));
  CHECK(service_stub->last_value() == 0);
  CHECK(callback->set_inst_proxy_calls == 0);
  CHECK(refused.attached_listener == nullptr);
  CHECK(host_deletes == deletes_before + 1);  // the refused stub
  CHECK(CountOf(runner) == 1);

  StubRecord record;
  service_stub->Prepare(&record, true);
  CHECK(service->CreateProbedInstance(8, 111, 222, callback, 6, client_runner));
  CHECK(service_stub->last_value() == 0);
  CHECK(record.attached_handle == 8 && record.attached_id == 6);
  CHECK(record.attached_runner == runner && CountOf(runner) == 2);
  CHECK(callback->set_inst_proxy_calls == 1);
  HostStub* stub = service_stub->last_stub();
  CHECK(stub->listener()->OnCall1(8, 6, 11));
  CHECK(stub->listener()->OnStateChanged(9, 16, 1));  // new handle and id
  stub->DropListener();
  CHECK(record.stop_handle == 9 && record.stop_id == 16 && record.detaches == 1);
  CHECK(host_deletes == deletes_before + 2);
  CHECK(CountOf(runner) == 1);
  callback->DropProxy();
  callback->Release();
}

struct WorkerPlan {
  int32_t first_id = 0;
  base::TaskRunner* shared_runner = nullptr;
  StubRecord record;
  int created = 0;
  int locks_held_after = 0;
};

constexpr int kThreads = 4;
constexpr int kLivesPerThread = 200;

// One thread's instance lives, each ended at once by the host: the creations file into and the
// closes remove from the one registry, under its lock, while the other threads do the same.
unsigned __stdcall Worker(void* argument) {
  WorkerPlan* plan = static_cast<WorkerPlan*>(argument);
  thread_record = &plan->record;
  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  ClientEvtCallback* callback = new ClientEvtCallback(0);
  callback->AddRef();
  for (int i = 0; i < kLivesPerThread; ++i) {
    const int32_t id = plan->first_id + i;
    callback->set_key(id);  // the close then removes the entry filed under the id
    if (!service->CreateInstance(1, 0, id, callback, TaskRunnerRef(plan->shared_runner))) {
      continue;
    }
    ++plan->created;
    callback->DropProxy();
    plan->record.attached_stub->DropListener();
  }
  plan->locks_held_after = base::LocksHeldByThisThread();
  callback->Release();
  thread_record = nullptr;
  return 0;
}

void RegistryAndLockUnderSeveralThreads(HostServiceStub* service_stub) {
  HostTaskRunner* runner = new HostTaskRunner();
  TaskRunnerRef client_runner(runner);
  service_stub->Prepare(nullptr, true);
  const int deletes_before = host_deletes;
  const int locks_before = locks_taken;
  WorkerPlan plans[kThreads];
  void* arguments[kThreads] = {};
  for (int i = 0; i < kThreads; ++i) {
    plans[i].first_id = 1000 * (i + 1);
    plans[i].shared_runner = runner;
    arguments[i] = &plans[i];
  }
  RunThreads(Worker, arguments, kThreads);
  for (const WorkerPlan& plan : plans) {
    CHECK(plan.created == kLivesPerThread);
    CHECK(plan.record.detaches == kLivesPerThread);
    CHECK(plan.record.detaches_after_stop == kLivesPerThread);
    CHECK(plan.locks_held_after == 0);
  }
  // Each life files once and closes once, each under the lock.
  CHECK(locks_taken - locks_before == 2 * kThreads * kLivesPerThread);
  CHECK(locks_taken == locks_given_back);
  // Every stub and every thread's callback, each by its own destructor.
  CHECK(host_deletes - deletes_before == kThreads * (kLivesPerThread + 1));
  CHECK(CountOf(runner) == 1);
}

}  // namespace

int main() {
  logging::SetMinLogLevel(1);
  base::SetLockObserver(ObserveLock, nullptr);

  ServiceIsBuiltOnceForConcurrentFirstCalls();
  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  HostServiceStub* service_stub = new HostServiceStub();
  service_stub->AddRef();
  CHECK(service->SetServiceStub(service_stub));

  RequestsReachTheRegisteredCallback(service, service_stub);
  InstanceLifeThroughCreateInstance(service, service_stub);
  InstanceLifeThroughCreateProbedInstance(service, service_stub);
  CHECK(locks_taken == locks_given_back);
  RegistryAndLockUnderSeveralThreads(service_stub);
  CHECK(base::LocksHeldByThisThread() == 0);

  CHECK(service->SetServiceStub(nullptr));
  service_stub->Release();
  std::printf("%s: %d checks failed\n", failures == 0 ? "PASSED" : "FAILED", failures);
  return failures == 0 ? 0 : 1;
}
