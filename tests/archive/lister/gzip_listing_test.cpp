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
    EXPECT_NE(R.Said[0].find("is damaged"), std::string::npos) << R.Said[0];
  }
}

TEST_F(GzipListing, CutsAreToldAsCuts) {
  for (const auto& C : gzipcases::Cuts(Dir)) {
    SCOPED_TRACE(C.Label);
    const TListed R = List(Write(C.File), true);
    EXPECT_EQ(R.Entries, 1);
    EXPECT_EQ(R.Codes, std::vector<int>{25166});
    // What the file still holds: at least its whole members.
    EXPECT_GE(R.Unpacked, int64_t(C.Kept.size()));
    EXPECT_LE(R.Unpacked, int64_t(C.Whole.size()));
  }
}

// Opened, a file shows its header's name and its last eight bytes as CRC
// and size, says nothing of its data (whole, damaged or cut) and reports no
// progress: its data is not read. A size that no Deflate stream of the
// packed length gives (the data of a cut file) is shown as none, while the
// most a stream gives is shown.
TEST_F(GzipListing, OpeningReadsTheHeaderAndTrailerOnly) {
  const gzipcases::TMade Fixed = gzipcases::Read(Dir, "fixed");
  const TListed Whole = List(Dir + "/fixed.gz", false);
  EXPECT_EQ(Whole.Entries, 1);
  EXPECT_TRUE(Whole.Codes.empty());
  EXPECT_EQ(Whole.Unpacked, int64_t(Fixed.Data[0].size()));
  EXPECT_EQ(Whole.Progress, 0);
  for (const auto& Table : {gzipcases::Damages(Dir), gzipcases::Cuts(Dir)}) {
    for (const auto& C : Table) {
      SCOPED_TRACE(C.Label);
      const TListed R = List(Write(C.File), false);
      EXPECT_EQ(R.Entries, 1);
      EXPECT_TRUE(R.Codes.empty());
      EXPECT_EQ(R.Progress, 0);
    }
  }

  // A 20 MB run of zeros packs to about a 1,030th of it: shown whole.
  morvtest::WriteFile(Dir + "/zeros", std::vector<uint8_t>(20u << 20, 0));
  ASSERT_EQ(morvtest::RunPeer("gzip -9 -n -c " + gzipcases::Q(Dir + "/zeros") + " > " + gzipcases::Q(Dir + "/zeros.gz")), 0);
  const std::vector<uint8_t> Zeros = morvtest::ReadFile(Dir + "/zeros.gz");
  ASSERT_GT(int64_t(20u << 20), int64_t(1000 * (Zeros.size() - 18)));
  EXPECT_EQ(List(Dir + "/zeros.gz", false).Unpacked, int64_t(20u << 20));
  // The same file with a size of one byte more than 1,032 per packed byte.
  std::vector<uint8_t> Over = Zeros;
  const uint32_t Too = uint32_t(1032 * (Zeros.size() - 18) + 1);
  for (int i = 0; i < 4; ++i) Over[Over.size() - 4 + i] = uint8_t(Too >> (8 * i));
  EXPECT_EQ(List(Write(Over), false).Unpacked, 0);
  const uint32_t Most = Too - 1;
  for (int i = 0; i < 4; ++i) Over[Over.size() - 4 + i] = uint8_t(Most >> (8 * i));
  EXPECT_EQ(List(Write(Over), false).Unpacked, int64_t(Most));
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
      if (E.Code == 25166 && !R.Said.empty())
        EXPECT_EQ(R.Said[0].find("ends inside the data") == std::string::npos, E.HeaderCut) << R.Said[0];
    }
    const TListed Opened = List(Path, false);
    EXPECT_EQ(Opened.Entries, HeaderRefused ? 0 : 1);
    if (!HeaderRefused) EXPECT_TRUE(Opened.Codes.empty());
  }
}
