// The floor of an instance's life: only the work that the module's design cannot avoid, done
// directly. An instance costs two blocks of the proxy's and the sink's sizes and one entry in the
// module's own id table, filed and removed each under the one lock, with every allocation and
// free of the table outside it. No virtual call, no count, no host or client call.
//
// Rule: the floor does everything the module cannot avoid and not one thing more, with the same
// Base lock and the same table, so that the ratio to it is the module's own cost.
#ifndef BENCH_FLOOR_H_
#define BENCH_FLOOR_H_

#include <cstddef>
#include <cstdint>

#include "contracts/host_base.h"
#include "proxy/id_table.h"

class FloorRegistry {
 public:
  // The sizes the module allocates for each instance.
  static const std::size_t kProxyBytes;
  static const std::size_t kSinkBytes;

  // Allocates an instance's blocks and files it under `id`; the block returned stands for it.
  void* Open(int32_t id);
  // Removes the entry under `id` and frees the blocks of `instance`.
  void Close(int32_t id, void* instance);

 private:
  base::internal::LockImpl lock_;
  IdTable<void> entries_;
};

// The process's one floor registry, as the module has one service.
FloorRegistry& TheFloorRegistry();

#endif  // BENCH_FLOOR_H_
