// The table of exceptions at the boundary (docs/exceptions.md), in the Visual C++ ABI: a host or
// client whose callout throws, although none should, and an allocation that fails inside
// quorlongcnn.dll. The exception goes through the module's frames by the Microsoft runtime's own
// machinery
// (_CxxThrowException, the frame handlers) and reaches this program's catch unchanged; the
// registry's lock is free afterwards, what is left behind is what the table says, and the next
// call works.
//
// Two rows need a callout that cannot throw by itself: the host's Base AddRef and the C
// runtime's malloc. For them the module's own import of the function is pointed at a stand-in
// that throws or refuses on demand and passes every other call on; nothing else in the process
// is touched. Rule: a stand-in is installed only for the length of one call of the module.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "windows/msvc/module_imports.h"
#include "windows/msvc/program_checks.h"

namespace {

// The 32-bit count right after the virtual-table pointer (at offset 4 on x86, 8 on x64).
int32_t CountOf(const void* object) {
  int32_t count = 0;
  std::memcpy(&count, static_cast<const char*>(object) + sizeof(void*), sizeof(count));
  return count;
}

// --- Callouts that throw ----------------------------------------------------------------------

enum class Callout {
  kNone,
  kSetRequestListener,
  kOnBeRequested,
  kCreateStub,
  kProbe,
  kRunnerAddRef,
  kSetInstProxy,
  kGetKey,
  kAttachListener,
  kOnStateChanged,
  kOnQuery,
  kOnCall1,
  kOnCall2,
  kExchange,
  kQueryFlag,
  kStop,
  kSignal,
};

Callout throwing = Callout::kNone;

struct CalloutError : std::exception {
  explicit CalloutError(Callout from) : callout(from) {}
  const char* what() const noexcept override { return "a callout threw"; }
  Callout callout;
};

void ThrowIf(Callout callout) {
  if (throwing != callout) return;
  throwing = Callout::kNone;
  throw CalloutError(callout);
}

// True when `call`, made with `callout` set to throw, let exactly that exception through.
template <class Call>
bool PassesOn(Callout callout, Call call) {
  throwing = callout;
  bool passed = false;
  try {
    call();
  } catch (const CalloutError& error) {
    passed = error.callout == callout;
  }
  throwing = Callout::kNone;
  return passed;
}

// --- Import stand-ins -------------------------------------------------------------------------

using Malloc = void*(__cdecl*)(std::size_t);
Malloc real_malloc = nullptr;
int malloc_calls = 0;
int refused_malloc_call = 0;  // from 1; 0 refuses none

void* __cdecl CountingMalloc(std::size_t size) {
  if (++malloc_calls == refused_malloc_call) return nullptr;
  return real_malloc(size);
}

// Base's AddRef, as the module calls it (a member, __thiscall on x86): throws when asked to, else
// counts.
// Its decorated name: a const member, __thiscall (QBE) on x86, the one x64 convention (QEBA).
#if defined(_WIN64)
constexpr char kBaseAddRefName[] = "?AddRef@RefCountedThreadSafeBase@subtle@base@@QEBAXXZ";
#else
constexpr char kBaseAddRefName[] = "?AddRef@RefCountedThreadSafeBase@subtle@base@@QBEXXZ";
#endif
using AddRefCall = void (base::subtle::RefCountedThreadSafeBase::*)() const;
AddRefCall real_add_ref = &base::subtle::RefCountedThreadSafeBase::AddRef;
struct ThrowingAddRef : base::subtle::RefCountedThreadSafeBase {
  void AddRef() const {
    ThrowIf(Callout::kRunnerAddRef);
    (this->*real_add_ref)();
  }
};

// --- The host's and the client's objects ------------------------------------------------------

class HostTaskRunner final : public base::TaskRunner {};

struct StubRecord {
  int attaches = 0;
  int32_t count_when_attached = -1;  // the listener's count as AttachListener received it
  int stops = 0;
  int detaches = 0;
  int signals = 0;
  uint32_t stop_handle = 0;
  int32_t stop_id = 0;
  uint32_t exchange_in = 0;
};

// Its own double, not the kit's FakeStub: the stand-in runtime lacks the C++ strings the kit uses.
class HostStub final : public VLongCnnStub {
 public:
  explicit HostStub(bool keep_listener = true) : keep_listener_(keep_listener) {}

  bool AttachListener(uint32_t, int32_t, VLongCnnListener* listener, TaskRunnerRef) override {
    ++record.attaches;
    record.count_when_attached = CountOf(listener);
    attached = listener;
    if (keep_listener_) listener_ = listener;
    ThrowIf(Callout::kAttachListener);
    return true;
  }
  bool DetachListener(uint32_t, int32_t) override {
    ++record.detaches;
    return true;
  }
  bool Probe(uint32_t, uint32_t) override {
    ThrowIf(Callout::kProbe);
    return true;
  }
  bool QueryFlag(uint32_t, uint32_t, bool* flag) override {
    ThrowIf(Callout::kQueryFlag);
    *flag = true;
    return true;
  }
  bool Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t in, uint32_t* out) override {
    ThrowIf(Callout::kExchange);
    record.exchange_in = in;
    *out = a + b + c + in;
    return true;
  }
  bool Stop(uint32_t handle, int32_t id) override {
    ThrowIf(Callout::kStop);
    ++record.stops;
    record.stop_handle = handle;
    record.stop_id = id;
    return true;
  }
  bool Signal(uint32_t) override {
    ThrowIf(Callout::kSignal);
    ++record.signals;
    return true;
  }

  // The host lets go of the instance; the proxy dies if this was its last reference.
  void DropListener() { listener_.reset(); }
  VLongCnnListener* listener() const { return listener_.get(); }

  StubRecord record;
  VLongCnnListener* attached = nullptr;  // as AttachListener saw it, kept or not

 private:
  bool keep_listener_;
  RefPtr<VLongCnnListener> listener_;
};

class HostServiceStub final : public VLongCnnServiceStub {
 public:
  bool SetRequestListener(VLongCnnRequestListener* handed) override {
    ThrowIf(Callout::kSetRequestListener);
    listener = handed;
    return true;
  }
  // Hands out the prepared stub, with its reference, before it may throw.
  bool CreateStub(uint32_t, uint32_t, VLongCnnStub** stub) override {
    next->AddRef();
    *stub = next.get();
    ThrowIf(Callout::kCreateStub);
    return true;
  }
  RefPtr<HostStub> next;
  RefPtr<VLongCnnRequestListener> listener;
};

class ClientRequestCallback final : public VBeLongCnnRequestCallback {
 public:
  bool OnBeRequested(LongCnnGuid, uint32_t, uint32_t, uint32_t) override {
    ThrowIf(Callout::kOnBeRequested);
    ++requests;
    return true;
  }
  int requests = 0;
};

class ClientEvtCallback final : public VLongCnnEvtCallback {
 public:
  bool SetInstProxy(VLongCnnInstProxy* handed) override {
    ++handed_proxies;
    proxy = handed;
    ThrowIf(Callout::kSetInstProxy);
    return true;
  }
  bool GetKey(int32_t* key) override {
    ThrowIf(Callout::kGetKey);
    *key = key_given;
    return true;
  }
  bool OnStateChanged(uint32_t, int32_t, uint32_t) override {
    ++state_changes;
    ThrowIf(Callout::kOnStateChanged);
    return true;
  }
  bool OnQuery(uint32_t, int32_t) override {
    ThrowIf(Callout::kOnQuery);
    return true;
  }
  bool OnCall1(uint32_t, int32_t, uint32_t) override {
    ThrowIf(Callout::kOnCall1);
    ++calls;
    return true;
  }
  bool OnCall2(uint32_t, int32_t, uint32_t, uint32_t* inout) override {
    ThrowIf(Callout::kOnCall2);
    *inout += 1;
    return true;
  }
  int32_t key_given = 3;
  int handed_proxies = 0;
  int state_changes = 0;
  int calls = 0;
  RefPtr<VLongCnnInstProxy> proxy;
};

template <class T>
RefPtr<T> Make() {
  return RefPtr<T>(new T());
}

// --- The rows ---------------------------------------------------------------------------------

int locks_taken = 0;
int locks_given_back = 0;

void ObserveLock(void*, const base::internal::LockImpl*, bool locked) {
  ++(locked ? locks_taken : locks_given_back);
}

struct Session {
  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  RefPtr<HostServiceStub> host = Make<HostServiceStub>();
  RefPtr<ClientEvtCallback> client = Make<ClientEvtCallback>();
  TaskRunnerRef runner{new HostTaskRunner()};

  bool Create(bool probed) {
    return probed ? service->CreateProbedInstance(7, 0, 0, client.get(), 3, runner)
                  : service->CreateInstance(7, 0, 3, client.get(), runner);
  }

  // The lock is free, and a whole instance life still works: created, relaying, and closed by
  // the host's last release.
  void ExpectServiceStillWorks() {
    CHECK(base::LocksHeldByThisThread() == 0);
    CHECK(locks_taken == locks_given_back);
    host->next = Make<HostStub>();
    RefPtr<HostStub> stub = host->next;
    RefPtr<ClientEvtCallback> fresh = Make<ClientEvtCallback>();
    fresh->key_given = 4;
    CHECK(service->CreateInstance(8, 0, 4, fresh.get(), runner));
    CHECK(stub->listener() != nullptr && fresh->proxy);
    if (stub->listener() == nullptr || !fresh->proxy) return;
    CHECK(stub->listener()->OnCall1(8, 4, 1) && fresh->calls == 1);
    CHECK(fresh->proxy->Signal(1) && stub->record.signals == 1);
    stub->DropListener();
    CHECK(stub->record.detaches == 1);
    CHECK(locks_taken == locks_given_back);
  }
};

void RequestPathRows(Session& session) {
  RefPtr<ClientRequestCallback> stored = Make<ClientRequestCallback>();
  CHECK(session.service->RegisterRequestCallback(0, stored.get()));
  VLongCnnRequestListener* listener = session.host->listener.get();
  CHECK(listener != nullptr);
  if (listener == nullptr) return;

  // SetRequestListener: nothing changes; the callback stored before stays.
  RefPtr<ClientRequestCallback> refused = Make<ClientRequestCallback>();
  CHECK(PassesOn(Callout::kSetRequestListener,
                 [&] { session.service->RegisterRequestCallback(0, refused.get()); }));
  CHECK(CountOf(refused.get()) == 1);
  const LongCnnGuid guid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  CHECK(listener->OnRequest(guid, 1, 2, 3));
  CHECK(stored->requests == 1 && refused->requests == 0);

  // OnBeRequested: the host's call sees the exception; the callback stays registered.
  CHECK(PassesOn(Callout::kOnBeRequested, [&] { listener->OnRequest(guid, 1, 2, 3); }));
  CHECK(listener->OnRequest(guid, 1, 2, 3));
  CHECK(stored->requests == 2);
  session.ExpectServiceStillWorks();
}

// CreateStub, Probe, the runner's copy, SetInstProxy and GetKey: nothing is built or filed, and
// every reference taken on the way is given back.
void CreationRows(Session& session) {
  struct Row {
    Callout callout;
    bool probed;
  };
  const Row rows[] = {
      {Callout::kCreateStub, false},   {Callout::kProbe, true},
      {Callout::kRunnerAddRef, false}, {Callout::kRunnerAddRef, true},
      {Callout::kSetInstProxy, false}, {Callout::kGetKey, false},
      {Callout::kGetKey, true},
  };
  void** add_ref_slot = ModuleImportSlot("Base.dll", kBaseAddRefName);
  CHECK(add_ref_slot != nullptr);
  for (const Row& row : rows) {
    session.host->next = Make<HostStub>();
    RefPtr<HostStub> stub = session.host->next;
    session.client = Make<ClientEvtCallback>();
    const int32_t runner_count = CountOf(session.runner.get());
    bool passed = false;
    {
      const ImportStandIn stand_in(add_ref_slot, CodeAddressOf(&ThrowingAddRef::AddRef));
      passed = PassesOn(row.callout, [&] { session.Create(row.probed); });
    }
    std::printf("  creation, %s, %s throws: %s\n", row.probed ? "probed" : "plain",
                row.callout == Callout::kCreateStub     ? "CreateStub"
                : row.callout == Callout::kProbe        ? "Probe"
                : row.callout == Callout::kRunnerAddRef ? "the runner's AddRef"
                : row.callout == Callout::kSetInstProxy ? "SetInstProxy"
                                                        : "GetKey",
                passed ? "passed on" : "NOT passed on");
    CHECK(passed);
    CHECK(CountOf(stub.get()) == 2);  // the test's two: the module gave its reference back
    CHECK(stub->record.attaches == 0);
    CHECK(CountOf(session.runner.get()) == runner_count);
    CHECK(CountOf(session.client.get()) == 1);  // the unfinished proxy let go of the client
    const bool handed = row.callout == Callout::kSetInstProxy || row.callout == Callout::kGetKey;
    CHECK(session.client->handed_proxies == (handed ? 1 : 0));
    if (handed && session.client->proxy) {
      // The sink that the client kept answers true by itself and reaches nobody.
      uint32_t value = 5;
      CHECK(session.client->proxy->Signal(1) && session.client->proxy->Exchange(1, 2, 3, &value));
      CHECK(stub->record.signals == 0 && value == 5);
      session.client->proxy.reset();
    }
    session.ExpectServiceStillWorks();
  }
}

void AttachListenerRows(Session& session) {
  // The stub took its reference: a live proxy owned by the stub, relaying until it is let go.
  session.host->next = Make<HostStub>();
  RefPtr<HostStub> keeper = session.host->next;
  CHECK(PassesOn(Callout::kAttachListener, [&] { session.Create(false); }));
  CHECK(keeper->listener() != nullptr);
  if (keeper->listener() != nullptr) {
    CHECK(keeper->listener()->OnCall1(7, 3, 1) && session.client->calls == 1);
    keeper->DropListener();
    CHECK(keeper->record.stops == 1 && keeper->record.detaches == 1);
  }
  session.ExpectServiceStillWorks();

  // The stub took none: nobody would ever end the proxy, so the creation ended it on the way out,
  // as a last release would (stopped, detached), with every reference given back. The stub saw
  // the proxy with no reference of the module's.
  session.host->next = RefPtr<HostStub>(new HostStub(false));
  RefPtr<HostStub> forgetful = session.host->next;
  session.client = Make<ClientEvtCallback>();
  CHECK(PassesOn(Callout::kAttachListener, [&] { session.Create(false); }));
  CHECK(forgetful->record.attaches == 1 && forgetful->record.count_when_attached == 0);
  CHECK(forgetful->record.stops == 1 && forgetful->record.detaches == 1);
  CHECK(CountOf(session.client.get()) == 1);
  CHECK(CountOf(forgetful.get()) == 2);  // this program's and the service stub's
  if (session.client->proxy) {
    uint32_t value = 5;
    CHECK(session.client->proxy->Exchange(1, 2, 3, &value) && value == 5);
  }
  session.client->proxy.reset();
  session.ExpectServiceStillWorks();
}

// Relayed events and client calls: the exception reaches the caller, the proxy stays as it was
// and goes on relaying.
void RelayRows(Session& session) {
  session.host->next = Make<HostStub>();
  RefPtr<HostStub> stub = session.host->next;
  session.client = Make<ClientEvtCallback>();
  CHECK(session.Create(false));
  VLongCnnListener* listener = stub->listener();
  VLongCnnInstProxy* proxy = session.client->proxy.get();
  CHECK(listener != nullptr && proxy != nullptr);
  if (listener == nullptr || proxy == nullptr) return;

  uint32_t inout = 0;
  uint32_t value = 9;
  CHECK(PassesOn(Callout::kOnStateChanged, [&] { listener->OnStateChanged(20, 30, 1); }));
  CHECK(PassesOn(Callout::kOnStateChanged, [&] { listener->OnStateChanged(7, 3, 4); }));
  CHECK(PassesOn(Callout::kOnQuery, [&] { listener->OnQuery(7, 3); }));
  CHECK(PassesOn(Callout::kOnCall1, [&] { listener->OnCall1(7, 3, 1); }));
  CHECK(PassesOn(Callout::kOnCall2, [&] { listener->OnCall2(7, 3, 1, &inout); }));
  CHECK(PassesOn(Callout::kExchange, [&] { proxy->Exchange(1, 2, 3, &value); }));
  CHECK(value == 9);  // the client's value as it was
  CHECK(PassesOn(Callout::kQueryFlag, [&] { proxy->QueryFlag(1, 2); }));
  CHECK(PassesOn(Callout::kStop, [&] { proxy->Stop(7, 3, 0, 0); }));
  CHECK(PassesOn(Callout::kSignal, [&] { proxy->Signal(1); }));
  CHECK(base::LocksHeldByThisThread() == 0);

  // Still relaying both ways; a type 4 that threw did not close, a type 1 took no new handle.
  CHECK(listener->OnCall1(7, 3, 1) && session.client->calls == 1);
  CHECK(listener->OnCall2(7, 3, 1, &inout) && inout == 1);
  CHECK(proxy->Exchange(1, 2, 3, &value) && stub->record.exchange_in == 9 && value == 15);
  stub->DropListener();
  CHECK(stub->record.stops == 1 && stub->record.stop_handle == 7 && stub->record.stop_id == 3);
  CHECK(stub->record.detaches == 1);
  session.client->proxy.reset();
  session.ExpectServiceStillWorks();
}

// Whichever of a creation's allocations fails inside the module, the host catches std::bad_alloc
// and the next creation works.
void AllocationFailureRows(Session& session) {
  void** slot = ModuleImportSlot("ucrtbase.dll", "malloc");
  CHECK(slot != nullptr);
  if (slot == nullptr) return;
  real_malloc = reinterpret_cast<Malloc>(*slot);
  auto create_refusing = [&](int refused_call) {
    session.host->next = Make<HostStub>();
    session.client = Make<ClientEvtCallback>();
    malloc_calls = 0;
    refused_malloc_call = refused_call;
    bool caught = false;
    {
      const ImportStandIn stand_in(slot, reinterpret_cast<void*>(&CountingMalloc));
      try {
        session.Create(false);
      } catch (const std::bad_alloc&) {
        caught = true;
      }
    }
    refused_malloc_call = 0;
    return caught;
  };
  CHECK(!create_refusing(0));
  const int allocations = malloc_calls;
  CHECK(allocations > 0);
  session.host->next->DropListener();
  session.client->proxy.reset();
  for (int refused_call = 1; refused_call <= allocations; ++refused_call) {
    const bool caught = create_refusing(refused_call);
    std::printf("  allocation %d of %d refused: %s\n", refused_call, allocations,
                caught ? "std::bad_alloc reached the host" : "NOT caught as std::bad_alloc");
    CHECK(caught);
    CHECK(CountOf(session.host->next.get()) == 1);
    CHECK(session.host->next->record.attaches == 0);
    session.client->proxy.reset();
    session.ExpectServiceStillWorks();
  }
}

}  // namespace

int main() {
  logging::SetMinLogLevel(1);  // building a message needs the C++ library's compiled streams
  base::SetLockObserver(ObserveLock, nullptr);
  Session session;
  CHECK(session.service->SetServiceStub(session.host.get()));

  RequestPathRows(session);
  CreationRows(session);
  AttachListenerRows(session);
  RelayRows(session);
  AllocationFailureRows(session);

  CHECK(session.service->SetServiceStub(nullptr));
  return ChecksVerdict();
}
