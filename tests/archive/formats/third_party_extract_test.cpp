// Archives made by other programs, extracted beside 7-Zip, arj and lhasa:
// every entry a peer writes is written byte for byte, or reported with its
// reason; nothing is passed over in silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "archive/core/arcerrors.h"
#include "archive/formats/arj/unarj.h"
#include "archive/formats/gzip/ungzip.h"
#include "archive/formats/lha/unlha.h"
#include "archive/formats/zip/unzip.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/support/testsupport.h"

using unziptest::FilesBelow;
using unziptest::TRunLog;

namespace {

std::string Host(const std::string& Path) { return "'" + morvtest::HostPath(Path) + "'"; }

template <class U>
int ExtractAll(U& X, const std::string& Arc, const std::string& Out, TRunLog& Log) {
  X.SetArchiveFile(Arc);
  X.SetExtractDir(Out);
  TStringList L;
  L.Add("*.*");
  X.SetFileSpec(&L);
  Log.Attach(X);
  return X.Extract();
}

// Runs a peer in Out (made first); its exit status.
int PeerIn(const std::string& Out, const std::string& Cmd, std::string* Text = nullptr) {
  std::string Dummy;
  ForceDirectories(Out);
  return morvtest::RunPeer("cd " + Host(Out) + " && " + Cmd, Text ? Text : &Dummy);
}

bool Ascii(const std::string& S) {
  return std::all_of(S.begin(), S.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; });
}

std::string Slashed(std::string S) {
  std::replace(S.begin(), S.end(), '\\', '/');
  return S;
}

void ExpectSameFile(const std::string& A, const std::string& B) {
  EXPECT_EQ(morvtest::ReadFile(A), morvtest::ReadFile(B)) << A << " " << B;
}

}  // namespace

// The first part of a Zip cut into numbered parts holds the start of one
// entry and none of the others: 7-Zip, reading on through the parts, writes
// them all; we write none from the first part alone, and name each with the
// part it goes on in or lies in.
TEST(ThirdPartyExtract, ZipFirstPartNamesEveryEntryItCannotReach) {
  if (!morvtest::HavePeer("7zz")) GTEST_SKIP() << "7zz missing";
  const std::string First = morvtest::SharedPath("fixtures/zip/sharpcompress/Zip.deflate.split.001");
  const std::string Root = morvtest::TempDir();
  std::string Text;
  ASSERT_EQ(PeerIn(Root + "/peer", "7zz x -y " + Host(First), &Text), 0) << Text;
  const std::set<std::string> PeerFiles = FilesBelow(Root + "/peer");
  ASSERT_FALSE(PeerFiles.empty());

  TUnZIP X(nullptr);
  TRunLog Log;
  EXPECT_EQ(ExtractAll(X, First, Root + "/ours", Log), 0);
  EXPECT_TRUE(FilesBelow(Root + "/ours").empty());
  std::set<std::string> Named;
  for (const TRunLog::TError& E : Log.Errors) {
    EXPECT_EQ(E.Code, errNextVolume) << E.FN;
    EXPECT_EQ(E.MsgEx.compare(0, 18, "Zip.deflate.split."), 0) << E.MsgEx;
    Named.insert(Slashed(E.FN));
  }
  EXPECT_EQ(Named.size(), PeerFiles.size());
  for (const std::string& F : PeerFiles)
    if (Ascii(F)) {
      EXPECT_EQ(Named.count(F), 1u) << F;
    }
  // The entry begun in the first part goes on in the second.
  for (const TRunLog::TError& E : Log.Errors)
    if (Slashed(E.FN) == "exe/test.exe") {
      EXPECT_EQ(E.MsgEx, "Zip.deflate.split.002");
    }

  // Alone, the first part cannot tell which entries follow, but says that
  // some do.
  const std::string Alone = Root + "/alone/Zip.deflate.split.001";
  ASSERT_EQ(PeerIn(Root + "/alone", "cp " + Host(First) + " ."), 0);
  TUnZIP Y(nullptr);
  TRunLog Cut;
  EXPECT_EQ(ExtractAll(Y, Alone, Root + "/cut", Cut), 0);
  EXPECT_TRUE(FilesBelow(Root + "/cut").empty());
  ASSERT_EQ(Cut.Codes(), (std::vector<int>{errNextVolume, errNextVolume}));
  EXPECT_EQ(Slashed(Cut.Errors[0].FN), "exe/test.exe");
  EXPECT_EQ(Slashed(Cut.Errors[1].FN), Slashed(Alone));
  EXPECT_EQ(Cut.Errors[1].MsgEx, "Zip.deflate.split.002");
}

// The last volume of an ARJ set opened alone: arj x skips the entry begun in
// the volume before with an error, and so do we, naming it; from the first
// volume the whole set comes out as arj writes it.
TEST(ThirdPartyExtract, ArjVolumeOpenedAloneNamesTheEntryItContinues) {
  if (!morvtest::HavePeer("arj")) GTEST_SKIP() << "arj missing";
  const std::string Dir = morvtest::SharedPath("fixtures/arj/sharpcompress");
  const std::string Root = morvtest::TempDir();
  std::string Text;
  EXPECT_NE(PeerIn(Root + "/peer-last", "arj x -y " + Host(Dir + "/Arj.store.split.a05"), &Text), 0) << Text;
  EXPECT_NE(Text.find("TECT.TXT"), std::string::npos) << Text;
  EXPECT_TRUE(FilesBelow(Root + "/peer-last").empty());

  TUnARJ X(nullptr);
  TRunLog Log;
  EXPECT_EQ(ExtractAll(X, Dir + "/Arj.store.split.a05", Root + "/last", Log), 0);
  EXPECT_TRUE(FilesBelow(Root + "/last").empty());
  ASSERT_EQ(Log.Codes(), std::vector<int>{errPrevVolume});
  EXPECT_EQ(Log.Errors[0].FN, "TECT.TXT");

  ASSERT_EQ(PeerIn(Root + "/peer", "arj x -y -v " + Host(Dir + "/Arj.store.split.arj"), &Text), 0) << Text;
  TUnARJ Y(nullptr);
  TRunLog Whole;
  Y.OnNextVolume = [](TObject*, std::string&, const std::string&, bool, bool& Cancel) { Cancel = false; };
  ExtractAll(Y, Dir + "/Arj.store.split.arj", Root + "/ours", Whole);
  EXPECT_TRUE(Whole.Errors.empty()) << ::testing::PrintToString(Whole.Codes());
  const std::set<std::string> PeerFiles = FilesBelow(Root + "/peer");
  ASSERT_FALSE(PeerFiles.empty());
  EXPECT_EQ(FilesBelow(Root + "/ours"), PeerFiles);
  for (const std::string& F : PeerFiles) ExpectSameFile(Root + "/ours/" + F, Root + "/peer/" + F);
}

// LArc's -lz4- is a stored copy: written as lhasa writes it, passing its
// CRC-16.
TEST(ThirdPartyExtract, LarcStoredEntryIsCopiedExactly) {
  if (!morvtest::HavePeer("lhasa")) GTEST_SKIP() << "lhasa missing";
  const std::string Arc = morvtest::SharedPath("fixtures/lha/lhasa/larc333/lz4.lzs");
  const std::string Root = morvtest::TempDir();
  std::string Text;
  ASSERT_EQ(PeerIn(Root + "/peer", "lhasa xq " + Host(Arc), &Text), 0) << Text;
  const std::set<std::string> PeerFiles = FilesBelow(Root + "/peer");
  ASSERT_EQ(PeerFiles.size(), 1u);

  TUnLHA X(nullptr);
  TRunLog Log;
  EXPECT_EQ(ExtractAll(X, Arc, Root + "/ours", Log), 1);
  EXPECT_TRUE(Log.Errors.empty()) << ::testing::PrintToString(Log.Codes());
  ASSERT_EQ(Log.Ends.size(), 1u);
  EXPECT_TRUE(Log.Ends[0].second);
  // lhasa writes the DOS name in lower case.
  const std::set<std::string> Ours = FilesBelow(Root + "/ours");
  ASSERT_EQ(Ours.size(), 1u);
  EXPECT_EQ(AnsiLowerCase(*Ours.begin()), *PeerFiles.begin());
  ExpectSameFile(Root + "/ours/" + *Ours.begin(), Root + "/peer/" + *PeerFiles.begin());
}

// Entries of one name, five times each, extracted without overwrite
// questions: the first is written (as lhasa writes the same data), every
// later one refused with 25244, none overwrites it.
TEST(ThirdPartyExtract, RepeatedLhaNamesWriteTheFirstAndRefuseTheRest) {
  if (!morvtest::HavePeer("lhasa")) GTEST_SKIP() << "lhasa missing";
  const std::string Arc = morvtest::SharedPath("fixtures/lha/libarchive/test_fuzz.lzh");
  const std::string Root = morvtest::TempDir();
  std::string Text;
  ASSERT_EQ(PeerIn(Root + "/peer", "lhasa xq " + Host(Arc), &Text), 0) << Text;
  ASSERT_EQ(morvtest::RunPeer("lhasa l " + Host(Arc), &Text), 0) << Text;
  auto Times = [&](const std::string& Name) {
    int N = 0;
    for (size_t P = Text.find(" " + Name + "\n"); P != std::string::npos; P = Text.find(" " + Name + "\n", P + 1)) ++N;
    return N;
  };
  const int Repeats = Times("file1") - 1 + Times("file2") - 1;
  ASSERT_GT(Repeats, 0);

  TUnLHA X(nullptr);
  X.ConfirmOverwrites = false;
  X.OverwriteMode = TOverwriteMode::omOverwrite;
  TRunLog Log;
  ExtractAll(X, Arc, Root + "/ours", Log);
  EXPECT_EQ(Log.Codes(), std::vector<int>(size_t(Repeats), errDuplicateOutput));
  for (const char* F : {"file1", "file2", "INSTALL"}) {
    SCOPED_TRACE(F);
    ASSERT_TRUE(FileExists(Root + "/ours/" + F));
    ExpectSameFile(Root + "/ours/" + F, Root + "/peer/" + F);
  }
}

// Too short for any archive type: refused as such, not as a missing file.
// A compress file as short is read by the extractor as by the lister.
TEST(ThirdPartyExtract, ShortFilesAreRefusedByTypeOrExtracted) {
  if (!morvtest::HavePeer("compress")) GTEST_SKIP() << "compress missing";
  const std::string Root = morvtest::TempDir();
  morvtest::WriteFile(Root + "/note.txt", std::string("twelve bytes"));
  TUnGZIP X(nullptr);
  TRunLog Log;
  EXPECT_THROW(ExtractAll(X, Root + "/note.txt", Root + "/out", Log), E_RAISE);
  EXPECT_EQ(Log.Codes(), std::vector<int>{errBadArcType});

  // compress output of 3, 5, 6 and 7 bytes.
  for (const char* Text : {"", "a", "ab", "abc"}) {
    SCOPED_TRACE(Text);
    const std::string Name = "small" + std::to_string(std::string(Text).size());
    std::string Out;
    ASSERT_EQ(PeerIn(Root, std::string("printf '") + Text + "' > " + Name + " && compress -f " + Name, &Out), 0)
        << Out;
    TUnGZIP Y(nullptr);
    TRunLog Z;
    EXPECT_EQ(ExtractAll(Y, Root + "/" + Name + ".Z", Root + "/out", Z), 1);
    EXPECT_TRUE(Z.Errors.empty()) << ::testing::PrintToString(Z.Codes());
    EXPECT_EQ(morvtest::ReadFile(Root + "/out/" + Name), unziptest::Bytes(Text));
  }
}
