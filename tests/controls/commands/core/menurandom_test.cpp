#include "controls/commands/core/menurandom.h"

#include <gtest/gtest.h>

namespace {

std::string Draw(TMenuRandom& R) {
  std::string Bits;
  for (int I = 0; I < 64; ++I) Bits += R.NextBit() ? '1' : '0';
  return Bits;
}

TEST(MenuRandom, EachGeneratorDrawsItsOwnSequence) {
  // Two fresh generators stand for two runs of the program: an unseeded
  // generator would give both the same slide directions.
  TMenuRandom A, B;
  EXPECT_NE(Draw(A), Draw(B));
  TMenuRandom S1(7), S2(7), S3(8);
  const std::string Seven = Draw(S1);
  EXPECT_EQ(Seven, Draw(S2));
  EXPECT_NE(Seven, Draw(S3));
  // Both directions come up.
  EXPECT_NE(Seven.find('0'), std::string::npos);
  EXPECT_NE(Seven.find('1'), std::string::npos);
}

}  // namespace
