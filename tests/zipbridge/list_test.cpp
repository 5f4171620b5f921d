// Reading the central directory and the archive comment.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/lister/arclister.h"
#include "framework/core/sysutils.h"
#include "tests/support/testsupport.h"
#include "tests/zipbridge/zbtest.h"
#include "zipbridge/zipbridge.h"

using namespace zbtest;
using morvtest::HostPath;
using morvtest::ReadFile;
using morvtest::TempDir;
using morvtest::WriteFile;

namespace {

// zipinfo prints forward slashes and the bridge lists backslashes, so names are converted before
// they are compared.
std::string Slashes(std::string S) {
  std::replace(S.begin(), S.end(), '\\', '/');
  return S;
}

// Every entry, size, CRC, date, flag and comment as zipinfo -v shows them.
void ExpectMatchesZipinfo(TZipBridge& Z, const std::string& Archive) {
  TPeerListing Peer = ZipInfo(Archive);
  ASSERT_EQ(Z.Count(), int(Peer.Entries.size())) << Z.Message;
  for (int i = 0; i < Z.Count(); i++) {
    const ZipDirEntry& E = *Z.ZipContents()[size_t(i)];
    const TPeerEntry& P = Peer.Entries[size_t(i)];
    SCOPED_TRACE(P.Name);
    EXPECT_EQ(Slashes(E.FileName), P.Name);
    EXPECT_EQ(E.CRC32, P.Crc);
    EXPECT_EQ(E.ComprSize, P.Packed);
    EXPECT_EQ(E.UncomprSize, P.Unpacked);
    // The packed DOS date and time are formatted as zipinfo prints them.
    EXPECT_EQ(DosTimeText(E.ModifDate, E.ModifTime), P.DosTime);
    EXPECT_EQ(E.Encrypted, P.Encrypted);
    EXPECT_EQ(E.FileComment, P.Comment);
    // Local header offsets must match zipinfo's figures, including in the adjusted self-extractor
    // case.
    EXPECT_EQ(E.RelOffLocalHdr, P.LocalOffset);
  }
  EXPECT_EQ(Z.ZipComment(), Peer.Comment);
}

// Fixture for the listing tests. Its tree has four files and the folders sub/ and sub/deeper/,
// which gives the six entries many tests expect. No library folder is set, because listing does
// not need the library.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = TempDir();
    Shell(Dir,
          "mkdir -p src/sub/deeper && cd src && printf 'hello\\n' > a.txt && seq 1 20000 > sub/numbers.txt && "
          ": > sub/empty.dat && head -c 70000 /dev/urandom > sub/deeper/random.bin && "
          "touch -d '2003-04-05 06:07:08' a.txt && touch -d '2019-11-30 23:59:58' sub/numbers.txt");
  }
  std::string Path(const std::string& Name) { return Dir + "\\" + Name; }

  std::string Dir;
  TZipBridge Z{nullptr};
};

struct TInfoZipCase {
  const char* Name;
  const char* Command;     // run in src/, makes ../t.zip
  size_t CommentBytes;     // patched in afterwards (0: as zip left it)
};

// files_only uses -D, so it has no folder entries. entry_comments feeds one comment line per named
// file to zip -c. The last two cases patch in comments of 30 bytes and 65535 bytes, the largest a
// 16-bit length allows.
const TInfoZipCase InfoZipCases[] = {
    {"stored", "zip -q -0 -r ../t.zip .", 0},
    {"deflated", "zip -q -9 -r ../t.zip .", 0},
    {"encrypted", "zip -q -P secret -r ../t.zip .", 0},
    {"files_only", "zip -q -D -r ../t.zip .", 0},
    {"entry_comments", "zip -q -r ../t.zip . && printf 'first note\\nsecond note\\n' | zip -q -c ../t.zip a.txt sub/numbers.txt", 0},
    {"comment30", "zip -q -r ../t.zip .", 30},
    {"comment65535", "zip -q -r ../t.zip .", 65535},
};

class InfoZipListTest : public ListTest, public ::testing::WithParamInterface<TInfoZipCase> {};

TEST_P(InfoZipListTest, ListMatchesZipinfo) {
  Shell(Dir + "\\src", GetParam().Command);
  // SetCommentBytes runs only when CommentBytes is nonzero. Otherwise the comment is left as zip
  // wrote it, which is empty.
  if (GetParam().CommentBytes) SetCommentBytes(Path("t.zip"), GetParam().CommentBytes);
  int Updates = 0, Named = 0;
  Z.OnDirUpdate = [&](TObject*) { Updates++; };
  // Sequence numbers start at 1 and rise by one per entry. Comparing against ++Named checks both
  // the start and the order.
  Z.OnNewName = [&](TObject*, int SeqNo, const ZipDirEntry&) { EXPECT_EQ(SeqNo, ++Named); };
  Z.SetZipFileName(Path("t.zip"));
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  // One directory update is reported per SetZipFileName, not one per entry.
  EXPECT_EQ(Updates, 1);
  EXPECT_EQ(Named, Z.Count());
  EXPECT_EQ(Z.SFXOffset(), 0);
  EXPECT_EQ(Z.ZipComment().size(), GetParam().CommentBytes);
  ExpectMatchesZipinfo(Z, Path("t.zip"));
}

INSTANTIATE_TEST_SUITE_P(Archives, InfoZipListTest, ::testing::ValuesIn(InfoZipCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(ListTest, SelfExtractorPrefixAdjustedByZipA) {
  // zip -A adjusts the offsets for the 20000-byte prefix. The bridge therefore sees a consistent
  // structure, with no warning, and reports where the archive starts.
  Shell(Dir, "cd src && zip -q -r ../plain.zip . && cd .. && head -c 20000 /dev/urandom > sfx.exe && "
             "cat plain.zip >> sfx.exe && zip -q -A sfx.exe");
  Z.SetZipFileName(Path("sfx.exe"));
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  EXPECT_FALSE(Z.StructureWarning());
  EXPECT_EQ(Z.SFXOffset(), 20000);
  ExpectMatchesZipinfo(Z, Path("sfx.exe"));
}

TEST_F(ListTest, StubInFrontWithoutAdjustedOffsets) {
  // Here the prefix is prepended without adjusting the offsets, so the stored offsets are 20000
  // bytes short. The bridge warns and still lists every entry.
  Shell(Dir, "cd src && zip -q -r ../plain.zip . && cd .. && head -c 20000 /dev/zero | tr '\\0' 'M' > stub.exe && "
             "cat stub.exe plain.zip > sfx.exe");
  Z.SetZipFileName(Path("sfx.exe"));
  EXPECT_EQ(Z.ErrCode, zmStructureWarning);
  EXPECT_TRUE(Z.StructureWarning());
  EXPECT_EQ(Z.SFXOffset(), 20000);
  TZipBridge Plain(nullptr);
  Plain.SetZipFileName(Path("plain.zip"));
  // CentralDirOffset is the real file position: the prefix length plus the offset the same archive
  // has on its own.
  EXPECT_EQ(Z.CentralDirOffset(), 20000 + Plain.CentralDirOffset());
  ASSERT_EQ(Z.Count(), Plain.Count());
  for (int i = 0; i < Z.Count(); i++) EXPECT_EQ(Z.ZipContents()[size_t(i)]->FileName, Plain.ZipContents()[size_t(i)]->FileName);
}

TEST_F(ListTest, TrailingGarbageGivesNoticeAndListsEverything) {
  // Bytes appended after the end record give a garbage warning, but the comment and all six
  // entries are still read.
  Shell(Dir, "cd src && zip -q -r ../t.zip . && printf 'thirty bytes of archive comment' | zip -q -z ../t.zip && "
             "cd .. && printf 'some garbage behind the archive' >> t.zip");
  Z.SetZipFileName(Path("t.zip"));
  EXPECT_EQ(Z.ErrCode, zmGarbageWarning);
  EXPECT_EQ(Z.Message, "Warning - Garbage at the end of the zipfile!");
  EXPECT_EQ(Z.ZipComment(), "thirty bytes of archive comment");
  EXPECT_EQ(Z.Count(), 6);
  ExpectMatchesZipinfo(Z, Path("t.zip"));
}

TEST_F(ListTest, ZeroPaddingToASectorIsNotGarbage) {
  Shell(Dir, "cd src && zip -q -r ../t.zip .");
  std::vector<uint8_t> D = ReadFile(Path("t.zip"));
  size_t Size = D.size();
  // The size must not already be a multiple of 512, so that padding adds at least one zero byte.
  // For example, 1234 bytes become 3 * 512 = 1536.
  ASSERT_NE(Size % 512, 0u);
  D.resize((Size / 512 + 1) * 512, 0);
  WriteFile(Path("padded.zip"), D);
  Z.SetZipFileName(Path("padded.zip"));
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  EXPECT_EQ(Z.Count(), 6);

  // The same length with one byte that is not zero is garbage.
  D.back() = 1;
  WriteFile(Path("dirty.zip"), D);
  // ErrCode is cleared so that the check sees only this load's result.
  Z.ErrCode = 0;
  Z.SetZipFileName(Path("dirty.zip"));
  EXPECT_EQ(Z.ErrCode, zmGarbageWarning);
  EXPECT_EQ(Z.Count(), 6);
}

TEST_F(ListTest, EndRecordOnlyArchive) {
  // A bare 22-byte end record, with its signature and all other fields zero, is a valid archive
  // with no entries and an empty comment.
  std::vector<uint8_t> D = {'P', 'K', 5, 6};
  D.resize(22, 0);
  WriteFile(Path("empty.zip"), D);
  Z.SetZipFileName(Path("empty.zip"));
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  EXPECT_EQ(Z.ZipFileName(), Path("empty.zip"));
  EXPECT_EQ(Z.Count(), 0);
  EXPECT_EQ(Z.SFXOffset(), 0);
}

TEST_F(ListTest, SignatureInsideTheCommentDoesNotFoolTheSearch) {
  Shell(Dir, "cd src && zip -q -r ../t.zip .");
  // A comment that carries a complete-looking end record of its own, also
  // with garbage behind the archive.
  std::string Fake = std::string("see PK\x05\x06", 8) + std::string(18, '\0') + "tail";
  std::vector<uint8_t> D = ReadFile(Path("t.zip"));
  // This sets the low byte of the real comment length. It relies on zip having written an empty
  // comment, so the high byte is already 0.
  D[D.size() - 2] = uint8_t(Fake.size());
  D.insert(D.end(), Fake.begin(), Fake.end());
  WriteFile(Path("fake.zip"), D);
  Z.SetZipFileName(Path("fake.zip"));
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  EXPECT_EQ(Z.Count(), 6);
  EXPECT_EQ(Z.ZipComment(), Fake);

  // With junk appended, the search still picks the real record. That comment is read and the tail
  // is reported as garbage.
  D.insert(D.end(), {'j', 'u', 'n', 'k'});
  WriteFile(Path("fakejunk.zip"), D);
  Z.SetZipFileName(Path("fakejunk.zip"));
  EXPECT_EQ(Z.ErrCode, zmGarbageWarning);
  EXPECT_EQ(Z.Count(), 6);
  EXPECT_EQ(Z.ZipComment(), Fake);
}

// A cut-off comment: the length field promises more bytes than the file has.
TEST_F(ListTest, CommentRunningPastTheEndIsCutNotOverread) {
  Shell(Dir, "cd src && zip -q -r ../t.zip .");
  // Both claimed lengths go past the 14 bytes actually present. The result is a structure warning,
  // with the comment cut to those 14 bytes.
  for (uint16_t Claimed : {uint16_t(40), uint16_t(65535)}) {
    std::vector<uint8_t> D = ReadFile(Path("t.zip"));
    D[D.size() - 2] = uint8_t(Claimed);
    D[D.size() - 1] = uint8_t(Claimed >> 8);
    for (char C : std::string("only this much")) D.push_back(uint8_t(C));
    WriteFile(Path("cut.zip"), D);
    Z.ErrCode = 0;
    Z.SetZipFileName(Path("cut.zip"));
    EXPECT_EQ(Z.ErrCode, zmStructureWarning) << Claimed;
    EXPECT_EQ(Z.Count(), 6);
    EXPECT_EQ(Z.ZipComment(), "only this much");
  }
}

TEST_F(ListTest, NotAZipArchive) {
  WriteFile(Path("text.zip"), std::string(5000, 'x'));
  Z.SetZipFileName(Path("text.zip"));
  EXPECT_EQ(Z.ErrCode, zmNotValidZip);
  EXPECT_EQ(Z.Message, "This archive is not a valid Zip archive");
  EXPECT_EQ(Z.ZipFileName(), "");
  EXPECT_EQ(Z.Count(), 0);

  // The first volume of a spanned set has no end record.
  std::vector<uint8_t> First = {'P', 'K', 7, 8, 'P', 'K', 3, 4};
  First.resize(3000, 0);
  WriteFile(Path("first.zip"), First);
  Z.SetZipFileName(Path("first.zip"));
  EXPECT_EQ(Z.ErrCode, zmFirstFile);
  ZipEndOfCentral EOC;
  // The bool selects whether a missing end record throws EZipBridge or just returns false.
  EXPECT_THROW(Z.FindEndOfCentralDir(EOC, true), EZipBridge);
  EXPECT_FALSE(Z.FindEndOfCentralDir(EOC, false));
}

TEST_F(ListTest, MissingArchiveListsNothingAndStillUpdates) {
  int Updates = 0;
  Z.OnDirUpdate = [&](TObject*) { Updates++; };
  // An absent archive is not an error. The list is empty, and the directory update is still
  // reported once.
  Z.SetZipFileName(Path("absent.zip"));
  EXPECT_EQ(Updates, 1);
  EXPECT_EQ(Z.Count(), 0);
  EXPECT_EQ(Z.ErrCode, 0);
}

// A name that does not exist yet is the working file from then on: nothing
// later reads or writes the archive named before.
TEST_F(ListTest, MissingArchiveReplacesTheEarlierWorkingFile) {
  Shell(Dir, "cd src && zip -q -r ../t.zip .");
  Z.SetZipFileName(Path("t.zip"));
  ASSERT_EQ(Z.Count(), 6);
  Z.SetZipFileName(Path("absent.zip"));
  EXPECT_EQ(Z.Count(), 0);
  ZipEndOfCentral EOC;
  // The earlier t.zip is no longer searched, because the absent name replaced it as the working
  // file.
  EXPECT_FALSE(Z.FindEndOfCentralDir(EOC, false));
  EXPECT_THROW(Z.FindEndOfCentralDir(EOC, true), EZipBridge);
  Z.CloseZipFile();
}

TEST_F(ListTest, DamagedCentralHeaderIsReported) {
  Shell(Dir, "cd src && zip -q -r ../t.zip .");
  std::vector<uint8_t> D = ReadFile(Path("t.zip"));
  TZipBridge Good(nullptr);
  // A second bridge supplies the central directory offset of the intact archive. Changing its
  // second byte breaks the first central signature.
  Good.SetZipFileName(Path("t.zip"));
  D[size_t(Good.CentralDirOffset()) + 1] = 'X';
  WriteFile(Path("bad.zip"), D);
  std::string Shown;
  Z.OnMessage = [&](TObject*, int, const std::string& M) { Shown = M; };
  Z.SetZipFileName(Path("bad.zip"));
  EXPECT_EQ(Z.ErrCode, zmCentralSignature);
  EXPECT_EQ(Shown, "A central header signature is wrong");
  // A broken central header rejects the whole archive: the name is cleared and nothing is listed.
  EXPECT_EQ(Z.ZipFileName(), "");
  EXPECT_EQ(Z.Count(), 0);

  // A directory that holds fewer entries than its end record claims: those
  // it holds are listed, and the loss is said.
  D = ReadFile(Path("t.zip"));
  // This is offset 10 of the end record, the low byte of the total entry count, assuming the
  // comment is empty. The claim becomes 200 while the directory holds 6.
  D[D.size() - 12] = 200;
  WriteFile(Path("short.zip"), D);
  Z.SetZipFileName(Path("short.zip"));
  EXPECT_EQ(Z.Count(), 6);
  EXPECT_EQ(Z.ErrCode, zmStructureWarning);
  EXPECT_NE(Z.Message.find("the central directory holds 6 of the 200 entries its end record states"), std::string::npos)
      << Z.Message;
}

TEST_F(ListTest, CountIsZeroOnceTheNameIsCleared) {
  Shell(Dir, "cd src && zip -q -r ../t.zip .");
  Z.SetZipFileName(Path("t.zip"));
  ASSERT_EQ(Z.Count(), 6);
  // With designing set, clearing the name makes Count 0 while ZipContents still holds the six old
  // entries.
  Z.SetDesigning(true);
  Z.SetZipFileName("");
  EXPECT_EQ(Z.Count(), 0);
  EXPECT_EQ(Z.ZipContents().size(), 6u);
}

// A name without the UTF-8 flag is read in the OEM code page whichever host
// wrote it and whatever CodePage says (0x81 is "u with diaeresis" in code
// page 437, "\xC3\xBC" in UTF-8 bytes of a Linux zip reads as two box
// characters): the list, the library's lister and UNZENG.DLL's files all
// carry the one name, so a row names the file extraction writes.
TEST_F(ListTest, EveryPathNamesAnEntryTheOneWay) {
  // Each name has the same high byte, and only the host value that pairs with it changes. The last
  // entry has UTF-8 bytes without the UTF-8 flag.
  const std::vector<std::pair<std::string, uint16_t>> Hosts = {
      {"fat", 0x0014}, {"hpfs", 0x0614}, {"unix", 0x0314}, {"ntfs50", 0x0B32}, {"ntfs20", 0x0B14}, {"mac", 0x0714}};
  std::vector<TRawEntry> Entries;
  for (const auto& [Host, MadeBy] : Hosts) Entries.push_back({"f\x81r-" + Host + ".txt", Host, MadeBy});
  Entries.push_back({"S\xC3\xA3o.txt", "linux", 0x031E});
  WriteFile(Path("cp.zip"), MakeZip(Entries));
  std::vector<std::string> Ansi, Real;
  for (const auto& H : Hosts) {
    Ansi.push_back("f\xFCr-" + H.first + ".txt");
    Real.push_back("f\xC3\xBCr-" + H.first + ".txt");
  }
  Ansi.push_back("S+\xFAo.txt");  // "S\u251C\u00FAo.txt" in ANSI's nearest characters
  Real.push_back("S\xE2\x94\x9C\xC3\xBAo.txt");

  // All three CodePage settings must give the same ANSI names. A UTF-8 copy is given only when
  // ANSI cannot carry the name.
  for (const CodePageOpts Page : {cpAuto, cpNone, cpOEM}) {
    SCOPED_TRACE(int(Page));
    Z.CodePage = Page;
    Z.SetZipFileName(Path("cp.zip"));
    ASSERT_EQ(Z.Count(), int(Entries.size())) << Z.Message;
    for (size_t i = 0; i < Entries.size(); i++) {
      EXPECT_EQ(Z.ZipContents()[i]->FileName, Ansi[i]) << i;
      // Only the last name has characters ANSI lacks.
      EXPECT_EQ(Z.ZipContents()[i]->FileNameUtf8, i + 1 == Entries.size() ? Real[i] : std::string()) << i;
    }
  }

  std::vector<std::string> Listed;
  // The library's own lister must report the same ANSI names as the bridge.
  TArcLister L(nullptr);
  L.FileSpec()->Add("*.*");
  L.SetArchiveFile(Path("cp.zip"));
  L.OnRead = [&](TObject*, int, int) { Listed.push_back(L.Entry.FileName); };
  EXPECT_TRUE(L.Activate());
  EXPECT_EQ(Listed, Ansi);

  Shell(Dir, "mkdir -p out");
  Z.SetDLLDirectory(DllFolder("unzeng"));
  Z.ExtrBaseDir = Path("out");
  Z.FSpecArgs()->Add("*.*");
  Z.Extract();
  EXPECT_EQ(Z.SuccessCnt, int(Entries.size())) << Z.Message;
  std::vector<std::string> Files;
  for (const std::string& R : Real) Files.push_back(R);
  std::sort(Files.begin(), Files.end());
  std::string Written;
  for (const std::string& F : Files) Written += F + "\n";
  // The files are written under their UTF-8 names. Both sides are sorted by raw bytes, std::sort
  // on one side and ls under the C locale on the other.
  EXPECT_EQ(Shell(Dir, "cd out && LC_ALL=C ls"), Written);
}

TEST_F(ListTest, ConvertNameCodePageKeepsLengthAndLowCharacters) {
  Z.CodePage = cpOEM;
  std::string Low;
  for (int C = 1; C < 128; C++) Low += char(C);
  // false converts OEM to ANSI and true converts ANSI to OEM. Bytes 1 to 127 pass through
  // unchanged both ways, and the length is kept.
  EXPECT_EQ(Z.ConvertNameCodePage(Low, false), Low);
  EXPECT_EQ(Z.ConvertNameCodePage(Low, true), Low);
  EXPECT_EQ(Z.ConvertNameCodePage("\x81\x94", false), "\xFC\xF6");
  EXPECT_EQ(Z.ConvertNameCodePage("\xFC\xF6", true), "\x81\x94");
}

class CommentTest : public ListTest {
 protected:
  // zip -z reads the comment from standard input. Extra is appended to the same shell command, for
  // example to add bytes after the archive.
  void Make(const std::string& Extra = "") {
    Shell(Dir, "cd src && zip -q -r ../t.zip . && printf 'the old comment' | zip -q -z ../t.zip" + Extra);
    Z.SetZipFileName(Path("t.zip"));
    ASSERT_EQ(Z.Count(), 6) << Z.Message;
  }
  void ExpectUnzipAgrees(const std::string& Comment) {
    std::string Out;
    // unzip -t must still pass after the rewrite. head -c 70000 is above the largest possible
    // comment. Trailing newlines that unzip adds are stripped before comparing.
    ASSERT_EQ(morvtest::RunPeer("unzip -tq " + Quote(HostPath(Path("t.zip"))), &Out), 0) << Out;
    ASSERT_EQ(morvtest::RunPeer("unzip -zq " + Quote(HostPath(Path("t.zip"))) + " | head -c 70000", &Out), 0);
    while (!Out.empty() && Out.back() == '\n') Out.pop_back();
    EXPECT_EQ(Out, Comment);
    // A fresh bridge re-reads the file, so the check does not depend on anything cached in Z.
    TZipBridge Again(nullptr);
    Again.SetZipFileName(Path("t.zip"));
    EXPECT_EQ(Again.ErrCode, 0) << Again.Message;
    EXPECT_EQ(Again.ZipComment(), Comment);
    EXPECT_EQ(Again.Count(), 6);
  }
};

TEST_F(CommentTest, RewriteIsReadByUnzip) {
  Make();
  EXPECT_EQ(Z.ZipComment(), "the old comment");
  // The comment is rewritten longer, then shorter, then empty. Each version is checked again by
  // unzip and by a fresh read.
  Z.SetZipComment("a much longer new comment for this archive");
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  ExpectUnzipAgrees("a much longer new comment for this archive");
  Z.SetZipComment("short");
  ExpectUnzipAgrees("short");
  Z.SetZipComment("");
  EXPECT_EQ(Z.ZipComment(), "");
  ExpectUnzipAgrees("");
}

TEST_F(CommentTest, RewriteDropsGarbageBehindTheArchive) {
  Make(" && printf 'GARBAGE' >> ../t.zip");
  EXPECT_EQ(Z.ErrCode, zmGarbageWarning);
  Z.ErrCode = 0;
  // The rewrite drops the garbage. ExpectUnzipAgrees needs ErrCode 0 on a fresh read, which a
  // garbage warning would break.
  Z.SetZipComment("fresh");
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  ExpectUnzipAgrees("fresh");
}

TEST_F(CommentTest, LongestCommentIsWrittenLongerIsRefused) {
  Make();
  std::string Longest(65535, 'c');
  // An 'x' every 61 bytes makes a shifted or truncated write show up in the comparison.
  for (size_t i = 0; i < Longest.size(); i += 61) Longest[i] = 'x';
  Z.SetZipComment(Longest);
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  TZipBridge Again(nullptr);
  Again.SetZipFileName(Path("t.zip"));
  EXPECT_EQ(Again.ZipComment(), Longest);
  std::string Out;
  EXPECT_EQ(morvtest::RunPeer("unzip -tq " + Quote(HostPath(Path("t.zip"))), &Out), 0) << Out;

  std::vector<uint8_t> Before = ReadFile(Path("t.zip"));
  // 65536 bytes do not fit the 16-bit length. The call fails with zmCommentTooLong and leaves the
  // file bytes and ZipComment unchanged.
  Z.SetZipComment(Longest + "!");
  EXPECT_EQ(Z.ErrCode, zmCommentTooLong);
  EXPECT_EQ(ReadFile(Path("t.zip")), Before);
  EXPECT_EQ(Z.ZipComment(), Longest);
}

TEST_F(CommentTest, WritingWithoutAnArchiveIsReported) {
  std::string Shown;
  Z.OnMessage = [&](TObject*, int, const std::string& M) { Shown = M; };
  // With no archive named, there is nothing to write. The message reports the missing input, and
  // the comment stays empty.
  Z.SetZipComment("nowhere to go");
  EXPECT_EQ(Z.ErrCode, zmInputMissing);
  EXPECT_EQ(Shown, "Input file does not exist");
  EXPECT_EQ(Z.ZipComment(), "");
}

TEST(ZipBridgeProperties, DefaultsAndSetters) {
  TZipBridge Z(nullptr);
  EXPECT_EQ(Z.AddCompLevel, 9);
  EXPECT_EQ(Z.SFXOptions, 16);
  EXPECT_EQ(Z.PasswordReqCount(), 1u);
  EXPECT_EQ(Z.MinFreeVolumeSize, 65536);
  EXPECT_EQ(Z.SFXPath, "SfxStub.bin");
  EXPECT_EQ(Z.SFXCaption, "Self-extracting Archive");
  EXPECT_EQ(Z.AddStoreSuffixes, 0x7FF);
  EXPECT_EQ(Z.HowToDelete, htdAllowUndo);

  // The request count is capped at 15. SetVersionInfo leaves the reported version unchanged. A
  // trailing backslash is dropped from the folder. A password is cut to 255 characters.
  Z.SetPasswordReqCount(20);
  EXPECT_EQ(Z.PasswordReqCount(), 15u);
  Z.SetVersionInfo("9.99");
  EXPECT_EQ(Z.VersionInfo(), "1.60 K");
  Z.SetDLLDirectory("C:\\libs\\");
  EXPECT_EQ(Z.DLLDirectory(), "C:\\libs");
  Z.SetPassword(std::string(300, 'p'));
  EXPECT_EQ(Z.Password().size(), 255u);

  TStringList L;
  L.Add("*.txt");
  // SetFSpecArgs copies the list, so adding to L afterwards does not change the bridge's list.
  Z.SetFSpecArgs(&L);
  L.Add("more");
  EXPECT_EQ(Z.FSpecArgs()->Count(), 1);
}

TEST(ZipBridgeProperties, OwnerDeletesTheComponent) {
  TComponent Owner(nullptr);
  // Z is created with new and is not deleted here. It is registered as the owner's only component.
  auto* Z = new TZipBridge(&Owner);
  EXPECT_EQ(Owner.ComponentCount(), 1);
  EXPECT_EQ(Owner.Components(0), Z);
}

TEST(ZipBridgeMessages, TableAndFallback) {
  // Known ids return their table text. An unknown id such as 10100 returns fallback text that
  // names the id.
  EXPECT_EQ(ZipMsgText(10102), "Error - no zip file specified!");
  EXPECT_EQ(ZipMsgText(10704), "UNZENG.DLL not found!");
  EXPECT_EQ(ZipMsgText(11047), "Central directory");
  EXPECT_EQ(ZipMsgText(10100), "ZipMsgXX.res is probably not linked to the executable\nMissing String ID is: 10100");
  EXPECT_EQ(EZipBridge::CreateResFmtStr(11003, "1:\\").Message(), "Not a valid drive: 1:\\");
  EXPECT_EQ(EZipBridge::CreateResFmtInt(10304, 7).Message(), "Error 7 occurred during Auto SFX creation.");
  TZipBridge Z(nullptr);
  // SetZipError stores the code and joins the table text and the extra text with a newline.
  Z.SetZipError(10202, "boom");
  EXPECT_EQ(Z.ErrCode, 10202);
  EXPECT_EQ(Z.Message, "Unknown error in List() function\nboom");
  EXPECT_EQ(Z.LoadZipStr(10154, "x"), "Password");
  // LoadZipStr returns the given default when the id has no table text.
  EXPECT_EQ(Z.LoadZipStr(10099, "fallback"), "fallback");
}

}  // namespace
