// The module, built and linked against our Base library, runs unchanged against a Base library
// that someone else wrote from contracts/host_base.h (this program starts with that one first on
// the library path).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "contracts/quorlongcnn.h"
#include "testing_kit/counted.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/recording_client.h"

namespace {

using quorlongcnn_testing::FakeServiceStub;
using quorlongcnn_testing::FakeTaskRunner;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::RecordingEvtCallback;
using quorlongcnn_testing::RecordingRequestCallback;

template <class Function>
Function SecondBase(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

TEST(SecondBase, TheModuleRunsOnTheHostsOwnBase) {
  auto locks_taken = SecondBase<int (*)()>("second_base_locks_taken");
  auto last_message = SecondBase<const char* (*)()>("second_base_last_message");
  ASSERT_NE(locks_taken, nullptr) << "the second Base is not the one loaded";
  ASSERT_NE(last_message, nullptr);

  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  auto host = MakeCounted<FakeServiceStub>("host", nullptr);
  auto requests = MakeCounted<RecordingRequestCallback>("requests", nullptr);
  auto client = MakeCounted<RecordingEvtCallback>("client", nullptr);
  client->key = 4;
  ASSERT_TRUE(service->SetServiceStub(host.get()));
  ASSERT_TRUE(service->RegisterRequestCallback(0, requests.get()));
  requests->answer = false;
  EXPECT_FALSE(host->Request(LongCnnGuid{}, 1, 2, 3));
  EXPECT_EQ(requests->requests, 1);

  int runner_destroyed = 0;
  {
    TaskRunnerRef runner(new FakeTaskRunner(&runner_destroyed));
    const int locks_before = locks_taken();
    ASSERT_TRUE(service->CreateInstance(7, 0, 4, client.get(), runner));
    EXPECT_EQ(locks_taken(), locks_before + 1);  // the registry's insertion
    host->stub(0).LetGoOfListener();
    EXPECT_EQ(locks_taken(), locks_before + 2);  // and its removal at the close
  }
  EXPECT_EQ(runner_destroyed, 1);
  EXPECT_EQ(std::string(last_message()),
            "quorlongcnninstanceproxy.cpp:30 0 CQuorLongCnnInstanceProxy destroy");

  service->SetServiceStub(nullptr);
  service->RegisterRequestCallback(0, nullptr);
}

}  // namespace
