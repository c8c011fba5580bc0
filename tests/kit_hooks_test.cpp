// The kit's fakes as a program with a model of its own uses them: OnCall sees every call after the
// fake recorded it and before it writes and answers, and may answer otherwise; a fake outlives a
// call that lets go of it; the references a fake holds can be handed over and taken back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "testing_kit/call_trace.h"
#include "testing_kit/counted.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/recording_client.h"
#include "testing_kit/scoped_fake_host.h"
#include "testing_kit/scoped_log_level.h"

namespace {

using quorlongcnn_testing::CallTrace;
using quorlongcnn_testing::ClientCall;
using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::RecordingEvtCallback;
using quorlongcnn_testing::RecordingRequestCallback;
using quorlongcnn_testing::RequestCall;
using quorlongcnn_testing::ScopedFakeHost;
using quorlongcnn_testing::ScopedMinLogLevel;
using quorlongcnn_testing::StubCall;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Answers the opposite of what it was configured with, and writes its outputs itself: 42, or a
// flag of true. It notes what each call looked like when it reached OnCall.
class ContraryStub : public FakeStub {
 public:
  explicit ContraryStub(CallTrace* trace) : FakeStub("stub", trace), trace_(*trace) {
    probe_answer = false;
    exchange_answer = false;
    query_flag_value = false;
    exchange_output = 99;
  }

  std::vector<StubCall> seen;
  std::vector<std::size_t> lines_seen;  // the trace's size inside each OnCall
  std::vector<uint32_t> out_on_entry;   // Exchange's output as OnCall found it

 private:
  void OnCall(StubCall& call) override {
    seen.push_back(call);
    lines_seen.push_back(trace_.size());
    call.answer = !call.answer;
    if (call.flag != nullptr) *call.flag = true;
    if (call.out != nullptr) {
      out_on_entry.push_back(*call.out);
      *call.out = 42;
    }
    if (call.flag != nullptr || call.out != nullptr) call.writes = false;
  }

  const CallTrace& trace_;
};

TEST(FakeStubOnCall, SeesEachCallOnceRecordedAndAnswersInsteadOfTheStub) {
  CallTrace trace;
  auto stub = MakeCounted<ContraryStub>(&trace);
  bool flag = false;
  uint32_t out = 7;
  struct Row {
    std::function<bool()> call;
    StubCall::Operation operation;
    std::vector<uint32_t> values;
    bool answer;  // the opposite of the stub's own
  };
  const Row rows[] = {
      {[&] { return stub->AttachListener(1, -2, nullptr, TaskRunnerRef()); },
       StubCall::kAttachListener,
       {1, static_cast<uint32_t>(-2)},
       false},
      {[&] { return stub->Probe(5, 6); }, StubCall::kProbe, {5, 6}, true},
      {[&] { return stub->QueryFlag(1, 2, &flag); }, StubCall::kQueryFlag, {1, 2}, false},
      {[&] { return stub->Exchange(1, 2, 3, 4, &out); }, StubCall::kExchange, {1, 2, 3, 4}, true},
      {[&] { return stub->Signal(9); }, StubCall::kSignal, {9}, false},
      {[&] { return stub->Stop(7, -3); }, StubCall::kStop, {7, static_cast<uint32_t>(-3)}, false},
      {[&] { return stub->DetachListener(7, 3); }, StubCall::kDetachListener, {7, 3}, false},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].call(), rows[i].answer);
    ASSERT_EQ(stub->seen.size(), i + 1);
    const StubCall& seen = stub->seen[i];
    EXPECT_EQ(seen.operation, rows[i].operation);
    EXPECT_THAT(std::vector<uint32_t>(seen.values, seen.values + rows[i].values.size()),
                ElementsAreArray(rows[i].values));
    EXPECT_EQ(stub->lines_seen[i], i + 1);  // the call was recorded before OnCall saw it
  }
  EXPECT_EQ(stub->seen[0].id(), -2);
  EXPECT_EQ(stub->seen[5].id(), -3);
  // What OnCall wrote stands: the stub's own output (false, 99) is not written over it, and the
  // output reached OnCall as the caller passed it.
  EXPECT_TRUE(flag);
  EXPECT_EQ(out, 42u);
  EXPECT_THAT(stub->out_on_entry, ElementsAre(7u));
}

// Answers the opposite of what it was configured with, and adds 1 to an inout itself.
class ContraryClient : public RecordingEvtCallback {
 public:
  ContraryClient() : RecordingEvtCallback("client", nullptr) {}
  std::vector<ClientCall> seen;

 private:
  void OnCall(ClientCall& call) override {
    seen.push_back(call);
    call.answer = !call.answer;
    if (call.inout != nullptr) {
      *call.inout += 1;
      call.writes = false;
    }
  }
};

TEST(RecordingEvtCallbackOnCall, SeesEachCallAndAnswersInsteadOfTheCallback) {
  auto client = MakeCounted<ContraryClient>();
  client->key = 5;
  client->query_answer = false;
  client->call2_writes = 99;
  int32_t key = 0;
  uint32_t inout = 10;
  EXPECT_FALSE(client->SetInstProxy(nullptr));
  EXPECT_FALSE(client->GetKey(&key));
  EXPECT_FALSE(client->OnStateChanged(7, -3, 2));
  EXPECT_TRUE(client->OnQuery(7, 3));
  EXPECT_FALSE(client->OnCall1(7, 3, 4));
  EXPECT_FALSE(client->OnCall2(7, 3, 4, &inout));
  EXPECT_EQ(key, 5);      // OnCall left the key to the callback
  EXPECT_EQ(inout, 11u);  // and wrote the inout itself, which the callback's 99 does not overwrite
  ASSERT_EQ(client->seen.size(), 6u);
  EXPECT_EQ(client->seen[1].key, &key);
  EXPECT_EQ(client->seen[2].operation, ClientCall::kOnStateChanged);
  EXPECT_EQ(client->seen[2].id(), -3);
  EXPECT_EQ(client->seen[2].values[2], 2u);
  EXPECT_EQ(client->seen[5].inout, &inout);
}

// Answers the opposite of what it was configured with.
class ContraryRequests : public RecordingRequestCallback {
 public:
  ContraryRequests() : RecordingRequestCallback("requests", nullptr) {}
  std::vector<RequestCall> seen;

 private:
  void OnCall(RequestCall& call) override {
    seen.push_back(call);
    call.answer = !call.answer;
  }
};

TEST(RecordingRequestCallbackOnCall, SeesEachRequestOnceRememberedAndAnswersInstead) {
  auto requests = MakeCounted<ContraryRequests>();
  requests->answer = false;
  const LongCnnGuid guid = {9, 8, 7, {6, 5, 4, 3, 2, 1, 0, 0}};
  EXPECT_TRUE(requests->OnBeRequested(guid, 1, 2, 3));
  EXPECT_EQ(requests->requests, 1);  // remembered before OnCall saw it
  ASSERT_EQ(requests->seen.size(), 1u);
  EXPECT_EQ(requests->seen[0].guid.data1, 9u);
  EXPECT_THAT(requests->seen[0].values, ElementsAre(1u, 2u, 3u));
  EXPECT_FALSE(requests->seen[0].answer);
}

// A fake whose own call lets go of the last reference to it is destroyed when that call returns,
// not in the middle of it.
TEST(FakesHoldThemselves, AFakeLetGoOfInsideItsOwnCallLivesToTheCallsEnd) {
  CallTrace trace;
  struct Row {
    const char* name;
    std::function<void(CallTrace&)> run;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"stub",
       [](CallTrace& lines) {
         RefPtr<FakeStub> held = MakeCounted<FakeStub>("stub", &lines);
         FakeStub* stub = held.get();
         stub->during_stop = [&held, &lines] {
           held.reset();
           lines.Add("let go");
         };
         EXPECT_TRUE(stub->Stop(1, 2));
       },
       {"stub.Stop(1, 2)", "let go", "stub.~FakeStub()"}},
      {"client",
       [](CallTrace& lines) {
         RefPtr<RecordingEvtCallback> held = MakeCounted<RecordingEvtCallback>("client", &lines);
         RecordingEvtCallback* client = held.get();
         client->during_state_changed = [&held, &lines](uint32_t) {
           held.reset();
           lines.Add("let go");
         };
         EXPECT_TRUE(client->OnStateChanged(1, 2, 3));
       },
       {"client.OnStateChanged(1, 2, 3)", "let go", "client.~RecordingEvtCallback()"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    trace.Clear();
    row.run(trace);
    EXPECT_THAT(trace.lines(), ElementsAreArray(row.lines));
  }
}

TEST(FakeReferences, AreHandedOverAndTakenBack) {
  CallTrace trace;
  const ScopedMinLogLevel quiet;
  ScopedFakeHost fake(&trace);
  auto client = MakeCounted<RecordingEvtCallback>("client", &trace);
  client->key = 3;
  ASSERT_TRUE(fake.service()->CreateInstance(7, 0, 3, client.get(), TaskRunnerRef()));
  FakeStub& stub = fake.host().stub(0);

  // The stub's reference, handed over and taken back: the instance lives on in between.
  RefPtr<VLongCnnListener> listener = stub.TakeListener();
  EXPECT_EQ(stub.listener(), nullptr);
  EXPECT_FALSE(stub.FireQuery(7, 3));
  stub.KeepListener(listener.get());
  listener.reset();
  const std::size_t before = trace.size();
  EXPECT_TRUE(stub.FireQuery(7, 3));
  EXPECT_THAT(trace.Since(before), ElementsAre("client.OnQuery(7, 3)"));

  // The client's reference to its instance, handed over.
  RefPtr<VLongCnnInstProxy> instance = client->TakeInstance();
  EXPECT_EQ(client->instance(), nullptr);
  ASSERT_TRUE(instance);
  EXPECT_TRUE(instance->Signal(5));
  EXPECT_EQ(trace.lines().back(), "stub1.Signal(5)");

  // The stub's last reference goes: the module ends the instance.
  const std::size_t teardown = trace.size();
  stub.LetGoOfListener();
  EXPECT_THAT(trace.Since(teardown), ElementsAre("stub1.Stop(7, 3)", "stub1.DetachListener(7, 3)"));
}

}  // namespace
