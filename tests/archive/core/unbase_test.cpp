#include "archive/core/unbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "tests/support/testsupport.h"

namespace {

std::string Join(const std::string& Dir, const std::string& Name) {
#ifdef _WIN32
  return Dir + "\\" + Name;
#else
  return Dir + "/" + Name;
#endif
}

// An extractor whose "archive" is a list of names, each written with its own
// name as content; the type is fixed by the test.
class TListUn : public TUnBase {
 public:
  explicit TListUn(TArcType Type) : TUnBase(nullptr), FType(Type) {}

  // How an entry ends: sound, decoded with a failed check, cut off in the
  // middle (the codec raised), or left without EndEntry (the loop ended);
  // or, before any output was made for it, failed (as an unsupported method
  // is) or left as the loop ends (as a run ended at a password question).
  enum TOutcome { toPass, toCrcError, toBroken, toAbandoned, toFailedUnwritten, toStoppedUnwritten };
  struct TItem {
    std::string Name;
    uint32_t Attr = 32;
    int DosDate = 0x5A216000;  // 2025-01-01 12:00:00
    TOutcome Outcome = toPass;
    bool Utf8 = false;  // Name is UTF-8
    bool OwnWrite = false;  // written in place by the loop, as a library does
  };
  std::vector<TItem> Items;
  std::function<void()> DuringRun;
  int Written = 0;

 protected:
  void DetectArcType() override { FArcType = FType; }
  void ExtractArchive(TUntypedFile&) override {
    for (const TItem& I : Items) {
      if (DuringRun) DuringRun();
      if (I.DosDate > MaxFileDate) MaxFileDate = I.DosDate;
    }
    for (const TItem& I : Items) {
      StartEntry();
      Entry.FileName = I.Name;
      if (!(I.Utf8 ? SetEntryFileNameUtf8(I.Name, I.Name) : SetEntryFileName(I.Name))) continue;
      bool Exists = false, Extract = false;
      if (!BeginEntry(DosDateToDateTime(I.DosDate), Exists, Extract)) return;
      if (!Extract) continue;
      if (I.Outcome == toFailedUnwritten) {
        EndEntry(false, false);
        continue;
      }
      if (I.Outcome == toStoppedUnwritten) return;
      TUntypedFile F;
      if (OutputMode == omFile && I.OwnWrite) {
        ASSERT_TRUE(F.Create(OutFileName));
      } else if (OutputMode == omFile && !CreateOutputFile(F, OutFileName)) {
        // As the loops do: the entry fails, saying why.
        ReportError(OutFileName, OutputFailure(), errOpenFile);
        continue;
      }
      std::vector<uint8_t> Data(I.Name.begin(), I.Name.end());
      WriteBlock(&F, nullptr, 1, Data.size(), 32, Data.data());
      ++Written;
      CloseOutputFile(F, I.Attr, I.DosDate);
      if (I.Outcome == toAbandoned) return;
      EndEntry(I.Outcome == toPass, I.Outcome != toBroken);
    }
  }

 private:
  TArcType FType;
};

class UnBase : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = morvtest::TempDir();
    Arc = Join(Dir, "fake.zip");
    morvtest::WriteFile(Arc, std::string("not read by the test extractor"));
    Out = Join(Dir, "out");
  }
  void Prepare(TListUn& U, const std::vector<std::string>& Names) {
    U.SetArchiveFile(Arc);
    U.SetExtractDir(Out);
    for (const std::string& N : Names) U.Items.push_back({N});
    U.OnError = [this](TObject*, const std::string& FN, const std::string&, const std::string&, int Code) {
      Errors.push_back(Code);
      ErrorNames.push_back(FN);
    };
  }
  std::string Dir, Arc, Out;
  std::vector<int> Errors;
  std::vector<std::string> ErrorNames;
};

TEST_F(UnBase, ArchiveChecks) {
  {
    TListUn U(atZip);
    Prepare(U, {"a.txt"});
    U.SetArchiveFile("");
    try {
      U.Extract();
      FAIL() << "no exception";
    } catch (const E_RAISE& E) {
      EXPECT_STREQ(E.what(), "File not found");
    }
  }
  Errors.clear();
  ErrorNames.clear();
  {
    TListUn U(atZip);
    Prepare(U, {"a.txt"});
    const std::string Missing = Join(Dir, "missing.zip");
    U.SetArchiveFile(Missing);
    const std::string Name = U.ArchiveFile();
    EXPECT_THROW(U.Extract(), E_RAISE);
    ASSERT_EQ(Errors, std::vector<int>{errFileNotFound});
    EXPECT_EQ(ErrorNames[0], Name);
  }
  Errors.clear();
  {
    TListUn U(atHa);
    Prepare(U, {"a.txt"});
    EXPECT_THROW(U.Extract(), E_RAISE);
    EXPECT_EQ(Errors, std::vector<int>{errBadArcType});
    EXPECT_EQ(U.Written, 0);
  }
}

TEST_F(UnBase, RunEventsAndArchiveNameRestored) {
  TListUn U(atZip);
  Prepare(U, {"a.txt", "b.txt"});
  std::vector<std::string> Events;
  U.OnActivate = [&](TObject*) { Events.push_back("activate"); };
  U.OnDeactivate = [&](TObject*) { Events.push_back("deactivate"); };
  U.OnBegin = [&](TObject*, const std::string& FN, int RecNum, bool&) {
    Events.push_back("begin " + std::to_string(RecNum) + " " + ExtractFileName(FN));
  };
  // A volume change inside the loop does not outlive the run.
  const std::string Other = Join(Dir, "other.zip");
  morvtest::WriteFile(Other, std::string("x"));
  U.DuringRun = [&] { U.SetArchiveFile(Other); };
  const std::string Before = U.ArchiveFile();
  EXPECT_EQ(U.Extract(), 2);
  EXPECT_EQ(Events, (std::vector<std::string>{"activate", "begin 1 a.txt", "begin 2 b.txt", "deactivate"}));
  EXPECT_EQ(U.ArchiveFile(), Before);
}

// The overwrite table, and the user's OverwriteMode surviving a run that had
// no OnFileExists handler.
TEST_F(UnBase, OverwriteDecisions) {
  struct TCase {
    const char* Name;
    bool Confirm;
    bool Handler;
    TOverwriteMode Mode;     // before the run
    TOverwriteMode Answer;   // the handler's
    bool Replaced;
  };
  const TCase Cases[] = {
      {"confirm, handler overwrites", true, true, TOverwriteMode::omSkip, TOverwriteMode::omOverwrite, true},
      {"confirm, handler skips", true, true, TOverwriteMode::omOverwrite, TOverwriteMode::omSkip, false},
      {"confirm, no handler", true, false, TOverwriteMode::omOverwrite, TOverwriteMode::omOverwrite, false},
      {"no confirm, overwrite", false, false, TOverwriteMode::omOverwrite, TOverwriteMode::omOverwrite, true},
      {"no confirm, skip", false, false, TOverwriteMode::omSkip, TOverwriteMode::omSkip, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ForceDirectories(Out);
    FileSetAttr(Join(Out, "b.txt"), faArchive);
    morvtest::WriteFile(Join(Out, "a.txt"), std::string("old a"));
    morvtest::WriteFile(Join(Out, "b.txt"), std::string("old b"));
    FileSetDate(Join(Out, "b.txt"), 0x4A210000);
    // A read-only target is never replaced: it stays as it was, and an entry
    // that would have replaced it fails with the reason.
    ASSERT_EQ(FileSetAttr(Join(Out, "b.txt"), faReadOnly), 0);
    DeleteFile(Join(Out, "c.txt"));
    TListUn U(atZip);
    Prepare(U, {"a.txt", "c.txt", "b.txt"});
    U.ConfirmOverwrites = C.Confirm;
    U.OverwriteMode = C.Mode;
    int Asked = 0;
    if (C.Handler)
      U.OnFileExists = [&](TObject*, const std::string&, TDateTime, TOverwriteMode& M) {
        ++Asked;
        M = C.Answer;
      };
    std::vector<std::string> Begun;
    U.OnBegin = [&](TObject*, const std::string& FN, int, bool&) { Begun.push_back(ExtractFileName(FN)); };
    Errors.clear();
    EXPECT_EQ(U.Extract(), C.Replaced ? 2 : 1);
    EXPECT_EQ(Asked, C.Handler ? 2 : 0);
    const std::string A = C.Replaced ? "a.txt" : "old a", B = "old b";
    EXPECT_EQ(morvtest::ReadFile(Join(Out, "a.txt")), std::vector<uint8_t>(A.begin(), A.end()));
    EXPECT_EQ(morvtest::ReadFile(Join(Out, "b.txt")), std::vector<uint8_t>(B.begin(), B.end()));
    EXPECT_EQ(FileAge(Join(Out, "b.txt")), 0x4A210000);
    EXPECT_TRUE(FileGetAttr(Join(Out, "b.txt")) & faReadOnly);
    EXPECT_EQ(Errors, C.Replaced ? std::vector<int>{errOpenFile} : std::vector<int>{});
    EXPECT_TRUE(FileExists(Join(Out, "c.txt")));
    // Skipped entries fire no OnBegin.
    EXPECT_EQ(Begun.size(), C.Replaced ? 3u : 1u);
    if (!C.Handler) {
      EXPECT_EQ(U.OverwriteMode, C.Mode);
    }

    if (C.Confirm && !C.Handler) {
      // The next run, told not to confirm, overwrites as the user set.
      U.ConfirmOverwrites = false;
      EXPECT_EQ(U.Extract(), 2);
      EXPECT_EQ(morvtest::ReadFile(Join(Out, "a.txt")), std::vector<uint8_t>({'a', '.', 't', 'x', 't'}));
      EXPECT_EQ(morvtest::ReadFile(Join(Out, "b.txt")), std::vector<uint8_t>({'o', 'l', 'd', ' ', 'b'}));
    }
  }
  FileSetAttr(Join(Out, "b.txt"), faArchive);
}

TEST_F(UnBase, DatesAndAttributes) {
  TListUn U(atZip);
  Prepare(U, {});
  // High words as Unix-made archives store them (the mode) are not
  // attributes.
  U.Items = {{"plain.txt", 32, 0x5A216000},         {"ro.txt", 33, 0x58A17000},
             {"dir.txt", 0x10 | 0x20, 0x4A210000},  {"unixro.txt", 0x81240001, 0x58A17000},
             {"unixrw.txt", 0x81A40020, 0x4A210000}, {"none.txt", 0, 0x58A17000}};
  ASSERT_EQ(U.Extract(), 6);
  for (const char* Name : {"unixro.txt", "none.txt"}) EXPECT_EQ(FileAge(Join(Out, Name)), 0x58A17000) << Name;
  EXPECT_EQ(FileAge(Join(Out, "unixrw.txt")), 0x4A210000);
  EXPECT_TRUE(FileGetAttr(Join(Out, "unixro.txt")) & faReadOnly);
  for (const char* Name : {"unixrw.txt", "none.txt"}) EXPECT_FALSE(FileGetAttr(Join(Out, Name)) & faReadOnly) << Name;
  for (const char* Name : {"unixro.txt", "unixrw.txt", "none.txt"}) {
    EXPECT_FALSE(FileGetAttr(Join(Out, Name)) & (faHidden | faSysFile | faDirectory)) << Name;
  }
  FileSetAttr(Join(Out, "unixro.txt"), faArchive);
  EXPECT_EQ(FileAge(Join(Out, "plain.txt")), 0x5A216000);
  EXPECT_EQ(FileAge(Join(Out, "ro.txt")), 0x58A17000);
  EXPECT_TRUE(FileGetAttr(Join(Out, "ro.txt")) & faReadOnly);
  EXPECT_FALSE(FileGetAttr(Join(Out, "plain.txt")) & faReadOnly);
  // A folder bit from the archive is not put on a file.
  EXPECT_FALSE(FileGetAttr(Join(Out, "dir.txt")) & faDirectory);
  EXPECT_TRUE(FileExists(Join(Out, "dir.txt")));
  FileSetAttr(Join(Out, "ro.txt"), faArchive);

  TListUn M(atZip);
  Prepare(M, {});
  M.SetExtractDir(Join(Dir, "max"));
  M.DateAttribute = TDateAttribute::daMaxFileDate;
  M.RestoreFileAttr = false;
  M.Items = {{"a.txt", 33, 0x4A210000}, {"b.txt", 33, 0x5A216000}};
  ASSERT_EQ(M.Extract(), 2);
  EXPECT_EQ(FileAge(Join(Join(Dir, "max"), "a.txt")), 0x5A216000);
  EXPECT_FALSE(FileGetAttr(Join(Join(Dir, "max"), "a.txt")) & faReadOnly);

  TListUn S(atZip);
  Prepare(S, {"now.txt"});
  S.SetExtractDir(Join(Dir, "sys"));
  S.DateAttribute = TDateAttribute::daSysDate;
  ASSERT_EQ(S.Extract(), 1);
  EXPECT_NEAR(FileDateToDateTime(FileAge(Join(Join(Dir, "sys"), "now.txt"))), Now(), 5.0 / 86400);
}

TEST_F(UnBase, TestModeWritesNothing) {
  TListUn U(atZip);
  Prepare(U, {"a.txt", "sub/b.txt"});
  std::vector<std::string> Begun;
  U.OnBegin = [&](TObject*, const std::string& FN, int, bool&) { Begun.push_back(FN); };
  EXPECT_EQ(U.TestArchive(), 2);
  EXPECT_FALSE(DirectoryExists(Out));
  // Test mode names the stored entry.
  EXPECT_EQ(Begun, (std::vector<std::string>{"a.txt", "sub/b.txt"}));
  EXPECT_EQ(U.TestBytes, 9);
}

TEST_F(UnBase, BeginHandlersDecide) {
  TListUn U(atZip);
  Prepare(U, {"keep.txt", "drop.txt", "rename.txt"});
  U.OnBegin = [](TObject*, const std::string& FN, int, bool& Extract) {
    if (FN.find("drop") != std::string::npos) Extract = false;
  };
  U.OnRenameCompressedFile = [&](TObject*, std::string& FN) {
    if (FN.find("rename") != std::string::npos) FN = Join(Out, "renamed.txt");
  };
  EXPECT_EQ(U.Extract(), 2);
  EXPECT_TRUE(FileExists(Join(Out, "keep.txt")));
  EXPECT_FALSE(FileExists(Join(Out, "drop.txt")));
  EXPECT_FALSE(FileExists(Join(Out, "rename.txt")));
  EXPECT_TRUE(FileExists(Join(Out, "renamed.txt")));
}

}  // namespace

namespace {

std::vector<std::string> FilesIn(const std::string& Folder) {
  std::vector<std::string> Names;
  TSearchRec R;
  if (FindFirst(Join(Folder, "*"), faAnyFile, R) == 0) {
    do
      if (R.Name != "." && R.Name != "..") Names.push_back(R.Name);
    while (FindNext(R) == 0);
    FindClose(R);
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

}  // namespace

// An existing file is replaced only by a sound entry; a failed entry leaves
// it byte for byte and no temporary file behind. Where nothing existed, an
// entry whose only fault is its check is kept, as the log reports it.
TEST_F(UnBase, FailedEntriesNeverDamageAFile) {
  struct TCase {
    const char* Name;
    TListUn::TOutcome Outcome;
    bool Existing;
    const char* After;  // the file's content afterwards, "" for no file
  };
  const TCase Cases[] = {
      {"sound entry replaces", TListUn::toPass, true, "a.txt"},
      {"check failed, old file kept", TListUn::toCrcError, true, "old"},
      {"cut off, old file kept", TListUn::toBroken, true, "old"},
      {"run ended mid-entry, old file kept", TListUn::toAbandoned, true, "old"},
      {"sound entry, new file", TListUn::toPass, false, "a.txt"},
      {"check failed, new file kept", TListUn::toCrcError, false, "a.txt"},
      {"cut off, no partial file", TListUn::toBroken, false, ""},
      {"run ended mid-entry, no partial file", TListUn::toAbandoned, false, ""},
  };
  // Asked first or not: a new file is then made as the look for an old one.
  for (const bool Confirm : {false, true})
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + (Confirm ? ", confirmed" : ""));
    TListUn U(atZip);
    Prepare(U, {});
    U.Items.push_back({"a.txt"});
    U.Items.back().Outcome = C.Outcome;
    U.ConfirmOverwrites = Confirm;
    U.OnFileExists = [](TObject*, const std::string&, TDateTime, TOverwriteMode& M) { M = TOverwriteMode::omOverwrite; };
    ForceDirectories(Out);
    const std::string Target = Join(Out, "a.txt");
    DeleteFile(Target);
    if (C.Existing) morvtest::WriteFile(Target, std::string("old"));
    U.Extract();
    const std::string After = C.After;
    if (After.empty()) {
      EXPECT_TRUE(FilesIn(Out).empty());
    } else {
      EXPECT_EQ(FilesIn(Out), std::vector<std::string>{"a.txt"});
      const std::vector<uint8_t> Data = morvtest::ReadFile(Target);
      EXPECT_EQ(std::string(Data.begin(), Data.end()), After);
    }
  }
}

// An entry refused or given up before its output was written leaves no
// file and no folder behind, also where the file was made at its start (a
// new name, when an old file would have meant a question), and the next
// entry goes on. A file under a name the user gave goes to that name only.
TEST_F(UnBase, EntriesGivenUpLeaveNothing) {
  struct TCase {
    const char* Name;
    TListUn::TOutcome Outcome;
    const char* Refuse;  // the begin handler's answer: "no", "cancel" or ""
    bool Renamed;
    bool Goes;  // the next entry is written
  };
  const TCase Cases[] = {
      {"refused by the begin handler", TListUn::toPass, "no", false, true},
      {"run cancelled at its begin", TListUn::toPass, "cancel", false, false},
      {"failed before its output", TListUn::toFailedUnwritten, "", false, true},
      {"run stopped before its output", TListUn::toStoppedUnwritten, "", false, false},
      {"written under another name", TListUn::toPass, "", true, true},
  };
  for (const bool Confirm : {true, false})
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + (Confirm ? ", confirmed" : ""));
    Errors.clear();
    TListUn U(atZip);
    Prepare(U, {"x.txt", "sub\\y.txt", "next.txt"});
    U.Items[0].Outcome = U.Items[1].Outcome = C.Outcome;
    U.ConfirmOverwrites = Confirm;
    const std::string Refuse = C.Refuse;
    const auto Given = [](const std::string& FN) { return ExtractFileName(FN) != "next.txt"; };
    U.OnBegin = [&](TObject*, const std::string& FN, int, bool& Extract) {
      if (!Given(FN)) return;
      if (Refuse == "no") Extract = false;
      if (Refuse == "cancel") U.Cancel = true;
    };
    if (C.Renamed)
      U.OnRenameCompressedFile = [&](TObject*, std::string& FN) {
        if (Given(FN)) FN = Join(Out, "new-" + ExtractFileName(FN));
      };
    ForceDirectories(Out);
    U.Extract();
    std::vector<std::string> Want;
    if (C.Renamed) Want = {"new-x.txt", "new-y.txt"};
    if (C.Goes) Want.push_back("next.txt");
    EXPECT_EQ(FilesIn(Out), Want);
    EXPECT_FALSE(DirectoryExists(Join(Out, "sub")));
    RemoveDir(Join(Out, "sub"));
    for (const std::string& F : Want) DeleteFile(Join(Out, F));
  }
}

// A read-only old file is kept also when overwriting was allowed: the entry
// fails, saying why, and leaves nothing behind. A second entry of one name
// does not silently replace what the first wrote.
TEST_F(UnBase, ReadOnlyFilesKeptAndTwoEntriesOfOneName) {
  {
    TListUn U(atZip);
    Prepare(U, {"r.txt"});
    U.ConfirmOverwrites = false;
    ForceDirectories(Out);
    const std::string Target = Join(Out, "r.txt");
    morvtest::WriteFile(Target, std::string("old"));
    FileSetAttr(Target, faReadOnly);
    std::vector<std::string> Reasons;
    U.OnError = [&](TObject*, const std::string&, const std::string& MsgEx, const std::string&, int Code) {
      Errors.push_back(Code);
      Reasons.push_back(MsgEx);
    };
    EXPECT_EQ(U.Extract(), 0);
    EXPECT_EQ(Errors, std::vector<int>{errOpenFile});
    EXPECT_EQ(Reasons, std::vector<std::string>{"File is read-only"});
    EXPECT_TRUE(FileGetAttr(Target) & faReadOnly);
    FileSetAttr(Target, 0);
    const std::vector<uint8_t> Data = morvtest::ReadFile(Target);
    EXPECT_EQ(std::string(Data.begin(), Data.end()), "old");
    EXPECT_EQ(FilesIn(Out), std::vector<std::string>{"r.txt"});
  }
  Errors.clear();
  {
    TListUn U(atZip);
    Prepare(U, {"d\\twice.txt", "d/twice.txt"});
    U.ConfirmOverwrites = false;
    EXPECT_EQ(U.Extract(), 1);
    EXPECT_EQ(Errors, std::vector<int>{errDuplicateOutput});
    const std::vector<uint8_t> Data = morvtest::ReadFile(Join(Join(Out, "d"), "twice.txt"));
    EXPECT_EQ(std::string(Data.begin(), Data.end()), "d\\twice.txt");
  }
  Errors.clear();
  {
    // The first written by an outside library, as RAR and ACE entries are.
    TListUn U(atZip);
    Prepare(U, {"lib.txt", "lib.txt"});
    U.Items[0].OwnWrite = true;
    U.ConfirmOverwrites = false;
    EXPECT_EQ(U.Extract(), 1);
    EXPECT_EQ(Errors, std::vector<int>{errDuplicateOutput});
  }
}

// A name the ANSI code page cannot hold is written under its real name;
// two such names that the ANSI form would make one stay two files.
TEST_F(UnBase, NamesBeyondTheAnsiCodePageKeepTheirRealName) {
  const std::string Upper = "\xD0\x9F\xD0\xA0\xD0\x98.txt";  // ПРИ.txt
  const std::string Lower = "\xD0\xBF\xD1\x80\xD0\xB8.bin";  // при.bin
  TListUn U(atZip);
  Prepare(U, {});
  U.Items.push_back({"sub/" + Upper});
  U.Items.back().Utf8 = true;
  U.Items.push_back({"sub/" + Lower});
  U.Items.back().Utf8 = true;
  U.ConfirmOverwrites = false;
  EXPECT_EQ(U.Extract(), 2);
  EXPECT_TRUE(Errors.empty());
  const std::string SubUtf8 = AnsiToUtf8(Join(Out, "sub"));
  EXPECT_TRUE(FileExistsUtf8(SubUtf8 + PathDelim + Upper));
  EXPECT_TRUE(FileExistsUtf8(SubUtf8 + PathDelim + Lower));
  EXPECT_EQ(FilesIn(Join(Out, "sub")).size(), 2u);
}
