// The models of the id tables and their comparisons with the tables, which the fuzzer makes after
// every operation.
//
// Rule: fuzz_checks.cpp is built without the fuzzer's coverage instrumentation
// (fuzz/CMakeLists.txt): the checks run after every operation, and what guides the fuzzer is the
// coverage of the module and of the decoding, not of the checker. Keep decisions that should guide
// it out of that file.
#ifndef FUZZ_FUZZ_CHECKS_H_
#define FUZZ_FUZZ_CHECKS_H_

#include <cstddef>
#include <cstdint>
#include <map>

#include "proxy/id_table.h"
#include "proxy/instance_proxy.h"
#include "proxy/proxy_service.h"

namespace fuzz {

// What an id table must hold: its entries, the sum of their fingerprints (kept as they change, so
// that a comparison costs one pass over the table's slots) and the most entries held at once.
template <class T>
class TableModel {
 public:
  void File(int32_t id, T* value);
  void Remove(int32_t id);
  void Clear();

  const std::map<int32_t, T*>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  uint64_t fingerprint() const { return fingerprint_; }
  std::size_t peak() const { return peak_; }

 private:
  std::map<int32_t, T*> entries_;
  uint64_t fingerprint_ = 0;
  std::size_t peak_ = 0;
};

// The first way in which the table differs from its model, or null (IdTableDiffers).
const char* TableDiffers(const IdTable<int>& table, const TableModel<int>& model);
const char* RegistryDiffers(const CQuorLongCnnProxyService& service,
                            const TableModel<CQuorLongCnnInstanceProxy>& model);

}  // namespace fuzz

#endif  // FUZZ_FUZZ_CHECKS_H_
