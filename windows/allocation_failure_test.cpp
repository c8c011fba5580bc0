// An allocation that fails inside quorlongcnn.dll reaches the host's catch as std::bad_alloc,
// across the DLL boundary, and leaves the host's objects and the module able to go on.
//
// The DLL's own allocations are made to fail by pointing the DLL's import of the C runtime's
// malloc at a stand-in that refuses a chosen call and passes every other one on. Only the DLL's
// import is replaced: the host, Base.dll and the runtime DLLs allocate as usual. Rule: the
// stand-in is installed only for the length of one creation, on the test's own thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"

namespace {

// The host's and the client's side of one creation, counting what the module asks of them.
class PreparedStub : public VLongCnnStub {
 public:
  int attaches = 0;
  RefPtr<VLongCnnListener> listener;

  bool AttachListener(uint32_t, int32_t, VLongCnnListener* attached, TaskRunnerRef) override {
    ++attaches;
    listener = attached;
    return true;
  }
  bool DetachListener(uint32_t, int32_t) override { return true; }
  bool Probe(uint32_t, uint32_t) override { return true; }
  bool QueryFlag(uint32_t, uint32_t, bool*) override { return true; }
  bool Exchange(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) override { return true; }
  bool Stop(uint32_t, int32_t) override { return true; }
  bool Signal(uint32_t) override { return true; }
};

class PreparedServiceStub : public VLongCnnServiceStub {
 public:
  explicit PreparedServiceStub(VLongCnnStub* stub) : stub_(stub) {}
  bool SetRequestListener(VLongCnnRequestListener*) override { return true; }
  bool CreateStub(uint32_t, uint32_t, VLongCnnStub** stub) override {
    stub_->AddRef();
    *stub = stub_.get();
    return true;
  }

 private:
  RefPtr<VLongCnnStub> stub_;
};

class CountingEvtCallback : public VLongCnnEvtCallback {
 public:
  int handed_proxies = 0;
  RefPtr<VLongCnnInstProxy> proxy;

  bool SetInstProxy(VLongCnnInstProxy* handed) override {
    ++handed_proxies;
    proxy = handed;
    return true;
  }
  bool GetKey(int32_t* key) override {
    *key = 5;
    return true;
  }
  bool OnStateChanged(uint32_t, int32_t, uint32_t) override { return true; }
  bool OnQuery(uint32_t, int32_t) override { return true; }
  bool OnCall1(uint32_t, int32_t, uint32_t) override { return true; }
  bool OnCall2(uint32_t, int32_t, uint32_t, uint32_t*) override { return true; }
};

int32_t CountOf(const SinkRefCountedBase* counted) {
  int32_t count = 0;
  std::memcpy(&count, counted, sizeof(count));
  return count;
}

// The slot of `module`'s import address table through which it calls `function` of `dll`.
void** ImportSlot(HMODULE module, const char* dll, const char* function) {
  auto* const base = reinterpret_cast<BYTE*>(module);
  const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    const auto* name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; name->u1.AddressOfData != 0; ++name, ++slot) {
      if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
      const auto* by_name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0) {
        return reinterpret_cast<void**>(&slot->u1.Function);
      }
    }
  }
  return nullptr;
}

using MallocFunction = void*(__cdecl*)(std::size_t);

// While it exists, quorlongcnn.dll's malloc counts its calls and refuses the one numbered
// `refused_call` (from 1; 0 refuses none).
class ModuleMallocStandIn {
 public:
  explicit ModuleMallocStandIn(int refused_call) {
    slot_ = ImportSlot(GetModuleHandleA("quorlongcnn.dll"), "msvcrt.dll", "malloc");
    if (slot_ == nullptr) return;
    real_malloc_ = reinterpret_cast<MallocFunction>(*slot_);
    calls_ = 0;
    refused_call_ = refused_call;
    refused_ = 0;
    Store(reinterpret_cast<void*>(&StandIn));
  }
  ~ModuleMallocStandIn() {
    if (slot_ != nullptr) Store(reinterpret_cast<void*>(real_malloc_));
  }
  ModuleMallocStandIn(const ModuleMallocStandIn&) = delete;
  ModuleMallocStandIn& operator=(const ModuleMallocStandIn&) = delete;

  bool installed() const { return slot_ != nullptr; }
  static int calls() { return calls_; }
  static int refused() { return refused_; }

 private:
  static void* __cdecl StandIn(std::size_t size) {
    if (++calls_ == refused_call_) {
      ++refused_;
      return nullptr;
    }
    return real_malloc_(size);
  }
  void Store(void* function) {
    DWORD previous = 0;
    VirtualProtect(slot_, sizeof(*slot_), PAGE_READWRITE, &previous);
    *slot_ = function;
    VirtualProtect(slot_, sizeof(*slot_), previous, &previous);
  }

  void** slot_ = nullptr;
  static MallocFunction real_malloc_;
  static int calls_;
  static int refused_call_;
  static int refused_;
};

MallocFunction ModuleMallocStandIn::real_malloc_ = nullptr;
int ModuleMallocStandIn::calls_ = 0;
int ModuleMallocStandIn::refused_call_ = 0;
int ModuleMallocStandIn::refused_ = 0;

class AllocationFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    logging::SetMinLogLevel(1);  // no destruction messages on the test's output
    stub = new PreparedStub();
    client = new CountingEvtCallback();
    host = new PreparedServiceStub(stub.get());
    service = RemoteUtil::GetRemoteInstance();
    ASSERT_TRUE(service->SetServiceStub(host.get()));
  }
  void TearDown() override {
    client->proxy.reset();
    stub->listener.reset();
    service->SetServiceStub(nullptr);
    logging::SetMinLogLevel(0);
  }

  // One creation with the module's malloc call number `refused_call` refused: true when the
  // failure reached this frame as std::bad_alloc.
  bool CreateWithRefusedAllocation(int refused_call) {
    const ModuleMallocStandIn stand_in(refused_call);
    EXPECT_TRUE(stand_in.installed());
    try {
      created = service->CreateInstance(7, 0, 3, client.get(), TaskRunnerRef());
    } catch (const std::bad_alloc&) {
      return true;
    }
    return false;
  }

  // How many times the module calls malloc for one creation that succeeds.
  int AllocationsOfOneCreation() {
    const bool failed = CreateWithRefusedAllocation(0);
    EXPECT_FALSE(failed);
    const int calls = ModuleMallocStandIn::calls();
    client->proxy.reset();
    stub->listener.reset();
    return calls;
  }

  RefPtr<PreparedStub> stub;
  RefPtr<CountingEvtCallback> client;
  RefPtr<PreparedServiceStub> host;
  IQuorLongCnnProxyService* service = nullptr;
  bool created = false;
};

TEST_F(AllocationFailure, FirstAllocationOfACreationReachesTheHostAsBadAlloc) {
  const int32_t stub_count_before = CountOf(stub.get());

  EXPECT_TRUE(CreateWithRefusedAllocation(1));
  EXPECT_EQ(ModuleMallocStandIn::refused(), 1);
  EXPECT_FALSE(created);
  // Nothing was built or handed out, and the stub's reference that CreateStub handed over was
  // given back while the exception passed through the module.
  EXPECT_EQ(client->handed_proxies, 0);
  EXPECT_EQ(stub->attaches, 0);
  EXPECT_EQ(CountOf(stub.get()), stub_count_before);

  // The same host and client go on to create an instance and use it.
  EXPECT_TRUE(service->CreateInstance(7, 0, 3, client.get(), TaskRunnerRef()));
  EXPECT_EQ(client->handed_proxies, 1);
  EXPECT_EQ(stub->attaches, 1);
  ASSERT_TRUE(client->proxy);
  EXPECT_TRUE(client->proxy->Signal(1));
}

// Whichever of a creation's allocations fails, the host catches std::bad_alloc and the next
// creation works.
TEST_F(AllocationFailure, EveryAllocationOfACreationReachesTheHostAsBadAlloc) {
  const int allocations = AllocationsOfOneCreation();
  ASSERT_GT(allocations, 0);
  for (int refused_call = 1; refused_call <= allocations; ++refused_call) {
    SCOPED_TRACE(refused_call);
    EXPECT_TRUE(CreateWithRefusedAllocation(refused_call));
    EXPECT_EQ(ModuleMallocStandIn::refused(), 1);
    client->proxy.reset();
    stub->listener.reset();
    EXPECT_TRUE(service->CreateInstance(7, 0, 3, client.get(), TaskRunnerRef()));
    client->proxy.reset();
    stub->listener.reset();
  }
}

}  // namespace
