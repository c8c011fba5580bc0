// The instance proxy's destruction message in the Visual C++ ABI, as far as the cross build's C++
// library allows: the module asks Base's minimum log level, and builds the message through
// Base.dll's LogMessage only when the level lets severity 0 through, from the pinned source file
// and line. Its text cannot be written here: that needs the C++ library's compiled streams, which
// the cross build does not have, so the program stands in for Base's LogMessage constructor in
// the module's import table, records what the module hands it and ends the run there, before
// anything would touch the stream.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "contracts/quorlongcnn.h"
#include "host_base/base_controls.h"
#include "windows/msvc/module_imports.h"
#include "windows/msvc/program_checks.h"

namespace {

int messages_built = 0;

// Base's LogMessage constructor as the module calls it (a member, __thiscall on x86). Building the
// message any further would reach the missing streams, so the run is judged and ended here.
// Its decorated name: __thiscall with 32-bit pointers (QAE, PBD) on x86, the one convention with
// 64-bit pointers (QEAA, PEBD) on x64.
#if defined(_WIN64)
constexpr char kLogMessageConstructorName[] = "??0LogMessage@logging@@QEAA@PEBDHH@Z";
#else
constexpr char kLogMessageConstructorName[] = "??0LogMessage@logging@@QAE@PBDHH@Z";
#endif
struct LogMessageStandIn {
  void Construct(const char* file, int line, int severity) {
    ++messages_built;
    std::printf("the module built a message: %s(%d), severity %d\n", file, line, severity);
    CHECK(std::strcmp(file, "quorlongcnninstanceproxy.cpp") == 0);
    CHECK(line == 30);
    CHECK(severity == 0);
    CHECK(logging::GetMinLogLevel() <= severity);
    std::_Exit(ChecksVerdict());
  }
};

class Stub final : public VLongCnnStub {
 public:
  bool AttachListener(uint32_t, int32_t, VLongCnnListener* attached, TaskRunnerRef) override {
    listener = attached;
    return true;
  }
  bool DetachListener(uint32_t, int32_t) override { return true; }
  bool Probe(uint32_t, uint32_t) override { return true; }
  bool QueryFlag(uint32_t, uint32_t, bool*) override { return true; }
  bool Exchange(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) override { return true; }
  bool Stop(uint32_t, int32_t) override { return true; }
  bool Signal(uint32_t) override { return true; }
  RefPtr<VLongCnnListener> listener;
};

class ServiceStub final : public VLongCnnServiceStub {
 public:
  bool SetRequestListener(VLongCnnRequestListener*) override { return true; }
  bool CreateStub(uint32_t, uint32_t, VLongCnnStub** stub) override {
    next->AddRef();
    *stub = next.get();
    return true;
  }
  RefPtr<Stub> next;
};

class Client final : public VLongCnnEvtCallback {
 public:
  bool SetInstProxy(VLongCnnInstProxy*) override { return true; }
  bool GetKey(int32_t* key) override {
    *key = 1;
    return true;
  }
  bool OnStateChanged(uint32_t, int32_t, uint32_t) override { return true; }
  bool OnQuery(uint32_t, int32_t) override { return true; }
  bool OnCall1(uint32_t, int32_t, uint32_t) override { return true; }
  bool OnCall2(uint32_t, int32_t, uint32_t, uint32_t*) override { return true; }
};

// One instance life, ended by the host's last release of the listener: the proxy's destructor
// runs, and with it the module's level check.
void OneInstanceLife(IQuorLongCnnProxyService* service, ServiceStub* host) {
  host->next = RefPtr<Stub>(new Stub());
  RefPtr<Client> client(new Client());
  CHECK(service->CreateInstance(7, 0, 1, client.get(), TaskRunnerRef()));
  CHECK(host->next->listener.get() != nullptr);
  host->next->listener.reset();
}

}  // namespace

int main() {
  IQuorLongCnnProxyService* service = RemoteUtil::GetRemoteInstance();
  RefPtr<ServiceStub> host(new ServiceStub());
  CHECK(service->SetServiceStub(host.get()));
  void** constructor = ModuleImportSlot("Base.dll", kLogMessageConstructorName);
  CHECK(constructor != nullptr);
  const ImportStandIn stand_in(constructor, CodeAddressOf(&LogMessageStandIn::Construct));

  // Above severity 0 the module builds no message.
  for (const int level : {1, 2, 3}) {
    logging::SetMinLogLevel(level);
    OneInstanceLife(service, host.get());
  }
  CHECK(messages_built == 0);

  // At 0 it builds one, and the stand-in ends the run.
  logging::SetMinLogLevel(0);
  OneInstanceLife(service, host.get());
  std::printf("FAILED: the module built no message at level 0\n");
  return 1;
}
