// The integrity tester and the converter against archives made by the peer
// tools, and their outputs checked by the peers again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "archive/convert/arc2arc.h"
#include "archive/convert/zipcheck.h"
#include "archive/core/crc.h"
#include "framework/core/sysutils.h"
#include "tests/archive/convert/fixture_sweep.h"
#include "tests/archive/formats/lha_util.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/archive/formats/writers_test_util.h"
#include "tests/support/cuttgz.h"
#include "tests/support/testsupport.h"

using namespace writerstest;

namespace {

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = morvtest::TempDir();
    Src = Join(Dir, "src");
    PutFile(Src, "a.txt", morvtest::TextData(30000, 1));
    PutFile(Src, "sub/b.bin", morvtest::RandomData(9000, 2));
    PutFile(Src, "sub/deeper/c.txt", morvtest::TextData(700, 3));
    // Dates of their own, far from today's and on even seconds, which every
    // format holds.
    std::string Text;
    EXPECT_EQ(Peer("cd " + Host(Src) + " && touch -d '2003-04-05 06:07:08' a.txt && touch -d '2011-11-11 11:11:10' "
                   "sub/b.bin && touch -d '1999-12-31 23:59:58' sub/deeper/c.txt", &Text), 0) << Text;
  }
  // An archive of Src made by a peer command run inside Src (NAME is the
  // archive's host path).
  std::string Make(const std::string& Name, const std::string& Cmd) {
    const std::string Arc = Join(Dir, Name);
    std::string Text;
    EXPECT_EQ(Peer("cd " + Host(Src) + " && NAME=" + Host(Arc) + " && " + Cmd, &Text), 0) << Text;
    return Arc;
  }
  std::string Listing(const std::string& Folder) {
    std::string Text;
    Peer("cd " + Host(Folder) + " && find . | sort", &Text);
    return Text;
  }
  std::string Dir, Src;
};

using fixturesweep::RunCheck;
using fixturesweep::TCheckRun;

// Flips one byte in the middle of the file's largest stretch of data.
void FlipByte(const std::string& Name, size_t Pos) {
  std::vector<uint8_t> Data = morvtest::ReadFile(Name);
  ASSERT_LT(Pos, Data.size());
  Data[Pos] ^= 0x55;
  morvtest::WriteFile(Name, Data);
}

TEST_F(ConvertTest, TesterPassesSoundArchivesAndFailsFlippedTwinsWritingNothing) {
  struct TCase {
    const char* Name;
    const char* Cmd;
    int Entries;
  } Cases[] = {
      {"t.zip", "zip -qr \"$NAME\" .", 3},
      {"t.jar", "zip -qr \"$NAME\" .", 3},
      {"t.gz", "gzip -c a.txt > \"$NAME\"", 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Arc = Make(C.Name, C.Cmd);
    const std::string Before = Listing(Dir);
    TCheckRun Sound = RunCheck(Arc);
    EXPECT_FALSE(Sound.Raised);
    EXPECT_EQ(Sound.Results, std::vector<bool>(size_t(C.Entries), true));
    const std::string Twin = Join(Dir, std::string("flipped_") + C.Name);
    morvtest::WriteFile(Twin, morvtest::ReadFile(Arc));
    // Inside the first entry's data, past any header.
    FlipByte(Twin, 200);
    const std::string BeforeTwin = Listing(Dir);
    TCheckRun Bad = RunCheck(Twin);
    const bool Failed = Bad.Raised || !Bad.Errors.empty() ||
                        std::find(Bad.Results.begin(), Bad.Results.end(), false) != Bad.Results.end();
    EXPECT_TRUE(Failed);
    EXPECT_EQ(Listing(Dir), BeforeTwin);
  }
}

TEST_F(ConvertTest, TesterRefusesWhatItCannotTest) {
  const std::string Tar = Make("t.tar", "tar cf \"$NAME\" .");
  {
    TComponent Owner(nullptr);
    TZipCheck* T = new TZipCheck(&Owner);
    T->SetArchiveFile(Tar);
    T->FileSpec()->Add("*.*");
    TErrors E;
    T->OnError = E.Handler();
    EXPECT_THROW(T->Activate(), E_RAISE);
    EXPECT_EQ(E.Codes, std::vector<int>{errEventMissing});
  }
  const std::string Uue = Make("t.uue", "uuencode a.txt a.txt > \"$NAME\"");
  TComponent Owner(nullptr);
  TZipCheck* T = new TZipCheck(&Owner);
  T->SetArchiveFile(Uue);
  T->FileSpec()->Add("*.*");
  T->OnStatus = [](TObject*, const std::string&, bool) {};
  TErrors E;
  T->OnError = E.Handler();
  EXPECT_THROW(T->Activate(), E_RAISE);
  EXPECT_EQ(E.Codes, std::vector<int>{errBadArcType});
}

struct TConvertRun {
  bool Result = false;
  bool Raised = false;
  std::vector<int> Errors;
  std::vector<std::string> ErrorNames;  // the file name of each error
  std::vector<bool> Checked;
  std::vector<std::string> Removed;
  // The names the extraction, the writer and the integrity check log their
  // entries by.
  std::vector<std::string> Extracting, Compressing, Testing;
};

// Overwrite: an existing target may be replaced (with amCreateNew).
TConvertRun Convert(const std::string& From, const std::string& To, TOutArcType Type, const std::string& Temp,
                    bool Check = true, TOutArcMethod Method = TOutArcMethod::amCreateNew, bool Overwrite = false) {
  TConvertRun R;
  TComponent Owner(nullptr);
  TArc2Arc* C = new TArc2Arc(&Owner);
  C->SetArchiveFile(From);
  C->OutArchiveFile = To;
  C->OutArcType = Type;
  C->OutArcMethod = Method;
  C->SetTempDir(Temp);
  if (Overwrite)
    C->OnFileExists = [](TObject*, const std::string&, TDateTime, TOverwriteMode& M) {
      M = TOverwriteMode::omOverwrite;
    };
  C->OnError = [&](TObject*, const std::string& FN, const std::string&, const std::string&, int Code) {
    R.Errors.push_back(Code);
    R.ErrorNames.push_back(FN);
  };
  if (Check)
    C->OnIntegrityStatus = [&](TObject*, const std::string& FN, bool Pass) {
      R.Checked.push_back(Pass);
      R.Testing.push_back(FN);
    };
  C->OnRemoveTempfile = [&](TObject*, const std::string& Name) { R.Removed.push_back(Name); };
  C->OnExtractBegin = [&](TObject*, const std::string& FN, int, bool&) { R.Extracting.push_back(FN); };
  C->OnCompressBegin = [&](TObject*, const std::string& FN, int, bool&) { R.Compressing.push_back(FN); };
  try {
    R.Result = C->Activate();
  } catch (const E_RAISE&) {
    R.Raised = true;
  }
  return R;
}

TEST_F(ConvertTest, ConvertsBetweenTypesCheckedByThePeers) {
  const std::string Temp = Join(Dir, "temp");
  ForceDirectories(Temp);
  const std::vector<std::string> All = {"a.txt", "sub/b.bin", "sub/deeper/c.txt"};
  struct TSource {
    const char* Name;
    const char* Cmd;
    std::vector<std::string> Files;  // what the source holds
    bool Dated = true;               // it holds their dates
  } Sources[] = {
      {"s.zip", "zip -qr \"$NAME\" .", All},
      {"s.tgz", "tar czf \"$NAME\" .", All},
      {"s.tar", "tar cf \"$NAME\" .", All},
      {"s.lzh", "lha aq \"$NAME\" a.txt sub", All},
      {"s.arj", "arj a -r -y \"$NAME\" > /dev/null", All},
      // ARC and UUE hold no folders.
      // arc takes the first dot of a path for the extension's.
      {"s.arc", "arc a s.arc a.txt > /dev/null && mv s.arc \"$NAME\"", {"a.txt"}},
      {"s.uue", "uuencode a.txt a.txt > \"$NAME\"", {"a.txt"}, false},
  };
  struct TTarget {
    TOutArcType Type;
    const char* Name;
    const char* Unpack;  // host command unpacking $ARC into the current folder; null: BH
    bool OneMember;      // the tester sees one entry, the tar
  } Targets[] = {
      {TOutArcType::tyZip, "o.zip", "unzip -tq \"$ARC\" && unzip -q \"$ARC\"", false},
      {TOutArcType::tyJar, "o.jar", "unzip -tq \"$ARC\" && unzip -q \"$ARC\"", false},
      {TOutArcType::tyTar, "o.tar", "tar xf \"$ARC\"", false},
      // The gzip file holds one member, the tar.
      {TOutArcType::tyGzipTar, "g.tar", "ls \"$ARC\" 2>/dev/null && exit 1; G=$(ls \"${ARC%/*}\"/g.*); gzip -t < \"$G\" && gzip -dc < \"$G\" | tar xf -", true},
      // jlha's extraction leaves the files dated now; lhasa's keeps the dates.
      {TOutArcType::tyLzh, "o.lzh", "lha tq \"$ARC\" > /dev/null && lhasa xq \"$ARC\"", false},
      {TOutArcType::tyBh, "o.bh", nullptr, false},
  };
  int Run = 0;
  for (const TSource& S : Sources) {
    const std::string From = Make(S.Name, S.Cmd);
    for (const TTarget& T : Targets) {
      SCOPED_TRACE(std::string(S.Name) + " -> " + T.Name);
      const std::string Out = Join(Dir, "run" + std::to_string(++Run));
      ForceDirectories(Out);
      const std::string To = Join(Out, T.Name);
      TConvertRun R = Convert(From, To, T.Type, Temp);
      EXPECT_TRUE(R.Result);
      EXPECT_FALSE(R.Raised);
      EXPECT_TRUE(R.Errors.empty()) << ::testing::PrintToString(R.Errors);
      EXPECT_EQ(R.Checked, std::vector<bool>(T.OneMember ? 1 : S.Files.size(), true));
      EXPECT_GE(R.Removed.size(), S.Files.size());
      const std::string Back = Join(Out, "back");
      ForceDirectories(Back);
      if (T.Unpack) {
        std::string Text;
        EXPECT_EQ(Peer("cd " + Host(Back) + " && ARC=" + Host(To) + " && " + T.Unpack, &Text), 0) << Text;
      } else {
        EXPECT_TRUE(fixturesweep::OurExtract(atBh, To, Back));  // no peer reads BH
      }
      for (const std::string& F : S.Files) {
        std::string Text;
        EXPECT_EQ(Peer("cmp " + Host(Join(Src, F)) + " " + Host(Join(Back, F)), &Text), 0) << F << Text;
        // The target's entries carry the source entries' dates, not the
        // time of the conversion.
        if (S.Dated) {
          EXPECT_EQ(FileAge(Join(Back, F)), FileAge(Join(Src, F))) << F;
        }
      }
      std::string Count;
      Peer("cd " + Host(Back) + " && find . -type f | wc -l", &Count);
      EXPECT_EQ(std::stoul(Count), S.Files.size());
      EXPECT_EQ(Listing(Temp), ".\n");
    }
  }
}

TEST_F(ConvertTest, UueSourceConverts) {
  const std::string Temp = Join(Dir, "temp");
  ForceDirectories(Temp);
  const std::string From = Make("s.uue", "uuencode a.txt a.txt > \"$NAME\"");
  const std::string To = Join(Dir, "u.zip");
  TConvertRun R = Convert(From, To, TOutArcType::tyZip, Temp);
  EXPECT_TRUE(R.Result);
  EXPECT_EQ(R.Checked, std::vector<bool>{true});
  std::string Text;
  EXPECT_EQ(Peer("unzip -p " + Host(To) + " a.txt | cmp - " + Host(Join(Src, "a.txt")), &Text), 0) << Text;
  EXPECT_EQ(Listing(Temp), ".\n");
}

TEST_F(ConvertTest, RefusalsAndFailuresLeaveTargetAndNoTemporaryFolder) {
  const std::string Temp = Join(Dir, "temp");
  ForceDirectories(Temp);
  const std::string Zip = Make("s.zip", "zip -qr \"$NAME\" .");
  // Onto itself, whatever the method: refused before anything is touched.
  TConvertRun Self = Convert(Zip, Zip, TOutArcType::tyZip, Temp);
  EXPECT_TRUE(Self.Raised);
  EXPECT_EQ(Self.Errors, std::vector<int>{errSameInOut});

  // An existing target and nobody to ask: nothing happens, quietly.
  const std::string Target = PutFile(Dir, "old.zip", {'o', 'l', 'd'});
  TConvertRun Quiet = Convert(Zip, Target, TOutArcType::tyZip, Temp);
  EXPECT_FALSE(Quiet.Result);
  EXPECT_FALSE(Quiet.Raised);
  EXPECT_TRUE(Quiet.Errors.empty());
  EXPECT_EQ(morvtest::ReadFile(Target).size(), 3u);

  // A source that breaks during extraction: the target stays, the
  // temporary folder goes.
  const std::string Broken = Join(Dir, "broken.tgz");
  std::vector<uint8_t> Data = morvtest::ReadFile(Make("s.tgz", "tar czf \"$NAME\" ."));
  Data.resize(Data.size() / 2);
  morvtest::WriteFile(Broken, Data);
  TComponent Owner(nullptr);
  TArc2Arc* C = new TArc2Arc(&Owner);
  C->SetArchiveFile(Broken);
  C->OutArchiveFile = Target;
  C->OutArcType = TOutArcType::tyZip;
  C->SetTempDir(Temp);
  C->OnFileExists = [](TObject*, const std::string&, TDateTime, TOverwriteMode& M) { M = TOverwriteMode::omOverwrite; };
  try {
    C->Activate();
  } catch (const E_RAISE&) {
  }
  EXPECT_EQ(Listing(Temp), ".\n");
}

// A .tgz cut short converts to nothing: the conversion fails, saying the
// archive (by its own name) ends early, also where the cut leaves its TAR
// ending on a header's boundary, which the TAR alone would not show. A
// damaged one fails as damaged, never as cut. No target, no temporary file.
TEST_F(ConvertTest, ACutOrDamagedTgzFailsSayingWhich) {
  constexpr int errUnexpectedEnd = 25166;
  const std::string Temp = Join(Dir, "temp");
  ForceDirectories(Temp);
  std::string Text;
  ASSERT_EQ(Peer(morvtest::CutTgzScript(morvtest::HostPath(Dir)), &Text), 0) << Text;
  const std::string Sound = Join(Dir, "whole.tgz");
  const TConvertRun Whole = Convert(Sound, Join(Dir, "whole.zip"), TOutArcType::tyZip, Temp);
  ASSERT_TRUE(Whole.Result);
  EXPECT_TRUE(Whole.Errors.empty());
  for (const morvtest::TCutTgz& K : morvtest::CutTgzSet()) {
    SCOPED_TRACE(K.File);
    const std::string From = Join(Dir, K.File);
    const std::string To = Join(Dir, ChangeFileExt(K.File, ".zip"));
    const TConvertRun R = Convert(From, To, TOutArcType::tyZip, Temp);
    EXPECT_FALSE(R.Result);
    EXPECT_TRUE(R.Raised);
    ASSERT_FALSE(R.Errors.empty());
    const bool SaidCut = std::find(R.Errors.begin(), R.Errors.end(), errUnexpectedEnd) != R.Errors.end();
    EXPECT_EQ(SaidCut, K.Cut);
    EXPECT_EQ(R.ErrorNames.back(), From);
    EXPECT_TRUE(R.Compressing.empty());
    EXPECT_FALSE(FileExists(To));
    EXPECT_EQ(Listing(Temp), ".\n");
  }
}

// An existing target gives way only to a new archive that is complete and
// passed its test (a read-only one too, as overwriting was allowed): a
// cancel, a failed test or a volume too full for the new archive leave it
// byte for byte and nothing beside it, and the run fails.
TEST_F(ConvertTest, AnExistingTargetIsReplacedOnlyByACompleteCheckedArchive) {
  const std::string Temp = Join(Dir, "temp");
  ForceDirectories(Temp);
  PutFile(Src, "big.bin", morvtest::RandomData(150 * 1024, 4));
  const std::string Zip = Make("s.zip", "zip -qr \"$NAME\" .");
  PutFile(Src, "keep.txt", morvtest::TextData(500, 6));
  const std::string Old = Make("old.zip", "zip -q \"$NAME\" keep.txt");
  enum TWay { wyDone, wyCancel, wyBadCheck, wyFullVolume };
  const struct {
    const char* What;
    TWay Way;
    TOutArcMethod Method;
    bool ReadOnly = false;
  } Cases[] = {
      {"replaced", wyDone, TOutArcMethod::amCreateNew},
      {"read-only replaced", wyDone, TOutArcMethod::amCreateNew, true},
      {"added to", wyDone, TOutArcMethod::amAddToArc},
      {"cancelled", wyCancel, TOutArcMethod::amCreateNew},
      {"cancelled while adding", wyCancel, TOutArcMethod::amAddToArc},
      {"failed test", wyBadCheck, TOutArcMethod::amCreateNew},
      {"full volume", wyFullVolume, TOutArcMethod::amCreateNew},
  };
  int Run = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Out = Join(Dir, "out" + std::to_string(++Run));
    std::unique_ptr<TSmallVolume> Volume;
    if (C.Way == wyFullVolume) {
      Volume = std::make_unique<TSmallVolume>(Out);
      if (!Volume->Mounted()) {
        std::printf("full volume not tried: %s\n", Volume->Why().c_str());
        continue;
      }
      // Room for the old target and a little more, not for the new one.
      PutFile(Out, "filler", morvtest::RandomData(1024 * 1024 - 120 * 1024, 5));
    }
    ForceDirectories(Out);
    const std::string Target = Join(Out, "t.zip");
    morvtest::WriteFile(Target, morvtest::ReadFile(Old));
    if (C.ReadOnly) {
      ASSERT_EQ(FileSetAttr(Target, faReadOnly), 0);
    }
    const std::vector<uint8_t> Before = morvtest::ReadFile(Target);
    std::vector<std::string> FilesBefore = FilesIn(Out);

    TComponent Owner(nullptr);
    TArc2Arc* A = new TArc2Arc(&Owner);
    A->SetArchiveFile(Zip);
    A->OutArchiveFile = Target;
    A->OutArcType = TOutArcType::tyZip;
    A->OutArcMethod = C.Method;
    A->SetTempDir(Temp);
    A->OnFileExists = [](TObject*, const std::string&, TDateTime, TOverwriteMode& M) { M = TOverwriteMode::omOverwrite; };
    std::vector<int> Errors;
    A->OnError = [&](TObject*, const std::string&, const std::string&, const std::string&, int Code) {
      Errors.push_back(Code);
    };
    std::vector<bool> Checked;
    A->OnIntegrityStatus = [&](TObject*, const std::string&, bool Pass) { Checked.push_back(Pass); };
    int Begun = 0;
    if (C.Way == wyCancel)
      A->OnCompressBegin = [&](TObject*, const std::string&, int, bool&) {
        if (++Begun == 2) A->SetCancel(true);
      };
    // The new archive damaged under the tester's feet, as a failing disk
    // would.
    if (C.Way == wyBadCheck)
      A->OnIntegrityActivate = [](TObject* Sender) {
        const std::string Name = dynamic_cast<TZipCommon*>(Sender)->ArchiveFile();
        std::vector<uint8_t> Data = morvtest::ReadFile(Name);
        for (size_t i = 100; i < 200 && i < Data.size(); ++i) Data[i] ^= 0x5A;
        morvtest::WriteFile(Name, Data);
      };
    bool Result = false, Raised = false;
    try {
      Result = A->Activate();
    } catch (const E_RAISE&) {
      Raised = true;
    }
    EXPECT_EQ(Listing(Temp), ".\n");
    std::vector<std::string> FilesNow = FilesIn(Out);
    std::sort(FilesBefore.begin(), FilesBefore.end());
    std::sort(FilesNow.begin(), FilesNow.end());
    EXPECT_EQ(FilesNow, FilesBefore) << "nothing left beside the target";
    if (C.Way == wyDone) {
      EXPECT_TRUE(Result);
      EXPECT_FALSE(Raised);
      std::string Text;
      EXPECT_EQ(Peer("unzip -tq " + Host(Target), &Text), 0) << Text;
      Peer("unzip -Z1 " + Host(Target) + " | sort", &Text);
      const bool Added = C.Method == TOutArcMethod::amAddToArc;
      EXPECT_EQ(Text, std::string("a.txt\nbig.bin\n") + (Added ? "keep.txt\n" : "") + "sub/b.bin\nsub/deeper/c.txt\n");
      EXPECT_EQ(Checked, std::vector<bool>(Added ? 5 : 4, true));
      continue;
    }
    EXPECT_FALSE(Result);
    EXPECT_TRUE(morvtest::ReadFile(Target) == Before) << "the old target is kept";
    if (C.Way == wyFullVolume) {
      EXPECT_TRUE(Raised);
      EXPECT_EQ(Errors, std::vector<int>{errWriteFile});
    }
    if (C.Way == wyBadCheck) {
      EXPECT_NE(std::find(Checked.begin(), Checked.end(), false), Checked.end());
    }
  }
}

// Sets the method of the entry Name in its local and central header.
void SetZipMethod(std::vector<uint8_t>& Zip, const std::string& Name, uint16_t Method) {
  for (const TZipEntryView& E : ReadZipDirectory(Zip)) {
    if (E.Name != Name) continue;
    Zip[E.LocalOffset + 8] = uint8_t(Method);
    Zip[E.LocalOffset + 9] = uint8_t(Method >> 8);
  }
  for (size_t P = 0; P + 46 <= Zip.size(); ++P) {
    if (GetLE32(&Zip[P]) != 0x02014B50 || GetLE16(&Zip[P + 28]) != Name.size() ||
        std::string(reinterpret_cast<const char*>(&Zip[P + 46]), Name.size()) != Name)
      continue;
    Zip[P + 10] = uint8_t(Method);
    Zip[P + 11] = uint8_t(Method >> 8);
  }
}

// An extraction that could not take every entry over whole (a method it
// refuses, data failing its CRC) fails the conversion, names those entries
// as stored, builds nothing (so nothing re-packs a damaged entry under a
// fresh CRC) and leaves an existing target byte for byte.
TEST_F(ConvertTest, AnIncompleteExtractionFailsNamingItsEntriesAndKeepsTheTarget) {
  const std::string Temp = Join(Dir, "temp");
  ForceDirectories(Temp);
  // Stored, so that a flipped byte is a CRC failure and nothing else.
  const std::vector<uint8_t> Sound = morvtest::ReadFile(Make("s.zip", "zip -0 -qr \"$NAME\" ."));
  PutFile(Src, "keep.txt", morvtest::TextData(500, 6));
  const std::vector<uint8_t> Old = morvtest::ReadFile(Make("old.zip", "zip -q \"$NAME\" keep.txt"));
  const auto Damaged = [&](bool Crc, bool Method) {
    std::vector<uint8_t> Zip = Sound;
    if (Crc) {
      const std::vector<TZipEntryView> Entries = ReadZipDirectory(Zip);
      const TZipEntryView* B = FindEntry(Entries, "sub/b.bin");
      EXPECT_NE(B, nullptr);
      if (B) {
        const uint8_t* L = &Zip[B->LocalOffset];
        Zip[B->LocalOffset + 30 + GetLE16(L + 26) + GetLE16(L + 28) + 100] ^= 0x55;
      }
    }
    // LZMA, which the extractors do not decode.
    if (Method) SetZipMethod(Zip, "sub/deeper/c.txt", 14);
    return Zip;
  };
  const std::string B = Join("sub", "b.bin"), C = Join("sub", Join("deeper", "c.txt"));
  const struct {
    const char* What;
    bool Crc, Method;
    std::string Names;
    int Code;
  } Cases[] = {
      {"CRC failure", true, false, B, errCrcCheck},
      {"refused method", false, true, C, errBadMethod},
      {"both", true, true, B + ", " + C, errCrcCheck},
  };
  int Run = 0;
  for (const auto& K : Cases) {
    for (TOutArcMethod Method : {TOutArcMethod::amCreateNew, TOutArcMethod::amAddToArc}) {
      SCOPED_TRACE(std::string(K.What) + (Method == TOutArcMethod::amAddToArc ? ", adding" : ", new"));
      const std::string Out = Join(Dir, "out" + std::to_string(++Run));
      const std::string From = PutFile(Dir, "bad" + std::to_string(Run) + ".zip", Damaged(K.Crc, K.Method));
      const std::string Target = PutFile(Out, "t.zip", Old);
      TComponent Owner(nullptr);
      TArc2Arc* A = new TArc2Arc(&Owner);
      A->SetArchiveFile(From);
      A->OutArchiveFile = Target;
      A->OutArcType = TOutArcType::tyZip;
      A->OutArcMethod = Method;
      A->SetTempDir(Temp);
      A->OnFileExists = [](TObject*, const std::string&, TDateTime, TOverwriteMode& M) {
        M = TOverwriteMode::omOverwrite;
      };
      std::vector<std::pair<std::string, int>> Errors;
      A->OnError = [&](TObject*, const std::string& FN, const std::string&, const std::string&, int Code) {
        Errors.emplace_back(FN, Code);
      };
      int Compressed = 0;
      A->OnCompressBegin = [&](TObject*, const std::string&, int, bool&) { ++Compressed; };
      std::vector<bool> Checked;
      A->OnIntegrityStatus = [&](TObject*, const std::string&, bool Pass) { Checked.push_back(Pass); };
      bool Result = false, Raised = false;
      try {
        Result = A->Activate();
      } catch (const E_RAISE&) {
        Raised = true;
      }
      EXPECT_FALSE(Result);
      EXPECT_TRUE(Raised);
      ASSERT_FALSE(Errors.empty());
      EXPECT_EQ(Errors.back(), std::make_pair(K.Names, K.Code));
      EXPECT_EQ(Compressed, 0);
      EXPECT_TRUE(Checked.empty());
      EXPECT_TRUE(morvtest::ReadFile(Target) == Old) << "the old target is kept";
      EXPECT_EQ(FilesIn(Out), std::vector<std::string>{"t.zip"});
      EXPECT_EQ(Listing(Temp), ".\n");
    }
  }
}

TEST_F(ConvertTest, IntegrityCheckNeedsItsStatusEvent) {
  const std::string Temp = Join(Dir, "temp");
  ForceDirectories(Temp);
  const std::string Zip = Make("s.zip", "zip -qr \"$NAME\" .");
  TConvertRun R = Convert(Zip, Join(Dir, "o.tar"), TOutArcType::tyTar, Temp, false);
  EXPECT_TRUE(R.Result);
  EXPECT_TRUE(R.Checked.empty());
}

// A file entry "./" holding data beside "a.txt": the tester tells it as a
// folder entry that holds data, and a bad CRC in that data as well, while
// "a.txt" passes.
TEST_F(ConvertTest, TesterTellsARootEntryHoldingDataAndItsBadCrc) {
  using namespace unziptest;
  const std::vector<uint8_t> Data(84, 'x');
  for (const bool BadCrc : {false, true}) {
    SCOPED_TRACE(BadCrc ? "bad CRC" : "sound data");
    TRawEntry Root = StoredEntry("./", Data);
    if (BadCrc) Root.Data[10] ^= 0xFF;
    const std::string Arc = Join(Dir, BadCrc ? "rootcrc.zip" : "root.zip");
    morvtest::WriteFile(Arc, BuildZip({StoredEntry("a.txt", Bytes("hello\n")), Root}));
    std::string Said;
    EXPECT_EQ(Peer("unzip -t " + Host(Arc), &Said) != 0, BadCrc) << Said;
    TComponent Owner(nullptr);
    TZipCheck* T = new TZipCheck(&Owner);
    T->SetArchiveFile(Arc);
    T->FileSpec()->Add("*.*");
    std::vector<std::pair<std::string, bool>> Results;
    T->OnStatus = [&](TObject*, const std::string& FN, bool Pass) { Results.emplace_back(FN, Pass); };
    std::vector<std::pair<std::string, int>> Errors;
    T->OnError = [&](TObject*, const std::string& FN, const std::string&, const std::string&, int Code) {
      Errors.emplace_back(FN, Code);
    };
    T->Activate();
    EXPECT_EQ(Results, (std::vector<std::pair<std::string, bool>>{{"a.txt", true}}));
    std::vector<std::pair<std::string, int>> Expected = {{".\\", errBadFileName}};
    if (BadCrc) Expected.emplace_back(".\\", errCrcCheck);
    EXPECT_EQ(Errors, Expected);
  }
}

// Entries the tester refuses before reading their data (a folder holding
// data, a local header naming another file) are named as the list names
// them: by their real characters, never by an ANSI form another entry
// shares ("a╔.txt" beside "a+.txt") nor by the entry tested before them.
TEST_F(ConvertTest, TesterNamesRefusedEntriesByTheirRealNames) {
  using namespace unziptest;
  const std::string Test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt", Folder = "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0";
  TRawEntry Sound = StoredEntry(Test, Bytes("test\n"));
  Sound.Flags = 0x800;
  TRawEntry Held = StoredEntry(Folder + "/", std::vector<uint8_t>(84, 'x'));
  Held.Flags = 0x800;
  Held.Data[10] ^= 0xFF;
  // OEM 0xC9 is "╔", 0xBB "╗"; ANSI shows both, and "+", alike.
  TRawEntry Other = StoredEntry("a\xC9.txt", Bytes("double\n"));
  Other.LocalName = "a\xBB.txt";
  const std::string Arc = Join(Dir, "refused.zip");
  morvtest::WriteFile(Arc, BuildZip({Sound, Held, Other, StoredEntry("a+.txt", Bytes("plus\n"))}));
  TComponent Owner(nullptr);
  TZipCheck* T = new TZipCheck(&Owner);
  T->SetArchiveFile(Arc);
  T->FileSpec()->Add("*.*");
  std::vector<std::pair<std::string, bool>> Results;
  T->OnStatus = [&](TObject*, const std::string& FN, bool Pass) { Results.emplace_back(AnsiSpelledToUtf8(FN), Pass); };
  std::vector<std::pair<std::string, int>> Errors;
  T->OnError = [&](TObject*, const std::string& FN, const std::string&, const std::string&, int Code) {
    Errors.emplace_back(AnsiSpelledToUtf8(FN), Code);
  };
  T->Activate();
  EXPECT_EQ(Results, (std::vector<std::pair<std::string, bool>>{{Test, true}, {"a+.txt", true}}));
  EXPECT_EQ(Errors, (std::vector<std::pair<std::string, int>>{
                        {Folder + "\\", errBadFileName}, {Folder + "\\", errCrcCheck}, {"a\xE2\x95\x94.txt", 25248}}));
}

TEST_F(ConvertTest, EveryTestableFixturePassesAndItsFlippedTwinFails) {
  fixturesweep::ExpectSweepsClean({"zip", "lha", "arj", "arc"}, Dir);
}

// A level-0 LHA entry of Plain, packed as Packed by Method.
std::vector<uint8_t> LhaEntry(const std::string& Name, const char* Method, const std::vector<uint8_t>& Packed,
                              const std::vector<uint8_t>& Plain) {
  uint16_t Crc = 0;
  Crc16Block(Plain.data(), Plain.size(), Crc);
  return lhatest::LhaEntry(Name, Method, Packed, Plain, Crc);
}

// A failed entry stays failed when a later entry of its name comes out
// sound: the conversion fails naming it, and an existing target keeps its
// bytes rather than give way to an archive without that entry.
TEST_F(ConvertTest, AFailedEntryIsNotClearedByALaterNamesake) {
  const std::string Temp = Join(Dir, "temp");
  ForceDirectories(Temp);
  const std::vector<uint8_t> First = morvtest::TextData(300, 7), Second = morvtest::TextData(400, 8),
                             Other = morvtest::RandomData(500, 9);
  std::vector<uint8_t> Lha = LhaEntry("m.bin", "-lh7-", std::vector<uint8_t>(50, 0x55), First);
  for (const auto& E : {LhaEntry("m.bin", "-lh0-", Second, Second), LhaEntry("o.txt", "-lh0-", Other, Other)})
    Lha.insert(Lha.end(), E.begin(), E.end());
  Lha.push_back(0);
  using namespace unziptest;
  // Method 77 is none that any Zip program knows.
  const std::vector<uint8_t> Zip =
      BuildZip({PackedEntry("a.txt", 77, First, First), StoredEntry("a.txt", Second), StoredEntry("o.txt", Other)});
  PutFile(Src, "keep.txt", morvtest::TextData(500, 6));
  const std::vector<uint8_t> Old = morvtest::ReadFile(Make("old.zip", "zip -q \"$NAME\" keep.txt"));
  const struct {
    const char* What;
    const char* Name;
    const std::vector<uint8_t>& Archive;
    const char* Failed;
  } Cases[] = {
      {"LHA -lh7- then sound", "s.lzh", Lha, "m.bin"},
      {"Zip unknown method then sound", "s.zip", Zip, "a.txt"},
  };
  int Run = 0;
  for (const auto& C : Cases) {
    for (TOutArcMethod Method : {TOutArcMethod::amCreateNew, TOutArcMethod::amAddToArc}) {
      SCOPED_TRACE(std::string(C.What) + (Method == TOutArcMethod::amAddToArc ? ", adding" : ", new"));
      const std::string Out = Join(Dir, "out" + std::to_string(++Run));
      const std::string From = PutFile(Dir, std::to_string(Run) + C.Name, C.Archive);
      const std::string Target = PutFile(Out, "t.zip", Old);
      const TConvertRun R = Convert(From, Target, TOutArcType::tyZip, Temp, true, Method, true);
      EXPECT_FALSE(R.Result);
      EXPECT_TRUE(R.Raised);
      ASSERT_FALSE(R.Errors.empty());
      EXPECT_EQ(R.Errors.back(), errBadMethod);
      EXPECT_EQ(R.ErrorNames.back(), C.Failed);
      EXPECT_TRUE(R.Checked.empty());
      EXPECT_TRUE(morvtest::ReadFile(Target) == Old) << "the old target is kept";
      EXPECT_EQ(FilesIn(Out), std::vector<std::string>{"t.zip"});
      EXPECT_EQ(Listing(Temp), ".\n");
    }
  }
}

// A name for the host's shell, every byte beyond ASCII as an octal escape,
// so that the command line stays ASCII whatever carries it.
std::string ShellName(const std::string& Utf8) {
  std::string S = "\"$(printf '";
  for (unsigned char C : Utf8) {
    if (C < 0x80 && C != '\'' && C != '\\' && C != '%') {
      S += char(C);
    } else {
      char Esc[8];
      std::snprintf(Esc, sizeof Esc, "\\%03o", C);
      S += Esc;
    }
  }
  return S + "')\"";
}

// A conversion refused for names its format cannot hold: it raised, built
// nothing, and the old target stands byte for byte, alone in its folder.
// Returns the names the refusal gave.
std::string RefusedNames(const TConvertRun& R, const std::string& Target, const std::vector<uint8_t>& Old,
                         const std::string& Out) {
  EXPECT_FALSE(R.Result);
  EXPECT_TRUE(R.Raised);
  EXPECT_TRUE(morvtest::ReadFile(Target) == Old) << "the old target is kept";
  EXPECT_EQ(FilesIn(Out), std::vector<std::string>{ExtractFileName(Target)});
  if (R.Errors.empty()) {
    ADD_FAILURE() << "no refusal reported";
    return {};
  }
  EXPECT_EQ(R.Errors.back(), errNameNotHeld);
  return R.ErrorNames.back();
}

// Entries keep their real names through a conversion into a format that
// stores them: Zip with its UTF-8 flag and tar, every entry its own file
// (names ANSI cannot hold of one length, OEM characters of one ANSI form).
// A format that names entries in OEM only stores those OEM holds; one it
// cannot name fails the conversion, naming it, and an existing target keeps
// its bytes.
TEST_F(ConvertTest, EntriesKeepTheirRealNamesOrTheConversionFailsNamingThem) {
  const std::string Temp = Join(Dir, "temp");
  ForceDirectories(Temp);
  using namespace unziptest;
  struct TEntry {
    std::string Stored;  // as the source Zip holds it
    bool Utf8;           // with its UTF-8 flag, else in OEM (437)
    std::string Real;    // UTF-8
  };
  const std::vector<TEntry> Beyond = {
      {"\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt", true, "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt"},  // тест.txt
      {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt", true, "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt"},  // файл.txt
      {"\xD0\xB4\xD0\xB8\xD1\x80/b.txt", true, "\xD0\xB4\xD0\xB8\xD1\x80/b.txt"},                // дир/b.txt
  };
  const std::vector<TEntry> Oem = {
      {"a\xC9.txt", false, "a\xE2\x95\x94.txt"},  // a╔.txt
      {"a\xBB.txt", false, "a\xE2\x95\x97.txt"},  // a╗.txt
      {"plain.txt", false, "plain.txt"},
  };
  std::vector<TEntry> All = Beyond;
  All.insert(All.end(), Oem.begin(), Oem.end());
  std::vector<std::vector<uint8_t>> Data;
  const auto Archive = [&Data](const std::vector<TEntry>& Entries) {
    std::vector<TRawEntry> Raw;
    for (size_t i = 0; i < Entries.size(); ++i) {
      if (Data.size() <= i) Data.push_back(morvtest::TextData(200 + 37 * i, uint32_t(20 + i)));
      Raw.push_back(StoredEntry(Entries[i].Stored, Data[i]));
      if (Entries[i].Utf8) Raw.back().Flags = zgUtf8;
    }
    return BuildZip(Raw);
  };
  // The source entries' data, by position, under names of the test's own.
  const auto Want = [&](const std::vector<TEntry>& Entries) {
    for (size_t i = 0; i < Entries.size(); ++i) PutFile(Dir, "want/" + std::to_string(i), Data[i]);
  };
  const std::vector<uint8_t> AllZip = Archive(All);
  Want(All);
  const std::vector<uint8_t> OemZip = Archive(Oem);
  const std::vector<uint8_t> Old = morvtest::TextData(333, 5);
  const std::string Unzip = "unzip -tq \"$ARC\" > /dev/null && 7zz x -bd -y \"$ARC\" > /dev/null";
  const struct {
    const char* What;
    const std::vector<uint8_t>& Source;
    const std::vector<TEntry>& Entries;
    TOutArcType Type;
    const char* Target;
    const char* Unpack;     // null: the conversion fails
    size_t Refused = 0;     // entries named as refused
    bool AsStored = false;  // the peer writes the names' stored (OEM) bytes
  } Cases[] = {
      {"Zip", AllZip, All, TOutArcType::tyZip, "t.zip", Unzip.c_str()},
      {"tar", AllZip, All, TOutArcType::tyTar, "t.tar", "tar xf \"$ARC\""},
      {"LHA of OEM names", OemZip, Oem, TOutArcType::tyLzh, "t.lzh", "lhasa xq \"$ARC\"", 0, true},
      {"LHA", AllZip, All, TOutArcType::tyLzh, "t.lzh", nullptr, Beyond.size()},
      {"BH", AllZip, All, TOutArcType::tyBh, "t.bh", nullptr, Beyond.size()},
#ifdef _WIN32
      {"CAB", AllZip, All, TOutArcType::tyCab, "t.cab", nullptr, Beyond.size()},
#endif
  };
  int Run = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Out = Join(Dir, "out" + std::to_string(++Run));
    const std::string From = PutFile(Dir, "s" + std::to_string(Run) + ".zip", C.Source);
    const std::string Target = PutFile(Out, C.Target, Old);
    const TConvertRun R = Convert(From, Target, C.Type, Temp, true, TOutArcMethod::amCreateNew, true);
    EXPECT_EQ(Listing(Temp), ".\n");
    if (!C.Unpack) {
      // Each refused entry named once, by its own characters: those ANSI
      // lacks spelled as their code points, where the ANSI form would give
      // "____.txt" for two of them.
      const std::string Names = RefusedNames(R, Target, Old, Out);
      EXPECT_EQ(size_t(std::count(Names.begin(), Names.end(), ',')) + 1, C.Refused) << Names;
      EXPECT_EQ(Names, "#U0434#U0438#U0440\\b.txt, #U0442#U0435#U0441#U0442.txt, #U0444#U0430#U0439#U043B.txt");
      continue;
    }
    EXPECT_TRUE(R.Result);
    EXPECT_FALSE(R.Raised);
    EXPECT_TRUE(R.Errors.empty()) << ::testing::PrintToString(R.ErrorNames);
    // The log names each entry by its own characters, as the refusal does,
    // the integrity check of the new archive too.
    if (!C.AsStored) {
      for (const std::vector<std::string>* Logged : {&R.Extracting, &R.Compressing, &R.Testing}) {
        std::vector<std::string> Tails;
        for (const std::string& N : *Logged) Tails.push_back(ExtractFileName(SlashToBackslash(N)));
        std::sort(Tails.begin(), Tails.end());
        EXPECT_EQ(Tails, (std::vector<std::string>{"#U0442#U0435#U0441#U0442.txt", "#U0444#U0430#U0439#U043B.txt",
                                                   "a#U2554.txt", "a#U2557.txt", "b.txt", "plain.txt"}));
      }
    }
    const std::string Back = Join(Out, "back");
    ForceDirectories(Back);
    std::string Text;
    ASSERT_EQ(Peer("cd " + Host(Back) + " && ARC=" + Host(Target) + " && " + C.Unpack, &Text), 0) << Text;
    std::string Command = "cd " + Host(Back) + " && test $(find . -type f | wc -l) = " +
                          std::to_string(C.Entries.size());
    for (size_t i = 0; i < C.Entries.size(); ++i)
      Command += " && cmp " + Host(Join(Dir, "want/" + std::to_string(i))) + " " +
                 ShellName(C.AsStored ? C.Entries[i].Stored : C.Entries[i].Real);
    EXPECT_EQ(Peer(Command, &Text), 0) << Text;
  }
}

// Names ANSI holds and the OEM code page does not ("São.txt", "€uro.txt",
// "À.txt" beside "A.txt") are not changed on the way: Zip keeps them
// with its UTF-8 flag and tar as they are, each entry its own, over an
// existing target and added to one alike; a format that names entries in
// OEM only refuses them by name, and the existing target keeps its bytes.
TEST_F(ConvertTest, NamesTheOemCodePageLacksAreKeptOrRefusedNeverChanged) {
  const std::string Temp = Join(Dir, "temp");
  ForceDirectories(Temp);
  using namespace unziptest;
  const std::vector<std::string> Names = {
      "S\xC3\xA3o.txt",     // São.txt
      "\xE2\x82\xACuro.txt",  // €uro.txt
      "\xC3\x80.txt",        // À.txt
      "A.txt",
  };
  std::vector<TRawEntry> Raw;
  for (size_t i = 0; i < Names.size(); ++i) {
    PutFile(Dir, "want/" + std::to_string(i), morvtest::TextData(150 + 11 * i, uint32_t(40 + i)));
    Raw.push_back(StoredEntry(Names[i], morvtest::ReadFile(Join(Dir, "want/" + std::to_string(i)))));
    if (Names[i] != "A.txt") Raw.back().Flags = zgUtf8;
  }
  const std::vector<uint8_t> Source = BuildZip(Raw);
  const std::vector<uint8_t> OldText = morvtest::TextData(333, 5);
  // An existing Zip target holding one entry of its own, for adding to.
  std::vector<uint8_t> OldZip = BuildZip({StoredEntry("old.txt", OldText)});
  const std::string Unzip = "unzip -tq \"$ARC\" > /dev/null && 7zz x -bd -y \"$ARC\" > /dev/null";
  const struct {
    const char* What;
    TOutArcType Type;
    TOutArcMethod Method;
    const char* Target;
    const std::vector<uint8_t>& Old;
    const char* Unpack;  // null: the conversion fails
  } Cases[] = {
      {"Zip over a target", TOutArcType::tyZip, TOutArcMethod::amCreateNew, "t.zip", OldText, Unzip.c_str()},
      {"Zip added to", TOutArcType::tyZip, TOutArcMethod::amAddToArc, "t.zip", OldZip, Unzip.c_str()},
      {"tar over a target", TOutArcType::tyTar, TOutArcMethod::amCreateNew, "t.tar", OldText, "tar xf \"$ARC\""},
      {"LHA over a target", TOutArcType::tyLzh, TOutArcMethod::amCreateNew, "t.lzh", OldText, nullptr},
      {"LHA added to", TOutArcType::tyLzh, TOutArcMethod::amAddToArc, "t.lzh", OldText, nullptr},
      {"BH over a target", TOutArcType::tyBh, TOutArcMethod::amCreateNew, "t.bh", OldText, nullptr},
#ifdef _WIN32
      {"CAB over a target", TOutArcType::tyCab, TOutArcMethod::amCreateNew, "t.cab", OldText, nullptr},
#endif
  };
  int Run = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Out = Join(Dir, "oem" + std::to_string(++Run));
    const std::string From = PutFile(Dir, "o" + std::to_string(Run) + ".zip", Source);
    const std::string Target = PutFile(Out, C.Target, C.Old);
    const TConvertRun R = Convert(From, Target, C.Type, Temp, true, C.Method, true);
    EXPECT_EQ(Listing(Temp), ".\n");
    if (!C.Unpack) {
      // The three names the OEM code page lacks, each as it is.
      EXPECT_EQ(RefusedNames(R, Target, C.Old, Out), "S\xE3o.txt, \x80uro.txt, \xC0.txt");
      continue;
    }
    EXPECT_TRUE(R.Result);
    EXPECT_FALSE(R.Raised);
    EXPECT_TRUE(R.Errors.empty()) << ::testing::PrintToString(R.ErrorNames);
    const std::string Back = Join(Out, "back");
    ForceDirectories(Back);
    std::string Text;
    ASSERT_EQ(Peer("cd " + Host(Back) + " && ARC=" + Host(Target) + " && " + C.Unpack, &Text), 0) << Text;
    const bool Added = C.Method == TOutArcMethod::amAddToArc;
    std::string Command = "cd " + Host(Back) + " && test $(find . -type f | wc -l) = " +
                          std::to_string(Names.size() + (Added ? 1 : 0));
    for (size_t i = 0; i < Names.size(); ++i)
      Command += " && cmp " + Host(Join(Dir, "want/" + std::to_string(i))) + " " + ShellName(Names[i]);
    if (Added) Command += " && cmp old.txt " + Host(PutFile(Dir, "want/old", OldText));
    EXPECT_EQ(Peer(Command, &Text), 0) << Text;
  }
}

}  // namespace

namespace {

// A cut inside the last entry's data is one fault: told once, about that
// entry, in the words the list uses, so the window's Test counts one error.
TEST_F(ConvertTest, ACutArjOrLhaIsToldOnceAboutItsLastEntry) {
  struct TCase {
    const char* Name;
    const char* Cmd;
    const char* PeerTest;
  } Cases[] = {
      {"t.arj", "arj a -y \"$NAME\" sub/deeper/c.txt a.txt > /dev/null", "arj t"},
      {"t.lzh", "lha aq \"$NAME\" sub/deeper/c.txt a.txt", "lhasa t"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Arc = Make(C.Name, C.Cmd);
    const std::vector<uint8_t> Whole = morvtest::ReadFile(Arc);
    // Into the last entry's compressed data at several depths; the archive's
    // end marker is gone too.
    for (const size_t Keep : {Whole.size() - 10, Whole.size() - 40, Whole.size() - 80}) {
      SCOPED_TRACE(Keep);
      const std::string Cut = Join(Dir, std::string("cut_") + C.Name);
      morvtest::WriteFile(Cut, std::vector<uint8_t>(Whole.begin(), Whole.begin() + ptrdiff_t(Keep)));
      std::string Said;
      EXPECT_NE(Peer(std::string(C.PeerTest) + " " + Host(Cut), &Said), 0) << Said;
      TComponent Owner(nullptr);
      TZipCheck* T = new TZipCheck(&Owner);
      T->SetArchiveFile(Cut);
      T->FileSpec()->Add("*.*");
      std::vector<std::pair<std::string, bool>> Results;
      T->OnStatus = [&](TObject*, const std::string& FN, bool Pass) { Results.emplace_back(FN, Pass); };
      std::vector<std::tuple<std::string, std::string, int>> Errors;
      T->OnError = [&](TObject*, const std::string& FN, const std::string& Msg, const std::string&, int Code) {
        Errors.emplace_back(FN, Msg, Code);
      };
      try {
        T->Activate();
      } catch (const std::exception&) {
      }
      ASSERT_EQ(Errors.size(), 1u) << ::testing::PrintToString(Errors);
      EXPECT_EQ(std::get<2>(Errors[0]), errUnexpectedEnd);
      EXPECT_EQ(std::get<1>(Errors[0]), "the archive ends inside the data of a.txt");
      ASSERT_FALSE(Results.empty());
      EXPECT_FALSE(Results.back().second);
      EXPECT_EQ(SlashToBackslash(std::get<0>(Errors[0])), SlashToBackslash(Results.back().first));
      for (size_t i = 0; i + 1 < Results.size(); ++i) EXPECT_TRUE(Results[i].second) << Results[i].first;
    }
  }
}

}  // namespace
