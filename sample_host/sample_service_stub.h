// SampleServiceStub: a host's VLongCnnServiceStub, the host's machinery as the module sees it.
//
// It receives the module's request listener and delivers the host's requests to it, and it makes
// one SampleStub per connection instance. A stub to which the module attaches a listener is an
// open connection: the host keeps it in its connection table until it closes that connection.
//
// Rule: a stub and the module's instance proxy hold each other (the proxy holds the stub, the
// stub holds the proxy as its listener). The host breaks that circle by letting go of the
// listener, and only CloseConnection does so, after the table has dropped the stub.
#ifndef SAMPLE_HOST_SAMPLE_SERVICE_STUB_H_
#define SAMPLE_HOST_SAMPLE_SERVICE_STUB_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "sample_host/sample_stub.h"
#include "sample_host/trace.h"

namespace sample {

class SampleServiceStub : public VLongCnnServiceStub {
 public:
  // `reachable`: the handles whose connections answer a Probe.
  SampleServiceStub(Trace& trace, std::set<uint32_t> reachable);
  ~SampleServiceStub() override;

  // What the module calls.
  bool SetRequestListener(VLongCnnRequestListener* listener) override;
  bool CreateStub(uint32_t handle, uint32_t value, VLongCnnStub** stub) override;

  // The host's side: a request delivered to the module's listener; false while it has none.
  bool Request(const LongCnnGuid& guid, uint32_t a, uint32_t b, uint32_t c);
  bool RequestAux(uint32_t a, uint32_t b, uint32_t c);

  // Called by a stub when the module attaches to it: the connection is open.
  void Opened(SampleStub* stub) { connections_.push_back(stub); }
  // The stub of the open connection `handle`.
  SampleStub& Connection(uint32_t handle) const;
  // Ends the connection `handle`: the stub leaves the table, and the host lets go of the
  // module's instance proxy, whose destruction releases the stub's last reference.
  void CloseConnection(uint32_t handle);

 private:
  Trace& trace_;
  const std::string name_;
  const std::set<uint32_t> reachable_;
  RefPtr<VLongCnnRequestListener> listener_;
  std::vector<RefPtr<SampleStub>> connections_;
};

}  // namespace sample

#endif  // SAMPLE_HOST_SAMPLE_SERVICE_STUB_H_
