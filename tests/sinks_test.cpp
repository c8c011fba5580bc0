// The sinks: forwarding to the owner while linked (and, for the instance sink, bound), answering
// true by themselves once unbound, reset or orphaned, and outliving their owner safely.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "proxy/inst_proxy_sink.h"
#include "proxy/request_listener_sink.h"

namespace {

// An owner that serves both sink kinds and records what reaches it.
class Owner {
 public:
  virtual ~Owner() = default;
  virtual bool DispatchRequest(LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) {
    calls.push_back("Request " + std::to_string(guid.data1) + " " + std::to_string(a) + " " +
                    std::to_string(b) + " " + std::to_string(c));
    return request_answer;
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

// Overrides bound operations: a call through a sink must reach them.
class DerivedOwner : public Owner {
 public:
  bool DispatchRequest(LongCnnGuid, uint32_t a, uint32_t, uint32_t) override {
    calls.push_back("DerivedRequest " + std::to_string(a));
    return true;
  }
  bool Signal(uint32_t value) override {
    calls.push_back("DerivedSignal " + std::to_string(value));
    return false;
  }
};

// ---- RequestListenerSink: an owner anywhere, reached through the owner link.

using TestListenerSink = RequestListenerSinkOf<Owner>;

LongCnnGuid GuidOf(uint32_t data1) {
  LongCnnGuid guid = {};
  guid.data1 = data1;
  return guid;
}

RefPtr<TestListenerSink> LinkedListenerSink(Owner* owner) {
  RefPtr<TestListenerSink> sink(new TestListenerSink());
  sink->SetOwner(owner);
  return sink;
}

TEST(RequestListenerSink, ForwardsArgumentsAndAnswersUnchangedAndNeverTheAuxiliaryCall) {
  Owner owner;
  RefPtr<TestListenerSink> sink = LinkedListenerSink(&owner);
  EXPECT_FALSE(sink->OnRequest(GuidOf(42), 1, 2, 3));
  owner.request_answer = true;
  EXPECT_TRUE(sink->OnRequest(GuidOf(43), 4, 5, 6));
  EXPECT_TRUE(sink->OnRequestAux(4, 5, 6));  // never forwarded
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"Request 42 1 2 3", "Request 43 4 5 6"}));
}

TEST(RequestListenerSink, CallsTheOwnersActualClass) {
  DerivedOwner owner;
  RefPtr<TestListenerSink> sink = LinkedListenerSink(&owner);
  EXPECT_TRUE(sink->OnRequest(GuidOf(1), 3, 0, 0));
  EXPECT_EQ(owner.calls, std::vector<std::string>{"DerivedRequest 3"});
}

TEST(RequestListenerSink, AnswersTrueByItselfWithoutTheOwnerLink) {
  Owner owner;
  RefPtr<TestListenerSink> fresh(new TestListenerSink());
  RefPtr<TestListenerSink> reset = LinkedListenerSink(&owner);
  reset->Reset();
  for (TestListenerSink* sink : {fresh.get(), reset.get()}) {
    EXPECT_TRUE(sink->OnRequest(GuidOf(1), 2, 3, 4));
    EXPECT_TRUE(sink->OnRequestAux(4, 5, 6));
  }
  EXPECT_TRUE(owner.calls.empty());

  // Linked again, it reaches the owner again.
  reset->SetOwner(&owner);
  EXPECT_FALSE(reset->OnRequest(GuidOf(5), 6, 7, 8));
  EXPECT_EQ(owner.calls, std::vector<std::string>{"Request 5 6 7 8"});
}

TEST(RequestListenerSink, OutlivesItsOwnerAndDiesWithTheLastOutsideRelease) {
  auto owner = std::make_unique<Owner>();
  RefPtr<TestListenerSink> owners_reference = LinkedListenerSink(owner.get());
  RefPtr<VLongCnnRequestListener> outside(owners_reference.get());

  // The owner's teardown: reset, release, die.
  owners_reference->Reset();
  owners_reference.reset();
  owner.reset();

  EXPECT_TRUE(outside->HasOneRef());
  EXPECT_TRUE(outside->OnRequest(GuidOf(1), 2, 3, 4));
  EXPECT_TRUE(outside->OnRequestAux(4, 5, 6));
  outside.reset();  // the sink dies here; under the sanitizers a leak or double free shows
}

// ---- InstProxySink: built directly before its owner in one block, which it reaches at a fixed
// distance.

// A sink and its owner in one allocation, laid out as the module lays out a proxy's block: the
// sink first, the owner at OwnerOffset(). Like the module's, it adds no field to the sink. The
// sink's last release frees the allocation; the owner is ended by whoever holds the sink.
class BlockSink final : public InstProxySinkOf<Owner> {
 public:
  template <class OwnerClass>
  static BlockSink* WithOwner() {
    static_assert(alignof(OwnerClass) == alignof(Owner), "placed where an Owner goes");
    auto* const block =
        static_cast<unsigned char*>(::operator new(OwnerOffset() + sizeof(OwnerClass)));
    auto* const sink = new (block) BlockSink();
    new (block + OwnerOffset()) OwnerClass();
    return sink;
  }
  static void operator delete(void* sink) { ::operator delete(sink); }

  Owner& TheOwner() {
    return *std::launder(
        reinterpret_cast<Owner*>(reinterpret_cast<unsigned char*>(this) + OwnerOffset()));
  }

  void BindAll() {
    Bind<kExchange>();
    Bind<kQueryFlag>();
    Bind<kStop>();
    Bind<kSignal>();
  }
};

// One reference to a block's sink, and the block's owner, ended at the latest with the holder.
struct HeldBlockSink {
  template <class OwnerClass = Owner>
  static HeldBlockSink Make() {
    return HeldBlockSink{RefPtr<BlockSink>(BlockSink::WithOwner<OwnerClass>())};
  }
  ~HeldBlockSink() { EndOwner(); }
  void EndOwner() {
    if (!owner_alive) return;
    sink->TheOwner().~Owner();
    owner_alive = false;
  }
  BlockSink* operator->() const { return sink.get(); }

  RefPtr<BlockSink> sink;
  bool owner_alive = true;
};

// Every operation of an instance sink that nobody reaches: all answer true and write nothing.
void ExpectAnswersByItself(VLongCnnInstProxy& sink) {
  uint32_t value = 7;
  EXPECT_TRUE(sink.Exchange(1, 2, 3, &value));
  EXPECT_EQ(value, 7u);
  EXPECT_TRUE(sink.QueryFlag(1, 2));
  EXPECT_TRUE(sink.Stop(1, 2, 3, 4));
  EXPECT_TRUE(sink.Signal(5));
}

TEST(InstProxySink, TheOwnerFollowsTheSinkDirectly) {
  HeldBlockSink held = HeldBlockSink::Make();
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&held->TheOwner()),
            reinterpret_cast<unsigned char*>(held.sink.get()) + BlockSink::OwnerOffset());
  // The table pointer, the count and the links: nothing else, so that an owner stays close.
  EXPECT_EQ(sizeof(InstProxySinkOf<Owner>), sizeof(void*) == 8 ? 16u : 12u);
}

TEST(InstProxySink, ForwardsArgumentsAndAnswersUnchanged) {
  HeldBlockSink held = HeldBlockSink::Make();
  held->SetOwner();
  held->BindAll();
  uint32_t value = 4;
  EXPECT_FALSE(held->Exchange(11, 2, 3, &value));
  EXPECT_EQ(value, 99u);
  EXPECT_FALSE(held->QueryFlag(1, 2));
  EXPECT_FALSE(held->Stop(1, 2, 3, 4));
  EXPECT_FALSE(held->Signal(8));
  EXPECT_EQ(held->TheOwner().calls,
            (std::vector<std::string>{"Exchange 11 4", "QueryFlag", "Stop", "Signal 8"}));
}

TEST(InstProxySink, CallsTheOwnersActualClass) {
  HeldBlockSink held = HeldBlockSink::Make<DerivedOwner>();
  held->SetOwner();
  held->BindAll();
  held->Signal(3);
  EXPECT_EQ(held->TheOwner().calls, std::vector<std::string>{"DerivedSignal 3"});
}

TEST(InstProxySink, AnswersTrueByItselfUntilLinkedAndBoundAndAfterUnbindOrReset) {
  struct Case {
    const char* name;
    bool link_owner;
    bool bind;
    void (*after)(BlockSink&);
  };
  const Case cases[] = {
      {"fresh", false, false, nullptr},
      {"owner link only", true, false, nullptr},
      {"bound without owner link", false, true, nullptr},
      {"unbound", true, true, [](BlockSink& sink) { sink.Unbind(); }},
      {"reset", true, true, [](BlockSink& sink) { sink.Reset(); }},
      {"reset, then bound again without the owner link", true, true,
       [](BlockSink& sink) {
         sink.Reset();
         sink.BindAll();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldBlockSink held = HeldBlockSink::Make();
    if (c.link_owner) held->SetOwner();
    if (c.bind) held->BindAll();
    if (c.after != nullptr) c.after(*held.sink);
    ExpectAnswersByItself(*held.sink);
    EXPECT_TRUE(held->TheOwner().calls.empty());
  }
}

TEST(InstProxySink, BindingsMadeBeforeTheOwnerLinkReachItOnceItIsSetAndAreIndependent) {
  HeldBlockSink held = HeldBlockSink::Make();
  held->Bind<BlockSink::kExchange>();
  held->Bind<BlockSink::kSignal>();
  ExpectAnswersByItself(*held.sink);
  held->SetOwner();
  uint32_t value = 4;
  EXPECT_FALSE(held->Exchange(11, 2, 3, &value));
  EXPECT_EQ(value, 99u);
  EXPECT_FALSE(held->Signal(6));
  EXPECT_TRUE(held->QueryFlag(1, 2));  // never bound
  EXPECT_TRUE(held->Stop(1, 2, 3, 4));
  held->Bind<BlockSink::kStop>();
  EXPECT_FALSE(held->Stop(1, 2, 3, 4));
  EXPECT_EQ(held->TheOwner().calls,
            (std::vector<std::string>{"Exchange 11 4", "Signal 6", "Stop"}));
}

TEST(InstProxySink, OutlivesItsOwnerAndDiesWithTheLastOutsideRelease) {
  HeldBlockSink held = HeldBlockSink::Make();
  held->SetOwner();
  held->BindAll();
  RefPtr<VLongCnnInstProxy> outside(held.sink.get());

  // The owner's teardown: unbind, reset, release, die.
  held->Unbind();
  held->Reset();
  held.EndOwner();
  held.sink.reset();

  EXPECT_TRUE(outside->HasOneRef());
  ExpectAnswersByItself(*outside);
  outside.reset();  // the block is freed here; under the sanitizers a leak or double free shows
}

}  // namespace
