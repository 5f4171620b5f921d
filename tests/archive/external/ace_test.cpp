// ACE archives through our unace.dll: stored entries byte-exact against the
// CRCs their source lists, compressed and enciphered ones refused entry by
// entry, volume sets followed, an existing target kept when an entry fails.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archive/convert/zipcheck.h"
#include "archive/core/crc.h"
#include "archive/formats/ace/unace.h"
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
  std::vector<std::string> PasswordAsked;
};

std::string Fixture(const std::string& Name) { return morvtest::SharedPath("fixtures/ace/sharpcompress/" + Name); }

class AceTest : public ::testing::Test {
 protected:
  void SetUp() override { Dir = morvtest::TempDir(); }

  // Answers are given in turn to the password question; TryAgain stays set.
  TRun Run(const std::string& Arc, const std::string& Out, bool Test = false,
           const std::vector<std::string>& Answers = {}, TUnACE** Keep = nullptr, const std::string& Spec = "*.*") {
    TRun R;
    TUnACE* U = new TUnACE(&Owner);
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
    size_t Next = 0;
    if (!Answers.empty())
      U->OnGetPassword = [&](TObject*, const std::string& FN, std::string& Pw, bool&) {
        R.PasswordAsked.push_back(FN);
        Pw = Next < Answers.size() ? Answers[Next++] : "";
      };
    R.Extracted = Test ? U->TestArchive() : U->Extract();
    if (Keep) *Keep = U;
    return R;
  }

  TComponent Owner{nullptr};
  std::string Dir;
};

TEST_F(AceTest, LibraryIsOurs) { EXPECT_TRUE(TUnACE::LibraryLoaded()); }

TEST_F(AceTest, StoredArchivesAndSetsExtractByteExact) {
  struct TCase {
    const char* Name;
    std::map<std::string, uint32_t> Files;
    size_t Volumes;
  } Cases[] = {
      {"Ace.store.ace", {{"exe\\test.exe", 0xcfb109c8}, {"jpg\\test.jpg", 0x088814e3}, {"Tect.txt.txt", 0x9bd160fa}}, 0},
      {"Ace.store.largefile.ace", {{"alice29.txt", 0x66007dba}}, 0},
      {"Ace.store.split.ace", {{"exe\\test.exe", 0xcfb109c8}, {"jpg\\test.jpg", 0x088814e3}, {"Tect.txt", 0x9bd160fa}}, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Out = Join(Dir, C.Name);
    TRun R = Run(Fixture(C.Name), Out);
    EXPECT_EQ(R.Extracted, int(C.Files.size()));
    EXPECT_TRUE(R.Errors.empty());
    EXPECT_EQ(R.Asked.size(), C.Volumes);
    for (const auto& [Name, Crc] : C.Files) EXPECT_EQ(externaltest::FileCrc(Out + "\\" + Name), Crc) << Name;
  }
}

TEST_F(AceTest, CompressedAndEncipheredEntriesAreRefusedOneByOne) {
  for (const char* Name : {"Ace.method1.ace", "Ace.method2-solid.ace"}) {
    SCOPED_TRACE(Name);
    const std::string Out = Join(Dir, Name);
    TRun R = Run(Fixture(Name), Out);
    EXPECT_EQ(R.Extracted, 0);
    EXPECT_EQ(R.Errors, std::vector<int>(3, errBadArcType));
    std::string Left;
    Peer("find " + Host(Out) + " -type f 2>/dev/null", &Left);
    EXPECT_EQ(Left, "");
  }
  // A password is asked for each enciphered entry; the cipher is then
  // refused like a method.
  TRun R = Run(Fixture("Ace.encrypted.ace"), Join(Dir, "enc"), false, {"a", "b", "c"});
  EXPECT_EQ(R.Extracted, 0);
  EXPECT_EQ(R.Errors, std::vector<int>(3, errBadArcType));
}

// Without a password each enciphered entry fails on its own; an answer that
// declines is not asked for again in the run.
TEST_F(AceTest, NoPasswordFailsEachEncipheredEntryAndKeepsTheSelection) {
  struct TCase {
    const char* Title;
    std::vector<std::string> Answers;
    size_t Asked;
  } Cases[] = {{"no question asked", {}, 0}, {"empty answer", {""}, 1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Title);
    TUnACE* U = nullptr;
    TRun R = Run(Fixture("Ace.encrypted.ace"), Join(Dir, "enc"), false, C.Answers, &U);
    EXPECT_EQ(R.Extracted, 0);
    EXPECT_EQ(R.Errors, std::vector<int>(3, errBadPassword));
    EXPECT_EQ(R.PasswordAsked.size(), C.Asked);
    ASSERT_NE(U, nullptr);
    EXPECT_EQ(U->FileSpec()->Count(), 1);
  }
}

TEST_F(AceTest, FailedEntryLeavesTheExistingTargetAlone) {
  // A compressed entry fails; the file already at its place stays whole.
  const std::string Out = Join(Dir, "out");
  ForceDirectories(Out + "\\exe");
  morvtest::WriteFile(Out + "\\exe\\test.exe", std::string("keep me"));
  TRun R = Run(Fixture("Ace.method1.ace"), Out);
  EXPECT_EQ(R.Extracted, 0);
  EXPECT_EQ(morvtest::ReadFile(Out + "\\exe\\test.exe"), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  std::string Files;
  Peer("find " + Host(Out) + " -type f", &Files);
  EXPECT_EQ(std::count(Files.begin(), Files.end(), '\n'), 1) << Files;
}

// Each failing entry is reported and fails alone; the file already in its
// place stays.
TEST_F(AceTest, FailingEntryIsReportedAndTheOthersGoOn) {
  const std::vector<uint8_t> Sound = morvtest::ReadFile(Fixture("Ace.store.ace"));
  // Entries 0 and 1 are folders; 2 is exe\test.exe.
  externaltest::ExpectFailingEntryGoesOn(
      Dir, craft::AceEnciphered,
      [&](const craft::TPatch& Patch) { return PutFile(Dir, "bad.ace", craft::PatchAceFile(Sound, 2, Patch)); },
      [&](const std::string& Arc, const std::string& Out) { return Run(Arc, Out); },
      {{"Tect.txt.txt", 0x9bd160fau}, {"jpg/test.jpg", 0x088814e3u}});
}

// An OEM name is converted to the ANSI code page once: listed, selected and
// written under the same name.
TEST_F(AceTest, OemNameIsListedSelectedAndWrittenAsAnsi) {
  const std::vector<uint8_t> Sound = morvtest::ReadFile(Fixture("Ace.store.ace"));
  // 0x81 is "\xFC" (u umlaut) in the OEM code page 437; entry 3 is
  // jpg\test.jpg.
  const std::string Arc = PutFile(Dir, "oem.ace", craft::PatchAceFile(Sound, 3, craft::AceNameByte(0x81)));
  const std::string Ansi = "\xFCpg\\test.jpg";
  const std::vector<std::string> Names = externaltest::ListedNames(Arc);
  EXPECT_NE(std::find(Names.begin(), Names.end(), Ansi), Names.end());
  const std::string Out = Join(Dir, "out");
  TRun R = Run(Arc, Out, false, {}, nullptr, Ansi);
  EXPECT_EQ(R.Extracted, 1);
  EXPECT_TRUE(R.Errors.empty());
  EXPECT_EQ(externaltest::FileCrc(Join(Out, Ansi)), 0x088814e3u);
}

// An OEM name whose characters ANSI lacks is written under its real ones:
// alpha (0xE0) stays alpha, where ANSI shows "a".
TEST_F(AceTest, OemNameBeyondAnsiIsWrittenUnderItsCharacters) {
  const std::vector<uint8_t> Sound = morvtest::ReadFile(Fixture("Ace.store.ace"));
  const std::string Arc = PutFile(Dir, "alpha.ace", craft::PatchAceFile(Sound, 3, craft::AceNameByte(0xE0)));
  const std::string Out = Join(Dir, "out");
  TRun R = Run(Arc, Out, false, {}, nullptr, "apg\\test.jpg");
  EXPECT_EQ(R.Extracted, 1);
  EXPECT_TRUE(R.Errors.empty());
  EXPECT_EQ(externaltest::WideFileCrc(Out, "\xCE\xB1pg\\test.jpg"), 0x088814e3u);
  EXPECT_FALSE(DirectoryExists(Join(Out, "apg")));
}

TEST_F(AceTest, TestPassesAndFlippedTwinFails) {
  externaltest::ExpectSoundAndFlippedTwinFails(Fixture("Ace.store.ace"), 3, Dir, "twin.ace");
}

TEST_F(AceTest, SetWithoutVolumeHandlerStopsAtTheVolumeChange) {
  TUnACE* U = new TUnACE(&Owner);
  U->SetArchiveFile(Fixture("Ace.store.split.ace"));
  const std::string Out = Join(Dir, "out");
  U->SetExtractDir(Out);
  U->FileSpec()->Add("*.*");
  TErrors Errors;
  U->OnError = Errors.Handler();
  EXPECT_EQ(U->Extract(), 1);
  EXPECT_FALSE(FileExists(Out + "\\jpg\\test.jpg"));
  EXPECT_FALSE(Errors.Codes.empty());
}

// A volume named again as the next one breaks the chain at once, with the
// error a cabinet set gives, instead of a thousand questions and a quiet
// end.
TEST_F(AceTest, RepeatedVolumeBreaksTheChain) {
  // No entry of the set is wanted: the walk goes on to the next volume.
  const externaltest::TRepeatRun R =
      externaltest::ExtractAnsweringTheSameVolume<TUnACE>(Fixture("Ace.store.split.ace"), Dir, "none.txt");
  EXPECT_EQ(R.Asked, 1);
  EXPECT_EQ(R.Errors, std::vector<int>{errBrokenChain});
}

// A run begun at the set's second volume: the entry whose start lies in the
// first is reported as a broken chain, by name, when it is wanted, and the
// entry that starts in the volume read comes out; a run of such a part alone
// is a failure, never a success that wrote nothing.
TEST_F(AceTest, EntriesBegunInAnEarlierVolumeAreReported) {
  struct TCase {
    const char* Spec;
    std::vector<std::string> Orphans;
    std::vector<std::string> Written;
  } Cases[] = {
      {"*.*", {"jpg\\test.jpg"}, {"Tect.txt"}},
      {"*.jpg", {"jpg\\test.jpg"}, {}},
      {"Tect.txt", {}, {"Tect.txt"}},
  };
  int Row = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Spec);
    const std::string Out = Join(Dir, "out" + std::to_string(Row++));
    TUnACE* U = new TUnACE(&Owner);
    U->SetArchiveFile(Fixture("Ace.store.split.c00"));
    U->SetExtractDir(Out);
    U->FileSpec()->Add(C.Spec);
    std::vector<std::pair<std::string, int>> Errors;
    U->OnError = [&](TObject*, const std::string& FN, const std::string&, const std::string&, int Code) {
      Errors.push_back({FN, Code});
    };
    // The set's headers do not tell its last volume: where nothing wanted
    // is left, the walk asks for one more, refused here.
    U->OnNextVolume = [](TObject*, std::string&, const std::string&, bool, bool& Cancelled) { Cancelled = true; };
    EXPECT_EQ(U->Extract(), int(C.Written.size()));
    std::vector<std::pair<std::string, int>> Want;
    for (const std::string& N : C.Orphans) Want.push_back({N, errBrokenChain});
    EXPECT_EQ(Errors, Want);
    EXPECT_FALSE(FileExists(Out + "\\jpg\\test.jpg"));
    for (const std::string& N : C.Written) EXPECT_EQ(externaltest::FileCrc(Out + "\\" + N), 0x9bd160fau) << N;
  }
}

// Without unace.dll the program still starts, and an extraction reports
// 25260. Run in a child process started with the library disabled.
TEST_F(AceTest, MissingLibraryFailsOnlyTheOperation) {
  if (externaltest::IsLibraryChild("MORV_ACE_CHILD")) {
    EXPECT_FALSE(TUnACE::LibraryLoaded());
    TUnACE* U = new TUnACE(&Owner);
    U->SetArchiveFile(Fixture("Ace.store.ace"));
    U->SetExtractDir(Join(Dir, "none"));
    U->FileSpec()->Add("*.*");
    TErrors Errors;
    U->OnError = Errors.Handler();
    EXPECT_THROW(U->Extract(), E_RAISE);
    EXPECT_EQ(Errors.Codes, std::vector<int>{errNoAce});
    return;
  }
  externaltest::ExpectPassesWithoutLibrary("MORV_ACE_CHILD", "unace", "AceTest.MissingLibraryFailsOnlyTheOperation");
}

}  // namespace
