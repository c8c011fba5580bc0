// One operation per side of every measured pair, each a small struct whose Once() is the one
// call a host or a client makes (or its floor), and the list that names them all. The timing
// program and the instruction counter run exactly these, so their figures describe one thing.
//
// Rule: Once() does what a caller does and nothing more. Answers go through Consume, so the
// compiler can neither drop a call nor see through the interface pointers it goes through.
#ifndef BENCH_OPERATIONS_H_
#define BENCH_OPERATIONS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bench/doubles.h"
#include "bench/floor.h"
#include "bench/world.h"

template <class T>
inline void Consume(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

constexpr LongCnnGuid kRequestGuid = {0x1234u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// The measuring loop's own cost, subtracted from every instruction count.
struct EmptyOperation {
  explicit EmptyOperation(BenchWorld& /*world*/) {}
  void Once() { Consume(0); }
};

struct EventOnQueryThroughProxy {
  explicit EventOnQueryThroughProxy(BenchWorld& world)
      : listener(world.relay_stub.LastListener()) {}
  void Once() { Consume(listener->OnQuery(BenchWorld::kHandle, BenchWorld::kRelayInstanceId)); }
  VLongCnnListener* listener;
};

struct EventOnQueryDirect {
  explicit EventOnQueryDirect(BenchWorld& world) : callback(&world.relay_callback) {}
  void Once() { Consume(callback->OnQuery(BenchWorld::kHandle, BenchWorld::kRelayInstanceId)); }
  VLongCnnEvtCallback* callback;
};

struct EventOnCall1ThroughProxy {
  explicit EventOnCall1ThroughProxy(BenchWorld& world)
      : listener(world.relay_stub.LastListener()) {}
  void Once() { Consume(listener->OnCall1(BenchWorld::kHandle, BenchWorld::kRelayInstanceId, 5)); }
  VLongCnnListener* listener;
};

struct EventOnCall1Direct {
  explicit EventOnCall1Direct(BenchWorld& world) : callback(&world.relay_callback) {}
  void Once() { Consume(callback->OnCall1(BenchWorld::kHandle, BenchWorld::kRelayInstanceId, 5)); }
  VLongCnnEvtCallback* callback;
};

struct EventOnCall2ThroughProxy {
  explicit EventOnCall2ThroughProxy(BenchWorld& world)
      : listener(world.relay_stub.LastListener()) {}
  void Once() {
    Consume(listener->OnCall2(BenchWorld::kHandle, BenchWorld::kRelayInstanceId, 5, &value));
    Consume(value);
  }
  VLongCnnListener* listener;
  uint32_t value = 0;
};

struct EventOnCall2Direct {
  explicit EventOnCall2Direct(BenchWorld& world) : callback(&world.relay_callback) {}
  void Once() {
    Consume(callback->OnCall2(BenchWorld::kHandle, BenchWorld::kRelayInstanceId, 5, &value));
    Consume(value);
  }
  VLongCnnEvtCallback* callback;
  uint32_t value = 0;
};

// A state change of the host's own type, which the module only relays (types 1, 2 and 4 it acts
// on).
constexpr uint32_t kHostsOwnStateType = 3;

struct EventOnStateChangedThroughProxy {
  explicit EventOnStateChangedThroughProxy(BenchWorld& world)
      : listener(world.relay_stub.LastListener()) {}
  void Once() {
    Consume(listener->OnStateChanged(BenchWorld::kHandle, BenchWorld::kRelayInstanceId,
                                     kHostsOwnStateType));
  }
  VLongCnnListener* listener;
};

struct EventOnStateChangedDirect {
  explicit EventOnStateChangedDirect(BenchWorld& world) : callback(&world.relay_callback) {}
  void Once() {
    Consume(callback->OnStateChanged(BenchWorld::kHandle, BenchWorld::kRelayInstanceId,
                                     kHostsOwnStateType));
  }
  VLongCnnEvtCallback* callback;
};

struct ClientExchangeThroughProxy {
  explicit ClientExchangeThroughProxy(BenchWorld& world)
      : instance(world.relay_callback.InstProxy()) {}
  void Once() {
    Consume(instance->Exchange(1, 2, 3, &value));
    Consume(value);
  }
  VLongCnnInstProxy* instance;
  uint32_t value = 0;
};

struct ClientExchangeDirect {
  explicit ClientExchangeDirect(BenchWorld& world) : stub(&world.relay_stub) {}
  void Once() {
    uint32_t out = 0;
    Consume(stub->Exchange(1, 2, 3, value, &out));
    value = out;
    Consume(value);
  }
  VLongCnnStub* stub;
  uint32_t value = 0;
};

struct ClientSignalThroughProxy {
  explicit ClientSignalThroughProxy(BenchWorld& world)
      : instance(world.relay_callback.InstProxy()) {}
  void Once() { Consume(instance->Signal(9)); }
  VLongCnnInstProxy* instance;
};

struct ClientSignalDirect {
  explicit ClientSignalDirect(BenchWorld& world) : stub(&world.relay_stub) {}
  void Once() { Consume(stub->Signal(9)); }
  VLongCnnStub* stub;
};

struct ClientQueryFlagThroughProxy {
  explicit ClientQueryFlagThroughProxy(BenchWorld& world)
      : instance(world.relay_callback.InstProxy()) {}
  void Once() { Consume(instance->QueryFlag(1, 2)); }
  VLongCnnInstProxy* instance;
};

struct ClientQueryFlagDirect {
  explicit ClientQueryFlagDirect(BenchWorld& world) : stub(&world.relay_stub) {}
  void Once() {
    bool flag = false;
    Consume(stub->QueryFlag(1, 2, &flag));
    Consume(flag);
  }
  VLongCnnStub* stub;
};

struct ClientStopThroughProxy {
  explicit ClientStopThroughProxy(BenchWorld& world) : instance(world.relay_callback.InstProxy()) {}
  void Once() { Consume(instance->Stop(BenchWorld::kHandle, BenchWorld::kRelayInstanceId, 0, 0)); }
  VLongCnnInstProxy* instance;
};

struct ClientStopDirect {
  explicit ClientStopDirect(BenchWorld& world) : stub(&world.relay_stub) {}
  void Once() { Consume(stub->Stop(BenchWorld::kHandle, BenchWorld::kRelayInstanceId)); }
  VLongCnnStub* stub;
};

struct RequestThroughListener {
  explicit RequestThroughListener(BenchWorld& world) : listener(world.service_stub.Listener()) {}
  void Once() { Consume(listener->OnRequest(kRequestGuid, 1, 2, 3)); }
  VLongCnnRequestListener* listener;
};

struct RequestDirect {
  explicit RequestDirect(BenchWorld& world) : callback(&world.request_callback) {}
  void Once() { Consume(callback->OnBeRequested(kRequestGuid, 1, 2, 3)); }
  VBeLongCnnRequestCallback* callback;
};

// One instance's whole life: CreateInstance on a stub that keeps the listener, then the stub's
// last release (the proxy is destroyed, the close is told, the entry removed). Each caller brings
// its own stub and callback, and installs the stub for its thread. Every life has an id of its
// own, whose key the client gives back, so that the close removes the entry it filed.
struct InstanceLife {
  InstanceLife(BenchWorld& world, IdsBesideCrowd instance_ids)
      : service(world.service), stub(1), callback(0), ids(instance_ids) {
    BenchServiceStub::UseStubOnThisThread(&stub);
  }
  explicit InstanceLife(BenchWorld& world) : InstanceLife(world, IdsBesideCrowd(0)) {}
  ~InstanceLife() {
    callback.DropInstProxy();
    BenchServiceStub::UseStubOnThisThread(nullptr);
  }
  void Once() {
    const int32_t id = ids.Next();
    callback.SetKey(id);
    Consume(service->CreateInstance(BenchWorld::kHandle, 0, id, &callback, TaskRunnerRef()));
    stub.ReleaseLastListener();
  }
  IQuorLongCnnProxyService* service;
  BenchStub stub;
  BenchEvtCallback callback;
  IdsBesideCrowd ids;
};

struct FloorLife {
  FloorLife(BenchWorld& /*world*/, IdsBesideCrowd instance_ids)
      : registry(&TheFloorRegistry()), ids(instance_ids) {}
  explicit FloorLife(BenchWorld& world) : FloorLife(world, IdsBesideCrowd(0)) {}
  void Once() {
    const int32_t id = ids.Next();
    void* instance = registry->Open(id);
    Consume(instance);
    registry->Close(id, instance);
  }
  FloorRegistry* registry;
  IdsBesideCrowd ids;
};

// The same life on the floor of the design before the id table and the shared block.
struct OrderedMapFloorLife {
  explicit OrderedMapFloorLife(BenchWorld& /*world*/)
      : registry(&TheOrderedMapFloorRegistry()), ids(0) {}
  void Once() {
    const int32_t id = ids.Next();
    void* instance = registry->Open(id);
    Consume(instance);
    registry->Close(id, instance);
  }
  OrderedMapFloorRegistry* registry;
  IdsBesideCrowd ids;
};

// Our counted holder against the standard's shared one, on one object each.
struct RefPtrCopyAndDrop {
  explicit RefPtrCopyAndDrop(BenchWorld& world) : held(world.relay_callback.InstProxy()) {}
  void Once() {
    RefPtr<VLongCnnInstProxy> copy(held);
    Consume(copy.get());
  }
  RefPtr<VLongCnnInstProxy> held;
};

struct SharedPtrCopyAndDrop {
  explicit SharedPtrCopyAndDrop(BenchWorld& /*world*/) : held(std::make_shared<BenchSinkOwner>()) {}
  void Once() {
    std::shared_ptr<BenchSinkOwner> copy(held);
    Consume(copy.get());
  }
  std::shared_ptr<BenchSinkOwner> held;
};

// A call through a bound sink to a live owner, against the usual way of reaching an owner that
// may be gone: lock a weak pointer, then call a stored function.
struct SinkCall {
  explicit SinkCall(BenchWorld& /*world*/) : sink(MakeBoundSink()) {}
  ~SinkCall() { UnbindSink(sink.get()); }
  void Once() { Consume(sink->Signal(9)); }
  RefPtr<VLongCnnInstProxy> sink;
};

struct WeakPointerAndFunctionCall {
  explicit WeakPointerAndFunctionCall(BenchWorld& /*world*/)
      : owner(std::make_shared<BenchSinkOwner>()), weak(owner) {
    BenchSinkOwner* target = owner.get();
    signal = [target](uint32_t value) { return target->Signal(value); };
  }
  void Once() {
    bool answer = true;
    if (const std::shared_ptr<BenchSinkOwner> alive = weak.lock()) answer = signal(9);
    Consume(answer);
  }
  std::shared_ptr<BenchSinkOwner> owner;
  std::weak_ptr<BenchSinkOwner> weak;
  std::function<bool(uint32_t)> signal;
};

// One of a relay crowd's lists walked in its seeded order, one object per call, round and round.
// The list itself is read in memory order, so that only the objects it names are far apart.
template <class T>
class InCrowdOrder {
 public:
  explicit InCrowdOrder(const std::vector<T*>& objects)
      : objects_(objects.data()), count_(objects.size()) {}
  T* Next() {
    T* const object = objects_[next_];
    if (++next_ == count_) next_ = 0;
    return object;
  }

 private:
  T* const* objects_;
  std::size_t count_;
  std::size_t next_ = 0;
};

// The relays of a host with many connections: each call goes to the next instance of a relay
// crowd, through the module or directly to the same client or stub object.
struct CrowdOnCall1ThroughProxy {
  explicit CrowdOnCall1ThroughProxy(const RelayCrowd& crowd) : listeners(crowd.listeners) {}
  void Once() {
    Consume(listeners.Next()->OnCall1(BenchWorld::kHandle, BenchWorld::kRelayInstanceId, 5));
  }
  InCrowdOrder<VLongCnnListener> listeners;
};

struct CrowdOnCall1Direct {
  explicit CrowdOnCall1Direct(const RelayCrowd& crowd) : callbacks(crowd.callbacks) {}
  void Once() {
    Consume(callbacks.Next()->OnCall1(BenchWorld::kHandle, BenchWorld::kRelayInstanceId, 5));
  }
  InCrowdOrder<VLongCnnEvtCallback> callbacks;
};

struct CrowdSignalThroughProxy {
  explicit CrowdSignalThroughProxy(const RelayCrowd& crowd) : instances(crowd.instances) {}
  void Once() { Consume(instances.Next()->Signal(9)); }
  InCrowdOrder<VLongCnnInstProxy> instances;
};

struct CrowdSignalDirect {
  explicit CrowdSignalDirect(const RelayCrowd& crowd) : stubs(crowd.stubs) {}
  void Once() { Consume(stubs.Next()->Signal(9)); }
  InCrowdOrder<VLongCnnStub> stubs;
};

// The relay pairs over a relay crowd, named as the pairs above; the timing program adds the
// crowd's size.
template <class Visitor>
void ForEachCrowdRelay(Visitor&& visit) {
  visit.template Operation<CrowdOnCall1ThroughProxy>("crowd_relay.OnCall1/module");
  visit.template Operation<CrowdOnCall1Direct>("crowd_relay.OnCall1/direct");
  visit.template Operation<CrowdSignalThroughProxy>("crowd_relay.Signal/module");
  visit.template Operation<CrowdSignalDirect>("crowd_relay.Signal/direct");
}

// Every measured pair as "pair/side" names, the module's side first, then its floor or peer.
template <class Visitor>
void ForEachOperation(Visitor&& visit) {
  visit.template Operation<EmptyOperation>("harness/empty");
  visit.template Operation<EventOnQueryThroughProxy>("event_relay.OnQuery/module");
  visit.template Operation<EventOnQueryDirect>("event_relay.OnQuery/direct");
  visit.template Operation<EventOnCall1ThroughProxy>("event_relay.OnCall1/module");
  visit.template Operation<EventOnCall1Direct>("event_relay.OnCall1/direct");
  visit.template Operation<EventOnCall2ThroughProxy>("event_relay.OnCall2/module");
  visit.template Operation<EventOnCall2Direct>("event_relay.OnCall2/direct");
  visit.template Operation<EventOnStateChangedThroughProxy>("event_relay.OnStateChanged/module");
  visit.template Operation<EventOnStateChangedDirect>("event_relay.OnStateChanged/direct");
  visit.template Operation<ClientExchangeThroughProxy>("client_relay.Exchange/module");
  visit.template Operation<ClientExchangeDirect>("client_relay.Exchange/direct");
  visit.template Operation<ClientSignalThroughProxy>("client_relay.Signal/module");
  visit.template Operation<ClientSignalDirect>("client_relay.Signal/direct");
  visit.template Operation<ClientQueryFlagThroughProxy>("client_relay.QueryFlag/module");
  visit.template Operation<ClientQueryFlagDirect>("client_relay.QueryFlag/direct");
  visit.template Operation<ClientStopThroughProxy>("client_relay.Stop/module");
  visit.template Operation<ClientStopDirect>("client_relay.Stop/direct");
  visit.template Operation<RequestThroughListener>("request_relay.OnRequest/module");
  visit.template Operation<RequestDirect>("request_relay.OnRequest/direct");
  visit.template Operation<InstanceLife>("instance_life/module");
  visit.template Operation<FloorLife>("instance_life/floor");
  visit.template Operation<OrderedMapFloorLife>("instance_life/ordered_map_floor");
  visit.template Operation<RefPtrCopyAndDrop>("peer.copy_and_drop/module");
  visit.template Operation<SharedPtrCopyAndDrop>("peer.copy_and_drop/shared_ptr");
  visit.template Operation<SinkCall>("peer.sink_call/module");
  visit.template Operation<WeakPointerAndFunctionCall>("peer.sink_call/weak_ptr_function");
}

#endif  // BENCH_OPERATIONS_H_
