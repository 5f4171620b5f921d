// Cabinets through the system cabinet library: extraction checked against
// cabextract on the shared fixtures and on gcab's cabinets, our cabinets
// checked by cabextract.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "archive/core/arcerrors.h"
#include "archive/formats/cab/makecab.h"
#include "archive/formats/cab/uncab.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/writers_test_util.h"
#include "tests/archive/external/crafted.h"
#include "tests/archive/external/external_util.h"
#include "tests/support/testsupport.h"

using namespace writerstest;

namespace {

// cabextract's view of a cabinet, unpacked into Out.
void PeerExtract(const std::string& Cab, const std::string& Out) {
  ForceDirectories(Out);
  std::string Text;
  ASSERT_EQ(Peer("cabextract -q -d " + Host(Out) + " " + Host(Cab), &Text), 0) << Text;
}

// A runaway walk over a loop of cabinets is cut short here, so that it fails
// rather than takes minutes.
constexpr size_t kEnoughAsked = 20;

int Extract(const std::string& Cab, const std::string& Out, TErrors* Errors = nullptr,
            std::vector<std::string>* Asked = nullptr, bool Refuse = false, const std::string& Spec = "*.*") {
  TComponent Owner(nullptr);
  TUnCAB* U = new TUnCAB(&Owner);
  U->SetArchiveFile(Cab);
  EXPECT_EQ(U->ArcType(), atCab) << Cab;
  U->SetExtractDir(Out);
  U->FileSpec()->Add(Spec);
  U->ConfirmOverwrites = false;
  if (Errors) U->OnError = Errors->Handler();
  U->OnNextVolume = [&](TObject*, std::string& Name, const std::string&, bool, bool& Cancel) {
    if (Asked) Asked->push_back(ExtractFileName(Name));
    Cancel = Refuse || (Asked && Asked->size() > kEnoughAsked);
  };
  return U->Extract();
}

class CabTest : public ::testing::Test {
 protected:
  void SetUp() override { Dir = morvtest::TempDir(); }
  std::string Dir;
};

TEST_F(CabTest, FixturesExtractLikeCabextract) {
  // MSZIP, LZX and Quantum folders, and cabinets with reserved areas.
  const char* Names[] = {
      "libmspack/mszip_lzx_qtm.cab",          "libmspack/normal_2files_1folder.cab",
      "libmspack/normal_2files_2folders.cab", "libmspack/reserve_HFD.cab",
      "libarchive/test_read_format_cab_1.cab", "libarchive/test_read_format_cab_2.cab",
      "libarchive/test_read_format_cab_3.cab", "libarchive/test_read_format_cab_lzx_e8.cab",
  };
  for (const char* N : Names) {
    SCOPED_TRACE(N);
    const std::string Cab = morvtest::SharedPath(std::string("fixtures/cab/") + N);
    const std::string Ours = Join(Dir, std::string("ours_") + ExtractFileName(Cab));
    const std::string Theirs = Join(Dir, std::string("peer_") + ExtractFileName(Cab));
    PeerExtract(Cab, Theirs);
    TErrors Errors;
    EXPECT_GT(Extract(Cab, Ours, &Errors), 0);
    EXPECT_TRUE(Errors.Codes.empty());
    ExpectSameTree(Theirs, Ours);
  }
}

TEST_F(CabTest, SetIsFollowedAskingOncePerCabinet) {
  const std::string First = morvtest::SharedPath("fixtures/cab/libarchive/test_read_format_cab_multi.p1.cab");
  const std::string Theirs = Join(Dir, "peer"), Ours = Join(Dir, "ours");
  PeerExtract(First, Theirs);
  std::vector<std::string> Asked;
  EXPECT_GT(Extract(First, Ours, nullptr, &Asked), 0);
  ExpectSameTree(Theirs, Ours);
  EXPECT_EQ(Asked, std::vector<std::string>{"test_read_format_cab_multi.p2.cab"});
}

TEST_F(CabTest, NextCabinetMayBeAnotherFileThanNamed) {
  // These cabinets name their neighbours "cabd_multi_basic_ptN.cab", files
  // that are not there: the user points at the right ones.
  const std::string First = morvtest::SharedPath("fixtures/cab/libmspack/multi_basic_pt1.cab");
  const std::string Out = Join(Dir, "ours");
  TComponent Owner(nullptr);
  TUnCAB* U = new TUnCAB(&Owner);
  U->SetArchiveFile(First);
  U->SetExtractDir(Out);
  U->FileSpec()->Add("*.*");
  std::vector<std::string> Asked;
  U->OnNextVolume = [&](TObject*, std::string& Name, const std::string&, bool Exists, bool&) {
    Asked.push_back(ExtractFileName(Name));
    EXPECT_FALSE(Exists);
    const std::string File = ExtractFileName(Name);
    Name = ExtractFilePath(First) + File.substr(File.find("multi_"));
  };
  EXPECT_EQ(U->Extract(), 3);
  EXPECT_EQ(Asked.size(), 4u);
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "test1.txt")).size(), 76u);
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "test2.txt")).size(), 38u);
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "test3.txt")).size(), 76u);
}

TEST_F(CabTest, RefusedNextCabinetEndsQuietlyWithoutPartialFile) {
  const std::string First = morvtest::SharedPath("fixtures/cab/libarchive/test_read_format_cab_multi.p1.cab");
  const std::string Ours = Join(Dir, "ours");
  TErrors Errors;
  std::vector<std::string> Asked;
  Extract(First, Ours, &Errors, &Asked, true);
  EXPECT_EQ(Asked.size(), 1u);
  // Whatever began in the first cabinet and needs the second is not left
  // behind half written.
  std::string Text;
  Peer("cabextract -l " + Host(First) + " 2>/dev/null; ls -lR " + Host(Ours), &Text);
  const std::string Peers = Join(Dir, "peer");
  ForceDirectories(Peers);
  Peer("cabextract -q -d " + Host(Peers) + " " + Host(First) + " 2>/dev/null");
  std::string Mismatch;
  EXPECT_EQ(Peer("cd " + Host(Ours) + " 2>/dev/null && find . -type f | while read f; do cmp \"$f\" " + Host(Peers) +
                     "/\"$f\" || exit 1; done",
                 &Mismatch),
            0)
      << Mismatch << Text;
}

// A cabinet that names itself, or a set that names one of its cabinets
// again, is extracted once, and the loop is reported.
TEST_F(CabTest, LoopOfCabinetsIsExtractedOnceAndReported) {
  using craft::StoredCab;
  struct TCase {
    const char* Title;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Cabs;
    int Files;
  } Cases[] = {
      {"names itself", {{"self.cab", StoredCab({{"a.txt", {'a'}}}, "SELF.CAB")}}, 1},
      {"A, B, A",
       {{"a.cab", StoredCab({{"a.txt", {'a'}}}, "b.cab")}, {"b.cab", StoredCab({{"b.txt", {'b'}}}, "a.cab", 1)}},
       2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Title);
    const std::string Set = Join(Dir, C.Title);
    for (const auto& [Name, Bytes] : C.Cabs) PutFile(Set, Name, Bytes);
    TErrors Errors;
    std::vector<std::string> Asked;
    EXPECT_EQ(Extract(Join(Set, C.Cabs[0].first), Join(Set, "out"), &Errors, &Asked), C.Files);
    EXPECT_EQ(Errors.Codes, std::vector<int>{errBrokenChain});
    EXPECT_EQ(Asked.size(), C.Cabs.size() - 1);
  }
}

// A set lies in one folder: a cabinet whose next one is named by a path of
// its own (a drive, the root, a Unix path, up and out of the folder) is
// extracted alone and the name reported; the cabinet it names is neither
// asked for nor read.
TEST_F(CabTest, NextCabinetNamedOutsideTheFolderIsNotFollowed) {
  using craft::StoredCab;
  const std::string Other = Join(Dir, "other");
  PutFile(Other, "b.cab", StoredCab({{"evil.txt", {'e'}}}, "", 1));
  const std::string Named[] = {Join(Other, "b.cab"), "..\\other\\b.cab", "\\" + Join(Other, "b.cab").substr(3),
                               morvtest::HostPath(Join(Other, "b.cab")), "../other/b.cab"};
  for (const std::string& Next : Named) {
    SCOPED_TRACE(Next);
    const std::string Set = Join(Dir, "set");
    const std::string Cab = PutFile(Set, "a.cab", StoredCab({{"a.txt", {'a'}}}, Next));
    TErrors Errors;
    std::vector<std::string> Asked;
    EXPECT_EQ(Extract(Cab, Join(Set, "out"), &Errors, &Asked), 1);
    EXPECT_EQ(Errors.Codes, std::vector<int>{errBadFileName});
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(morvtest::ReadFile(Join(Set, "out\\a.txt")), std::vector<uint8_t>{'a'});
    std::string Found;
    Peer("find " + Host(Dir) + " -name evil.txt", &Found);
    EXPECT_EQ(Found, "");
  }
}

// Names are converted to the ANSI code page once, from UTF-8 where the entry
// says so and from the OEM code page otherwise: listed, selected and written
// under the same name.
TEST_F(CabTest, NonAsciiNamesAreListedSelectedAndWrittenAsAnsi) {
  ASSERT_EQ(GetACP(), 1252u);
  ASSERT_EQ(GetOEMCP(), 437u);
  const std::vector<craft::TCabEntry> Files = {
      {"\xC3\xBC" "ber.txt", {'u'}, 0xA0},  // UTF-8
      {"\x84rger.txt", {'a'}, 0x20},        // OEM
      {"plain.txt", {'p'}, 0x20},
  };
  const std::string Cab = PutFile(Dir, "names.cab", craft::StoredCab(Files));
  const std::vector<std::string> Ansi = {"\xFC" "ber.txt", "\xE4rger.txt", "plain.txt"};
  EXPECT_EQ(externaltest::ListedNames(Cab), Ansi);
  const std::string All = Join(Dir, "all");
  EXPECT_EQ(Extract(Cab, All), 3);
  for (size_t i = 0; i < Ansi.size(); ++i)
    EXPECT_EQ(morvtest::ReadFile(Join(All, Ansi[i])), Files[i].Data) << Ansi[i];
  for (const std::string& Name : Ansi) {
    SCOPED_TRACE(Name);
    const std::string One = Join(Dir, "one");
    EXPECT_EQ(Extract(Cab, One, nullptr, nullptr, false, Name), 1);
    std::string Written;
    Peer("ls " + Host(One), &Written);
    EXPECT_EQ(std::count(Written.begin(), Written.end(), '\n'), 1) << Written;
    EXPECT_TRUE(FileExists(Join(One, Name)));
    Peer("rm -rf " + Host(One));
  }
}

// OEM names whose characters ANSI lacks are written under their real ones:
// two box corners (both "+" in ANSI) stay two files, alpha stays alpha.
TEST_F(CabTest, OemNamesBeyondAnsiAreWrittenUnderTheirCharacters) {
  ASSERT_EQ(GetOEMCP(), 437u);
  const std::vector<craft::TCabEntry> Files = {
      {"a\xC9.txt", {'1'}, 0x20}, {"a\xBB.txt", {'2'}, 0x20}, {"\xE0\xE1.txt", {'3'}, 0x20}};
  const std::string Cab = PutFile(Dir, "oem.cab", craft::StoredCab(Files));
  EXPECT_EQ(externaltest::ListedNames(Cab), (std::vector<std::string>{"a+.txt", "a+.txt", "a\xDF.txt"}));
  const std::string Out = Join(Dir, "oem");
  TErrors Errors;
  EXPECT_EQ(Extract(Cab, Out, &Errors), 3);
  EXPECT_TRUE(Errors.Codes.empty());
  const std::vector<std::string> Real = {"a\xE2\x95\x94.txt", "a\xE2\x95\x97.txt", "\xCE\xB1\xC3\x9F.txt"};
  for (size_t i = 0; i < Real.size(); ++i) {
    uint32_t Crc = 0xFFFFFFFFu;
    Crc32Block(Files[i].Data.data(), Files[i].Data.size(), Crc);
    EXPECT_EQ(externaltest::WideFileCrc(Out, Real[i]), ~Crc) << Real[i];
  }
  std::string Written;
  Peer("ls " + Host(Out), &Written);
  EXPECT_EQ(std::count(Written.begin(), Written.end(), '\n'), 3) << Written;
}

// A read-only file is kept when the entry of its name is written under its
// real characters (a UTF-8 name, an OEM name beyond ANSI), as for a name
// ANSI holds: the entry fails, the file stays as it was, the next one goes.
TEST_F(CabTest, ReadOnlyFileOfTheRealNameIsKept) {
  const std::pair<craft::TCabEntry, std::string> Cases[] = {
      {{"\xD0\x9F\xD0\xA0\xD0\x98.txt", {'n', 'e', 'w'}, 0xA0}, "\xD0\x9F\xD0\xA0\xD0\x98.txt"},
      {{"a\xC9.txt", {'n', 'e', 'w'}, 0x20}, "a\xE2\x95\x94.txt"}};
  int Row = 0;
  for (const auto& [Entry, Real] : Cases) {
    SCOPED_TRACE(Real);
    const std::string Cab = PutFile(Dir, "ro" + std::to_string(Row) + ".cab", craft::StoredCab({Entry, {"next.txt", {'n'}}}));
    const std::string Out = Join(Dir, "ro" + std::to_string(Row++));
    ForceDirectories(Out);
    const std::string File = Quote(morvtest::HostPath(Out) + "/" + Real);
    ASSERT_EQ(Peer("printf old > " + File + " && chmod a-w " + File), 0);
    TErrors Errors;
    EXPECT_EQ(Extract(Cab, Out, &Errors), 1);
    EXPECT_EQ(Errors.Codes, std::vector<int>{errOpenFile});
    // Its bytes, whether anyone may write it, and the files below Out.
    std::string Got;
    ASSERT_EQ(Peer("cat " + File + "; echo; find " + File + " -perm /222 | wc -l; LC_ALL=C ls " + Host(Out), &Got), 0);
    const bool RealFirst = Real < std::string("next.txt");
    EXPECT_EQ(Got, "old\n0\n" + (RealFirst ? Real + "\nnext.txt\n" : "next.txt\n" + Real + "\n"));
  }
}

// An entry that fails leaves the file already in its place as it was, and
// nothing of its own.
TEST_F(CabTest, FailedEntryLeavesTheExistingFileWhole) {
  std::vector<craft::TCabEntry> Files = {{"good.txt", {'g', 'o', 'o', 'd'}}, {"short.txt", {'s', 'h'}}};
  Files[1].Missing = 5000;
  const std::string Cab = PutFile(Dir, "short.cab", craft::StoredCab(Files));
  const std::string Out = Join(Dir, "out");
  const std::string Kept = PutFile(Out, "short.txt", std::vector<uint8_t>{'k', 'e', 'e', 'p'});
  TErrors Errors;
  try {
    Extract(Cab, Out, &Errors);
  } catch (const Exception&) {
  }
  EXPECT_EQ(morvtest::ReadFile(Kept), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "good.txt")), Files[0].Data);
  std::string Left;
  Peer("ls -a " + Host(Out), &Left);
  EXPECT_EQ(Left, ".\n..\ngood.txt\nshort.txt\n");
  EXPECT_FALSE(Errors.Codes.empty());
}

// A stored cabinet with one byte of t2.txt's data changed: cabextract -t
// fails t2.txt on its checksum and the two files behind it in the folder.
// The damaged file is told as the checksum failure it is, each file behind
// it by what stopped the library there; the sound first file comes out.
TEST_F(CabTest, DamagedDataIsAChecksumFailureAndStopsTheFilesBehindIt) {
  const std::string Src = Join(Dir, "src");
  std::string Text;
  ASSERT_EQ(Peer("mkdir -p " + Host(Src) + " && cd " + Host(Src) +
                     " && seq 1 300 > t1.txt && seq 1 30000 > t2.txt && seq 5 900 > t3.txt &&"
                     " head -c 3000 /dev/urandom > r4.bin && gcab -c -n ../bad.cab t1.txt t2.txt t3.txt r4.bin &&"
                     " cd .. && python3 -c \"d = bytearray(open('bad.cab', 'rb').read())\n"
                     "d[d.index(b'\\n25000\\n') + 2] ^= 0x01\nopen('bad.cab', 'wb').write(d)\"",
                 &Text),
            0)
      << Text;
  Peer("cd " + Host(Dir) + " && cabextract -t bad.cab", &Text);
  EXPECT_NE(Text.find("t2.txt  failed (checksum error)"), std::string::npos) << Text;
  for (const bool Test : {false, true}) {
    SCOPED_TRACE(Test ? "test" : "extract");
    const std::string Out = Join(Dir, Test ? "tested" : "out");
    TComponent Owner(nullptr);
    TUnCAB* U = new TUnCAB(&Owner);
    U->SetArchiveFile(Join(Dir, "bad.cab"));
    U->SetExtractDir(Out);
    U->FileSpec()->Add("*.*");
    U->ConfirmOverwrites = false;
    std::vector<std::string> Said, Passed;
    U->OnError = [&](TObject*, const std::string& FN, const std::string& MsgEx, const std::string&, int Code) {
      Said.push_back(ExtractFileName(FN) + ": " + ArcReason(Code, MsgEx));
    };
    U->OnEnd = [&](TObject*, const std::string& FN, bool Pass) {
      Passed.push_back(ExtractFileName(FN) + (Pass ? " OK" : " failed"));
    };
    try {
      if (Test)
        U->TestArchive();
      else
        U->Extract();
    } catch (const Exception& E) {
      Said.push_back(std::string("raised: ") + E.what());
    }
    const std::string Stopped = ArcMessage(errBadBlock) + ": the cabinet library stopped before this file, at t2.txt";
    ASSERT_GE(Said.size(), 3u);
    EXPECT_EQ(Said[0], "t2.txt: " + ArcMessage(errCrcCheck));
    EXPECT_EQ(Said[1].rfind("t3.txt: " + Stopped, 0), 0u) << Said[1];
    EXPECT_EQ(Said[2].rfind("r4.bin: " + Stopped, 0), 0u) << Said[2];
    EXPECT_EQ(Passed, (std::vector<std::string>{"t1.txt OK", "t2.txt failed"}));
    if (!Test) {
      Peer("cd " + Host(Out) + " && ls", &Text);
      EXPECT_EQ(Text, "t1.txt\n");
    }
  }
}

TEST_F(CabTest, GcabCabinetsExtract) {
  const std::string Src = Join(Dir, "src");
  PutFile(Src, "a.txt", morvtest::TextData(70000, 3));
  PutFile(Src, "sub/b.bin", morvtest::RandomData(5000, 4));
  PutFile(Src, "empty.txt", {});
  for (const char* Opt : {"-c", "-cz"}) {
    SCOPED_TRACE(Opt);
    const std::string Cab = Join(Dir, std::string("g") + (Opt[2] ? "z" : "s") + ".cab");
    std::string Text;
    ASSERT_EQ(Peer("cd " + Host(Src) + " && gcab " + Opt + " " + Host(Cab) + " a.txt sub/b.bin empty.txt", &Text), 0)
        << Text;
    const std::string Out = Join(Dir, std::string("out") + Opt);
    EXPECT_EQ(Extract(Cab, Out), 3);
    ExpectSameTree(Src, Out);
  }
}

TEST_F(CabTest, FileSpecOfTwoNamesStopsAfterTheSecond) {
  const std::string Cab = morvtest::SharedPath("fixtures/cab/libmspack/mszip_lzx_qtm.cab");
  std::string Listing;
  ASSERT_EQ(Peer("cabextract -l " + Host(Cab), &Listing), 0);
  TComponent Owner(nullptr);
  TUnCAB* U = new TUnCAB(&Owner);
  U->SetArchiveFile(Cab);
  const std::string Out = Join(Dir, "two");
  U->SetExtractDir(Out);
  U->FileSpec()->Add("mszip.txt");
  U->FileSpec()->Add("lzx.txt");
  int Begun = 0;
  U->OnBegin = [&](TObject*, const std::string&, int, bool&) { ++Begun; };
  EXPECT_EQ(U->Extract(), 2) << Listing;
  EXPECT_EQ(Begun, 2);
  EXPECT_FALSE(FileExists(Join(Out, "qtm.txt")));
}

TEST_F(CabTest, SkippedExistingTargetStillReachesFullProgress) {
  const std::string Cab = morvtest::SharedPath("fixtures/cab/libmspack/normal_2files_1folder.cab");
  const std::string Out = Join(Dir, "out");
  ASSERT_EQ(Extract(Cab, Out), 2);
  TComponent Owner(nullptr);
  TUnCAB* U = new TUnCAB(&Owner);
  U->SetArchiveFile(Cab);
  U->SetExtractDir(Out);
  U->FileSpec()->Add("*.*");
  U->ConfirmOverwrites = false;
  U->OverwriteMode = TOverwriteMode::omSkip;
  int Last = -1;
  U->OnProgress = [&](TObject*, uint8_t, uint8_t ByArchive) { Last = ByArchive; };
  EXPECT_EQ(U->Extract(), 0);
  EXPECT_EQ(Last, 100);
}

TEST_F(CabTest, BadCabinetsFailCleanly) {
  const char* Names[] = {"bad_folderindex.cab", "bad_nofiles.cab",
                         "cve-2014-9556-qtm-infinite-loop.cab", "cve-2015-4471-lzx-under-read.cab",
                         "partial_nodata.cab", "hidden-file-beyond-eof.cab", "lzx-premature-matches.cab"};
  for (const char* N : Names) {
    SCOPED_TRACE(N);
    const std::string Out = Join(Dir, N);
    try {
      Extract(morvtest::SharedPath(std::string("fixtures/cab/libmspack/") + N), Out);
    } catch (const E_RAISE&) {
    }
  }
}

TEST_F(CabTest, MakeCabOutputPassesCabextractAndRoundTrips) {
  const std::string Src = Join(Dir, "src");
  PutFile(Src, "text.txt", morvtest::TextData(200000, 7));
  PutFile(Src, "random.bin", morvtest::RandomData(40000, 8));
  PutFile(Src, "deep/er/small.txt", morvtest::TextData(10, 9));
  PutFile(Src, "empty.dat", {});
  for (auto M : {TCompressMethod::cmStore, TCompressMethod::cmMsZip, TCompressMethod::cmLzx}) {
    SCOPED_TRACE(int(M));
    const std::string Cab = Join(Dir, "made" + std::to_string(int(M)) + ".cab");
    TComponent Owner(nullptr);
    TMakeCAB* W = new TMakeCAB(&Owner);
    W->SetArchiveFile(Cab);
    W->SetCompressMethod(M);
    W->RecurseDirs = true;
    W->SetDefaultDir(Src);
    W->FileSpec()->Add("*.*");
    int Last = -1;
    W->OnProgress = [&](TObject*, uint8_t, uint8_t ByArchive) { Last = ByArchive; };
    try {
      EXPECT_EQ(W->Compress(), 4);
    } catch (const Exception& E) {
      ADD_FAILURE() << E.what();
      continue;
    }
    EXPECT_EQ(Last, 100);
    std::string Text;
    EXPECT_EQ(Peer("cabextract -t " + Host(Cab), &Text), 0) << Text;
    const std::string Back = Join(Dir, "back" + std::to_string(int(M)));
    PeerExtract(Cab, Back);
    ExpectSameTree(Src, Back);
    const std::string Ours = Join(Dir, "ours" + std::to_string(int(M)));
    EXPECT_EQ(Extract(Cab, Ours), 4);
    ExpectSameTree(Src, Ours);
  }
  // Nothing of the library's temporary files is left beside the cabinets.
  std::string Left;
  Peer("ls " + Host(Dir) + " | grep -v -e '^made' -e '^back' -e '^ours' -e '^src$' || true", &Left);
  EXPECT_EQ(Left, "");
}

TEST_F(CabTest, AddingToACabinetKeepsItsEntries) {
  const std::string Src = Join(Dir, "src");
  PutFile(Src, "one.txt", morvtest::TextData(3000, 1));
  PutFile(Src, "two.txt", morvtest::TextData(4000, 2));
  const std::string Cab = Join(Dir, "grow.cab");
  for (const char* Name : {"one.txt", "two.txt"}) {
    TComponent Owner(nullptr);
    TMakeCAB* W = new TMakeCAB(&Owner);
    W->SetArchiveFile(Cab);
    W->SetDefaultDir(Src);
    W->FileSpec()->Add(Name);
    EXPECT_EQ(W->Compress(), 1);
  }
  const std::string Back = Join(Dir, "back");
  PeerExtract(Cab, Back);
  ExpectSameTree(Src, Back);
}

// An add cancelled before the old entries are read leaves the cabinet as it
// was: it is never rewritten without them.
TEST_F(CabTest, AddCancelledAtTheStartLeavesTheCabinetAsItWas) {
  const std::string Src = Join(Dir, "src");
  PutFile(Src, "one.txt", morvtest::TextData(3000, 1));
  PutFile(Src, "two.txt", morvtest::TextData(4000, 2));
  const std::string Cab = Join(Dir, "keep.cab");
  {
    TComponent Owner(nullptr);
    TMakeCAB* W = new TMakeCAB(&Owner);
    W->SetArchiveFile(Cab);
    W->SetDefaultDir(Src);
    W->FileSpec()->Add("one.txt");
    ASSERT_EQ(W->Compress(), 1);
  }
  const std::vector<uint8_t> Before = morvtest::ReadFile(Cab);
  TComponent Owner(nullptr);
  TMakeCAB* W = new TMakeCAB(&Owner);
  W->SetArchiveFile(Cab);
  W->SetDefaultDir(Src);
  W->FileSpec()->Add("two.txt");
  W->OnActivate = [&](TObject*) { W->Cancel = true; };
  EXPECT_EQ(W->Compress(), 0);
  EXPECT_EQ(morvtest::ReadFile(Cab), Before);
}

// A replacing add leaves only the new files; one that puts nothing in, or is
// cancelled at its first file, leaves the old cabinet as it was.
TEST_F(CabTest, ReplacingAddHoldsOnlyTheNewFilesOrNothingChanges) {
  const std::string Src = Join(Dir, "src");
  PutFile(Src, "one.txt", morvtest::TextData(3000, 1));
  PutFile(Src, "two.txt", morvtest::TextData(4000, 2));
  const std::string Cab = Join(Dir, "swap.cab");
  auto Add = [&](const char* Name, bool Replace, bool CancelFirst) {
    TComponent Owner(nullptr);
    TMakeCAB* W = new TMakeCAB(&Owner);
    W->SetArchiveFile(Cab);
    W->SetDefaultDir(Src);
    W->ReplaceExisting = Replace;
    W->FileSpec()->Add(Name);
    if (CancelFirst) W->OnBegin = [&](TObject*, const std::string&, int, bool&) { W->Cancel = true; };
    return W->Compress();
  };
  ASSERT_EQ(Add("one.txt", false, false), 1);
  const std::vector<uint8_t> Old = morvtest::ReadFile(Cab);
  EXPECT_EQ(Add("missing.txt", true, false), 0);
  EXPECT_EQ(morvtest::ReadFile(Cab), Old);
  Add("two.txt", true, true);
  EXPECT_EQ(morvtest::ReadFile(Cab), Old);
  EXPECT_EQ(Add("two.txt", true, false), 1);
  const std::string Back = Join(Dir, "back");
  EXPECT_EQ(Extract(Cab, Back), 1);
  EXPECT_TRUE(FileExists(Join(Back, "two.txt")));
  EXPECT_FALSE(FileExists(Join(Back, "one.txt")));
}

TEST_F(CabTest, ReadOnlyCabinetWithoutHandlerIsLeftAlone) {
  const std::string Src = Join(Dir, "src");
  PutFile(Src, "x.txt", morvtest::TextData(100, 1));
  const std::string Cab = PutFile(Dir, "ro.cab", {'M', 'S', 'C', 'F', 0, 0, 0, 0});
  FileSetAttr(Cab, faReadOnly);
  TComponent Owner(nullptr);
  TMakeCAB* W = new TMakeCAB(&Owner);
  W->SetArchiveFile(Cab);
  W->SetDefaultDir(Src);
  W->FileSpec()->Add("*.*");
  TErrors Errors;
  W->OnError = Errors.Handler();
  EXPECT_EQ(W->Compress(), 0);
  EXPECT_EQ(Errors.Codes, std::vector<int>{errWriteFile});
  EXPECT_EQ(morvtest::ReadFile(Cab).size(), 8u);
  FileSetAttr(Cab, faArchive);
}

TEST_F(CabTest, LevelSettersClamp) {
  TComponent Owner(nullptr);
  TMakeCAB* W = new TMakeCAB(&Owner);
  W->SetLzxLevel(30);
  EXPECT_EQ(W->LzxLevel(), 21);
  W->SetLzxLevel(3);
  EXPECT_EQ(W->LzxLevel(), 15);
  W->SetQuantumLevel(0);
  EXPECT_EQ(W->QuantumLevel(), 1);
  W->SetQuantumMemory(9);
  EXPECT_EQ(W->QuantumMemory(), 10);
  W->SetCompressMethod(TCompressMethod::cmQuantum);
  W->QuantumType = TCompressionType::ctLzx;
  EXPECT_EQ(W->CompressionCode(), (10 << 8) | (1 << 4) | 3);
}

// With cabinet.dll turned off the program still starts, and an operation
// reports 25259. Run in a child process started with the library disabled.
TEST_F(CabTest, MissingLibraryFailsOnlyTheOperation) {
  if (externaltest::IsLibraryChild("MORV_CAB_CHILD")) {
    EXPECT_FALSE(CabinetFdiLoaded());
    EXPECT_FALSE(CabinetFciLoaded());
    TComponent Owner(nullptr);
    TUnCAB* U = new TUnCAB(&Owner);
    U->SetArchiveFile(morvtest::SharedPath("fixtures/cab/libmspack/normal_2files_1folder.cab"));
    U->SetExtractDir(Join(Dir, "none"));
    U->FileSpec()->Add("*.*");
    TErrors Errors;
    U->OnError = Errors.Handler();
    EXPECT_THROW(U->Extract(), E_RAISE);
    EXPECT_EQ(Errors.Codes, std::vector<int>{errNoCabinet});
    TMakeCAB* W = new TMakeCAB(&Owner);
    W->SetArchiveFile(Join(Dir, "none.cab"));
    W->FileSpec()->Add("*.*");
    EXPECT_THROW(W->Compress(), E_RAISE);
    return;
  }
  externaltest::ExpectPassesWithoutLibrary("MORV_CAB_CHILD", "cabinet", "CabTest.MissingLibraryFailsOnlyTheOperation");
}

}  // namespace
