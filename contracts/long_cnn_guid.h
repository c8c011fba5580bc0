// LongCnnGuid: the 16-byte identifier that travels with every request.
//
// Rule: always passed by value, all 16 bytes; the module hands it on unchanged and never looks
// inside.
#ifndef CONTRACTS_LONG_CNN_GUID_H_
#define CONTRACTS_LONG_CNN_GUID_H_

#include <cstdint>

struct LongCnnGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

static_assert(sizeof(LongCnnGuid) == 16, "LongCnnGuid is 16 bytes on every target");

#endif  // CONTRACTS_LONG_CNN_GUID_H_
