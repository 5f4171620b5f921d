#include "archive/formats/ace/ace_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "libs/unace/unace_engine.h"
#include "tests/archive/external/crafted.h"
#include "tests/archive/formats/readers_util.h"

using namespace rdtest;

namespace {

void FixCrc(std::vector<uint8_t>& d, size_t pos) {
  size_t size = d[pos + 2] | (d[pos + 3] << 8);
  uint32_t crc = ~Crc32Of(&d[pos + 4], size);
  d[pos] = uint8_t(crc);
  d[pos + 1] = uint8_t(crc >> 8);
}

}  // namespace

TEST(AceHeader, FlagsOfFixtures) {
  std::vector<uint8_t> d = Fixture("ace/sharpcompress/Ace.encrypted.ace");
  TMemorySource src(d.data(), d.size());
  AceMainHeader m;
  AceFileHeader f;
  int err = -1;
  ASSERT_TRUE(ReadAceMainHeader(src, 0, m, err));
  EXPECT_EQ(m.VersionCreated, 20);
  EXPECT_FALSE(m.Av.empty());
  int encrypted = 0;
  for (uint64_t pos = m.NextPos; ReadAceFileHeader(src, pos, f, err); pos = f.NextPos) encrypted += f.Encrypted();
  EXPECT_EQ(err, 0);
  EXPECT_EQ(encrypted, 3);

  std::vector<uint8_t> a = Fixture("ace/sharpcompress/Ace.store.split.ace");
  std::vector<uint8_t> b = Fixture("ace/sharpcompress/Ace.store.split.c00");
  TMemorySource as(a.data(), a.size()), bs(b.data(), b.size());
  ASSERT_TRUE(ReadAceMainHeader(as, 0, m, err));
  EXPECT_TRUE(m.MultiVolume());
  AceFileHeader last;
  for (uint64_t pos = m.NextPos; ReadAceFileHeader(as, pos, f, err); pos = f.NextPos) last = f;
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(last.ContinuedInNext());
  EXPECT_EQ(last.FileCrc32(), 0x088814e3u);
  ASSERT_TRUE(ReadAceMainHeader(bs, 0, m, err));
  EXPECT_EQ(m.VolumeNumber, 1);
  ASSERT_TRUE(ReadAceFileHeader(bs, m.NextPos, f, err));
  EXPECT_TRUE(f.ContinuedFromPrev());
  EXPECT_EQ(f.FileName, last.FileName);
}

TEST(AceHeader, DamagedHeaders) {
  std::vector<uint8_t> d = Fixture("ace/sharpcompress/Ace.store.ace");
  TMemorySource src(d.data(), d.size());
  AceMainHeader m;
  AceFileHeader f;
  int err = -1;
  ASSERT_TRUE(ReadAceMainHeader(src, 0, m, err));
  size_t at = size_t(m.NextPos);
  struct Row {
    const char* What;
    size_t Offset;
    uint8_t Value;
    bool FixCrc;
    int Err;
  } rows[] = {
      {"header CRC", 35, 'Z', false, rdHeaderCrc},
      {"name size past the header", 34, 0x7F, true, rdBadFileHeader},
      {"block type", 4, 9, true, rdBadFileHeader},
      {"head size below the head", 2, 1, false, rdBadFileHeader},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    std::vector<uint8_t> bad = d;
    bad[at + r.Offset] = r.Value;
    if (r.FixCrc) FixCrc(bad, at);
    TMemorySource bs(bad.data(), bad.size());
    EXPECT_FALSE(ReadAceFileHeader(bs, at, f, err));
    EXPECT_EQ(err, r.Err);
  }
  std::vector<uint8_t> bad = d;
  bad[7] = '#';
  TMemorySource bs(bad.data(), bad.size());
  EXPECT_FALSE(ReadAceMainHeader(bs, 0, m, err));
  EXPECT_EQ(err, rdHeaderId);
}

namespace {

int64_t GPassedOn = 0;
int ACE_API CountData(unsigned char*, int Size) {
  GPassedOn += Size;
  return 1;
}

}  // namespace

// Our unace.dll's engine: a stored entry is as long as its header says. Data
// past the declared size is not passed on, and an entry whose data is
// longer or shorter than declared fails, though its CRC is that of its data.
TEST(UnaceEngine, StoredEntryOfAnotherSizeThanDeclaredFails) {
  const std::vector<uint8_t> sound = Fixture("ace/sharpcompress/Ace.store.ace");
  struct Row {
    int Delta;
    int Result;
  } rows[] = {{0, ACE_SUCCESS}, {-1, ACE_BAD_CRC}, {-1000, ACE_BAD_CRC}, {1, ACE_BAD_CRC}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Delta);
    // Entries 0 and 1 are folders.
    const std::vector<uint8_t> d = craft::PatchAceFile(sound, 2, craft::DeclaredSize(r.Delta));
    ASSERT_FALSE(d.empty());
    TAceHandle h;
    h.Access.OpenSource = [&](const std::string&) -> std::unique_ptr<TArcSource> {
      return std::make_unique<TMemorySource>(d.data(), d.size());
    };
    h.Access.VolumeExists = [](const std::string&) { return false; };
    h.DataProc = CountData;
    ASSERT_TRUE(h.OpenVolume("t.ace"));
    ACEHeaderData hd{};
    for (int i = 0; i < 3; ++i) {
      if (i > 0) h.Process(ACE_SKIP, nullptr);
      ASSERT_EQ(h.ReadHeader(&hd), ACE_SUCCESS);
    }
    ASSERT_GT(hd.UnpSize, 1000u);
    GPassedOn = 0;
    EXPECT_EQ(h.Process(ACE_TEST, nullptr), r.Result);
    EXPECT_LE(GPassedOn, int64_t(hd.UnpSize));
    // The next entry is read and tested as before.
    ASSERT_EQ(h.ReadHeader(&hd), ACE_SUCCESS);
    EXPECT_EQ(h.Process(ACE_TEST, nullptr), ACE_SUCCESS);
  }
}

namespace {

int GVolumeAsks = 0;
// Answers every volume question with the volume the walk began in.
int ACE_API SameVolumeAgain(char* Name, int) {
  ++GVolumeAsks;
  std::strcpy(Name, "t.ace");
  return 1;
}

}  // namespace

// A set whose next volume is one it opened already stops there, at once and
// with an error, not after a thousand questions and a quiet end.
TEST(UnaceEngine, RepeatedVolumeBreaksTheChainAtOnce) {
  // The first volume of a set, its last entry going on in the next.
  const std::vector<uint8_t> d = Fixture("ace/sharpcompress/Ace.store.split.ace");
  TAceHandle h;
  h.Access.OpenSource = [&](const std::string&) -> std::unique_ptr<TArcSource> {
    return std::make_unique<TMemorySource>(d.data(), d.size());
  };
  h.Access.VolumeExists = [](const std::string& N) { return N == "t.ace"; };
  h.VolProc = SameVolumeAgain;
  ASSERT_TRUE(h.OpenVolume("t.ace"));
  GVolumeAsks = 0;
  ACEHeaderData hd{};
  int r = ACE_SUCCESS;
  for (int i = 0; i < 10 && (r = h.ReadHeader(&hd)) == ACE_SUCCESS; ++i) h.Process(ACE_SKIP, nullptr);
  EXPECT_EQ(r, ACE_BAD_ARCHIVE);
  EXPECT_EQ(GVolumeAsks, 1);
}
