// LongCnnGuid: the 16-byte identifier that travels with every request.
//
// Rule: always passed by value, all 16 bytes; the module hands it on unchanged and never looks
// inside.
#ifndef CONTRACTS_LONG_CNN_GUID_H_
#define CONTRACTS_LONG_CNN_GUID_H_

#include <cstdint>

/// The 16-byte identifier of a request: standard layout, copied whole by value.
struct LongCnnGuid {
  uint32_t data1;    ///< First 4 bytes.
  uint16_t data2;    ///< Next 2 bytes.
  uint16_t data3;    ///< Next 2 bytes.
  uint8_t data4[8];  ///< Last 8 bytes.
};

static_assert(sizeof(LongCnnGuid) == 16, "LongCnnGuid is 16 bytes on every target");

#endif  // CONTRACTS_LONG_CNN_GUID_H_
