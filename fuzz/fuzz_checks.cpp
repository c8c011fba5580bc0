// The id tables' models and comparisons, here, outside the coverage instrumentation.
#include "fuzz/fuzz_checks.h"

#include <algorithm>

#include "tests/inspectors.h"

namespace fuzz {

template <class T>
void TableModel<T>::File(int32_t id, T* value) {
  auto [entry, added] = entries_.emplace(id, value);
  // The id is already filed: emplace kept the old pointer, whose fingerprint must leave the sum
  // before the pointer is overwritten.
  if (!added) {
    fingerprint_ -= EntryFingerprint(id, entry->second);
    entry->second = value;
  }
  fingerprint_ += EntryFingerprint(id, value);
  peak_ = std::max(peak_, entries_.size());
}

template <class T>
void TableModel<T>::Remove(int32_t id) {
  const auto entry = entries_.find(id);
  // Removing an id that is not filed changes nothing.
  if (entry == entries_.end()) return;
  fingerprint_ -= EntryFingerprint(id, entry->second);
  entries_.erase(entry);
}

template <class T>
void TableModel<T>::Clear() {
  entries_.clear();
  // peak_ is kept: a new model given five ids and then cleared has size 0 and peak 5.
  fingerprint_ = 0;
}

// The member functions are defined in this source file, so a model of another type needs its own
// instantiation here to link.
template class TableModel<int>;
template class TableModel<CQuorLongCnnInstanceProxy>;

const char* TableDiffers(const IdTable<int>& table, const TableModel<int>& model) {
  return IdTableDiffers(table, model.size(), model.fingerprint(), model.peak());
}

const char* RegistryDiffers(const CQuorLongCnnProxyService& service,
                            const TableModel<CQuorLongCnnInstanceProxy>& model) {
  return IdTableDiffers(ProxyServiceInspector::Table(service), model.size(), model.fingerprint(),
                        model.peak());
}

}  // namespace fuzz
