// BoundMethodSink: a counted object that presents an exported interface on behalf of an owner.
//
// Each operation of the interface has one binding, kept in the interface's order: a plain
// function that calls one member operation of the owner, chosen when it is bound, with the
// operation's own signature (a virtual call when the owner's operation is virtual). An empty
// binding is a function that answers true; with no owner link, or an empty binding, the sink
// answers true by itself and writes no out-argument.
//
//   owner builds the sink, holds it (count 1), SetOwner(this), Bind<k, &Owner::Op>() and only
//   then hands it out; a receiver that keeps it takes its own reference.
//   owner's teardown: Unbind() (calls now answered by the sink), later Reset() and release.
//
// A call is one indirect call through the binding, which tests the owner link and goes on to the
// owner's operation: no member-pointer decoding on the way, and no test of the binding itself.
//
// Rule: the owner link holds no reference. The owner keeps the sink alive, never the other way
// round, and every owner unbinds its sink before it dies, so a sink that outlives its owner is
// still safe to call.
#ifndef PROXY_BOUND_METHOD_SINK_H_
#define PROXY_BOUND_METHOD_SINK_H_

#include <cstddef>
#include <tuple>
#include <utility>

// The bindings of one operation's signature: the owner's member operations of that signature,
// and the plain functions that a sink stores to reach one of them.
template <class Owner, class Signature>
struct OwnerCall;

template <class Owner, class Result, class... Args>
struct OwnerCall<Owner, Result(Args...)> {
  using MemberOperation = Result (Owner::*)(Args...);
  using Function = Result (*)(Owner* owner, Args... args);

  // The empty binding: the sink's own answer.
  static Result AnswerByItself(Owner* /*owner*/, Args... /*args*/) { return true; }

  // The binding of `Operation`: reaches the owner when there is one.
  template <MemberOperation Operation>
  static Result Reach(Owner* owner, Args... args) {
    if (owner == nullptr) return true;
    return (owner->*Operation)(std::forward<Args>(args)...);
  }
};

// The bindings, one function pointer each (of each OwnerCall's Function), laid out in the
// interface's order with nothing after the last one; each starts empty.
template <class... Calls>
struct BindingList;

template <class Call>
struct BindingList<Call> {
  typename Call::Function head = &Call::AnswerByItself;
};

template <class Call, class... Rest>
struct BindingList<Call, Rest...> {
  typename Call::Function head = &Call::AnswerByItself;
  BindingList<Rest...> tail;
};

template <std::size_t K>
struct BindingAt {
  template <class List>
  static auto& In(List& list) {
    return BindingAt<K - 1>::In(list.tail);
  }
};

template <>
struct BindingAt<0> {
  template <class List>
  static auto& In(List& list) {
    return list.head;
  }
};

template <class Interface, class Owner, class... Signatures>
class BoundMethodSink : public Interface {
 public:
  template <std::size_t K>
  using Call = OwnerCall<Owner, std::tuple_element_t<K, std::tuple<Signatures...>>>;
  template <std::size_t K>
  using Binding = typename Call<K>::MemberOperation;

  BoundMethodSink() = default;

  void SetOwner(Owner* owner) { owner_ = owner; }
  template <std::size_t K, Binding<K> Operation>
  void Bind() {
    BindingAt<K>::In(bindings_) = &Call<K>::template Reach<Operation>;
  }
  // Empties every binding; the owner link stays.
  void Unbind() { bindings_ = Bindings{}; }
  // Clears the owner link and every binding.
  void Reset() {
    owner_ = nullptr;
    Unbind();
  }

 protected:
  // Calls binding K on the owner with the caller's arguments, or answers true by itself.
  template <std::size_t K, class... Args>
  bool Forward(Args&&... args) const {
    return BindingAt<K>::In(bindings_)(owner_, std::forward<Args>(args)...);
  }

 private:
  using Bindings = BindingList<OwnerCall<Owner, Signatures>...>;

  Owner* owner_ = nullptr;
  Bindings bindings_;
};

#endif  // PROXY_BOUND_METHOD_SINK_H_
