// What the relays read: every event relay and every client call of a proxy whose block ends its
// hot bytes at the end of a page, made while the next page, which holds the rest of the block,
// allows no access. A relay that reads or writes a field past the hot bytes faults there; the
// fault handler names the call and the byte of the block, and ends the program. The fence itself
// is tried first: a read past the hot bytes must fault.
//
// The block's allocation is placed on its two pages by the program's own operator new
// (fenced_allocation.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "contracts/quorlongcnn.h"
#include "proxy/instance_proxy.h"
#include "tests/fenced_allocation.h"
#include "tests/inspectors.h"

namespace {

// What the fault handler reports.
const char* call_under_way = "";
const unsigned char* fenced_block = nullptr;

void Report(const char* text) {
  const std::size_t length = __builtin_strlen(text);
  if (write(STDERR_FILENO, text, length) < 0) _exit(2);
}

void OnFault(int, siginfo_t* info, void*) {
  char where[32];
  const long byte = static_cast<const unsigned char*>(info->si_addr) - fenced_block;
  std::snprintf(where, sizeof(where), "%ld", byte);
  Report("relay reads: ");
  Report(call_under_way);
  Report(" touched byte ");
  Report(where);
  Report(" of the instance block, past its hot bytes\n");
  _exit(1);
}

// The rest of the block, from the hot bytes' end on: no access for as long as this lives.
class ColdPageFenced {
 public:
  explicit ColdPageFenced(const char* call) {
    call_under_way = call;
    EXPECT_EQ(mprotect(fenced_allocation::SecondPage(), fenced_allocation::PageBytes(), PROT_NONE),
              0);
  }
  ~ColdPageFenced() {
    EXPECT_EQ(mprotect(fenced_allocation::SecondPage(), fenced_allocation::PageBytes(),
                       PROT_READ | PROT_WRITE),
              0);
    call_under_way = "";
  }
  ColdPageFenced(const ColdPageFenced&) = delete;
  ColdPageFenced& operator=(const ColdPageFenced&) = delete;
};

// A stub and an event callback that answer what they are told and keep what reached them; they
// live apart from the block.
class Stub : public VLongCnnStub {
 public:
  bool AttachListener(uint32_t, int32_t, VLongCnnListener*, TaskRunnerRef) override { return true; }
  bool DetachListener(uint32_t, int32_t) override { return true; }
  bool Probe(uint32_t, uint32_t) override { return true; }
  bool QueryFlag(uint32_t a, uint32_t, bool* flag) override {
    last = a;
    *flag = true;
    return true;
  }
  bool Exchange(uint32_t a, uint32_t, uint32_t, uint32_t in, uint32_t* out) override {
    last = a;
    *out = in + 1;
    return true;
  }
  bool Stop(uint32_t handle, int32_t) override {
    last = handle;
    return true;
  }
  bool Signal(uint32_t value) override {
    last = value;
    return true;
  }
  uint32_t last = 0;
};

class Client : public VLongCnnEvtCallback {
 public:
  bool SetInstProxy(VLongCnnInstProxy* proxy) override {
    sink = proxy;
    return true;
  }
  bool GetKey(int32_t* key) override {
    *key = 7;
    return true;
  }
  bool OnStateChanged(uint32_t handle, int32_t, uint32_t) override {
    last = handle;
    return true;
  }
  bool OnQuery(uint32_t handle, int32_t) override {
    last = handle;
    return true;
  }
  bool OnCall1(uint32_t, int32_t, uint32_t value) override {
    last = value;
    return true;
  }
  bool OnCall2(uint32_t, int32_t, uint32_t value, uint32_t* inout) override {
    last = value;
    *inout = value + 1;
    return true;
  }
  RefPtr<VLongCnnInstProxy> sink;
  uint32_t last = 0;
};

class Owner : public IInstanceProxyOwner {
 public:
  bool OnInstanceProxyClosed(uint32_t, int32_t, int32_t) override { return true; }
};

TEST(RelayReads, EveryRelayStaysWithinTheBlocksHotBytes) {
  struct sigaction action = {};
  action.sa_sigaction = &OnFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGSEGV, &action, nullptr), 0);

  RefPtr<Stub> stub(new Stub);
  RefPtr<Client> client(new Client);
  Owner owner;
  fenced_allocation::FenceNextBlock();
  RefPtr<VLongCnnListener> proxy(
      new CQuorLongCnnInstanceProxy(0x100u, 5, client.get(), stub.get(), &owner));
  ASSERT_FALSE(fenced_allocation::Armed()) << "the block's allocation never came";
  fenced_block = reinterpret_cast<const unsigned char*>(client->sink.get());
  ASSERT_EQ(fenced_block + InstanceBlockInspector::kHotBytes, fenced_allocation::SecondPage())
      << "the sink opens the block, and the block's hot bytes end with the first page";
  VLongCnnInstProxy* const sink = client->sink.get();

  // The fence is armed: one read of the first byte past the hot bytes faults, and the handler
  // names that byte. With the fence open, every relay below would pass whatever it read. The read
  // is made in a child process (a death test), which the handler ends.
  const auto read_past_the_hot_bytes = [] {
    const ColdPageFenced fenced("a read past the hot bytes");
    const auto* const past = static_cast<const volatile unsigned char*>(
        fenced_block + InstanceBlockInspector::kHotBytes);
    std::printf("read %u past the hot bytes\n", static_cast<unsigned>(*past));
  };
  EXPECT_EXIT(read_past_the_hot_bytes(), testing::ExitedWithCode(1),
              "relay reads: a read past the hot bytes touched byte " +
                  std::to_string(InstanceBlockInspector::kHotBytes) + " of the instance block");

  // Each call, and the value that shows it reached the stub or the client. State changes of
  // type 1 (the proxy takes the new handle and id) and 4 (the owner is told) are the proxy's own
  // work, not a relay, and read more.
  struct Relay {
    const char* call;
    std::function<bool()> make;
    const uint32_t* seen;
    uint32_t expected;
  };
  uint32_t out = 0;
  const std::vector<Relay> relays = {
      {"OnStateChanged type 0", [&] { return proxy->OnStateChanged(11, 5, 0); }, &client->last, 11},
      {"OnStateChanged type 2", [&] { return proxy->OnStateChanged(12, 5, 2); }, &client->last, 12},
      {"OnStateChanged type 3", [&] { return proxy->OnStateChanged(13, 5, 3); }, &client->last, 13},
      {"OnStateChanged type 5", [&] { return proxy->OnStateChanged(14, 5, 5); }, &client->last, 14},
      {"OnQuery", [&] { return proxy->OnQuery(15, 5); }, &client->last, 15},
      {"OnCall1", [&] { return proxy->OnCall1(0x100u, 5, 16); }, &client->last, 16},
      {"OnCall2", [&] { return proxy->OnCall2(0x100u, 5, 17, &out) && out == 18; }, &client->last,
       17},
      {"Exchange", [&] { return (out = 30, sink->Exchange(21, 0, 0, &out)) && out == 31; },
       &stub->last, 21},
      {"QueryFlag", [&] { return sink->QueryFlag(22, 0); }, &stub->last, 22},
      {"Stop", [&] { return sink->Stop(23, 5, 0, 0); }, &stub->last, 23},
      {"Signal", [&] { return sink->Signal(24); }, &stub->last, 24},
  };
  for (const Relay& relay : relays) {
    SCOPED_TRACE(relay.call);
    bool answer = false;
    {
      const ColdPageFenced fenced(relay.call);
      answer = relay.make();
    }
    EXPECT_TRUE(answer);
    EXPECT_EQ(*relay.seen, relay.expected);
  }
  proxy.reset();
  EXPECT_EQ(stub->last, 0x100u) << "the proxy's destruction stopped the stub";
  client->sink.reset();
  EXPECT_EQ(fenced_allocation::SecondPage(), nullptr) << "the block's allocation was freed";
}

}  // namespace
