// Read-only views of the module's hidden state, for white-box tests.
//
// Rule: tests look, never touch: nothing here changes a field.
#ifndef TESTS_INSPECTORS_H_
#define TESTS_INSPECTORS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

#include "proxy/instance_block.h"
#include "proxy/instance_proxy.h"
#include "proxy/proxy_service.h"

struct ProxyServiceInspector {
  static const IdTable<CQuorLongCnnInstanceProxy>& Table(const CQuorLongCnnProxyService& service) {
    return service.instances_;
  }
  static std::map<int32_t, CQuorLongCnnInstanceProxy*> Registry(
      const CQuorLongCnnProxyService& service) {
    std::map<int32_t, CQuorLongCnnInstanceProxy*> entries;
    service.instances_.ForEach(
        [&entries](int32_t id, CQuorLongCnnInstanceProxy* proxy) { entries.emplace(id, proxy); });
    return entries;
  }
};

// One entry of an id table, mixed into 64 bits (the finaliser of SplitMix64): two different sets
// of entries whose mixes add up to the same sum are as rare as a chance of 2^-64.
inline uint64_t EntryFingerprint(int32_t id, const void* value) {
  uint64_t mixed = (static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32) ^
                   static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value));
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
  return mixed ^ (mixed >> 31);
}

// The registry's id table as it stands: its capacity, its entry count and its slots.
struct IdTableInspector {
  template <class T>
  static uint32_t Capacity(const IdTable<T>& table) {
    return table.capacity_.load(std::memory_order_relaxed);
  }
  template <class T>
  static uint32_t Count(const IdTable<T>& table) {
    return table.count_.load(std::memory_order_relaxed);
  }
  // The claims of reservations that are neither filed nor destroyed.
  template <class T>
  static uint32_t Reserved(const IdTable<T>& table) {
    return table.claimed_.load(std::memory_order_relaxed) -
           table.count_.load(std::memory_order_relaxed);
  }

  // One pass over the slots: how many are in use, the sum of their entries' fingerprints, and
  // whether each entry is found by the table's own search, which starts at the entry's home and
  // gives up at the first empty slot. So every slot from an entry's home up to the entry itself,
  // round the table's end if need be, must be in use. The table must have an empty slot.
  template <class T>
  static bool EveryEntryReachable(const IdTable<T>& table, std::size_t& used,
                                  uint64_t& fingerprint) {
    used = 0;
    fingerprint = 0;
    const uint32_t capacity = Capacity(table);
    if (capacity == 0) return true;
    const uint32_t mask = capacity - 1;
    uint32_t empty = 0;
    while (empty < capacity && table.slots_[empty].value != nullptr) ++empty;
    if (empty == capacity) {
      used = capacity;
      return false;
    }
    uint32_t run_start = 0;  // the first slot of the run being walked
    bool reachable = true;
    for (uint32_t step = 1; step <= capacity; ++step) {
      const uint32_t at = (empty + step) & mask;
      const auto& slot = table.slots_[at];
      if (slot.value == nullptr) continue;
      if (table.slots_[(at - 1) & mask].value == nullptr) run_start = at;
      ++used;
      fingerprint += EntryFingerprint(slot.id, slot.value);
      const uint32_t home = table.Home(slot.id);
      if (((at - home) & mask) > ((at - run_start) & mask)) reachable = false;
    }
    return reachable;
  }
};

// The first way in which `table` differs from a model of `entries` entries whose fingerprints add
// up to `fingerprint`, with `reservations` reservations held and not yet filed, or null. `peak` is
// the most entries and reservations held at once: the table's size follows it, so that a host
// that opens and closes connections for days pays for the most it had open at once, not for all
// it ever opened. The table keeps at least one slot empty, since a search ends only at one. One
// pass over the slots, so that the fuzzer, which keeps the model's sum as it goes, can afford it
// after every operation.
template <class T>
const char* IdTableDiffers(const IdTable<T>& table, std::size_t entries, uint64_t fingerprint,
                           std::size_t peak, std::size_t reservations = 0) {
  const uint32_t capacity = IdTableInspector::Capacity(table);
  if (IdTableInspector::Count(table) != entries) return "its count is not the model's";
  if (IdTableInspector::Reserved(table) != reservations) {
    return "it keeps room for more or fewer filings than are reserved";
  }
  std::size_t used = 0;
  uint64_t held = 0;
  const bool reachable = IdTableInspector::EveryEntryReachable(table, used, held);
  if (capacity != 0 && used >= capacity) return "it has no empty slot left";
  if (!reachable) return "its search cannot reach an entry it holds";
  if (used != entries) return "it holds more or fewer entries than the model";
  if (held != fingerprint) return "its entries are not the model's";
  // At most half full after its last growth, counting one entry more than the peak (a filing
  // claims its slot before it knows whether its id is new), and never smaller than its first
  // table of 16.
  uint32_t enough = peak == 0 ? 0 : 16;
  while (enough != 0 && peak + 1 > enough / 2) enough *= 2;
  if (capacity > enough) return "it is larger than the most entries it held at once need";
  return nullptr;
}

// The same against the model itself, a map from id to value.
template <class T, class Model>
const char* IdTableDiffers(const IdTable<T>& table, const Model& model, std::size_t peak,
                           std::size_t reservations = 0) {
  uint64_t fingerprint = 0;
  for (const auto& [id, value] : model) fingerprint += EntryFingerprint(id, value);
  return IdTableDiffers(table, model.size(), fingerprint, peak, reservations);
}

struct InstanceProxyInspector {
  static uint32_t Handle(const CQuorLongCnnInstanceProxy& proxy) { return proxy.handle_; }
  static int32_t Id(const CQuorLongCnnInstanceProxy& proxy) { return proxy.id_; }
  static int32_t Key(const CQuorLongCnnInstanceProxy& proxy) { return proxy.key_; }
  // Where the fields that the relays read sit.
  static const void* EvtCallbackField(const CQuorLongCnnInstanceProxy& proxy) {
    return &proxy.evt_callback_;
  }
  static const void* StubFieldEnd(const CQuorLongCnnInstanceProxy& proxy) {
    return &proxy.stub_ + 1;
  }
};

// The instance block's sizes: what one allocation of a block holds, and how many of the block's
// first bytes the relays read.
struct InstanceBlockInspector {
  static constexpr std::size_t kHotBytes = CQuorLongCnnInstanceProxy::HeapBlock::kHotBytes;
  static constexpr std::size_t AllocationBytes() {
    return CQuorLongCnnInstanceProxy::HeapBlock::AllocationBytes();
  }
};

struct InstProxySinkInspector {
  // Where the bits that a client's call tests sit.
  static const void* Links(const InstProxySink& sink) { return &sink.reaching_; }
};

// The reference count of a counted object or a task runner: the 32-bit value that follows the
// object's virtual-table pointer.
inline int32_t CountOf(const void* object) {
  int32_t count;
  std::memcpy(&count, static_cast<const char*>(object) + sizeof(void*), sizeof(count));
  return count;
}

#endif  // TESTS_INSPECTORS_H_
