// Ids as the fuzzer decodes them: a few small ones, so that ids repeat and keys meet ids; the
// extremes of the signed range; any value at all; and families that collide on purpose in the
// registry's id table, spread over the whole range.
//
// Rule: the families are worked out from the table's hash (proxy/id_table.h: the id times
// 0x9E3779B1, its top bits name the home slot). If that hash changes, change kHashFactor with it,
// or the families stop colliding and the table's long and wrapping runs go unexercised.
#ifndef FUZZ_FUZZ_IDS_H_
#define FUZZ_FUZZ_IDS_H_

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

namespace fuzz {

constexpr uint32_t kHashFactor = 0x9E3779B1u;

// The inverse of kHashFactor modulo 2^32, by Newton's iteration (each step doubles the bits that
// are right; an odd number is its own inverse modulo 8).
constexpr uint32_t InverseOf(uint32_t odd) {
  uint32_t inverse = odd;
  for (int i = 0; i < 5; ++i) inverse *= 2u - odd * inverse;
  return inverse;
}
constexpr uint32_t kHashInverse = InverseOf(kHashFactor);
static_assert(kHashFactor * kHashInverse == 1u, "the inverse undoes the hash");

// The id whose hash is `hash`: ids of hashes with the same top bits share their home slot in every
// table up to 2^(those bits) slots, and land anywhere in the signed range.
constexpr int32_t IdWithHash(uint32_t hash) {
  return static_cast<int32_t>(hash * kHashInverse);
}

// The tops of the families' hashes: homed in the last slot of every table up to 65536 slots (so
// that their runs wrap round the end), in the first slot, in the middle one, and in the last slot
// up to 256 slots but spread over the last ones of larger tables.
constexpr uint32_t kFamilyTops[] = {0xFFFF0000u, 0x00000000u, 0x80000000u, 0xFF000000u};
constexpr int kFamilies = sizeof(kFamilyTops) / sizeof(kFamilyTops[0]);

// Member `member` (0 to 255) of family `family`.
constexpr int32_t FamilyId(int family, uint32_t member) {
  return IdWithHash(kFamilyTops[family] | (family == 3 ? member << 16 : member));
}

inline int32_t DecodeId(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
    case 1:
      return input.ConsumeIntegralInRange<int32_t>(0, 3);
    case 2:
    case 3: {
      const int family = input.ConsumeIntegralInRange<int>(0, kFamilies - 1);
      return FamilyId(family, input.ConsumeIntegralInRange<uint32_t>(0, 31));
    }
    case 4: {
      constexpr int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1, INT32_MAX};
      return extremes[input.ConsumeIntegralInRange<int>(0, 3)];
    }
    default:
      return input.ConsumeIntegral<int32_t>();
  }
}

}  // namespace fuzz

#endif  // FUZZ_FUZZ_IDS_H_
