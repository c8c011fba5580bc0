// RelayClient: an example client component for one connection instance. It keeps the instance it
// is handed, greets the host when the connection comes up, answers the host's queries with whether
// the connection is up and asks the host for values on demand.
//
// Rule: the client holds its instance only through a counted reference, and every call on the
// instance is safe after the host has let go of it (the module then answers by itself).
#ifndef EXAMPLES_CONSUMER_RELAY_CLIENT_H_
#define EXAMPLES_CONSUMER_RELAY_CLIENT_H_

#include <cstdint>

#include "contracts/quorlongcnn.h"

class RelayClient : public VLongCnnEvtCallback {
 public:
  // This example host's state code for "connection up"; the module passes codes other than 1, 2
  // and 4 through without acting on them.
  static constexpr uint32_t kConnectionUp = 3;

  // The handle and id that the client will create its instance with. The service files an
  // instance under its id and drops it under the key its callback reports, so the key is the id.
  RelayClient(uint32_t handle, int32_t id) : handle_(handle), id_(id) {}

  bool SetInstProxy(VLongCnnInstProxy* proxy) override {
    instance_ = proxy;
    return true;
  }
  bool GetKey(int32_t* key) override {
    *key = id_;
    return true;
  }
  bool OnStateChanged(uint32_t /*handle*/, int32_t /*id*/, uint32_t type) override {
    up_ = type == kConnectionUp;
    if (up_ && instance_) instance_->Signal(handle_);
    return true;
  }
  bool OnQuery(uint32_t /*handle*/, int32_t /*id*/) override { return up_; }
  bool OnCall1(uint32_t /*handle*/, int32_t /*id*/, uint32_t value) override {
    received_ += value;
    return true;
  }
  bool OnCall2(uint32_t /*handle*/, int32_t /*id*/, uint32_t value, uint32_t* inout) override {
    *inout = received_ + value;
    return true;
  }

  // The host's value for `what`; 0 when the host has none or the instance is gone.
  uint32_t Fetch(uint32_t what) {
    uint32_t value = 0;
    if (instance_) instance_->Exchange(handle_, static_cast<uint32_t>(id_), what, &value);
    return value;
  }
  // Stops the connection and lets go of the instance.
  void Close() {
    if (instance_) instance_->Stop(handle_, static_cast<uint32_t>(id_), 0, 0);
    instance_.reset();
  }

  bool up() const { return up_; }
  uint32_t received() const { return received_; }

 private:
  const uint32_t handle_;
  const int32_t id_;
  RefPtr<VLongCnnInstProxy> instance_;
  bool up_ = false;
  uint32_t received_ = 0;
};

#endif  // EXAMPLES_CONSUMER_RELAY_CLIENT_H_
