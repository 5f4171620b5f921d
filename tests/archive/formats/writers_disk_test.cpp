// The writers on a failing disk: an update that cannot be put in place (the
// archive's volume is full, or mounted read-only) leaves the old archive as
// it was, reports the error naming the kept temporary file and leaves no
// other file behind. The archive lives on a small memory file system mounted
// for the test; the temporary files on the ordinary disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "archive/formats/bh/bhwriter.h"
#include "archive/formats/gzip/gzipwriter.h"
#include "archive/formats/tar/tarwriter.h"
#include "archive/formats/uue/uuencode.h"
#include "archive/formats/zip/zipwriter.h"
#include "tests/archive/formats/writers_test_util.h"

using namespace writerstest;

namespace {

struct TWriterCase {
  const char* Name;
  const char* Archive;  // on the small volume, as the user names it
  const char* Result;   // the file the run replaces there
  std::function<std::unique_ptr<TCompBase>()> Make;
  bool Raises;  // the failure is raised as well as reported
  // The file the update adds: gzip writes a file of the same name again,
  // the others add a new entry.
  const char* Update;
  const char* Kept;  // a finished file the failed step leaves beside it
};

void PrintTo(const TWriterCase& C, std::ostream* Os) { *Os << C.Name; }

const std::vector<TWriterCase> kWriters = {
    {"zip", "a.zip", "a.zip", [] { return std::make_unique<TZip>(nullptr); }, true, "more", ""},
    {"tar", "a.tar", "a.tar", [] { return std::make_unique<TTar>(nullptr); }, true, "more", ""},
    {"bh", "a.bh", "a.bh", [] { return std::make_unique<TBh>(nullptr); }, true, "more", ""},
    {"gzip", "data.gz", "data.GZ", [] { return std::make_unique<TGZip>(nullptr); }, false, "data", ""},
    {"tgz", "a.tar", "a.tar.GZ",
     [] {
       auto T = std::make_unique<TTar>(nullptr);
       T->SetCompressMethod(TCompressMethod::cmGzipTar);
       return T;
     },
     true, "more", "a.tar"},
};

class WriterDisk : public ::testing::TestWithParam<TWriterCase> {
 protected:
  void SetUp() override {
    Root = morvtest::TempDir();
    Src = Join(Root, "src");
    Temp = Join(Root, "temp");
    Vol = Join(Root, "vol");
    ForceDirectories(Src);
    ForceDirectories(Temp);
  }

  // One run of the writer on the file Src/File; errors go to Errors.
  void Run(TCompBase& W, const std::string& File) {
    W.SetArchiveFile(Join(Vol, GetParam().Archive));
    W.SetTempDir(Temp);
    W.FileSpec()->Clear();
    W.FileSpec()->Add(Join(Src, File));
    W.OnError = [this](TObject*, const std::string& FN, const std::string& MsgEx, const std::string&, int Code) {
      Errors.push_back({FN, MsgEx, Code});
    };
    Raised = false;
    try {
      W.Compress();
    } catch (const E_RAISE& E) {
      Raised = true;
      What = E.what();
    }
  }

  // Makes the archive of a file of OldSize random bytes on the volume,
  // fills Filler bytes more, then updates it with NewSize bytes that do not
  // fit; checks everything the failure leaves.
  void ExpectFailedUpdateKeepsArchive(size_t OldSize, size_t Filler, size_t NewSize, bool ReadOnly) {
    const TWriterCase& C = GetParam();
    const std::string Result = Join(Vol, C.Result);
    PutFile(Src, "data", morvtest::RandomData(OldSize, 1));
    {
      std::unique_ptr<TCompBase> W = C.Make();
      Run(*W, "data");
      ASSERT_FALSE(Raised) << What;
      ASSERT_TRUE(Errors.empty()) << Errors[0].Code;
    }
    ASSERT_TRUE(FileExists(Result));
    if (Filler) PutFile(Vol, "filler", morvtest::RandomData(Filler, 3));
    const std::vector<uint8_t> Before = morvtest::ReadFile(Result);
    std::vector<std::string> VolAfter = FilesIn(Vol);
    if (*C.Kept) VolAfter.push_back(C.Kept);
    std::sort(VolAfter.begin(), VolAfter.end());
    if (ReadOnly) {
      ASSERT_TRUE(Volume->MakeReadOnly());
    }

    PutFile(Src, C.Update, morvtest::RandomData(NewSize, 2));
    std::unique_ptr<TCompBase> W = C.Make();
    Run(*W, C.Update);

    EXPECT_TRUE(morvtest::ReadFile(Result) == Before) << "the old archive is unchanged";
    std::vector<std::string> VolNow = FilesIn(Vol);
    std::sort(VolNow.begin(), VolNow.end());
    EXPECT_EQ(VolNow, VolAfter) << "nothing else is left on the archive's volume";
    EXPECT_EQ(Raised, C.Raises) << What;
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].Code, 25136);
    const std::string Kept = Errors[0].MsgEx;
    ASSERT_FALSE(Kept.empty());
    EXPECT_EQ(ExtractFilePath(Kept), IncludeTrailingBackslash(Temp)) << Kept;
    EXPECT_TRUE(FileExists(Kept)) << "the new archive is kept under the name reported";
    if (Raised) {
      EXPECT_NE(What.find(Kept), std::string::npos) << What;
    }
    EXPECT_EQ(FilesIn(Temp), std::vector<std::string>{ExtractFileName(Kept)}) << "no other temporary file";
    if (!*C.Kept) {
      EXPECT_FALSE(W->FilesAdded() > 0 && !Raised) << "a failed run does not report files added";
    }
  }

  struct TError {
    std::string FN, MsgEx;
    int Code;
  };
  std::string Root, Src, Temp, Vol, What;
  std::vector<TError> Errors;
  bool Raised = false;
  std::unique_ptr<TSmallVolume> Volume;

  bool MountVolume() {
    Volume = std::make_unique<TSmallVolume>(Vol);
    return Volume->Mounted();
  }
  void TearDown() override { Volume.reset(); }
};

TEST_P(WriterDisk, FullVolumeKeepsTheOldArchive) {
  if (!MountVolume()) GTEST_SKIP() << "cannot mount a small volume here: " << Volume->Why();
  // The gzip step of a .tgz needs the new tar on the volume beside the old
  // .tgz; the others fail to put the new archive beside the old one and a
  // filler.
  const bool Tgz = std::string(GetParam().Name) == "tgz";
  ExpectFailedUpdateKeepsArchive(200 * 1024, Tgz ? 0 : 400 * 1024, 700 * 1024, false);
}

TEST_P(WriterDisk, ReadOnlyVolumeKeepsTheOldArchive) {
  if (!MountVolume()) GTEST_SKIP() << "cannot mount a small volume here: " << Volume->Why();
  if (std::string(GetParam().Name) == "tgz") GTEST_SKIP() << "the tar step fails first, as for tar";
  ExpectFailedUpdateKeepsArchive(20 * 1024, 0, 30 * 1024, true);
}

// The encoder on a volume that fills up while it writes, or that is
// read-only: the files of an older encoding of the same name, one or a
// volume set, stay byte for byte, nothing else is left beside them, and the
// failure is raised.
TEST(UUEncodeDisk, FailedEncodingKeepsTheOldOutput) {
  const struct {
    const char* What;
    int KBytesPerVolume;
    bool ReadOnly;
  } Cases[] = {{"one file", 0, false}, {"volumes", 64, false}, {"read-only", 0, true}, {"read-only volumes", 64, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Root = morvtest::TempDir(), Vol = Join(Root, "vol");
    TSmallVolume Volume(Vol);
    if (!Volume.Mounted()) GTEST_SKIP() << "cannot mount a small volume here: " << Volume.Why();
    const std::string In = PutFile(Root, "data", morvtest::RandomData(600 * 1024, 1));
    std::vector<std::string> Old = {"data.uue"};
    if (C.KBytesPerVolume) Old = {"data.uue", "data.uu1", "data.uu2"};
    std::vector<std::vector<uint8_t>> Before;
    for (size_t i = 0; i < Old.size(); ++i) {
      Before.push_back(morvtest::RandomData(60 * 1024, uint32_t(i + 2)));
      PutFile(Vol, Old[i], Before.back());
    }
    // Room for a part of the new encoding only.
    PutFile(Vol, "filler", morvtest::RandomData(500 * 1024, 9));
    std::vector<std::string> FilesBefore = FilesIn(Vol);
    std::sort(FilesBefore.begin(), FilesBefore.end());
    if (C.ReadOnly) {
      ASSERT_TRUE(Volume.MakeReadOnly());
    }

    TUUEncode E(nullptr);
    E.SetArchiveFile(In);
    E.SetOutFilename(Join(Vol, "data.uue"));
    E.KBytesPerVolume = C.KBytesPerVolume;
    E.OnFileExists = [](TObject*, const std::string&, TDateTime, TOverwriteMode& M) { M = TOverwriteMode::omOverwrite; };
    TErrors Errors;
    E.OnError = Errors.Handler();
    EXPECT_THROW(E.Compress(), E_RAISE);
    EXPECT_EQ(Errors.Codes.size(), 1u);
    for (size_t i = 0; i < Old.size(); ++i) EXPECT_TRUE(morvtest::ReadFile(Join(Vol, Old[i])) == Before[i]) << Old[i];
    std::vector<std::string> FilesNow = FilesIn(Vol);
    std::sort(FilesNow.begin(), FilesNow.end());
    EXPECT_EQ(FilesNow, FilesBefore) << "nothing else is left on the volume";
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterDisk, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<TWriterCase>& I) { return std::string(I.param.Name); });

}  // namespace
