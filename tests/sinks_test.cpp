// The bound-method sinks: forwarding to the owner while bound, answering true by themselves
// once unbound or orphaned, and outliving their owner safely.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contracts/inst_proxy_sink.h"
#include "contracts/quorlongcnn.h"
#include "contracts/request_listener_sink.h"

namespace {

// An owner that serves both sink kinds and records what reaches it.
class Owner {
 public:
  virtual ~Owner() = default;
  virtual bool Request(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) {
    calls.push_back("Request " + std::to_string(guid.data1) + " " + std::to_string(a) + " " +
                    std::to_string(b) + " " + std::to_string(c));
    return request_answer;
  }
  virtual bool Aux(uint32_t, uint32_t, uint32_t) {
    calls.push_back("Aux");
    return false;
  }
  virtual bool Exchange(uint32_t a, uint32_t, uint32_t, uint32_t* value) {
    calls.push_back("Exchange " + std::to_string(a) + " " + std::to_string(*value));
    *value = 99;
    return false;
  }
  virtual bool QueryFlag(uint32_t, uint32_t) {
    calls.push_back("QueryFlag");
    return false;
  }
  virtual bool Stop(uint32_t, uint32_t, uint32_t, uint32_t) {
    calls.push_back("Stop");
    return false;
  }
  virtual bool Signal(uint32_t value) {
    calls.push_back("Signal " + std::to_string(value));
    return false;
  }

  bool request_answer = false;
  std::vector<std::string> calls;
};

// Overrides one bound operation: a call through the binding must reach it.
class DerivedOwner : public Owner {
 public:
  bool Signal(uint32_t value) override {
    calls.push_back("DerivedSignal " + std::to_string(value));
    return false;
  }
};

using TestListenerSink = RequestListenerSinkOf<Owner>;
using TestInstanceSink = InstProxySinkOf<Owner>;

RefPtr<TestInstanceSink> BoundInstanceSink(Owner* owner) {
  RefPtr<TestInstanceSink> sink(new TestInstanceSink());
  sink->SetOwner(owner);
  sink->Bind<TestInstanceSink::kExchange, &Owner::Exchange>();
  sink->Bind<TestInstanceSink::kQueryFlag, &Owner::QueryFlag>();
  sink->Bind<TestInstanceSink::kStop, &Owner::Stop>();
  sink->Bind<TestInstanceSink::kSignal, &Owner::Signal>();
  return sink;
}

// Every operation of an instance sink that nobody reaches: all answer true and write nothing.
void ExpectAnswersByItself(VLongCnnInstProxy& sink) {
  uint32_t value = 7;
  EXPECT_TRUE(sink.Exchange(1, 2, 3, &value));
  EXPECT_EQ(value, 7u);
  EXPECT_TRUE(sink.QueryFlag(1, 2));
  EXPECT_TRUE(sink.Stop(1, 2, 3, 4));
  EXPECT_TRUE(sink.Signal(5));
}

TEST(BoundMethodSink, ForwardsArgumentsAndAnswersUnchanged) {
  Owner owner;
  RefPtr<TestInstanceSink> sink = BoundInstanceSink(&owner);
  uint32_t value = 4;
  EXPECT_FALSE(sink->Exchange(11, 2, 3, &value));
  EXPECT_EQ(value, 99u);
  EXPECT_FALSE(sink->QueryFlag(1, 2));
  EXPECT_FALSE(sink->Stop(1, 2, 3, 4));
  EXPECT_FALSE(sink->Signal(8));
  EXPECT_EQ(owner.calls,
            (std::vector<std::string>{"Exchange 11 4", "QueryFlag", "Stop", "Signal 8"}));
}

TEST(BoundMethodSink, CallsTheOwnersActualClass) {
  DerivedOwner owner;
  RefPtr<TestInstanceSink> sink = BoundInstanceSink(&owner);
  sink->Signal(3);
  EXPECT_EQ(owner.calls, std::vector<std::string>{"DerivedSignal 3"});
}

TEST(BoundMethodSink, AnswersTrueByItselfWithoutOwnerOrBinding) {
  Owner owner;
  RefPtr<TestInstanceSink> fresh(new TestInstanceSink());
  ExpectAnswersByItself(*fresh);  // no owner link, no bindings

  RefPtr<TestInstanceSink> owner_only(new TestInstanceSink());
  owner_only->SetOwner(&owner);
  ExpectAnswersByItself(*owner_only);  // owner link set, bindings empty

  RefPtr<TestInstanceSink> unbound = BoundInstanceSink(&owner);
  unbound->Unbind();
  ExpectAnswersByItself(*unbound);

  RefPtr<TestInstanceSink> reset = BoundInstanceSink(&owner);
  reset->Reset();
  ExpectAnswersByItself(*reset);
  EXPECT_TRUE(owner.calls.empty());
}

TEST(BoundMethodSink, BindingsMadeBeforeTheOwnerReachItOnceItIsSet) {
  Owner owner;
  RefPtr<TestInstanceSink> sink(new TestInstanceSink());
  sink->Bind<TestInstanceSink::kExchange, &Owner::Exchange>();
  sink->Bind<TestInstanceSink::kSignal, &Owner::Signal>();
  ExpectAnswersByItself(*sink);  // bound, no owner link yet
  EXPECT_TRUE(owner.calls.empty());
  sink->SetOwner(&owner);
  uint32_t value = 4;
  EXPECT_FALSE(sink->Exchange(11, 2, 3, &value));
  EXPECT_EQ(value, 99u);
  EXPECT_FALSE(sink->Signal(6));
  EXPECT_TRUE(sink->QueryFlag(1, 2));  // never bound
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"Exchange 11 4", "Signal 6"}));
}

TEST(BoundMethodSink, BindingsAreIndependent) {
  Owner owner;
  RefPtr<TestInstanceSink> sink(new TestInstanceSink());
  sink->SetOwner(&owner);
  sink->Bind<TestInstanceSink::kSignal, &Owner::Signal>();
  EXPECT_TRUE(sink->QueryFlag(1, 2));
  EXPECT_FALSE(sink->Signal(1));
  EXPECT_EQ(owner.calls, std::vector<std::string>{"Signal 1"});
}

TEST(RequestListenerSink, ForwardsRequestsAndNeverTheAuxiliaryCall) {
  Owner owner;
  owner.request_answer = false;
  RefPtr<TestListenerSink> sink(new TestListenerSink());
  sink->SetOwner(&owner);
  sink->Bind<TestListenerSink::kOnRequest, &Owner::Request>();
  LongCnnGuid guid = {};
  guid.data1 = 42;
  EXPECT_FALSE(sink->OnRequest(guid, 1, 2, 3));
  EXPECT_TRUE(sink->OnRequestAux(4, 5, 6));
  EXPECT_EQ(owner.calls, std::vector<std::string>{"Request 42 1 2 3"});
  sink->Reset();
  EXPECT_TRUE(sink->OnRequest(guid, 1, 2, 3));
  EXPECT_TRUE(sink->OnRequestAux(4, 5, 6));
  EXPECT_EQ(owner.calls.size(), 1u);
}

TEST(BoundMethodSink, OutlivesItsOwnerAndDiesWithTheLastOutsideRelease) {
  auto owner = std::make_unique<Owner>();
  RefPtr<TestInstanceSink> owners_reference = BoundInstanceSink(owner.get());
  RefPtr<VLongCnnInstProxy> outside(owners_reference.get());

  // The owner's teardown: unbind, reset, release, die.
  owners_reference->Unbind();
  owners_reference->Reset();
  owners_reference.reset();
  owner.reset();

  EXPECT_TRUE(outside->HasOneRef());
  ExpectAnswersByItself(*outside);
  outside.reset();  // the sink dies here; under the sanitizers a leak or double free shows
}

}  // namespace
