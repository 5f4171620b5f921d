// UNZENG.DLL on its own: loaded by path, driven with hand-made records and a
// callback that records what the library reports.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/codecs/deflate.h"
#include "archive/core/arcutil.h"
#include "archive/core/bytes.h"
#include "archive/core/crc.h"
#include "archive/core/ziprecords.h"
#include "archive/core/zipcrypt.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/choicetable.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/support/testsupport.h"
#include "tests/support/zipcrypt_refuses.h"
#include "libs/zipengrecs.h"

using morvtest::HostPath;
using morvtest::ReadFile;
using morvtest::SharedPath;
using morvtest::TempDir;
using morvtest::WriteFile;

namespace {

std::string DllPath(const std::string& Variant) {
  return morvtest::LocalPath(std::string(MORV_BINARY_DIR) + "/" + Variant + "/UNZENG.DLL");
}

class TLibrary {
 public:
  explicit TLibrary(const std::string& Variant) : FHandle(LoadLibraryA(DllPath(Variant).c_str())) {}
  ~TLibrary() {
    if (FHandle) FreeLibrary(FHandle);
  }
  TLibrary(const TLibrary&) = delete;
  TLibrary& operator=(const TLibrary&) = delete;
  bool Loaded() const { return FHandle != nullptr; }
  template <class F>
  F Entry(const char* Name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(FHandle, Name)));
  }

 private:
  HMODULE FHandle;
};

struct TEvent {
  int32_t Action, Error, Size;
  std::string Text;
};

// One library call: the record, the texts it points to, and the events.
class TSession {
 public:
  explicit TSession(const std::string& Archive) : FArchive(Archive) {
    std::memset(&Rec, 0, sizeof Rec);
    Rec.Head.Caller = this;
    Rec.Head.Version = ZipRecordVersion;
    Rec.Head.Callback = &TSession::Callback;
    Rec.Head.Reserved40 = -1;
    Rec.Head.ZipFileName = FArchive.data();
    Rec.Seven = 7;
  }
  // Output to Size bytes of memory at Buffer instead of files.
  void ToMemory(uint8_t* Buffer, int32_t Size) {
    Rec.UseMemory = -1;
    Rec.Memory = Buffer;
    Rec.MemorySize = Size;
  }
  void Spec(const std::string& S) {
    FTexts.push_back(std::make_unique<std::string>(S));
    FSpecs.push_back(UnzFileData{});
    for (size_t i = 0; i < FSpecs.size(); i++) FSpecs[i].FileSpec = FTexts[i]->data();
    Rec.Specs = FSpecs.data();
    Rec.Head.ArgCount = int32_t(FSpecs.size());
  }
  void Password(const std::string& P) {
    FPassword = P;
    Rec.Head.Password = FPassword.data();
  }
  int32_t Run(const TLibrary& Lib) {
    auto Exec = Lib.Entry<ZipEngExecFunc>("UnzEngExec");
    EXPECT_NE(Exec, nullptr);
    return Exec ? Exec(&Rec) : -99;
  }
  std::vector<TEvent> Of(int32_t Action) const {
    std::vector<TEvent> R;
    for (const TEvent& E : Events)
      if (E.Action == Action) R.push_back(E);
    return R;
  }

  UnzipCmdRec Rec;
  std::vector<TEvent> Events;
  // May change the record's answer fields; returns the callback's result.
  std::function<int32_t(ZipCallbackRec&)> Answer;

 private:
  static int32_t ZIPENG_CALL Callback(ZipCallbackRec* R) {
    auto* S = static_cast<TSession*>(R->Caller);
    S->Events.push_back({R->ActionCode, R->ErrorCode, R->FileSize, std::string(R->Text, strnlen(R->Text, 512))});
    return S->Answer ? S->Answer(*R) : 0;
  }
  std::string FArchive;
  std::string FPassword;
  std::vector<std::unique_ptr<std::string>> FTexts;
  std::vector<UnzFileData> FSpecs;
};

uint32_t Crc(const void* P, size_t N) {
  uint32_t C = 0xFFFFFFFF;
  Crc32Block(P, N, C);
  return C ^ 0xFFFFFFFF;
}

struct TRaw {
  std::string Name, Data;
  uint32_t ExtAttr = 0x20;
  uint32_t StatedSize = 0xFFFFFFFF;  // unpacked size as the headers give it
  // A deflated entry: Data is the packed stream, Plain what it unpacks to.
  uint16_t Method = 0;
  std::string Plain = {};
  uint32_t CrcXor = 0;  // spoils the stored CRC
  uint16_t MadeBy = 0x0314;
  uint16_t Flags = 0;  // zgUtf8: the name is UTF-8
  std::string Extra = {};  // in both headers
};


TRaw Deflated(const std::string& Name, const std::string& Plain, uint32_t StatedSize = 0xFFFFFFFF) {
  const std::vector<uint8_t> P = DeflateBuffer(reinterpret_cast<const uint8_t*>(Plain.data()), Plain.size(), 6);
  return TRaw{Name, std::string(P.begin(), P.end()), 0x20, StatedSize, 8, Plain};
}

// A stored archive built by hand.
std::vector<uint8_t> MakeZip(const std::vector<TRaw>& Entries) {
  std::vector<uint8_t> Out, Dir;
  auto U16 = [](std::vector<uint8_t>& V, uint32_t X) { V.insert(V.end(), {uint8_t(X), uint8_t(X >> 8)}); };
  auto U32 = [&](std::vector<uint8_t>& V, uint32_t X) { U16(V, X), U16(V, X >> 16); };
  for (const TRaw& E : Entries) {
    const std::string& Plain = E.Method ? E.Plain : E.Data;
    uint32_t C = Crc(Plain.data(), Plain.size()) ^ E.CrcXor;
    uint32_t Size = uint32_t(E.Data.size());
    uint32_t Stated = E.StatedSize == 0xFFFFFFFF ? uint32_t(Plain.size()) : E.StatedSize;
    uint32_t Offset = uint32_t(Out.size());
    for (auto* V : {&Out, &Dir}) {
      bool Central = V == &Dir;
      U32(*V, Central ? 0x02014B50 : 0x04034B50);
      if (Central) U16(*V, E.MadeBy);
      for (uint32_t X : {E.Method ? 20u : 10u, uint32_t(E.Flags), uint32_t(E.Method), 0x6000u, 0x5A21u}) U16(*V, X);
      U32(*V, C);
      U32(*V, Size);
      U32(*V, Stated);
      U16(*V, uint32_t(E.Name.size()));
      U16(*V, uint32_t(E.Extra.size()));
      if (Central) {
        for (int i = 0; i < 3; i++) U16(*V, 0);
        U32(*V, E.ExtAttr);
        U32(*V, Offset);
      }
      V->insert(V->end(), E.Name.begin(), E.Name.end());
      V->insert(V->end(), E.Extra.begin(), E.Extra.end());
    }
    Out.insert(Out.end(), E.Data.begin(), E.Data.end());
  }
  uint32_t DirOffset = uint32_t(Out.size());
  Out.insert(Out.end(), Dir.begin(), Dir.end());
  U32(Out, 0x06054B50);
  U32(Out, 0);
  U16(Out, uint32_t(Entries.size()));
  U16(Out, uint32_t(Entries.size()));
  U32(Out, uint32_t(Dir.size()));
  U32(Out, DirOffset);
  U16(Out, 0);
  return Out;
}

// The DLL writes into the current folder; each test gets its own.
class UnzEngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = TempDir();
    OldDir = GetCurrentDir();
    CreateDir(Dir + "\\out");
    ASSERT_TRUE(SetCurrentDir(Dir + "\\out"));
    ASSERT_TRUE(Lib.Loaded());
  }
  void TearDown() override { SetCurrentDir(OldDir); }
  std::string Archive(const std::string& Name, const std::vector<TRaw>& Entries) {
    std::string P = Dir + "\\" + Name;
    WriteFile(P, MakeZip(Entries));
    return P;
  }

  std::string Dir, OldDir;
  TLibrary Lib{"unzeng"};
};

TEST(UnzEngExports, VersionsAndNames) {
  TLibrary Cur("unzeng"), Old("unzeng-old"), Decorated("unzeng-decorated");
  ASSERT_TRUE(Cur.Loaded() && Old.Loaded() && Decorated.Loaded());
  EXPECT_EQ(Cur.Entry<ZipEngVersionFunc>("GetUnzEngVersion")(), 160);
  EXPECT_EQ(Old.Entry<ZipEngVersionFunc>("GetUnzEngVersion")(), 151);
  EXPECT_EQ(Decorated.Entry<ZipEngExecFunc>("UnzEngExec"), nullptr);
  EXPECT_EQ(Decorated.Entry<ZipEngVersionFunc>("GetUnzEngVersion"), nullptr);
  EXPECT_NE(Decorated.Entry<ZipEngExecFunc>("UnzEngExec@4"), nullptr);
  EXPECT_EQ(Cur.Entry<ZipEngExecFunc>("UnzEngExec")(nullptr), 0);
}

TEST_F(UnzEngTest, ReportsInOrderAndWritesFiles) {
  std::string A = Archive("a.zip", {{"one.txt", "first"}, {"dir/", "", 0x10}, {"dir/two.txt", std::string(100000, 'z')}});
  TSession S(A);
  S.Rec.Head.DirNames = -1;
  EXPECT_EQ(S.Run(Lib), 2);
  std::vector<int32_t> Actions;
  for (const TEvent& E : S.Events)
    if (Actions.empty() || Actions.back() != E.Action) Actions.push_back(E.Action);
  EXPECT_EQ(Actions, std::vector<int32_t>({cbTotalFiles, cbTotalSize, cbNewFile, cbProgress, cbNewFile, cbProgress,
                                           cbEndBatch}));
  EXPECT_EQ(S.Of(cbTotalFiles)[0].Size, 2);
  EXPECT_EQ(S.Of(cbTotalSize)[0].Size, 100005);
  EXPECT_EQ(S.Of(cbNewFile)[1].Text, "dir\\two.txt");
  EXPECT_EQ(S.Of(cbNewFile)[1].Size, 100000);
  int64_t Bytes = 0;
  for (const TEvent& E : S.Of(cbProgress)) Bytes += E.Size;
  EXPECT_EQ(Bytes, 100005);
  EXPECT_EQ(ReadFile(Dir + "\\out\\dir\\two.txt").size(), 100000u);
  EXPECT_EQ(FileAge(Dir + "\\out\\one.txt"), 0x5A216000);
}

TEST_F(UnzEngTest, AttributesAreRestored) {
  std::string A = Archive("a.zip", {{"ro.txt", "read only", 0x21}, {"hidden.txt", "hidden", 0x22}});
  TSession S(A);
  EXPECT_EQ(S.Run(Lib), 2);
  EXPECT_EQ(FileGetAttr(Dir + "\\out\\ro.txt") & (faReadOnly | faHidden), faReadOnly);
  EXPECT_EQ(FileGetAttr(Dir + "\\out\\hidden.txt") & (faReadOnly | faHidden), faHidden);

  // A read-only file is kept also when overwriting was allowed: its entry
  // fails, saying why, and nothing is left beside it.
  ASSERT_EQ(FileSetAttr(Dir + "\\out\\ro.txt", 0), 0);
  morvtest::WriteFile(Dir + "\\out\\ro.txt", std::string("old"));
  ASSERT_EQ(FileSetAttr(Dir + "\\out\\ro.txt", faReadOnly), 0);
  TSession Again(A);
  Again.Rec.Head.Overwrite = -1;
  EXPECT_EQ(Again.Run(Lib), 1);
  bool Said = false;
  for (const TEvent& E : Again.Of(cbMessage)) Said = Said || E.Text.find("File is read-only") != std::string::npos;
  EXPECT_TRUE(Said);
  EXPECT_TRUE(FileGetAttr(Dir + "\\out\\ro.txt") & faReadOnly);
  FileSetAttr(Dir + "\\out\\ro.txt", 0);
  EXPECT_EQ(ReadFile(Dir + "\\out\\ro.txt"), std::vector<uint8_t>({'o', 'l', 'd'}));
  TSearchRec F;
  int Files = 0;
  for (int R = FindFirst(Dir + "\\out\\*", faAnyFile, F); R == 0; R = FindNext(F))
    Files += (F.Attr & faDirectory) ? 0 : 1;
  FindClose(F);
  EXPECT_EQ(Files, 2);
}

TEST_F(UnzEngTest, TestModeOnOlderMethods) {
  struct {
    const char* File;
    int Files;
  } Cases[] = {
      {"fixtures/zip/oldunzip/example-i.zip", 1},        {"fixtures/zip/oldunzip/example-r.zip", 1},
      {"fixtures/zip/oldunzip/example-s.zip", 1},        {"fixtures/zip/sharpcompress/Zip.shrink.zip", 3},
      {"fixtures/zip/sharpcompress/Zip.implode.zip", 3}, {"fixtures/zip/sharpcompress/Zip.reduce1.zip", 3},
      {"fixtures/zip/sharpcompress/Zip.reduce2.zip", 3}, {"fixtures/zip/sharpcompress/Zip.reduce3.zip", 3},
      {"fixtures/zip/sharpcompress/Zip.reduce4.zip", 3},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    TSession S(SharedPath(C.File));
    S.Rec.Head.Test = -1;
    EXPECT_EQ(S.Run(Lib), C.Files);
    EXPECT_TRUE(S.Of(cbCRCError).empty());
    EXPECT_TRUE(S.Of(cbMessage).empty()) << S.Of(cbMessage)[0].Text;
  }
  TSearchRec F;
  EXPECT_NE(FindFirst(Dir + "\\out\\*.*", faAnyFile & ~faDirectory, F), 0) << "test mode wrote " << F.Name;
  FindClose(F);
}

TEST_F(UnzEngTest, OlderMethodsExtractWithTheirCrc) {
  for (const char* File : {"fixtures/zip/oldunzip/example-i.zip", "fixtures/zip/oldunzip/example-r.zip", "fixtures/zip/oldunzip/example-s.zip"}) {
    TSession S(SharedPath(File));
    EXPECT_EQ(S.Run(Lib), 1) << File;
  }
  for (const char* Name : {"I.BIN", "R.BIN", "S.BIN"}) {
    std::vector<uint8_t> D = ReadFile(Dir + "\\out\\" + Name);
    EXPECT_EQ(D.size(), 2048u) << Name;
    EXPECT_EQ(Crc(D.data(), D.size()), 0x8314ddd9u) << Name;
  }
}

TEST_F(UnzEngTest, UnsupportedMethodSkipsTheEntry) {
  TSession S(SharedPath("fixtures/zip/sharpcompress/Zip.deflate64.zip"));
  S.Rec.Head.Test = -1;
  EXPECT_EQ(S.Run(Lib), 0);
  ASSERT_EQ(S.Of(cbSkipped).size(), 3u);
  EXPECT_EQ(S.Of(cbSkipped)[0].Size, stBadEntry);
  EXPECT_EQ(S.Of(cbMessage).size(), 3u);
}

TEST_F(UnzEngTest, TraditionalEncryptionFixture) {
  TSession S(SharedPath("fixtures/zip/sharpcompress/zipcrypto.zip"));
  S.Password("test");
  EXPECT_EQ(S.Run(Lib), 8);
  EXPECT_EQ(ReadFile(Dir + "\\out\\quick.txt").size(), 6u);
  EXPECT_TRUE(S.Of(cbPassword).empty());
}

TEST_F(UnzEngTest, MemoryModeChecksTheBuffer) {
  std::string Data(5000, 'm');
  for (size_t i = 0; i < Data.size(); i += 7) Data[i] = char('a' + i % 26);
  std::string A = Archive("a.zip", {{"dir/data.bin", Data}, {"liar.bin", std::string(900, 'L'), 0x20, 100}});

  std::vector<uint8_t> Buf(Data.size() + 64, 0xEE);
  TSession Exact(A);
  Exact.Spec("dir\\data.bin");
  Exact.ToMemory(Buf.data(), int32_t(Data.size()));
  EXPECT_EQ(Exact.Run(Lib), 1);
  EXPECT_EQ(std::string(Buf.begin(), Buf.begin() + long(Data.size())), Data);
  EXPECT_EQ(Buf[Data.size()], 0xEE);
  EXPECT_FALSE(FileExists(Dir + "\\out\\data.bin"));

  TSession Small(A);
  Small.Spec("dir\\data.bin");
  Small.ToMemory(Buf.data(), int32_t(Data.size() - 1));
  EXPECT_EQ(Small.Run(Lib), 0);
  ASSERT_EQ(Small.Of(cbMessage).size(), 1u);
  EXPECT_EQ(Small.Of(cbMessage)[0].Error, ueMemory);

  // An entry whose data is longer than its stated size never runs past the
  // buffer sized from that statement.
  std::fill(Buf.begin(), Buf.end(), 0xEE);
  TSession Liar(A);
  Liar.Spec("liar.bin");
  Liar.ToMemory(Buf.data(), 100);
  EXPECT_EQ(Liar.Run(Lib), 0);
  EXPECT_EQ(Buf[100], 0xEE);
  EXPECT_FALSE(Liar.Of(cbMessage).empty());
}

// Deflated entries are inflated straight into the caller's memory: the
// output is whole, nothing lands past it, and data that outgrows its stated
// size stops at the buffer's end with a message.
TEST_F(UnzEngTest, MemoryModeInflatesIntoTheBufferAndNoFurther) {
  std::string Data;
  for (int i = 0; Data.size() < 70000; ++i) Data += "line " + std::to_string(i * 7919 % 1000) + "\n";
  const std::string Long(9000, 'L');
  std::string A = Archive("d.zip", {Deflated("data.txt", Data), Deflated("long.bin", Long, 3000)});

  std::vector<uint8_t> Buf(Data.size() + 64, 0xEE);
  TSession Whole(A);
  Whole.Spec("data.txt");
  Whole.ToMemory(Buf.data(), int32_t(Data.size()));
  EXPECT_EQ(Whole.Run(Lib), 1);
  EXPECT_EQ(std::string(Buf.begin(), Buf.begin() + long(Data.size())), Data);
  EXPECT_EQ(Buf[Data.size()], 0xEE);

  std::fill(Buf.begin(), Buf.end(), 0xEE);
  TSession Liar(A);
  Liar.Spec("long.bin");
  Liar.ToMemory(Buf.data(), 3000);
  EXPECT_EQ(Liar.Run(Lib), 0);
  EXPECT_EQ(Buf[3000], 0xEE);
  EXPECT_FALSE(Liar.Of(cbMessage).empty());
}

// The output folder is a tmpfs of 8 KB, where the write of a larger file
// fails for want of space: said in these words, and no partial file stays.
// (A link to /dev/full no longer fails: an existing target is replaced by a
// file written beside it.) Mounting needs root; the host does it.
TEST_F(UnzEngTest, WriteFailureIsReportedInTheseWords) {
  CreateDir(Dir + "\\out\\small");
  const std::string Small = HostPath(Dir + "\\out\\small");
  if (morvtest::RunPeer("mount -t tmpfs -o size=8k tmpfs " + Small + " 2>/dev/null") != 0)
    GTEST_SKIP() << "no tmpfs mount here";
  struct TUnmount {
    std::string Path;
    ~TUnmount() { morvtest::RunPeer("umount " + Path); }
  } Unmount{Small};
  std::string A = Archive("a.zip", {{"small/full.bin", std::string(200000, 'f')}, {"fine.txt", "fine"}});
  TSession S(A);
  S.Rec.Head.Overwrite = -1;
  S.Rec.Head.DirNames = -1;
  EXPECT_EQ(S.Run(Lib), 1);
  std::vector<TEvent> M = S.Of(cbMessage);
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(M[0].Text, "Error writing to a file");
  EXPECT_EQ(M[0].Error, ueDisk);
  EXPECT_EQ(ReadFile(Dir + "\\out\\fine.txt").size(), 4u);
  std::string Left;
  morvtest::RunPeer("ls -A " + Small, &Left);
  EXPECT_EQ(Left, "");
}

TEST_F(UnzEngTest, CallbackMinusOneStops) {
  std::string A = Archive("a.zip", {{"a.txt", std::string(70000, 'a')}, {"b.txt", "b"}, {"c.txt", "c"}});
  // Stopped while the first file is written: nothing half-written stays.
  TSession Mid(A);
  Mid.Answer = [](ZipCallbackRec& R) { return R.ActionCode == cbProgress ? -1 : 0; };
  EXPECT_EQ(Mid.Run(Lib), 0);
  EXPECT_FALSE(FileExists(Dir + "\\out\\a.txt"));
  EXPECT_EQ(Mid.Events.back().Action, cbProgress);

  TSession Second(A);
  int Started = 0;
  Second.Answer = [&](ZipCallbackRec& R) { return R.ActionCode == cbNewFile && ++Started == 2 ? -1 : 0; };
  EXPECT_EQ(Second.Run(Lib), 1);
  EXPECT_EQ(Second.Events.back().Action, cbNewFile);
  EXPECT_TRUE(FileExists(Dir + "\\out\\a.txt"));
  EXPECT_FALSE(FileExists(Dir + "\\out\\b.txt"));
}

TEST_F(UnzEngTest, PasswordRequestsFollowTheCount) {
  std::string Host = HostPath(Dir);
  bool WrongFails = false;
  for (int Try = 0; Try < 20 && !WrongFails; ++Try) {
    ASSERT_EQ(morvtest::RunPeer("cd " + Host + " && rm -f e.zip && printf secret > s.txt && printf open > o.txt && "
                                "zip -q -P pw e.zip s.txt && zip -q e.zip o.txt"),
              0);
    WrongFails = morvtest::EveryEntryRefuses(Dir + "\\e.zip", {"bad"});
  }
  ASSERT_TRUE(WrongFails);
  TSession S(Dir + "\\e.zip");
  S.Rec.PasswordReqCount = 3;
  S.Answer = [&](ZipCallbackRec& R) {
    if (R.ActionCode == cbPassword) {
      std::strcpy(R.Text, "bad");
      R.ErrorCode = 1;
    }
    return 0;
  };
  EXPECT_EQ(S.Run(Lib), 1);
  std::vector<TEvent> P = S.Of(cbPassword);
  ASSERT_EQ(P.size(), 3u);
  EXPECT_EQ(P[0].Size, 2);
  EXPECT_EQ(P[1].Size, 1);
  EXPECT_EQ(P[0].Text, "s.txt");
  ASSERT_EQ(S.Of(cbSkipped).size(), 1u);
  EXPECT_EQ(S.Of(cbSkipped)[0].Size, stBadPassword);

  // Giving up (field 20 = 0) ends the requests for that file at once.
  TSession GiveUp(Dir + "\\e.zip");
  GiveUp.Rec.PasswordReqCount = 3;
  GiveUp.Rec.Head.Overwrite = -1;
  EXPECT_EQ(GiveUp.Run(Lib), 1);
  EXPECT_EQ(GiveUp.Of(cbPassword).size(), 1u);

  // An old library asks once and reads no count.
  TLibrary Old("unzeng-old");
  UnzipCmdRecLong L{};
  L.Head = S.Rec.Head;
  L.Head.Overwrite = -1;
  L.Seven = 7;
  int Asked = 0;
  TSession Dummy(Dir + "\\e.zip");
  Dummy.Answer = [&](ZipCallbackRec& R) {
    if (R.ActionCode == cbPassword) {
      Asked++;
      std::strcpy(R.Text, "pw");
      R.ErrorCode = 1;
    }
    return 0;
  };
  L.Head.Caller = &Dummy;
  EXPECT_EQ(Old.Entry<ZipEngExecFunc>("UnzEngExec")(&L), 2);
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(ReadFile(Dir + "\\out\\s.txt").size(), 6u);
}

}  // namespace

// Names that would open a device, or are deeper than the system can create,
// are skipped as unsafe; the run goes on.
TEST_F(UnzEngTest, DeviceAndDeepNamesAreSkipped) {
  std::string Deep;
  for (int i = 0; i < 16000; i++) Deep += "a/";
  std::string A = Archive("a.zip", {{"CON", "c"}, {"sub/nul.txt", "n"}, {"com1.log", "1"}, {Deep + "f.txt", "deep"},
                                    {"fine.txt", "fine"}});
  TSession S(A);
  S.Rec.Head.DirNames = -1;
  EXPECT_EQ(S.Run(Lib), 1);
  std::vector<TEvent> Skipped = S.Of(cbSkipped);
  ASSERT_EQ(Skipped.size(), 4u);
  for (const TEvent& E : Skipped) EXPECT_EQ(E.Size, stUnsafeName) << E.Text.substr(0, 40);
  EXPECT_EQ(ReadFile(Dir + "\\out\\fine.txt").size(), 4u);
  EXPECT_FALSE(DirectoryExists(Dir + "\\out\\a"));
}

// Entries that share one local header (a small stream expanded many times)
// are skipped as damaged; an entry of its own is extracted.
TEST_F(UnzEngTest, OverlappingEntriesAreSkipped) {
  std::vector<uint8_t> Z = MakeZip({{"one.txt", "shared"}, {"two.txt", "shared"}, {"own.txt", "own"}});
  // Point the second central header at the first local header.
  const size_t End = Z.size() - 22;
  const size_t Central = Z[End + 16] | Z[End + 17] << 8 | Z[End + 18] << 16 | size_t(Z[End + 19]) << 24;
  const size_t Second = Central + 46 + 7 + 42;
  std::fill(Z.begin() + long(Second), Z.begin() + long(Second + 4), 0);
  WriteFile(Dir + "\\over.zip", Z);
  TSession S(Dir + "\\over.zip");
  EXPECT_EQ(S.Run(Lib), 1);
  std::vector<TEvent> Skipped = S.Of(cbSkipped);
  ASSERT_EQ(Skipped.size(), 2u);
  for (const TEvent& E : Skipped) EXPECT_EQ(E.Size, stBadEntry) << E.Text;
  EXPECT_EQ(ReadFile(Dir + "\\out\\own.txt").size(), 3u);
  EXPECT_FALSE(FileExists(Dir + "\\out\\one.txt"));
}

namespace {

std::wstring Wide(const std::string& S, UINT CodePage) {
  const int N = MultiByteToWideChar(CodePage, 0, S.data(), int(S.size()), nullptr, 0);
  std::wstring W(size_t(N > 0 ? N : 0), L'\0');
  if (N > 0) MultiByteToWideChar(CodePage, 0, S.data(), int(S.size()), W.data(), N);
  return W;
}

// The file at the ANSI folder Dir and the UTF-8 name Name, read through the
// wide calls; "missing" when it is not there.
std::string ReadWide(const std::string& Dir, const std::string& Name) {
  const std::wstring Path = Wide(Dir + "\\", CP_ACP) + Wide(Name, CP_UTF8);
  HANDLE H = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (H == INVALID_HANDLE_VALUE) return "missing";
  std::string Data(1 << 16, '\0');
  DWORD Got = 0;
  ReadFile(H, Data.data(), DWORD(Data.size()), &Got, nullptr);
  CloseHandle(H);
  Data.resize(Got);
  return Data;
}

// The names in Dir (UTF-8), folders with a trailing "\\".
std::vector<std::string> NamesIn(const std::string& Dir) {
  std::vector<std::string> Names;
  WIN32_FIND_DATAW F;
  HANDLE H = FindFirstFileW((Wide(Dir, CP_ACP) + L"\\*").c_str(), &F);
  if (H == INVALID_HANDLE_VALUE) return Names;
  do {
    const std::wstring N = F.cFileName;
    if (N == L"." || N == L"..") continue;
    const int M = WideCharToMultiByte(CP_UTF8, 0, N.data(), int(N.size()), nullptr, 0, nullptr, nullptr);
    std::string U(size_t(M), '\0');
    WideCharToMultiByte(CP_UTF8, 0, N.data(), int(N.size()), U.data(), M, nullptr, nullptr);
    Names.push_back(U + ((F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "\\" : ""));
  } while (FindNextFileW(H, &F));
  FindClose(H);
  std::sort(Names.begin(), Names.end());
  return Names;
}

}  // namespace

// Overwriting is on, and entries fail: a wrong CRC (also when the caller
// asks to keep such a file), data cut short, data that cannot be inflated,
// a wrong password. The files already there stay as they were and nothing
// else is left behind; a sound entry still comes out, and a damaged entry
// the caller keeps stays only where no file was.
TEST_F(UnzEngTest, ExistingFilesSurviveFailingEntries) {
  TRaw BadData = Deflated("bad.bin", std::string(5000, 'b'));
  BadData.Data[0] = char(0x07);  // a final block of the reserved type
  TRaw BadCrc{"crc.txt", "crc data"};
  BadCrc.CrcXor = 1;
  TRaw NewBadCrc{"newcrc.txt", "kept data"};
  NewBadCrc.CrcXor = 1;
  const std::string A = Archive("f.zip", {BadData, BadCrc, {"cut.txt", "short", 0x20, 400}, NewBadCrc, {"new.txt", "new"}});
  bool WrongFails = false;
  for (int Try = 0; Try < 20 && !WrongFails; ++Try) {
    ASSERT_EQ(morvtest::RunPeer("cd " + HostPath(Dir) + " && rm -f e.zip && printf secret > s.txt && zip -q -P pw e.zip s.txt"),
              0);
    WrongFails = morvtest::EveryEntryRefuses(Dir + "\\e.zip", {"wrong"});
  }
  ASSERT_TRUE(WrongFails);
  const std::string Out = Dir + "\\out";
  for (const char* Name : {"bad.bin", "crc.txt", "cut.txt", "s.txt"}) WriteFile(Out + "\\" + Name, std::string("old ") + Name);

  for (bool KeepCrcErrors : {false, true}) {
    SCOPED_TRACE(KeepCrcErrors);
    TSession S(A);
    S.Rec.Head.Overwrite = -1;
    S.Answer = [&](ZipCallbackRec& R) {
      if (R.ActionCode == cbCRCError) R.ErrorCode = KeepCrcErrors ? 1 : 0;
      return 0;
    };
    EXPECT_EQ(S.Run(Lib), 1);
    EXPECT_EQ(S.Of(cbCRCError).size(), 2u);
    EXPECT_EQ(S.Of(cbMessage).size(), 2u) << "bad data and cut data";
    TSession P(Dir + "\\e.zip");
    P.Rec.Head.Overwrite = -1;
    P.Password("wrong");
    EXPECT_EQ(P.Run(Lib), 0);
    ASSERT_EQ(P.Of(cbSkipped).size(), 1u);
    EXPECT_EQ(P.Of(cbSkipped)[0].Size, stBadPassword);

    for (const char* Name : {"bad.bin", "crc.txt", "cut.txt", "s.txt"})
      EXPECT_EQ(ReadWide(Out, Name), std::string("old ") + Name) << Name;
    EXPECT_EQ(ReadWide(Out, "new.txt"), "new");
    std::vector<std::string> Want = {"bad.bin", "crc.txt", "cut.txt", "new.txt", "s.txt"};
    if (KeepCrcErrors) Want.insert(Want.begin() + 4, "newcrc.txt");
    EXPECT_EQ(NamesIn(Out), Want);
    DeleteFile(Out + "\\new.txt");
  }
}

// Where an existing file means a question, a new file is made at once and
// that tells nothing was there: an old file still brings the question (with
// its age), and an entry given up before it was written, refused or stopped
// at its start, leaves nothing behind.
TEST_F(UnzEngTest, OldFilesAskAndEntriesGivenUpLeaveNothing) {
  TRaw Unknown{"unknown.txt", "not decodable"};
  Unknown.Method = 12;
  const std::string A = Archive("q.zip", {{"old.txt", "new data"}, {"new.txt", "new"}, Unknown, {"stop.txt", "s"}});
  const std::string Out = Dir + "\\out";
  for (const bool Replace : {false, true}) {
    SCOPED_TRACE(Replace);
    WriteFile(Out + "\\old.txt", std::string("old"));
    ASSERT_EQ(FileSetDate(Out + "\\old.txt", 0x4A210000), 0);
    TSession S(A);
    S.Answer = [&](ZipCallbackRec& R) {
      if (R.ActionCode == cbOverwrite) R.FileSize = Replace ? 1 : 0;
      return R.ActionCode == cbNewFile && std::string(R.Text) == "stop.txt" ? -1 : 0;
    };
    EXPECT_EQ(S.Run(Lib), Replace ? 2 : 1);
    ASSERT_EQ(S.Of(cbOverwrite).size(), 1u);
    EXPECT_EQ(S.Of(cbOverwrite)[0].Text, "old.txt");
    EXPECT_EQ(S.Of(cbOverwrite)[0].Error, 1) << "the old file is older than the entry";
    EXPECT_EQ(ReadWide(Out, "old.txt"), Replace ? "new data" : "old");
    EXPECT_EQ(ReadWide(Out, "new.txt"), "new");
    EXPECT_EQ(NamesIn(Out), (std::vector<std::string>{"new.txt", "old.txt"}));
    DeleteFile(Out + "\\new.txt");
  }
}

// Names that the ANSI code page cannot hold are written under their real
// names, folders too. Two names that the system takes as one file (Cyrillic
// capitals and small letters) never write one file twice: the second entry
// is refused and said so.
TEST_F(UnzEngTest, UnicodeNamesAreWrittenUnderTheirRealNames) {
  const std::string Out = Dir + "\\out";
  TSession Jp(SharedPath("fixtures/zip/libarchive/test_read_format_zip_filename_utf8_jp.zip"));
  Jp.Rec.Head.DirNames = -1;
  EXPECT_EQ(Jp.Run(Lib), 2);
  EXPECT_TRUE(Jp.Of(cbMessage).empty());
  const std::string Folder = "\xE8\xA1\xA8\xE3\x81\xA0\xE3\x82\x88";  // 表だよ
  EXPECT_EQ(NamesIn(Out), std::vector<std::string>{Folder + "\\"});
  const std::string First = ReadWide(Out, Folder + "\\\xE4\xB8\x80\xE8\xA6\xA7\xE8\xA1\xA8.txt");  // 一覧表
  const std::string Second = ReadWide(Out, Folder + "\\\xE6\xBC\xA2\xE5\xAD\x97.txt");            // 漢字
  EXPECT_EQ(Crc(First.data(), First.size()), 0xf7d18982u);
  EXPECT_EQ(Crc(Second.data(), Second.size()), 0x426f9ddcu);
  // The names the callback shows stay in ANSI.
  ASSERT_EQ(Jp.Of(cbNewFile).size(), 2u);
  EXPECT_EQ(Jp.Of(cbNewFile)[1].Text, "___\\__.txt");

  TSession Ru(SharedPath("fixtures/zip/libarchive/test_read_format_zip_filename_utf8_ru.zip"));
  Ru.Rec.Head.Overwrite = -1;
  EXPECT_EQ(Ru.Run(Lib), 1);
  ASSERT_EQ(Ru.Of(cbSkipped).size(), 1u);
  EXPECT_EQ(Ru.Of(cbSkipped)[0].Size, stFileExists);
  EXPECT_EQ(Ru.Of(cbMessage).size(), 1u);
  const std::string Upper = "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2";  // ПРИВЕТ
  const std::string Data = ReadWide(Out, Upper);
  EXPECT_EQ(Crc(Data.data(), Data.size()), 0x1481e1ccu);
  EXPECT_EQ(NamesIn(Out), (std::vector<std::string>{Upper, Folder + "\\"}));

  // A second run asks nothing and replaces it: only one run's own files are
  // protected.
  TSession Again(SharedPath("fixtures/zip/libarchive/test_read_format_zip_filename_utf8_ru.zip"));
  Again.Rec.Head.Overwrite = -1;
  EXPECT_EQ(Again.Run(Lib), 1);
}

// Names of a DOS host, in the OEM code page, whose characters ANSI lacks
// are written under their real ones: "a\xC9.txt" and "a\xBB.txt" (box
// corners, both "a+.txt" in ANSI) are two files, and alpha stays alpha.
TEST_F(UnzEngTest, OemNamesAreWrittenUnderTheirRealCharacters) {
  ASSERT_EQ(GetOEMCP(), 437u);
  const std::string Out = Dir + "\\out";
  std::vector<TRaw> Entries = {{"a\xC9.txt", "corner"}, {"a\xBB.txt", "other corner"},
                               {"\xE0\xE1.txt", "alpha"},  {"d\xC9/in.txt", "below"},
                               {"caf\x82.txt", "cafe"}};
  for (TRaw& E : Entries) E.MadeBy = 0x0014;
  TSession S(Archive("oem.zip", Entries));
  S.Rec.Head.DirNames = -1;
  S.Rec.Head.Overwrite = -1;
  EXPECT_EQ(S.Run(Lib), 5);
  EXPECT_TRUE(S.Of(cbMessage).empty()) << S.Of(cbMessage)[0].Text;
  const std::string Corner = "a\xE2\x95\x94.txt", Other = "a\xE2\x95\x97.txt", Alpha = "\xCE\xB1\xC3\x9F.txt";
  const std::string Folder = "d\xE2\x95\x94";
  EXPECT_EQ(NamesIn(Out), (std::vector<std::string>{Corner, Other, "caf\xC3\xA9.txt", Folder + "\\", Alpha}));
  EXPECT_EQ(ReadWide(Out, Corner), "corner");
  EXPECT_EQ(ReadWide(Out, Other), "other corner");
  EXPECT_EQ(ReadWide(Out, Alpha), "alpha");
  EXPECT_EQ(ReadWide(Out, Folder + "\\in.txt"), "below");
  EXPECT_EQ(ReadWide(Out, "caf\xC3\xA9.txt"), "cafe");
  // The names the callback shows stay in ANSI.
  ASSERT_EQ(S.Of(cbNewFile).size(), 5u);
  EXPECT_EQ(S.Of(cbNewFile)[2].Text, "a\xDF.txt");
}

// Entries whose names leave nothing to write ("", "/", "./.") are reported
// as invalid names, with or without folder names, never passed over
// without a word; the others go on.
TEST_F(UnzEngTest, NamesThatNameNothingAreReported) {
  for (const bool DirNames : {true, false}) {
    SCOPED_TRACE(DirNames);
    TSession S(Archive("nothing.zip", {{"", "empty name"}, {"/", "", 0x10}, {"./.", ""}, {"ok.txt", "ok"}}));
    S.Rec.Head.DirNames = DirNames ? -1 : 0;
    S.Rec.Head.Overwrite = -1;
    EXPECT_EQ(S.Run(Lib), 1);
    ASSERT_EQ(S.Of(cbSkipped).size(), 3u);
    for (const TEvent& E : S.Of(cbSkipped)) EXPECT_EQ(E.Size, stUnsafeName);
    ASSERT_EQ(S.Of(cbMessage).size(), 3u);
    for (const TEvent& E : S.Of(cbMessage)) EXPECT_EQ(E.Text.rfind("Invalid file name", 0), 0u) << E.Text;
    EXPECT_EQ(ReadWide(Dir + "\\out", "ok.txt"), "ok");
    EXPECT_EQ(NamesIn(Dir + "\\out"), std::vector<std::string>{"ok.txt"});
  }
}

// Names the system opens as one file ("./x.txt" and "x.txt", trailing dots
// and blanks, a long name and its short alias) are one file for the run: the
// later entry is refused and said so, and the first one's file stays.
TEST_F(UnzEngTest, NamesTheSystemTakesAsOneFileAreWrittenOnce) {
  const std::string Alias = morvtest::ShortAliasOf("longfilename.txt");
  ASSERT_FALSE(Alias.empty());
  const std::pair<std::string, std::string> Pairs[] = {{"x.txt", "./x.txt"},   {"dot.txt", "dot.txt."},
                                                       {"spc.txt", "spc.txt "}, {"ds.txt", "ds.txt. . ."},
                                                       {"d/y.txt", "d/./y.txt."}, {"longfilename.txt", Alias}};
  std::vector<std::string> Want;
  for (const auto& [First, Second] : Pairs) {
    SCOPED_TRACE(Second);
    TSession S(Archive("twice.zip", {{First, "first"}, {Second, "second"}}));
    S.Rec.Head.DirNames = -1;
    S.Rec.Head.Overwrite = -1;
    EXPECT_EQ(S.Run(Lib), 1);
    ASSERT_EQ(S.Of(cbSkipped).size(), 1u);
    EXPECT_EQ(S.Of(cbSkipped)[0].Size, stFileExists);
    EXPECT_EQ(S.Of(cbMessage).size(), 1u);
    std::string Path = Dir + "\\out\\" + First;
    std::replace(Path.begin(), Path.end(), '/', '\\');
    const std::vector<uint8_t> Data = ReadFile(Path);
    EXPECT_EQ(std::string(Data.begin(), Data.end()), "first");
    Want.push_back(First.substr(0, First.find('/')) + (First.find('/') != std::string::npos ? "\\" : ""));
  }
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(NamesIn(Dir + "\\out"), Want);
}

// A folder's short alias on the way names the same file as its long name:
// of "longfoldername/good0.txt", "<alias>/x" and "longfoldername/x" (or the
// last two the other way round) the second writes x and the third is
// refused, whether x goes under its ANSI name or its real characters.
TEST_F(UnzEngTest, AFoldersShortAliasNamesTheSameFile) {
  const std::string Alias = morvtest::ShortAliasOf("longfoldername");
  ASSERT_FALSE(Alias.empty());
  // x.txt, and an OEM name whose real characters ANSI lacks (a\u2554.txt).
  const std::pair<std::string, std::string> Xs[] = {{"x.txt", "x.txt"}, {"a\xC9.txt", "a\xE2\x95\x94.txt"}};
  int Row = 0;
  for (const auto& [Stored, Real] : Xs) {
    for (const bool AliasFirst : {true, false}) {
      SCOPED_TRACE(Real + (AliasFirst ? ", alias first" : ", long name first"));
      const std::string Out = Dir + "\\alias" + std::to_string(++Row);
      CreateDir(Out);
      ASSERT_TRUE(SetCurrentDir(Out));
      const std::string Long = "longfoldername/" + Stored, Short = Alias + "/" + Stored;
      std::vector<TRaw> Entries = {{"longfoldername/good0.txt", "good0"},
                                   {AliasFirst ? Short : Long, "second"},
                                   {AliasFirst ? Long : Short, "third"}};
      for (TRaw& E : Entries) E.MadeBy = 0x0014;
      TSession S(Archive("alias.zip", Entries));
      S.Rec.Head.DirNames = -1;
      S.Rec.Head.Overwrite = -1;
      EXPECT_EQ(S.Run(Lib), 2);
      ASSERT_EQ(S.Of(cbSkipped).size(), 1u);
      EXPECT_EQ(S.Of(cbSkipped)[0].Size, stFileExists);
      EXPECT_EQ(NamesIn(Out), std::vector<std::string>{"longfoldername\\"});
      std::vector<std::string> Want = {Real, "good0.txt"};
      std::sort(Want.begin(), Want.end());
      EXPECT_EQ(NamesIn(Out + "\\longfoldername"), Want);
      EXPECT_EQ(ReadWide(Out + "\\longfoldername", Real), "second");
    }
  }
}

// A read-only file is kept also when its entry's name goes out under its
// real characters (an OEM name beyond ANSI, a UTF-8 name): the entry fails
// saying why, the file stays as it was, the next entry goes on.
TEST_F(UnzEngTest, ReadOnlyFileOfTheRealNameIsKept) {
  const std::string Out = Dir + "\\out";
  struct TCase {
    TRaw Entry;
    std::string Real;
  };
  TCase Cases[] = {{{"a\xC9.txt", "new"}, "a\xE2\x95\x94.txt"},
                   {{"\xD0\x9F\xD0\xA0\xD0\x98.txt", "new"}, "\xD0\x9F\xD0\xA0\xD0\x98.txt"}};
  Cases[0].Entry.MadeBy = 0x0014;
  Cases[1].Entry.Flags = zgUtf8;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Real);
    const std::wstring Path = Wide(Out + "\\", CP_ACP) + Wide(C.Real, CP_UTF8);
    HANDLE H = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(H, INVALID_HANDLE_VALUE);
    DWORD Put = 0;
    WriteFile(H, "old", 3, &Put, nullptr);
    CloseHandle(H);
    ASSERT_TRUE(SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_READONLY));
    TSession S(Archive("ro.zip", {C.Entry, {"next.txt", "next"}}));
    S.Rec.Head.Overwrite = -1;
    EXPECT_EQ(S.Run(Lib), 1);
    bool Said = false;
    for (const TEvent& E : S.Of(cbMessage)) Said = Said || E.Text.find("File is read-only") != std::string::npos;
    EXPECT_TRUE(Said);
    ASSERT_EQ(S.Of(cbSkipped).size(), 1u);
    EXPECT_TRUE(GetFileAttributesW(Path.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ReadWide(Out, C.Real), "old");
    std::vector<std::string> Want = {C.Real, "next.txt"};
    std::sort(Want.begin(), Want.end());
    EXPECT_EQ(NamesIn(Out), Want);
    SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(Path.c_str());
    DeleteFileA((Out + "\\next.txt").c_str());
  }
}

// COM and LPT with a superscript one, two or three are devices as COM1 is:
// refused, whether the name comes as OEM or as UTF-8, in any folder; COM
// with a superscript four is a plain file.
TEST_F(UnzEngTest, SuperscriptDeviceNamesAreRefused) {
  std::vector<TRaw> Entries = {{"com\xFD.txt", "oem two"},   {"d/LPT\xFD", "oem two"},
                               {"COM\xC2\xB9", "utf-8 one"},   {"d/lpt\xC2\xB3.log", "utf-8 three"},
                               {"COM\xE2\x81\xB4.txt", "four"}};
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (i < 2) Entries[i].MadeBy = 0x0014;
    else Entries[i].Flags = zgUtf8;
  }
  TSession S(Archive("dev.zip", Entries));
  S.Rec.Head.DirNames = -1;
  S.Rec.Head.Overwrite = -1;
  EXPECT_EQ(S.Run(Lib), 1);
  ASSERT_EQ(S.Of(cbSkipped).size(), 4u);
  for (const TEvent& E : S.Of(cbSkipped)) EXPECT_EQ(E.Size, stUnsafeName);
  EXPECT_EQ(NamesIn(Dir + "\\out"), std::vector<std::string>{"COM\xE2\x81\xB4.txt"});
  EXPECT_EQ(ReadWide(Dir + "\\out", "COM\xE2\x81\xB4.txt"), "four");
}

// Where the folder leaves room for the target's name only, an existing file
// is still replaced, through a temporary name as short as that. Where no
// such name is free the entry fails and says why, and every file of the
// folder stays as it was: no existing file is taken for a temporary one.
TEST_F(UnzEngTest, ReplacingWhereOnlyTheTargetsNameFits) {
  const std::string Tight = morvtest::FolderOfLength(Dir + "\\tight", MaxPathLength - 6);
  WriteFile(Tight + "\\a.txt", std::string("old"));
  ASSERT_TRUE(SetCurrentDir(Tight));
  TSession S(Archive("t.zip", {{"a.txt", "new"}}));
  S.Rec.Head.Overwrite = -1;
  EXPECT_EQ(S.Run(Lib), 1);
  EXPECT_EQ(ReadWide(Tight, "a.txt"), "new");
  EXPECT_EQ(NamesIn(Tight), std::vector<std::string>{"a.txt"});

  const std::string Full = morvtest::FolderOfLength(Dir + "\\full", MaxPathLength - 2);
  const std::string Names = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (char C : Names) WriteFile(Full + "\\" + C, std::string("keep ") + C);
  ASSERT_TRUE(SetCurrentDir(Full));
  TSession F(Archive("f.zip", {{"a", "new"}}));
  F.Rec.Head.Overwrite = -1;
  EXPECT_EQ(F.Run(Lib), 0);
  ASSERT_EQ(F.Of(cbMessage).size(), 1u);
  EXPECT_NE(F.Of(cbMessage)[0].Text.find("taken"), std::string::npos) << F.Of(cbMessage)[0].Text;
  for (char C : Names) EXPECT_EQ(ReadWide(Full, std::string(1, C)), std::string("keep ") + C);
  EXPECT_EQ(NamesIn(Full).size(), Names.size());
}

// A local header that contradicts the central one (another name, a cipher
// the central header does not state, other sizes) is refused as the
// library's own Zip reader refuses it, and said why; the file already at
// its place stays and the next entry goes on.
TEST_F(UnzEngTest, LocalHeaderThatContradictsTheDirectoryIsRefused) {
  struct TCase {
    const char* What;
    size_t At;  // a byte of the first local header
    uint8_t Value;
    const char* Why;
    std::vector<std::pair<size_t, uint8_t>> More = {};
  } Cases[] = {
      {"another name", 30, 'y', "the local header names another file"},
      {"enciphered in the local header only", 6, 1, "enciphered in one header only"},
      {"other packed size", 18, 3, "the local header states other sizes"},
      {"other unpacked size", 22, 200, "the local header states other sizes"},
      // A descriptor only one header speaks of holds no sizes for the other.
      {"streamed in the local header only", 6, 8, "the local header states other sizes", {{18, 0}}},
      // An escape without its Zip64 value states no size at all.
      {"bare escape", 18, 0xFF, "the local header states other sizes", {{19, 0xFF}, {20, 0xFF}, {21, 0xFF}}},
  };
  const std::string Out = Dir + "\\out";
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<uint8_t> Z = MakeZip({{"x.txt", "the new x"}, {"next.txt", "next"}});
    Z[C.At] = C.Value;
    for (const auto& [At, Value] : C.More) Z[At] = Value;
    WriteFile(Dir + "\\c.zip", Z);
    WriteFile(Out + "\\x.txt", std::string("old x"));
    TSession S(Dir + "\\c.zip");
    S.Rec.Head.Overwrite = -1;
    EXPECT_EQ(S.Run(Lib), 1);
    ASSERT_EQ(S.Of(cbSkipped).size(), 1u);
    EXPECT_EQ(S.Of(cbSkipped)[0].Text, "x.txt");
    EXPECT_EQ(S.Of(cbSkipped)[0].Size, stBadEntry);
    ASSERT_EQ(S.Of(cbMessage).size(), 1u);
    EXPECT_EQ(S.Of(cbMessage)[0].Text, std::string("Bad local header (") + C.Why + "): x.txt");
    EXPECT_EQ(ReadWide(Out, "x.txt"), "old x");
    EXPECT_EQ(ReadWide(Out, "next.txt"), "next");
    EXPECT_EQ(NamesIn(Out), (std::vector<std::string>{"next.txt", "x.txt"}));
    DeleteFile(Out + "\\next.txt");
  }
}

// Names with parts of dots and blanks other than "." ("..", "...", ".. "),
// which the library's readers drop and the system may read as "..", are
// skipped as unsafe and nothing lands outside the folder; "." alone is no
// harm and the entry comes out below it.
TEST_F(UnzEngTest, NamesWithDotPartsAreSkipped) {
  const std::string Out = Dir + "\\out";
  const std::vector<std::string> Unsafe = {"a/../b.txt", "a/.../c.txt", "a/.. /d.txt", "a/. ./e.txt", "../f.txt"};
  std::vector<TRaw> Entries;
  for (const std::string& N : Unsafe) Entries.push_back({N, N});
  Entries.push_back({"g/./h.txt", "h"});
  for (const bool DirNames : {true, false}) {
    SCOPED_TRACE(DirNames);
    TSession S(Archive("dots.zip", Entries));
    S.Rec.Head.DirNames = DirNames ? -1 : 0;
    S.Rec.Head.Overwrite = -1;
    EXPECT_EQ(S.Run(Lib), 1);
    std::vector<std::string> Skipped;
    for (const TEvent& E : S.Of(cbSkipped)) {
      EXPECT_EQ(E.Size, stUnsafeName) << E.Text;
      Skipped.push_back(E.Text);
    }
    EXPECT_EQ(Skipped.size(), Unsafe.size());
    EXPECT_EQ(ReadWide(Out, DirNames ? "g\\h.txt" : "h.txt"), "h");
    EXPECT_EQ(NamesIn(Out), std::vector<std::string>{DirNames ? "g\\" : "h.txt"});
    EXPECT_EQ(NamesIn(Dir), (std::vector<std::string>{"dots.zip", "out\\"}));
    morvtest::RunPeer("rm -rf " + HostPath(Out) + "/*");
  }
}

// An end record full of escapes leads to the Zip64 end record; the entries'
// sizes and offsets come from their Zip64 sub-fields.
TEST_F(UnzEngTest, Zip64RecordsAreRead) {
  TSession S(SharedPath("fixtures/zip/libarchive/test_read_format_zip_with_invalid_traditional_eocd.zip"));
  EXPECT_EQ(S.Run(Lib), 2);
  EXPECT_TRUE(S.Of(cbMessage).empty()) << S.Of(cbMessage)[0].Text;
  EXPECT_EQ(NamesIn(Dir + "\\out"), (std::vector<std::string>{"test1.txt", "test2.txt"}));
}

// A folder entry naming the archive's own root ("./", as bsdtar stores
// the folder it was given) makes nothing and is passed without a word.
TEST_F(UnzEngTest, RootFolderEntryIsPassedSilently) {
  for (const bool DirNames : {true, false}) {
    SCOPED_TRACE(DirNames);
    TSession S(Archive("root.zip", {{"./", "", 0x10}, {"./sub/", "", 0x10}, {"./sub/in.txt", "in"}}));
    S.Rec.Head.DirNames = DirNames ? -1 : 0;
    S.Rec.Head.Overwrite = -1;
    EXPECT_EQ(S.Run(Lib), 1);
    EXPECT_TRUE(S.Of(cbSkipped).empty()) << S.Of(cbSkipped)[0].Text;
    EXPECT_TRUE(S.Of(cbMessage).empty()) << S.Of(cbMessage)[0].Text;
    EXPECT_EQ(ReadWide(Dir + "\\out", DirNames ? "sub\\in.txt" : "in.txt"), "in");
    morvtest::RunPeer("rm -rf " + HostPath(Dir + "\\out") + "/*");
  }
}

// A folder entry, or one naming the archive's root, that holds data is no
// folder to pass over: it is reported and skipped, when extracting and when
// testing, and the entries beside it come out. A test reads its data too:
// a bad CRC there is told as well, sound data never passes the entry.
TEST_F(UnzEngTest, FolderAndRootEntriesHoldingDataAreReported) {
  for (const bool Test : {true, false}) {
    SCOPED_TRACE(Test ? "testing" : "extracting");
    TSession S(Archive("data.zip", {{"./", "", 0x10}, {"./", "root data"}, {"sub/", "folder data", 0x10},
                                     {".//", "bad root data", 0x20, 0xFFFFFFFF, 0, "", 1}, {"a.txt", "a"}}));
    S.Rec.Head.DirNames = -1;
    S.Rec.Head.Test = Test ? -1 : 0;
    EXPECT_EQ(S.Run(Lib), 1);
    std::vector<std::string> Skipped, Said;
    for (const TEvent& E : S.Of(cbSkipped)) Skipped.push_back(E.Text);
    for (const TEvent& E : S.Of(cbMessage)) Said.push_back(E.Text);
    EXPECT_EQ(Skipped, (std::vector<std::string>{".\\", "sub\\", ".\\\\"}));
    std::vector<std::string> BadCrc;
    for (const TEvent& E : S.Of(cbCRCError)) BadCrc.push_back(E.Text);
    EXPECT_EQ(BadCrc, Test ? std::vector<std::string>{".\\\\"} : std::vector<std::string>{});
    EXPECT_EQ(Said, (std::vector<std::string>{"Bad entry (a folder entry that holds data): .\\",
                                              "Bad entry (a folder entry that holds data): sub\\",
                                              "Bad entry (a folder entry that holds data): .\\\\"}));
    EXPECT_EQ(NamesIn(Dir + "\\out"), Test ? std::vector<std::string>{} : std::vector<std::string>{"a.txt"});
  }
}

// Zip64 end records that are missing or stand elsewhere than their locator
// says: the entries come out, with a warning that says what is wrong.
TEST_F(UnzEngTest, BrokenZip64EndRecordsAreWarnedOf) {
  struct TCase {
    const char* What;
    unziptest::TZip64End Records;
    const char* Said;
  };
  const TCase Cases[] = {
      {"no locator", {false, false}, "no Zip64 locator stands in front of it"},
      {"locator past the file", {true, true, int64_t(1) << 40}, "the Zip64 locator points past the file"},
      {"directory offset past the file", {true, true, -1, int64_t(1) << 40},
       "the Zip64 end record places the central directory beyond"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<uint8_t> Z = unziptest::BuildZip(
        {unziptest::StoredEntry("a.txt", unziptest::Bytes("a")), unziptest::StoredEntry("b.txt", unziptest::Bytes("b"))});
    unziptest::AddZip64End(Z, C.Records);
    WriteFile(Dir + "\\z.zip", Z);
    TSession S(Dir + "\\z.zip");
    S.Rec.Head.Overwrite = -1;
    EXPECT_EQ(S.Run(Lib), 2);
    ASSERT_EQ(S.Of(cbMessage).size(), 1u);
    EXPECT_EQ(S.Of(cbMessage)[0].Error, ueWarning);
    EXPECT_NE(S.Of(cbMessage)[0].Text.find(C.Said), std::string::npos) << S.Of(cbMessage)[0].Text;
    EXPECT_EQ(NamesIn(Dir + "\\out"), (std::vector<std::string>{"a.txt", "b.txt"}));
  }
}

// Info-ZIP counts more than 65,535 entries in its Zip64 end record only:
// every one of them is tested.
TEST_F(UnzEngTest, ArchiveOfMoreThan65535EntriesIsTestedWhole) {
  const std::string Many = morvtest::ManyEntriesZip();
  ASSERT_FALSE(Many.empty());
  TSession S(Many);
  S.Rec.Head.Test = -1;
  EXPECT_EQ(S.Run(Lib), morvtest::ManyEntries);
  EXPECT_EQ(S.Of(cbTotalFiles)[0].Size, morvtest::ManyEntries);
  EXPECT_TRUE(S.Of(cbSkipped).empty()) << S.Of(cbSkipped)[0].Text;
  EXPECT_TRUE(S.Of(cbMessage).empty()) << S.Of(cbMessage)[0].Text;
}

// Info-ZIP writes a Zip64 end record with -fz and when it reads standard
// input; the directory ends where that record starts.
TEST_F(UnzEngTest, InfoZipZip64ArchivesAreRead) {
  const char* Commands[] = {"zip -q -fz ../z.zip a.txt", "cat a.txt | zip -q ../z.zip -"};
  for (const char* Command : Commands) {
    SCOPED_TRACE(Command);
    const std::string Src = Dir + "\\src";
    CreateDir(Src);
    WriteFile(Src + "\\a.txt", std::string("zip64 data"));
    DeleteFile(Dir + "\\z.zip");
    std::string Log;
    ASSERT_EQ(morvtest::RunPeer("cd " + HostPath(Src) + " && " + Command, &Log), 0) << Log;
    TSession S(Dir + "\\z.zip");
    S.Rec.Head.Overwrite = -1;
    EXPECT_EQ(S.Run(Lib), 1);
    EXPECT_TRUE(S.Of(cbMessage).empty()) << S.Of(cbMessage)[0].Text;
    const std::string Name = std::string(Command).find("cat") == 0 ? "-" : "a.txt";
    EXPECT_EQ(ReadWide(Dir + "\\out", Name), "zip64 data");
    DeleteFile(Dir + "\\out\\" + Name);
  }
}

// A name whose real characters stand in Info-ZIP's Unicode path field
// (the stored bytes are zip's "#Uxxxx" escapes) is picked and written by
// those characters.
TEST_F(UnzEngTest, UnicodePathFieldNamesTheEntry) {
  const std::string Raw = "#U0442#U0435#U0441#U0442.txt", Real = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";  // тест.txt
  TRaw E{Raw, "unicode path"};
  E.Extra = unziptest::UnicodePathExtra(Raw, Real);
  const std::string Arc = Archive("up.zip", {E, {"other.txt", "other"}});
  TSession S(Arc);
  S.Spec(RealNameSpec(Real));
  EXPECT_EQ(S.Run(Lib), 1);
  EXPECT_TRUE(S.Of(cbMessage).empty()) << S.Of(cbMessage)[0].Text;
  ASSERT_EQ(S.Of(cbNewFile).size(), 1u);
  EXPECT_EQ(S.Of(cbNewFile)[0].Text, "____.txt");
  EXPECT_EQ(ReadWide(Dir + "\\out", Real), "unicode path");
  EXPECT_EQ(NamesIn(Dir + "\\out"), std::vector<std::string>{Real});
}

// An end record whose directory offset or size runs past the file: the
// entries are read from where the directory stands, and the misplaced
// directory is said.
// A Deflate stream that runs past the packed size both its headers state,
// in a zip-made archive that goes on whole: the entry's data is damaged,
// told as the inflater tells damage ("Bad compressed data (Bad block)",
// never "Unexpected end of file"), the entry is skipped and leaves no file, and the
// next entry comes out whole. Extract and test alike.
TEST_F(UnzEngTest, StreamPastItsPackedSizeIsDamagedDataAndTheNextEntryGoesOn) {
  if (!morvtest::HavePeer("zip")) GTEST_SKIP() << "zip not installed";
  std::string Log;
  ASSERT_EQ(morvtest::RunPeer("cd '" + HostPath(Dir) + "' && mkdir -p src && cd src && seq 1 3000 > a.txt && " +
                                  "seq 5 4000 > b.txt && printf 'three\\n' > c.txt && zip -q -9 ../made.zip a.txt b.txt c.txt",
                              &Log),
            0)
      << Log;
  std::vector<uint8_t> Z = ReadFile(Dir + "\\made.zip");
  ASSERT_EQ(unziptest::LocalOffsets(Z).size(), 3u);
  unziptest::ShortenPacked(Z, unziptest::LocalOffsets(Z)[1], 8);
  WriteFile(Dir + "\\past.zip", Z);
  for (bool Test : {false, true}) {
    SCOPED_TRACE(Test ? "test" : "extract");
    TSession S(Dir + "\\past.zip");
    S.Rec.Head.Overwrite = -1;
    S.Rec.Head.Test = Test ? -1 : 0;
    EXPECT_EQ(S.Run(Lib), 2);
    ASSERT_EQ(S.Of(cbMessage).size(), 1u);
    EXPECT_EQ(S.Of(cbMessage)[0].Text.rfind("Bad compressed data (Bad block): b.txt", 0), 0u) << S.Of(cbMessage)[0].Text;
    ASSERT_EQ(S.Of(cbSkipped).size(), 1u);
    EXPECT_EQ(S.Of(cbSkipped)[0].Text, "b.txt");
  }
  EXPECT_EQ(NamesIn(Dir + "\\out"), (std::vector<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(ReadFile(Dir + "\\out\\c.txt"), unziptest::Bytes("three\n"));
}

TEST_F(UnzEngTest, DirectoryPlacedBeyondTheFileIsSaid) {
  for (const size_t FromEnd : {size_t(6), size_t(10)}) {
    SCOPED_TRACE(FromEnd == 6 ? "offset" : "size");
    std::vector<uint8_t> Z = MakeZip({{"a.txt", "a"}, {"b.txt", "b"}});
    PutLE32(Z.data() + Z.size() - FromEnd, 0x7FFF0000u);
    WriteFile(Dir + "\\far.zip", Z);
    TSession S(Dir + "\\far.zip");
    S.Rec.Head.Overwrite = -1;
    EXPECT_EQ(S.Run(Lib), 2);
    ASSERT_EQ(S.Of(cbMessage).size(), 1u);
    EXPECT_EQ(S.Of(cbMessage)[0].Error, ueWarning);
    EXPECT_EQ(S.Of(cbMessage)[0].Text.rfind("Warning: the end record places the central directory beyond", 0), 0u)
        << S.Of(cbMessage)[0].Text;
    EXPECT_EQ(NamesIn(Dir + "\\out"), (std::vector<std::string>{"a.txt", "b.txt"}));
  }
}

// A user's choice of rows (choicetable) extracts exactly the files it takes,
// byte for byte, from Zips of peers under ASCII, case twin, OEM and UTF-8
// names, with Info-ZIP's folder entries too, and nothing is reported as an
// error.
TEST_F(UnzEngTest, ChosenRowsExtractExactlyTheirFiles) {
  morvtest::TMissingPeers Missing;
  int Run = 0;
  choicetable::ForEachZip(Dir, Missing, [&](const choicetable::TZipCase& Z) {
    for (const choicetable::TChoice& C : Z.Set->Choices) {
      SCOPED_TRACE(C.What);
      const std::string Out = Z.Work + "\\out" + std::to_string(++Run);
      CreateDir(Out);
      ASSERT_TRUE(SetCurrentDir(Out));
      TSession S(Z.Archive);
      S.Rec.Head.DirNames = -1;
      for (const std::string& L : C.Lines) S.Spec(L);
      EXPECT_EQ(S.Run(Lib), int(C.Takes.size()));
      EXPECT_TRUE(S.Of(cbMessage).empty()) << S.Of(cbMessage)[0].Text;
      EXPECT_TRUE(S.Of(cbSkipped).empty()) << S.Of(cbSkipped)[0].Text;
      EXPECT_TRUE(S.Of(cbCRCError).empty()) << S.Of(cbCRCError)[0].Text;
      EXPECT_EQ(unziptest::FilesBelow(Out), std::set<std::string>(C.Takes.begin(), C.Takes.end()));
      std::string Said;
      EXPECT_TRUE(choicetable::SameAsSources(Z.Work, Out, C.Takes, &Said)) << Said;
    }
  });
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}
