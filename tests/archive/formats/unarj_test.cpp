// TUnARJ on archives of the real arj (every method, garbled, multi-volume),
// on the ARJ archives of other programs in the shared fixtures, and on
// archives put together header by header.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/core/arcutil.h"
#include "archive/formats/arj/arj_format.h"
#include "archive/formats/arj/unarj.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/readers_util.h"
#include "tests/archive/formats/unzip_util.h"

using namespace unziptest;

namespace {

using morvtest::Join;

// Wraps the host form of a local path in single quotes, so the shell lines given to RunPeer keep
// paths with spaces as one word.
std::string Q(const std::string& LocalPath) { return "'" + morvtest::HostPath(LocalPath) + "'"; }

// Name is a path relative to Src with forward slashes; the file is written there and is expected
// back at the same relative path below the extract folder.
struct TSourceFile {
  std::string Name;
  std::vector<uint8_t> Data;
};

// Files with text, noise, runs, a long text that outgrows the window and an
// empty one.
std::vector<TSourceFile> SourceFiles() {
  // Run i holds i + 1 copies of the letter 'a' + i % 7 (i % 300 is just i here), so the file is 1
  // + 2 + ... + 300 = 45150 bytes; run 7, for example, is eight 'a's.
  std::vector<uint8_t> Runs;
  for (int i = 0; i < 300; ++i) Runs.insert(Runs.end(), size_t(1 + i % 300), uint8_t('a' + i % 7));
  return {{"alpha.txt", morvtest::TextData(70000, 3)},
          {"sub/noise.bin", morvtest::RandomData(30000, 4)},
          {"sub/deep/long.txt", morvtest::TextData(260000, 5)},
          {"runs.dat", Runs},
          {"empty.txt", {}}};
}

// Gives " 'alpha.txt' 'sub/noise.bin' ..." with a leading space before each name, ready to be
// appended right after the archive path in the arj command.
std::string NamesOf(const std::vector<TSourceFile>& Files) {
  std::string S;
  for (const TSourceFile& F : Files) S += " '" + F.Name + "'";
  return S;
}

// Each test gets a fresh temporary Root whose src folder holds SourceFiles. Run replaces Log on
// every call, so Log always describes the latest extraction. VolumeRequests is only counted here
// and is reset by the tests that read it.
class UnArj : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp skips the whole test body, so no test here runs without the arj tool.
    if (!morvtest::HavePeer("arj")) GTEST_SKIP() << "arj missing";
    Root = morvtest::TempDir();
    Src = Join(Root, "src");
    Files = SourceFiles();
    WriteSources();
    // An even second, which a DOS time keeps.
    ASSERT_EQ(morvtest::RunPeer("touch -d '2021-03-04 05:06:08' " + Q(Join(Src, "alpha.txt"))), 0);
  }
  // Tests that replace Files call this again. Files from the earlier set stay in Src, but
  // MakeArchive names only the current Files.
  void WriteSources() {
    for (const TSourceFile& F : Files) {
      ForceDirectories(ExtractFilePath(Join(Src, F.Name)));
      morvtest::WriteFile(Join(Src, F.Name), F.Data);
    }
  }
  // arj run in the source folder with Switches on every file.
  std::string MakeArchive(const std::string& Name, const std::string& Switches) {
    // The archive goes in Root, not Src, so it is never among the files it packs.
    const std::string Path = Join(Root, Name);
    std::string Out;
    // -y answers arj's questions so the run never waits. EXPECT, not ASSERT, still returns Path
    // when arj fails, and the test's later checks then fail on their own.
    EXPECT_EQ(morvtest::RunPeer("cd " + Q(Src) + " && arj a -y " + Switches + " " + Q(Path) + NamesOf(Files), &Out), 0)
        << Out;
    return Path;
  }
  // Returns the count Extract gives, the number of entries extracted. Log is reset before Attach
  // so that codes and ends from an earlier run do not add up.
  int Run(const std::string& Path, const std::string& Dir, const std::string& Password = "",
          const std::function<void(TUnARJ&)>& Setup = {}) {
    TUnARJ U(nullptr);
    Log = TRunLog();
    Log.Attach(U);
    U.SetArchiveFile(Path);
    U.SetExtractDir(Dir);
    U.FileSpec()->Add("*.*");
    // A volume that is not on disk cancels the run instead of waiting. Every request is counted,
    // including the one that cancels.
    U.OnNextVolume = [this](TObject*, std::string&, const std::string&, bool Exists, bool& Cancel) {
      ++VolumeRequests;
      Cancel = !Exists;
    };
    // A handler is installed only for a non-empty password. Setup runs after it, so a test can
    // replace that handler or clear OnEnd.
    if (!Password.empty())
      U.OnGetPassword = [Password](TObject*, const std::string&, std::string& P, bool&) { P = Password; };
    if (Setup) Setup(U);
    return U.Extract();
  }
  // Besides the bytes, every file must pass and be begun exactly once. A file that spans volumes
  // must still give one begin.
  void ExpectAllExtracted(const std::string& Dir) {
    for (const TSourceFile& F : Files) {
      EXPECT_EQ(morvtest::ReadFile(Join(Dir, F.Name)), F.Data) << F.Name;
      EXPECT_TRUE(Log.Passed(F.Name)) << F.Name;
    }
    EXPECT_EQ(Log.Begins.size(), Files.size());
    // The streamed code is evaluated only when the expectation fails, that is, only when Errors
    // holds an entry.
    EXPECT_TRUE(Log.Errors.empty()) << Log.Errors.front().Code;
  }
  std::string Root, Src;
  std::vector<TSourceFile> Files;
  TRunLog Log;
  int VolumeRequests = 0;
};

TEST_F(UnArj, EveryMethodOfArjExtractsByteExact) {
  // Each arj method switch from -m0 (stored) to -m4 must give the same files back.
  for (const std::string M : {"-m0", "-m1", "-m2", "-m3", "-m4"}) {
    SCOPED_TRACE(M);
    const std::string Dir = Join(Root, "out" + M);
    EXPECT_EQ(Run(MakeArchive("t" + M + ".arj", M), Dir), int(Files.size()));
    ExpectAllExtracted(Dir);
    // arj on UNIX stores UNIX seconds: the date comes back as it was.
    EXPECT_EQ(FileAge(Join(Dir, "alpha.txt")), FileAge(Join(Src, "alpha.txt")));
  }
}

TEST_F(UnArj, GarbledEntriesNeedTheRightPassword) {
  for (const std::string M : {"-m0", "-m1", "-m4"}) {
    SCOPED_TRACE(M);
    const std::string Arc = MakeArchive("g" + M + ".arj", M + " -gOpen5esame");
    const std::string Dir = Join(Root, "good" + M);
    EXPECT_EQ(Run(Arc, Dir, "Open5esame"), int(Files.size()));
    ExpectAllExtracted(Dir);

    // Each entry asks again, reports every wrong answer and fails alone;
    // nothing is written. An empty file holds nothing to decipher.
    const std::string Bad = Join(Root, "bad" + M);
    // The answer differs from the password only in its first letter's case, so it is wrong. With
    // two attempts, each of the four non-empty entries reports two errBadPassword and then one
    // errPasswordFailed, which is 12 codes. Only empty.txt counts, giving 1.
    EXPECT_EQ(Run(Arc, Bad, "open5esame", [](TUnARJ& U) { U.PasswordAttempts = 2; }), 1);
    std::vector<int> Want;
    for (size_t i = 1; i < Files.size(); ++i) Want.insert(Want.end(), {errBadPassword, errBadPassword, errPasswordFailed});
    EXPECT_EQ(Log.Codes(), Want);
    ASSERT_EQ(Log.Ends.size(), Files.size());
    // Every entry ends, and only the empty file passes.
    for (const auto& E : Log.Ends) EXPECT_EQ(E.second, E.first.find("empty.txt") != std::string::npos) << E.first;
    EXPECT_EQ(FilesBelow(Bad), std::set<std::string>{"empty.txt"});
  }
}

// The component's Password, then its Passwords list, open garbled entries
// without a question; a user who declines ends the run.
TEST_F(UnArj, GarbledEntriesTakeTheComponentsPasswords) {
  // -g garbles every entry with the password "Right".
  const std::string Arc = MakeArchive("g.arj", "-m1 -gRight");
  struct TRow {
    const char* What;
    std::string Password;
    std::vector<std::string> List;
    bool Handler;
    int Extracted;
    std::vector<int> Codes;
  };
  const size_t N = Files.size();
  // With no right password and no handler, each non-empty entry fails alone with one
  // errBadPassword. With nothing at all to try, the run reports errEventMissing once and extracts
  // nothing, not even the empty file. A handler that declines also ends the run at once, with no
  // code.
  const std::vector<TRow> Rows = {
      {"Password", "Right", {}, false, int(N), {}},
      {"the list", "", {"wrong", "Right"}, false, int(N), {}},
      {"Password wrong, the list right", "wrong", {"Right"}, false, int(N), {}},
      {"nothing right, no handler", "wrong", {"worse"}, false, 1, std::vector<int>(N - 1, errBadPassword)},
      {"nothing to try, no handler", "", {}, false, 0, {errEventMissing}},
      {"the handler declines", "", {}, true, 0, {}},
  };
  int Row = 0;
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.What);
    const std::string Dir = Join(Root, "p" + std::to_string(Row++));
    // Counts handler calls: declining once (TryAgain = false) must be the only question asked.
    int Asked = 0;
    EXPECT_EQ(Run(Arc, Dir, "",
                  [&](TUnARJ& U) {
                    U.Password = R.Password;
                    for (const std::string& P : R.List) U.Passwords()->Add(P);
                    if (R.Handler)
                      U.OnGetPassword = [&Asked](TObject*, const std::string&, std::string&, bool& TryAgain) {
                        ++Asked;
                        TryAgain = false;
                      };
                  }),
              R.Extracted);
    EXPECT_EQ(Log.Codes(), R.Codes);
    // Rows that extract everything get the full byte check; the others are checked only by how
    // many files exist.
    if (R.Extracted == int(N)) {
      ExpectAllExtracted(Dir);
    } else {
      // Only the empty file, which holds nothing to decipher.
      EXPECT_EQ(FilesBelow(Dir).size(), size_t(R.Extracted));
    }
    EXPECT_EQ(Asked, R.Handler ? 1 : 0);
  }
}

TEST_F(UnArj, VolumeSetsJoinEntriesAcrossVolumes) {
  // The noise file and the long text each span volumes.
  int Set = 0;
  // -v50k splits the archive into 50k volumes. The -gsplit row garbles as well, and Run gives
  // "split" to every row; ungarbled entries never ask for it.
  for (const std::string M : {"-m0", "-m1", "-m4 -gsplit"}) {
    SCOPED_TRACE(M);
    const std::string Name = "v" + std::to_string(Set++);
    const std::string Arc = MakeArchive(Name + ".arj", M + " -v50k");
    // arj names the second volume .a01.
    ASSERT_TRUE(FileExists(Join(Root, Name + ".a01")));
    VolumeRequests = 0;
    const std::string Dir = Join(Root, "out" + Name);
    // Each file is begun once: the piece continued from the previous volume
    // is not written again over the joined file.
    EXPECT_EQ(Run(Arc, Dir, "split"), int(Files.size()));
    ExpectAllExtracted(Dir);
    int Volumes = 0;
    while (FileExists(Join(Root, Name + ".a" + (Volumes < 9 ? "0" : "") + std::to_string(Volumes + 1)))) ++Volumes;
    EXPECT_EQ(VolumeRequests, Volumes);
  }
}

TEST_F(UnArj, DamageInAnEarlierVolumeFailsTheJoinedFile) {
  // 120000 random bytes stored in 50k volumes make noise.bin start in the first volume and
  // continue in the next ones. after.txt follows it.
  Files = {{"noise.bin", morvtest::RandomData(120000, 9)}, {"after.txt", morvtest::TextData(1000, 2)}};
  WriteSources();
  const std::string Arc = MakeArchive("d.arj", "-m0 -v50k");
  std::vector<uint8_t> First = morvtest::ReadFile(Arc);
  TMemorySource S(First.data(), First.size());
  uint64_t Main = 0;
  int Err = 0;
  ArjHeader M, H;
  // The main header is searched for within the first 25000 bytes of the first volume.
  ASSERT_TRUE(FindArjMainHeader(S, 0, 25000, Main, Err));
  ASSERT_TRUE(ReadArjMainHeader(S, Main, M, Err));
  ASSERT_TRUE(ReadArjHeader(S, M.NextPos, H, Err));
  // The first entry header must carry the volume flag, showing that its data goes on into the next
  // volume.
  ASSERT_TRUE(H.Flags & ArjFlagVolume);
  // One bit is flipped 100 bytes into the stored piece in the first volume. With -m0 nothing fails
  // while decoding, so only the CRC of the joined file can show it.
  First[H.DataPos + 100] ^= 0x40;
  morvtest::WriteFile(Arc, First);

  EXPECT_EQ(Run(Arc, Join(Root, "out")), 1);
  EXPECT_FALSE(Log.Passed("noise.bin"));
  EXPECT_TRUE(Log.Passed("after.txt"));
  // Both files are begun once, even though noise.bin fails.
  EXPECT_EQ(Log.Begins.size(), 2u);
  // Without OnEnd the failure is reported as a CRC error.
  Run(Arc, Join(Root, "out2"), "", [](TUnARJ& U) { U.OnEnd = nullptr; });
  EXPECT_EQ(Log.Codes(), std::vector<int>{errCrcCheck});
}

TEST_F(UnArj, SingleNameStopsAtItsEntry) {
  const std::string Arc = MakeArchive("t.arj", "-m1");
  EXPECT_EQ(Run(Arc, Join(Root, "out"), "",
                [](TUnARJ& U) {
                  // The single name uses backslashes, yet the entry comes out under forward-slash
                  // folders below out.
                  U.FileSpec()->Clear();
                  U.FileSpec()->Add("sub\\deep\\long.txt");
                }),
            1);
  EXPECT_EQ(FilesBelow(Join(Root, "out")), std::set<std::string>{"sub/deep/long.txt"});
}

// The ARJ archives of other programs, checked against the CRCs SOURCES.md
// gives for their files.
TEST(UnArjFixtures, ExtractWithTheirListedCrcs) {
  const std::map<std::string, uint32_t> Crcs = {{"TECT.TXT", 0x9bd160fa},
                                                {"TEST.EXE", 0xcfb109c8},
                                                {"TEST.JPG", 0x088814e3},
                                                {"alice29.txt", 0x66007dba}};
  // Each fixture archive with the number of files it holds, the split one included.
  const std::vector<std::pair<std::string, size_t>> Archives = {
      {"Arj.method1.arj", 3}, {"Arj.method1.largefile.arj", 1}, {"Arj.method2.arj", 3},
      {"Arj.method2.largefile.arj", 1}, {"Arj.method3.arj", 3}, {"Arj.method3.largefile.arj", 1},
      {"Arj.method4.arj", 3}, {"Arj.method4.largefile.arj", 1}, {"Arj.store.arj", 3},
      {"Arj.store.largefile.arj", 1}, {"Arj.store.split.arj", 3}};
  const std::string Root = morvtest::TempDir();
  for (const auto& [Name, Count] : Archives) {
    SCOPED_TRACE(Name);
    const std::string Path = morvtest::SharedPath("fixtures/arj/sharpcompress/" + Name);
    // Skipping inside the loop skips every later archive too, including any that do exist.
    if (!FileExists(Path)) GTEST_SKIP() << "fixtures missing";
    const std::string Dir = Join(Root, Name);
    TUnARJ U(nullptr);
    TRunLog Log;
    Log.Attach(U);
    U.SetArchiveFile(Path);
    U.SetExtractDir(Dir);
    U.FileSpec()->Add("*.*");
    U.OnNextVolume = [](TObject*, std::string&, const std::string&, bool Exists, bool& Cancel) { Cancel = !Exists; };
    EXPECT_EQ(U.Extract(), int(Count));
    EXPECT_TRUE(Log.Errors.empty());
    const std::set<std::string> Found = FilesBelow(Dir);
    EXPECT_EQ(Found.size(), Count);
    for (const std::string& F : Found) {
      // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
      // used.
      const std::string Base = F.substr(F.find_last_of('/') + 1);
      ASSERT_TRUE(Crcs.count(Base)) << F;
      EXPECT_EQ(Crc32Of(morvtest::ReadFile(Join(Dir, F))), Crcs.at(Base)) << F;
    }
  }
}

// Another program's garbled archive, which arj itself opens with "test":
// the component's password, its list or the user's answer opens it, and
// every file comes out with its listed CRC.
TEST(UnArjFixtures, EncryptedArchiveOpensByEveryWayOfGivingThePassword) {
  const std::string Path = morvtest::SharedPath("fixtures/arj/sharpcompress/Arj.encrypted.arj");
  if (!FileExists(Path)) GTEST_SKIP() << "fixtures missing";
  const std::map<std::string, uint32_t> Crcs = {
      {"EXE/TEST.EXE", 0xcfb109c8}, {"JPG/TEST.JPG", 0x088814e3}, {"TECT.TXT", 0x9bd160fa}};
  // The same password "test" is given in each of the three ways the component accepts, one
  // extraction per way.
  const std::vector<std::pair<const char*, std::function<void(TUnARJ&)>>> Ways = {
      {"Password", [](TUnARJ& U) { U.Password = "test"; }},
      {"Passwords", [](TUnARJ& U) { U.Passwords()->SetText("guess\ntest"); }},
      {"OnGetPassword",
       [](TUnARJ& U) { U.OnGetPassword = [](TObject*, const std::string&, std::string& P, bool&) { P = "test"; }; }},
  };
  const std::string Root = morvtest::TempDir();
  for (const auto& [What, Give] : Ways) {
    SCOPED_TRACE(What);
    const std::string Dir = Join(Root, What);
    TUnARJ U(nullptr);
    TRunLog Log;
    Log.Attach(U);
    U.SetArchiveFile(Path);
    U.SetExtractDir(Dir);
    U.FileSpec()->Add("*.*");
    Give(U);
    EXPECT_EQ(U.Extract(), 3);
    EXPECT_TRUE(Log.Errors.empty());
    EXPECT_EQ(FilesBelow(Dir).size(), Crcs.size());
    for (const auto& [Name, Crc] : Crcs) EXPECT_EQ(Crc32Of(morvtest::ReadFile(Join(Dir, Name))), Crc) << Name;
  }
}

TEST(UnArjFixtures, EncryptedArchiveWithAWrongPasswordFailsEachEntry) {
  const std::string Path = morvtest::SharedPath("fixtures/arj/sharpcompress/Arj.encrypted.arj");
  if (!FileExists(Path)) GTEST_SKIP() << "fixtures missing";
  TUnARJ U(nullptr);
  TRunLog Log;
  Log.Attach(U);
  U.SetArchiveFile(Path);
  const std::string Dir = morvtest::TempDir();
  U.SetExtractDir(Dir);
  U.FileSpec()->Add("*.*");
  // With one attempt, each of the three entries reports errBadPassword and then errPasswordFailed,
  // six codes in all. Every entry still ends, and nothing is written.
  U.PasswordAttempts = 1;
  U.OnGetPassword = [](TObject*, const std::string&, std::string& P, bool&) { P = "guess"; };
  EXPECT_EQ(U.Extract(), 0);
  EXPECT_EQ(Log.Codes(), (std::vector<int>{errBadPassword, errPasswordFailed, errBadPassword, errPasswordFailed,
                                           errBadPassword, errPasswordFailed}));
  EXPECT_EQ(Log.Ends.size(), 3u);
  EXPECT_TRUE(FilesBelow(Dir).empty());
}

// Archives made header by header.
class UnArjCrafted : public ::testing::Test {
 protected:
  // The defaults make a stored binary entry, so Data is both the packed and the unpacked bytes.
  // Mode 0x20 is the DOS archive attribute.
  struct TEntry {
    std::string Name;
    std::vector<uint8_t> Data;
    uint8_t Method = 0, Type = ArjTypeBinary, MinVersion = 1, Host = 0;
    uint16_t Mode = 0x20;
    bool BadCrc = false, BadHeaderCrc = false;
    uint8_t Version = 11;
    int SizeDelta = 0;  // added to the declared unpacked size
  };
  // Header id, basic size, the basic bytes, their CRC-32 (low bit flipped when Good is false),
  // then a zero extended-header size.
  static std::vector<uint8_t> Frame(const std::vector<uint8_t>& Basic, bool Good = true) {
    std::vector<uint8_t> F;
    rdtest::Put16(F, ArjHeaderId);
    rdtest::Put16(F, uint16_t(Basic.size()));
    F.insert(F.end(), Basic.begin(), Basic.end());
    rdtest::Put32(F, rdtest::Crc32Of(Basic.data(), Basic.size()) ^ (Good ? 0 : 1));
    rdtest::Put16(F, 0);
    return F;
  }
  static std::vector<uint8_t> Basic(const TEntry& E) {
    // 30 is the length of the fixed fields written before the name: these 8 single bytes, four
    // 32-bit fields and three 16-bit fields.
    std::vector<uint8_t> B = {30, E.Version, E.MinVersion, E.Host, 0, E.Method, E.Type, 0};
    rdtest::Put32(B, 0x5A8B1234);
    rdtest::Put32(B, uint32_t(E.Data.size()));
    // The declared unpacked size. SizeDelta lets it differ from the stored bytes while the data
    // CRC stays right.
    rdtest::Put32(B, uint32_t(int(E.Data.size()) + E.SizeDelta));
    rdtest::Put32(B, Crc32Of(E.Data) ^ (E.BadCrc ? 1 : 0));
    rdtest::Put16(B, 0);
    rdtest::Put16(B, E.Mode);
    rdtest::Put16(B, 0);
    rdtest::PutStr(B, E.Name);
    // The name's terminator, then an empty comment's terminator.
    B.push_back(0);
    B.push_back(0);
    return B;
  }
  // A main header typed ArjTypeComment leads the archive. Each entry frame is followed by its
  // data, and a header id with basic size 0 ends the archive.
  std::vector<uint8_t> Build(const std::vector<TEntry>& Entries) {
    TEntry Main;
    Main.Name = "c.arj";
    Main.Type = ArjTypeComment;
    std::vector<uint8_t> A = Frame(Basic(Main));
    for (const TEntry& E : Entries) {
      const std::vector<uint8_t> F = Frame(Basic(E), !E.BadHeaderCrc);
      A.insert(A.end(), F.begin(), F.end());
      A.insert(A.end(), E.Data.begin(), E.Data.end());
    }
    rdtest::Put16(A, ArjHeaderId);
    rdtest::Put16(A, 0);
    return A;
  }
  // Each call takes a new temporary folder. ArcType is checked before extraction so a misread
  // archive fails here.
  int Run(const std::vector<uint8_t>& Archive) {
    Root = morvtest::TempDir();
    const std::string Path = Join(Root, "c.arj");
    morvtest::WriteFile(Path, Archive);
    TUnARJ U(nullptr);
    Log = TRunLog();
    Log.Attach(U);
    U.SetArchiveFile(Path);
    EXPECT_EQ(U.ArcType(), atArj);
    U.SetExtractDir(Join(Root, "out"));
    U.FileSpec()->Add("*.*");
    return U.Extract();
  }
  std::string Root;
  TRunLog Log;
};

TEST_F(UnArjCrafted, BadEntriesAreReportedAndTheOthersExtracted) {
  const std::vector<uint8_t> Good = Bytes("good data");
  struct TRow {
    const char* What;
    TEntry Bad;
    int Code;
  };
  // Aggregate order is Name, Data, Method: method 4, which archiver version 1 must not have
  // written.
  TEntry OldFast{"bad.bin", Bytes("xxxx"), 4};
  OldFast.Version = 1;
  std::vector<TRow> Rows = {
      {"method 5", {"bad.bin", Bytes("xxxx"), 5}, errBadMethod},
      {"method 4 of archiver version 1", OldFast, errBadMethod},
      {"minimum version 4", {"bad.bin", Bytes("xxxx"), 0, ArjTypeBinary, 4}, 25402},
  };
  // Each bad entry gives exactly its one code, and good.txt after it still extracts.
  for (TRow& R : Rows) {
    SCOPED_TRACE(R.What);
    std::vector<uint8_t> A = Build({R.Bad, {"good.txt", Good}});
    EXPECT_EQ(Run(A), 1);
    EXPECT_EQ(Log.Codes(), std::vector<int>{R.Code});
    EXPECT_EQ(FilesBelow(Join(Root, "out")), std::set<std::string>{"good.txt"});
  }
}

TEST_F(UnArjCrafted, FoldersLabelsAndDamagedHeaders) {
  // A folder by type, a folder by the DOS folder attribute 0x10 and a volume label: none of them
  // gives a file.
  TEntry Folder{"dir", {}, 0, ArjTypeDirectory};
  TEntry FolderAttr{"dir2", {}, 0, ArjTypeBinary};
  FolderAttr.Mode = 0x10;
  TEntry Label{"LABEL", {}, 0, 4};
  // A UNIX mode with the bit that is a folder among DOS attributes.
  TEntry Unix{"unix.txt", Bytes("mode 0664"), 0, ArjTypeBinary};
  Unix.Host = ArjHostUnix;
  // 0x81B4 is octal 100664, a regular file with mode 0664; its low byte has the 0x10 bit set.
  Unix.Mode = 0x81B4;
  TEntry Damaged{"after.txt", Bytes("never reached")};
  Damaged.BadHeaderCrc = true;
  // The damaged header gives rdHeaderCrc and ends the run, so after.txt is never written and only
  // a.txt and unix.txt count.
  EXPECT_EQ(Run(Build({Folder, FolderAttr, Label, {"a.txt", Bytes("aaa")}, Unix, Damaged})), 2);
  EXPECT_EQ(FilesBelow(Join(Root, "out")), (std::set<std::string>{"a.txt", "unix.txt"}));
  EXPECT_EQ(Log.Codes(), std::vector<int>{rdHeaderCrc});
  // Mode 0664 leaves the file writable and not hidden or system.
  const int Attr = FileGetAttr(Join(Root, "out/unix.txt"));
  EXPECT_EQ(Attr & (faReadOnly | faHidden | faSysFile), 0);
}

TEST_F(UnArjCrafted, WrongDataCrcOrSizeIsReported) {
  TEntry Crc{"a.txt", Bytes("abc")};
  Crc.BadCrc = true;
  // A stored entry's declared size is its packed size: the CRC of the bytes
  // there is right, so only the size tells.
  TEntry Longer{"a.txt", Bytes("abcdef")};
  // Declares 3 bytes where 6 are stored; Shorter declares 6 where 3 are stored.
  Longer.SizeDelta = -3;
  TEntry Shorter{"a.txt", Bytes("abc")};
  Shorter.SizeDelta = 3;
  for (const TEntry& E : {Crc, Longer, Shorter}) {
    // The CRC row traces as 0: it gives no code and fails through its end report alone.
    SCOPED_TRACE(E.SizeDelta);
    EXPECT_EQ(Run(Build({E, {"b.txt", Bytes("b")}})), 1);
    EXPECT_EQ(Log.Codes(), E.SizeDelta ? std::vector<int>{errSizeDiffers} : std::vector<int>{});
    EXPECT_FALSE(Log.Passed("a.txt"));
    EXPECT_TRUE(Log.Passed("b.txt"));
    const std::string A = Join(Root, "out/a.txt");
    // The output may not pass the smaller of stored and declared: 3 bytes for Longer, the data
    // size for the others.
    EXPECT_LE(FileExists(A) ? morvtest::ReadFile(A).size() : 0, E.Data.size() + size_t(std::min(E.SizeDelta, 0)));
  }
}

TEST_F(UnArjCrafted, CutArchiveFailsTheCutEntryAndEndsCleanly) {
  const TEntry A{"a.txt", morvtest::TextData(3000, 1)};
  const std::vector<uint8_t> Whole = Build({A, {"b.txt", Bytes("bbbb")}});
  // Build({}) minus its 4-byte end marker is the main header frame, so DataAt is the offset of
  // a.txt's first data byte.
  const size_t DataAt = Build({}).size() - 4 + Frame(Basic(A)).size();
  // Cuts 1, 1500 and 2999 bytes into a.txt's 3000. b.txt lies past the cut, so nothing extracts.
  for (size_t Cut : {DataAt + 1, DataAt + 1500, DataAt + 2999}) {
    SCOPED_TRACE(Cut);
    EXPECT_EQ(Run(std::vector<uint8_t>(Whole.begin(), Whole.begin() + long(Cut))), 0);
    EXPECT_FALSE(Log.Passed("a.txt"));
  }
}

}  // namespace
