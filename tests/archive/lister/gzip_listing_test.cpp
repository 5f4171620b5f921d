// The lister on gzip files: opened, it reads the header and the last eight
// bytes only; asked to read the whole data, it tells a cut file as cut and a
// damaged one as damaged, never one for the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "archive/lister/arclister.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/gzip_cases.h"
#include "tests/support/testsupport.h"

namespace {

struct TListed {
  int Entries = 0;
  int64_t Unpacked = -1;
  bool Unknown = false;
  uint32_t Crc = 0;
  std::vector<int> Codes;
  std::vector<std::string> Said;
  int Progress = 0;
};

TListed List(const std::string& File, bool Whole, const std::function<void(TArcLister&)>& Setup = nullptr) {
  TListed R;
  TArcLister L(nullptr);
  L.SetArchiveFile(File);
  L.FileSpec()->Add("*.*");
  L.ReadWholeGzip = Whole;
  L.OnError = [&](TObject*, const std::string&, const std::string& MsgEx, const std::string&, int Code) {
    R.Codes.push_back(Code);
    R.Said.push_back(MsgEx);
  };
  L.OnProgress = [&](TObject*, uint8_t, uint8_t) { ++R.Progress; };
  L.OnRead = [&](TObject* S, int, int) {
    auto* Me = static_cast<TArcLister*>(S);
    ++R.Entries;
    R.Unpacked = Me->Entry.UnpackedSize;
    R.Unknown = Me->UnpackedUnknown();
    R.Crc = Me->Entry.Crc;
  };
  if (Setup) Setup(L);
  L.Activate();
  return R;
}

class GzipListing : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = morvtest::TempDir();
    gzipcases::MakeFiles(Dir);
  }
  std::string Write(const std::vector<uint8_t>& File) {
    const std::string Path = Dir + "/case.gz";
    morvtest::WriteFile(Path, File);
    return Path;
  }
  std::string Dir;
};

}  // namespace

TEST_F(GzipListing, DamageIsToldAsDamage) {
  for (const auto& C : gzipcases::Damages(Dir)) {
    SCOPED_TRACE(C.Label);
    const TListed R = List(Write(C.File), true);
    EXPECT_EQ(R.Entries, 1);
    ASSERT_EQ(R.Codes.size(), 1u);
    EXPECT_NE(R.Codes[0], 25166);
    EXPECT_EQ(R.Said[0].find("ends inside"), std::string::npos) << R.Said[0];
    // A trailer whose size alone is wrong: the data is whole and its size
    // known, the length is what fails.
    if (C.Label == "size" || C.Label == "dynamic size") {
      EXPECT_EQ(R.Codes[0], 25173);
      EXPECT_NE(R.Said[0].find("matches its CRC, but not the size"), std::string::npos) << R.Said[0];
      EXPECT_FALSE(R.Unknown);
      EXPECT_EQ(R.Unpacked, int64_t(C.Whole.size()));
    } else {
      EXPECT_NE(R.Said[0].find("is damaged"), std::string::npos) << R.Said[0];
      EXPECT_TRUE(R.Unknown);
    }
  }
}

TEST_F(GzipListing, CutsAreToldAsCuts) {
  for (const auto& C : gzipcases::Cuts(Dir)) {
    SCOPED_TRACE(C.Label);
    const TListed R = List(Write(C.File), true);
    EXPECT_EQ(R.Entries, 1);
    EXPECT_EQ(R.Codes, std::vector<int>{25166});
    // What the file still holds: at least its whole members; no size of
    // the file's.
    EXPECT_GE(R.Unpacked, int64_t(C.Kept.size()));
    EXPECT_LE(R.Unpacked, int64_t(C.Whole.size()));
    EXPECT_TRUE(R.Unknown);
  }
}

// Opened, a file says nothing of its data (whole, damaged or cut) and
// reports no progress. A short one's data is read all the same, quietly:
// its size is its data's, or unknown where the data is cut or damaged (the
// trailer's size alone being wrong, the data's). A long one, or one with
// that read turned off, shows the size of its last eight bytes where they
// can be a trailer: a size that no Deflate stream of the packed length
// gives (the data of a cut file) is shown as unknown, while the most a
// stream gives is shown.
TEST_F(GzipListing, OpeningSaysNothingAndShowsTrueSizes) {
  const gzipcases::TMade Fixed = gzipcases::Read(Dir, "fixed");
  const TListed Whole = List(Dir + "/fixed.gz", false);
  EXPECT_EQ(Whole.Entries, 1);
  EXPECT_TRUE(Whole.Codes.empty());
  EXPECT_EQ(Whole.Unpacked, int64_t(Fixed.Data[0].size()));
  EXPECT_FALSE(Whole.Unknown);
  EXPECT_EQ(Whole.Progress, 0);
  for (const auto& Table : {gzipcases::Damages(Dir), gzipcases::Cuts(Dir)}) {
    for (const auto& C : Table) {
      SCOPED_TRACE(C.Label);
      const TListed R = List(Write(C.File), false);
      EXPECT_EQ(R.Entries, 1);
      EXPECT_TRUE(R.Codes.empty());
      EXPECT_EQ(R.Progress, 0);
      if (C.Label == "size" || C.Label == "dynamic size") {
        EXPECT_FALSE(R.Unknown);
        EXPECT_EQ(R.Unpacked, int64_t(C.Whole.size()));
      } else {
        EXPECT_TRUE(R.Unknown);
      }
    }
  }

  // A 20 MB run of zeros packs to about a 1,030th of it: shown whole.
  morvtest::WriteFile(Dir + "/zeros", std::vector<uint8_t>(20u << 20, 0));
  ASSERT_EQ(morvtest::RunPeer("gzip -9 -n -c " + gzipcases::Q(Dir + "/zeros") + " > " + gzipcases::Q(Dir + "/zeros.gz")), 0);
  const std::vector<uint8_t> Zeros = morvtest::ReadFile(Dir + "/zeros.gz");
  ASSERT_GT(int64_t(20u << 20), int64_t(1000 * (Zeros.size() - 18)));
  const auto TrailerOnly = [](TArcLister& L) { L.GzipOpenRead = 0; };
  for (const bool Read : {true, false}) {
    SCOPED_TRACE(Read ? "read quietly" : "trailer only");
    EXPECT_EQ(List(Dir + "/zeros.gz", false, Read ? std::function<void(TArcLister&)>() : TrailerOnly).Unpacked, int64_t(20u << 20));
  }
  // The same file with a size of one byte more than 1,032 per packed byte:
  // read, the data gives its true size; by the trailer alone, none.
  std::vector<uint8_t> Over = Zeros;
  const uint32_t Too = uint32_t(1032 * (Zeros.size() - 18) + 1);
  for (int i = 0; i < 4; ++i) Over[Over.size() - 4 + i] = uint8_t(Too >> (8 * i));
  const TListed ReadOver = List(Write(Over), false);
  EXPECT_FALSE(ReadOver.Unknown);
  EXPECT_EQ(ReadOver.Unpacked, int64_t(20u << 20));
  const TListed TrailerOver = List(Write(Over), false, TrailerOnly);
  EXPECT_TRUE(TrailerOver.Unknown);
  EXPECT_EQ(TrailerOver.Unpacked, 0);
  const uint32_t Most = Too - 1;
  for (int i = 0; i < 4; ++i) Over[Over.size() - 4 + i] = uint8_t(Most >> (8 * i));
  const TListed TrailerMost = List(Write(Over), false, TrailerOnly);
  EXPECT_FALSE(TrailerMost.Unknown);
  EXPECT_EQ(TrailerMost.Unpacked, int64_t(Most));
}

// Reading the whole data reports progress and stops on the cancel flag:
// the listing then shows what the header and trailer say.
TEST_F(GzipListing, ReadingTheWholeDataShowsProgressAndStops) {
  const gzipcases::TMade Dynamic = gzipcases::Read(Dir, "dynamic");
  const TListed Read = List(Dir + "/dynamic.gz", true);
  EXPECT_TRUE(Read.Codes.empty());
  EXPECT_EQ(Read.Unpacked, int64_t(Dynamic.Data[0].size()));
  EXPECT_GT(Read.Progress, 1);
  // A cut file whose cancel comes with the first progress: no cut is told.
  std::vector<uint8_t> Cut(Dynamic.File.begin(), Dynamic.File.end() - 1000);
  const TListed Stopped = List(Write(Cut), true, [](TArcLister& L) {
    L.OnProgress = [&L](TObject*, uint8_t, uint8_t) { SetComponentCancel(&L, true); };
  });
  EXPECT_TRUE(Stopped.Codes.empty());
  EXPECT_EQ(Stopped.Entries, 1);
}

// The same files listed, reading the whole data: padding is taken without a
// word, other bytes after the data are warned of once, a cut is told as a
// cut (inside the header: no entry, in the header's own words), reserved
// flags as unsupported; the encryption bit lists the entry as encrypted.
// Opened (header and trailer only), a file whose header is sound lists its
// entry without a word.
TEST_F(GzipListing, WhatFollowsTheDataAndHeaderFaults) {
  for (const auto& E : gzipcases::Edges(Dir)) {
    SCOPED_TRACE(E.Label);
    const std::string Path = Write(E.File);
    const TListed R = List(Path, true);
    const bool HeaderRefused = E.NoEntry;
    EXPECT_EQ(R.Entries, HeaderRefused ? 0 : 1);
    if (E.Take == gzipcases::tkWhole) {
      EXPECT_TRUE(R.Codes.empty());
      EXPECT_EQ(R.Unpacked, int64_t(E.Whole.size()));
    } else if (E.Take == gzipcases::tkWarned) {
      EXPECT_EQ(R.Codes, std::vector<int>{25238});
      EXPECT_EQ(R.Unpacked, int64_t(E.Whole.size()));
    } else if (E.Code == 25290) {
      EXPECT_TRUE(R.Codes.empty());
    } else {
      EXPECT_EQ(R.Codes, std::vector<int>{E.Code});
      if (E.Code == 25166 && !R.Said.empty()) {
        EXPECT_EQ(R.Said[0].find("ends inside the data") == std::string::npos, E.HeaderCut) << R.Said[0];
      }
    }
    const TListed Opened = List(Path, false);
    EXPECT_EQ(Opened.Entries, HeaderRefused ? 0 : 1);
    if (HeaderRefused) continue;
    EXPECT_TRUE(Opened.Codes.empty());
    // Its size: the data's whole, padded or followed by other bytes, and
    // by the trailer of an encrypted one; none where a cut or a refused
    // member leaves the data's size untold.
    if (E.Take != gzipcases::tkRefused || E.Code == 25290) {
      EXPECT_FALSE(Opened.Unknown);
      EXPECT_EQ(Opened.Unpacked, int64_t(E.Whole.size()));
    } else {
      EXPECT_TRUE(Opened.Unknown);
    }
    // By the last eight bytes alone: sound files, padded or not, keep their
    // true size; a file whose trailer is not its last bytes shows it or none.
    const TListed Trailer = List(Path, false, [](TArcLister& L) { L.GzipOpenRead = 0; });
    const bool Zeros = E.Take == gzipcases::tkWhole && !E.Later && E.Label.find("compress") == std::string::npos;
    if (Zeros) {
      EXPECT_FALSE(Trailer.Unknown);
      EXPECT_EQ(Trailer.Unpacked, int64_t(E.Whole.size()));
    } else if (E.Take == gzipcases::tkRefused && E.Code == 25166) {
      if (!Trailer.Unknown) {
        EXPECT_EQ(Trailer.Unpacked, int64_t(E.Whole.size()));
      }
    }
  }
}

// The files of a 3,000,000-byte log read by a long file's rules (its start
// only): the size the trailer states is taken behind zero padding, as
// after one zero byte and after 512; bytes that a trailer cannot be, as
// "garbage" after the data, or a cut in the middle, give no size rather
// than another.
TEST_F(GzipListing, ALongFileShowsItsTrailersSizeOrNone) {
  ASSERT_EQ(morvtest::RunPeer("cd " + gzipcases::Q(Dir) + " && python3 -c \"import random\n"
                              "random.seed(3)\n"
                              "w = ['alpha', 'beta', 'gamma', 'delta', 'error', 'warning', 'request', 'done']\n"
                              "s = ''.join('%08d %s %s %d\\n' % (i, random.choice(w), random.choice(w), "
                              "random.randrange(100000)) for i in range(120000))\n"
                              "open('log.txt', 'w').write(s[:3000000].ljust(3000000, 'x'))\" && "
                              "gzip -c log.txt > log.gz && gzip -l log.gz"),
            0);
  const std::vector<uint8_t> Sound = morvtest::ReadFile(Dir + "/log.gz");
  ASSERT_GT(Sound.size(), 100000u);
  const auto Long = [](TArcLister& L) { L.GzipOpenRead = 16384; };
  const auto Short = [](TArcLister& L) { L.GzipOpenRead = 64u << 20; };
  struct TTail {
    std::string Label;
    std::vector<uint8_t> Bytes;
    bool Shown;
  };
  const std::vector<TTail> Tails = {
      {"sound", {}, true},
      {"one zero byte", {0}, true},
      {"512 zero bytes", std::vector<uint8_t>(512, 0), true},
      {"10240 zero bytes", std::vector<uint8_t>(10240, 0), true},
      {"garbage", {'g', 'a', 'r', 'b', 'a', 'g', 'e', '\n'}, false},
  };
  for (const TTail& T : Tails) {
    SCOPED_TRACE(T.Label);
    std::vector<uint8_t> F = Sound;
    F.insert(F.end(), T.Bytes.begin(), T.Bytes.end());
    const std::string Path = Write(F);
    for (const bool Read : {false, true}) {
      const TListed R = List(Path, false, Read ? std::function<void(TArcLister&)>(Short) : Long);
      EXPECT_TRUE(R.Codes.empty());
      // Read whole (short enough), the data tells its size whatever follows.
      if (Read || T.Shown) {
        EXPECT_FALSE(R.Unknown);
        EXPECT_EQ(R.Unpacked, 3000000);
      } else {
        EXPECT_TRUE(R.Unknown) << R.Unpacked;
      }
    }
  }
  // Cut in the middle, by either rule: the size is unknown.
  for (const bool Read : {false, true}) {
    std::vector<uint8_t> Cut(Sound.begin(), Sound.begin() + long(Sound.size() / 2));
    const TListed R = List(Write(Cut), false, Read ? std::function<void(TArcLister&)>(Short) : Long);
    if (Read) {
      EXPECT_TRUE(R.Unknown);
    }
    if (!R.Unknown) {
      EXPECT_EQ(R.Unpacked, 3000000);
    }
  }
}
