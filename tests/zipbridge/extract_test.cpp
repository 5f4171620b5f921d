// Extracting and testing through our UNZENG.DLL, under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "archive/core/bytes.h"
#include "framework/core/sysutils.h"
#include "tests/support/testsupport.h"
#include "tests/support/zipcrypt_refuses.h"
#include "tests/zipbridge/zbtest.h"
#include "zipbridge/zipbridge.h"

using namespace zbtest;
using morvtest::HostPath;
using morvtest::ReadFile;
using morvtest::TempDir;
using morvtest::WriteFile;

namespace {

// Fixture for the extraction tests. Each test gets a fresh temporary folder with an empty "out"
// subfolder and a bridge pointed at the unzeng library folder. Handlers record messages, skipped
// names and CRC failures so that tests can check them after Extract returns.
class ExtractTest : public ::testing::Test {
 protected:
  // The order matters. Out must exist before any test uses it as ExtrBaseDir, because Extract
  // refuses a missing target folder. The handlers are installed before any archive is opened.
  void SetUp() override {
    Dir = TempDir();
    Out = Dir + "\\out";
    CreateDir(Out);
    Z.SetDLLDirectory(DllFolder("unzeng"));
    // Messages keep their order and duplicates, so tests that search them only need one matching
    // line.
    Z.OnMessage = [this](TObject*, int Code, const std::string& Text) { Messages.push_back({Code, Text}); };
    // Skipped is keyed by name. A second skip of the same name replaces the first type, and tests
    // count distinct skipped names with its size.
    Z.OnExtractSkipped = [this](TObject*, const std::string& F, UnZipSkipTypes T, int) { Skipped[F] = T; };
    // The handler only checks that the two CRCs differ and records the name. It leaves the bool
    // argument as it came in.
    Z.OnCRC32Error = [this](TObject*, const std::string& F, uint32_t Found, uint32_t Expected, bool&) {
      EXPECT_NE(Found, Expected);
      CrcErrors.push_back(F);
    };
  }
  // Every test must end with the library unloaded. A test that loads it explicitly through
  // LoadUnzEng has to unload it again before it returns.
  void TearDown() override { EXPECT_FALSE(TZipBridge::UnzEngLoaded()); }

  // Source tree with stored, compressible, random, empty and nested files.
  void MakeSources() {
    // Builds five files and three folders: a.txt (6 bytes), sub/numbers.txt (seq 1 40000 gives
    // 228894 bytes), an empty sub/empty.dat, 200000 random bytes and exactly 32768 random bytes,
    // plus the empty folder emptydir. The two fixed timestamps have even seconds, so they survive
    // the two-second resolution of DOS time. They also fall between the 1999 and 2024 dates that
    // the overwrite and freshen tests compare against.
    Shell(Dir,
          "mkdir -p src/sub/deeper src/emptydir && cd src && printf 'hello\\n' > a.txt && seq 1 40000 > sub/numbers.txt && "
          ": > sub/empty.dat && head -c 200000 /dev/urandom > sub/deeper/random.bin && "
          "head -c 32768 /dev/urandom > sub/deeper/exact32k.bin && "
          "touch -d '2003-04-05 06:07:08' a.txt && touch -d '2019-11-30 23:59:58' sub/numbers.txt");
  }
  // zip runs inside src and writes ../Name, so stored names are relative, such as
  // "sub/numbers.txt". Because of -r, an archive that already exists would be added to rather than
  // replaced.
  void Zip(const std::string& Options, const std::string& Name = "t.zip") {
    Shell(Dir + "\\src", "zip -q " + Options + " -r ../" + Name + " .");
  }
  // An ASSERT failing in this helper returns only from Open. The calling test keeps running after
  // the failure is recorded.
  void Open(const std::string& Name = "t.zip") {
    Z.SetZipFileName(Dir + "\\" + Name);
    ASSERT_GT(Z.Count(), 0) << Z.Message;
  }
  // diff runs on the host against the converted path. "same" is echoed only when diff exits 0, so
  // an extra or missing file fails the check. This includes the empty emptydir folder, which
  // therefore has to be recreated too.
  void ExpectSameTree(const std::string& Base) {
    std::string Diff = Shell(Dir, "diff -r src " + Quote(HostPath(Base)) + " && echo same");
    EXPECT_NE(Diff.find("same"), std::string::npos) << Diff;
  }
  std::string Src(const std::string& Rel) { return Dir + "\\src\\" + Rel; }
  std::string Extracted(const std::string& Rel) { return Out + "\\" + Rel; }

  // Searches by the name exactly as the bridge lists it, with backslashes. On a miss it records a
  // failure and returns the first entry, so the caller still gets a reference.
  const ZipDirEntry& Entry(const std::string& Name) {
    for (const auto& E : Z.ZipContents())
      if (E->FileName == Name) return *E;
    ADD_FAILURE() << Name;
    return *Z.ZipContents()[0];
  }
  // Where an entry's data starts in the archive bytes D.
  static size_t DataOffset(const std::vector<uint8_t>& D, const ZipDirEntry& E) {
    // A local header has 30 fixed bytes, then the name and then the extra field. Their lengths are
    // little-endian 16-bit values at offsets 26 and 28. For example, a header at 100 with a 5-byte
    // name and a 24-byte extra field gives data at 100 + 30 + 5 + 24 = 159.
    size_t L = E.RelOffLocalHdr;
    return L + 30 + (D[L + 26] | D[L + 27] << 8) + (D[L + 28] | D[L + 29] << 8);
  }

  std::string Dir, Out;
  // The bridge has no owner, so the fixture object owns it and destroys it.
  TZipBridge Z{nullptr};
  std::vector<std::pair<int, std::string>> Messages;
  std::map<std::string, UnZipSkipTypes> Skipped;
  std::vector<std::string> CrcErrors;
};

TEST_F(ExtractTest, InfoZipArchivesExtractByteExact) {
  MakeSources();
  // Stored, fastest, best, and streamed through a pipe (data descriptors).
  for (const char* Command : {"zip -q -0 -r ../t.zip .", "zip -q -1 -r ../t.zip .", "zip -q -9 -r ../t.zip .",
                              "zip -q -9 -r - . | cat > ../t.zip"}) {
    SCOPED_TRACE(Command);
    // The old archive and earlier output are removed each round. zip would otherwise add to the
    // previous t.zip, and ExpectSameTree would see files left from an earlier round.
    Shell(Dir, "rm -f t.zip && rm -rf out/* && cd src && " + std::string(Command));
    Open();
    Z.ExtrBaseDir = Out;
    Z.ExtrOptions = SetOf(ExtrDirNames);
    Z.FSpecArgs()->Add("*.*");
    Z.Extract();
    // Five is the file count. The three folder entries are not counted as successes.
    EXPECT_EQ(Z.SuccessCnt, 5) << Z.Message;
    // Extract consumes the name list, so each run that needs specs has to add them again.
    EXPECT_EQ(Z.FSpecArgs()->Count(), 0);
    ExpectSameTree(Out);
    EXPECT_TRUE(Skipped.empty());
    EXPECT_TRUE(CrcErrors.empty());
  }
  // Dates come back as the archive holds them.
  EXPECT_EQ(FileAge(Extracted("a.txt")), FileAge(Src("a.txt")));
  EXPECT_EQ(FileAge(Extracted("sub\\numbers.txt")), FileAge(Src("sub\\numbers.txt")));
}

// WinZip AES, Deflate64 and other methods we do not decode: named in the
// message, no password question, no file; the next entry goes on.
TEST_F(ExtractTest, UndecodableMethodsAreNamedAndLeaveNoFile) {
  // Each case rewrites the first entry's flags and method in its local header (offsets 6 and 8,
  // with the header at offset 0) and in its central header (offsets 8 and 10). The central offset
  // is read at size - 6, which is offset 16 of the 22-byte end record; that holds when the archive
  // comment is empty. Flag bit 0 marks the entry as encrypted, and it is set only for the AES
  // case.
  for (auto [Method, Flags, Label] : {std::tuple<uint16_t, uint16_t, std::string>{99, 1, "AES"},
                                      {9, 0, "Deflate64"}, {12, 0, "BZip2"}}) {
    SCOPED_TRACE(Label);
    std::vector<uint8_t> Arc = MakeZip({{"odd.bin", std::string(40, 'a')}, {"next.txt", "next"}});
    uint32_t Central = GetLE32(Arc.data() + Arc.size() - 6);
    PutLE16(Arc.data() + 6, Flags);
    PutLE16(Arc.data() + 8, Method);
    PutLE16(Arc.data() + Central + 8, Flags);
    PutLE16(Arc.data() + Central + 10, Method);
    WriteFile(Dir + "\\odd.zip", Arc);
    // The earlier round's next.txt is removed, so the existence check below reflects only this
    // round.
    DeleteFile(Extracted("next.txt"));
    Messages.clear();
    bool Asked = false;
    // The handler is reinstalled every round because Asked exists only for the round.
    Z.OnPasswordError = [&](TObject*, std::string&, const std::string&, uint32_t&) { Asked = true; };
    Z.SetZipFileName(Dir + "\\odd.zip");
    Z.ExtrBaseDir = Out;
    Z.FSpecArgs()->Add("*.*");
    Z.Extract();
    // The one success is next.txt, which shows that extraction went on past the undecodable entry.
    EXPECT_EQ(Z.SuccessCnt, 1);
    EXPECT_FALSE(Asked);
    EXPECT_FALSE(FileExists(Extracted("odd.bin")));
    EXPECT_TRUE(FileExists(Extracted("next.txt")));
    bool Named = false;
    // The text must start the message (find returns 0), not just appear somewhere inside it.
    for (const auto& M : Messages) Named = Named || M.second.find("Unsupported compression method " + Label) == 0;
    EXPECT_TRUE(Named);
  }
}

TEST_F(ExtractTest, ProgressIsReportedInOrder) {
  MakeSources();
  Zip("-9");
  Open();
  std::vector<ProgressType> Types;
  int64_t Total = 0, Bytes = 0;
  Z.OnProgress = [&](TObject*, ProgressType T, const std::string&, int64_t Size) {
    // Only changes of type are recorded, so a run of ptProgress calls shows up once. This lets the
    // checks below test the order of phases rather than the number of calls.
    if (Types.empty() || Types.back() != T) Types.push_back(T);
    if (T == ptTotalSize) Total = Size;
    if (T == ptProgress) Bytes += Size;
  };
  Z.ExtrBaseDir = Out;
  Z.ExtrOptions = SetOf(ExtrDirNames);
  // No names were added, and an empty list still extracts all five files.
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 5);
  ASSERT_GE(Types.size(), 4u);
  EXPECT_EQ(Types[0], ptTotalFiles);
  EXPECT_EQ(Types[1], ptTotalSize);
  EXPECT_EQ(Types.back(), ptEndOfBatch);
  // 6 + 228894 + 200000 + 32768 = 461668. The empty file adds nothing, and the folder entries add
  // nothing either.
  EXPECT_EQ(Total, 6 + 228894 + 200000 + 32768);
  EXPECT_EQ(Bytes, Total);
}

// Without ExtrDirNames the stored path is dropped. A spec that still matches on the full stored
// path, such as "sub\*.txt", writes Out\numbers.txt, and no sub folder is created.
TEST_F(ExtractTest, WithoutFolderNamesFilesLandFlat) {
  MakeSources();
  Zip("-9");
  Open();
  Z.ExtrBaseDir = Out;
  Z.FSpecArgs()->Add("sub\\*.txt");
  Z.FSpecArgs()->Add("a.txt");
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 2);
  EXPECT_EQ(ReadFile(Extracted("numbers.txt")), ReadFile(Src("sub\\numbers.txt")));
  EXPECT_EQ(ReadFile(Extracted("a.txt")), ReadFile(Src("a.txt")));
  EXPECT_FALSE(DirectoryExists(Extracted("sub")));
}

TEST_F(ExtractTest, CurrentFolderIsKeptAndTheTargetMustExist) {
  MakeSources();
  Zip("-9");
  Open();
  std::string Before = GetCurrentDir();
  Z.ExtrBaseDir = Out;
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 5);
  // Extract does not leave the process working folder changed.
  EXPECT_EQ(GetCurrentDir(), Before);

  // Both a folder that does not exist and an empty ExtrBaseDir are rejected. An empty one does not
  // fall back to the working folder, which the a.txt check below confirms.
  for (std::string Missing : {Dir + "\\nowhere", std::string()}) {
    Z.ExtrBaseDir = Missing;
    // The count is preset to 7 to prove that a refused run resets SuccessCnt to 0.
    Z.SuccessCnt = 7;
    Z.FSpecArgs()->Add("*.*");
    Z.Extract();
    EXPECT_EQ(Z.SuccessCnt, 0);
    EXPECT_EQ(Z.ErrCode, zmNoExtractDir);
    EXPECT_EQ(Z.Message, "Error - the extract folder does not exist: " + Missing);
    EXPECT_EQ(GetCurrentDir(), Before);
    EXPECT_FALSE(FileExists(Before + "\\a.txt"));
  }
}

TEST_F(ExtractTest, TestModeWritesNothingAndFindsAFlippedByte) {
  MakeSources();
  // Stored with -0, so a flipped byte in the data changes the output directly. It produces a CRC
  // mismatch rather than a decompression error.
  Zip("-0");
  Open();
  Z.ExtrOptions = SetOf(ExtrTest, ExtrDirNames);
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 5);
  EXPECT_TRUE(CrcErrors.empty());

  // One byte inside the stored data of sub/numbers.txt.
  std::vector<uint8_t> D = ReadFile(Dir + "\\t.zip");
  // The byte 1000 bytes into numbers.txt's data lies well inside its 228894 stored bytes.
  D[DataOffset(D, Entry("sub\\numbers.txt")) + 1000] ^= 0x20;
  WriteFile(Dir + "\\bad.zip", D);
  Open("bad.zip");
  // Without ExtrDirNames, test mode still writes nothing: out stays empty and only the damaged
  // entry fails, giving 5 - 1 = 4 successes.
  Z.ExtrOptions = SetOf(ExtrTest);
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 4);
  EXPECT_EQ(CrcErrors, std::vector<std::string>({"sub\\numbers.txt"}));
  EXPECT_EQ(Shell(Dir, "ls out | wc -l"), "0\n");
}

TEST_F(ExtractTest, DamagedDeflateDataFailsThatEntryOnly) {
  MakeSources();
  Zip("-9");
  Open();
  std::vector<uint8_t> D = ReadFile(Dir + "\\t.zip");
  size_t Data = DataOffset(D, Entry("sub\\numbers.txt"));
  // Forty 0xFF bytes, from 100 to 139 into the deflated stream, damage it. The library may report
  // this as a message or as a CRC error, and either one is accepted.
  for (size_t i = 100; i < 140; i++) D[Data + i] = 0xFF;
  WriteFile(Dir + "\\bad.zip", D);
  Open("bad.zip");
  Z.ExtrOptions = SetOf(ExtrTest);
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 4);
  EXPECT_TRUE(Messages.size() >= 1 || CrcErrors.size() == 1);
}

TEST_F(ExtractTest, OverwriteAnswers) {
  MakeSources();
  Zip("-9");
  Open();
  // The existing file is dated 1999, older than the 2003 entry, so the handler must get IsOlder
  // true. DoOverwrite arrives as false.
  WriteFile(Extracted("a.txt"), std::string("older contents"));
  FileSetDate(Extracted("a.txt"), DateTimeToFileDate(EncodeDate(1999, 1, 1)));
  bool Answer = false;
  int Asked = 0;
  Z.OnExtractOverwrite = [&](TObject*, const std::string& F, bool IsOlder, bool& DoOverwrite) {
    EXPECT_EQ(F, "a.txt");
    EXPECT_TRUE(IsOlder);
    EXPECT_FALSE(DoOverwrite);
    DoOverwrite = Answer;
    Asked++;
  };
  Z.ExtrBaseDir = Out;
  Z.FSpecArgs()->Add("a.txt");
  Z.Extract();
  EXPECT_EQ(Asked, 1);
  // Declining the overwrite counts as a skip of type stFileExists and leaves the old bytes in
  // place.
  EXPECT_EQ(Z.SuccessCnt, 0);
  EXPECT_EQ(Skipped["a.txt"], stFileExists);
  EXPECT_EQ(ReadFile(Extracted("a.txt")), std::vector<uint8_t>({'o', 'l', 'd', 'e', 'r', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));

  Answer = true;
  Z.FSpecArgs()->Add("a.txt");
  Z.Extract();
  EXPECT_EQ(Asked, 2);
  EXPECT_EQ(Z.SuccessCnt, 1);
  EXPECT_EQ(ReadFile(Extracted("a.txt")), ReadFile(Src("a.txt")));

  // ExtrOverWrite replaces without asking.
  WriteFile(Extracted("a.txt"), std::string("x"));
  // With ExtrOverWrite the handler is not called, so Asked stays 2, and the file is replaced
  // anyway.
  Z.ExtrOptions = SetOf(ExtrOverWrite);
  Z.FSpecArgs()->Add("a.txt");
  Z.Extract();
  EXPECT_EQ(Asked, 2);
  EXPECT_EQ(Z.SuccessCnt, 1);
  EXPECT_EQ(ReadFile(Extracted("a.txt")), ReadFile(Src("a.txt")));
}

TEST_F(ExtractTest, FreshenAndUpdate) {
  MakeSources();
  Zip("-9");
  Open();
  // Freshen replaces only files that exist and are older than the entry. a.txt (1999 against 2003)
  // is replaced. numbers.txt (2024 against 2019) is kept. Missing files such as random.bin are not
  // created. Names land flat because ExtrDirNames is not set.
  WriteFile(Extracted("a.txt"), std::string("old"));
  FileSetDate(Extracted("a.txt"), DateTimeToFileDate(EncodeDate(1999, 1, 1)));
  WriteFile(Extracted("numbers.txt"), std::string("new"));
  FileSetDate(Extracted("numbers.txt"), DateTimeToFileDate(EncodeDate(2024, 1, 1)));
  Z.ExtrBaseDir = Out;
  Z.ExtrOptions = SetOf(ExtrFreshen);
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 1);
  EXPECT_EQ(ReadFile(Extracted("a.txt")), ReadFile(Src("a.txt")));
  EXPECT_EQ(ReadFile(Extracted("numbers.txt")), std::vector<uint8_t>({'n', 'e', 'w'}));
  EXPECT_FALSE(FileExists(Extracted("random.bin")));

  // Update also creates the missing files. After freshen, a.txt carries the entry's date and
  // numbers.txt is newer, so the three successes are empty.dat, random.bin and exact32k.bin.
  Z.ExtrOptions = SetOf(ExtrUpdate);
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 3) << "the missing files, not the newer one";
  EXPECT_EQ(ReadFile(Extracted("numbers.txt")), std::vector<uint8_t>({'n', 'e', 'w'}));
  EXPECT_TRUE(FileExists(Extracted("random.bin")));
}

// Fixture for encrypted archives. zip's -P encryption checks a password against a single header
// byte, so a wrong password can pass that check by chance. The archive is rebuilt, up to 20 times,
// until every entry refuses all three wrong passwords the tests use.
class PasswordExtractTest : public ExtractTest {
 protected:
  void SetUp() override {
    ExtractTest::SetUp();
    MakeSources();
    bool Refused = false;
    for (int Attempt = 0; Attempt < 20 && !Refused; ++Attempt) {
      Shell(Dir + "\\src", "rm -f ../t.zip && zip -q -P 'right one' -r ../t.zip .");
      Refused = morvtest::EveryEntryRefuses(Dir + "\\t.zip", {"wrong", "also wrong", "nope"});
    }
    ASSERT_TRUE(Refused);
    Open();
    Z.ExtrBaseDir = Out;
    Z.ExtrOptions = SetOf(ExtrDirNames);
  }
};

TEST_F(PasswordExtractTest, RightPasswordExtracts) {
  Z.SetPassword("right one");
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 5);
  ExpectSameTree(Out);
}

TEST_F(PasswordExtractTest, WrongThenRightAnswers) {
  std::vector<std::string> Answers = {"wrong", "also wrong", "right one"};
  std::vector<uint32_t> Requests;
  Z.SetPasswordReqCount(3);
  // The handler records the Count value it is given and answers from Answers in call order. The
  // third answer is the right one.
  Z.OnPasswordError = [&](TObject*, std::string& Pw, const std::string&, uint32_t& Count) {
    Requests.push_back(Count);
    Pw = Answers[Requests.size() - 1];
  };
  Z.Extract();
  // The recorded values are 2, 1, 1. The accepted password is not kept on the component
  // afterwards, which is why Password() is empty at the end.
  EXPECT_EQ(Requests, std::vector<uint32_t>({2, 1, 1}));
  EXPECT_EQ(Z.SuccessCnt, 5) << "the accepted password serves the other files too";
  ExpectSameTree(Out);
  EXPECT_EQ(Z.Password(), "");
}

TEST_F(PasswordExtractTest, OnlyRequestCountWrongAnswersThenSkipped) {
  int Requests = 0;
  Z.SetPasswordReqCount(2);
  Z.OnPasswordError = [&](TObject*, std::string& Pw, const std::string&, uint32_t&) {
    Requests++;
    Pw = "nope";
  };
  Z.FSpecArgs()->Add("a.txt");
  Z.Extract();
  EXPECT_EQ(Requests, 2);
  EXPECT_EQ(Z.SuccessCnt, 0);
  EXPECT_EQ(Skipped["a.txt"], stBadPassword);
  EXPECT_FALSE(FileExists(Extracted("a.txt")));
  // Running out of requests skips the entry with stBadPassword and leaves the configured request
  // count unchanged.
  EXPECT_EQ(Z.PasswordReqCount(), 2u);
}

TEST_F(PasswordExtractTest, UnattendedWithoutPasswordAsksNothing) {
  Z.Unattended = true;
  Z.SetPasswordReqCount(3);
  int Asked = 0;
  // The hook counts calls and returns false through the comma expression. It is cleared after the
  // run so that later tests see no hook.
  PasswordDlgHook() = [&](const std::string&, const std::string&, std::string&) { return ++Asked, false; };
  Z.Extract();
  PasswordDlgHook() = nullptr;
  EXPECT_EQ(Asked, 0);
  EXPECT_EQ(Z.SuccessCnt, 0);
  // All five files are skipped, no dialog appears, and ErrCode reports the unattended case.
  EXPECT_EQ(Skipped.size(), 5u);
  EXPECT_EQ(Z.PasswordReqCount(), 3u);
  EXPECT_EQ(Z.ErrCode, zmUnattendedExtract) << Z.Message;
}

TEST_F(ExtractTest, CancelStopsTheRun) {
  MakeSources();
  Zip("-9");
  Open();
  int Started = 0;
  Z.OnProgress = [&](TObject*, ProgressType T, const std::string&, int64_t) {
    // Cancel is raised when the second file starts. The first file finishes, the second is not
    // written, and the flag is cleared again when the run ends.
    if (T == ptNewFile && ++Started == 2) Z.Cancel = true;
  };
  Z.ExtrBaseDir = Out;
  Z.ExtrOptions = SetOf(ExtrDirNames);
  Z.Extract();
  EXPECT_EQ(Started, 2);
  EXPECT_EQ(Z.SuccessCnt, 1);
  EXPECT_FALSE(Z.Cancel) << "cleared when the operation ends";
  EXPECT_EQ(Shell(Dir, "find out -type f | wc -l"), "1\n");
}

TEST_F(ExtractTest, NamesLeavingTheFolderAreRefused) {
  // Six of these names point outside the target, at a root, at a drive or at a stream. Only
  // "ok/fine.txt" stays inside.
  std::vector<TRawEntry> Entries = {
      {"../evil.txt", "up"},           {"sub/../../evil2.txt", "up twice"}, {"/abs.txt", "root"},
      {"C:/drive.txt", "drive"},       {"\\back.txt", "backslash root"},    {"ok/fine.txt", "fine"},
      {"name:stream", "stream"},
  };
  WriteFile(Dir + "\\slip.zip", MakeZip(Entries));
  // Extracting into out\inner means a name that climbs one level would land in out, where the
  // final find would see it.
  CreateDir(Out + "\\inner");
  Z.SetZipFileName(Dir + "\\slip.zip");
  ASSERT_EQ(Z.Count(), 7);
  Z.ExtrBaseDir = Out + "\\inner";
  // ExtrOverWrite keeps overwrite questions out of the way, so any refusal comes from the name
  // check.
  Z.ExtrOptions = SetOf(ExtrDirNames, ExtrOverWrite);
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 1);
  EXPECT_EQ(ReadFile(Out + "\\inner\\ok\\fine.txt"), std::vector<uint8_t>({'f', 'i', 'n', 'e'}));
  EXPECT_EQ(Skipped.size(), 6u);
  for (const auto& [Name, Type] : Skipped) EXPECT_EQ(Type, stUnsafeName) << Name;
  // find covers the whole temporary folder, so a refused name written anywhere would show up here.
  EXPECT_EQ(Shell(Dir, "find . -type f ! -name slip.zip | sort"), "./out/inner/ok/fine.txt\n");
}

TEST_F(ExtractTest, ExtractToMemory) {
  MakeSources();
  Zip("-9");
  Open();
  Z.FSpecArgs()->Add("sub\\numbers.txt");
  // rxToMemory places the output in ZipStream instead of a file.
  Z.RunExtract(rxToMemory);
  EXPECT_EQ(Z.SuccessCnt, 1) << Z.Message;
  std::vector<uint8_t> Want = ReadFile(Src("sub\\numbers.txt"));
  ASSERT_EQ(Z.ZipStream().Size(), int64_t(Want.size()));
  EXPECT_EQ(std::memcmp(Z.ZipStream().Memory(), Want.data(), Want.size()), 0);

  // A name that is not in the archive calls no library.
  int Calls = 0;
  Z.OnProgress = [&](TObject*, ProgressType, const std::string&, int64_t) { Calls++; };
  // Names are matched case-sensitively, so "SUB" matches nothing. No library is called (no
  // progress at all), and the stream is emptied.
  Z.FSpecArgs()->Add("SUB\\numbers.txt");
  Z.RunExtract(rxToMemory);
  EXPECT_EQ(Z.SuccessCnt, 0);
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(Z.ZipStream().Size(), 0);
}

TEST_F(ExtractTest, OlderLibraryTakesTheLongRecordAndNoStreams) {
  MakeSources();
  Zip("-9");
  Open();
  Z.SetDLLDirectory(DllFolder("unzeng-old"));
  EXPECT_EQ(Z.UnzEngVersion(), 151);
  Z.ExtrBaseDir = Out;
  Z.ExtrOptions = SetOf(ExtrDirNames);
  // "*.txt" matches a.txt and sub\numbers.txt, and "sub\deeper\*" matches the two binaries. That
  // gives four successes, while empty.dat matches neither spec.
  Z.FSpecArgs()->Add("*.txt");
  Z.FSpecArgs()->Add("sub\\deeper\\*");
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 4);
  EXPECT_EQ(ReadFile(Extracted("sub\\deeper\\random.bin")), ReadFile(Src("sub\\deeper\\random.bin")));
  EXPECT_FALSE(FileExists(Extracted("sub\\empty.dat")));

  Z.FSpecArgs()->Add("a.txt");
  // Version 151 cannot extract to memory, so the run fails with zmNoStreams before any file is
  // touched.
  Z.RunExtract(rxToMemory);
  EXPECT_EQ(Z.SuccessCnt, 0);
  EXPECT_EQ(Z.ErrCode, zmNoStreams);
  EXPECT_EQ(Z.Message, "Error - your UnzEng.dll can not use streams, please update to version >= 1.60");
}

TEST_F(ExtractTest, MissingLibraryIsReportedOnlyWhenNeeded) {
  // The test relies on LoadLibraryA's default search finding no UNZENG.DLL. Otherwise the missing
  // case cannot be observed.
  HMODULE Bare = LoadLibraryA("UNZENG.DLL");
  if (Bare) {
    FreeLibrary(Bare);
    GTEST_SKIP() << "an UNZENG.DLL is on the search path";
  }
  MakeSources();
  Zip("-9");
  CreateDir(Dir + "\\nolibs");
  Z.SetDLLDirectory(Dir + "\\nolibs");
  Z.SetZipFileName(Dir + "\\t.zip");
  EXPECT_EQ(Z.ErrCode, 0) << "listing needs no library";
  // Eight entries: five files plus sub/, sub/deeper/ and emptydir/. Listing reads the archive
  // itself, without the library.
  EXPECT_EQ(Z.Count(), 8);
  EXPECT_EQ(Z.UnzEngVersion(), 0);
  Z.ExtrBaseDir = Out;
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 0);
  EXPECT_EQ(Z.ErrCode, zmUnzEngMissing);
  EXPECT_EQ(Z.Message, "UNZENG.DLL not found!");
  // After the failed load the bridge is no longer marked busy, so a later Extract can run.
  EXPECT_FALSE(Z.UnzipBusy());
}

TEST_F(ExtractTest, DecoratedExportsAreNotFound) {
  MakeSources();
  Zip("-9");
  Open();
  // This library's exports carry decorated names, so the lookup of "UnzEngExec" fails and nothing
  // is extracted.
  Z.SetDLLDirectory(DllFolder("unzeng-decorated"));
  Z.ExtrBaseDir = Out;
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 0);
  EXPECT_EQ(Z.ErrCode, zmUnzExecMissing);
  EXPECT_EQ(Z.Message, "UnzEngExec function not found in UNZENG.DLL!");
  EXPECT_EQ(Shell(Dir, "ls out | wc -l"), "0\n");
}

TEST_F(ExtractTest, ALoadedLibraryStaysLoaded) {
  MakeSources();
  Zip("-9");
  Open();
  // Trace is on so that the load reports zmUnzEngLoaded and its message.
  Z.Trace = true;
  ASSERT_TRUE(Z.LoadUnzEng());
  EXPECT_EQ(Z.ErrCode, zmUnzEngLoaded);
  EXPECT_EQ(Z.Message, "UNZENG Loaded!");
  Z.Trace = false;
  Z.ExtrBaseDir = Out;
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, 5);
  EXPECT_TRUE(TZipBridge::UnzEngLoaded());
  // The library loaded explicitly is still loaded after Extract. It is unloaded here so that
  // TearDown's check holds.
  TZipBridge::UnloadUnzEng();
}

TEST_F(ExtractTest, ExtractDuringExtractDoesNothing) {
  MakeSources();
  Zip("-9");
  Open();
  // The value -1 shows whether the handler ran at all.
  int Inner = -1;
  Z.OnProgress = [&](TObject*, ProgressType T, const std::string&, int64_t) {
    // ptTotalFiles is reported while the run is active. The nested Extract returns at once with
    // SuccessCnt 0, and the outer run later sets it to 5.
    if (T == ptTotalFiles) {
      EXPECT_TRUE(Z.UnzipBusy());
      Z.Extract();
      Inner = Z.SuccessCnt;
    }
  };
  Z.ExtrBaseDir = Out;
  Z.Extract();
  EXPECT_EQ(Inner, 0);
  EXPECT_EQ(Z.SuccessCnt, 5);
}

TEST_F(ExtractTest, NoArchiveNoCall) {
  // A name with no archive behind it fails Extract with zmNoZipSpecified before any library is
  // involved.
  Z.SetZipFileName(Dir + "\\missing.zip");
  Z.ExtrBaseDir = Out;
  Z.Extract();
  EXPECT_EQ(Z.ErrCode, zmNoZipSpecified);
  EXPECT_EQ(Z.SuccessCnt, 0);
}

}  // namespace
