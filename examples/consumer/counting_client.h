// CountingClient: a client component in its smallest complete form. It keeps the instance that
// the module hands it, adds up what the host sends, answers the host's queries and asks the host
// to stop when it is done.
//
// Rule: the instance is held only through RefPtr, and every call on it stays safe after the host
// has ended it (the module then answers true by itself).
#ifndef EXAMPLES_CONSUMER_COUNTING_CLIENT_H_
#define EXAMPLES_CONSUMER_COUNTING_CLIENT_H_

#include <cstdint>

#include "contracts/quorlongcnn.h"

class CountingClient : public VLongCnnEvtCallback {
 public:
  // The service files the instance under its id and drops it under the key: keep them equal.
  explicit CountingClient(int32_t id) : id_(id) {}

  // Creates this client's instance on the host's connection `handle`; false without a host.
  bool Connect(uint32_t handle) {
    return RemoteUtil::GetRemoteInstance()->CreateInstance(handle, 0, id_, this, TaskRunnerRef());
  }
  // Asks the host to stop; only the host ends the instance, when it lets go of it.
  void Finish(uint32_t handle) {
    if (instance_) instance_->Stop(handle, static_cast<uint32_t>(id_), 0, 0);
  }
  uint32_t total() const { return total_; }
  bool closed() const { return closed_; }

  bool SetInstProxy(VLongCnnInstProxy* instance) override {
    instance_ = instance;  // our reference; the instance's link back to us is its own
    return true;
  }
  bool GetKey(int32_t* key) override {
    *key = id_;
    return true;
  }
  bool OnStateChanged(uint32_t /*handle*/, int32_t /*id*/, uint32_t type) override {
    if (type == kLongCnnStateClosed) closed_ = true;
    return true;
  }
  bool OnQuery(uint32_t /*handle*/, int32_t /*id*/) override { return !closed_; }
  bool OnCall1(uint32_t /*handle*/, int32_t /*id*/, uint32_t value) override {
    total_ += value;
    return true;
  }
  bool OnCall2(uint32_t /*handle*/, int32_t /*id*/, uint32_t value, uint32_t* inout) override {
    if (inout != nullptr) *inout = total_ + value;
    return true;
  }

 private:
  const int32_t id_;
  RefPtr<VLongCnnInstProxy> instance_;
  uint32_t total_ = 0;
  bool closed_ = false;
};

#endif  // EXAMPLES_CONSUMER_COUNTING_CLIENT_H_
