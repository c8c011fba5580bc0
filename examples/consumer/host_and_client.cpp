// A host and a client in one program, built against the installed package only: the host's
// service stub and per-instance stub, a request callback and RelayClient, wired through the
// module. It runs one session, prints each step and exits non-zero when a step went wrong.
//
// Rule: every counted object is made with new, held through RefPtr and freed only by its last
// release; the module's service is never deleted.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "relay_client.h"

namespace {

int failures = 0;

void Check(bool passed, const char* step) {
  std::printf("%s %s\n", passed ? "ok  " : "FAIL", step);
  if (!passed) ++failures;
}

// The host's stub for one connection: keeps its listener and answers an exchange from a table.
class DemoStub : public VLongCnnStub {
 public:
  bool AttachListener(uint32_t handle, int32_t id, VLongCnnListener* listener,
                      TaskRunnerRef /*runner*/) override {
    handle_ = handle;
    id_ = id;
    listener_ = listener;  // our reference keeps the module's instance alive
    return true;
  }
  bool DetachListener(uint32_t /*handle*/, int32_t /*id*/) override {
    ++detaches;
    return true;
  }
  bool Probe(uint32_t /*handle*/, uint32_t /*value*/) override { return true; }
  bool QueryFlag(uint32_t /*a*/, uint32_t /*b*/, bool* flag) override {
    *flag = static_cast<bool>(listener_);
    return true;
  }
  bool Exchange(uint32_t /*a*/, uint32_t /*b*/, uint32_t what, uint32_t /*in*/,
                uint32_t* out) override {
    *out = what < table_.size() ? table_[what] : 0;
    return what < table_.size();
  }
  bool Stop(uint32_t /*handle*/, int32_t /*id*/) override {
    ++stops;
    return true;
  }
  bool Signal(uint32_t value) override {
    signals.push_back(value);
    return true;
  }

  // The host's side of the connection.
  bool ComeUp() { return listener_->OnStateChanged(handle_, id_, RelayClient::kConnectionUp); }
  bool Send(uint32_t value) { return listener_->OnCall1(handle_, id_, value); }
  bool AskIfUp() { return listener_->OnQuery(handle_, id_); }
  // Reports the connection gone, then gives back the instance: its last reference.
  void GoAway() {
    listener_->OnDisconnectLongCnn();
    listener_.reset();
  }

  int stops = 0;
  int detaches = 0;
  std::vector<uint32_t> signals;

 private:
  const std::vector<uint32_t> table_{100, 200, 300};
  uint32_t handle_ = 0;
  int32_t id_ = 0;
  RefPtr<VLongCnnListener> listener_;
};

// The host's service stub: makes the stubs and delivers requests to the module's listener.
class DemoServiceStub : public VLongCnnServiceStub {
 public:
  bool SetRequestListener(VLongCnnRequestListener* listener) override {
    listener_ = listener;
    return true;
  }
  bool CreateStub(uint32_t /*handle*/, uint32_t /*value*/, VLongCnnStub** stub) override {
    made = new DemoStub;
    made->AddRef();  // the out-argument hands the caller one reference of its own
    *stub = made.get();
    return true;
  }
  bool Request(uint32_t a) {
    const LongCnnGuid guid = {0x1234, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    return listener_ && listener_->OnRequest(guid, a, 0, 0);
  }

  RefPtr<DemoStub> made;

 private:
  RefPtr<VLongCnnRequestListener> listener_;
};

// A client's request callback: accepts even requests only.
class EvenRequests : public VBeLongCnnRequestCallback {
 public:
  bool OnBeRequested(LongCnnGuid guid, uint32_t a, uint32_t /*b*/, uint32_t /*c*/) override {
    last_guid = guid.data1;
    return a % 2 == 0;
  }
  uint32_t last_guid = 0;
};

}  // namespace

int main() {
  constexpr uint32_t kHandle = 0x51;
  constexpr int32_t kId = 9;

  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  Check(service != nullptr && service == RemoteUtil::GetRemoteInstance(), "one service");
  Check(HostUtil::StartHost(), "host started");

  RefPtr<DemoServiceStub> host(new DemoServiceStub);
  RefPtr<EvenRequests> requests(new EvenRequests);
  service->SetServiceStub(host.get());
  Check(service->RegisterRequestCallback(0, requests.get()), "request callback registered");
  Check(host->Request(4) && !host->Request(5), "requests answered by the client");
  Check(requests->last_guid == 0x1234, "request identifier passed on");

  RefPtr<RelayClient> client(new RelayClient(kHandle, kId));
  Check(service->CreateInstance(kHandle, 0, kId, client.get(), TaskRunnerRef()),
        "instance created");
  RefPtr<DemoStub> stub = host->made;
  Check(stub && !stub->AskIfUp(), "instance attached, connection not up yet");
  Check(stub->ComeUp() && client->up() && stub->AskIfUp(), "connection up");
  Check(stub->signals == std::vector<uint32_t>{kHandle}, "client greeted the host");
  Check(stub->Send(5) && stub->Send(6) && client->received() == 11, "host's calls relayed");
  Check(client->Fetch(2) == 300 && client->Fetch(7) == 0, "client's exchange relayed");

  stub->GoAway();
  Check(stub->stops == 1 && stub->detaches == 1, "instance stopped and detached once");
  Check(client->Fetch(1) == 0, "a call after teardown reaches nothing");
  client->Close();
  Check(stub->stops == 1, "closing after teardown reaches nothing");

  service->SetServiceStub(nullptr);
  std::printf("%s\n", failures == 0 ? "session passed" : "session FAILED");
  return failures == 0 ? 0 : 1;
}
