// A check of RelayClient written with the QuorLongCnn test kit's fakes alone: no test framework,
// only a small check function of its own, so that a team on any framework (or on none) can write
// the same. The fake host stands in for the host application, the real module sits between.
#include <cstdio>
#include <string>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "relay_client.h"
#include "testing_kit/call_trace.h"
#include "testing_kit/counted.h"
#include "testing_kit/fake_host.h"
#include "testing_kit/scoped_fake_host.h"
#include "testing_kit/scoped_log_level.h"

namespace {

using quorlongcnn_testing::CallTrace;
using quorlongcnn_testing::FakeStub;
using quorlongcnn_testing::MakeCounted;
using quorlongcnn_testing::ScopedFakeHost;
using quorlongcnn_testing::ScopedMinLogLevel;

int failures = 0;

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

constexpr uint32_t kHandle = 7;
constexpr int32_t kId = 3;

}  // namespace

int main() {
  const ScopedMinLogLevel quiet;  // the instance that the host ends below logs nothing
  CallTrace trace;                // outlives the fake host, which writes into it
  {
    ScopedFakeHost fake(&trace);  // installed into the one service until the scope ends
    auto client = MakeCounted<RelayClient>(kHandle, kId);
    Check(fake.service()->CreateInstance(kHandle, 0, kId, client.get(), TaskRunnerRef()),
          "the instance is created");
    Check(fake.host().stub_count() == 1, "the fake host made one stub");
    FakeStub& stub = fake.host().stub(0);

    const std::size_t before = trace.size();
    Check(stub.FireStateChanged(kHandle, kId, RelayClient::kConnectionUp), "the event is relayed");
    Check(trace.Since(before) == std::vector<std::string>{"stub1.Signal(7)"},
          "the client greets the host when the connection comes up");

    stub.exchange_output = 99;
    Check(client->Fetch(5) == 99, "the client fetches the host's value");

    stub.LetGoOfListener();  // the host's last reference: the module tears the instance down
    Check(client->Fetch(5) == 0, "after the host let go, the client's calls reach nothing");
  }
  std::printf("%s\n", failures == 0 ? "fakes check: passed" : "fakes check: FAILED");
  return failures == 0 ? 0 : 1;
}
