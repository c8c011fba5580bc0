// Read-only views of the module's hidden state, for white-box tests.
//
// Rule: tests look, never touch: nothing here changes a field.
#ifndef TESTS_INSPECTORS_H_
#define TESTS_INSPECTORS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

#include "proxy/quorlongcnninstanceproxy.h"
#include "proxy/quorlongcnnproxyservice.h"

struct ProxyServiceInspector {
  static std::map<int32_t, CQuorLongCnnInstanceProxy*> Registry(
      const CQuorLongCnnProxyService& service) {
    std::map<int32_t, CQuorLongCnnInstanceProxy*> entries;
    service.instances.ForEach(
        [&entries](int32_t id, CQuorLongCnnInstanceProxy* proxy) { entries.emplace(id, proxy); });
    return entries;
  }
};

// The registry's id table as it stands: its capacity, its entry count, its slots and what its own
// search finds.
struct IdTableInspector {
  template <class T>
  static uint32_t Capacity(const IdTable<T>& table) {
    return table.capacity_.load(std::memory_order_relaxed);
  }
  template <class T>
  static uint32_t Count(const IdTable<T>& table) {
    return table.count_.load(std::memory_order_relaxed);
  }
  // Calls visit(id, value) for every slot in use, in slot order.
  template <class T, class Visit>
  static void Slots(const IdTable<T>& table, Visit&& visit) {
    for (uint32_t i = 0; i < Capacity(table); ++i) {
      if (table.slots_[i].value != nullptr) visit(table.slots_[i].id, table.slots_[i].value);
    }
  }
  // What the table's search for `id` finds, as a filing or a removal would (null: nothing). Only
  // for a table with an empty slot, where every search ends.
  template <class T>
  static T* Find(const IdTable<T>& table, int32_t id) {
    if (Capacity(table) == 0) return nullptr;
    const auto& slot = table.slots_[table.Find(id)];
    return slot.value != nullptr && slot.id == id ? slot.value : nullptr;
  }
};

// The first way in which `table` differs from `model` (the entries it must hold), or null. `peak`
// is the most entries the model has held at once: the table's size follows it, so that a host
// that opens and closes connections for days pays for the most it had open at once, not for all
// it ever opened. The table keeps at least one slot empty, since a search ends only at one.
template <class T>
const char* IdTableDiffers(const IdTable<T>& table, const std::map<int32_t, T*>& model,
                           std::size_t peak) {
  const uint32_t capacity = IdTableInspector::Capacity(table);
  if (IdTableInspector::Count(table) != model.size()) return "its count is not the model's";
  std::size_t used = 0;
  bool stray = false;
  IdTableInspector::Slots(table, [&](int32_t id, T* value) {
    ++used;
    const auto entry = model.find(id);
    if (entry == model.end() || entry->second != value) stray = true;
  });
  if (stray) return "a slot holds an entry the model does not";
  if (used != model.size()) return "it holds more or fewer entries than the model";
  if (capacity != 0 && used >= capacity) return "it has no empty slot left";
  for (const auto& [id, value] : model) {
    if (IdTableInspector::Find(table, id) != value) return "its search misses an entry it holds";
  }
  // At most half full after its last growth, counting one entry more than the peak (a filing
  // grows the table before it knows whether its id is new), and never smaller than its first
  // table of 16.
  uint32_t enough = peak == 0 ? 0 : 16;
  while (enough != 0 && peak + 1 > enough / 2) enough *= 2;
  if (capacity > enough) return "it is larger than the most entries it held at once need";
  return nullptr;
}

struct InstanceProxyInspector {
  static uint32_t Handle(const CQuorLongCnnInstanceProxy& proxy) { return proxy.handle; }
  static int32_t Id(const CQuorLongCnnInstanceProxy& proxy) { return proxy.id; }
  static int32_t Key(const CQuorLongCnnInstanceProxy& proxy) { return proxy.key; }
};

// The reference count of a counted object or a task runner: the 32-bit value that follows the
// object's virtual-table pointer.
inline int32_t CountOf(const void* object) {
  int32_t count;
  std::memcpy(&count, static_cast<const char*>(object) + sizeof(void*), sizeof(count));
  return count;
}

#endif  // TESTS_INSPECTORS_H_
