// A client with a request callback and nothing else, and the least host that delivers requests to
// it: the program calls the module only, never a function of the Base library. Linked with
// --as-needed (the default of some distributions' linkers) it then does not name the Base library
// at all, and starts only if the module finds Base beside itself. It exits non-zero when a step
// went wrong.
//
// Rule: nothing here may call into Base (no logging, locks or task runners); the installs' checks
// rely on this program reaching Base through the module alone.
#include <cstdint>
#include <cstdio>

#include "contracts/quorlongcnn.h"

namespace {

// The host's side: hands the module's request listener a request. It makes no connection stubs.
class RequestingHost : public VLongCnnServiceStub {
 public:
  bool SetRequestListener(VLongCnnRequestListener* listener) override {
    listener_ = listener;
    return true;
  }
  bool CreateStub(uint32_t /*handle*/, uint32_t /*value*/, VLongCnnStub** /*stub*/) override {
    return false;
  }
  bool Request(uint32_t kind) {
    const LongCnnGuid guid = {0xC11E, 7, 8, {1, 2, 3, 4, 5, 6, 7, 8}};
    return listener_ && listener_->OnRequest(guid, kind, 0, 0);
  }

 private:
  RefPtr<VLongCnnRequestListener> listener_;
};

// The client: takes the requests of one kind and tells which it was asked last.
class KindFilter : public VBeLongCnnRequestCallback {
 public:
  explicit KindFilter(uint32_t wanted) : wanted_(wanted) {}
  bool OnBeRequested(LongCnnGuid guid, uint32_t kind, uint32_t /*b*/, uint32_t /*c*/) override {
    last_guid = guid.data1;
    return kind == wanted_;
  }
  uint32_t last_guid = 0;

 private:
  const uint32_t wanted_;
};

}  // namespace

int main() {
  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  RefPtr<RequestingHost> host(new RequestingHost);
  RefPtr<KindFilter> client(new KindFilter(2));
  const bool registered =
      service->SetServiceStub(host.get()) && service->RegisterRequestCallback(0, client.get());
  const bool answered = registered && host->Request(2) && !host->Request(3);
  const bool passed = answered && client->last_guid == 0xC11E;
  service->SetServiceStub(nullptr);
  std::printf("request client %s\n", passed ? "passed" : "FAILED");
  return passed ? 0 : 1;
}
