#include "testing_kit/scoped_fake_host.h"

#include <algorithm>
#include <utility>

#include "testing_kit/scoped_log_level.h"

namespace quorlongcnn_testing {

ScopedFakeHost::ScopedFakeHost(CallTrace* trace, std::string name)
    : service_(RemoteUtil::GetRemoteInstance()),
      host_(MakeCounted<FakeServiceStub>(std::move(name), trace)) {
  service_->SetServiceStub(host_.get());
}

ScopedFakeHost::~ScopedFakeHost() {
  // The instances a test left open end here, after the test's own ScopedMinLogLevel has gone:
  // their destruction messages would land in the output of a test that asked for quiet. A level
  // the test raised higher stays.
  const ScopedMinLogLevel quiet(std::max(logging::GetMinLogLevel(), kQuietDestruction));
  // A callback can only be replaced through an installed stub that takes the listener: the fake
  // host goes back in (a test may have installed another) and takes it, the callback goes, then
  // the stub. The host's own destruction then ends its instances.
  host_->accepts_listener = true;
  service_->SetServiceStub(host_.get());
  service_->RegisterRequestCallback(0, nullptr);
  service_->SetServiceStub(nullptr);
  host_.reset();
}

}  // namespace quorlongcnn_testing
