// The proxy service's set-up and request path, and the module's two entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "proxy/proxy_service.h"
#include "testing_kit/counted.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/recording_client.h"

namespace {

using quorlongcnn_testing::CallTrace;
using quorlongcnn_testing::FakeServiceStub;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::RecordingRequestCallback;
using Lines = std::vector<std::string>;

// Builds a guid whose varying parts are its first field and its very last byte, so two guids with
// equal data1 differ only where a comparison looks last. The middle fields are nonzero so that a
// copy which drops them shows.
LongCnnGuid Guid(uint32_t data1, uint8_t last_byte) {
  LongCnnGuid guid = {};
  guid.data1 = data1;
  guid.data2 = 0x2222;
  guid.data3 = 0x3333;
  guid.data4[7] = last_byte;
  return guid;
}

class ServiceTest : public ::testing::Test {
 protected:
  // Declared first, so destroyed last: the service and the counted objects below can still write
  // their destructor lines into it while the fixture is torn down.
  CallTrace trace;
  // Each test gets a service of its own; the process's singleton is never destroyed.
  std::unique_ptr<CQuorLongCnnProxyService> service = std::make_unique<CQuorLongCnnProxyService>();
  RefPtr<FakeServiceStub> host = MakeCounted<FakeServiceStub>("host", &trace);
  RefPtr<RecordingRequestCallback> client_a = MakeCounted<RecordingRequestCallback>("a", &trace);
  RefPtr<RecordingRequestCallback> client_b = MakeCounted<RecordingRequestCallback>("b", &trace);
};

// StartHost is called between two lookups to show that it does not swap the instance.
TEST(EntryPoints, GetRemoteInstanceAlwaysAnswersTheSameService) {
  IQuorLongCnnProxyService* first = RemoteUtil::GetRemoteInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(RemoteUtil::GetRemoteInstance(), first);
  EXPECT_NE(dynamic_cast<CQuorLongCnnProxyService*>(first), nullptr);
  EXPECT_TRUE(HostUtil::StartHost());
  EXPECT_EQ(RemoteUtil::GetRemoteInstance(), first);
}

// With no stub there is nobody to hand the listener to, so the callback must not be kept either:
// the test's reference stays the only one, and a dispatched request finds no callback and answers
// false.
TEST_F(ServiceTest, RegistrationWithoutAServiceStubFailsAndStoresNothing) {
  EXPECT_FALSE(service->RegisterRequestCallback(0, client_a.get()));
  EXPECT_TRUE(client_a->HasOneRef());
  EXPECT_FALSE(service->DispatchRequest(Guid(1, 1), 1, 2, 3));
  EXPECT_TRUE(trace.lines().empty());
}

TEST_F(ServiceTest, RegistrationHandsTheListenerOverAndRoutesRequests) {
  EXPECT_TRUE(service->SetServiceStub(host.get()));
  EXPECT_TRUE(trace.lines().empty());  // installing a stub hands it nothing yet
  // The first argument does not affect the outcome: 0xdead is accepted here just as 0 is in the
  // other tests.
  EXPECT_TRUE(service->RegisterRequestCallback(0xdead, client_a.get()));
  EXPECT_EQ(trace.lines(), Lines{"host.SetRequestListener(listener)"});
  ASSERT_NE(host->listener(), nullptr);

  struct Case {
    LongCnnGuid guid;
    uint32_t a, b, c;
    bool answer;
  };
  const Case cases[] = {
      {Guid(0, 0), 1, 2, 3, true},
      {Guid(7, 9), 0xffffffffu, 0, 5, false},
      {Guid(0xffffffffu, 0xff), 4, 5, 6, true},
  };
  for (const Case& c : cases) {
    // The answer goes true, false, true over the three cases, so a constant result or one left
    // over from the previous request would fail.
    client_a->answer = c.answer;
    EXPECT_EQ(host->Request(c.guid, c.a, c.b, c.c), c.answer);
    EXPECT_EQ(0, std::memcmp(&client_a->last_guid, &c.guid, sizeof(LongCnnGuid)));
    EXPECT_EQ(client_a->last_a, c.a);
    EXPECT_EQ(client_a->last_b, c.b);
    EXPECT_EQ(client_a->last_c, c.c);
  }
  EXPECT_EQ(client_a->requests, 3);
}

// The callback's counter stays at 0 because the auxiliary operation is not routed to the service's
// callback; the true comes from the listener.
TEST_F(ServiceTest, AuxiliaryRequestsAreAnsweredByTheListenerItself) {
  service->SetServiceStub(host.get());
  service->RegisterRequestCallback(0, client_a.get());
  EXPECT_TRUE(host->RequestAux(1, 2, 3));
  EXPECT_EQ(client_a->requests, 0);
}

TEST_F(ServiceTest, ReRegistrationReplacesTheCallbackAndReleasesTheOldOne) {
  service->SetServiceStub(host.get());
  ASSERT_TRUE(service->RegisterRequestCallback(0, client_a.get()));
  ASSERT_TRUE(service->RegisterRequestCallback(0, client_b.get()));
  EXPECT_TRUE(client_a->HasOneRef());
  host->Request(Guid(1, 1), 1, 2, 3);
  EXPECT_EQ(client_a->requests, 0);
  EXPECT_EQ(client_b->requests, 1);

  // The service's reference was the last one: the old callback dies with the next registration.
  client_b.reset();
  EXPECT_TRUE(service->RegisterRequestCallback(0, client_a.get()));
  // The destructor line is the last one in the trace, so the old callback is released after
  // anything the stub recorded during this registration.
  EXPECT_EQ(trace.lines().back(), "b.~RecordingRequestCallback()");
}

TEST_F(ServiceTest, RegisteringTheSameCallbackTwiceKeepsOneReference) {
  service->SetServiceStub(host.get());
  service->RegisterRequestCallback(0, client_a.get());
  service->RegisterRequestCallback(0, client_a.get());
  // Drop the test's reference: only the service's one is left.
  RecordingRequestCallback* raw = client_a.get();
  client_a.reset();
  // The raw pointer is valid only because the service still holds the object. A second
  // registration that added a reference without giving back the first would leave two here.
  EXPECT_TRUE(raw->HasOneRef());
}

// The stub's refusal must leave the service as it was: client_b gets no lasting reference,
// client_a keeps the service's one beside the test's, and requests through the listener handed
// over earlier still reach client_a.
TEST_F(ServiceTest, RefusedListenerKeepsTheEarlierCallback) {
  service->SetServiceStub(host.get());
  ASSERT_TRUE(service->RegisterRequestCallback(0, client_a.get()));
  host->accepts_listener = false;
  EXPECT_FALSE(service->RegisterRequestCallback(0, client_b.get()));
  EXPECT_TRUE(client_b->HasOneRef());
  EXPECT_FALSE(client_a->HasOneRef());
  host->Request(Guid(1, 1), 1, 2, 3);
  EXPECT_EQ(client_a->requests, 1);
  EXPECT_EQ(client_b->requests, 0);
}

// Registering null succeeds and acts as a way to clear the callback. The host keeps a listener
// that is still bound to a living service, so the request gets the service's false, unlike the
// true that an unbound listener gives after the service's destruction.
TEST_F(ServiceTest, NullCallbackLeavesNoCallbackAndRequestsAnswerFalse) {
  service->SetServiceStub(host.get());
  service->RegisterRequestCallback(0, client_a.get());
  EXPECT_TRUE(service->RegisterRequestCallback(0, nullptr));
  EXPECT_TRUE(client_a->HasOneRef());
  EXPECT_FALSE(host->Request(Guid(0, 0), 1, 2, 3));
  EXPECT_EQ(client_a->requests, 0);
}

// Swapping stubs moves only the service's reference; the listener moves with the next
// registration. Until then the old stub is the one that can deliver requests.
TEST_F(ServiceTest, SetServiceStubReplacesAndReleasesWithoutTellingTheOldStub) {
  auto second = MakeCounted<FakeServiceStub>("second", &trace);
  service->SetServiceStub(host.get());
  service->RegisterRequestCallback(0, client_a.get());
  EXPECT_TRUE(service->SetServiceStub(second.get()));
  EXPECT_EQ(trace.size(), 1u);  // only the first SetRequestListener
  EXPECT_EQ(second->listener(), nullptr);
  // The old stub still holds the listener, and requests through it still reach the callback.
  EXPECT_TRUE(host->Request(Guid(0, 0), 1, 2, 3));
  // The next registration hands the listener to the new stub, the same listener object.
  service->RegisterRequestCallback(0, client_a.get());
  EXPECT_EQ(second->listener(), host->listener());

  // A null stub is accepted and drops the service's reference to the second one, after which
  // registration fails as it does on a fresh service.
  EXPECT_TRUE(service->SetServiceStub(nullptr));
  FakeServiceStub* raw = second.get();
  EXPECT_TRUE(raw->HasOneRef());
  EXPECT_FALSE(service->RegisterRequestCallback(0, client_a.get()));
}

TEST_F(ServiceTest, DestructionUnbindsTheListenerAndReleasesWhatItHeld) {
  service->SetServiceStub(host.get());
  service->RegisterRequestCallback(0, client_a.get());
  const std::size_t before = trace.size();
  service.reset();
  // The stub is not told; it only loses the service's reference.
  EXPECT_EQ(trace.size(), before);
  EXPECT_TRUE(host->HasOneRef());
  EXPECT_TRUE(client_a->HasOneRef());
  // The host still holds the listener: it answers true and reaches nobody.
  client_a->answer = false;
  EXPECT_TRUE(host->Request(Guid(0, 0), 1, 2, 3));
  EXPECT_TRUE(host->RequestAux(1, 2, 3));
  EXPECT_EQ(client_a->requests, 0);
  // The host's reference is the last one on the listener, so the service gave up its own when it
  // was destroyed.
  EXPECT_TRUE(host->listener()->HasOneRef());
}

}  // namespace
