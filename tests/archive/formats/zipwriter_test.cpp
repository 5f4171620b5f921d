// The Zip writer against Info-ZIP's unzip and zipinfo and 7-Zip: new
// archives at every level, stored and encrypted; entries added to and
// deleted from archives that zip made (extra fields, data descriptors); the
// header fields the format fixes; cancelling, replacing, and a failed move
// that must keep the new archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive/codecs/deflate.h"
#include "archive/core/crc.h"
#include "archive/formats/zip/unzip.h"
#include "archive/formats/zip/zipwriter.h"
#include "framework/core/os.h"
#include "framework/core/streams.h"
#include "tests/archive/formats/choicetable.h"
#include "tests/archive/formats/writers_test_util.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace writerstest;

namespace {

// Seeds the running value with all ones and inverts it at the end, the usual CRC-32 conditioning,
// so the result can be compared directly with the CRC a Zip header stores. HeaderFields asks it
// only for non-empty data and expects 0 for the empty file.
uint32_t Crc32Of(const std::vector<uint8_t>& D) {
  uint32_t C = 0xFFFFFFFFu;
  Crc32Block(D.data(), D.size(), C);
  return ~C;
}

// Each test gets a fresh temporary Root. Trees are built in Src. The writer's own temporary files
// go to Temp, so TempFilesLeft can prove they were removed. The archive is Root/out.zip unless a
// test points Z elsewhere.
class ZipWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = morvtest::TempDir();
    Src = Join(Root, "src");
    Temp = Join(Root, "tmp");
    // Temp must exist before the writer is told to use it, and TempFilesLeft scans it after every
    // run.
    ForceDirectories(Temp);
    Z.SetTempDir(Temp);
    Z.SetArchiveFile(Join(Root, "out.zip"));
  }

  // Text and random files around the window sizes, an empty file, nested
  // folders, files with archive extensions.
  void MakeTree() {
    // Random files stay at about their size when deflated, while the text files shrink. The two
    // kinds together exercise both the deflated and the plain-output paths.
    const struct {
      const char* Name;
      size_t Size;
      bool Random;
    } Files[] = {
        {"empty.txt", 0, false},        {"one.txt", 1, false},         {"noise.bin", 5000, true},
        {"w.txt", 32768, false},        {"a/w+1.bin", 32769, true},    {"a/2w.txt", 65536, false},
        {"a/b/big.txt", 300000, false}, {"a/b/big.bin", 150000, true}, {"pack.ZIP", 5000, false},
        {"setup.exe", 5000, false},
    };
    // Each file takes the next seed, so the contents differ between files but are the same on
    // every run. A later rewrite with a fresh seed, as in ReplaceFileEvent, is therefore a real
    // change.
    uint32_t Seed = 1;
    for (const auto& F : Files)
      PutFile(Src, F.Name, F.Random ? morvtest::RandomData(F.Size, Seed++) : morvtest::TextData(F.Size, Seed++));
  }

  // The list lives only for this call, yet the tests call Compress after it returns. The writer
  // must therefore already hold the lines once SetFileSpec is done.
  void Spec(const std::vector<std::string>& Lines) {
    TStringList L;
    for (const std::string& S : Lines) L.Add(S);
    Z.SetFileSpec(&L);
  }

  // The whole tree below Src.
  int AddTree() {
    // Recursion makes "*.*" reach a/ and a/b as well. The return value is the count of files
    // added, which is 10 for the MakeTree set.
    Z.RecurseDirs = true;
    Spec({Join(Src, "*.*")});
    return Z.Compress();
  }

  // Runs the peer unzip with the given arguments. An exit code other than Expect fails the test
  // and prints unzip's output. The output is also returned so callers can inspect it.
  std::string Unzip(const std::string& Args, int Expect = 0) {
    std::string Out;
    EXPECT_EQ(Peer("unzip " + Args, &Out), Expect) << Out;
    return Out;
  }

  // Extracts the archive with unzip into a new folder and compares it with
  // Src.
  void ExpectExtractsToSrc(const std::string& Password = "") {
    // The counter gives every extraction its own folder (x1, x2, ...). Extractions repeated in a
    // loop therefore never land on top of earlier ones and hide a missing file.
    const std::string Out = Join(Root, "x" + std::to_string(++FExtracts));
    // "-P" is passed only when a password is given, so unencrypted archives are tested without
    // one.
    Unzip("-q " + (Password.empty() ? "" : "-P " + Password + " ") + Host(Z.ArchiveFile()) + " -d " + Host(Out));
    ExpectSameTree(Src, Out);
  }

  // Counts every name in Temp except the "." and ".." entries. Tests expect 0 after Compress, that
  // is, the writer removed each temporary file it made, even on cancel or replace.
  int TempFilesLeft() {
    TSearchRec F;
    int Left = 0;
    // FindFirst returns 0 when something matched, and only then is there a search to close.
    if (FindFirst(Join(Temp, "*.*"), faAnyFile, F) == 0) {
      do
        if (F.Name != "." && F.Name != "..") ++Left;
      while (FindNext(F) == 0);
      FindClose(F);
    }
    return Left;
  }

  // Reads the archive from disk again each time, so the entries reflect what the last Compress
  // actually wrote.
  std::vector<TZipEntryView> Directory() { return ReadZipDirectory(morvtest::ReadFile(Z.ArchiveFile())); }

  // A skip only ends the function it is in: each test skips itself on this.
  static bool HaveZipPeers() { return morvtest::HavePeer("unzip") && morvtest::HavePeer("zip"); }

  std::string Root, Src, Temp;
  TZip Z{nullptr};

 private:
  int FExtracts = 0;
};

// Every deflate level and storing go through unzip -t, optionally 7-Zip, a full extraction, and
// zipinfo's report. The local and central records are then checked against each other.
TEST_F(ZipWriter, EveryLevelPassesThePeers) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  // Records optional peers such as 7zz that are absent, so the remaining checks still run. Their
  // absence is reported as a skip at the end.
  morvtest::TMissingPeers Missing;
  MakeTree();
  const struct {
    const char* Name;
    TCompressMethod Method;
    TDeflateType Type;
    const char* SubType;  // zipinfo's compression sub-type of deflated entries
  } Cases[] = {
      {"superfast", TCompressMethod::cmDeflate, dtDeflateS, "superfast"},
      {"fast", TCompressMethod::cmDeflate, dtDeflateF, "fast"},
      {"normal", TCompressMethod::cmDeflate, dtDeflateN, "normal"},
      {"maximum", TCompressMethod::cmDeflate, dtDeflateX, "maximum"},
      {"stored", TCompressMethod::cmStore, dtDeflateN, nullptr},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case starts from no archive. Otherwise every name would already be present and AddTree
    // would add nothing, as NothingNewLeavesTheArchiveUnchanged shows.
    DeleteFile(Z.ArchiveFile());
    Z.SetCompressMethod(C.Method);
    Z.SetDeflateType(C.Type);
    EXPECT_EQ(AddTree(), 10);
    Unzip("-tq " + Host(Z.ArchiveFile()));
    if (Missing.Have("7zz")) {
      std::string Out;
      EXPECT_EQ(Peer("7zz t " + Host(Z.ArchiveFile()), &Out), 0) << Out;
    }
    ExpectExtractsToSrc();

    std::string Info;
    // a/b/big.txt is large text, so at every deflate level it is deflated rather than kept plain.
    // That makes it the entry whose sub-type zipinfo reports.
    ASSERT_EQ(Peer("zipinfo -v " + Host(Z.ArchiveFile()) + " a/b/big.txt", &Info), 0) << Info;
    if (C.SubType) {
      EXPECT_NE(Info.find("compression method:                             deflated"), std::string::npos) << Info;
      EXPECT_NE(Info.find(std::string("compression sub-type (deflation):               ") + C.SubType + "\n"),
                std::string::npos)
          << Info;
    } else {
      EXPECT_NE(Info.find("compression method:                             none (stored)"), std::string::npos)
          << Info;
    }
    // For each entry the local header must agree with the central one in method, CRC and packed
    // size.
    for (const TZipEntryView& E : Directory()) {
      SCOPED_TRACE(E.Name);
      EXPECT_EQ(E.LocalMethod, E.CentralMethod);
      EXPECT_EQ(E.LocalCrc, E.Crc);
      EXPECT_EQ(E.LocalPacked, E.Packed);
      if (C.Method == TCompressMethod::cmStore) {
        EXPECT_EQ(E.CentralMethod, 0);
      }
      // Method 8 is deflate. Its level is carried in flag bits 1 and 2, masked by 6, and those
      // bits must equal what the writer's DeflateFlags reports for the current type. Any other
      // method here is stored, so its packed size must equal its unpacked size.
      if (E.CentralMethod == 8) {
        EXPECT_EQ(E.CentralFlags & 6, Z.DeflateFlags());
      } else {
        EXPECT_EQ(E.Packed, E.Unpacked);
      }
    }
  }
  // After five runs in one fixture, no temporary file may remain.
  EXPECT_EQ(TempFilesLeft(), 0);
  // The skip comes after all the checks, so a missing 7zz only marks the run as partial.
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

TEST_F(ZipWriter, HeaderFields) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  MakeTree();
  EXPECT_EQ(AddTree(), 10);
  const std::vector<TZipEntryView> Dir = Directory();
  ASSERT_EQ(Dir.size(), 10u);
  // These expected values hold for every entry of a new archive, text and random alike.
  for (const TZipEntryView& E : Dir) {
    SCOPED_TRACE(E.Name);
    EXPECT_EQ(E.LocalVersion, 20);
    EXPECT_EQ(E.CentralVersion, 9);
    EXPECT_EQ(E.InternalAttr, 1);
    EXPECT_EQ(E.ExtraLength, 0);
    EXPECT_EQ(E.CommentLength, 0);
    // The recursion adds files only. Folders appear just as path parts of the names, never as
    // entries of their own.
    EXPECT_EQ(E.ExternalAttr & faDirectory, 0u);
    const std::vector<uint8_t> Data = morvtest::ReadFile(Join(Src, E.Name));
    EXPECT_EQ(E.Unpacked, Data.size());
    // The stored size and CRC are compared with the file on disk. The CRC check runs only for
    // non-empty data; the empty file must hold 0.
    EXPECT_EQ(E.Crc, Data.empty() ? 0u : Crc32Of(Data));
  }
  // Names use "/"; the empty file is stored with nothing at all.
  const TZipEntryView* Empty = FindEntry(Dir, "empty.txt");
  ASSERT_TRUE(Empty);
  EXPECT_EQ(Empty->CentralMethod, 0);
  EXPECT_EQ(Empty->Crc, 0u);
  EXPECT_EQ(Empty->Packed, 0u);
  ASSERT_TRUE(FindEntry(Dir, "a/b/big.txt"));
  // Random bytes do not shrink: the encoder's plain output is recorded as
  // stored, without level flags.
  const std::vector<uint8_t> Noise = morvtest::ReadFile(Join(Src, "noise.bin"));
  // Re-deflates noise.bin at the writer's level to confirm the premise that the encoder gives up
  // and emits plain output. If this data ever compressed, the stored-entry expectations below
  // would no longer follow.
  bool Plain = false;
  DeflateBuffer(Noise.data(), Noise.size(), Z.DeflateLevel(), true, &Plain);
  ASSERT_TRUE(Plain);
  // A plain result is recorded as method 0 with the original 5000 bytes and no level bits in the
  // flags.
  EXPECT_EQ(FindEntry(Dir, "noise.bin")->CentralMethod, 0);
  EXPECT_EQ(FindEntry(Dir, "noise.bin")->Packed, 5000u);
  EXPECT_EQ(FindEntry(Dir, "noise.bin")->CentralFlags, 0);
  EXPECT_EQ(FindEntry(Dir, "a/b/big.txt")->CentralMethod, 8);
}

// Runs without the peers: only the directory the writer made is read.
TEST_F(ZipWriter, AlreadyCompressedExtensionsAreStored) {
  MakeTree();
  Spec({Join(Src, "pack.ZIP"), Join(Src, "setup.exe")});
  EXPECT_EQ(Z.Compress(), 2);
  std::vector<TZipEntryView> Dir = Directory();
  ASSERT_EQ(Dir.size(), 2u);
  // pack.ZIP is text, so deflate would shrink it. Its being stored shows the choice follows the
  // extension, here matched in upper case.
  EXPECT_EQ(FindEntry(Dir, "pack.ZIP")->CentralMethod, 0) << "stored as it is";
  EXPECT_EQ(FindEntry(Dir, "setup.exe")->CentralMethod, 8) << ".EXE files are deflated";

  // The archive is removed so the second Compress writes both files again instead of finding the
  // names already present.
  DeleteFile(Z.ArchiveFile());
  // With the option off, the same text file is deflated like any other.
  Z.StoreAlreadyCompressedFiles = false;
  EXPECT_EQ(Z.Compress(), 2);
  Dir = Directory();
  EXPECT_EQ(FindEntry(Dir, "pack.ZIP")->CentralMethod, 8);
}

TEST_F(ZipWriter, EncryptedEntriesPassThePeers) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  morvtest::TMissingPeers Missing;
  MakeTree();
  Z.Password = "pw";
  EXPECT_EQ(AddTree(), 10);
  Unzip("-tq -P pw " + Host(Z.ArchiveFile()));
  if (Missing.Have("7zz")) {
    std::string Out;
    EXPECT_EQ(Peer("7zz t -ppw " + Host(Z.ArchiveFile()), &Out), 0) << Out;
  }
  ExpectExtractsToSrc("pw");
  std::string Out;
  // A wrong password must make unzip fail, so the entries are really enciphered with "pw".
  EXPECT_NE(Peer("unzip -tq -P wrong " + Host(Z.ArchiveFile()), &Out), 0) << Out;

  for (const TZipEntryView& E : Directory()) {
    SCOPED_TRACE(E.Name);
    // The empty file is added without a password flag or header even though Password is set.
    if (E.Unpacked == 0) {
      // Nothing to encipher: no flag, no encryption header.
      EXPECT_EQ(E.CentralFlags, 0);
      EXPECT_EQ(E.LocalFlags, 0);
      EXPECT_EQ(E.Packed, 0u);
      EXPECT_EQ(E.CentralMethod, 0);
    } else {
      // Flag bit 0 marks an encrypted entry and must be set in both the local and the central
      // header.
      EXPECT_EQ(E.CentralFlags & 1, 1);
      EXPECT_EQ(E.LocalFlags & 1, 1);
    }
  }

  // Our own extractor takes the password from its list.
  const std::string Back = Join(Root, "back");
  // TUnZIP tries the passwords in its list, so no prompt or event is needed. Extract returns the
  // 10 files written.
  TUnZIP U(nullptr);
  U.SetArchiveFile(Z.ArchiveFile());
  U.Passwords()->Add("pw");
  TStringList All;
  All.Add("*.*");
  U.SetFileSpec(&All);
  U.SetExtractDir(Back);
  U.ConfirmOverwrites = false;
  EXPECT_EQ(U.Extract(), 10);
  ExpectSameTree(Src, Back);
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

TEST_F(ZipWriter, EncryptedHundredBytes) {
  const std::vector<uint8_t> Data = morvtest::TextData(100, 9);
  PutFile(Src, "h.txt", Data);
  Z.Password = "secret";
  Spec({Join(Src, "h.txt")});
  EXPECT_EQ(Z.Compress(), 1);
  bool Plain = false;
  // Deflates the same bytes at the writer's level to predict the entry. The packed size is that
  // output plus the 12-byte traditional encryption header, for example 80 deflated bytes give 92.
  // The method is stored when the encoder reports plain output.
  const std::vector<uint8_t> Encoded = DeflateBuffer(Data.data(), Data.size(), Z.DeflateLevel(), true, &Plain);
  const std::vector<TZipEntryView> Dir = Directory();
  ASSERT_EQ(Dir.size(), 1u);
  EXPECT_EQ(Dir[0].Packed, Encoded.size() + 12);
  EXPECT_EQ(Dir[0].LocalPacked, Encoded.size() + 12);
  EXPECT_EQ(Dir[0].CentralMethod, Plain ? 0 : 8);
  EXPECT_EQ(Dir[0].LocalFlags & 1, 1);
  EXPECT_EQ(Dir[0].CentralFlags & 1, 1);
  // The CRC is that of the plain data, not of the enciphered bytes.
  EXPECT_EQ(Dir[0].Crc, Crc32Of(Data));
}

TEST_F(ZipWriter, ListsAnArchive) {
  MakeTree();
  EXPECT_EQ(AddTree(), 10);
  // swRead makes Compress list the entries through OnRead without writing. It returns 0, since
  // nothing is added.
  Z.Switch = TSwitch::swRead;
  std::vector<std::string> Names;
  std::vector<int> Numbers;
  Z.OnRead = [&](TObject*, int, int Num) {
    // Z.Entry holds the entry being reported. In it, names use "\\", while the stored names use
    // "/".
    Names.push_back(Z.Entry.FileName);
    Numbers.push_back(Num);
    if (Z.Entry.FileName == "a\\2w.txt") {
      EXPECT_EQ(Z.Entry.UnpackedSize, 65536u);
      EXPECT_EQ(Z.Entry.MethodName, "DeflateN");
    }
  };
  EXPECT_EQ(Z.Compress(), 0);
  EXPECT_EQ(Names.size(), 10u);
  // Num counts the entries from 1, so the last call sees 10.
  EXPECT_EQ(Numbers.back(), 10);
  EXPECT_NE(std::find(Names.begin(), Names.end(), "a\\2w.txt"), Names.end());
}

// An archive of Src made by zip: seekable (with extra fields) or streamed
// through a pipe (data descriptors, local extra fields unlike the central
// ones).
std::string MakeInfoZip(const std::string& Src, const std::string& Arc, bool Streamed, const std::string& Opts) {
  // With "-" zip writes to standard output. Piping it through cat leaves zip unable to seek back,
  // so it uses data descriptors. In the seekable case zip writes the archive file directly.
  std::string Cmd = "cd " + Host(Src) + " && zip -q -r " + Opts + " ";
  Cmd += Streamed ? "- . | cat > " + Host(Arc) : Host(Arc) + " .";
  std::string Out;
  EXPECT_EQ(Peer(Cmd, &Out), 0) << Out;
  return Arc;
}

TEST_F(ZipWriter, AddsToInfoZipArchives) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  morvtest::TMissingPeers Missing;
  MakeTree();
  const struct {
    const char* Name;
    bool Streamed;
    const char* Opts;
  } Cases[] = {
      {"seekable", false, "-6"},
      {"streamed", true, "-6"},
      {"streamed stored", true, "-0"},
      {"encrypted streamed", true, "-P old"},
  };
  const std::string NewDir = Join(Root, "new");
  // The added file lives outside Src, so Src still compares equal with what the old entries
  // extract to.
  PutFile(NewDir, "added.txt", morvtest::TextData(40000, 77));
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    DeleteFile(Z.ArchiveFile());
    MakeInfoZip(Src, Z.ArchiveFile(), C.Streamed, C.Opts);
    const std::vector<TZipEntryView> Before = Directory();
    const std::vector<uint8_t> Old = morvtest::ReadFile(Z.ArchiveFile());
    // Reads the central directory offset from the end record, taken as the last 22 bytes, which
    // assumes zip wrote no archive comment. Everything before that offset is the old entries,
    // which the writer must copy byte for byte.
    const size_t OldCentral = GetLE32(Old.data() + Old.size() - 22 + 16);
    if (C.Streamed) {
      int Descriptors = 0;
      // Flag bit 3 marks a data descriptor. The streamed cases are worthless unless zip actually
      // used them.
      for (const TZipEntryView& E : Before) Descriptors += (E.CentralFlags & 8) ? 1 : 0;
      ASSERT_GT(Descriptors, 0) << "zip did not use data descriptors";
    }
    Spec({Join(NewDir, "added.txt")});
    EXPECT_EQ(Z.Compress(), 1);
    // Only the encrypted case needs the old password. added.txt itself is written without one,
    // since Z.Password is unset.
    const std::string Pw = std::string(C.Opts).find("-P") != std::string::npos ? "-P old " : "";
    Unzip("-tq " + Pw + Host(Z.ArchiveFile()));
    if (Missing.Have("7zz")) {
      std::string Out;
      EXPECT_EQ(Peer("7zz t " + std::string(Pw.empty() ? "" : "-pold ") + Host(Z.ArchiveFile()), &Out), 0) << Out;
    }
    // The folder name joins "s" or "n" with the second character of the options ('6', '0' or 'P').
    // This gives sn6, s6, s0 and sP, one per case.
    const std::string Out = Join(Root, std::string("x-") + (C.Streamed ? "s" : "n") + C.Opts[1]);
    // added.txt is excluded so that the extraction holds exactly the old tree.
    Unzip("-q " + Pw + Host(Z.ArchiveFile()) + " -x added.txt -d " + Host(Out));
    ExpectSameTree(Src, Out);
    const std::vector<uint8_t> New = morvtest::ReadFile(Z.ArchiveFile());
    ASSERT_GT(New.size(), OldCentral);
    // The old bytes up to the old central directory must open the new file unchanged. The new
    // entry and the new directory follow them.
    EXPECT_TRUE(std::equal(Old.begin(), Old.begin() + long(OldCentral), New.begin()))
        << "every old entry is copied as it was";
    const std::vector<TZipEntryView> After = Directory();
    EXPECT_EQ(After.size(), Before.size() + 1);
    for (const TZipEntryView& Old : Before) {
      const TZipEntryView* E = FindEntry(After, Old.Name);
      ASSERT_TRUE(E) << Old.Name;
      // Besides the bytes, each central record keeps its extra field length, CRC and flags.
      EXPECT_EQ(E->ExtraLength, Old.ExtraLength) << "the central extra field is kept";
      EXPECT_EQ(E->Crc, Old.Crc);
      EXPECT_EQ(E->CentralFlags, Old.CentralFlags);
    }
    std::string Text;
    Unzip("-p " + Host(Z.ArchiveFile()) + " added.txt > " + Host(Join(Root, "added.out")));
    EXPECT_EQ(morvtest::ReadFile(Join(Root, "added.out")), morvtest::TextData(40000, 77));
  }
  EXPECT_EQ(TempFilesLeft(), 0);
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

// One stored entry whose sizes follow in a data descriptor without its
// signature, behind a program stub, with an archive comment.
std::vector<uint8_t> CraftDescriptorZip(const std::vector<uint8_t>& Data, uint32_t Crc) {
  // A 64-byte stub of 'S' comes first, so the entry's local header starts at offset 64 and the
  // archive does not begin with a Zip signature.
  std::vector<uint8_t> A(64, 'S');
  const std::string Name = "bare.txt";
  const uint32_t Local = uint32_t(A.size());
  TZipLocalHeader L;
  L.Flags = zgDataDescriptor;
  L.NameLength = uint16_t(Name.size());
  // 46 bytes is the size of a central header, the largest of the three records written here (local
  // 30, central 46, end 22).
  uint8_t Rec[46];
  L.Write(Rec);
  A.insert(A.end(), Rec, Rec + 30);
  A.insert(A.end(), Name.begin(), Name.end());
  A.insert(A.end(), Data.begin(), Data.end());
  // The descriptor is 12 bytes with no signature: the CRC, then the packed and unpacked sizes.
  // Both sizes are the data length, because the data is written as it is.
  uint8_t D[12];
  PutLE32(D, Crc);
  PutLE32(D + 4, uint32_t(Data.size()));
  PutLE32(D + 8, uint32_t(Data.size()));
  A.insert(A.end(), D, D + 12);
  // The central directory starts right after the descriptor, so the local record's length can only
  // be found by knowing the descriptor follows the data.
  const uint32_t Cd = uint32_t(A.size());
  TZipCentralHeader C;
  C.Flags = zgDataDescriptor;
  C.Crc32 = Crc;
  C.PackedSize = C.UnpackedSize = uint32_t(Data.size());
  C.NameLength = uint16_t(Name.size());
  C.ExternalAttr = 0x20;
  C.LocalHeaderOffset = Local;
  C.Write(Rec);
  A.insert(A.end(), Rec, Rec + 46);
  A.insert(A.end(), Name.begin(), Name.end());
  TZipEndRecord E;
  E.EntriesOnDisk = E.EntriesTotal = 1;
  // The directory size counts the central header and its name only.
  E.CentralDirSize = uint32_t(A.size() - Cd);
  E.CentralDirOffset = Cd;
  const std::string Comment = "kept comment";
  // The comment follows the 22-byte end record, so the end record is no longer the last 22 bytes
  // of the file.
  E.CommentLength = uint16_t(Comment.size());
  E.Write(Rec);
  A.insert(A.end(), Rec, Rec + 22);
  A.insert(A.end(), Comment.begin(), Comment.end());
  return A;
}

TEST_F(ZipWriter, AddsBehindUnsignedDescriptorsAndAStub) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  const std::vector<uint8_t> Data = morvtest::TextData(3000, 5);
  const std::vector<uint8_t> Crafted = CraftDescriptorZip(Data, Crc32Of(Data));
  morvtest::WriteFile(Z.ArchiveFile(), Crafted);
  std::string Out;
  ASSERT_EQ(Peer("unzip -tq " + Host(Z.ArchiveFile()), &Out), 0) << "the crafted archive itself: " << Out;
  PutFile(Src, "new.txt", morvtest::TextData(500, 6));
  Spec({Join(Src, "new.txt")});
  EXPECT_EQ(Z.Compress(), 1);
  Unzip("-tq " + Host(Z.ArchiveFile()));
  const std::vector<uint8_t> A = morvtest::ReadFile(Z.ArchiveFile());
  // The old entry spans 64 + 30 + 8 + 3000 + 12 = 3114 bytes: stub, local header, "bare.txt", data
  // and descriptor. All of it must come out unchanged.
  ASSERT_GT(A.size(), 64u + 30 + 8 + Data.size() + 12);
  EXPECT_TRUE(std::equal(Crafted.begin(), Crafted.begin() + 64 + 30 + 8 + 3000 + 12, A.begin()))
      << "stub, entry and descriptor copied as they were";
  // The archive comment survives and is again the last 12 bytes, after the new end record.
  EXPECT_EQ(std::string(A.end() - 12, A.end()), "kept comment");
  Unzip("-p " + Host(Z.ArchiveFile()) + " bare.txt > " + Host(Join(Root, "bare.out")));
  EXPECT_EQ(morvtest::ReadFile(Join(Root, "bare.out")), Data);
}

TEST_F(ZipWriter, AddsToAnArchiveStreamedFromAPipe) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  // zip reading standard input writes Zip64 local fields and 24-byte data
  // descriptors, though the central sizes are small.
  const std::vector<uint8_t> Piped = morvtest::TextData(70000, 12);
  // zip is given the file's bytes on standard input, so its entry is named "-", which is extracted
  // below.
  const std::string PipedName = PutFile(Root, "piped.dat", Piped);
  std::string Out;
  ASSERT_EQ(Peer("zip -q - - < " + Host(PipedName) + " | cat > " + Host(Z.ArchiveFile()), &Out), 0) << Out;
  const std::vector<uint8_t> Old = morvtest::ReadFile(Z.ArchiveFile());
  // The same end-record offset reading as in AddsToInfoZipArchives. The piped archive has no
  // comment.
  const size_t OldCentral = GetLE32(Old.data() + Old.size() - 22 + 16);
  PutFile(Src, "new.txt", morvtest::TextData(500, 6));
  Spec({Join(Src, "new.txt")});
  EXPECT_EQ(Z.Compress(), 1);
  const std::vector<uint8_t> New = morvtest::ReadFile(Z.ArchiveFile());
  ASSERT_GT(New.size(), OldCentral);
  EXPECT_TRUE(std::equal(Old.begin(), Old.begin() + long(OldCentral), New.begin()))
      << "the entry with its whole descriptor is copied as it was";
  Unzip("-tq " + Host(Z.ArchiveFile()));
  Unzip("-p " + Host(Z.ArchiveFile()) + " - > " + Host(Join(Root, "piped.out")));
  EXPECT_EQ(morvtest::ReadFile(Join(Root, "piped.out")), Piped);
}

TEST_F(ZipWriter, DeletesEntries) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  MakeTree();
  MakeInfoZip(Src, Z.ArchiveFile(), true, "-6");
  const std::vector<uint8_t> Original = morvtest::ReadFile(Z.ArchiveFile());
  // swDelete removes matching entries. The lines match stored names such as "a/b/big.txt", not
  // paths on disk. Compress returns 0 because nothing is added.
  Z.Switch = TSwitch::swDelete;
  Spec({"a/b/*"});
  EXPECT_EQ(Z.Compress(), 0);
  Unzip("-tq " + Host(Z.ArchiveFile()));
  std::vector<TZipEntryView> Dir = Directory();
  EXPECT_FALSE(FindEntry(Dir, "a/b/big.txt"));
  EXPECT_FALSE(FindEntry(Dir, "a/b/big.bin"));
  ASSERT_TRUE(FindEntry(Dir, "a/2w.txt"));
  const std::string Out = Join(Root, "x");
  Unzip("-q " + Host(Z.ArchiveFile()) + " -d " + Host(Out));
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "a/2w.txt")), morvtest::ReadFile(Join(Src, "a/2w.txt")));
  EXPECT_FALSE(FileExists(Join(Out, "a/b/big.txt")));

  // Deleting every entry leaves the archive as it was.
  const std::vector<uint8_t> Kept = morvtest::ReadFile(Z.ArchiveFile());
  // Deleting every entry is not done: the archive must keep the exact bytes of the first delete's
  // result.
  Spec({"*"});
  EXPECT_EQ(Z.Compress(), 0);
  EXPECT_EQ(morvtest::ReadFile(Z.ArchiveFile()), Kept);
  // Tells this no-op apart from one where the first delete changed nothing either.
  EXPECT_NE(Kept, Original);
  EXPECT_EQ(TempFilesLeft(), 0);
}

TEST_F(ZipWriter, NothingNewLeavesTheArchiveUnchanged) {
  MakeTree();
  EXPECT_EQ(AddTree(), 10);
  const std::vector<uint8_t> First = morvtest::ReadFile(Z.ArchiveFile());
  // With no OnReplaceFile handler, a name already present is not added again, so the second run
  // adds none.
  EXPECT_EQ(AddTree(), 0) << "every name is in the archive and nothing asks to replace it";
  EXPECT_EQ(morvtest::ReadFile(Z.ArchiveFile()), First);
  // The writer reports that it left the file alone rather than rewriting the same bytes.
  EXPECT_FALSE(Z.ArchiveWritten());
  EXPECT_EQ(TempFilesLeft(), 0);
}

TEST_F(ZipWriter, ReplaceFileEvent) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  PutFile(Src, "keep.txt", morvtest::TextData(1000, 1));
  PutFile(Src, "doc.txt", morvtest::TextData(2000, 2));
  Spec({Join(Src, "*.*")});
  EXPECT_EQ(Z.Compress(), 2);
  // doc.txt changes to 2500 bytes, so the handler sees both sizes differ.
  PutFile(Src, "doc.txt", morvtest::TextData(2500, 3));

  std::vector<std::string> Asked;
  // Called for each new file whose name is already in the archive, here both. Setting Replace to
  // false keeps the old entry.
  Z.OnReplaceFile = [&](TObject*, const std::string& OldFN, const std::string& FN, TDateTime, TDateTime,
                        int OldSize, int NewSize, int, int, bool& Replace) {
    Asked.push_back(OldFN);
    if (OldFN == "doc.txt") {
      EXPECT_EQ(FN, Join(Src, "doc.txt"));
      EXPECT_EQ(OldSize, 2000);
      EXPECT_EQ(NewSize, 2500);
    }
    Replace = OldFN == "doc.txt";
  };
  // Only doc.txt is replaced, so 1 file is added. The extraction then matches Src, which includes
  // the new doc.txt.
  EXPECT_EQ(Z.Compress(), 1);
  EXPECT_EQ(Asked.size(), 2u);
  Unzip("-tq " + Host(Z.ArchiveFile()));
  const std::string Out = Join(Root, "x");
  Unzip("-q " + Host(Z.ArchiveFile()) + " -d " + Host(Out));
  ExpectSameTree(Src, Out);
  EXPECT_EQ(Directory().size(), 2u);
}

TEST_F(ZipWriter, CancelCompletesTheArchive) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  MakeTree();
  // A first archive of three files, then an update cancelled after its first
  // new file.
  Spec({Join(Src, "one.txt"), Join(Src, "w.txt"), Join(Src, "noise.bin")});
  EXPECT_EQ(Z.Compress(), 3);
  int Ended = 0;
  // Pass is true for each file that ended. Cancelling at the first end stops the update after one
  // new file has been written.
  Z.OnEnd = [&](TObject*, const std::string&, bool Pass) {
    EXPECT_TRUE(Pass);
    if (++Ended == 1) SetComponentCancel(&Z, true);
  };
  Z.RecurseDirs = true;
  Spec({Join(Src, "a/*.*")});
  // The return value counts the single file written before the cancel. The archive still gets a
  // full directory, so unzip accepts it.
  EXPECT_EQ(Z.Compress(), 1);
  EXPECT_EQ(Ended, 1);
  Unzip("-tq " + Host(Z.ArchiveFile()));
  const std::vector<TZipEntryView> Dir = Directory();
  EXPECT_EQ(Dir.size(), 4u) << "the old entries stay and one new file was added";
  EXPECT_TRUE(FindEntry(Dir, "one.txt"));
  EXPECT_TRUE(FindEntry(Dir, "noise.bin"));
  EXPECT_EQ(TempFilesLeft(), 0);
}

// Files for the worker threads: empty, tiny, incompressible, stored by
// extension, one beyond what workers take, and enough small ones to keep
// several workers busy.
void MakeWorkerTree(const std::string& Src) {
  // Seeds start at 100, so these files differ from MakeTree's.
  uint32_t Seed = 100;
  PutFile(Src, "empty.txt", {});
  PutFile(Src, "tiny.txt", morvtest::TextData(1, Seed++));
  PutFile(Src, "noise.bin", morvtest::RandomData(3000, Seed++));
  PutFile(Src, "pack.zip", morvtest::TextData(4000, Seed++));
  PutFile(Src, "big.txt", morvtest::TextData(2600000, Seed++));
  PutFile(Src, "ren.txt", morvtest::TextData(5000, Seed++));
  PutFile(Src, "skip.txt", morvtest::TextData(5000, Seed++));
  for (int i = 0; i < 40; ++i) {
    // The multiplication and modulo come before the +1, so sizes range from 1 to 20000. For
    // example, i=0 gives 1 and i=21 gives 20937 % 20000 + 1 = 938. The 14 indices divisible by 3
    // get random ".bin" data.
    const size_t Size = 1 + size_t(i) * 997 % 20000;
    const std::string Name = "m/f" + std::to_string(100 + i) + (i % 3 ? ".txt" : ".bin");
    PutFile(Src, Name, i % 3 ? morvtest::TextData(Size, Seed++) : morvtest::RandomData(Size, Seed++));
  }
  PutFile(Src, "m/sub/w.bin", morvtest::RandomData(70000, Seed++));
}

TEST_F(ZipWriter, WorkersWriteWhatOneThreadWrites) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  MakeWorkerTree(Src);
  struct TRun {
    std::vector<uint8_t> Archive;
    std::vector<std::string> Log;
    int Added = 0, Prepared = 0;
  };
  // Every event with the counters it sees; a file renamed and one declined
  // in the events, and one deleted after the list was made.
  const auto Run = [&](int Threads) {
    // Each run recreates gone.txt and the archive, so the one-thread and four-thread runs start
    // from the same state.
    TRun R;
    PutFile(Src, "gone.txt", morvtest::TextData(3000, 7));
    DeleteFile(Z.ArchiveFile());
    Z.CompressThreads = Threads;
    // The file is deleted while the tree is being walked. Both runs must then handle its
    // disappearance the same way.
    Z.OnRecurseDir = [&](TObject*, const std::string&) { DeleteFile(Join(Src, "gone.txt")); };
    Z.OnBegin = [&](TObject*, const std::string& Name, int Number, bool& Extract) {
      // Each begin event records the number and RunRemaining. Equal logs then prove the workers do
      // not change event order or counters.
      R.Log.push_back("begin " + Name + " " + std::to_string(Number) + " " + std::to_string(Z.RunRemaining));
      // Clearing Extract declines skip.txt, so it must not be in the archive.
      if (Name == "skip.txt") Extract = false;
    };
    Z.OnRenameCompressedFile = [&](TObject*, std::string& Name) {
      if (Name == "ren.txt") Name = "renamed.txt";
    };
    Z.OnEnd = [&](TObject*, const std::string& File, bool Pass) {
      R.Log.push_back("end " + File + " " + std::to_string(Pass) + " " + std::to_string(Z.BytesRead) + " " +
                      std::to_string(Z.PackedBytes) + " " + std::to_string(Z.RunRemaining) + " " +
                      std::to_string(Z.ProgressByFile) + " " + std::to_string(Z.ProgressByArchive));
    };
    Z.OnError = [&](TObject*, const std::string& File, const std::string&, const std::string&, int Code) {
      R.Log.push_back("error " + File + " " + std::to_string(Code));
    };
    R.Added = AddTree();
    // FilesPrepared counts files compressed ahead by workers: 0 with one thread, and at least the
    // 40 small files with four.
    R.Prepared = Z.FilesPrepared();
    R.Archive = morvtest::ReadFile(Z.ArchiveFile());
    return R;
  };
  const TRun One = Run(1);
  const TRun Four = Run(4);
  EXPECT_EQ(One.Prepared, 0);
  EXPECT_GE(Four.Prepared, 40) << "the small deflated files come from the workers";
  EXPECT_EQ(Four.Added, One.Added);
  EXPECT_EQ(Four.Log, One.Log);
  // The archives must be byte for byte identical, not just equivalent.
  EXPECT_TRUE(Four.Archive == One.Archive) << "the workers' archive differs from one thread's";

  // The archive on disk is the four-thread one, written last.
  Unzip("-tq " + Host(Z.ArchiveFile()));
  const std::vector<TZipEntryView> Dir = Directory();
  EXPECT_EQ(int(Dir.size()), Four.Added);
  EXPECT_TRUE(FindEntry(Dir, "renamed.txt"));
  EXPECT_TRUE(FindEntry(Dir, "big.txt"));
  EXPECT_FALSE(FindEntry(Dir, "ren.txt"));
  EXPECT_FALSE(FindEntry(Dir, "skip.txt"));
  EXPECT_FALSE(FindEntry(Dir, "gone.txt"));
  // The entries follow the order of the OnBegin events.
  std::vector<std::string> Begun;
  // Takes the name between "begin " and the next space and turns "\\" into "/". It then drops
  // skip.txt and maps ren.txt to its new name, giving the order the entries must have in the
  // directory.
  for (const std::string& L : Four.Log)
    if (L.rfind("begin ", 0) == 0) {
      std::string Name = L.substr(6, L.find(' ', 6) - 6);
      std::replace(Name.begin(), Name.end(), '\\', '/');
      if (Name != "skip.txt") Begun.push_back(Name == "ren.txt" ? "renamed.txt" : Name);
    }
  std::vector<std::string> Written;
  for (const TZipEntryView& E : Dir) Written.push_back(E.Name);
  EXPECT_EQ(Written, Begun);
}

TEST_F(ZipWriter, CancelWithWorkersKeepsTheFilesDone) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  MakeWorkerTree(Src);
  // With four workers, files after the cancel point may already be prepared, yet only those whose
  // OnEnd fired may be written.
  Z.CompressThreads = 4;
  std::vector<std::string> Ended;
  Z.OnEnd = [&](TObject*, const std::string& File, bool) {
    Ended.push_back(File);
    if (Ended.size() == 5) SetComponentCancel(&Z, true);
  };
  Z.RecurseDirs = true;
  Spec({Join(Src, "m/*.*")});
  EXPECT_EQ(Z.Compress(), 5);
  EXPECT_EQ(Ended.size(), 5u);
  Unzip("-tq " + Host(Z.ArchiveFile()));
  const std::vector<TZipEntryView> Dir = Directory();
  ASSERT_EQ(Dir.size(), 5u);
  // Entries are in OnEnd order, and each matches the full source path the event reported.
  for (size_t i = 0; i < Dir.size(); ++i) EXPECT_EQ(Join(Src, "m/" + Dir[i].Name), Ended[i]);
  EXPECT_EQ(TempFilesLeft(), 0);
}

TEST_F(ZipWriter, FailedReplaceKeepsTheNewArchive) {
  if (!HaveZipPeers()) GTEST_SKIP() << "zip or unzip not installed";
  PutFile(Src, "a.txt", morvtest::TextData(1000));
  // A folder in the archive's place cannot be replaced by a file.
  const std::string Blocked = Join(Root, "blocked.zip");
  // A folder with a file inside sits in the archive's place, so moving the finished archive there
  // must fail.
  ForceDirectories(Blocked);
  PutFile(Blocked, "inside.txt", morvtest::TextData(10));
  Z.SetArchiveFile(Blocked);
  Spec({Join(Src, "a.txt")});
  std::string ErrFN, ErrMsg;
  int ErrCode = 0;
  Z.OnError = [&](TObject*, const std::string& FN, const std::string& MsgEx, const std::string&, int Code) {
    ErrFN = FN;
    ErrMsg = MsgEx;
    ErrCode = Code;
  };
  std::string What;
  // The failure reaches the caller as an E_RAISE exception after OnError has been called.
  try {
    Z.Compress();
  } catch (const E_RAISE& E) {
    What = E.what();
  }
  ASSERT_FALSE(What.empty()) << "the failure is raised";
  EXPECT_EQ(ErrCode, 25136);
  // The error names the archive that could not be replaced, and its message names the temporary
  // file. The exception text contains that message.
  EXPECT_EQ(ErrFN, Blocked);
  ASSERT_FALSE(ErrMsg.empty());
  EXPECT_NE(What.find(ErrMsg), std::string::npos) << What;
  EXPECT_EQ(ErrMsg, Z.TempFileName());
  // The finished temporary archive is left for the user and is a valid Zip. The folder keeps its
  // content.
  ASSERT_TRUE(FileExists(ErrMsg)) << "the new archive is kept";
  Unzip("-tq " + Host(ErrMsg));
  EXPECT_TRUE(FileExists(Join(Blocked, "inside.txt")));
  DeleteFile(ErrMsg);
}

#ifndef _WIN32
TEST_F(ZipWriter, ReplacesFromAnotherFileSystem) {
  // The temporary file on a memory file system cannot simply be renamed
  // into place.
  if (!DirectoryExists("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  PutFile(Src, "a.txt", morvtest::TextData(5000, 1));
  PutFile(Src, "b.txt", morvtest::TextData(5000, 2));
  Spec({Join(Src, "a.txt")});
  EXPECT_EQ(Z.Compress(), 1);
  // The process id makes the folder unique to this run.
  const std::string Shm = "/dev/shm/morv-zipwriter-" + std::to_string(getpid());
  ForceDirectories(Shm);
  Z.SetTempDir(Shm);
  Spec({Join(Src, "b.txt")});
  EXPECT_EQ(Z.Compress(), 1);
  EXPECT_EQ(Directory().size(), 2u);
  EXPECT_TRUE(Z.ArchiveWritten());
  TSearchRec F;
  int Left = 0;
  // Looks in both the temporary and the archive folders for names the test treats as temporary
  // files. None may remain after the copy across file systems.
  for (const std::string& Dir : {Shm, Root})
    if (FindFirst(Join(Dir, "*.*"), faAnyFile, F) == 0) {
      do
        if (F.Name.find("arc") == 0 || F.Name.find(".zip.") != std::string::npos) ++Left;
      while (FindNext(F) == 0);
      FindClose(F);
    }
  EXPECT_EQ(Left, 0) << "no temporary file is left";
  RemoveDir(Shm);
}
#endif

TEST_F(ZipWriter, MoveDeletesTheFilesAdded) {
  PutFile(Src, "a.txt", morvtest::TextData(1000, 1));
  PutFile(Src, "b.txt", morvtest::TextData(1000, 2));
  Spec({Join(Src, "a.txt")});
  EXPECT_EQ(Z.Compress(), 1);
  // b.txt is new; the a.txt on disk is not added again (no replace
  // handler), so it must stay.
  Z.Switch = TSwitch::swMove;
  Spec({Join(Src, "*.txt")});
  EXPECT_EQ(Z.Compress(), 1);
  EXPECT_FALSE(FileExists(Join(Src, "b.txt")));
  EXPECT_TRUE(FileExists(Join(Src, "a.txt")));
  EXPECT_EQ(Directory().size(), 2u);
}

TEST_F(ZipWriter, RefusesEntriesOfFourGigabytes) {
  PutFile(Src, "small.txt", morvtest::TextData(100));
  {
    // The stream is closed at the end of the block, before Compress opens the file.
    TFileStream Big(Join(Src, "huge.bin"), fmCreate);
    // 0x100000001 is one byte more than 32-bit sizes can hold.
    Big.SetSize(0x100000001LL);
  }
  Spec({Join(Src, "*.*")});
  std::string ErrFN;
  Z.OnError = [&](TObject*, const std::string& FN, const std::string&, const std::string&, int) { ErrFN = FN; };
  // The large file is refused through OnError naming it, while small.txt is still added.
  EXPECT_EQ(Z.Compress(), 1);
  EXPECT_EQ(ErrFN, Join(Src, "huge.bin"));
  const std::vector<TZipEntryView> Dir = Directory();
  ASSERT_EQ(Dir.size(), 1u);
  EXPECT_EQ(Dir[0].Name, "small.txt");
  DeleteFile(Join(Src, "huge.bin"));
}

TEST_F(ZipWriter, RefusesWhatIsNotAZipArchive) {
  PutFile(Src, "a.txt", morvtest::TextData(100));
  // 5000 bytes of text with no Zip structure stand in the archive's place.
  morvtest::WriteFile(Z.ArchiveFile(), morvtest::TextData(5000));
  Spec({Join(Src, "a.txt")});
  // Compress throws, and neither the file nor the temporary folder changes.
  EXPECT_THROW(Z.Compress(), E_RAISE);
  EXPECT_EQ(morvtest::ReadFile(Z.ArchiveFile()), morvtest::TextData(5000));
  EXPECT_EQ(TempFilesLeft(), 0);
}

TEST(JarWriter, TypeAndExtension) {
  morvtest::TMissingPeers Missing;
  TJar J(nullptr);
  EXPECT_EQ(J.ArcType(), atJar);
  EXPECT_EQ(J.DefaultExt(), ".JAR");
  const std::string Root = morvtest::TempDir();
  // Without an extension, the default ".JAR" is appended.
  J.SetArchiveFile(Join(Root, "lib"));
  EXPECT_EQ(J.ArchiveFile(), Join(Root, "lib.JAR"));
  // A TJar stays a Jar whatever type is set.
  J.SetArcType(atZip);
  EXPECT_EQ(J.ArcType(), atJar);
  TZip Z(nullptr);
  EXPECT_EQ(Z.ArcType(), atZip);
  EXPECT_EQ(Z.DefaultExt(), ".ZIP");
  EXPECT_EQ(Z.CompressMethod(), TCompressMethod::cmDeflate);

  PutFile(Root, "src/Main.class", morvtest::TextData(2000));
  TStringList L;
  L.Add(Join(Root, "src/*.*"));
  J.SetFileSpec(&L);
  EXPECT_EQ(J.Compress(), 1);
  if (Missing.Have("unzip")) {
    std::string Out;
    EXPECT_EQ(Peer("unzip -tq " + Host(J.ArchiveFile()), &Out), 0) << Out;
  }
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

}  // namespace

// The library's own Zip writer on the table of chosen rows (choicetable): a
// delete by rows removes exactly the entries they take (deleting every entry
// leaves the archive as it was: that choice is left out), and every other
// entry keeps its stored name, flags, CRC and data, as Python's zipfile
// reads them.
TEST(ZipWriterRows, ChosenRowsDeleteExactlyTheirEntries) {
  // Peers that are missing are recorded and reported as a skip after every case has run.
  morvtest::TMissingPeers Missing;
  const std::string Root = morvtest::TempDir();
  int Run = 0;
  choicetable::ForEachZip(Root, Missing, [&](const choicetable::TZipCase& C) {
    for (const choicetable::TChoice& Ch : C.Set->Choices) {
      // The choice taking "*.*" would delete every entry, which leaves the archive as it was. It
      // is left out.
      if (Ch.Lines == std::vector<std::string>{"*.*"}) continue;
      SCOPED_TRACE(Ch.What);
      const std::string After = Join(C.Work, "after" + std::to_string(++Run) + ".zip");
      // Each choice starts from its own copy of the same archive, so earlier deletions never carry
      // over.
      morvtest::WriteFile(After, morvtest::ReadFile(C.Archive));
      TZip Z(nullptr);
      Z.SetTempDir(C.Work);
      Z.SetArchiveFile(After);
      Z.Switch = TSwitch::swDelete;
      TStringList L;
      for (const std::string& Line : Ch.Lines) L.Add(Line);
      Z.SetFileSpec(&L);
      Z.Compress();
      // The peer's view of the result must equal the view of exactly the entries the choice
      // leaves.
      EXPECT_EQ(choicetable::PeerView(C.Work, C.Archive, After), choicetable::KeptView(choicetable::Left(C, Ch)));
    }
  });
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

// A file added under one entry's name replaces that entry alone (either of
// two case twins too).
TEST(ZipWriterRows, AnAddedFileReplacesOnlyTheEntryOfItsRealName) {
  morvtest::TMissingPeers Missing;
  const std::string Root = morvtest::TempDir();
  int Run = 0;
  choicetable::ForEachZip(Root, Missing, [&](const choicetable::TZipCase& C) {
    for (const std::string& Name : choicetable::AddableNames(*C.Set)) {
      SCOPED_TRACE("adding " + Name);
      std::string Said;
      // Creates the file under Work/new with the entry's name. Its failure text explains an
      // unusable name.
      ASSERT_TRUE(choicetable::MakeNewFile(C.Work, Name, &Said)) << Said;
      const std::string After = Join(C.Work, "after" + std::to_string(++Run) + ".zip");
      morvtest::WriteFile(After, morvtest::ReadFile(C.Archive));
      TZip Z(nullptr);
      Z.SetTempDir(C.Work);
      Z.SetArchiveFile(After);
      Z.RecurseDirs = true;
      // Every name conflict is answered with Replace, so only the entry matching the file's actual
      // name can be replaced.
      Z.OnReplaceFile = [](TObject*, const std::string&, const std::string&, TDateTime, TDateTime, int, int, int, int,
                           bool& Replace) { Replace = true; };
      TStringList L;
      L.Add(Join(Join(C.Work, "new"), "*.*"));
      Z.SetFileSpec(&L);
      EXPECT_EQ(Z.Compress(), 1);
      // The expected view is built from the case's entries and the added name.
      EXPECT_EQ(choicetable::PeerView(C.Work, C.Archive, After), choicetable::KeptView(C.Entries, {Name}));
    }
  });
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}
