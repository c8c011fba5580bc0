// The counting classes, RefPtr and TaskRunnerRef: what each operation does to a count, and when
// an object is destroyed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "testing_kit/recording_client.h"

namespace {

using quorlongcnn_testing::FakeTaskRunner;

// A counted object that records its destruction and can look at a holder while it dies: what
// the holder holds then, and whether that object already has a reference.
class Probe : public VLongCnnInstProxy {
 public:
  Probe(std::vector<std::string>* events, std::string name)
      : events_(events), name_(std::move(name)) {}
  ~Probe() override {
    events_->push_back(name_ + " destroyed");
    if (watched_ == nullptr) return;
    const auto* held = static_cast<const Probe*>(watched_->get());
    if (held == nullptr) {
      events_->push_back("holder empty");
    } else {
      events_->push_back("holder holds " + held->name_ +
                         (held->HasOneRef() ? " with one reference" : " without one reference"));
    }
  }
  void Watch(const RefPtr<VLongCnnInstProxy>* holder) { watched_ = holder; }
  // Reaches the protected base operation, to see its own answer.
  bool BaseRelease() const { return SinkRefCountedBase::Release(); }
  void BaseAddRef() const { SinkRefCountedBase::AddRef(); }

  bool Exchange(uint32_t, uint32_t, uint32_t, uint32_t*) override { return true; }
  bool QueryFlag(uint32_t, uint32_t) override { return true; }
  bool Stop(uint32_t, uint32_t, uint32_t, uint32_t) override { return true; }
  bool Signal(uint32_t) override { return true; }

 private:
  std::vector<std::string>* events_;
  std::string name_;
  const RefPtr<VLongCnnInstProxy>* watched_ = nullptr;
};

TEST(SinkRefCounted, HasOneRefOnlyAtExactlyOneReference) {
  std::vector<std::string> events;
  auto* probe = new Probe(&events, "p");
  EXPECT_FALSE(probe->HasOneRef());
  probe->AddRef();
  EXPECT_TRUE(probe->HasOneRef());
  probe->AddRef();
  EXPECT_FALSE(probe->HasOneRef());
  probe->Release();
  EXPECT_TRUE(probe->HasOneRef());
  EXPECT_TRUE(events.empty());
  probe->Release();
  EXPECT_EQ(events, std::vector<std::string>{"p destroyed"});
}

TEST(SinkRefCounted, BaseReleaseAnswersTrueOnlyWhenTheCountReachesZero) {
  std::vector<std::string> events;
  auto* probe = new Probe(&events, "p");
  probe->BaseAddRef();
  probe->BaseAddRef();
  EXPECT_FALSE(probe->BaseRelease());
  EXPECT_TRUE(probe->BaseRelease());
  // The base only counts: destruction is the template's job.
  EXPECT_TRUE(events.empty());
  delete probe;
}

TEST(SinkRefCounted, LastReleaseDestroysThroughTheVirtualDestructor) {
  std::vector<std::string> events;
  VLongCnnInstProxy* as_interface = new Probe(&events, "p");
  as_interface->AddRef();
  as_interface->AddRef();
  as_interface->Release();
  EXPECT_TRUE(events.empty());
  as_interface->Release();
  EXPECT_EQ(events, std::vector<std::string>{"p destroyed"});
}

TEST(RefPtr, HoldsExactlyOneReferenceThroughCopiesAndMoves) {
  std::vector<std::string> events;
  auto* probe = new Probe(&events, "p");
  {
    RefPtr<VLongCnnInstProxy> first(probe);
    EXPECT_TRUE(probe->HasOneRef());
    RefPtr<VLongCnnInstProxy> copy(first);
    EXPECT_FALSE(probe->HasOneRef());
    RefPtr<VLongCnnInstProxy> moved(std::move(copy));
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_FALSE(probe->HasOneRef());
    moved.reset();
    EXPECT_TRUE(probe->HasOneRef());
    EXPECT_EQ(first.get(), probe);
    EXPECT_EQ(&*first, probe);
    EXPECT_TRUE(static_cast<bool>(first));
  }
  EXPECT_EQ(events, std::vector<std::string>{"p destroyed"});
}

TEST(RefPtr, AssigningTheHeldPointerKeepsTheOnlyReference) {
  std::vector<std::string> events;
  auto* probe = new Probe(&events, "p");
  RefPtr<VLongCnnInstProxy> holder(probe);
  holder = probe;
  EXPECT_TRUE(probe->HasOneRef());
  const RefPtr<VLongCnnInstProxy>& same = holder;
  holder = same;
  EXPECT_TRUE(probe->HasOneRef());
  RefPtr<VLongCnnInstProxy>& alias = holder;
  holder = std::move(alias);
  EXPECT_EQ(holder.get(), probe);
  EXPECT_TRUE(probe->HasOneRef());
  EXPECT_TRUE(events.empty());
}

TEST(RefPtr, AssignmentStoresTheNewPointerBeforeTheOldOneDies) {
  using Holder = RefPtr<VLongCnnInstProxy>;
  struct Case {
    const char* name;
    void (*assign)(Holder& holder, VLongCnnInstProxy* new_object);
    // While the old object dies: the copy's source still holds its own reference as well.
    const char* new_object_seen;
  };
  const Case cases[] = {
      {"a pointer", [](Holder& holder, VLongCnnInstProxy* new_object) { holder = new_object; },
       "holder holds new with one reference"},
      {"a holder's copy",
       [](Holder& holder, VLongCnnInstProxy* new_object) {
         const Holder source(new_object);
         holder = source;
       },
       "holder holds new without one reference"},
      {"a holder moved",
       [](Holder& holder, VLongCnnInstProxy* new_object) {
         Holder source(new_object);
         holder = std::move(source);
         EXPECT_EQ(source.get(), nullptr);
       },
       "holder holds new with one reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events;
    auto* old_object = new Probe(&events, "old");
    auto* new_object = new Probe(&events, "new");
    Holder holder(old_object);
    old_object->Watch(&holder);
    c.assign(holder, new_object);
    // The new reference first, then the pointer stored, then the old one dropped: while the old
    // object dies, the holder already holds the new one, which already has the holder's reference.
    EXPECT_EQ(events, (std::vector<std::string>{"old destroyed", c.new_object_seen}));
    EXPECT_EQ(holder.get(), new_object);
    EXPECT_TRUE(new_object->HasOneRef());
  }
}

TEST(RefPtr, ClearingEmptiesTheHolderBeforeTheObjectDies) {
  std::vector<std::string> events;
  auto* probe = new Probe(&events, "p");
  RefPtr<VLongCnnInstProxy> holder(probe);
  probe->Watch(&holder);
  holder.reset();
  EXPECT_EQ(events, (std::vector<std::string>{"p destroyed", "holder empty"}));
  holder.reset();  // clearing an empty holder is safe
}

TEST(RefPtr, NullIsSafeEverywhere) {
  RefPtr<VLongCnnInstProxy> empty;
  RefPtr<VLongCnnInstProxy> from_null(nullptr);
  RefPtr<VLongCnnInstProxy> copy(empty);
  copy = nullptr;
  copy = empty;
  copy.reset();
  EXPECT_FALSE(static_cast<bool>(copy));
  EXPECT_EQ(from_null.get(), nullptr);
}

TEST(RefPtr, ReceiveTakesOverTheReferenceAnOutArgumentHandsBack) {
  std::vector<std::string> events;
  auto* probe = new Probe(&events, "p");
  {
    RefPtr<VLongCnnInstProxy> holder;
    // What an out-argument does: store a pointer that carries one reference for the receiver.
    VLongCnnInstProxy** slot = holder.Receive();
    probe->AddRef();
    *slot = probe;
    EXPECT_TRUE(probe->HasOneRef());
  }
  EXPECT_EQ(events, std::vector<std::string>{"p destroyed"});
}

TEST(TaskRunnerRef, EveryCopyTakesAReferenceAndTheLastDropDestructsOnce) {
  int destroyed = 0;
  {
    TaskRunnerRef first(new FakeTaskRunner(&destroyed));
    TaskRunnerRef copy = first;
    TaskRunnerRef assigned;
    assigned = copy;
    TaskRunnerRef moved(std::move(copy));
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(moved.get(), first.get());
    first = TaskRunnerRef();
    assigned = TaskRunnerRef();
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(TaskRunnerRef, SelfAssignmentKeepsTheRunner) {
  int destroyed = 0;
  TaskRunnerRef only(new FakeTaskRunner(&destroyed));
  const TaskRunnerRef& same = only;
  only = same;
  EXPECT_EQ(destroyed, 0);
  EXPECT_NE(only.get(), nullptr);
}

TEST(TaskRunnerRef, NullPassesThroughEveryCopyAndDrop) {
  TaskRunnerRef empty;
  TaskRunnerRef copy = empty;
  TaskRunnerRef from_null(nullptr);
  copy = from_null;
  EXPECT_EQ(copy.get(), nullptr);
}

}  // namespace
