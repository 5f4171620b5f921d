#include "controls/commands/core/menurandom.h"

#include <chrono>

namespace {
uint32_t FreshSeed() {
  // random_device alone may be deterministic on some runtimes; the clock
  // and a counter keep two generators of one process apart as well.
  static uint32_t Counter = 0;
  std::random_device Device;
  const auto Ticks = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  std::seed_seq Seq{Device(), static_cast<uint32_t>(Ticks), static_cast<uint32_t>(Ticks >> 32), ++Counter};
  uint32_t Seed;
  Seq.generate(&Seed, &Seed + 1);
  return Seed;
}
}  // namespace

TMenuRandom::TMenuRandom() : FGen(FreshSeed()) {}

TMenuRandom& MenuRandom() {
  static TMenuRandom Shared;
  return Shared;
}
