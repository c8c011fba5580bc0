// The binary boundary of the Windows DLLs as a host sees it: the layout facts of the shared
// objects with the concrete sizes of the target (i686 or x86_64), and the calling conventions of
// the exported code.
//
// Rule: everything here goes through quorlongcnn.dll and Base.dll as a host links them, never
// through the module's objects, so a fact checked here is a fact of the shipped DLLs.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "contracts/quorlongcnn.h"
#include "testing_kit/counted.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/recording_client.h"

namespace {

using quorlongcnn_testing::FakeServiceStub;
using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::FakeTaskRunner;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::RecordingEvtCallback;
using quorlongcnn_testing::RecordingRequestCallback;

// The target's sizes, written out rather than derived, so that a header change that moves one
// fails here. One pointer is 4 bytes on i686 and 8 on x86_64; the count stays 32 bits.
struct TargetSizes {
  std::size_t pointer;
  std::size_t counted_interface;  // the virtual-table pointer, then the count, padded
  std::size_t count_offset;
};
#if defined(_WIN64)
constexpr TargetSizes kTarget = {8, 16, 8};
#else
constexpr TargetSizes kTarget = {4, 8, 4};
#endif
constexpr std::size_t kCountOffset = kTarget.count_offset;

int32_t CountAfterTablePointer(const void* object) {
  int32_t count = 0;
  std::memcpy(&count, static_cast<const char*>(object) + kCountOffset, sizeof(count));
  return count;
}

// The 32-bit word right after the virtual-table pointer of a counted object follows its AddRef and
// Release one for one, whoever implemented the object and whatever it started at.
template <class Interface>
void ExpectCountAfterTablePointer(Interface* object) {
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(reinterpret_cast<const char*>(static_cast<const SinkRefCountedBase*>(object)) -
                reinterpret_cast<const char*>(object),
            static_cast<std::ptrdiff_t>(kCountOffset));
  const int32_t before = CountAfterTablePointer(object);
  object->AddRef();
  object->AddRef();
  EXPECT_EQ(CountAfterTablePointer(object), before + 2);
  object->Release();
  object->Release();
  EXPECT_EQ(CountAfterTablePointer(object), before);
}

TEST(WindowsLayout, PlainTypesHaveTheTargetsSizes) {
  EXPECT_EQ(sizeof(void*), kTarget.pointer);
  EXPECT_EQ(sizeof(bool), 1u);
  EXPECT_EQ(sizeof(LongCnnGuid), 16u);
  EXPECT_EQ(offsetof(LongCnnGuid, data2), 4u);
  EXPECT_EQ(offsetof(LongCnnGuid, data3), 6u);
  EXPECT_EQ(offsetof(LongCnnGuid, data4), 8u);
  EXPECT_EQ(sizeof(TaskRunnerRef), kTarget.pointer);
  EXPECT_EQ(sizeof(RefPtr<VLongCnnStub>), kTarget.pointer);
  EXPECT_EQ(sizeof(base::internal::LockImpl), kTarget.pointer);
  EXPECT_EQ(sizeof(SinkRefCountedBase), 4u);
  // A counted interface is its virtual-table pointer followed by the count, nothing else.
  EXPECT_EQ(sizeof(VLongCnnStub), kTarget.counted_interface);
  EXPECT_EQ(sizeof(VLongCnnInstProxy), kTarget.counted_interface);
  EXPECT_EQ(sizeof(IQuorLongCnnProxyService), kTarget.pointer);
}

// All seven counted interfaces, the host's and the client's objects as well as the three that the
// module itself hands out (its request listener, an instance proxy and the proxy's sink).
TEST(WindowsLayout, EveryCountedInterfaceKeepsItsCountAfterTheTablePointer) {
  auto host = MakeCounted<FakeServiceStub>("host", nullptr);
  auto requests = MakeCounted<RecordingRequestCallback>("requests", nullptr);
  auto client = MakeCounted<RecordingEvtCallback>("client", nullptr);
  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(service->SetServiceStub(host.get()));
  ASSERT_TRUE(service->RegisterRequestCallback(0, requests.get()));
  ASSERT_TRUE(service->CreateInstance(7, 0, 3, client.get(), TaskRunnerRef()));
  ASSERT_EQ(host->stub_count(), 1u);
  FakeStub& stub = host->stub(0);

  EXPECT_EQ(CountAfterTablePointer(requests.get()), 2);  // the test's and the service's table entry
  ExpectCountAfterTablePointer<VLongCnnServiceStub>(host.get());
  ExpectCountAfterTablePointer<VBeLongCnnRequestCallback>(requests.get());
  ExpectCountAfterTablePointer<VLongCnnEvtCallback>(client.get());
  ExpectCountAfterTablePointer<VLongCnnStub>(&stub);
  ExpectCountAfterTablePointer<VLongCnnRequestListener>(host->listener());
  ExpectCountAfterTablePointer<VLongCnnListener>(stub.listener());
  ExpectCountAfterTablePointer<VLongCnnInstProxy>(client->instance());

  client->DropInstance();
  stub.LetGoOfListener();
  service->SetServiceStub(nullptr);
}

TEST(WindowsLayout, TaskRunnerKeepsItsThreadSafeCountAfterTheTablePointer) {
  int destroyed = 0;
  auto* runner = new FakeTaskRunner(&destroyed);
  {
    const TaskRunnerRef first(runner);
    EXPECT_EQ(CountAfterTablePointer(runner), 1);
    const TaskRunnerRef second(first);
    EXPECT_EQ(CountAfterTablePointer(runner), 2);
  }
  EXPECT_EQ(destroyed, 1);
}

// Exported code looked up by name, as a loader would, and called through pointers that spell the
// convention out. On i686 members take `this` in ECX (thiscall) and free functions are cdecl; on
// x86_64 there is one convention, and `this` is the first argument (RCX). A DLL built with another
// convention reads `this` or its arguments from the wrong place and answers wrongly.
template <class Function>
Function Export(const char* mangled_name) {
  const HMODULE module = GetModuleHandleA("quorlongcnn.dll");
  EXPECT_NE(module, nullptr);
  const FARPROC address = module != nullptr ? GetProcAddress(module, mangled_name) : nullptr;
  EXPECT_NE(address, nullptr) << mangled_name;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

#if defined(_WIN64)
using HasOneRefMember = bool (*)(const SinkRefCountedBase*);
using AddRefMember = void (*)(const SinkRefCounted<VLongCnnEvtCallback>*);
using FreeFunctionAnsweringBool = bool (*)();
using FreeFunctionAnsweringService = IQuorLongCnnProxyService* (*)();
#else
using HasOneRefMember = bool(__attribute__((thiscall)) *)(const SinkRefCountedBase*);
using AddRefMember = void(__attribute__((thiscall)) *)(const SinkRefCounted<VLongCnnEvtCallback>*);
using FreeFunctionAnsweringBool = bool(__attribute__((cdecl)) *)();
using FreeFunctionAnsweringService = IQuorLongCnnProxyService*(__attribute__((cdecl)) *)();
#endif

TEST(WindowsCallingConventions, MemberOperationsTakeThisInTheRegister) {
  auto client = MakeCounted<RecordingEvtCallback>("client", nullptr);
  const auto add_ref = Export<AddRefMember>("_ZNK14SinkRefCountedI19VLongCnnEvtCallbackE6AddRefEv");
  const auto has_one_ref = Export<HasOneRefMember>("_ZNK18SinkRefCountedBase9HasOneRefEv");
  ASSERT_NE(add_ref, nullptr);
  ASSERT_NE(has_one_ref, nullptr);
  // `this` of both members is the counting base, which follows the virtual-table pointer.
  const SinkRefCounted<VLongCnnEvtCallback>* counted = client.get();
  EXPECT_TRUE(has_one_ref(counted));
  add_ref(counted);
  EXPECT_EQ(CountAfterTablePointer(client.get()), 2);
  EXPECT_FALSE(has_one_ref(counted));
  client->Release();
  EXPECT_TRUE(has_one_ref(counted));
}

TEST(WindowsCallingConventions, FreeFunctionsUseThePlainConvention) {
  const auto start_host = Export<FreeFunctionAnsweringBool>("_ZN8HostUtil9StartHostEv");
  const auto get_remote_instance =
      Export<FreeFunctionAnsweringService>("_ZN10RemoteUtil17GetRemoteInstanceEv");
  ASSERT_NE(start_host, nullptr);
  ASSERT_NE(get_remote_instance, nullptr);
  EXPECT_TRUE(start_host());
  EXPECT_EQ(get_remote_instance(), RemoteUtil::GetRemoteInstance());
}

}  // namespace
