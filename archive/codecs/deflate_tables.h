// The fixed tables of the Deflate format (RFC 1951): length and distance
// bases with their extra bits, the order of the code-length code, and the
// bit reversal its codes need, being sent first bit first.
#pragma once
#include <cstdint>

namespace deflate_tables {
inline constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
inline constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr uint8_t kPreOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct TReverseTable {
  uint8_t Byte[256];
  constexpr TReverseTable() : Byte() {
    for (unsigned b = 0; b < 256; ++b)
      for (unsigned i = 0; i < 8; ++i) Byte[b] |= uint8_t((b >> i & 1) << (7 - i));
  }
};
inline constexpr TReverseTable kReverse;

// The low len (at most 16) bits of code in reverse order; by bytes, as every
// code table build, in the decoder and per block in the encoder, reverses
// each of up to 288 codes.
inline unsigned ReverseBits(unsigned code, unsigned len) {
  return unsigned(kReverse.Byte[code & 0xFF] << 8 | kReverse.Byte[code >> 8 & 0xFF]) >> (16 - len);
}
}  // namespace deflate_tables
