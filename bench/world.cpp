// Building the world and the crowds, and measuring what a crowd costs in resident memory.
#include "bench/world.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "bench/floor.h"

namespace {

BenchWorld* BuildWorld() {
  auto* world = new BenchWorld();
  world->service = RemoteUtil::GetRemoteInstance();
  world->service->SetServiceStub(&world->service_stub);
  world->service->RegisterRequestCallback(0, &world->request_callback);
  BenchServiceStub::UseStubOnThisThread(&world->relay_stub);
  world->service->CreateInstance(BenchWorld::kHandle, 0, BenchWorld::kRelayInstanceId,
                                 &world->relay_callback, TaskRunnerRef());
  BenchServiceStub::UseStubOnThisThread(nullptr);
  return world;
}

std::size_t ResidentBytes() {
  long total_pages = 0;
  long resident_pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &total_pages, &resident_pages) != 2) resident_pages = 0;
  std::fclose(statm);
  return static_cast<std::size_t>(resident_pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Others kept alive. Construction makes room for them and Populate makes them, so that the
// resident memory measured around Populate is the members' own; each kind ends its own members
// when it is destroyed.
class Crowd {
 public:
  virtual ~Crowd() = default;
  virtual void Populate() = 0;
};

class ModuleCrowd final : public Crowd {
 public:
  explicit ModuleCrowd(std::size_t count) : count_(count), stub_(count), callback_(0) {}
  void Populate() override {
    BenchServiceStub::UseStubOnThisThread(&stub_);
    for (std::size_t i = 0; i < count_; ++i) {
      const auto id = static_cast<int32_t>(2 * i);
      callback_.SetKey(id);
      TheWorld().service->CreateInstance(BenchWorld::kHandle, 0, id, &callback_, TaskRunnerRef());
    }
    callback_.DropInstProxy();
    BenchServiceStub::UseStubOnThisThread(nullptr);
  }
  ~ModuleCrowd() override { stub_.ReleaseAllListeners(); }

 private:
  std::size_t count_;
  BenchStub stub_;
  BenchEvtCallback callback_;
};

class FloorCrowd final : public Crowd {
 public:
  explicit FloorCrowd(std::size_t count) : instances_(count) {}
  void Populate() override {
    for (std::size_t i = 0; i < instances_.size(); ++i) {
      instances_[i] = TheFloorRegistry().Open(static_cast<int32_t>(2 * i));
    }
  }
  ~FloorCrowd() override {
    for (std::size_t i = 0; i < instances_.size(); ++i) {
      TheFloorRegistry().Close(static_cast<int32_t>(2 * i), instances_[i]);
    }
  }

 private:
  std::vector<void*> instances_;
};

class RelayInstancesCrowd final : public Crowd {
 public:
  explicit RelayInstancesCrowd(std::size_t count) {
    stubs_.reserve(count);
    callbacks_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      stubs_.push_back(std::make_unique<BenchStub>(1));
      callbacks_.push_back(std::make_unique<BenchEvtCallback>(static_cast<int32_t>(2 * i)));
    }
  }
  void Populate() override {
    const std::size_t count = stubs_.size();
    for (std::size_t i = 0; i < count; ++i) {
      BenchServiceStub::UseStubOnThisThread(stubs_[i].get());
      TheWorld().service->CreateInstance(BenchWorld::kHandle, 0, static_cast<int32_t>(2 * i),
                                         callbacks_[i].get(), TaskRunnerRef());
    }
    BenchServiceStub::UseStubOnThisThread(nullptr);
    // Fisher-Yates over the standard's fixed generator, so that every platform draws one order.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937 random(RelayCrowd::kOrderSeed);
    for (std::size_t i = count; i > 1; --i) std::swap(order[i - 1], order[random() % i]);
    for (const std::size_t i : order) {
      lists_.listeners.push_back(stubs_[i]->LastListener());
      lists_.callbacks.push_back(callbacks_[i].get());
      lists_.instances.push_back(callbacks_[i]->InstProxy());
      lists_.stubs.push_back(stubs_[i].get());
    }
  }
  ~RelayInstancesCrowd() override {
    for (const auto& stub : stubs_) stub->ReleaseAllListeners();
    for (const auto& callback : callbacks_) callback->DropInstProxy();
  }
  const RelayCrowd& Lists() const { return lists_; }

 private:
  std::vector<std::unique_ptr<BenchStub>> stubs_;
  std::vector<std::unique_ptr<BenchEvtCallback>> callbacks_;
  RelayCrowd lists_;
};

CrowdKind crowd_kind = CrowdKind::kNone;
std::size_t crowd_count = 0;
double crowd_bytes_per_member = 0;
// What each crowd cost when it was first built. The registry's table never shrinks, so a crowd
// built again finds the table already grown by its first build; the first figure is the one that
// includes the table.
std::map<std::pair<CrowdKind, std::size_t>, double> first_bytes_per_member;
std::unique_ptr<Crowd> crowd;

}  // namespace

BenchWorld& TheWorld() {
  static BenchWorld* const world = BuildWorld();
  return *world;
}

double UseCrowd(CrowdKind kind, std::size_t count) {
  if (kind == CrowdKind::kNone) count = 0;
  if (count == 0) kind = CrowdKind::kNone;
  if (kind == crowd_kind && count == crowd_count) return crowd_bytes_per_member;
  crowd.reset();
  crowd_kind = CrowdKind::kNone;
  crowd_count = 0;
  crowd_bytes_per_member = 0;
  if (kind == CrowdKind::kNone) return 0;
  TheWorld();
  if (kind == CrowdKind::kModuleInstances) {
    crowd = std::make_unique<ModuleCrowd>(count);
  } else if (kind == CrowdKind::kRelayInstances) {
    crowd = std::make_unique<RelayInstancesCrowd>(count);
  } else {
    crowd = std::make_unique<FloorCrowd>(count);
  }
  // Free pages left by an earlier crowd go back first, so the new crowd's pages are all new.
  malloc_trim(0);
  const std::size_t before = ResidentBytes();
  crowd->Populate();
  const std::size_t after = ResidentBytes();
  crowd_kind = kind;
  crowd_count = count;
  const double measured =
      (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(count);
  crowd_bytes_per_member =
      first_bytes_per_member.emplace(std::make_pair(kind, count), measured).first->second;
  return crowd_bytes_per_member;
}

const RelayCrowd& UseRelayCrowd(std::size_t count) {
  UseCrowd(CrowdKind::kRelayInstances, count);
  return static_cast<const RelayInstancesCrowd&>(*crowd).Lists();
}

IdsBesideCrowd::IdsBesideCrowd(std::size_t count, int32_t first)
    : count_(static_cast<uint32_t>(count == 0 ? 1 : count)), stride_(0), first_(first) {
  // About the golden section of the range, moved up to the next stride that visits every id.
  uint32_t stride = static_cast<uint32_t>(static_cast<double>(count_) * 0.6180339887) % count_;
  if (stride == 0) stride = 1;
  while (std::gcd(stride, count_) != 1) ++stride;
  stride_ = stride % count_;
}
