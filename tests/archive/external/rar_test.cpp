// RAR archives through our unrar.dll: stored entries byte-exact against
// unar, compressed ones refused entry by entry, volume sets followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/convert/arc2arc.h"
#include "archive/convert/zipcheck.h"
#include "archive/formats/rar/unrar.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/writers_test_util.h"
#include "tests/archive/external/crafted.h"
#include "tests/archive/external/external_util.h"
#include "tests/support/testsupport.h"

using namespace writerstest;

namespace {

struct TRun {
  int Extracted = 0;
  std::vector<int> Errors;
  std::vector<std::string> Asked;
};

TRun ExtractRar(const std::string& Arc, const std::string& Out, const std::string& Spec = "*.*") {
  TRun R;
  TComponent Owner(nullptr);
  TUnRAR* U = new TUnRAR(&Owner);
  U->SetArchiveFile(Arc);
  U->SetExtractDir(Out);
  U->FileSpec()->Add(Spec);
  U->ConfirmOverwrites = false;
  U->OnError = [&](TObject*, const std::string&, const std::string&, const std::string&, int Code) {
    R.Errors.push_back(Code);
  };
  U->OnNextVolume = [&](TObject*, std::string& Name, const std::string&, bool, bool&) {
    R.Asked.push_back(ExtractFileName(Name));
  };
  R.Extracted = U->Extract();
  return R;
}

// The same entries under the same whole paths, whatever their characters,
// empty folders too when asked: none missing, none added. Files hold the
// same bytes; a link the peer made is a file of ours holding its target.
void ExpectSameFiles(const std::string& Want, const std::string& Got, bool EmptyFolders = true) {
  const std::string List = EmptyFolders ? " && find . -mindepth 1 | LC_ALL=C sort" : " && find . ! -type d | LC_ALL=C sort";
  std::string WantList, GotList;
  Peer("cd " + Host(Want) + List, &WantList);
  Peer("cd " + Host(Got) + List, &GotList);
  EXPECT_EQ(GotList, WantList);
  ExpectSameTree(Want, Got);
  std::string Links;
  EXPECT_EQ(Peer("cd " + Host(Want) + " && find . -type l | while IFS= read -r f; do [ \"$(readlink \"$f\")\" = \"$(cat " +
                     Host(Got) + "/\"$f\")\" ] || { echo \"$f\"; exit 1; }; done",
                 &Links),
            0)
      << Links;
}

class RarTest : public ::testing::Test {
 protected:
  void SetUp() override { Dir = morvtest::TempDir(); }
  std::string Dir;
};

TEST_F(RarTest, LibraryIsOurs) { EXPECT_TRUE(TUnRAR::LibraryLoaded()); }

TEST_F(RarTest, StoredArchivesAndSetsExtractLikeUnar) {
  struct TCase {
    const char* Name;
    size_t Volumes;
  } Cases[] = {
      {"sharpcompress/Rar.none.rar", 0},
      {"libarchive/test_rar_multivolume_uncompressed_files.part01.rar", 9},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Arc = morvtest::SharedPath(std::string("fixtures/rar/") + C.Name);
    const std::string Peers = Join(Dir, std::string("peer_") + ExtractFileName(Arc));
    const std::string Ours = Join(Dir, std::string("ours_") + ExtractFileName(Arc));
    ForceDirectories(Peers);
    std::string Text;
    ASSERT_EQ(Peer("unar -q -f -D -o " + Host(Peers) + " " + Host(Arc), &Text), 0) << Text;
    TRun R = ExtractRar(Arc, Ours);
    EXPECT_GT(R.Extracted, 0);
    EXPECT_TRUE(R.Errors.empty());
    EXPECT_EQ(R.Asked.size(), C.Volumes);
    ExpectSameFiles(Peers, Ours);
  }
}

TEST_F(RarTest, CompressedEntriesAreRefusedOneByOne) {
  const std::string Arc = morvtest::SharedPath("fixtures/rar/sharpcompress/Rar.rar");
  const std::string Ours = Join(Dir, "ours");
  TRun R = ExtractRar(Arc, Ours);
  EXPECT_EQ(R.Extracted, 0);
  ASSERT_GE(R.Errors.size(), 3u);
  for (int E : R.Errors) EXPECT_EQ(E, errBadArcType);
  std::string Left;
  Peer("find " + Host(Ours) + " -type f 2>/dev/null", &Left);
  EXPECT_EQ(Left, "");
}

TEST_F(RarTest, TestPassesAndFlippedTwinFails) {
  externaltest::ExpectSoundAndFlippedTwinFails(morvtest::SharedPath("fixtures/rar/sharpcompress/Rar.none.rar"), 3, Dir,
                                               "twin.rar");
}

// Each failing entry is reported and fails alone; the file already in its
// place stays.
TEST_F(RarTest, FailingEntryIsReportedAndTheOthersGoOn) {
  const std::vector<uint8_t> Sound = morvtest::ReadFile(morvtest::SharedPath("fixtures/rar/sharpcompress/Rar.none.rar"));
  // The third entry has a Cyrillic name, which the ANSI code page lacks.
  externaltest::ExpectFailingEntryGoesOn(
      Dir, craft::RarEnciphered,
      [&](const craft::TPatch& Patch) { return PutFile(Dir, "bad.rar", craft::PatchRarFile(Sound, 0, Patch)); },
      [](const std::string& Arc, const std::string& Out) { return ExtractRar(Arc, Out); },
      {{"jpg/test.jpg", 0x088814e3u}});
}

// An OEM name is converted to the ANSI code page once: listed, selected and
// written under the same name.
TEST_F(RarTest, OemNameIsListedSelectedAndWrittenAsAnsi) {
  const std::vector<uint8_t> Sound = morvtest::ReadFile(morvtest::SharedPath("fixtures/rar/sharpcompress/Rar.none.rar"));
  // 0x81 is "\xFC" (u umlaut) in the OEM code page 437.
  const std::string Arc = PutFile(Dir, "oem.rar", craft::PatchRarFile(Sound, 1, craft::RarNameByte(0x81)));
  const std::string Ansi = "\xFCpg\\test.jpg";
  const std::vector<std::string> Names = externaltest::ListedNames(Arc);
  EXPECT_NE(std::find(Names.begin(), Names.end(), Ansi), Names.end());
  const std::string Out = Join(Dir, "out");
  TRun R = ExtractRar(Arc, Out, Ansi);
  EXPECT_EQ(R.Extracted, 1);
  EXPECT_TRUE(R.Errors.empty());
  EXPECT_EQ(externaltest::FileCrc(Join(Out, Ansi)), 0x088814e3u);
}

// An OEM name whose characters ANSI lacks is written under its real ones:
// alpha (0xE0) stays alpha, where ANSI shows "a".
TEST_F(RarTest, OemNameBeyondAnsiIsWrittenUnderItsCharacters) {
  const std::vector<uint8_t> Sound = morvtest::ReadFile(morvtest::SharedPath("fixtures/rar/sharpcompress/Rar.none.rar"));
  const std::string Arc = PutFile(Dir, "alpha.rar", craft::PatchRarFile(Sound, 1, craft::RarNameByte(0xE0)));
  const std::string Out = Join(Dir, "out");
  TRun R = ExtractRar(Arc, Out, "apg\\test.jpg");
  EXPECT_EQ(R.Extracted, 1);
  EXPECT_TRUE(R.Errors.empty());
  EXPECT_EQ(externaltest::WideFileCrc(Out, "\xCE\xB1pg\\test.jpg"), 0x088814e3u);
  EXPECT_FALSE(DirectoryExists(Join(Out, "apg")));
}

// A read-only file of that real name is kept, as one of an ANSI name is:
// the entry fails with its reason and nothing else is written.
TEST_F(RarTest, ReadOnlyFileOfTheRealNameIsKept) {
  const std::vector<uint8_t> Sound = morvtest::ReadFile(morvtest::SharedPath("fixtures/rar/sharpcompress/Rar.none.rar"));
  const std::string Arc = PutFile(Dir, "alpha.rar", craft::PatchRarFile(Sound, 1, craft::RarNameByte(0xE0)));
  const std::string Out = Join(Dir, "out");
  ForceDirectories(Out);
  const std::string Host = "'" + morvtest::HostPath(Out) + "/\xCE\xB1pg/test.jpg'";
  ASSERT_EQ(morvtest::RunPeer("mkdir -p \"$(dirname " + Host + ")\" && printf old > " + Host + " && chmod a-w " + Host),
            0);
  TRun R = ExtractRar(Arc, Out, "apg\\test.jpg");
  EXPECT_EQ(R.Extracted, 0);
  EXPECT_EQ(R.Errors, std::vector<int>{errOpenFile});
  // Its bytes, whether anyone may write it, and the files below Out.
  std::string Got;
  ASSERT_EQ(morvtest::RunPeer("cat " + Host + "; echo; find " + Host + " -perm /222 | wc -l; find '" +
                                  morvtest::HostPath(Out) + "' -type f | wc -l",
                              &Got),
            0);
  EXPECT_EQ(Got, "old\n0\n1\n");
}

// A file standing under the entry's real name gets the overwrite question
// through unrar.dll as through the readers: skip keeps it byte for byte,
// yes replaces it.
TEST_F(RarTest, ExistingFileOfTheRealNameGetsTheOverwriteQuestion) {
  const std::vector<uint8_t> Sound = morvtest::ReadFile(morvtest::SharedPath("fixtures/rar/sharpcompress/Rar.none.rar"));
  const std::string Arc = PutFile(Dir, "alpha.rar", craft::PatchRarFile(Sound, 1, craft::RarNameByte(0xE0)));
  for (const bool Yes : {false, true}) {
    SCOPED_TRACE(Yes ? "yes" : "skip");
    const std::string Out = Join(Dir, Yes ? "yes" : "skip");
    ForceDirectories(Out);
    const std::string Real = "'" + morvtest::HostPath(Out) + "/\xCE\xB1pg/test.jpg'";
    ASSERT_EQ(morvtest::RunPeer("mkdir -p \"$(dirname " + Real + ")\" && printf old > " + Real), 0);
    TComponent Owner(nullptr);
    TUnRAR* U = new TUnRAR(&Owner);
    U->SetArchiveFile(Arc);
    U->SetExtractDir(Out);
    U->FileSpec()->Add("apg\\test.jpg");
    std::vector<int> Errors;
    U->OnError = [&](TObject*, const std::string&, const std::string&, const std::string&, int Code) {
      Errors.push_back(Code);
    };
    int Asked = 0;
    U->OnFileExists = [&](TObject*, const std::string&, TDateTime, TOverwriteMode& Mode) {
      ++Asked;
      Mode = Yes ? TOverwriteMode::omOverwrite : TOverwriteMode::omSkip;
    };
    EXPECT_EQ(U->Extract(), Yes ? 1 : 0);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Asked, 1);
    if (Yes) {
      EXPECT_EQ(externaltest::WideFileCrc(Out, "\xCE\xB1pg\\test.jpg"), 0x088814e3u);
    } else {
      std::string Got;
      ASSERT_EQ(morvtest::RunPeer("cat " + Real, &Got), 0);
      EXPECT_EQ(Got, "old");
    }
  }
}

// A volume named again as the next one breaks the chain at once, with the
// error a cabinet set gives, instead of a thousand questions and a quiet
// end.
TEST_F(RarTest, RepeatedVolumeBreaksTheChain) {
  // The middle part of a set: its only block goes on from the part before.
  const externaltest::TRepeatRun R = externaltest::ExtractAnsweringTheSameVolume<TUnRAR>(
      morvtest::SharedPath("fixtures/rar/sharpcompress/Rar4.multi.part03.rar"), Dir);
  EXPECT_EQ(R.Asked, 1);
  // The part of the entry begun before it, then the chain.
  EXPECT_EQ(R.Errors, (std::vector<int>{errBrokenChain, errBrokenChain}));
}

// A run begun at a later volume of a set: each wanted entry whose start
// lies before that volume is reported as a broken chain, by name, and the
// entries that start in the volumes read come out; a run of such parts
// alone is a failure, never a success that wrote nothing.
TEST_F(RarTest, EntriesBegunInAnEarlierVolumeAreReported) {
  struct TCase {
    const char* What;
    std::vector<std::string> Volumes;  // the first is the one opened
    std::vector<std::string> Orphans;  // reported
    int Extracted;
    std::vector<std::string> Written;  // every file written, by its whole path
  } Cases[] = {
      {"the last volume alone",
       {"libarchive/test_rar_multivolume_single_file.part3.rar"},
       {"LibarchiveAddingTest.html"},
       0,
       {}},
      {"a middle volume, the next one there",
       {"libarchive/test_rar_multivolume_single_file.part2.rar", "libarchive/test_rar_multivolume_single_file.part3.rar"},
       {"LibarchiveAddingTest.html"},
       0,
       {}},
      {"a volume ending one entry and beginning the next",
       {"libarchive/test_rar_multivolume_uncompressed_files.part08.rar",
        "libarchive/test_rar_multivolume_uncompressed_files.part09.rar",
        "libarchive/test_rar_multivolume_uncompressed_files.part10.rar"},
       {"testdir\\testsubdir\\LibarchiveAddingTest.html"},
       1,
       {"LibarchiveAddingTest.html"}},
  };
  int Row = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Set = Join(Dir, "set" + std::to_string(Row));
    const std::string Out = Join(Dir, "out" + std::to_string(Row++));
    ForceDirectories(Set);
    std::string First;
    for (const std::string& V : C.Volumes) {
      const std::string Copy = PutFile(Set, ExtractFileName(V), morvtest::ReadFile(morvtest::SharedPath("fixtures/rar/" + V)));
      if (First.empty()) First = Copy;
    }
    TComponent Owner(nullptr);
    TUnRAR* U = new TUnRAR(&Owner);
    U->SetArchiveFile(First);
    U->SetExtractDir(Out);
    U->FileSpec()->Add("*.html");
    std::vector<std::pair<std::string, int>> Errors;
    U->OnError = [&](TObject*, const std::string& FN, const std::string&, const std::string&, int Code) {
      Errors.push_back({FN, Code});
    };
    int Asked = 0;
    // Answered with the volume asked for: accepted when it is there.
    U->OnNextVolume = [&](TObject*, std::string&, const std::string&, bool Exists, bool& Cancelled) {
      ++Asked;
      Cancelled = !Exists;
    };
    EXPECT_EQ(U->Extract(), C.Extracted);
    std::vector<std::pair<std::string, int>> Want;
    for (const std::string& N : C.Orphans) Want.push_back({N, errBrokenChain});
    EXPECT_EQ(Errors, Want);
    EXPECT_EQ(Asked, int(C.Volumes.size()) - 1);
    std::string Files;
    Peer("cd " + Host(Out) + " 2>/dev/null && find . -type f | sed 's|^\\./||' | sort", &Files);
    std::string WantFiles;
    for (const std::string& N : C.Written) WantFiles += N + "\n";
    EXPECT_EQ(Files, WantFiles);
  }
}

// Without unrar.dll the program still starts, and an extraction reports
// 25258. Run in a child process started with the library disabled.
TEST_F(RarTest, MissingLibraryFailsOnlyTheOperation) {
  if (externaltest::IsLibraryChild("MORV_RAR_CHILD")) {
    EXPECT_FALSE(TUnRAR::LibraryLoaded());
    TComponent Owner(nullptr);
    TUnRAR* U = new TUnRAR(&Owner);
    U->SetArchiveFile(morvtest::SharedPath("fixtures/rar/sharpcompress/Rar.none.rar"));
    U->SetExtractDir(Join(Dir, "none"));
    U->FileSpec()->Add("*.*");
    TErrors Errors;
    U->OnError = Errors.Handler();
    EXPECT_THROW(U->Extract(), E_RAISE);
    EXPECT_EQ(Errors.Codes, std::vector<int>{errNoUnrar});
    return;
  }
  externaltest::ExpectPassesWithoutLibrary("MORV_RAR_CHILD", "unrar", "RarTest.MissingLibraryFailsOnlyTheOperation");
}

TEST_F(RarTest, StoredRarConvertsToZip) {
  const std::string Arc = morvtest::SharedPath("fixtures/rar/sharpcompress/Rar.none.rar");
  const std::string To = Join(Dir, "out.zip");
  TComponent Owner(nullptr);
  TArc2Arc* C = new TArc2Arc(&Owner);
  C->SetArchiveFile(Arc);
  C->OutArchiveFile = To;
  C->OutArcType = TOutArcType::tyZip;
  std::vector<bool> Checked;
  C->OnIntegrityStatus = [&](TObject*, const std::string&, bool Pass) { Checked.push_back(Pass); };
  EXPECT_TRUE(C->Activate());
  EXPECT_EQ(Checked, std::vector<bool>(3, true));
  const std::string Peers = Join(Dir, "peer"), Back = Join(Dir, "back");
  ForceDirectories(Peers);
  ForceDirectories(Back);
  std::string Text;
  // bsdtar in a UTF-8 locale writes the names flagged UTF-8 as they are
  // (unzip 6.0 reads them in the DOS code page).
  ASSERT_EQ(Peer("unar -q -f -D -o " + Host(Peers) + " " + Host(Arc) + " && cd " + Host(Back) +
                     " && LC_ALL=C.UTF-8 bsdtar -xf " +
                     Host(To),
                 &Text),
            0)
      << Text;
  // The Zip holds no folder entries.
  ExpectSameFiles(Peers, Back, false);
}

}  // namespace
