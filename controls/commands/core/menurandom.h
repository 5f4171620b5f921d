// The random pick of the menu animation (anRandom): seeded once per process
// from the system's entropy and the clock, so each run shows its own order.
#pragma once
#include <cstdint>
#include <random>

class TMenuRandom {
 public:
  TMenuRandom();
  explicit TMenuRandom(uint32_t Seed) : FGen(Seed) {}
  bool NextBit() { return (FGen() & 1) != 0; }

 private:
  std::mt19937 FGen;
};

// The generator the menu windows share.
TMenuRandom& MenuRandom();
