// Archives cut short, as a broken download leaves them: a tar gives the
// entries it holds whole and fails only the cut one; a gzip file is never
// taken for whole, and says that it ends early.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "archive/formats/gzip/ungzip.h"
#include "archive/formats/tar/untar.h"
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/support/testsupport.h"

using morvtest::Join;

namespace {

class CutArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = morvtest::TempDir();
    ForceDirectories(Join(Dir, "src"));
    for (int i = 0; i < 6; ++i)
      morvtest::WriteFile(Join(Dir, "src/f" + std::to_string(i) + ".bin"),
                          morvtest::RandomData(size_t(9000 + 1000 * i), uint32_t(i + 1)));
  }
  std::vector<uint8_t> Peer(const std::string& Cmd, const std::string& Made) {
    std::string Out;
    EXPECT_EQ(morvtest::RunPeer("cd '" + morvtest::HostPath(Dir) + "' && " + Cmd, &Out), 0) << Out;
    return morvtest::ReadFile(Join(Dir, Made));
  }
  std::string Cut(const std::vector<uint8_t>& Whole, size_t Keep, const std::string& Name) {
    const std::string Path = Join(Dir, Name);
    morvtest::WriteFile(Path, std::vector<uint8_t>(Whole.begin(), Whole.begin() + long(Keep)));
    return Path;
  }
  int Extract(TUnBase& U, const std::string& Archive, const std::string& Out) {
    Log.Attach(U);
    U.SetArchiveFile(Archive);
    U.SetExtractDir(Join(Dir, Out));
    TStringList All;
    All.Add("*.*");
    U.SetFileSpec(&All);
    return U.Extract();
  }
  bool SameAsSource(const std::string& Out, const std::string& Name) {
    return morvtest::RunPeer("cd '" + morvtest::HostPath(Dir) + "' && cmp src/" + Name + " " + Out + "/" + Name) == 0;
  }
  std::string Dir;
  unziptest::TRunLog Log;
};

// Headers at 0, 9728, 20480, 32256, 45056, 58880 (each entry's data padded
// to whole 512-byte blocks).
TEST_F(CutArchives, ACutTarGivesItsWholeEntries) {
  const std::vector<uint8_t> Tar = Peer("cd src && tar cf ../t.tar f0.bin f1.bin f2.bin f3.bin f4.bin f5.bin", "t.tar");
  const struct {
    size_t Keep;
    int Whole;  // entries before the cut
    bool Said;  // the cut is reported
  } Cases[] = {{40000, 3, true}, {32256 + 200, 3, true}, {45056, 4, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Keep);
    Log = unziptest::TRunLog();
    const std::string Out = "out" + std::to_string(C.Keep);
    TUnTAR U(nullptr);
    EXPECT_EQ(Extract(U, Cut(Tar, C.Keep, "cut.tar"), Out), C.Whole);
    std::set<std::string> Want;
    for (int i = 0; i < C.Whole; ++i) Want.insert("f" + std::to_string(i) + ".bin");
    // The cut entry leaves no partial file.
    EXPECT_EQ(unziptest::FilesBelow(Join(Dir, Out)), Want);
    for (const std::string& N : Want) EXPECT_TRUE(SameAsSource(Out, N)) << N;
    EXPECT_EQ(Log.Codes(), C.Said ? std::vector<int>{25236} : std::vector<int>{});
  }
}

// A cut gzip file writes nothing and says it ends early; told to keep what
// it holds (the .tgz path), it keeps the start of its data, byte-exact.
TEST_F(CutArchives, ACutGzipSaysItEndsEarly) {
  const std::vector<uint8_t> Gz = Peer("cd src && cat f*.bin > ../all.bin && gzip -c ../all.bin > ../t.gz", "t.gz");
  const std::vector<uint8_t> All = morvtest::ReadFile(Join(Dir, "all.bin"));
  for (const size_t Keep : {Gz.size() * 6 / 10, Gz.size() - 3}) {
    SCOPED_TRACE(Keep);
    const std::string Cut = this->Cut(Gz, Keep, "cut.gz");
    for (const bool Keeps : {false, true}) {
      SCOPED_TRACE(Keeps);
      Log = unziptest::TRunLog();
      const std::string Out = std::string(Keeps ? "kept" : "out") + std::to_string(Keep);
      TUnGZIP U(nullptr);
      U.KeepsCutData = Keeps;
      EXPECT_EQ(Extract(U, Cut, Out), Keeps ? 1 : 0);
      EXPECT_TRUE(U.EndedEarly());
      ASSERT_EQ(Log.Errors.size(), 1u);
      EXPECT_EQ(Log.Errors[0].Code, 25166);
      EXPECT_EQ(Log.Errors[0].MsgEx, "the archive ends inside the data of all.bin");
      if (!Keeps) {
        EXPECT_TRUE(unziptest::FilesBelow(Join(Dir, Out)).empty());
        continue;
      }
      const std::vector<uint8_t> Kept = morvtest::ReadFile(Join(Dir, Out + "/all.bin"));
      // The data the file still holds, less at most its last pieces.
      EXPECT_GE(Kept.size() + 600, Keep);
      ASSERT_LE(Kept.size(), All.size());
      EXPECT_TRUE(std::equal(Kept.begin(), Kept.end(), All.begin()));
    }
  }
  // Whole, nothing is said, also where a cut file's data would be kept.
  for (const bool Keeps : {false, true}) {
    SCOPED_TRACE(Keeps);
    Log = unziptest::TRunLog();
    TUnGZIP U(nullptr);
    U.KeepsCutData = Keeps;
    const std::string Out = Keeps ? "wholekept" : "whole";
    EXPECT_EQ(Extract(U, Join(Dir, "t.gz"), Out), 1);
    EXPECT_FALSE(U.EndedEarly());
    EXPECT_TRUE(Log.Errors.empty());
    EXPECT_TRUE(morvtest::ReadFile(Join(Dir, Out + "/all.bin")) == All);
  }
  // Damage is no cut: a wrong trailer fails the file and keeps nothing.
  std::vector<uint8_t> Bad = Gz;
  Bad[Bad.size() - 8] ^= 1;
  Log = unziptest::TRunLog();
  TUnGZIP U(nullptr);
  U.KeepsCutData = true;
  EXPECT_EQ(Extract(U, Cut(Bad, Bad.size(), "bad.gz"), "bad"), 0);
  EXPECT_FALSE(U.EndedEarly());
  EXPECT_EQ(Log.Codes(), std::vector<int>{});
  EXPECT_FALSE(Log.Passed("all.bin"));
}

}  // namespace
