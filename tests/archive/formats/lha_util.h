// LHA entries built byte by byte for the tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/formats/lha/lha_format.h"

namespace lhatest {

// A level-0 LHA entry: header and packed bytes.
inline std::vector<uint8_t> LhaEntry(const std::string& Name, const char* Method, const std::vector<uint8_t>& Packed,
                                     const std::vector<uint8_t>& Plain, uint16_t Crc) {
  TLhaBaseRecord B;
  std::memcpy(B.Method, Method, 5);
  B.PackedSize = uint32_t(Packed.size());
  B.UnpackedSize = uint32_t(Plain.size());
  B.Time = 0x5A216000;
  B.Attribute = 0x20;
  std::vector<uint8_t> H;
  EXPECT_TRUE(MakeLhaLevel0Header(B, Name, Crc, H));
  H.insert(H.end(), Packed.begin(), Packed.end());
  return H;
}

}  // namespace lhatest
