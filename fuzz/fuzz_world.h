// The fuzzer's world: host and client objects that the module calls, a small model of what the
// module must do, and the checks that compare the two.
//
// Every partner object (service stub, stub, request callback, event callback, task runner) is
// registered while it lives and counts the references that the host or client side itself holds
// on it. Each one checks on its way out that it dies once and only after the last of those
// references went. What a partner is told and what it answers is kept in the world, not in the
// partner, so that the model can still read it after the partner is gone.
//
// Rule: a partner that may run a reaction from inside a call holds a reference to itself for the
// length of that call, as a careful host or client does; every fault the fuzzer reports is then
// the module's, never a partner dying under its own feet.
#ifndef FUZZ_FUZZ_WORLD_H_
#define FUZZ_FUZZ_WORLD_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "fuzz/fuzz_checks.h"
#include "proxy/instance_proxy.h"
#include "proxy/proxy_service.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/recording_client.h"

namespace fuzz {

[[noreturn]] void Fail(const char* what);
inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

class World;

// Registration and the host's or client's own reference count, shared by every partner.
class Tracked {
 public:
  explicit Tracked(World& world);
  ~Tracked();
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

  int harness_refs = 0;

 protected:
  World& world_;
};

// A reference that the host or a client holds on one of its own objects.
template <class T>
class Held {
 public:
  Held() = default;
  explicit Held(T* object) : ref_(object) {
    if (object != nullptr) ++object->harness_refs;
  }
  Held(Held&& other) noexcept : ref_(std::move(other.ref_)) {}
  Held& operator=(Held&& other) noexcept {
    Held(std::move(other)).Swap(*this);
    return *this;
  }
  ~Held() { reset(); }

  // The count is lowered before the release, so a destruction that this release causes sees no
  // reference of the harness left.
  void reset() {
    if (T* object = ref_.get()) {
      --object->harness_refs;
      ref_.reset();
    }
  }
  T* get() const { return ref_.get(); }
  explicit operator bool() const { return ref_.get() != nullptr; }

 private:
  void Swap(Held& other) noexcept { ref_.swap(other.ref_); }
  RefPtr<T> ref_;
};

// What a partner does from inside a call it receives, once.
enum class Reaction : uint8_t {
  kNone,
  kLetGo,            // the stub drops its reference to the listener (the proxy's last)
  kDisconnect,       // the stub calls OnDisconnectLongCnn
  kStateDisconnect,  // the stub reports a state change of type 4
  kDropSink,         // the client drops its reference to the sink
  kClientExchange,   // the client calls Exchange through its sink
  kDropOwnRefs,      // host and client drop their own references to the stub and the client
};

// The callout that throws, once, although no exception should cross an interface call: each of
// the table of exceptions at the boundary (docs/exceptions.md) but those of destructors, which end
// the process.
enum class Callout : uint8_t {
  kNone,
  kCreateStub,  // after handing back the stub with its reference
  kProbe,
  kRunnerCopy,      // the module's copy of the client's runner (Base's AddRef)
  kSetInstProxy,    // after the client took the sink, if it keeps it
  kGetKey,          // before the key is written
  kAttachListener,  // after the stub took its reference, or took none
  kEvent,           // the client's relayed event, after it ran its reaction
  kStubRelay,       // the stub's relayed client call, after it ran its reaction
};

// What a throwing partner throws.
struct Thrown {};

// Where a proxy stands in its teardown, as its stub sees it.
enum class Phase : uint8_t {
  kAbandoned,  // its construction was cut short by a throw: never attached, the sink unbound
  kBuilding,   // being built, not yet attached; the sink is bound
  kLive,       // attached; the sink is bound
  kStopping,   // inside the destruction's Stop: the sink is still bound
  kUnbound,    // Stop returned: the sink answers by itself
  kDetaching,  // inside DetachListener
  kDetached,   // DetachListener returned
};

inline bool SinkBound(Phase phase) {
  return phase == Phase::kBuilding || phase == Phase::kLive || phase == Phase::kStopping;
}

// One call that reached a stub or a client: its kind, its values and its pointer argument.
struct Call {
  uint32_t kind;
  uint32_t values[4];
  const void* pointer;
};

bool operator==(const Call& a, const Call& b);

class FuzzStub;
class FuzzClient;
class FuzzServiceStub;
class FuzzRequestCallback;
class FuzzRunner;

// One creation and, when it built one, its instance proxy: what the model expects and what the
// stub and the client saw.
struct Instance {
  int serial = 0;
  uint32_t handle = 0;
  int32_t id = 0;
  int32_t key = 0;  // what the proxy must report: the key GetKey wrote, or 0
  uint16_t generation = 0;
  // A state change of type 1 being relayed: the values the proxy takes once the client returns.
  bool replacing = false;
  uint32_t new_handle = 0;
  int32_t new_id = 0;
  uint32_t expected_stub_arg = 0;
  bool built = false;
  int closes = 0;               // close notifications the owner received for this proxy
  int closes_before_event = 0;  // ... when the event being relayed was fired
  Phase phase = Phase::kBuilding;
  CQuorLongCnnInstanceProxy* proxy = nullptr;  // the proxy as attached; compared, never followed
  base::TaskRunner* runner = nullptr;

  // The partners, while they live, and the host's and client's own references to them.
  FuzzStub* stub = nullptr;
  FuzzClient* client = nullptr;
  Held<FuzzStub> held_stub;
  Held<FuzzClient> held_client;

  // How the stub answers.
  bool probe_answer = true;
  bool exchange_answer = true;
  bool exchange_writes = true;
  uint32_t exchange_output = 0;
  bool flag_writes = true;
  bool flag_value = true;
  // How the client answers.
  bool keeps_sink = true;
  bool writes_key = true;
  int32_t key_written = 0;
  bool query_answer = true;
  bool call1_answer = true;
  bool call2_answer = true;
  uint32_t call2_writes = 0;

  // Thrown once, at the named callout; the stub keeps the listener it is attached with, or not:
  // then, if its AttachListener throws, it never takes one, and if it returns, the host takes its
  // reference once the creation has returned (until then the proxy lives with nobody holding it).
  Callout throws_at = Callout::kNone;
  bool attach_keeps = true;
  // The 16-byte steps by which the creation's allocations are shifted (fuzz_allocation.h): the
  // proxy's block is placed at every offset inside its allocation.
  int allocation_steps = 0;

  // Reactions, each run once, at the named call.
  Reaction on_set_inst_proxy = Reaction::kNone;
  Reaction on_attach = Reaction::kNone;
  Reaction on_event = Reaction::kNone;       // in the client's relayed event
  Reaction on_stub_relay = Reaction::kNone;  // in the stub's relayed client call
  bool exchange_on_stop = false;             // client calls Exchange inside the destruction's Stop
  bool exchange_on_detach = false;           // ... and inside DetachListener

  // What reached the stub (relayed client calls) and the client (relayed events), in order.
  std::vector<Call> stub_log;
  std::vector<Call> client_log;
  int create_stub_calls = 0;
  int probe_calls = 0;
  int set_inst_proxy_calls = 0;
  int get_key_calls = 0;
  int attach_calls = 0;
  int stops_at_destruction = 0;
  int detach_calls = 0;
  bool stub_holds_listener = false;
  bool client_holds_sink = false;
};

// The service under test: the module's own, watched at its owner operation.
class ObservedService : public CQuorLongCnnProxyService {
 public:
  explicit ObservedService(World& world) : world_(world) {}
  bool OnInstanceProxyClosed(uint32_t handle, int32_t id, int32_t key) override;

 private:
  World& world_;
};

// The host's stub: the kit's FakeStub, whose OnCall checks each call against the model, runs the
// instance's reactions and throws, and answers what the instance says.
class FuzzStub : public quorlongcnn_testing::FakeStub, public Tracked {
 public:
  FuzzStub(World& world, int serial);
  ~FuzzStub() override;

  void LetGo();
  // The reference to the listener that AttachListener kept none of, taken now.
  void TakeReference();

 private:
  void OnCall(quorlongcnn_testing::StubCall& call) override;
  void Attached(const quorlongcnn_testing::StubCall& call);
  void Detached(const quorlongcnn_testing::StubCall& call);
  void Stopped(const quorlongcnn_testing::StubCall& call);
  Instance& Record();
  void Relayed(uint32_t kind, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  void React(Reaction reaction);
  void ThrowIf(Callout callout);

  int serial_;
  VLongCnnListener* unreferenced_ = nullptr;  // attached with, no reference kept
  TaskRunnerRef runner_;                      // a host keeps the runner its stub was attached with
};

// The client's event callback: the kit's RecordingEvtCallback, whose OnCall checks each call
// against the model, runs the instance's reactions and throws, and answers what the instance says.
class FuzzClient : public quorlongcnn_testing::RecordingEvtCallback, public Tracked {
 public:
  FuzzClient(World& world, int serial);
  ~FuzzClient() override;

  VLongCnnInstProxy* sink() const { return instance(); }
  void DropSink();

 private:
  void OnCall(quorlongcnn_testing::ClientCall& call) override;
  void Handed(const quorlongcnn_testing::ClientCall& call);
  void Asked(quorlongcnn_testing::ClientCall& call);
  Instance& Record();
  void Saw(uint32_t kind, uint32_t a, int32_t b, uint32_t c, uint32_t* pointer);
  void React(Reaction reaction);
  void ThrowIf(Callout callout);

  int serial_;
};

class FuzzServiceStub : public VLongCnnServiceStub, public Tracked {
 public:
  FuzzServiceStub(World& world, int index) : Tracked(world), index_(index) {}
  ~FuzzServiceStub() override;

  bool accepts_listener = true;
  bool yields_stubs = true;
  bool host_keeps_stubs = true;
  bool throws_on_listener = false;  // once, before it keeps the listener

  bool SetRequestListener(VLongCnnRequestListener* listener) override;
  bool CreateStub(uint32_t handle, uint32_t value, VLongCnnStub** stub) override;

  VLongCnnRequestListener* listener() const { return listener_.get(); }
  int index() const { return index_; }

 private:
  int index_;
  RefPtr<VLongCnnRequestListener> listener_;
};

// The client's request callback: the kit's RecordingRequestCallback (whose `answer` it answers),
// whose OnCall tells the world of the request and runs its re-registration and throw.
class FuzzRequestCallback : public quorlongcnn_testing::RecordingRequestCallback, public Tracked {
 public:
  FuzzRequestCallback(World& world, int index)
      : RecordingRequestCallback({}, nullptr), Tracked(world), index_(index) {}
  ~FuzzRequestCallback() override;

  // Registers the world's other callback (or null) from inside the request, once.
  bool re_registers = false;
  bool throws = false;  // once, after it saw the request

  int index() const { return index_; }

 private:
  void OnCall(quorlongcnn_testing::RequestCall& call) override;

  int index_;
};

class FuzzRunner : public base::TaskRunner, public Tracked {
 public:
  FuzzRunner(World& world, int index) : Tracked(world), index_(index) {}
  ~FuzzRunner() override;

 private:
  int index_;
};

// Holds the host's and the clients' side of one input, and the model.
class World {
 public:
  static constexpr int kServiceStubs = 2;
  static constexpr int kRequestCallbacks = 2;
  static constexpr int kRunners = 2;

  explicit World(int min_log_level);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Operations by the host, the clients and the module, each checked against the model.
  void MakeServiceStub(int index, bool accepts, bool yields, bool keeps_stubs);
  void SetServiceStub(int index);  // -1: null
  // `fail_at`: the module's allocation that fails during the call, counted from 1; 0 none.
  void RegisterRequestCallback(int index, bool answer, bool re_registers, int fail_at = 0,
                               bool listener_throws = false);  // -1: null
  void Request(int from, LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c, bool aux,
               bool callback_throws);
  // `setup` carries the id, the answers and the reactions of the instance to create.
  void Create(Instance setup, bool probed, uint32_t stub_arg, bool callback_null, int runner,
              int fail_at);
  // `count` plain creations under the ids of one family, each checked: the registry grows under
  // them several times.
  void CreateMany(int family, uint32_t first, uint32_t count);
  // The module's entry points: one service for the whole process, and a start-up that does nothing.
  void EntryPoints();
  // A proxy built without a stub, as the creation path never builds one, driven by `steps` (each
  // a client call or an event, encoded as one byte and a value), then released.
  void StubLessProxy(int32_t id, int32_t key,
                     const std::vector<std::pair<uint8_t, uint32_t>>& steps);
  void FireEvent(int serial, uint32_t kind, uint32_t handle, int32_t id, uint32_t type,
                 uint32_t value, bool null_pointer, bool client_throws = false);
  void ClientCall(int serial, uint32_t kind, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                  bool null_pointer, bool stub_throws = false);
  void LetGo(int serial);
  void DropSink(int serial);
  void DropOwnReference(uint32_t what, int index);
  void DestroyService();
  // Gives back everything the host and the clients hold and checks that only what the service
  // holds is left; then destroys the service and checks that nothing is.
  void Finish();
  // After every top-level operation.
  void CheckQuiet();

  int instance_count() const { return static_cast<int>(instances_.size()); }
  Instance& instance(int serial) { return instances_[static_cast<std::size_t>(serial)]; }

  // Called by the partners, the logging facility and the service.
  void Register(const Tracked* object);
  void Unregister(const Tracked* object);
  void OnClosed(uint32_t handle, int32_t id, int32_t key);
  void OnDestroyMessage() { ++destroy_messages_; }
  bool TakeDestroyMessage();
  bool LogsDestruction() const { return min_log_level_ <= 0; }
  // True once, for the stub's Stop that a client's Stop relays.
  bool TakeRelayedStop(int serial);
  void React(int serial, Reaction reaction);
  Instance& Pending();
  FuzzStub* MakeStub(Instance& instance, bool host_keeps);
  void SawRequestListener(FuzzServiceStub& stub, VLongCnnRequestListener* listener);
  void Delivered(int callback, LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c);
  void ReRegisterFrom(int callback);
  void Forget(const FuzzServiceStub& stub) { service_stubs_[stub.index()] = nullptr; }
  void Forget(const FuzzRequestCallback& callback) { callbacks_[callback.index()] = nullptr; }
  void ForgetRunner(int index) { runners_[index] = nullptr; }

  static uint32_t HandleOf(int serial, uint16_t generation) {
    return (static_cast<uint32_t>(serial + 1) << 16) | generation;
  }

 private:
  void CheckRegistry();
  bool FireOne(Instance& record, VLongCnnListener* listener, uint32_t kind, uint32_t handle,
               int32_t id, uint32_t type, uint32_t value, bool null_pointer, Call& expected);
  // What a creation whose callout `throws` threw must leave behind.
  void CreationThrew(Instance& record, Callout throws, bool runner_copy_thrown, int locks_before);
  FuzzRunner* Runner(int index);

  ObservedService* service_ = nullptr;
  int min_log_level_ = 0;
  int relayed_stop_ = -1;
  std::set<const Tracked*> live_;
  std::deque<Instance> instances_;
  int pending_ = -1;
  int destroy_messages_ = 0;
  VLongCnnRequestListener* request_sink_ = nullptr;

  FuzzServiceStub* service_stubs_[kServiceStubs] = {};
  Held<FuzzServiceStub> held_service_stubs_[kServiceStubs];
  int set_listener_calls_ = 0;
  int last_set_listener_stub_ = -1;

  FuzzRequestCallback* callbacks_[kRequestCallbacks] = {};
  Held<FuzzRequestCallback> held_callbacks_[kRequestCallbacks];
  int deliveries_ = 0;
  int last_delivery_callback_ = -1;
  LongCnnGuid last_guid_ = {};
  uint32_t last_request_[3] = {};

  FuzzRunner* runners_[kRunners] = {};
  TaskRunnerRef held_runners_[kRunners];

  // The model: what the service holds and what its registry must contain.
  int installed_service_stub_ = -1;
  bool callback_registered_ = false;
  int registered_callback_ = -1;                    // -1 with callback_registered_: a null callback
  TableModel<CQuorLongCnnInstanceProxy> registry_;  // the proxy filed under each id
};

}  // namespace fuzz

#endif  // FUZZ_FUZZ_WORLD_H_
