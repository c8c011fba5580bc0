// The fuzzer's model: each operation of the host, the clients and the module, the answer the
// module must give, and what must have reached whom.
#include "fuzz/fuzz_world.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include "fuzz/fuzz_allocation.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_ids.h"
#include "host_base/base_controls.h"
#include "proxy/instance_proxy.h"

namespace fuzz {
namespace {

// The OnStateChanged types the model treats apart: after 1 the proxy carries the event's handle
// and id, 2 reaches the client as OnQuery and answers its answer, 4 closes the proxy once the
// client's relay has returned. Any other type is expected to be relayed as it is and to answer
// true.
constexpr uint32_t kStateReplaced = 1;
constexpr uint32_t kStateQuery = 2;
constexpr uint32_t kStateDisconnected = 4;

// Installed by World's constructor with the world as `context`. A captured message must be the
// destruction message, so any other text fails the run; a good one is only counted here and stays
// pending until TakeDestroyMessage takes it.
void CaptureDestroyMessage(void* context, const char* file, int line, int severity,
                           const char* text) {
  // The file is matched by a part of its path, but the line exactly: if the proxy's log statement
  // moves within its source, the 30 here has to move with it.
  Check(std::strstr(file, "quorlongcnninstanceproxy") != nullptr && line == 30 && severity == 0,
        "the destruction message names its file, line 30 and severity 0");
  Check(std::strcmp(text, "CQuorLongCnnInstanceProxy destroy") == 0,
        "the destruction message has its text and nothing else");
  Check(static_cast<World*>(context)->LogsDestruction(),
        "no message is built while the minimum level is above its severity");
  // FuzzStub::Stopped takes the count back for a proxy with a stub, StubLessProxy for one without.
  // A message nobody takes makes CheckQuiet fail.
  static_cast<World*>(context)->OnDestroyMessage();
}

// The event callback of a proxy built without a stub: it answers what it is told and counts what
// reaches it.
class StubLessClient : public VLongCnnEvtCallback {
 public:
  explicit StubLessClient(int32_t key) : key_(key) {}
  bool SetInstProxy(VLongCnnInstProxy* proxy) override {
    // The reference kept here lets the sink outlive the proxy, which the end of StubLessProxy
    // relies on when it calls the sink once more.
    sink = proxy;
    return true;
  }
  bool GetKey(int32_t* key) override {
    *key = key_;
    return true;
  }
  bool OnStateChanged(uint32_t, int32_t, uint32_t) override {
    ++events;
    // False on purpose: the proxy must answer true for a state change other than type 2, so an
    // answer passed on from here by mistake would show.
    return false;
  }
  bool OnQuery(uint32_t, int32_t) override {
    ++events;
    return answer;
  }
  bool OnCall1(uint32_t, int32_t, uint32_t) override {
    ++events;
    return answer;
  }
  bool OnCall2(uint32_t, int32_t, uint32_t value, uint32_t* inout) override {
    ++events;
    // Differs from the 0 StubLessProxy passes in, so the write can be seen: value 7 hands back 8.
    // For 0xFFFFFFFF the sum wraps to 0, and the check's own sum wraps with it.
    if (inout != nullptr) *inout = value + 1;
    return answer;
  }

  RefPtr<VLongCnnInstProxy> sink;
  int events = 0;
  bool answer = true;

 private:
  int32_t key_;
};

// The owner of a proxy built without a stub: it counts the close notifications.
class CountingOwner : public IInstanceProxyOwner {
 public:
  bool OnInstanceProxyClosed(uint32_t handle, int32_t id, int32_t key) override {
    ++closes;
    // The values are kept as they were at the close, because the proxy may take a new handle and
    // id later. The signed ones are stored as unsigned and compared after the same cast.
    closed_with[0] = handle;
    closed_with[1] = static_cast<uint32_t>(id);
    closed_with[2] = static_cast<uint32_t>(key);
    return true;
  }
  int closes = 0;
  uint32_t closed_with[3] = {};
};

// The reference the host or client holds on a runner, counted like the others.
void HoldRunner(TaskRunnerRef& slot, FuzzRunner* runner) {
  // Each slot filled here must be emptied by DropRunner: the count tells the runner's destructor
  // whether its owner still holds it, and only a count back at 0 passes there.
  ++runner->harness_refs;
  slot = TaskRunnerRef(runner);
}

void DropRunner(TaskRunnerRef& slot) {
  if (auto* runner = static_cast<FuzzRunner*>(slot.get())) {
    // The count goes down before the reference: emptying the slot may destroy the runner at once,
    // and its destructor fails while harness_refs is not 0. An empty slot is left alone, so Finish
    // can pass over slots that DropOwnReference has already emptied.
    --runner->harness_refs;
    slot = TaskRunnerRef();
  }
}

}  // namespace

World::World(int min_log_level) : min_log_level_(min_log_level) {
  // The level and the capture are in place before the service exists, so no proxy can be built,
  // and none destroyed, without its message being judged at this world's level.
  logging::SetMinLogLevel(min_log_level);
  logging::SetLogCapture(&CaptureDestroyMessage, this);
  WatchLocks();
  service_ = new ObservedService(*this);
}

World::~World() {
  // The capture's context is this world; left installed, a later message would be handed a pointer
  // to a destroyed object.
  logging::SetLogCapture(nullptr, nullptr);
}

void World::Register(const Tracked* object) {
  // Filled from Tracked's constructor and emptied from its destructor, so the set holds exactly
  // the tracked objects now alive. Finish compares its size with what the service alone may still
  // hold.
  live_.insert(object);
}

void World::Unregister(const Tracked* object) {
  Check(live_.erase(object) == 1, "a host or client object was destroyed twice");
}

Instance& World::Pending() {
  // pending_ is the serial of the creation under way, set by Create just before it calls the
  // service and put back to -1 on each way out. CreateStub gets no instance from the service and
  // finds its record through it.
  Check(pending_ >= 0, "CreateStub is only called by a creation");
  return instance(pending_);
}

// A client's Stop and the destruction's Stop reach the stub as the same operation. ClientCall
// marks the instance before it calls the sink, and the stub takes the mark here. It is cleared at
// once, so that a second Stop, from a proxy destroyed by a reaction inside the first, counts as
// the destruction's.
bool World::TakeRelayedStop(int serial) {
  if (relayed_stop_ != serial) return false;
  relayed_stop_ = -1;
  return true;
}

void World::EntryPoints() {
  // Static, so that every later call in the same process, from whichever world, is compared with
  // the first pointer ever handed out. This service is not the world's own service_, which the
  // constructor makes.
  static IQuorLongCnnProxyService* const first = RemoteUtil::GetRemoteInstance();
  Check(first != nullptr && RemoteUtil::GetRemoteInstance() == first,
        "GetRemoteInstance hands out one service for the whole process");
  Check(HostUtil::StartHost(), "StartHost answers true");
  Check(RemoteUtil::GetRemoteInstance() == first, "StartHost builds no other service");
}

// Runs one proxy with a null stub through decoded steps. Nothing here touches the world's
// instances or its registry model: the client and the owner are local, and their counters are the
// whole model. Only the destruction message goes through the world.
void World::StubLessProxy(int32_t id, int32_t key,
                          const std::vector<std::pair<uint8_t, uint32_t>>& steps) {
  RefPtr<StubLessClient> client(new StubLessClient(key));
  CountingOwner owner;
  // The handle need not name an instance, since the close goes to the CountingOwner.
  // World::OnClosed would reject it: 0x5100 >> 16 is 0, which gives serial -1.
  uint32_t handle = 0x5100u;
  // With no stub to keep the listener, this is the reference that keeps the proxy alive until the
  // reset below. The owner is passed as a bare pointer and is declared earlier, so it outlives the
  // proxy.
  RefPtr<VLongCnnListener> proxy(
      new CQuorLongCnnInstanceProxy(handle, id, client.get(), nullptr, &owner));
  Check(client->sink.get() != nullptr, "a proxy without a stub still hands the client its sink");
  VLongCnnInstProxy* sink = client->sink.get();
  int expected_events = 0;
  // The close carries the values the proxy holds when it closes.
  bool close_checked = false;
  // Compares a close once, at the first look after it happened. Later steps may still change the
  // model: a disconnect closes with handle 0x5100, then a type 1 with value 7 makes the handle 7,
  // and a second comparison with the recorded 0x5100 would fail.
  const auto check_close = [&] {
    if (close_checked || owner.closes == 0) return;
    close_checked = true;
    Check(owner.closed_with[0] == handle && owner.closed_with[1] == static_cast<uint32_t>(id) &&
              owner.closed_with[2] == static_cast<uint32_t>(key),
          "a close carries the proxy's current handle and id and its key");
  };
  for (const auto& [step, value] : steps) {
    // The low bit of the step's value is the client's next answer: 6 answers false, 7 true. The
    // same value also serves as the step's argument.
    client->answer = (value & 1) != 0;
    // Steps 0 to 7 have a case each and 8 falls to the default, the disconnect; a decoded 13 runs
    // case 4.
    switch (step % 9) {
      case 0: {
        uint32_t kept = value;
        Check(!sink->Exchange(1, 2, 3, &kept) && kept == value,
              "without a stub Exchange answers false and leaves the value alone");
        break;
      }
      case 1:
        Check(!sink->QueryFlag(value, 2), "without a stub QueryFlag answers false");
        break;
      case 2:
        Check(!sink->Stop(value, 2, 3, 4), "without a stub Stop answers false");
        break;
      case 3:
        Check(!sink->Signal(value), "without a stub Signal answers false");
        break;
      case 4: {
        // Types 0 to 5, so the three special ones come up next to three that are plainly relayed.
        // Value 7 gives type 1, and the model's handle and id both become 7.
        const uint32_t type = value % 6;
        const bool answer = proxy->OnStateChanged(value, static_cast<int32_t>(value), type);
        ++expected_events;
        Check(answer == (type == kStateQuery ? client->answer : true),
              "a state change answers true, or the client's OnQuery for type 2");
        // Only a type 1 moves the model's values. The other events pass `value` as their handle
        // too, but the proxy must not take it over; the check at the close would show it if it
        // did.
        if (type == kStateReplaced) {
          handle = value;
          id = static_cast<int32_t>(value);
        }
        break;
      }
      case 5:
        Check(proxy->OnQuery(value, id) == client->answer, "OnQuery answers the client's answer");
        ++expected_events;
        break;
      case 6:
        Check(proxy->OnCall1(value, id, value) == client->answer, "OnCall1 answers the client's");
        ++expected_events;
        break;
      case 7: {
        uint32_t inout = 0;
        Check(proxy->OnCall2(value, id, value, &inout) == client->answer && inout == value + 1,
              "OnCall2 answers the client's answer and hands back what it wrote");
        ++expected_events;
        break;
      }
      default:
        // Not relayed to the client, so expected_events stays. The step may come several times;
        // only the first may reach the owner, which the check on owner.closes after each step
        // holds it to.
        Check(proxy->OnDisconnectLongCnn(), "OnDisconnectLongCnn answers true");
        break;
    }
    Check(client->events == expected_events, "every event reaches the client once");
    Check(owner.closes <= 1, "the owner hears of a proxy at most once");
    check_close();
  }
  proxy.reset();
  // There is no stub whose Stop would take the message, so it is taken here; left pending it would
  // fail the next CheckQuiet.
  Check(TakeDestroyMessage() == LogsDestruction(),
        "a destruction builds its message at minimum level 0 or below, and none above");
  Check(owner.closes == 1, "by its destruction the owner has heard of the proxy once");
  // Needed again after the loop for a proxy that no step closed: its destruction is then what told
  // the owner.
  check_close();
  Check(client->HasOneRef(), "the proxy gave back its reference to the client");
  uint32_t kept = 9;
  // The same calls answered false while the proxy lived, because it had no stub. True shows that
  // the sink was unbound and no longer reaches the destroyed proxy; `kept` still being 9 shows
  // that Exchange wrote nothing.
  Check(sink->Exchange(1, 2, 3, &kept) && kept == 9 && sink->QueryFlag(1, 2) &&
            sink->Stop(1, 2, 3, 4) && sink->Signal(5),
        "a sink that outlived its proxy answers true by itself");
  Check(sink->HasOneRef(), "only the client holds the sink of a destroyed proxy");
}

// Answers whether a message was pending and uses up one. Callers compare the result with
// LogsDestruction(), so both a missing message and one too many are caught.
bool World::TakeDestroyMessage() {
  if (destroy_messages_ == 0) return false;
  --destroy_messages_;
  return true;
}

FuzzRunner* World::Runner(int index) {
  // A negative index stands for a creation without a runner. Otherwise the runner is made on first
  // use, with the world's own reference. A runner still alive after DropOwnReference is handed out
  // again without taking that reference back.
  if (index < 0) return nullptr;
  if (runners_[index] == nullptr) {
    runners_[index] = new FuzzRunner(*this, index);
    HoldRunner(held_runners_[index], runners_[index]);
  }
  return runners_[index];
}

FuzzStub* World::MakeStub(Instance& record, bool host_keeps) {
  auto* stub = new FuzzStub(*this, record.serial);
  // A plain pointer, which the stub's destructor sets back to null; a null record.stub therefore
  // means that the stub is gone or was never made. Only held_stub owns it. When the host keeps
  // nothing, the reference CreateStub adds next is the stub's first.
  record.stub = stub;
  if (host_keeps) record.held_stub = Held<FuzzStub>(stub);
  return stub;
}

void World::CheckQuiet() {
  // Valid only between operations: inside a destruction the message is rightly pending until Stop
  // arrives.
  Check(destroy_messages_ == 0, "every destruction message is followed by the stub's Stop");
  CheckRegistry();
}

void World::CheckRegistry() {
  if (service_ == nullptr) return;
  // The entries filed under each id, each found by the table's own search, and a table no larger
  // than the most entries it held at once need.
  if (const char* differs = RegistryDiffers(*service_, registry_)) Fail(differs);
}

void World::OnClosed(uint32_t handle, int32_t id, int32_t key) {
  // The upper 16 bits of a handle are the serial plus one: 0x00030001 gives 3 - 1 = 2, and an
  // upper half of 0 gives -1, which names no instance. The low bits do not matter here, so a
  // replaced handle still finds its record.
  const int serial = static_cast<int>(handle >> 16) - 1;
  Check(serial >= 0 && serial < instance_count(), "a close notification names a proxy");
  Instance& record = instance(serial);
  Check(record.attach_calls == 1, "only an attached proxy tells its owner it closed");
  Check(record.closes == 0, "the owner hears of each proxy at most once");
  Check(handle == record.handle && id == record.id && key == record.key,
        "a close carries the proxy's current handle and id and its key");
  // A close comes either from a disconnect or a type 4, with the proxy live, or from the
  // destruction, when FuzzStub::Detached has already moved the phase to kDetached. The phases
  // between them are refused.
  Check(record.phase == Phase::kLive || record.phase == Phase::kDetached,
        "at destruction the owner hears only after Stop and DetachListener");
  Check(record.stub != nullptr && record.client != nullptr,
        "the owner hears before the stub and the client are released");
  ++record.closes;
  // Removal goes by the client's key while Create files by the id. A proxy with id 5 and key 9
  // asks for the entry under 9 to go, not for the one under 5.
  registry_.Remove(key);
}

void World::React(int serial, Reaction reaction) {
  // Runs inside a callback, when the stub, the client or its sink may already be gone; a reaction
  // whose object is missing does nothing. The callers set the stored reaction to kNone before they
  // pass it on, so a nested call does not run it a second time.
  Instance& record = instance(serial);
  switch (reaction) {
    case Reaction::kLetGo:
      // Goes straight to the stub and not through World::LetGo, whose checks want the proxy
      // destroyed at once; inside a relay it need only be gone by the relay's end.
      if (record.stub != nullptr && record.stub_holds_listener) record.stub->LetGo();
      break;
    case Reaction::kDisconnect:
      if (record.stub != nullptr && record.stub_holds_listener) {
        Check(record.stub->listener()->OnDisconnectLongCnn(), "OnDisconnectLongCnn answers true");
      }
      break;
    case Reaction::kStateDisconnect:
      if (record.stub != nullptr && record.stub_holds_listener) {
        // Noted just before the event, so that FuzzClient::OnCall can tell that the owner had
        // heard nothing new by the time the type 4 arrived.
        record.closes_before_event = record.closes;
        Check(record.stub->listener()->OnStateChanged(record.handle, record.id, kStateDisconnected),
              "a state change of type 4 answers true");
      }
      break;
    case Reaction::kDropSink:
      if (record.client != nullptr && record.client_holds_sink) record.client->DropSink();
      break;
    case Reaction::kClientExchange:
      ClientCall(serial, 0, 7, 8, 9, 10, false);
      break;
    case Reaction::kDropOwnRefs:
      // From here on the module's own references must carry both objects through the rest of the
      // call.
      record.held_stub.reset();
      record.held_client.reset();
      break;
    case Reaction::kNone:
      break;
  }
}

// --- set-up and requests ---------------------------------------------------------------------

void World::MakeServiceStub(int index, bool accepts, bool yields, bool keeps_stubs) {
  // An existing stub is only re-configured, also while it is installed, so its answers can change
  // between calls. Its host reference is taken when it is made and is not renewed here after
  // DropOwnReference gave it up.
  FuzzServiceStub* stub = service_stubs_[index];
  if (stub == nullptr) {
    stub = service_stubs_[index] = new FuzzServiceStub(*this, index);
    held_service_stubs_[index] = Held<FuzzServiceStub>(stub);
  }
  stub->accepts_listener = accepts;
  stub->yields_stubs = yields;
  stub->host_keeps_stubs = keeps_stubs;
}

void World::SetServiceStub(int index) {
  if (service_ == nullptr) return;
  // A negative index installs null, which the service must accept as well. An index whose stub was
  // never made or is gone changes nothing.
  FuzzServiceStub* stub = index < 0 ? nullptr : service_stubs_[index];
  if (index >= 0 && stub == nullptr) return;
  Check(service_->SetServiceStub(stub), "SetServiceStub answers true");
  installed_service_stub_ = index;
}

void World::SawRequestListener(FuzzServiceStub& stub, VLongCnnRequestListener* listener) {
  Check(listener != nullptr, "SetRequestListener carries the service's listener");
  if (request_sink_ == nullptr) request_sink_ = listener;
  Check(listener == request_sink_, "the service hands over the same listener every time");
  // Counted on entry, before the stub refuses or throws, which is why RegisterRequestCallback
  // expects exactly one more call in its catch blocks too.
  ++set_listener_calls_;
  last_set_listener_stub_ = stub.index();
}

void World::RegisterRequestCallback(int index, bool answer, bool re_registers, int fail_at,
                                    bool listener_throws) {
  if (service_ == nullptr) return;
  FuzzRequestCallback* callback = nullptr;
  if (index >= 0) {
    callback = callbacks_[index];
    if (callback == nullptr) {
      callback = callbacks_[index] = new FuzzRequestCallback(*this, index);
      held_callbacks_[index] = Held<FuzzRequestCallback>(callback);
    }
    callback->answer = answer;
    callback->re_registers = re_registers;
  }
  const int calls_before = set_listener_calls_;
  // Read before the call, as the stub the service will ask. A throw is planned only when there is
  // one; otherwise no flag is left behind for a later registration.
  const int installed = installed_service_stub_;
  if (listener_throws && installed >= 0) service_stubs_[installed]->throws_on_listener = true;
  bool accepted = false;
  FailAllocation(fail_at);
  try {
    accepted = service_->RegisterRequestCallback(0xfeedu, callback);
  } catch (const Thrown&) {
    AllocationFailed();
    // Nothing changes: no callback is stored, an earlier one stays.
    Check(installed >= 0 && set_listener_calls_ == calls_before + 1,
          "only the service stub's SetRequestListener throws from a registration");
    // The model's registered callback is not touched on this path, so the next Request still
    // expects the earlier one to be reached.
    return;
  } catch (const std::bad_alloc&) {
    Check(AllocationFailed(), "only the failed allocation throws");
    // The table's entry could not be made: nothing is stored, an earlier callback stays.
    Check(installed >= 0 && set_listener_calls_ == calls_before + 1,
          "a registration allocates only after the listener was handed over");
    return;
  }
  AllocationFailed();
  if (installed < 0) {
    Check(!accepted, "RegisterRequestCallback answers false without a service stub");
    Check(set_listener_calls_ == calls_before, "without a service stub nothing is called");
    return;
  }
  Check(set_listener_calls_ == calls_before + 1 && last_set_listener_stub_ == installed,
        "every registration hands the listener to the installed service stub");
  // The stub may have been re-configured since; the answer is the one it gave.
  Check(accepted == service_stubs_[installed]->accepts_listener,
        "RegisterRequestCallback answers what the service stub answered");
  // A refusal leaves the earlier callback in the model. An accepted null has index -1: it replaces
  // the earlier one, and requests then reach nobody.
  if (accepted) {
    callback_registered_ = true;
    registered_callback_ = index;
  }
}

void World::Delivered(int callback, LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c) {
  // FuzzRequestCallback::OnCall records here before it re-registers or throws, so Request can
  // check the arrival even when no answer comes back.
  ++deliveries_;
  last_delivery_callback_ = callback;
  last_guid_ = guid;
  last_request_[0] = a;
  last_request_[1] = b;
  last_request_[2] = c;
}

void World::ReRegisterFrom(int callback) {
  // Callback 0 hands over to callback 1, any other registers null. The new registration has
  // re_registers false, so callback 1 does not re-register in its turn.
  RegisterRequestCallback(callback == 0 ? 1 : -1, true, false, 0);
}

void World::Request(int from, LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c, bool aux,
                    bool callback_throws) {
  FuzzServiceStub* stub = service_stubs_[from];
  if (stub == nullptr || stub->listener() == nullptr) return;
  // Keeps the stub alive until the request has returned, whatever is dropped from inside the
  // callback.
  const Held<FuzzServiceStub> self(stub);
  const int deliveries_before = deliveries_;
  if (aux) {
    Check(stub->listener()->OnRequestAux(a, b, c), "OnRequestAux answers true");
    Check(deliveries_ == deliveries_before, "OnRequestAux reaches no callback");
    return;
  }
  // Target and expected answer are read before the call, because the callback may re-register from
  // inside it and lose its last reference. With callback 1 registered the answer is its own; with
  // none it is false; with the service destroyed it is true.
  const int target = service_ != nullptr && callback_registered_ ? registered_callback_ : -1;
  const bool expected = target >= 0 ? callbacks_[target]->answer : service_ == nullptr;
  if (callback_throws && target >= 0) callbacks_[target]->throws = true;
  bool answer = false;
  try {
    answer = stub->listener()->OnRequest(guid, a, b, c);
  } catch (const Thrown&) {
    // Passed on to the host; the callback stays registered.
    Check(target >= 0 && deliveries_ == deliveries_before + 1,
          "only the registered callback throws from a request, after it received it");
    return;
  }
  if (target < 0) {
    Check(answer == expected,
          "a request answers false with no callback registered, true once the service is gone");
    Check(deliveries_ == deliveries_before, "a request with no callback reaches nobody");
    return;
  }
  Check(answer == expected, "a request answers what the callback answered");
  Check(deliveries_ == deliveries_before + 1 && last_delivery_callback_ == target,
        "a request reaches the registered callback once");
  Check(std::memcmp(&last_guid_, &guid, sizeof(guid)) == 0 && last_request_[0] == a &&
            last_request_[1] == b && last_request_[2] == c,
        "a request reaches the callback with its own identifier and values");
}

// --- creation --------------------------------------------------------------------------------

void World::Create(Instance setup, bool probed, uint32_t stub_arg, bool callback_null,
                   int runner_index, int fail_at) {
  // Plans the creation in a new record, runs it, then sorts the outcome: allocation failure,
  // planned throw, nothing built, or a filed proxy. The callbacks check their own order against
  // the same record while the call runs, so its fields must be complete before the service is
  // called.
  if (service_ == nullptr) return;
  Instance& record = instances_.emplace_back(std::move(setup));
  record.serial = instance_count() - 1;
  record.handle = HandleOf(record.serial, 0);
  // A client that writes no key leaves the 0 the proxy passed in, so 0 is the key its close must
  // carry.
  record.key = record.writes_key ? record.key_written : 0;
  // A probed creation must give CreateStub 0 instead of its own value; an ordinary one passes
  // stub_arg through.
  record.expected_stub_arg = probed ? 0 : stub_arg;
  record.runner = Runner(runner_index);
  if (!callback_null) {
    record.client = new FuzzClient(*this, record.serial);
    record.held_client = Held<FuzzClient>(record.client);
  }
  const int32_t id = record.id;
  FuzzServiceStub* installed =
      installed_service_stub_ >= 0 ? service_stubs_[installed_service_stub_] : nullptr;
  const bool yields = installed != nullptr && installed->yields_stubs;
  // Copied because a callout sets throws_at back to kNone as it throws. Comparing the copy with
  // the field afterwards tells whether the planned callout was the one reached.
  const Callout throws = record.throws_at;

  pending_ = record.serial;
  // Made before the runner's failure is armed, so it takes no part in the count. An even stub_arg
  // then fails the second copy counted, an odd one the third: 6 gives 2 + 0, 7 gives 2 + 1.
  const TaskRunnerRef runner(record.runner);
  const int locks_before = LocksTaken();
  bool answer = false;
  bool thrown = false;
  // The caller's own copy into the argument is the runner's first; the module's two follow.
  FailRunnerCopy(throws == Callout::kRunnerCopy ? 2 + (stub_arg & 1) : 0);
  FailAllocation(fail_at);
  try {
    const ShiftedAllocations shifted(record.allocation_steps);
    // The probed form gets stub_arg and its complement, which are never both 0, so the two
    // arguments can be told apart from each other and at least one from the 0 that must be sent
    // on.
    answer = probed ? service_->CreateProbedInstance(record.handle, stub_arg, ~stub_arg,
                                                     record.client, id, runner)
                    : service_->CreateInstance(record.handle, stub_arg, id, record.client, runner);
  } catch (const std::bad_alloc&) {
    pending_ = -1;
    RunnerCopyFailed();
    record.throws_at = Callout::kNone;
    Check(AllocationFailed(), "only the failed allocation throws");
    // Everything the module allocates for a creation comes before the proxy is built.
    Check(record.set_inst_proxy_calls == 0 && record.attach_calls == 0,
          "an allocation failure leaves no proxy built, attached or handed out");
    Check(LocksTaken() == locks_before, "nothing is filed when an allocation fails");
    return;
  } catch (const Thrown&) {
    thrown = true;
  }
  AllocationFailed();
  const bool runner_copy_thrown = RunnerCopyFailed();
  pending_ = -1;
  if (thrown) {
    CreationThrew(record, throws, runner_copy_thrown, locks_before);
    return;
  }
  // A callout planned to throw that this creation never reached (no probe, no stub, no runner)
  // throws nowhere else.
  record.throws_at = Callout::kNone;

  if (installed == nullptr || callback_null) {
    Check(!answer, "a creation without a service stub or an event callback answers false");
    Check(record.create_stub_calls == 0, "... and asks for no stub");
    return;
  }
  Check(record.create_stub_calls == 1, "a creation asks the service stub for one stub");
  // Without a probe, getting a stub is enough; with one, the stub must also have answered Probe
  // with true.
  const bool builds = yields && (!probed || record.probe_answer);
  Check(record.probe_calls == (probed && yields ? 1 : 0),
        "only a probed creation that got a stub asks Probe, once");
  if (!builds) {
    Check(!answer, "a creation that builds nothing answers false");
    Check(record.set_inst_proxy_calls == 0 && record.attach_calls == 0,
          "a creation that builds nothing calls the client and the stub nothing more");
    return;
  }
  // Reached only when nothing threw. A planned throw may stay unused in two cases: a Probe throw
  // on an unprobed creation, and a runner copy throw without a runner.
  Check(throws == Callout::kNone || (throws == Callout::kProbe && !probed) ||
            (throws == Callout::kRunnerCopy && record.runner == nullptr),
        "a callout that was to throw was reached and did not");
  Check(answer, "a creation that built, attached and filed a proxy answers true");
  Check(record.attach_calls == 1, "the new proxy is attached to its stub");
  // At least one, not exactly one: a disconnect run as a reaction inside AttachListener takes the
  // lock once more for its close.
  Check(LocksTaken() >= locks_before + 1, "a creation files its proxy under the registry's lock");
  record.built = true;
  // Filed under the id the creation was given. The model follows only now because the module files
  // after AttachListener, and a creation that throws there must leave no entry.
  registry_.File(id, record.proxy);
  if (!record.attach_keeps) {
    // Nobody has held the proxy since AttachListener returned: the creation left it alone, and the
    // host takes its reference now.
    Check(record.phase == Phase::kLive && record.closes == 0 && record.stub != nullptr,
          "a creation that succeeded leaves its proxy alive, also when its stub kept no reference");
    record.stub->TakeReference();
  }
}

void World::CreationThrew(Instance& record, Callout throws, bool runner_copy_thrown,
                          int locks_before) {
  if (throws == Callout::kRunnerCopy) {
    Check(runner_copy_thrown, "only the runner's copy throws");
    // The runner's copy does not go through ThrowIf, so nothing else has cleared the plan. Left
    // set, it would still stand in the record after this creation.
    record.throws_at = Callout::kNone;
  } else {
    Check(throws != Callout::kNone && record.throws_at == Callout::kNone,
          "only the callout planned to throw throws");
  }
  if (throws == Callout::kAttachListener) {
    // Built and attached, not filed: a proxy like any other, which the stub owns; or, if the stub
    // kept no reference, one that the creation ended on its way out.
    Check(record.attach_calls == 1, "AttachListener threw after the proxy was attached");
    // Marked built although it was never filed: Finish then demands one close and a destruction
    // from it as from any other, and DestroyService waits for its close.
    record.built = true;
    if (!record.attach_keeps) {
      Check(record.phase == Phase::kDetached && record.closes == 1,
            "a proxy that nobody referenced when AttachListener threw was ended, closing once");
    }
    return;
  }
  // Every callout before the attachment: nothing built, attached or filed, every reference given
  // back.
  Check(record.attach_calls == 0, "a creation that threw before the attachment attached nothing");
  Check(LocksTaken() == locks_before, "a creation that threw before the attachment filed nothing");
  // A null pointer means the stub was never made or is already destroyed. If it lives, the host's
  // reference must be the only one left. The client is held to the same rule next.
  Check(record.stub == nullptr || (record.held_stub && record.stub->HasOneRef()),
        "a creation that threw gave back every reference to the stub");
  Check(record.client == nullptr || (record.held_client && record.client->HasOneRef()),
        "a creation that threw gave back every reference to the event callback");
  if (throws == Callout::kSetInstProxy || throws == Callout::kGetKey) {
    Check(record.set_inst_proxy_calls == 1, "the proxy's construction threw");
    // A sink the client kept answers by itself now and reaches nobody.
    record.phase = Phase::kAbandoned;
    // The phase is set first because ClientCall reads it to decide what to expect: a true answer
    // and nothing in the stub's log. If the client kept no sink the call does nothing.
    ClientCall(record.serial, 0, 1, 2, 3, 4, false);
  } else {
    Check(record.set_inst_proxy_calls == 0, "the callouts before the proxy built none");
  }
}

// Fills the table with ids that share a home slot. Each key equals its id, so closing one of these
// proxies removes its own entry. Members must stay within FamilyId's 0 to 255. The registry is
// compared after each creation, so a fault shows at the filing that caused it.
void World::CreateMany(int family, uint32_t first, uint32_t count) {
  for (uint32_t member = first; member < first + count; ++member) {
    Instance setup;
    setup.id = FamilyId(family, member);
    setup.key_written = setup.id;
    setup.allocation_steps = static_cast<int>(member % 4);
    Create(std::move(setup), false, member, false, -1, 0);
    CheckRegistry();
  }
}

// --- the instance's traffic ------------------------------------------------------------------

void World::FireEvent(int serial, uint32_t kind, uint32_t handle, int32_t id, uint32_t type,
                      uint32_t value, bool null_pointer, bool client_throws) {
  Instance& record = instance(serial);
  if (record.stub == nullptr || !record.stub_holds_listener) return;
  Check(record.client != nullptr, "a proxy's event callback lives as long as the proxy");
  // A reaction may let the proxy go and with it the stub's last other reference; this one keeps
  // the stub alive until the checks are done.
  const Held<FuzzStub> host_holds(record.stub);
  VLongCnnListener* listener = record.stub->listener();
  // The place in the log where this event must arrive. Reactions may add more behind it: with 3
  // entries before, the event is entry 3 and a nested type 4 is entry 4, so the size alone proves
  // nothing.
  const std::size_t seen = record.client_log.size();
  const int closes_before = record.closes;
  record.closes_before_event = closes_before;
  // The client clears on_event before it runs the reaction, so the checks below need this copy.
  const Reaction reaction = record.on_event;
  // Every event but a disconnect reaches the client, which may throw from it.
  const bool throws = client_throws && kind < 4;
  if (throws) record.throws_at = Callout::kEvent;
  bool answer = false;
  bool thrown = false;
  Call expected{};
  try {
    answer = FireOne(record, listener, kind, handle, id, type, value, null_pointer, expected);
  } catch (const Thrown&) {
    thrown = true;
    Check(throws && record.throws_at == Callout::kNone, "only the client's relay throws");
    // FireOne clears this after the listener returns, a step the exception skipped.
    record.replacing = false;
  }
  Check(thrown == throws, "a client's relay that was to throw was reached");
  if (kind == 4) {
    Check(answer, "OnDisconnectLongCnn answers true");
    // One, also when the proxy had closed before this disconnect: a repeated disconnect must not
    // be reported again.
    Check(record.closes == 1, "after a disconnect the owner has heard of the proxy");
    Check(record.client_log.size() == seen, "a disconnect is not relayed to the client");
    return;
  }
  Check(record.client_log.size() > seen && record.client_log[seen] == expected,
        "an event reaches the client first, with its values and pointer unchanged");
  if (reaction == Reaction::kLetGo) {
    Check(record.phase == Phase::kDetached,
          "a proxy that its host let go of inside a relay is destroyed by the relay's end");
  }
  if (thrown) {
    // The proxy as before the event: a type 4 did not close it, unless the client's own reaction
    // asked for that.
    if (kind == 0 && type == kStateDisconnected && reaction == Reaction::kNone) {
      Check(record.closes == closes_before, "a type 4 whose relay threw tells the owner nothing");
    }
    // A reaction runs before the client throws, so a close it asked for stands even though the
    // event itself failed.
    Check(record.closes <= 1, "the owner hears of each proxy at most once");
    return;
  }
  if (kind == 0 && type == kStateDisconnected) {
    Check(record.closes == 1, "after a state change of type 4 the owner has heard of the proxy");
  } else if (record.closes != closes_before) {
    // Only a reaction of the client can have closed it: a disconnect it asked for.
    Check(record.closes == 1, "the owner hears of each proxy at most once");
  }
}

// One event, its expected arrival at the client in `expected` before it is fired, and its answer
// checked unless the client threw.
bool World::FireOne(Instance& record, VLongCnnListener* listener, uint32_t kind, uint32_t handle,
                    int32_t id, uint32_t type, uint32_t value, bool null_pointer, Call& expected) {
  switch (kind) {
    case 0: {
      if (type == kStateReplaced) {
        // The decoded handle is replaced by a fresh one that still names this instance, or
        // OnClosed could not find the record. The next generation keeps it apart from the handle
        // before.
        handle = HandleOf(record.serial, ++record.generation);
        record.replacing = true;
        // Only prepared here. FuzzClient::OnCall moves them into the record as its relay ends, so
        // a close made by a reaction during the relay is still checked against the old handle and
        // id.
        record.new_handle = handle;
        record.new_id = id;
      }
      expected = type == kStateQuery
                     ? Call{2, {handle, static_cast<uint32_t>(id), 0, 0}, nullptr}
                     : Call{1, {handle, static_cast<uint32_t>(id), type, 0}, nullptr};
      const bool query_answer = record.query_answer;
      const bool answer = listener->OnStateChanged(handle, id, type);
      record.replacing = false;
      if (type == kStateQuery) {
        Check(answer == query_answer, "a state change of type 2 answers the client's OnQuery");
      } else {
        Check(answer, "a state change other than type 2 answers true");
      }
      return answer;
    }
    case 1: {
      expected = Call{2, {handle, static_cast<uint32_t>(id), 0, 0}, nullptr};
      const bool query_answer = record.query_answer;
      const bool answer = listener->OnQuery(handle, id);
      Check(answer == query_answer, "OnQuery answers what the client answered");
      return answer;
    }
    case 2: {
      expected = Call{3, {handle, static_cast<uint32_t>(id), value, 0}, nullptr};
      const bool call1_answer = record.call1_answer;
      const bool answer = listener->OnCall1(handle, id, value);
      Check(answer == call1_answer, "OnCall1 answers what the client answered");
      return answer;
    }
    case 3: {
      const bool call2_answer = record.call2_answer;
      const uint32_t call2_writes = record.call2_writes;
      uint32_t inout = value;
      // `value` goes in both as the plain argument and as the starting content of inout; the
      // client must see this very pointer, or null.
      uint32_t* pointer = null_pointer ? nullptr : &inout;
      expected = Call{4, {handle, static_cast<uint32_t>(id), value, 0}, pointer};
      const bool answer = listener->OnCall2(handle, id, value, pointer);
      Check(answer == call2_answer, "OnCall2 answers what the client answered");
      Check(pointer == nullptr || inout == call2_writes,
            "OnCall2 hands back what the client wrote");
      return answer;
    }
    default:
      return listener->OnDisconnectLongCnn();
  }
}

void World::ClientCall(int serial, uint32_t kind, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                       bool null_pointer, bool stub_throws) {
  Instance& record = instance(serial);
  // Without a client holding its sink there is nothing to call. A sink whose proxy is gone is
  // still called, since it must then answer by itself.
  if (record.client == nullptr || !record.client_holds_sink) return;
  const Held<FuzzClient> client_holds(record.client);
  VLongCnnInstProxy* sink = record.client->sink();
  // Read before the call: a reaction inside it can destroy the proxy and move the phase on.
  const bool bound = SinkBound(record.phase);
  const std::size_t reached = record.stub_log.size();
  const bool exchange_answer = record.exchange_answer;
  // A stub that writes nothing yields 0, not the old value: with d = 10 and exchange_writes false
  // the client's value comes back as 0.
  const uint32_t exchange_result = record.exchange_writes ? record.exchange_output : 0;
  const bool flag = record.flag_writes && record.flag_value;
  // An Exchange with a null pointer is answered false before it gets to the stub, so it must leave
  // no trace in the log.
  const bool reaches = bound && !(kind == 0 && null_pointer);
  const Call expected = kind == 0   ? Call{0, {a, b, c, d}, nullptr}
                        : kind == 1 ? Call{1, {a, b, 0, 0}, nullptr}
                        : kind == 2 ? Call{2, {a, b, 0, 0}, nullptr}
                                    : Call{3, {a, 0, 0, 0}, nullptr};
  const bool throws = stub_throws && reaches;
  // A call made from inside another (a reaction) leaves that one's planned throw to it.
  const Callout enclosing = record.throws_at;
  // Replaced for the length of this call and put back from `enclosing` below. Take an event
  // planned to throw whose reaction is an Exchange: the reaction runs before the event's throw,
  // and without the restoring that throw would be lost.
  record.throws_at = throws ? Callout::kStubRelay : Callout::kNone;
  bool thrown = false;
  uint32_t value = d;
  try {
    switch (kind) {
      case 0: {
        uint32_t* pointer = null_pointer ? nullptr : &value;
        const bool answer = sink->Exchange(a, b, c, pointer);
        if (!bound) {
          Check(answer && value == d, "an unbound sink answers Exchange true and writes nothing");
        } else if (pointer == nullptr) {
          Check(!answer, "Exchange without a value answers false");
        } else {
          Check(answer == exchange_answer && value == exchange_result,
                "Exchange answers the stub's answer and hands back its output, or 0");
        }
        break;
      }
      case 1:
        Check(sink->QueryFlag(a, b) == (!bound || flag),
              "QueryFlag answers the stub's flag, or true when unbound");
        break;
      case 2:
        // Marked only when the sink is bound. With an unbound one no stub would take the mark, and
        // it would stay behind to be mistaken for a client's call at a later destruction.
        if (bound) relayed_stop_ = serial;
        Check(sink->Stop(a, b, c, d), "Stop answers true");
        Check(relayed_stop_ == -1, "a client's Stop through a bound sink reaches the stub");
        break;
      default:
        Check(sink->Signal(a), "Signal answers true");
        break;
    }
  } catch (const Thrown&) {
    // Passed on to the client: the stub's own call threw, and the client's value is as it was.
    thrown = true;
    Check(throws && record.throws_at == Callout::kNone, "only the stub's relayed call throws");
    Check(relayed_stop_ == -1, "a client's Stop through a bound sink reaches the stub");
    Check(value == d, "an Exchange whose stub threw leaves the client's value as it was");
  }
  Check(thrown == throws, "a stub's relayed call that was to throw was reached");
  record.throws_at = enclosing;
  if (reaches) {
    Check(record.stub_log.size() > reached && record.stub_log[reached] == expected,
          "a client call reaches the stub first, with its values");
  } else {
    Check(record.stub_log.size() == reached, "a call the sink answers itself reaches no stub");
  }
}

void World::LetGo(int serial) {
  Instance& record = instance(serial);
  if (record.stub == nullptr || !record.stub_holds_listener) return;
  {
    // The stub is held only inside this block. Letting go destroys the proxy, which may give back
    // the stub's last other reference while LetGo is still running on it. The checks after the
    // block use the record alone.
    const Held<FuzzStub> host_holds(record.stub);
    record.stub->LetGo();
  }
  Check(record.phase == Phase::kDetached && record.stops_at_destruction == 1 &&
            record.detach_calls == 1,
        "the stub's last reference destroys the proxy at once, stopping and detaching it once");
  Check(record.closes == 1, "by its destruction the owner has heard of the proxy");
}

void World::DropSink(int serial) {
  Instance& record = instance(serial);
  if (record.client != nullptr && record.client_holds_sink) record.client->DropSink();
}

void World::DropOwnReference(uint32_t what, int index) {
  switch (what) {
    case 0:
    case 1: {
      // Also keeps the modulo below from dividing by 0. The decoded index wraps onto the existing
      // instances: 7 with three of them picks instance 1.
      if (instance_count() == 0) return;
      Instance& record = instance(index % instance_count());
      (what == 0 ? record.held_stub.reset() : record.held_client.reset());
      // Once the proxy is gone (or was never built) the module holds neither of them.
      if (record.phase == Phase::kBuilding || record.phase == Phase::kDetached ||
          record.phase == Phase::kAbandoned) {
        // The stub's and the client's destructors set these pointers to null. With the proxy gone
        // and the owner's reference just dropped, a pointer still set would mean that somebody
        // else holds the object.
        Check(what == 0 ? record.stub == nullptr || record.held_stub
                        : record.client == nullptr || record.held_client,
              "the module kept a stub or a client after its proxy was gone");
      }
      break;
    }
    case 2:
      held_service_stubs_[index % kServiceStubs].reset();
      break;
    case 3:
      held_callbacks_[index % kRequestCallbacks].reset();
      break;
    default:
      DropRunner(held_runners_[index % kRunners]);
      break;
  }
}

void World::DestroyService() {
  if (service_ == nullptr) return;
  // Allowed only once every proxy has closed.
  for (const Instance& record : instances_) {
    // A proxy that has not closed still has to tell this service, so the operation is skipped
    // instead of leaving it with a deleted owner.
    if (record.built && record.closes == 0) return;
  }
  delete static_cast<IQuorLongCnnProxyService*>(service_);
  service_ = nullptr;
  // The model forgets the stub and callback the service held. Service stubs still alive keep their
  // listener, and Request expects true from it from now on.
  installed_service_stub_ = -1;
  callback_registered_ = false;
  registry_.Clear();
}

void World::Finish() {
  for (Instance& record : instances_) {
    if (record.stub != nullptr && record.stub_holds_listener) {
      // As in LetGo: the stub must survive its own method, although the proxy's end may drop its
      // last other reference.
      const Held<FuzzStub> host_holds(record.stub);
      record.stub->LetGo();
    }
  }
  // A second pass, after every proxy has gone: the sinks dropped here have already lost their
  // proxies, and the owners' references are the last on stubs and clients.
  for (Instance& record : instances_) {
    if (record.client != nullptr && record.client_holds_sink) record.client->DropSink();
    record.held_stub.reset();
    record.held_client.reset();
  }
  for (const Instance& record : instances_) {
    if (record.built) {
      Check(record.closes == 1, "the owner heard of each proxy exactly once");
      Check(record.phase == Phase::kDetached, "every proxy was destroyed");
    }
    Check(record.stub == nullptr && record.client == nullptr,
          "every stub and event callback was destroyed once its proxy was gone");
  }
  // After the stubs, since FuzzStub keeps a reference to its runner as well; any earlier and the
  // check below would find runners still alive.
  for (TaskRunnerRef& runner : held_runners_) DropRunner(runner);
  for (FuzzRunner* runner : runners_) {
    Check(runner == nullptr, "every runner was destroyed once nobody held it");
  }
  for (auto& held : held_service_stubs_) held.reset();
  for (auto& held : held_callbacks_) held.reset();
  // Done while the service still exists, as CheckRegistry compares nothing without it.
  CheckQuiet();

  // Only what the service itself holds is left: its service stub and its request callback.
  std::size_t expected = 0;
  // At most two objects: an installed stub and a registered callback give 2, a stub with null
  // registered gives 1, and a service already destroyed gives 0.
  if (service_ != nullptr) {
    if (installed_service_stub_ >= 0) {
      Check(service_stubs_[installed_service_stub_] != nullptr, "the service holds its stub");
      ++expected;
    }
    if (callback_registered_ && registered_callback_ >= 0) {
      Check(callbacks_[registered_callback_] != nullptr, "the service holds its callback");
      ++expected;
    }
  }
  Check(live_.size() == expected, "nothing but what the service holds is left alive");
  if (service_ != nullptr) {
    delete static_cast<IQuorLongCnnProxyService*>(service_);
    service_ = nullptr;
  }
  // The service held the last references, so deleting it must run the remaining destructors, which
  // empty the set through Unregister.
  Check(live_.empty(), "the service's destruction released what it held");
}

}  // namespace fuzz
