// The smallest host of one's own: a service stub that makes one stub per instance, and that stub,
// which keeps the module's listener for as long as its connection lasts. It plays one instance
// through with the README's client (counting_client.h): the client creates the instance, the
// host relays one event and the client makes one call, then the host lets go and the instance is
// torn down. It prints each step and exits non-zero when one went otherwise.
//
// Rule: the host ends an instance only by releasing the listener that AttachListener gave it;
// every object is made with new, held through RefPtr and freed by its last release, never deleted.
#include <cstdint>
#include <cstdio>

#include "contracts/quorlongcnn.h"
#include "counting_client.h"

namespace {

// The host's side of one connection. The module calls it for the client; the host calls the
// instance through the listener it keeps.
class SmallStub : public VLongCnnStub {
 public:
  bool AttachListener(uint32_t handle, int32_t id, VLongCnnListener* listener,
                      TaskRunnerRef /*runner*/) override {
    handle_ = handle;
    id_ = id;
    listener_ = listener;  // the host's reference: the instance lives as long as it is held
    return true;
  }
  bool DetachListener(uint32_t /*handle*/, int32_t /*id*/) override {
    detached = true;
    return true;
  }
  bool Probe(uint32_t /*handle*/, uint32_t /*value*/) override { return true; }
  bool QueryFlag(uint32_t /*a*/, uint32_t /*b*/, bool* flag) override {
    *flag = static_cast<bool>(listener_);
    return true;
  }
  bool Exchange(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/, uint32_t in,
                uint32_t* out) override {
    *out = in;
    return true;
  }
  bool Stop(uint32_t /*handle*/, int32_t /*id*/) override {
    ++stops;
    return true;
  }
  bool Signal(uint32_t /*value*/) override { return true; }

  // An event for the client: the connection brought a value.
  bool Send(uint32_t value) { return listener_->OnCall1(handle_, id_, value); }
  // The host is done with the connection: releasing the listener ends the instance.
  void LetGo() { listener_.reset(); }

  int stops = 0;
  bool detached = false;

 private:
  uint32_t handle_ = 0;
  int32_t id_ = 0;
  RefPtr<VLongCnnListener> listener_;
};

// The host's service stub: the module asks it for the stub of every new instance.
class SmallServiceStub : public VLongCnnServiceStub {
 public:
  bool SetRequestListener(VLongCnnRequestListener* listener) override {
    requests_ = listener;  // where the host's requests go: requests_->OnRequest(...)
    return true;
  }
  bool CreateStub(uint32_t /*handle*/, uint32_t /*value*/, VLongCnnStub** stub) override {
    made = new SmallStub;
    made->AddRef();  // the one reference that the out-argument hands the module
    *stub = made.get();
    return true;
  }

  RefPtr<SmallStub> made;  // the last stub made, kept so that main can look at it

 private:
  RefPtr<VLongCnnRequestListener> requests_;
};

int failures = 0;

void Expect(bool passed, const char* step) {
  std::printf("%s %s\n", passed ? "ok  " : "FAIL", step);
  if (!passed) ++failures;
}

}  // namespace

int main() {
  constexpr uint32_t kHandle = 7;  // the host's name for the connection; the module never reads it
  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  RefPtr<SmallServiceStub> host(new SmallServiceStub);
  service->SetServiceStub(host.get());

  RefPtr<CountingClient> client(new CountingClient(3));
  Expect(client->Connect(kHandle), "the client created its instance");
  const RefPtr<SmallStub> stub = host->made;
  Expect(static_cast<bool>(stub), "the host made the instance's stub");
  if (!stub) return 1;
  Expect(stub->Send(5) && client->total() == 5, "the host's event reached the client");
  client->Finish(kHandle);
  Expect(stub->stops == 1, "the client's call reached the host");

  stub->LetGo();
  Expect(stub->stops == 2 && stub->detached, "the instance stopped and detached its stub");
  Expect(client->HasOneRef(), "the instance gave the client back");
  client->Finish(kHandle);
  Expect(stub->stops == 2, "a call after the teardown reached nothing");

  service->SetServiceStub(nullptr);
  std::printf("%s\n", failures == 0 ? "host passed" : "host FAILED");
  return failures == 0 ? 0 : 1;
}
