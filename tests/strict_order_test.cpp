// The whole life of an instance against strict mocks: every call the module makes, in order, and
// the moment each mock is destroyed by its last release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "proxy/proxy_service.h"
#include "testing_kit/mocks.h"
#include "tests/inspectors.h"

namespace {

using quorlongcnn_testing::HandOutStub;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::MockEvtCallback;
using quorlongcnn_testing::MockServiceStub;
using quorlongcnn_testing::MockStub;
using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Return;
using ::testing::SaveArg;
using ::testing::SetArgPointee;
using ::testing::StrictMock;

TEST(StrictOrder, AnInstanceFromCreationToDestruction) {
  logging::SetMinLogLevel(1);
  CQuorLongCnnProxyService service;
  auto host = MakeCounted<StrictMock<MockServiceStub>>();
  auto stub = MakeCounted<StrictMock<MockStub>>();
  auto client = MakeCounted<StrictMock<MockEvtCallback>>();
  service.SetServiceStub(host.get());

  VLongCnnListener* listener = nullptr;
  VLongCnnInstProxy* instance = nullptr;
  {
    InSequence in_order;
    EXPECT_CALL(*host, CreateStub(7, 2, _)).WillOnce(HandOutStub(stub.get()));
    EXPECT_CALL(*client, SetInstProxy(_)).WillOnce(DoAll(SaveArg<0>(&instance), Return(true)));
    EXPECT_CALL(*client, GetKey(_)).WillOnce(DoAll(SetArgPointee<0>(3), Return(true)));
    EXPECT_CALL(*stub, AttachListener(7, 3, _, _))
        .WillOnce(DoAll(SaveArg<2>(&listener), Return(true)));
  }
  ASSERT_TRUE(service.CreateInstance(7, 2, 3, client.get(), TaskRunnerRef()));
  ASSERT_NE(listener, nullptr);
  ASSERT_NE(instance, nullptr);
  // The host's stub keeps the listener: that reference decides the proxy's life.
  listener->AddRef();

  {
    InSequence in_order;
    EXPECT_CALL(*client, OnStateChanged(70, 30, 1)).WillOnce(Return(false));
    EXPECT_CALL(*stub, Signal(5)).WillOnce(Return(false));
  }
  EXPECT_TRUE(listener->OnStateChanged(70, 30, 1));
  EXPECT_TRUE(instance->Signal(5));

  // The test lets go of its own references: the proxy now holds the client's and the stub's last,
  // so the teardown (carrying the handle and id of the type-1 change) destroys both, in order.
  MockEvtCallback* last_client = client.get();
  MockStub* last_stub = stub.get();
  {
    InSequence in_order;
    EXPECT_CALL(*last_stub, Stop(70, 30)).WillOnce(Return(true));
    EXPECT_CALL(*last_stub, DetachListener(70, 30)).WillOnce(Return(true));
    EXPECT_CALL(*last_client, Destroyed());
    EXPECT_CALL(*last_stub, Destroyed());
  }
  client.reset();
  stub.reset();
  listener->Release();
  EXPECT_TRUE(ProxyServiceInspector::Registry(service).empty());
  EXPECT_CALL(*host, Destroyed());
  service.SetServiceStub(nullptr);
  host.reset();
  logging::SetMinLogLevel(0);
}

}  // namespace
