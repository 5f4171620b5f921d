// ZIPENG.DLL on its own: loaded by path, driven with a hand-made record and a
// callback that records what the library reports.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/sysutils.h"
#include "libs/zipengrecs.h"
#include "tests/archive/formats/choicetable.h"
#include "tests/support/testsupport.h"

using morvtest::HostPath;
using morvtest::ReadFile;
using morvtest::TempDir;
using morvtest::WriteFile;

namespace {

struct TEvent {
  int32_t Action, Error, Size;
  std::string Text;
};

class TZipSession {
 public:
  explicit TZipSession(const std::string& Archive) : FArchive(Archive) {
    std::memset(&Rec, 0, sizeof Rec);
    Rec.Head.Caller = this;
    Rec.Head.Version = ZipRecordVersion;
    Rec.Head.Callback = &TZipSession::Callback;
    Rec.Head.Level = 9;
    Rec.Head.JunkDir = ZipTrue;
    Rec.Head.NoDirEntries = ZipTrue;
    Rec.Head.Password = FPassword;
    Rec.Head.ZipFileName = FArchive.data();
    Rec.Seven = 7;
  }
  void Spec(const std::string& S) {
    FTexts.push_back(std::make_unique<std::string>(S));
    FSpecs.push_back(ZipFileData{});
    for (size_t i = 0; i < FSpecs.size(); i++) FSpecs[i].FileSpec = FTexts[i]->data();
    Rec.Specs = FSpecs.data();
    Rec.Head.ArgCount = int32_t(FSpecs.size());
  }
  int32_t Run() {
    HMODULE H = LoadLibraryA((morvtest::LocalPath(std::string(MORV_BINARY_DIR) + "/zipeng/ZIPENG.DLL")).c_str());
    EXPECT_NE(H, nullptr);
    if (!H) return -99;
    auto Exec = reinterpret_cast<ZipEngExecFunc>(reinterpret_cast<void*>(GetProcAddress(H, "ZipEngExec")));
    int32_t R = Exec ? Exec(&Rec) : -99;
    FreeLibrary(H);
    return R;
  }
  std::vector<int32_t> Actions() const {
    std::vector<int32_t> R;
    for (const TEvent& E : Events)
      if (R.empty() || R.back() != E.Action) R.push_back(E.Action);
    return R;
  }

  ZipCmdRec Rec;
  std::vector<TEvent> Events;
  std::function<int32_t(ZipCallbackRec&)> Answer;

 private:
  static int32_t ZIPENG_CALL Callback(ZipCallbackRec* R) {
    auto* S = static_cast<TZipSession*>(R->Caller);
    S->Events.push_back({R->ActionCode, R->ErrorCode, R->FileSize, std::string(R->Text, strnlen(R->Text, 512))});
    return S->Answer ? S->Answer(*R) : 0;
  }
  std::string FArchive;
  char FPassword[ZipMaxPasswordLen + 1] = {};
  std::vector<std::unique_ptr<std::string>> FTexts;
  std::vector<ZipFileData> FSpecs;
};

TEST(ZipEng, ExportsAndVersion) {
  HMODULE H = LoadLibraryA((morvtest::LocalPath(std::string(MORV_BINARY_DIR) + "/zipeng/ZIPENG.DLL")).c_str());
  ASSERT_NE(H, nullptr);
  auto Version = reinterpret_cast<ZipEngVersionFunc>(reinterpret_cast<void*>(GetProcAddress(H, "GetZipEngVersion")));
  ASSERT_NE(Version, nullptr);
  EXPECT_EQ(Version(), 160);
  EXPECT_NE(GetProcAddress(H, "ZipEngExec"), nullptr);
  FreeLibrary(H);
}

TEST(ZipEng, CallbacksInOrderAndAStopLeavesTheArchive) {
  std::string Dir = TempDir();
  WriteFile(Dir + "\\a.txt", morvtest::TextData(100000));
  WriteFile(Dir + "\\b.txt", morvtest::TextData(5000, 2));
  {
    TZipSession S(Dir + "\\t.zip");
    S.Spec(Dir + "\\*.txt");
    EXPECT_EQ(S.Run(), 2);
    std::vector<int32_t> A = S.Actions();
    ASSERT_GE(A.size(), 5u);
    EXPECT_EQ(A[0], cbTotalFiles);
    EXPECT_EQ(A[1], cbTotalSize);
    EXPECT_EQ(A[2], cbNewFile);
    EXPECT_EQ(A[3], cbProgress);
    EXPECT_EQ(A.back(), cbEndBatch);
    EXPECT_EQ(S.Events[0].Size, 2);
    EXPECT_EQ(S.Events[1].Size, 105000);
  }
  std::string Out;
  EXPECT_EQ(morvtest::RunPeer("unzip -t " + HostPath(Dir + "\\t.zip"), &Out), 0) << Out;
  std::vector<uint8_t> Old = ReadFile(Dir + "\\t.zip");

  // -1 from any callback stops the run: the archive stays, no temporary file.
  WriteFile(Dir + "\\c.txt", morvtest::TextData(100000, 3));
  for (int32_t StopAt : {cbTotalFiles, cbNewFile, cbProgress}) {
    SCOPED_TRACE(StopAt);
    TZipSession S(Dir + "\\t.zip");
    S.Spec(Dir + "\\*.txt");
    S.Answer = [&](ZipCallbackRec& R) { return R.ActionCode == StopAt ? -1 : 0; };
    EXPECT_EQ(S.Run(), 0);
    EXPECT_EQ(ReadFile(Dir + "\\t.zip"), Old);
    EXPECT_EQ(morvtest::RunPeer("ls " + HostPath(Dir) + " | grep -q '^zip'"), 1);
  }
}

TEST(ZipEng, PasswordRequestAndMessages) {
  std::string Dir = TempDir();
  WriteFile(Dir + "\\a.txt", morvtest::TextData(1000));
  TZipSession S(Dir + "\\t.zip");
  S.Spec(Dir + "\\a.txt");
  S.Rec.Head.Encrypt = ZipTrue;
  S.Rec.Head.Verbose = ZipTrue;
  S.Answer = [](ZipCallbackRec& R) {
    if (R.ActionCode == cbPassword) {
      EXPECT_EQ(R.ErrorCode & 1, 1);
      std::strcpy(R.Text, "pw");
      R.ErrorCode = 1;
    }
    return 0;
  };
  EXPECT_EQ(S.Run(), 1);
  bool Verbose = false;
  for (const TEvent& E : S.Events) Verbose |= E.Action == cbMessage && E.Text.find("adding: a.txt") != std::string::npos;
  EXPECT_TRUE(Verbose);
  std::string Out;
  EXPECT_EQ(morvtest::RunPeer("unzip -t -P pw " + HostPath(Dir + "\\t.zip"), &Out), 0) << Out;

  // A broken archive is reported and left as it was.
  std::vector<uint8_t> Junk(100, 'J');
  WriteFile(Dir + "\\bad.zip", Junk);
  TZipSession B(Dir + "\\bad.zip");
  B.Spec(Dir + "\\a.txt");
  EXPECT_EQ(B.Run(), 0);
  ASSERT_FALSE(B.Events.empty());
  EXPECT_EQ(B.Events.back().Action, cbMessage);
  EXPECT_EQ(B.Events.back().Error, zeForm);
  EXPECT_EQ(ReadFile(Dir + "\\bad.zip"), Junk);
}

// Many files of mixed sizes: small ones are deflated ahead on other threads,
// large ones in turn; the archive and the callbacks must be as if one thread
// did them all in list order, with and without encryption, and a file that
// vanishes after it was counted is reported and left out.
TEST(ZipEng, ManyMixedFilesComeOutInListOrder) {
  struct TCase {
    const char* Password;
    int32_t Level;
    bool Vanish;
  };
  for (const TCase& C : {TCase{"", 6, false}, TCase{"pw", 9, true}}) {
    SCOPED_TRACE(C.Password);
    std::string Dir = TempDir();
    const size_t Sizes[] = {0, 100, 5000, 40000, 200000, 600000};
    ASSERT_TRUE(CreateDirectoryA((Dir + "\\src").c_str(), nullptr));
    std::vector<std::string> Names;
    for (uint32_t i = 0; i < 120; i++) {
      const size_t Size = i % 40 == 39 ? 2500000 : Sizes[i % 6];
      char Name[16];
      std::snprintf(Name, sizeof Name, "f%03u.bin", i);
      Names.push_back(Name);
      WriteFile(Dir + "\\src\\" + Name, i % 4 == 0 ? morvtest::RandomData(Size, i) : morvtest::TextData(Size, i));
    }
    const std::string Gone = Dir + "\\src\\f010.bin";
    TZipSession S(Dir + "\\t.zip");
    S.Spec(Dir + "\\src\\*.*");
    S.Rec.Head.Level = C.Level;
    if (*C.Password) {
      S.Rec.Head.Encrypt = ZipTrue;
      std::strcpy(S.Rec.Head.Password, C.Password);
    }
    S.Answer = [&](ZipCallbackRec& R) {
      if (C.Vanish && R.ActionCode == cbTotalFiles) DeleteFileA(Gone.c_str());
      return 0;
    };
    EXPECT_EQ(S.Run(), C.Vanish ? 119 : 120);

    // Each file's progress comes between its own start and the next one's.
    std::vector<std::string> Started;
    int64_t Progress = 0, Expected = 0;
    bool Reported = false;
    for (const TEvent& E : S.Events) {
      if (E.Action == cbNewFile || E.Action == cbEndBatch) {
        EXPECT_EQ(Progress, Expected) << (Started.empty() ? "" : Started.back());
        Progress = 0;
        Expected = E.Size;
        if (E.Action == cbNewFile) Started.push_back(E.Text);
      } else if (E.Action == cbProgress) {
        Progress += E.Size;
      } else if (E.Action == cbMessage) {
        EXPECT_EQ(E.Error, zeOpen);
        EXPECT_NE(E.Text.find("Could not open for reading: "), std::string::npos) << E.Text;
        EXPECT_NE(E.Text.find("f010.bin"), std::string::npos) << E.Text;
        Reported = true;
      }
    }
    EXPECT_EQ(Reported, C.Vanish);
    std::string Listed;
    ASSERT_EQ(morvtest::RunPeer("unzip -Z1 " + HostPath(Dir + "\\t.zip"), &Listed), 0) << Listed;
    std::string Order;
    for (const std::string& N : Started) Order += N + "\n";
    EXPECT_EQ(Order, Listed);

    const std::string Pw = *C.Password ? std::string(" -P ") + C.Password : "";
    std::string Out;
    EXPECT_EQ(morvtest::RunPeer("unzip -tqq" + Pw + " " + HostPath(Dir + "\\t.zip"), &Out), 0) << Out;
    ASSERT_EQ(morvtest::RunPeer("unzip -qq" + Pw + " " + HostPath(Dir + "\\t.zip") + " -d " + HostPath(Dir + "\\out"), &Out), 0)
        << Out;
    for (const std::string& N : Names) {
      SCOPED_TRACE(N);
      const std::string Src = Dir + "\\src\\" + N;
      if (C.Vanish && Src == Gone) {
        EXPECT_EQ(GetFileAttributesA((Dir + "\\out\\" + N).c_str()), INVALID_FILE_ATTRIBUTES);
        continue;
      }
      EXPECT_EQ(ReadFile(Dir + "\\out\\" + N), ReadFile(Src));
    }
  }
}

}  // namespace

// Archives with a Zip64 end record (Info-ZIP's -fz, and zip reading standard
// input) are refused by name for updates, as the library's Zip writer
// refuses them: the archive stays as it was and no temporary file is left.
TEST(ZipEng, Zip64ArchivesAreRefusedByName) {
  const std::string Dir = TempDir();
  WriteFile(Dir + "\\a.txt", std::string("zip64 data"));
  WriteFile(Dir + "\\b.txt", std::string("added"));
  const char* Commands[] = {"zip -q -fz z.zip a.txt", "cat a.txt | zip -q z.zip -"};
  for (const char* Command : Commands) {
    for (const bool Delete : {true, false}) {
      SCOPED_TRACE(std::string(Command) + (Delete ? ", delete" : ", add"));
      std::string Log;
      ASSERT_EQ(morvtest::RunPeer("cd " + HostPath(Dir) + " && rm -f z.zip && " + Command, &Log), 0) << Log;
      const std::vector<uint8_t> Old = ReadFile(Dir + "\\z.zip");
      TZipSession S(Dir + "\\z.zip");
      S.Rec.Head.Delete = Delete ? ZipTrue : 0;
      S.Spec(Delete ? std::string("*.*") : Dir + "\\b.txt");
      EXPECT_EQ(S.Run(), 0);
      bool Said = false;
      for (const TEvent& E : S.Events)
        if (E.Action == cbMessage && E.Text.find("Zip64 is not supported") != std::string::npos) Said = true;
      EXPECT_TRUE(Said);
      EXPECT_EQ(ReadFile(Dir + "\\z.zip"), Old);
      EXPECT_EQ(morvtest::RunPeer("ls " + HostPath(Dir) + " | grep -q '^zip'"), 1);
    }
  }
}

// A DOS-made archive holding "a\xC9.txt", "a+.txt" and "a\xBB.txt"
// (OEM: "a╔.txt", "a╗.txt", whose nearest ANSI form is "a+.txt" too): adding
// a new "a+.txt", plainly, as an update or as a freshen, replaces that entry
// alone, and the other two keep their names and data.
TEST(ZipEng, AnAddedFileReplacesOnlyTheEntryOfItsOwnName) {
  const std::string Dir = TempDir();
  const std::string Host = HostPath(Dir);
  ASSERT_EQ(morvtest::RunPeer("cd " + Host + " && mkdir new && printf 'new plus' > new/a+.txt && " +
                              morvtest::DosZipCommand("base.zip", "[(b'a\\xc9.txt', b'double'), (b'a+.txt', b'plus'), "
                                                                  "(b'a\\xbb.txt', b'single')]")),
            0);
  for (const char* Mode : {"add", "update", "freshen"}) {
    SCOPED_TRACE(Mode);
    ASSERT_EQ(morvtest::RunPeer("cd " + Host + " && cp base.zip o.zip"), 0);
    TZipSession S(Dir + "\\o.zip");
    if (std::string(Mode) == "update") S.Rec.Head.Update = ZipTrue;
    if (std::string(Mode) == "freshen") S.Rec.Head.Freshen = ZipTrue;
    S.Spec(Dir + "\\new\\a+.txt");
    EXPECT_EQ(S.Run(), 1);
    std::string Out;
    EXPECT_EQ(morvtest::RunPeer("cd " + Host + " && unzip -tq o.zip", &Out), 0) << Out;
    ASSERT_EQ(morvtest::RunPeer("cd " + Host + " && " + morvtest::ZipEntriesCommand("o.zip"), &Out), 0) << Out;
    EXPECT_EQ(Out, "a\xE2\x95\x94.txt=double;a+.txt=new plus;a\xE2\x95\x97.txt=single\n");
  }
}

// A file whose name the OEM code page lacks ("€.txt") is stored under its own
// characters, in UTF-8 under the flag that says so, and adding it again
// replaces that entry.
TEST(ZipEng, ANameBeyondTheOemCodePageKeepsItsCharacters) {
  const std::string Dir = TempDir();
  const std::string Host = HostPath(Dir);
  for (const char* Data : {"euro", "euro again"}) {
    SCOPED_TRACE(Data);
    ASSERT_EQ(morvtest::RunPeer("cd " + Host + " && mkdir -p new && printf '" + Data + "' > 'new/\xE2\x82\xAC.txt'"), 0);
    TZipSession S(Dir + "\\o.zip");
    S.Spec(Dir + "\\new\\*.txt");
    EXPECT_EQ(S.Run(), 1);
    std::string Out;
    EXPECT_EQ(morvtest::RunPeer("cd " + Host + " && unzip -tq o.zip", &Out), 0) << Out;
    ASSERT_EQ(morvtest::RunPeer("cd " + Host + " && " + morvtest::ZipEntriesCommand("o.zip"), &Out), 0) << Out;
    EXPECT_EQ(Out, "\xE2\x82\xAC.txt=" + std::string(Data) + "\n");
  }
}

namespace {

// The messages of a run: none is expected.
std::string MessagesOf(const TZipSession& S) {
  std::string M;
  for (const TEvent& E : S.Events)
    if (E.Action == cbMessage) M += E.Text + "\n";
  return M;
}

}  // namespace

// Deleting by a user's choice of rows (choicetable) removes exactly the
// entries it takes, Info-ZIP's folder entries of a chosen folder too, and
// leaves every other entry as it was: Python's zipfile reads the same stored
// names, flags, CRCs and data from what is left.
TEST(ZipEng, ChosenRowsDeleteExactlyTheirEntries) {
  morvtest::TMissingPeers Missing;
  const std::string Root = TempDir();
  int Run = 0;
  choicetable::ForEachZip(Root, Missing, [&](const choicetable::TZipCase& Z) {
    for (const choicetable::TChoice& C : Z.Set->Choices) {
      SCOPED_TRACE(C.What);
      const std::string After = Z.Work + "\\after" + std::to_string(++Run) + ".zip";
      WriteFile(After, ReadFile(Z.Archive));
      TZipSession S(After);
      S.Rec.Head.Delete = ZipTrue;
      for (const std::string& L : C.Lines) S.Spec(L);
      EXPECT_EQ(S.Run(), int(choicetable::Taken(Z, C).size()));
      EXPECT_EQ(MessagesOf(S), "");
      EXPECT_EQ(choicetable::PeerView(Z.Work, Z.Archive, After), choicetable::KeptView(choicetable::Left(Z, C)));
    }
  });
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

// Adding a file whose name is one entry's real name (either of two case
// twins, one beside names beyond ANSI kept in code page 437 or in UTF-8)
// replaces that entry alone: every other entry keeps its stored name,
// flags, CRC and data, as Python's zipfile reads them.
TEST(ZipEng, AnAddedFileReplacesOnlyTheEntryOfItsRealName) {
  morvtest::TMissingPeers Missing;
  const std::string Root = TempDir();
  const std::string Was = GetCurrentDir();
  int Run = 0;
  choicetable::ForEachZip(Root, Missing, [&](const choicetable::TZipCase& Z) {
    for (const std::string& Name : choicetable::AddableNames(*Z.Set)) {
      SCOPED_TRACE("adding " + Name);
      std::string Said;
      ASSERT_TRUE(choicetable::MakeNewFile(Z.Work, Name, &Said)) << Said;
      const std::string After = Z.Work + "\\after" + std::to_string(++Run) + ".zip";
      WriteFile(After, ReadFile(Z.Archive));
      ASSERT_TRUE(SetCurrentDir(Z.Work + "\\new"));
      TZipSession S(After);
      S.Rec.Head.JunkDir = 0;
      S.Rec.Head.Recurse = 0xFFFF;
      S.Spec("*.*");
      EXPECT_EQ(S.Run(), 1);
      SetCurrentDir(Was);
      EXPECT_EQ(MessagesOf(S), "");
      EXPECT_EQ(choicetable::PeerView(Z.Work, Z.Archive, After), choicetable::KeptView(Z.Entries, {Name}));
    }
  });
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}
