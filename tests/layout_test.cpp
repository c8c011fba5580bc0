// The binary-facing facts that hosts and clients compile against: sizes, where the count sits,
// and the slot of every virtual operation.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "proxy/inst_proxy_sink.h"
#include "proxy/instance_block.h"
#include "proxy/instance_proxy.h"
#include "proxy/proxy_service.h"
#include "proxy/request_listener_sink.h"
#include "testing_kit/recording_client.h"
#include "tests/inspectors.h"

namespace {

// Under the Itanium C++ ABI (used on Linux and by mingw-w64), a pointer to a virtual member
// operation holds 1 + the operation's byte offset in the virtual table.
template <class Method>
std::ptrdiff_t SlotOf(Method method) {
  static_assert(sizeof(Method) == 2 * sizeof(void*), "an Itanium member pointer");
  std::uintptr_t words[2];
  std::memcpy(words, &method, sizeof(words));
  EXPECT_EQ(words[0] % sizeof(void*), 1u) << "not a virtual operation";
  return static_cast<std::ptrdiff_t>((words[0] - 1) / sizeof(void*));
}

// Slots 0 and 1 are the two destructor entries, so the first operation sits in slot 2.
constexpr std::ptrdiff_t kFirst = 2;

TEST(Layout, ValueTypes) {
  EXPECT_EQ(sizeof(LongCnnGuid), 16u);
  EXPECT_TRUE(std::is_standard_layout<LongCnnGuid>::value);
  EXPECT_EQ(offsetof(LongCnnGuid, data1), 0u);
  EXPECT_EQ(offsetof(LongCnnGuid, data2), 4u);
  EXPECT_EQ(offsetof(LongCnnGuid, data3), 6u);
  EXPECT_EQ(offsetof(LongCnnGuid, data4), 8u);
  EXPECT_EQ(sizeof(TaskRunnerRef), sizeof(void*));
  EXPECT_EQ(sizeof(RefPtr<VLongCnnStub>), sizeof(void*));
}

// Not a check of our code but of an assumption it is built on: every answer across the boundary
// is a one-byte bool, as the hosts' and clients' compilers pass it. A compiler that disagrees
// cannot build the module.
static_assert(sizeof(bool) == 1, "the boundary's bools are one byte");

TEST(Layout, CountingClassesHoldOneCountAndCannotBeCopied) {
  EXPECT_EQ(sizeof(SinkRefCountedBase), 4u);
  EXPECT_EQ(sizeof(SinkRefCounted<VLongCnnStub>), 4u);
  EXPECT_FALSE(std::is_copy_constructible<SinkRefCountedBase>::value);
  EXPECT_FALSE(std::is_copy_assignable<SinkRefCountedBase>::value);
  EXPECT_FALSE(std::is_copy_constructible<VLongCnnStub>::value);
  EXPECT_FALSE(std::is_copy_assignable<VLongCnnEvtCallback>::value);
  EXPECT_FALSE(std::has_virtual_destructor<SinkRefCountedBase>::value);
  EXPECT_TRUE(std::has_virtual_destructor<VLongCnnStub>::value);
}

// Reads the 32-bit value directly after an object's virtual-table pointer.
int32_t WordAfterVtable(const void* object) {
  int32_t value;
  std::memcpy(&value, static_cast<const char*>(object) + sizeof(void*), sizeof(value));
  return value;
}

TEST(Layout, CountFollowsTheVirtualTablePointer) {
  quorlongcnn_testing::RecordingEvtCallback callback("c", nullptr);
  EXPECT_EQ(WordAfterVtable(&callback), 0);
  callback.AddRef();
  callback.AddRef();
  callback.AddRef();
  EXPECT_EQ(WordAfterVtable(&callback), 3);
  callback.Release();
  EXPECT_EQ(WordAfterVtable(&callback), 2);
  callback.Release();
  // The last reference is left to the object on the stack: taking it would destroy it.
  EXPECT_TRUE(callback.HasOneRef());
  EXPECT_EQ(static_cast<const void*>(static_cast<VLongCnnEvtCallback*>(&callback)),
            static_cast<const void*>(&callback));
}

TEST(Layout, TaskRunnerCountFollowsItsVirtualTablePointer) {
  int destroyed = 0;
  auto* runner = new quorlongcnn_testing::FakeTaskRunner(&destroyed);
  {
    TaskRunnerRef first(runner);
    TaskRunnerRef second(first);
    EXPECT_EQ(WordAfterVtable(runner), 2);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(Layout, ServiceInterfaceIsItsVirtualTablePointerAlone) {
  EXPECT_EQ(sizeof(IQuorLongCnnProxyService), sizeof(void*));
  EXPECT_EQ(sizeof(IInstanceProxyOwner), sizeof(void*));
  EXPECT_TRUE(std::is_copy_assignable<IQuorLongCnnProxyService>::value);
}

// An object's virtual-table pointer.
const void* TableOf(const void* object) {
  const void* table;
  std::memcpy(&table, object, sizeof(table));
  return table;
}

// Concrete services with answers of their own, to tell through the interface which class an
// object is. The operations are pure in the interface, so the test needs classes that define them.
template <bool kAnswer>
struct AnsweringService : IQuorLongCnnProxyService {
  AnsweringService() = default;
  // Copies only the interface's part of an object of any class.
  explicit AnsweringService(const IQuorLongCnnProxyService& other)
      : IQuorLongCnnProxyService(other) {}
  bool RegisterRequestCallback(uint32_t, VBeLongCnnRequestCallback*) override { return kAnswer; }
  bool SetServiceStub(VLongCnnServiceStub*) override { return kAnswer; }
  bool CreateProbedInstance(uint32_t, uint32_t, uint32_t, VLongCnnEvtCallback*, int32_t,
                            TaskRunnerRef) override {
    return kAnswer;
  }
  bool CreateInstance(uint32_t, uint32_t, int32_t, VLongCnnEvtCallback*, TaskRunnerRef) override {
    return kAnswer;
  }
  int data = kAnswer ? 1 : 2;
};

// The interface has no data, so its exported copy operations copy nothing: not even the table
// pointer, which would turn the object assigned to into the other object's class.
TEST(Layout, ServiceInterfaceCopyOperationsCopyNothing) {
  AnsweringService<true> target;
  AnsweringService<false> source;
  IQuorLongCnnProxyService& as_interface = target;
  const IQuorLongCnnProxyService& other = source;
  const void* const table_before = TableOf(&target);

  EXPECT_EQ(&(as_interface = other), &as_interface);
  EXPECT_EQ(TableOf(&target), table_before);
  EXPECT_TRUE(as_interface.SetServiceStub(nullptr));
  EXPECT_EQ(target.data, 1);

  // The copy constructor is the module's exported one, so this line only has to link; what the
  // copy is made of is decided by its own class, whatever the interface copies.
  const AnsweringService<true> copy(other);
}

TEST(Layout, VirtualOperationsSitInTheirPinnedSlots) {
  struct Case {
    const char* name;
    std::ptrdiff_t slot;
    std::ptrdiff_t expected;
  };
  const Case cases[] = {
      {"IQuorLongCnnProxyService::RegisterRequestCallback",
       SlotOf(&IQuorLongCnnProxyService::RegisterRequestCallback), kFirst + 0},
      {"IQuorLongCnnProxyService::SetServiceStub",
       SlotOf(&IQuorLongCnnProxyService::SetServiceStub), kFirst + 1},
      {"IQuorLongCnnProxyService::CreateProbedInstance",
       SlotOf(&IQuorLongCnnProxyService::CreateProbedInstance), kFirst + 2},
      {"IQuorLongCnnProxyService::CreateInstance",
       SlotOf(&IQuorLongCnnProxyService::CreateInstance), kFirst + 3},
      {"CQuorLongCnnProxyService::DispatchRequest",
       SlotOf(&CQuorLongCnnProxyService::DispatchRequest), kFirst + 4},
      {"VLongCnnServiceStub::SetRequestListener", SlotOf(&VLongCnnServiceStub::SetRequestListener),
       kFirst + 0},
      {"VLongCnnServiceStub::CreateStub", SlotOf(&VLongCnnServiceStub::CreateStub), kFirst + 1},
      {"VLongCnnRequestListener::OnRequest", SlotOf(&VLongCnnRequestListener::OnRequest),
       kFirst + 0},
      {"VLongCnnRequestListener::OnRequestAux", SlotOf(&VLongCnnRequestListener::OnRequestAux),
       kFirst + 1},
      {"VBeLongCnnRequestCallback::OnBeRequested",
       SlotOf(&VBeLongCnnRequestCallback::OnBeRequested), kFirst + 0},
      {"VLongCnnStub::AttachListener", SlotOf(&VLongCnnStub::AttachListener), kFirst + 0},
      {"VLongCnnStub::DetachListener", SlotOf(&VLongCnnStub::DetachListener), kFirst + 1},
      {"VLongCnnStub::Probe", SlotOf(&VLongCnnStub::Probe), kFirst + 2},
      {"VLongCnnStub::QueryFlag", SlotOf(&VLongCnnStub::QueryFlag), kFirst + 3},
      {"VLongCnnStub::Exchange", SlotOf(&VLongCnnStub::Exchange), kFirst + 4},
      {"VLongCnnStub::Stop", SlotOf(&VLongCnnStub::Stop), kFirst + 5},
      {"VLongCnnStub::Signal", SlotOf(&VLongCnnStub::Signal), kFirst + 6},
      {"VLongCnnListener::OnStateChanged", SlotOf(&VLongCnnListener::OnStateChanged), kFirst + 0},
      {"VLongCnnListener::OnQuery", SlotOf(&VLongCnnListener::OnQuery), kFirst + 1},
      {"VLongCnnListener::OnCall1", SlotOf(&VLongCnnListener::OnCall1), kFirst + 2},
      {"VLongCnnListener::OnCall2", SlotOf(&VLongCnnListener::OnCall2), kFirst + 3},
      {"VLongCnnListener::OnDisconnectLongCnn", SlotOf(&VLongCnnListener::OnDisconnectLongCnn),
       kFirst + 4},
      {"CQuorLongCnnInstanceProxy::Exchange", SlotOf(&CQuorLongCnnInstanceProxy::Exchange),
       kFirst + 5},
      {"CQuorLongCnnInstanceProxy::QueryFlag", SlotOf(&CQuorLongCnnInstanceProxy::QueryFlag),
       kFirst + 6},
      {"CQuorLongCnnInstanceProxy::Stop", SlotOf(&CQuorLongCnnInstanceProxy::Stop), kFirst + 7},
      {"CQuorLongCnnInstanceProxy::Signal", SlotOf(&CQuorLongCnnInstanceProxy::Signal), kFirst + 8},
      {"VLongCnnEvtCallback::SetInstProxy", SlotOf(&VLongCnnEvtCallback::SetInstProxy), kFirst + 0},
      {"VLongCnnEvtCallback::GetKey", SlotOf(&VLongCnnEvtCallback::GetKey), kFirst + 1},
      {"VLongCnnEvtCallback::OnStateChanged", SlotOf(&VLongCnnEvtCallback::OnStateChanged),
       kFirst + 2},
      {"VLongCnnEvtCallback::OnQuery", SlotOf(&VLongCnnEvtCallback::OnQuery), kFirst + 3},
      {"VLongCnnEvtCallback::OnCall1", SlotOf(&VLongCnnEvtCallback::OnCall1), kFirst + 4},
      {"VLongCnnEvtCallback::OnCall2", SlotOf(&VLongCnnEvtCallback::OnCall2), kFirst + 5},
      {"VLongCnnInstProxy::Exchange", SlotOf(&VLongCnnInstProxy::Exchange), kFirst + 0},
      {"VLongCnnInstProxy::QueryFlag", SlotOf(&VLongCnnInstProxy::QueryFlag), kFirst + 1},
      {"VLongCnnInstProxy::Stop", SlotOf(&VLongCnnInstProxy::Stop), kFirst + 2},
      {"VLongCnnInstProxy::Signal", SlotOf(&VLongCnnInstProxy::Signal), kFirst + 3},
      {"IInstanceProxyOwner::OnInstanceProxyClosed",
       SlotOf(&IInstanceProxyOwner::OnInstanceProxyClosed), kFirst + 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.name;
}

TEST(Layout, ServiceBasesComeInTheirOrder) {
  CQuorLongCnnProxyService service;
  IQuorLongCnnProxyService* primary = &service;
  IInstanceProxyOwner* owner = &service;
  EXPECT_EQ(static_cast<void*>(primary), static_cast<void*>(&service));
  EXPECT_EQ(reinterpret_cast<char*>(owner) - reinterpret_cast<char*>(&service),
            static_cast<std::ptrdiff_t>(sizeof(void*)));
}

TEST(Layout, ProxyAndSinkFitTheirAllocationClasses) {
  // The proxy: the listener's table pointer and count, then its seven fields and the attach
  // watch's destroyed flag.
  EXPECT_EQ(sizeof(CQuorLongCnnInstanceProxy), sizeof(void*) == 8 ? 64u : 40u);
  // The instance sink: table pointer, count and links; the request listener's: table pointer,
  // count and owner link.
  EXPECT_EQ(sizeof(InstProxySink), sizeof(void*) == 8 ? 16u : 12u);
  EXPECT_EQ(sizeof(RequestListenerSink), sizeof(void*) == 8 ? 24u : 12u);
  // The sink and its proxy in one block with the count of its live parts and its placement; the
  // allocation has room to place it: 128 bytes on 64 bits (glibc's 144-byte class with its header;
  // the destroyed flag's pointer took it out of the 128-byte one), 88 on 32 bits.
  using HeapBlock = CQuorLongCnnInstanceProxy::HeapBlock;
  EXPECT_EQ(sizeof(HeapBlock), sizeof(void*) == 8 ? 88u : 60u);
  EXPECT_EQ(HeapBlock::AllocationBytes(), sizeof(void*) == 8 ? 128u : 88u);
}

// From an allocation at any address that the allocator may hand out, the block is placed where
// the bytes that the relays read share one cache line, and it still fits the allocation.
TEST(Layout, BlockPlacementKeepsTheRelaysFieldsOnOneLine) {
  using HeapBlock = CQuorLongCnnInstanceProxy::HeapBlock;
  for (std::uintptr_t address = 4096; address < 4096 + 2 * HeapBlock::kLineBytes;
       address += alignof(HeapBlock)) {
    const std::size_t placement = HeapBlock::PlacementIn(address);
    const std::uintptr_t block = address + placement;
    EXPECT_EQ(block % alignof(HeapBlock), 0u) << address;
    EXPECT_EQ(block / HeapBlock::kLineBytes,
              (block + HeapBlock::kHotBytes - 1) / HeapBlock::kLineBytes)
        << address;
    EXPECT_LE(placement + sizeof(HeapBlock), HeapBlock::AllocationBytes()) << address;
  }
}

// Live proxies, allocated at addresses moved by spacers in between: what the host's events read
// (the proxy's table pointer and evt_callback_) and what the client's calls read (the sink's table
// pointer and links, the proxy's stub_) lie in the block's first kHotBytes, on one line. A field
// moved out of that part of the proxy or the sink fails here.
TEST(Layout, EveryRelayReadsOneLineOfItsBlock) {
  using HeapBlock = CQuorLongCnnInstanceProxy::HeapBlock;
  const auto line = [](const void* at) {
    return reinterpret_cast<std::uintptr_t>(at) / HeapBlock::kLineBytes;
  };
  const auto bytes = [](const void* at) { return static_cast<const unsigned char*>(at); };
  auto client = RefPtr<quorlongcnn_testing::RecordingEvtCallback>(
      new quorlongcnn_testing::RecordingEvtCallback("client", nullptr));
  std::vector<CQuorLongCnnInstanceProxy*> proxies;
  std::vector<std::unique_ptr<unsigned char[]>> spacers;
  for (int i = 0; i < 64; ++i) {
    auto* proxy = new CQuorLongCnnInstanceProxy(7, i, client.get(), nullptr, nullptr);
    proxy->AddRef();
    proxies.push_back(proxy);
    spacers.emplace_back(new unsigned char[8 + 8 * (i % 8)]);

    const auto* sink = static_cast<const InstProxySink*>(client->instance());
    const unsigned char* const block = bytes(sink);
    const void* const last_hot = bytes(InstanceProxyInspector::StubFieldEnd(*proxy)) - 1;
    EXPECT_EQ(bytes(proxy), block + sizeof(InstProxySink)) << i;
    EXPECT_LE(bytes(InstanceProxyInspector::StubFieldEnd(*proxy)), block + HeapBlock::kHotBytes)
        << i;
    EXPECT_LE(bytes(InstanceProxyInspector::EvtCallbackField(*proxy)), last_hot) << i;
    EXPECT_LT(bytes(InstProxySinkInspector::Links(*sink)), bytes(proxy)) << i;
    EXPECT_EQ(line(block), line(last_hot)) << i;
  }
  for (CQuorLongCnnInstanceProxy* proxy : proxies) proxy->Release();
  client->DropInstance();
}

}  // namespace
