#include "archive/codecs/deflate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "archive/codecs/codec_error.h"
#include "archive/codecs/deflate_tables.h"

using namespace deflate_tables;

namespace {

constexpr unsigned kWSize = 32768;
constexpr unsigned kWMask = kWSize - 1;
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 258;
constexpr unsigned kMinLookahead = kMaxMatch + kMinMatch + 1;
constexpr unsigned kMaxDist = kWSize - kMinLookahead;
constexpr unsigned kTooFar = 4096;
// Level 3, the slowest greedy one, takes three-byte matches only this near:
// farther back one costs about what its three literals would, and being
// greedy it shuts out a longer match starting a byte later. Text comes out
// up to 1% smaller; binary data often wants farther ones, so the reach is
// a compromise that leaves text and mixed data both smaller on the whole.
// Levels 1 and 2 keep them all: without them they search more positions,
// which costs them more time than the bytes are worth.
constexpr unsigned kNear3 = 1024;
// Through data without matches, such as packed data, the step from one
// search to the next grows by one every 1 << kSkipShift positions; the
// first match brings it back to one.
constexpr unsigned kSkipShift = 6;
// Word-wise compares and hash loads read a little past the lookahead.
constexpr unsigned kReadPast = 16;
constexpr unsigned kWindowSlack = kMaxMatch + 64;

// At the lazy levels chains link positions by their first four bytes, which
// keeps long searches short; three-byte matches come from a table of the
// latest position of each three-byte string, as the nearest one is the only
// one worth its cost. The greedy levels keep buckets instead of chains (see
// GreedyRun) beside the same three-byte table.
constexpr unsigned kHash3Bits = 15;
constexpr unsigned kHash3Size = 1u << kHash3Bits;

constexpr unsigned kLitBufSize = 32768;
constexpr unsigned kEndBlock = 256;
constexpr unsigned kLitCodes = 286;
constexpr unsigned kDistCodes = 30;
constexpr unsigned kPreCodes = 19;
constexpr unsigned kMaxBits = 15;
constexpr unsigned kMaxPreBits = 7;
constexpr unsigned kMaxStored = 65535;
constexpr unsigned kOutFlush = 32768;
// Block splitting: symbol classes observed, how many new symbols between two
// looks, and the input a block covers at least before it may end early.
constexpr unsigned kObsTypes = 10;
constexpr unsigned kObsPerCheck = 512;
constexpr unsigned kMinBlock = 3000;

// Levels up to this one match greedily.
constexpr int kLastFastLevel = 3;
// Levels up to this one end a block only when its symbol store is full.
constexpr int kLastUnsplitLevel = 2;
// Levels up to this one enter every other position of a match after its
// first two: nearly all the matches that entering all finds, for much of
// the time spent in match-dense data.
constexpr int kLastSparseLevel = 2;

// Bits of the chain hash per level, or of the bucket index at the greedy
// levels. The long walks of the lazy levels would otherwise spend much of
// their length on strings that only share the hash; the short searches of
// the greedy levels gain nothing from a larger table and would pay for
// clearing and sliding it. A small input gets a table of
// about its own size, so that a small entry does not clear a large one.
constexpr uint8_t kHashBitsOf[10] = {10, 15, 15, 15, 16, 17, 17, 17, 17, 17};
constexpr unsigned kMaxHashBits = 17;
constexpr unsigned kMinHashBits = 10;

// The classic parameters per level (good length, lazy limit, nice length,
// chain limit); the chain column bounds the walks below.
struct TLevel {
  uint16_t Good, Lazy, Nice, Chain;
};
constexpr TLevel kLevels[10] = {
    {0, 0, 0, 0},       {4, 4, 8, 4},       {4, 5, 16, 8},       {4, 6, 32, 32},     {4, 4, 16, 16},
    {8, 16, 32, 32},    {8, 16, 128, 128},  {8, 32, 128, 256},   {32, 128, 258, 1024}, {32, 258, 258, 4096},
};

// The search actually made, within the table's chain limits. Chains link
// strings by their first four bytes (a table keeps the latest place of each
// three-byte string), so that a short walk meets long matches. At the greedy
// levels the depth is the bucket's size, 2 or 4, and positions inside a
// match are entered only up to a length (Limit). At the
// lazy levels a pending match shorter than Limit has the next position
// searched with half the walk, and from level 5 on the one after it with a
// quarter, which finds much of what a longer walk would for little of its
// time; at level 4 longer ones seldom give way and are not worth the search.
// Tuned to stay below gzip's size at each level (measured on the corpora and
// a mixed set).
struct TSearch {
  uint16_t Depth, Nice, Limit;
  bool TwoAhead;
};
constexpr TSearch kSearch[10] = {
    {0, 0, 0, false},      {2, 8, 8, false},      {2, 16, 24, false},    {4, 16, 32, false},    {6, 32, 8, false},
    {8, 258, 258, true},   {16, 258, 258, true},  {24, 258, 258, true},  {32, 258, 258, true},  {48, 258, 258, true},
};
static_assert([] {
  for (int l = 0; l < 10; ++l)
    if (kSearch[l].Depth > kLevels[l].Chain) return false;
  // A lazy level's pending match of its nice length is never improved on.
  for (int l = kLastFastLevel + 1; l < 10; ++l)
    if (kSearch[l].Limit > kSearch[l].Nice) return false;
  // A greedy level's buckets fill the chain head table at most, and its
  // three-byte table has as many slots as it has buckets.
  for (int l = 1; l <= kLastFastLevel; ++l)
    if ((kSearch[l].Depth != 2 && kSearch[l].Depth != 4) ||
        (size_t(kSearch[l].Depth) << kHashBitsOf[l]) > (size_t(1) << kMaxHashBits) || kHashBitsOf[l] > kHash3Bits)
      return false;
  return true;
}());

struct TCodeTables {
  // Length code (0-28) for match length - 3.
  uint8_t LenCode[256];
  // Distance code for distance - 1: below 256 directly, above through
  // (distance - 1) >> 7 at offset 256.
  uint8_t DistCode[512];
  constexpr TCodeTables() : LenCode(), DistCode() {
    for (unsigned c = 0; c < 29; ++c) {
      const unsigned n = c == 28 ? 1 : 1u << kLengthExtra[c];
      for (unsigned i = 0; i < n && kLengthBase[c] - 3 + i < 256; ++i) LenCode[kLengthBase[c] - 3 + i] = uint8_t(c);
    }
    LenCode[255] = 28;
    for (unsigned c = 0; c < 30; ++c) {
      const unsigned first = kDistBase[c] - 1, n = 1u << kDistExtra[c];
      for (unsigned d = first; d < first + n; ++d) {
        if (d < 256)
          DistCode[d] = uint8_t(c);
        else
          DistCode[256 + (d >> 7)] = uint8_t(c);
      }
    }
  }
};
constexpr TCodeTables kTables;

inline unsigned DistCodeOf(unsigned dist) {
  const unsigned d = dist - 1;
  return kTables.DistCode[d < 256 ? d : 256 + (d >> 7)];
}

template <typename T>
inline T ByteSwap(T v) {
  T r = 0;
  for (unsigned i = 0; i < sizeof(T); ++i, v >>= 8) r = T(r << 8 | (v & 0xFF));
  return r;
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  return v;
}
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline size_t LoadWord(const uint8_t* p) {
  size_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Number of equal leading bytes of two words loaded from memory.
inline unsigned EqualBytes(size_t x) {
  if constexpr (std::endian::native == std::endian::little)
    return unsigned(std::countr_zero(x)) >> 3;
  else
    return unsigned(std::countl_zero(x)) >> 3;
}

// Hashes of a position's first four and first three bytes, both from one
// product of its little-endian word: the three-byte hash's product,
// (v << 8) * k, is the four-byte one's shifted by a byte.
inline uint32_t HashProduct(const uint8_t* p) { return Load32(p) * 0x9E3779B1u; }
inline unsigned Hash4(uint32_t product, unsigned bits) { return product >> (32 - bits); }
inline unsigned Hash3(uint32_t product, unsigned bits) { return (product << 8) >> (32 - bits); }

// Positions after the window moved down by kWSize; those that fell out
// become 0 (no position). Several at a time: the tables are slid once per
// 32 KB of input, some three entries per byte. count is a multiple of 8.
#ifdef __SSE2__
// A saturating subtraction in vector registers, which -O2 alone leaves scalar.
[[gnu::optimize("tree-vectorize")]] void Rebase(uint16_t* table, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const unsigned v = table[i];
    table[i] = uint16_t(v >= kWSize ? v - kWSize : 0);
  }
#else
void Rebase(uint16_t* table, size_t count) {
  constexpr size_t kLow = ~size_t(0) / 0xFFFF;  // 1 in each 16-bit lane
  for (size_t i = 0; i < count; i += sizeof(size_t) / 2) {
    size_t v;
    std::memcpy(&v, table + i, sizeof v);
    v &= (kLow * 0x7FFF) & (((v >> 15) & kLow) * 0xFFFF);
    std::memcpy(table + i, &v, sizeof v);
  }
#endif
}

// Optimal prefix code lengths (in place, over frequencies sorted ascending;
// Moffat and Katajainen's method): afterwards a[i] is the depth of leaf i.
void MinimumRedundancy(uint32_t* a, int n) {
  int root = 0, leaf = 2, next;
  a[0] += a[1];
  for (next = 1; next < n - 1; ++next) {
    if (leaf >= n || a[root] < a[leaf]) {
      a[next] = a[root];
      a[root++] = uint32_t(next);
    } else {
      a[next] = a[leaf++];
    }
    if (leaf >= n || (root < next && a[root] < a[leaf])) {
      a[next] += a[root];
      a[root++] = uint32_t(next);
    } else {
      a[next] += a[leaf++];
    }
  }
  a[n - 2] = 0;
  for (next = n - 3; next >= 0; --next) a[next] = a[a[next]] + 1;
  int avail = 1, used = 0, depth = 0;
  root = n - 2;
  next = n - 1;
  while (avail > 0) {
    while (root >= 0 && int(a[root]) == depth) {
      ++used;
      --root;
    }
    while (avail > used) {
      a[next--] = uint32_t(depth);
      --avail;
    }
    avail = 2 * used;
    ++depth;
    used = 0;
  }
}

}  // namespace

// Fewer than two used symbols still get two one-bit codes, which every
// decoder accepts as complete.
void deflate_detail::BuildLengths(const uint32_t* freq, unsigned n, unsigned maxBits, uint8_t* lens) {
  uint32_t items[kLitCodes + 2];
  unsigned m = 0;
  for (unsigned s = 0; s < n; ++s) {
    lens[s] = 0;
    if (freq[s]) items[m++] = freq[s] << 10 | s;
  }
  if (m < 2) {
    const unsigned used = m ? items[0] & 1023 : 0;
    lens[used] = 1;
    lens[used == 0 ? 1 : 0] = 1;
    return;
  }
  std::sort(items, items + m);
  uint32_t depth[kLitCodes + 2];
  for (unsigned i = 0; i < m; ++i) depth[i] = items[i] >> 10;
  MinimumRedundancy(depth, int(m));
  unsigned count[kMaxBits + 2] = {};
  bool over = false;
  for (unsigned i = 0; i < m; ++i) {
    if (depth[i] > maxBits) {
      over = true;
      ++count[maxBits];
    } else {
      ++count[depth[i]];
    }
  }
  if (over) {
    // Deepen the shallowest leaves above the limit until the code is
    // complete again (the sum of 2^-len is one).
    uint32_t total = 0;
    for (unsigned b = 1; b <= maxBits; ++b) total += count[b] << (maxBits - b);
    while (total != (1u << maxBits)) {
      --count[maxBits];
      for (unsigned b = maxBits - 1; b > 0; --b) {
        if (count[b]) {
          --count[b];
          count[b + 1] += 2;
          break;
        }
      }
      --total;
    }
  }
  // The most frequent symbols get the shortest codes.
  unsigned i = m;
  for (unsigned b = 1; b <= maxBits; ++b)
    for (unsigned k = count[b]; k > 0; --k) lens[items[--i] & 1023] = uint8_t(b);
}

namespace {

// Canonical codes, bit-reversed for sending least significant bit first.
void BuildCodes(const uint8_t* lens, unsigned n, uint16_t* codes) {
  unsigned count[kMaxBits + 1] = {}, next[kMaxBits + 1] = {};
  for (unsigned s = 0; s < n; ++s) count[lens[s]]++;
  count[0] = 0;
  unsigned code = 0;
  for (unsigned b = 1; b <= kMaxBits; ++b) {
    code = (code + count[b - 1]) << 1;
    next[b] = code;
  }
  for (unsigned s = 0; s < n; ++s)
    codes[s] = lens[s] ? uint16_t(deflate_tables::ReverseBits(next[lens[s]]++, lens[s])) : 0;
}

struct TFixedCodes {
  uint8_t LitLen[288], DistLen[32];
  uint16_t Lit[288], Dist[32];
  TFixedCodes() {
    for (unsigned s = 0; s < 288; ++s) LitLen[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    for (unsigned s = 0; s < 32; ++s) DistLen[s] = 5;
    BuildCodes(LitLen, 288, Lit);
    BuildCodes(DistLen, 32, Dist);
  }
};
const TFixedCodes& FixedCodes() {
  static const TFixedCodes codes;
  return codes;
}

}  // namespace

// The encoder's working memory, in pieces of about 64 KB each: heaps hand
// larger blocks straight to the system. A writer keeps it from entry to
// entry, so small entries do not fault in some 400 KB each.
struct TDeflateMemory {
  std::unique_ptr<uint8_t[]> Window = std::make_unique_for_overwrite<uint8_t[]>(2 * kWSize + kWindowSlack);
  std::unique_ptr<uint16_t[]> Head = std::make_unique_for_overwrite<uint16_t[]>(size_t(1) << kMaxHashBits);
  std::unique_ptr<uint16_t[]> Head3 = std::make_unique_for_overwrite<uint16_t[]>(kHash3Size);
  std::unique_ptr<uint16_t[]> Prev = std::make_unique_for_overwrite<uint16_t[]>(kWSize);
  // A symbol is a literal byte, or a match's length - 3, distance and
  // distance code (see AddMatch).
  std::unique_ptr<uint32_t[]> Syms = std::make_unique_for_overwrite<uint32_t[]>(kLitBufSize);
  std::unique_ptr<uint8_t[]> Out = std::make_unique_for_overwrite<uint8_t[]>(kOutFlush + 2048);
};

namespace {

template <typename TBitBuf>
class TDeflater {
 public:
  // With src, the input is also those srcSize bytes in memory: above level
  // 0 the window then lies on them, and only its last fill is copied.
  TDeflater(TDeflateIO& io, int level, bool allowPlain, TDeflateMemory& mem, const uint8_t* src = nullptr,
            size_t srcSize = 0)
      : FIO(io), FLevel(level), FSearch(kSearch[level]), FAllowPlain(allowPlain), FMem(mem) {
    if (src && level > 0) {
      FWindow = src;
      FSrcEnd = src + srcSize;
    }
    std::memset(FLitFreq, 0, sizeof FLitFreq);
    std::memset(FDistFreq, 0, sizeof FDistFreq);
  }

  TDeflateResult Run() {
    Fill();
    FHashBits = kHashBitsOf[FLevel];
    if (FEof) {
      // A greedy level's bucket holds several positions: as many as the
      // input has in all, not as many buckets.
      const unsigned perSlot = FLevel > kLastFastLevel ? 0 : std::bit_width(unsigned(FSearch.Depth)) - 1u;
      const unsigned bits = std::bit_width(FLookahead);
      FHashBits = std::clamp<unsigned>(bits > perSlot ? bits - perSlot : 0, kMinHashBits, FHashBits);
    }
    FHeadSize = size_t(1) << FHashBits;
    FHash3Bits = std::min(kHash3Bits, FHashBits);
    std::memset(FHead3, 0, (size_t(1) << FHash3Bits) * sizeof *FHead3);
    if (FLevel > kLastFastLevel) {
      // Chains hold only positions that were entered; the window slide also
      // rebases the rest, which happens only for input beyond the first fill.
      if (!FEof) std::memset(FPrev, 0, kWSize * sizeof *FPrev);
    } else {
      FHeadSize *= FSearch.Depth;
    }
    std::memset(FHead, 0, FHeadSize * sizeof *FHead);
    if (FLookahead == 0) {
      // One final fixed block holding only the end-of-block code.
      PutBits(3, 3);
      PutBits(0, 7);
      FlushBits();
    } else if (FLevel == 0) {
      RunStored();
    } else if (FLevel <= kLastFastLevel) {
      RunGreedy();
    } else {
      switch (FLevel) {
        case 4: RunLazy<4>(); break;
        case 5: RunLazy<5>(); break;
        case 6: RunLazy<6>(); break;
        case 7: RunLazy<7>(); break;
        case 8: RunLazy<8>(); break;
        default: RunLazy<9>(); break;
      }
    }
    AlignBits();
    WriteOut();
    FResult.InputBytes = FTotalIn;
    return FResult;
  }

 private:
  // Slides the window when needed and reads until it is full or the input
  // ends. Input in memory is not copied until its last window: compares and
  // hashes read a few bytes past the input, and they must be the zeros that
  // a copied window has there, so that both give the same stream.
  void Fill() {
    if (FStrStart >= kWSize + kMaxDist) {
      if (FWindow == FOwnWindow)
        std::memcpy(FOwnWindow, FOwnWindow + kWSize, kWSize);
      else
        FWindow += kWSize;
      FStrStart -= kWSize;
      FBlockStart -= kWSize;
      Rebase(FHead, FHeadSize);
      Rebase(FHead3, size_t(1) << FHash3Bits);
      if (FLevel > kLastFastLevel) Rebase(FPrev, kWSize);
      if (FEof) std::memset(FOwnWindow + FStrStart + FLookahead, 0, kReadPast);
    }
    if (FWindow != FOwnWindow) {
      const unsigned end = FStrStart + FLookahead;
      const size_t left = size_t(FSrcEnd - (FWindow + end));
      const unsigned n = unsigned(std::min<size_t>(left, 2 * kWSize - end));
      FLookahead += n;
      FTotalIn += n;
      if (n == left) {
        std::memcpy(FOwnWindow, FWindow, end + n);
        FWindow = FOwnWindow;
        FHighWater = end + n;
        std::memset(FOwnWindow + FHighWater, 0, kReadPast);
        // A full window leaves the end to be found by the next fill, as a read would.
        FEof = end + n < 2 * kWSize;
      }
      return;
    }
    while (!FEof) {
      const unsigned end = FStrStart + FLookahead;
      if (end >= 2 * kWSize) break;
      const size_t n = FSrcEnd ? 0 : std::min<size_t>(FIO.ReadInput(FOwnWindow + end, 2 * kWSize - end), 2 * kWSize - end);
      if (n == 0) {
        FEof = true;
        std::memset(FOwnWindow + end, 0, kReadPast);
        break;
      }
      FLookahead += unsigned(n);
      FTotalIn += n;
      // Compares and hashes read a few bytes past the input; keep those
      // bytes defined where the window was never written.
      const unsigned newEnd = end + unsigned(n);
      if (newEnd > FHighWater) {
        std::memset(FOwnWindow + newEnd, 0, kReadPast);
        FHighWater = newEnd;
      }
    }
  }

  // The oldest position a match at pos may start after.
  static unsigned WindowStart(unsigned pos) { return pos > kMaxDist ? pos - kMaxDist : 0; }

  // The match search itself, over what the caller holds: the longest match
  // at strStart longer than best, up to maxLen, its start in matchStart (left
  // as it was when there is none). next gives the candidate after one, older.
  template <class TNext>
  static inline unsigned MatchAt(const uint8_t* win, unsigned strStart, unsigned cur, unsigned cur3, unsigned best,
                                 unsigned depth, unsigned maxLen, unsigned nice, unsigned& matchStart, TNext next) {
    const uint8_t* const scan = win + strStart;
    unsigned chain = depth;
    const unsigned limit = WindowStart(strStart);
    const uint32_t start4 = Load32(scan);
    // A longer match must agree at its last two bytes and its first four.
    unsigned endOff = std::max(best, 3u) - 1;
    uint16_t end2 = Load16(scan + endOff);
    if (cur > limit) {
      do {
        const uint8_t* const m = win + cur;
        if (Load16(m + endOff) != end2 || Load32(m) != start4) continue;
        // MatchLength's loop, written out: through the call the chain walk
        // compiles to some 1.5% more instructions.
        unsigned len = 4;
        for (;;) {
          const size_t x = LoadWord(scan + len) ^ LoadWord(m + len);
          if (x) {
            len += EqualBytes(x);
            break;
          }
          len += sizeof(size_t);
          if (len >= maxLen) break;
        }
        if (len > maxLen) len = maxLen;
        if (len > best) {
          matchStart = cur;
          best = len;
          if (len >= nice) break;
          endOff = best - 1;
          end2 = Load16(scan + endOff);
        }
      } while ((cur = next(cur)) > limit && --chain != 0);
    }
    return Match3At(win, strStart, cur3, limit, best, maxLen, matchStart);
  }
  // The greedy levels' search over one bucket, newest candidate first, as
  // MatchAt would walk it; a three-byte match counts only within kFar3 back.
  // Unrolled over its few candidates, the loop's state stays in registers:
  // some 12% fewer instructions for the whole encoder at level 2.
  template <unsigned kFar3, unsigned kWays, class TBucket>
  static inline unsigned BucketMatchAt(const uint8_t* win, unsigned strStart, TBucket b, unsigned cur3, unsigned maxLen,
                                       unsigned nice, unsigned& matchStart) {
    const uint8_t* const scan = win + strStart;
    const unsigned limit = WindowStart(strStart);
    const uint32_t start4 = Load32(scan);
    unsigned best = kMinMatch - 1;
#pragma GCC unroll 4
    for (unsigned i = 0; i < kWays; ++i, b >>= 16) {
      const unsigned cur = unsigned(b & 0xFFFF);
      if (cur <= limit) break;
      const uint8_t* const m = win + cur;
      // A longer match must also agree at its last two bytes.
      if (best > 3 && Load16(m + best - 1) != Load16(scan + best - 1)) continue;
      if (Load32(m) != start4) continue;
      const unsigned len = std::min(MatchLength(scan, m, maxLen), maxLen);
      if (len > best) {
        matchStart = cur;
        best = len;
        if (len >= nice) break;
      }
    }
    return Match3At(win, strStart, cur3, strStart > kFar3 ? strStart - kFar3 : 0, best, maxLen, matchStart);
  }
  // Bytes shared by scan and m, the first four known equal; may pass maxLen
  // by less than a word.
  static inline unsigned MatchLength(const uint8_t* scan, const uint8_t* m, unsigned maxLen) {
    unsigned len = 4;
    for (;;) {
      const size_t x = LoadWord(scan + len) ^ LoadWord(m + len);
      if (x) return len + EqualBytes(x);
      len += sizeof(size_t);
      if (len >= maxLen) return len;
    }
  }
  // Without a match of three bytes yet, the one at cur3 when it lies within
  // limit; else best.
  static inline unsigned Match3At(const uint8_t* win, unsigned strStart, unsigned cur3, unsigned limit, unsigned best,
                                  unsigned maxLen, unsigned& matchStart) {
    const uint8_t* const scan = win + strStart;
    if (best >= kMinMatch || cur3 <= limit || ((Load32(win + cur3) ^ Load32(scan)) & 0xFFFFFF) != 0) return best;
    unsigned len = kMinMatch;
    while (len < maxLen && win[cur3 + len] == scan[len]) ++len;
    matchStart = cur3;
    return std::min(len, maxLen);
  }

  // A longer match is worth a literal before it unless its distance costs
  // about as many more bits as it saves (a length step is worth some four).
  static bool Better(unsigned len, unsigned dist, unsigned prevLen, unsigned prevDist, int margin) {
    const int gain = 4 * int(len - prevLen);
    return len >= prevLen && gain + int(std::bit_width(prevDist)) - int(std::bit_width(dist)) > margin;
  }

  // Symbols and their counts. A literal is its byte; a match holds its
  // length - 3 in the low byte, its distance (never 0) above it and its
  // distance code in the top byte, so that the writer needs no lookup.
  // Without kObserve (levels that do not split blocks) their mix is not
  // counted.
  template <bool kObserve = true>
  static void AddLiteral(uint32_t* syms, unsigned& count, uint32_t* litFreq, uint32_t* newObs, unsigned c) {
    syms[count++] = c;
    litFreq[c]++;
    if constexpr (kObserve) newObs[((c >> 5) & 6) | (c & 1)]++;
  }
  template <bool kObserve = true>
  static void AddMatch(uint32_t* syms, unsigned& count, uint32_t* litFreq, uint32_t* distFreq, uint32_t* newObs,
                       unsigned len, unsigned dist) {
    const unsigned dc = DistCodeOf(dist);
    syms[count++] = (len - kMinMatch) | dist << 8 | dc << 24;
    litFreq[257 + kTables.LenCode[len - kMinMatch]]++;
    distFreq[dc]++;
    if constexpr (kObserve) newObs[len >= 9 ? 9 : 8]++;
  }
  // After a symbol, on the parser's copies of the symbol count and of the
  // symbols since the last look at the mix: true when the block is to be
  // closed, at is where the input stands. The rare look runs on the members,
  // brought up to date first.
  template <bool kObserve = true>
  bool Closes(unsigned sym, unsigned& numNewObs, unsigned at) {
    if constexpr (!kObserve) return sym == kLitBufSize - 1;
    return sym == kLitBufSize - 1 || (++numNewObs >= kObsPerCheck && LookAtMix(numNewObs, at));
  }
  [[gnu::noinline]] bool LookAtMix(unsigned& numNewObs, unsigned at) {
    FStrStart = at;
    FNumNewObs = numNewObs;
    const bool split = SplitHere();
    numNewObs = FNumNewObs;
    return split;
  }
  // Closes the block at end, the parser's copies taken back as it leaves them.
  [[gnu::noinline]] void FlushAt(unsigned& sym, unsigned& numNewObs, unsigned end) {
    FSymCount = sym;
    FNumNewObs = numNewObs;
    FlushBlock(false, end);
    sym = FSymCount;
    numNewObs = FNumNewObs;
  }
  // Ends a block where the data changes: the symbols since the last check
  // (literals by a few bits of their value, matches as short or long) are
  // compared with the block's so far; a block long enough whose recent mix
  // differs from its own ends here, so the next one gets codes of its own.
  // A longer block needs less difference, as its codes cost less per byte.
  bool SplitHere() {
    const uint32_t blockLen = uint32_t(int64_t(FStrStart) - FBlockStart);
    if (FNumObs > 0 && blockLen >= kMinBlock) {
      uint64_t delta = 0;
      for (unsigned i = 0; i < kObsTypes; ++i) {
        const int64_t d = int64_t(FNewObs[i]) * FNumObs - int64_t(FObs[i]) * FNumNewObs;
        delta += uint64_t(d < 0 ? -d : d);
      }
      if (delta + uint64_t(blockLen / 4096) * FNumObs >= uint64_t(FNumObs) * FNumNewObs * 200 / 512) return true;
    }
    for (unsigned i = 0; i < kObsTypes; ++i) {
      FObs[i] += FNewObs[i];
      FNewObs[i] = 0;
    }
    FNumObs += FNumNewObs;
    FNumNewObs = 0;
    return false;
  }

  // Level 0: the input in stored blocks of the largest size; a block is
  // known to be the last one only once the input after it is found empty.
  void RunStored() {
    unsigned have = FLookahead;
    for (;;) {
      while (!FEof && have < 2 * kWSize) {
        const size_t n = std::min<size_t>(FIO.ReadInput(FOwnWindow + have, 2 * kWSize - have), 2 * kWSize - have);
        if (n == 0) {
          FEof = true;
        } else {
          have += unsigned(n);
          FTotalIn += n;
        }
      }
      if (have <= kMaxStored) break;
      StoredBlock(FOwnWindow, kMaxStored, false);
      std::memmove(FOwnWindow, FOwnWindow + kMaxStored, have - kMaxStored);
      have -= kMaxStored;
    }
    StoredBlock(FOwnWindow, have, true);
  }

  void RunGreedy() {
    unsigned misses = 0;
    // Inputs larger than the level's table, nearly all of the time spent,
    // get the hash shifts as constants: some 2.5% fewer instructions.
    const bool full = FHashBits == kHashBitsOf[FLevel];
    for (;;) {
      if (FLookahead < kMinLookahead) {
        Fill();
        if (FLookahead == 0) break;
      }
      if (FLevel == 1)
        full ? GreedyRun<1, true>(misses) : GreedyRun<1, false>(misses);
      else if (FLevel == 2)
        full ? GreedyRun<2, true>(misses) : GreedyRun<2, false>(misses);
      else
        full ? GreedyRun<3, true>(misses) : GreedyRun<3, false>(misses);
    }
    FlushBlock(true, FStrStart);
  }

  // The greedy levels keep, for each hash of four bytes, a bucket of the
  // latest positions that had it, as many as the level searches, newest in
  // the low bits: entering a position shifts it in, and the search reads
  // one cache line instead of following a chain; the same candidates as a
  // walk along a chain of that length. The steps run over local copies of
  // the state, which the compiler can then keep in registers across the
  // stores into the tables and symbols; they go on while a longest match
  // fits in the lookahead, and to the end at the end of the input.
  // Flattened: left to itself the compiler keeps the search out of line at
  // the level with four-way buckets, which costs it some 6%.
  template <int kLevel, bool kFull>
  [[gnu::flatten]] void GreedyRun(unsigned& missesInOut) {
    // The level's figures as constants leave the registers to the loop's
    // state. Blocks end early where the data changes only from level 3 on:
    // below it, counting the symbols' mix costs more time than it saves bytes.
    constexpr unsigned kWays = kSearch[kLevel].Depth;
    using TBucket = std::conditional_t<kWays == 2, uint32_t, uint64_t>;
    constexpr bool kSplit = kLevel > kLastUnsplitLevel;
    constexpr unsigned nice = kSearch[kLevel].Nice, insertMax = kSearch[kLevel].Limit;
    constexpr unsigned insertStep = kLevel <= kLastSparseLevel ? 2 : 1;
    constexpr unsigned far3 = kLevel == kLastFastLevel ? kNear3 : kMaxDist;
    const uint8_t* const win = FWindow;
    uint16_t* const head = FHead;
    uint16_t* const head3 = FHead3;
    // Both tables have as many slots here, so one shift serves both hashes.
    const unsigned hashBits = kFull ? kHashBitsOf[kLevel] : FHashBits;
    uint32_t* const syms = FSyms;
    uint32_t* const litFreq = FLitFreq;
    uint32_t* const distFreq = FDistFreq;
    uint32_t* const newObs = FNewObs;
    const unsigned last = FStrStart + FLookahead;
    unsigned pos = FStrStart, sym = FSymCount, numNewObs = FNumNewObs, misses = missesInOut;
    auto closes = [&](unsigned at) { return Closes<kSplit>(sym, numNewObs, at); };
    auto flushAt = [&](unsigned end) { FlushAt(sym, numNewObs, end); };
    // The hashes of a position, found once: the step that searches one
    // position finds those of the next one it will search and fetches their
    // table lines while it searches.
    struct THashes {
      uint16_t* Slot;
      uint16_t* Slot3;
    };
    auto hashesOf = [&](unsigned p) {
      const uint32_t m = HashProduct(win + p);
      return THashes{head + size_t(Hash4(m, hashBits)) * kWays, head3 + Hash3(m, hashBits)};
    };
    auto fetch = [&](unsigned p) {
      const THashes h = hashesOf(p);
      __builtin_prefetch(h.Slot, 1);
      __builtin_prefetch(h.Slot3, 1);
      return h;
    };
    // Enters p at its slots; returns its bucket as it was, the candidates,
    // and in cur3 the latest earlier position of its first three bytes.
    auto enter = [&](unsigned p, const THashes& h, unsigned& cur3) {
      cur3 = *h.Slot3;
      *h.Slot3 = uint16_t(p);
      TBucket b;
      std::memcpy(&b, h.Slot, sizeof b);
      const TBucket entered = TBucket(b << 16) | p;
      std::memcpy(h.Slot, &entered, sizeof b);
      return b;
    };
    auto insert = [&](unsigned p, unsigned& cur3) { return enter(p, hashesOf(p), cur3); };
    THashes at = hashesOf(pos);
    auto step = [&](unsigned maxLen, unsigned insertEnd) __attribute__((always_inline)) {
      unsigned cur3;
      TBucket b = enter(pos, at, cur3);
      const unsigned skip = std::min(1 + (misses >> kSkipShift), last - pos);
      at = fetch(pos + skip);
      unsigned len = 0, matchStart = 0;
      if (b | cur3)
        len = BucketMatchAt<far3, kWays>(win, pos, b, cur3, maxLen, std::min(nice, maxLen), matchStart);
      if (len >= kMinMatch) {
        AddMatch<kSplit>(syms, sym, litFreq, distFreq, newObs, len, pos - matchStart);
        const bool flush = closes(pos);
        // Long matches leave their positions out: they are seldom worth a
        // search's time at these levels.
        if (len <= insertMax) {
          const unsigned end = std::min(pos + len, insertEnd);
          unsigned p = pos + 1, cur3;
          // Two positions to enter for any match unless at the very end,
          // the rest in a loop that then is often short.
          if (end >= pos + 3) {
            insert(p, cur3);
            insert(p + 1, cur3);
            p += 2;
          }
          for (; p < end; p += insertStep) insert(p, cur3);
        }
        pos += len;
        at = fetch(pos);
        misses = 0;
        if (flush) flushAt(pos);
      } else {
        ++misses;
        for (unsigned i = 0; i < skip; ++i) {
          AddLiteral<kSplit>(syms, sym, litFreq, newObs, win[pos++]);
          if (closes(pos)) flushAt(pos);
        }
      }
    };
    // While a longest match fits, nothing needs bounding by the lookahead.
    while (last - pos >= kMinLookahead) step(kMaxMatch, last);
    if (FEof) {
      // Positions enter the table while they have three bytes.
      const unsigned insertEnd = last >= kMinMatch ? last - kMinMatch + 1 : 0;
      while (pos < last) {
        if (last - pos >= kMinMatch) {
          step(last - pos, insertEnd);
          continue;
        }
        AddLiteral<kSplit>(syms, sym, litFreq, newObs, win[pos++]);
        if (closes(pos)) flushAt(pos);
      }
    }
    FLookahead = last - pos;
    FStrStart = pos;
    FSymCount = sym;
    FNumNewObs = numNewObs;
    missesInOut = misses;
  }

  // The lazy levels: a match found is held while the next position (and
  // from level 5 on the one after it) is searched for a better one. Like
  // GreedyRun, over local copies of the state, stored back around the rare
  // calls that use the members, and with the level's figures as constants.
  template <int kLevel>
  void RunLazy() {
    constexpr unsigned depth = kSearch[kLevel].Depth, nice = kSearch[kLevel].Nice, lazyBelow = kSearch[kLevel].Limit;
    constexpr bool twoAhead = kSearch[kLevel].TwoAhead;
    uint16_t* const head = FHead;
    uint16_t* const head3 = FHead3;
    uint16_t* const prev = FPrev;
    const unsigned hashBits = FHashBits, hash3Bits = FHash3Bits;
    uint32_t* const syms = FSyms;
    uint32_t* const litFreq = FLitFreq;
    uint32_t* const distFreq = FDistFreq;
    uint32_t* const newObs = FNewObs;
    const uint8_t* win;
    unsigned pos, last, sym, numNewObs, matchStart = 0, misses = 0;
    auto load = [&] {
      win = FWindow;
      pos = FStrStart;
      last = pos + FLookahead;
      sym = FSymCount;
      numNewObs = FNumNewObs;
    };
    auto save = [&] {
      FStrStart = pos;
      FLookahead = last - pos;
      FSymCount = sym;
      FNumNewObs = numNewObs;
    };
    // The slots of the position searched next, found when its lines are
    // fetched: the next search is most often there.
    using TSlots = std::pair<uint16_t*, uint16_t*>;
    TSlots nextSlots{};
    unsigned nextPos = ~0u;
    // Slides the window: positions held across it are taken again after.
    auto fill = [&] {
      save();
      Fill();
      load();
      nextPos = ~0u;
    };
    auto closes = [&](unsigned at) { return Closes(sym, numNewObs, at); };
    auto flushAt = [&](unsigned end) { FlushAt(sym, numNewObs, end); };
    // The slots of p's chain head and of its three-byte entry.
    auto slotsOf = [&](unsigned p) {
      const uint32_t m = HashProduct(win + p);
      return std::pair{head + Hash4(m, hashBits), head3 + Hash3(m, hash3Bits)};
    };
    // Enters p; returns its chain head and in cur3 the latest earlier
    // position of its first three bytes.
    auto enter = [&](unsigned p, TSlots slots, unsigned& cur3) {
      const auto [slot, slot3] = slots;
      cur3 = *slot3;
      *slot3 = uint16_t(p);
      const unsigned cur = *slot;
      prev[p & kWMask] = uint16_t(cur);
      *slot = uint16_t(p);
      return cur;
    };
    auto insert = [&](unsigned p, unsigned& cur3) { return enter(p, slotsOf(p), cur3); };
    auto prefetch = [&](unsigned p) {
      nextSlots = slotsOf(p);
      nextPos = p;
      __builtin_prefetch(nextSlots.first, 1);
      __builtin_prefetch(nextSlots.second, 1);
    };
    // Enters pos and returns the longest match there longer than best (best
    // when there is none), its start in matchStart. Inline, with the search
    // of a chain: a call for each position costs more than the search.
    auto search = [&](unsigned walk, unsigned best) __attribute__((always_inline)) {
      const unsigned left = last - pos;
      if (left < kMinMatch) return best;
      unsigned cur3;
      const unsigned cur = enter(pos, pos == nextPos ? nextSlots : slotsOf(pos), cur3);
      prefetch(pos + 1);
      if (best >= left || (cur | cur3) == 0) return best;
      const unsigned maxLen = std::min(kMaxMatch, left);
      const unsigned limit = WindowStart(pos);
      // Without a chain in reach only the three-byte entry is left.
      if (cur <= limit) return Match3At(win, pos, cur3, limit, best, maxLen, matchStart);
      return MatchAt(win, pos, cur, cur3, best, walk, maxLen, std::min(nice, maxLen), matchStart,
                     [prev](unsigned c) { return unsigned(prev[c & kWMask]); });
    };
    // Enters the positions from p to end that still have three bytes.
    auto insertRun = [&](unsigned p, unsigned end) {
      end = std::min(end, last >= kMinMatch ? last - kMinMatch + 1 : 0u);
      unsigned cur3;
      for (; p < end; ++p) insert(p, cur3);
      prefetch(p);
    };
    auto literalAt = [&](unsigned p) {
      AddLiteral(syms, sym, litFreq, newObs, win[p]);
      if (closes(p + 1)) flushAt(p + 1);
    };

    load();
    for (;;) {
      if (last - pos < kMinLookahead) {
        fill();
        if (last == pos) break;
      }
      unsigned curLen = search(depth, kMinMatch - 1);
      if (curLen < kMinMatch || (curLen == kMinMatch && pos - matchStart > kTooFar)) {
        // The literals up to the next search, fewer searches through data
        // without matches.
        const unsigned step = std::min(1 + (misses++ >> kSkipShift), last - pos);
        for (unsigned i = 0; i < step; ++i) literalAt(pos++);
        continue;
      }
      misses = 0;
      unsigned curDist = pos - matchStart;
      ++pos;
      // The pending match starts at pos - 1 (or - 2, two ahead).
      for (;;) {
        unsigned start = pos - 1;
        if (curLen < lazyBelow && last - pos >= curLen) {
          if (last - pos < kMinLookahead) fill();
          start = pos - 1;
          // A pending three-byte match gives way only to a longer one: one
          // as short but nearer seldom pays for its search, which data full
          // of three-byte matches would make at nearly every match.
          const unsigned nextLen = search(depth >> 1, curLen == kMinMatch ? kMinMatch : curLen - 1);
          const unsigned nextDist = pos - matchStart;
          ++pos;
          if (Better(nextLen, nextDist, curLen, curDist, 2)) {
            literalAt(start);
            curLen = nextLen;
            curDist = nextDist;
            continue;
          }
          if (twoAhead && last - pos >= curLen && curLen > 3) {
            const unsigned twoLen = search(depth >> 2, curLen - 1);
            const unsigned twoDist = pos - matchStart;
            ++pos;
            if (Better(twoLen, twoDist, curLen, curDist, 6)) {
              literalAt(start);
              literalAt(start + 1);
              curLen = twoLen;
              curDist = twoDist;
              continue;
            }
          }
        }
        // The match from start; the positions up to pos are entered.
        AddMatch(syms, sym, litFreq, distFreq, newObs, curLen, curDist);
        const bool flush = closes(pos);
        const unsigned end = start + curLen;
        insertRun(pos, end);
        pos = end;
        if (flush) flushAt(pos);
        break;
      }
    }
    save();
    FlushBlock(true, FStrStart);
  }

  // --- output ---

  void PutBits(uint32_t bits, unsigned n) {
    FBitBuf |= TBitBuf(bits) << FBitCount;
    FBitCount += n;
  }
  // Stores the whole bit buffer and keeps only the partial byte in it;
  // kMayBeFull when the buffer can be full, which a shift cannot empty.
  template <bool kMayBeFull = true>
  static void StoreBits(TBitBuf& buf, unsigned& count, uint8_t*& out) {
    TBitBuf v = buf;
    if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
    std::memcpy(out, &v, sizeof v);
    const unsigned bytes = count >> 3;
    out += bytes;
    count &= 7;
    if constexpr (kMayBeFull)
      buf = bytes == sizeof(TBitBuf) ? 0 : buf >> (bytes * 8);
    else
      buf >>= bytes * 8;
  }
  void FlushBits() {
    uint8_t* out = FOut + FOutPos;
    StoreBits(FBitBuf, FBitCount, out);
    FOutPos = size_t(out - FOut);
  }
  void AlignBits() {
    FlushBits();
    if (FBitCount) {
      FOutPos++;
      FBitBuf = 0;
      FBitCount = 0;
    }
  }
  void WriteOut() {
    if (FOutPos) {
      FIO.WriteOutput(FOut, FOutPos);
      FResult.OutputBytes += FOutPos;
      FOutPos = 0;
    }
  }

  void StoredBlock(const uint8_t* data, unsigned len, bool last) {
    PutBits(last ? 1 : 0, 3);
    AlignBits();
    PutBits(len | (~len & 0xFFFFu) << 16, 32);
    FlushBits();
    WriteOut();
    if (len) {
      FIO.WriteOutput(data, len);
      FResult.OutputBytes += len;
    }
    FOutput = true;
  }

  // Run-length codes of the concatenated code lengths: each item is the
  // symbol (0-18) with its extra bits value above bit 5.
  unsigned RleLengths(const uint8_t* lens, unsigned n, uint16_t* items, uint32_t* freq) {
    unsigned count = 0;
    auto emit = [&](unsigned sym, unsigned extra) {
      items[count++] = uint16_t(sym | extra << 5);
      freq[sym]++;
    };
    unsigned i = 0;
    while (i < n) {
      const unsigned v = lens[i];
      unsigned run = 1;
      while (i + run < n && lens[i + run] == v) ++run;
      i += run;
      if (v == 0) {
        while (run >= 11) {
          const unsigned r = std::min(run, 138u);
          emit(18, r - 11);
          run -= r;
        }
        if (run >= 3) {
          emit(17, run - 3);
          run = 0;
        }
        while (run--) emit(0, 0);
      } else {
        emit(v, 0);
        --run;
        while (run >= 3) {
          const unsigned r = std::min(run, 6u);
          emit(16, r - 3);
          run -= r;
        }
        while (run--) emit(v, 0);
      }
    }
    return count;
  }

  uint64_t DataBits(const uint8_t* litLen, const uint8_t* distLen) const {
    uint64_t bits = 0;
    for (unsigned s = 0; s < kLitCodes; ++s) {
      const unsigned extra = s > 256 ? kLengthExtra[s - 257] : 0;
      bits += uint64_t(FLitFreq[s]) * (litLen[s] + extra);
    }
    for (unsigned c = 0; c < kDistCodes; ++c) bits += uint64_t(FDistFreq[c]) * (distLen[c] + kDistExtra[c]);
    return bits;
  }

  // Closes the block of the input up to end.
  void FlushBlock(bool last, unsigned end) {
    const unsigned storedLen = unsigned(int64_t(end) - FBlockStart);
    FLitFreq[kEndBlock] = 1;

    uint8_t litLen[kLitCodes], distLen[kDistCodes];
    deflate_detail::BuildLengths(FLitFreq, kLitCodes, kMaxBits, litLen);
    deflate_detail::BuildLengths(FDistFreq, kDistCodes, kMaxBits, distLen);
    unsigned nLit = kLitCodes, nDist = kDistCodes;
    while (nLit > 257 && litLen[nLit - 1] == 0) --nLit;
    while (nDist > 1 && distLen[nDist - 1] == 0) --nDist;
    uint8_t all[kLitCodes + kDistCodes];
    std::memcpy(all, litLen, nLit);
    std::memcpy(all + nLit, distLen, nDist);
    uint16_t rle[kLitCodes + kDistCodes];
    uint32_t preFreq[kPreCodes] = {};
    const unsigned nRle = RleLengths(all, nLit + nDist, rle, preFreq);
    uint8_t preLen[kPreCodes];
    deflate_detail::BuildLengths(preFreq, kPreCodes, kMaxPreBits, preLen);
    unsigned nPre = kPreCodes;
    while (nPre > 4 && preLen[kPreOrder[nPre - 1]] == 0) --nPre;

    uint64_t dynBits = 5 + 5 + 4 + 3 * nPre;
    dynBits += preFreq[16] * 2 + preFreq[17] * 3 + preFreq[18] * 7;
    for (unsigned s = 0; s < kPreCodes; ++s) dynBits += uint64_t(preFreq[s]) * preLen[s];
    dynBits += DataBits(litLen, distLen);
    const TFixedCodes& fixed = FixedCodes();
    const uint64_t fixedBits = DataBits(fixed.LitLen, fixed.DistLen);

    uint64_t opt = (dynBits + 3 + 7) / 8;
    const uint64_t stat = (fixedBits + 3 + 7) / 8;
    opt = std::min(opt, stat);
    const bool inWindow = FBlockStart >= 0;

    if (FAllowPlain && last && !FOutput && opt != stat && storedLen <= opt && inWindow) {
      FIO.WriteOutput(FWindow + FBlockStart, storedLen);
      FResult.OutputBytes += storedLen;
      FResult.Plain = true;
      FOutput = true;
    } else if (uint64_t(storedLen) + 4 <= opt && inWindow) {
      unsigned pos = unsigned(FBlockStart), left = storedLen;
      do {
        const unsigned n = std::min(left, kMaxStored);
        StoredBlock(FWindow + pos, n, last && n == left);
        pos += n;
        left -= n;
      } while (left);
    } else if (opt == stat) {
      PutBits(last ? 3 : 2, 3);
      WriteSymbols(fixed.Lit, fixed.LitLen, fixed.Dist, fixed.DistLen);
    } else {
      uint16_t litCode[kLitCodes], distCode[kDistCodes], preCode[kPreCodes];
      BuildCodes(litLen, kLitCodes, litCode);
      BuildCodes(distLen, kDistCodes, distCode);
      BuildCodes(preLen, kPreCodes, preCode);
      PutBits(last ? 5 : 4, 3);
      PutBits(nLit - 257, 5);
      PutBits(nDist - 1, 5);
      PutBits(nPre - 4, 4);
      FlushBits();
      for (unsigned i = 0; i < nPre; ++i) {
        PutBits(preLen[kPreOrder[i]], 3);
        FlushBits();
      }
      for (unsigned i = 0; i < nRle; ++i) {
        const unsigned sym = rle[i] & 31, extra = rle[i] >> 5;
        PutBits(preCode[sym], preLen[sym]);
        if (sym == 16)
          PutBits(extra, 2);
        else if (sym == 17)
          PutBits(extra, 3);
        else if (sym == 18)
          PutBits(extra, 7);
        FlushBits();
      }
      WriteSymbols(litCode, litLen, distCode, distLen);
    }

    FBlockStart = end;
    FSymCount = 0;
    // The symbols since the last check start the new block's mix.
    for (unsigned i = 0; i < kObsTypes; ++i) {
      FObs[i] = FNewObs[i];
      FNewObs[i] = 0;
    }
    FNumObs = FNumNewObs;
    FNumNewObs = 0;
    std::memset(FLitFreq, 0, sizeof FLitFreq);
    std::memset(FDistFreq, 0, sizeof FDistFreq);
  }

  // The block's symbols through tables that join each length code with its
  // extra bits and each distance code with its own, so that a match costs
  // two or three insertions into the bit buffer and one store.
  void WriteSymbols(const uint16_t* litCode, const uint8_t* litLen, const uint16_t* distCode,
                    const uint8_t* distLen) {
    uint32_t lenBits[256];
    uint8_t lenCount[256];
    for (unsigned len = 0; len < 256; ++len) {
      const unsigned lc = kTables.LenCode[len], sym = 257 + lc;
      lenBits[len] = litCode[sym] | (len + kMinMatch - kLengthBase[lc]) << litLen[sym];
      lenCount[len] = uint8_t(litLen[sym] + kLengthExtra[lc]);
    }
    uint32_t litBits[256];
    for (unsigned c = 0; c < 256; ++c) litBits[c] = litCode[c] | uint32_t(litLen[c]) << 16;
    const uint32_t* const syms = FSyms;
    const unsigned n = FSymCount;
    TBitBuf buf = FBitBuf;
    unsigned count = FBitCount;
    uint8_t* out = FOut + FOutPos;
    uint8_t* const outFlush = FOut + kOutFlush;
    // What each step adds leaves the buffer short of full.
    auto flush = [&] { StoreBits<false>(buf, count, out); };
    auto literal = [&](uint32_t c) {
      const uint32_t e = litBits[c];
      buf |= TBitBuf(e & 0xFFFF) << count;
      count += e >> 16;
    };
    for (unsigned i = 0; i < n; ++i) {
      const uint32_t sym = syms[i];
      if (sym < 256) {
        literal(sym);
        // Three literals of at most 15 bits fit with a partial byte.
        if constexpr (sizeof(TBitBuf) == 8) {
          if (i + 1 < n && syms[i + 1] < 256) {
            literal(syms[++i]);
            if (i + 1 < n && syms[i + 1] < 256) literal(syms[++i]);
          }
        }
      } else {
        const unsigned len = sym & 0xFF, dist = (sym >> 8) & 0xFFFF, dc = sym >> 24;
        buf |= TBitBuf(lenBits[len]) << count;
        count += lenCount[len];
        const uint32_t extra = dist - kDistBase[dc];
        if constexpr (sizeof(TBitBuf) == 4) {
          flush();
          buf |= TBitBuf(distCode[dc]) << count;
          count += distLen[dc];
          flush();
          buf |= TBitBuf(extra) << count;
          count += kDistExtra[dc];
        } else {
          buf |= TBitBuf(distCode[dc] | extra << distLen[dc]) << count;
          count += distLen[dc] + kDistExtra[dc];
        }
      }
      flush();
      if (out >= outFlush) {
        FOutPos = size_t(out - FOut);
        WriteOut();
        out = FOut;
      }
    }
    FBitBuf = buf;
    FBitCount = count;
    FOutPos = size_t(out - FOut);
    PutBits(litCode[kEndBlock], litLen[kEndBlock]);
    FlushBits();
    FOutput = true;
  }

  TDeflateIO& FIO;
  const int FLevel;
  const TSearch FSearch;
  const bool FAllowPlain;
  TDeflateResult FResult;
  uint64_t FTotalIn = 0;
  bool FEof = false;
  bool FOutput = false;

  unsigned FStrStart = 0, FLookahead = 0, FHighWater = 0;
  unsigned FHashBits = 0, FHash3Bits = 0;
  size_t FHeadSize = 0;
  int64_t FBlockStart = 0;

  unsigned FSymCount = 0;
  uint32_t FObs[kObsTypes] = {}, FNewObs[kObsTypes] = {};
  uint32_t FNumObs = 0, FNumNewObs = 0;
  uint32_t FLitFreq[kLitCodes];
  uint32_t FDistFreq[kDistCodes];

  TBitBuf FBitBuf = 0;
  unsigned FBitCount = 0;
  size_t FOutPos = 0;

  TDeflateMemory& FMem;
  uint8_t* const FOwnWindow = FMem.Window.get();
  // The window: the own one, or the caller's input until its last fill.
  const uint8_t* FWindow = FOwnWindow;
  const uint8_t* FSrcEnd = nullptr;

  uint16_t* const FHead = FMem.Head.get();
  uint16_t* const FHead3 = FMem.Head3.get();
  uint16_t* const FPrev = FMem.Prev.get();
  uint32_t* const FSyms = FMem.Syms.get();
  uint8_t* const FOut = FMem.Out.get();
};

class TMemDeflateIO : public TDeflateIO {
 public:
  TMemDeflateIO(const uint8_t* data, size_t size, std::vector<uint8_t>& out) : Out(out), FData(data), FSize(size) {}
  size_t ReadInput(uint8_t* buf, size_t count) override {
    const size_t n = std::min(count, FSize - FPos);
    if (n) std::memcpy(buf, FData + FPos, n);
    FPos += n;
    return n;
  }
  void WriteOutput(const uint8_t* buf, size_t count) override { Out.insert(Out.end(), buf, buf + count); }
  std::vector<uint8_t>& Out;

 private:
  const uint8_t* FData;
  size_t FSize, FPos = 0;
};

}  // namespace

namespace deflate_detail {

template <typename TBitBuf>
TDeflateResult DeflateWith(TDeflateMemory& mem, TDeflateIO& io, int level, bool allowPlain,
                           const uint8_t* src = nullptr, size_t srcSize = 0) {
  return TDeflater<TBitBuf>(io, std::clamp(level, 0, 9), allowPlain, mem, src, srcSize).Run();
}

template <typename TBitBuf>
TDeflateResult DeflateWith(TDeflateIO& io, int level, bool allowPlain) {
  TCodecMemory<TDeflateMemory> mem;
  return DeflateWith<TBitBuf>(mem.Get(), io, level, allowPlain);
}

template TDeflateResult DeflateWith<uint32_t>(TDeflateIO&, int, bool);
template TDeflateResult DeflateWith<uint64_t>(TDeflateIO&, int, bool);

}  // namespace deflate_detail

TDeflateEncoder::TDeflateEncoder() = default;
TDeflateEncoder::~TDeflateEncoder() = default;

template <typename TBitBuf>
TDeflateResult TDeflateEncoder::EncodeWith(TDeflateIO& io, int level, bool allowPlain) {
  return deflate_detail::DeflateWith<TBitBuf>(FMemory.Get(), io, level, allowPlain);
}
template TDeflateResult TDeflateEncoder::EncodeWith<uint32_t>(TDeflateIO&, int, bool);
template TDeflateResult TDeflateEncoder::EncodeWith<uint64_t>(TDeflateIO&, int, bool);

using TNativeBitBuf = std::conditional_t<sizeof(size_t) >= 8, uint64_t, uint32_t>;

TDeflateResult TDeflateEncoder::Encode(TDeflateIO& io, int level, bool allowPlain) {
  return EncodeWith<TNativeBitBuf>(io, level, allowPlain);
}

TDeflateResult DeflateEncode(TDeflateIO& io, int level, bool allowPlain) {
  return TDeflateEncoder().Encode(io, level, allowPlain);
}

TDeflateResult TDeflateEncoder::EncodeBuffer(const uint8_t* data, size_t size, int level, bool allowPlain,
                                             std::vector<uint8_t>& out) {
  out.clear();
  TMemDeflateIO io(data, size, out);
  // Room for the worst case (stored blocks) up front: untouched pages cost
  // nothing, and growing a large output repeatedly would.
  out.reserve(size + size / 8 + 64);
  return deflate_detail::DeflateWith<TNativeBitBuf>(FMemory.Get(), io, level, allowPlain, data, size);
}

std::vector<uint8_t> DeflateBuffer(const uint8_t* data, size_t size, int level, bool allowPlain, bool* plain) {
  std::vector<uint8_t> out;
  const TDeflateResult r = TDeflateEncoder().EncodeBuffer(data, size, level, allowPlain, out);
  if (plain) *plain = r.Plain;
  return out;
}
