// CRC-32 throughput of the library beside zlib's crc32() and libdeflate's
// libdeflate_crc32() on the same buffer, through the shared harness: a
// warm-up, the sides taking turns round by round, every side's result
// checked after every run, medians. CRC-16 (ours only) follows. Run from a
// build without sanitizers (-DMORV_SANITIZE=OFF) for meaningful numbers.
// Usage: crc_bench [rounds]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "archive/core/crc.h"
#include "bench/bench_util.h"

#ifdef MORV_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef MORV_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const size_t size = 64u << 20;
  std::vector<uint8_t> data(size);
  std::mt19937 rng(2000);
  for (auto& b : data) b = uint8_t(rng() >> 13);

  // The reference value, bit by bit, so that no side checks itself.
  uint32_t want = 0xFFFFFFFFu;
  for (uint8_t b : data) {
    want ^= b;
    for (int k = 0; k < 8; ++k) want = want >> 1 ^ (0xEDB88320u & (0u - (want & 1)));
  }
  want = ~want;

  uint32_t got = 0;
  std::vector<TBenchSide> sides;
  sides.push_back({"ours",
                   [&] {
                     uint32_t c = 0xFFFFFFFFu;
                     Crc32Block(data.data(), data.size(), c);
                     got = ~c;
                   },
                   [&] { return got == want; }});
#ifdef MORV_HAVE_ZLIB
  uint32_t z = 0;
  sides.push_back({std::string("zlib ") + zlibVersion(), [&] { z = uint32_t(crc32(0L, data.data(), uInt(data.size()))); },
                   [&] { return z == want; }});
#endif
#ifdef MORV_HAVE_LIBDEFLATE
  uint32_t ld = 0;
  sides.push_back({"libdeflate", [&] { ld = libdeflate_crc32(0, data.data(), data.size()); }, [&] { return ld == want; }});
#endif
  const std::vector<double> sec = MedianSeconds(sides, rounds, "CRC-32");
  std::printf("buffer %zu MB, CRC-32 %08x, median of %d rounds after a warm-up, sides in turns\n", size >> 20, want,
              rounds);
  for (size_t k = 0; k < sides.size(); ++k)
    std::printf("CRC-32 %-12s %9.0f MB/s   ours %.2fx as fast\n", sides[k].Name.c_str(), size / 1e6 / sec[k], sec[k] / sec[0]);

  uint16_t crc16 = 0;
  const std::vector<double> sec16 = MedianSeconds({{"crc16", [&] {
                                                      crc16 = 0;
                                                      Crc16Block(data.data(), data.size(), crc16);
                                                    }}},
                                                  3, "CRC-16");
  std::printf("CRC-16 ours         %9.0f MB/s   %04x\n", size / 1e6 / sec16[0], crc16);
  return 0;
}
