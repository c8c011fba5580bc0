// BoundMethodSink: a counted object that presents an exported interface on behalf of an owner.
//
// Each operation of the interface has one binding, a member operation of the owner with the
// operation's own signature, kept in the interface's order. A call goes through the binding to
// the owner (a virtual call when the owner's operation is virtual); with no owner link or an
// empty binding the sink answers true by itself and writes no out-argument.
//
//   owner builds the sink, holds it (count 1), SetOwner(this), Bind<k>(...) and only then hands
//   it out; a receiver that keeps it takes its own reference.
//   owner's teardown: Unbind() (calls now answered by the sink), later Reset() and release.
//
// Rule: the owner link holds no reference. The owner keeps the sink alive, never the other way
// round, and every owner unbinds its sink before it dies, so a sink that outlives its owner is
// still safe to call.
#ifndef CONTRACTS_BOUND_METHOD_SINK_H_
#define CONTRACTS_BOUND_METHOD_SINK_H_

#include <cstddef>
#include <tuple>
#include <utility>

template <class Owner, class Signature>
struct OwnerMethod;

template <class Owner, class Result, class... Args>
struct OwnerMethod<Owner, Result(Args...)> {
  using type = Result (Owner::*)(Args...);
};

// The bindings, one member pointer each, laid out in the interface's order with nothing after
// the last one.
template <class... Methods>
struct BindingList;

template <class Method>
struct BindingList<Method> {
  Method head = nullptr;
};

template <class Method, class... Rest>
struct BindingList<Method, Rest...> {
  Method head = nullptr;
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
  using Binding =
      typename OwnerMethod<Owner, std::tuple_element_t<K, std::tuple<Signatures...>>>::type;

  BoundMethodSink() = default;

  void SetOwner(Owner* owner) { owner_ = owner; }
  template <std::size_t K>
  void Bind(Binding<K> method) {
    BindingAt<K>::In(bindings_) = method;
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
    const Binding<K> method = BindingAt<K>::In(bindings_);
    if (owner_ == nullptr || method == nullptr) return true;
    return (owner_->*method)(std::forward<Args>(args)...);
  }

 private:
  using Bindings = BindingList<typename OwnerMethod<Owner, Signatures>::type...>;

  Owner* owner_ = nullptr;
  Bindings bindings_;
};

#endif  // CONTRACTS_BOUND_METHOD_SINK_H_
