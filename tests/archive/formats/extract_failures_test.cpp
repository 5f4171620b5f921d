// Entries that fail or are refused, across LHA, BH, gzip, .Z, tar and
// UUE/XXE: an existing file of their name stays byte for byte and nothing
// partial is left beside it; headers cut short and names that leave nothing
// to write are reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/codecs/deflate.h"
#include "archive/core/bytes.h"
#include "archive/core/crc.h"
#include "archive/formats/bh/bh_format.h"
#include "archive/formats/bh/unbh.h"
#include "archive/formats/gzip/ungzip.h"
#include "archive/formats/lha/lha_format.h"
#include "archive/formats/lha/unlha.h"
#include "archive/formats/tar/tar_format.h"
#include "archive/formats/tar/untar.h"
#include "archive/formats/uue/uudecode.h"
#include "archive/formats/uue/uue_format.h"
#include "tests/archive/formats/lha_util.h"
#include "tests/archive/formats/unzip_util.h"

using namespace unziptest;
using morvtest::Join;

namespace {

using Bytes_t = std::vector<uint8_t>;

// Takes A by value and returns it with B appended, so calls can nest to build a whole archive in
// one expression.
Bytes_t Cat(Bytes_t A, const Bytes_t& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// Drops the last Drop bytes; Drop must not exceed A.size(), or the end iterator moves before the
// start.
Bytes_t Cut(const Bytes_t& A, size_t Drop) { return Bytes_t(A.begin(), A.end() - long(Drop)); }

// Starts from 0 and runs Crc16Block over the whole buffer; this gives the CRC that an LHA entry
// stores.
uint16_t Crc16Of(const Bytes_t& D) {
  uint16_t C = 0;
  Crc16Block(D.data(), D.size(), C);
  return C;
}

using lhatest::LhaEntry;

// A -lh0- (stored) entry whose packed and plain bytes are the same and whose CRC matches, so it
// extracts unless the test cuts it.
Bytes_t LhaStored(const std::string& Name, const Bytes_t& Plain) {
  return LhaEntry(Name, "-lh0-", Plain, Plain, Crc16Of(Plain));
}

// Writes the fixed header, then the name, then the packed bytes. HeaderSize counts the fixed part
// plus the name. Method and Crc come from the caller, so rows can give a refused method or a wrong
// CRC.
Bytes_t BhEntry(const std::string& Name, uint8_t Method, const Bytes_t& Packed, const Bytes_t& Plain, uint32_t Crc) {
  TBhFixedHeader H;
  H.HeaderSize = uint16_t(BhFixedSize + Name.size());
  H.Method = Method;
  H.DosTime = 0x5A216000;
  H.PackedSize = uint32_t(Packed.size());
  H.UnpackedSize = uint32_t(Plain.size());
  H.Crc = Crc;
  H.Attributes = 0x20;
  H.NameLength = uint16_t(Name.size());
  Bytes_t B(BhFixedSize);
  WriteFields(H, B.data());
  B.insert(B.end(), Name.begin(), Name.end());
  return Cat(B, Packed);
}

// The 10-byte header sets flag 8 (a stored name) only when Name is non-empty, and then the name
// follows with its NUL. The trailer holds CRC32 and then size, both little-endian. Method is
// passed in so a row can give 7.
Bytes_t Gzip(const std::string& Name, uint8_t Method, const Bytes_t& Packed, uint32_t Crc, uint32_t Size) {
  Bytes_t B = {0x1F, 0x8B, Method, uint8_t(Name.empty() ? 0 : 8), 0, 0, 0, 0, 0, 3};
  if (!Name.empty()) B.insert(B.end(), Name.c_str(), Name.c_str() + Name.size() + 1);
  B = Cat(B, Packed);
  uint8_t T[8];
  PutLE32(T, Crc);
  PutLE32(T + 4, Size);
  return Cat(B, Bytes_t(T, T + 8));
}

// A .Z file of 9-bit codes after its three header bytes.
Bytes_t Compress(uint8_t Flags, const std::vector<unsigned>& Codes) {
  Bytes_t B = {0x1F, 0x9D, Flags};
  uint32_t Acc = 0;
  int Bits = 0;
  for (unsigned C : Codes) {
    // Acc holds at most 7 leftover bits plus 9 new ones, so it never overflows.
    Acc |= C << Bits;
    for (Bits += 9; Bits >= 8; Bits -= 8, Acc >>= 8) B.push_back(uint8_t(Acc));
  }
  if (Bits) B.push_back(uint8_t(Acc));
  return B;
}

// Every field is written before the checksum, because the checksum is computed over the finished
// block. A name longer than 100 bytes is cut to 100 with no NUL. The size uses 11 octal digits and
// a NUL in its 12-byte field.
Bytes_t TarBlock(const std::string& Name, uint64_t Size, char Type = '0') {
  Bytes_t B(TarBlockSize, 0);
  std::memcpy(B.data(), Name.data(), std::min<size_t>(Name.size(), 100));
  std::snprintf(reinterpret_cast<char*>(&B[100]), 8, "%07o", 0644);
  std::snprintf(reinterpret_cast<char*>(&B[108]), 8, "%07o", 0);
  std::snprintf(reinterpret_cast<char*>(&B[116]), 8, "%07o", 0);
  std::snprintf(reinterpret_cast<char*>(&B[124]), 12, "%011llo", static_cast<unsigned long long>(Size));
  std::snprintf(reinterpret_cast<char*>(&B[136]), 12, "%011o", 1600000000u);
  B[156] = uint8_t(Type);
  std::memcpy(&B[257], "ustar\0" "00", 8);
  // snprintf leaves six digits and a NUL at 148..154. Byte 155 is then set to a space to fill the
  // 8-byte field.
  std::snprintf(reinterpret_cast<char*>(&B[148]), 8, "%06o", TarChecksum(B.data()));
  B[155] = ' ';
  return B;
}

// Rounds the header plus data up to whole blocks. With 512-byte blocks, 600 data bytes give 1112,
// which rounds up to 1536.
Bytes_t TarEntry(const std::string& Name, const Bytes_t& Data, char Type = '0') {
  Bytes_t B = Cat(TarBlock(Name, Data.size(), Type), Data);
  B.resize((B.size() + TarBlockSize - 1) / TarBlockSize * TarBlockSize, 0);
  return B;
}

// Body lines of Data in one of the two published alphabets, without the
// "end" line.
std::string EncodedLines(const Bytes_t& Data, const char* Alphabet) {
  // Each line holds up to 45 bytes. The line starts with the count as a character, and each group
  // of 3 bytes becomes 4 characters. In a short last group the missing bytes count as zero.
  std::string S;
  for (size_t At = 0; At < Data.size(); At += 45) {
    const size_t N = std::min<size_t>(45, Data.size() - At);
    S += Alphabet[N];
    for (size_t I = 0; I < N; I += 3) {
      uint8_t G[3] = {};
      for (size_t K = 0; K < 3 && I + K < N; ++K) G[K] = Data[At + I + K];
      S += Alphabet[G[0] >> 2];
      S += Alphabet[(G[0] & 3) << 4 | G[1] >> 4];
      S += Alphabet[(G[1] & 15) << 2 | G[2] >> 6];
      S += Alphabet[G[2] & 63];
    }
    S += '\n';
  }
  return S;
}

Bytes_t Text(const std::string& S) { return Bytes_t(S.begin(), S.end()); }

// Gives each Run a fresh reader with no owner, so the unique_ptr alone deletes it.
template <class T>
std::function<std::unique_ptr<TUnBase>()> Maker() {
  return [] { return std::make_unique<T>(nullptr); };
}

class ExtractFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = morvtest::TempDir();
    Out = Join(Root, "out");
    ForceDirectories(Out);
  }
  // Extracts every entry of Archive (written as ArcName) into Out,
  // replacing existing files without a question.
  int Run(const std::function<std::unique_ptr<TUnBase>()>& Make, const std::string& ArcName, const Bytes_t& Archive,
          bool WithEnd = false) {
    // The archive is written to disk because readers take a path, not a buffer.
    const std::string Path = Join(Root, ArcName);
    morvtest::WriteFile(Path, Archive);
    std::unique_ptr<TUnBase> U = Make();
    // Log is reset before Attach, so Errors and Codes hold only this run.
    Log = TRunLog();
    Log.Attach(*U, WithEnd);
    U->SetArchiveFile(Path);
    U->SetExtractDir(Out);
    U->FileSpec()->Add("*.*");
    // Overwrites happen without a question, so a row over an existing file reaches its data. Any
    // kept old file then shows that the reader refused to replace it.
    U->ConfirmOverwrites = false;
    U->OverwriteMode = TOverwriteMode::omOverwrite;
    try {
      return U->Extract();
    } catch (const E_RAISE&) {
      // An E_RAISE escaping Extract becomes -1. This lets tests tell a thrown failure from a count
      // of 0.
      return -1;
    }
  }
  // Looks for the code anywhere in Errors, unlike Log.Codes, which compares the whole sequence in
  // order.
  bool Reported(int Code) const {
    for (const auto& E : Log.Errors)
      if (E.Code == Code) return true;
    return false;
  }
  std::string Root, Out;
  TRunLog Log;
};

}  // namespace

// Bad CRC, data cut short, bad data and unsupported methods. Over an
// existing file: that file stays byte for byte and nothing else is left in
// the folder. Into an empty folder: only an entry whose data decoded whole
// and failed just its CRC is kept (as the log's CRC ERROR output); a cut,
// undecodable or refused entry leaves nothing.
TEST_F(ExtractFailures, FailingEntryLeavesAnExistingFileAsItWas) {
  enum TKind { kCrcOnly, kBroken };
  const Bytes_t Plain = morvtest::TextData(3000, 7);
  // CRC32 serves the BH and gzip rows; the LHA rows use Crc16Of.
  const uint32_t Crc = Crc32Of(Plain);
  const Bytes_t Deflated = DeflateBuffer(Plain.data(), Plain.size(), 6);
  // 180 bytes make exactly four full 45-byte UUE lines, so only the missing end is wrong.
  const Bytes_t Payload = morvtest::TextData(45 * 4, 9);
  struct Row {
    const char* What;
    std::function<std::unique_ptr<TUnBase>()> Make;
    std::string ArcName;
    Bytes_t Archive;
    std::string Output;
    TKind Kind;
  };
  const std::vector<Row> Rows = {
      {"LHA bad CRC", Maker<TUnLHA>(), "a.lzh", Cat(LhaEntry("f.txt", "-lh0-", Plain, Plain, 0x1234), {0}), "f.txt",
       kCrcOnly},
      {"LHA cut data", Maker<TUnLHA>(), "a.lzh", Cut(LhaStored("f.txt", Plain), 1000), "f.txt", kBroken},
      {"LHA -lh7-", Maker<TUnLHA>(), "a.lzh",
       Cat(LhaEntry("f.txt", "-lh7-", Bytes_t(50, 0x55), Plain, Crc16Of(Plain)), {0}), "f.txt", kBroken},
      {"LHA -lz5-", Maker<TUnLHA>(), "a.lzh",
       Cat(LhaEntry("f.txt", "-lz5-", Bytes_t(50, 0x55), Plain, Crc16Of(Plain)), {0}), "f.txt", kBroken},
      {"BH stored bad CRC", Maker<TUnBH>(), "a.bh", BhEntry("f.txt", 0, Plain, Plain, Crc ^ 1), "f.txt", kCrcOnly},
      {"BH deflate bad CRC", Maker<TUnBH>(), "a.bh", BhEntry("f.txt", 8, Deflated, Plain, Crc ^ 1), "f.txt",
       kCrcOnly},
      {"BH deflate cut", Maker<TUnBH>(), "a.bh", Cut(BhEntry("f.txt", 8, Deflated, Plain, Crc), Deflated.size() / 2),
       "f.txt", kBroken},
      {"BH stored cut", Maker<TUnBH>(), "a.bh", Cut(BhEntry("f.txt", 0, Plain, Plain, Crc), 1000), "f.txt", kBroken},
      {"BH method 3", Maker<TUnBH>(), "a.bh", BhEntry("f.txt", 3, Deflated, Plain, Crc), "f.txt", kBroken},
      {"gzip bad CRC", Maker<TUnGZIP>(), "a.gz", Gzip("f.txt", 8, Deflated, Crc ^ 1, uint32_t(Plain.size())),
       "f.txt", kCrcOnly},
      {"gzip cut", Maker<TUnGZIP>(), "a.gz",
       Cut(Gzip("f.txt", 8, Deflated, Crc, uint32_t(Plain.size())), Deflated.size() / 2 + 8), "f.txt", kBroken},
      {"gzip method 7", Maker<TUnGZIP>(), "a.gz", Gzip("f.txt", 7, Deflated, Crc, uint32_t(Plain.size())), "f.txt",
       kBroken},
      // A code far above the next free one.
      {".Z bad code", Maker<TUnGZIP>(), "f.txt.Z", Compress(0x90, {'A', 'B', 400, 'C'}), "f.txt", kBroken},
      {".Z reserved header bits", Maker<TUnGZIP>(), "f.txt.Z", Compress(0xF0, {'A', 'B'}), "f.txt", kBroken},
      {"tar cut data", Maker<TUnTAR>(), "a.tar", Cut(TarEntry("f.txt", Plain), 2048), "f.txt", kBroken},
      {"UUE without its end", Maker<TUUDecode>(), "a.uue",
       Text("begin 644 f.txt\n" + EncodedLines(Payload, UueUUAlphabet)), "f.txt", kBroken},
      {"XXE without its end", Maker<TUUDecode>(), "a.xxe",
       Text("begin 644 f.txt\n" + EncodedLines(Payload, UueXXAlphabet)), "f.txt", kBroken},
  };
  // 777 bytes of different text, so any write over the target changes it.
  const Bytes_t Old = morvtest::TextData(777, 3);
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.What);
    const std::string Target = Join(Out, R.Output);
    morvtest::WriteFile(Target, Old);
    // LE 0 accepts both a count of 0 and the -1 of a thrown failure.
    EXPECT_LE(Run(R.Make, R.ArcName, R.Archive), 0);
    EXPECT_FALSE(Log.Errors.empty());
    EXPECT_EQ(morvtest::ReadFile(Target), Old);
    EXPECT_EQ(FilesBelow(Out), std::set<std::string>{R.Output});

    // Second pass into an empty folder: what, if anything, the failure leaves by itself.
    DeleteFile(Target);
    EXPECT_LE(Run(R.Make, R.ArcName, R.Archive), 0);
    EXPECT_FALSE(Log.Errors.empty());
    // Only a whole decode with a bad CRC keeps its output, and that output equals Plain.
    if (R.Kind == kCrcOnly) {
      EXPECT_EQ(FilesBelow(Out), std::set<std::string>{R.Output});
      EXPECT_EQ(morvtest::ReadFile(Target), Plain);
    } else {
      EXPECT_EQ(FilesBelow(Out), std::set<std::string>{});
    }
    // Removes the kept file so the next row starts from an empty folder.
    DeleteFile(Target);
  }
}

// A refused method says so, its entry ends as failed, and the entries
// around it still extract.
TEST_F(ExtractFailures, RefusedMethodReportedAndTheNextGoesOn) {
  const Bytes_t One = morvtest::TextData(100, 1), Two = morvtest::TextData(200, 2);
  Bytes_t Lha = LhaStored("one.txt", One);
  for (const char* M : {"-lh7-", "-lz5-", "-lhx-"})
    Lha = Cat(Lha, LhaEntry(std::string(M + 1, 3) + ".txt", M, Bytes_t(50, 0x55), Two, Crc16Of(Two)));
  Lha = Cat(Cat(Lha, LhaStored("two.txt", Two)), {0});
  // 2 counts one.txt and two.txt; each of the three refused entries adds one 25326, in archive
  // order.
  EXPECT_EQ(Run(Maker<TUnLHA>(), "a.lzh", Lha, true), 2);
  EXPECT_EQ(Log.Codes(), (std::vector<int>{25326, 25326, 25326}));
  EXPECT_TRUE(Log.Passed("one.txt"));
  for (const char* Refused : {"lh7.txt", "lz5.txt", "lhx.txt"}) EXPECT_FALSE(Log.Passed(Refused));
  EXPECT_TRUE(Log.Passed("two.txt"));
  EXPECT_EQ(FilesBelow(Out), (std::set<std::string>{"one.txt", "two.txt"}));
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "two.txt")), Two);

  const Bytes_t Bh = Cat(Cat(BhEntry("one.txt", 0, One, One, Crc32Of(One)), BhEntry("x.txt", 3, Two, Two, Crc32Of(Two))),
                         BhEntry("two.txt", 0, Two, Two, Crc32Of(Two)));
  // Out is moved to a fresh folder before Run, which reads Out, so the LHA files do not count
  // here.
  const std::string BhOut = Out = Join(Root, "bh");
  EXPECT_EQ(Run(Maker<TUnBH>(), "a.bh", Bh), 2);
  // Only the method-3 entry is refused.
  EXPECT_EQ(Log.Codes(), std::vector<int>{25326});
  EXPECT_EQ(FilesBelow(BhOut), (std::set<std::string>{"one.txt", "two.txt"}));
}

// A header begun and cut short is reported; the end marks and the end of the
// file at a header's start are a clean end.
TEST_F(ExtractFailures, HeaderCutShortIsReported) {
  const Bytes_t Data = morvtest::TextData(600, 4);
  const Bytes_t Lha = LhaStored("a.txt", Data), Tar = TarEntry("a.txt", Data);
  struct Row {
    const char* What;
    std::function<std::unique_ptr<TUnBase>()> Make;
    std::string ArcName;
    Bytes_t Archive;
    bool Damaged;
  };
  const std::vector<Row> Rows = {
      {"LHA ending with its 0 byte", Maker<TUnLHA>(), "a.lzh", Cat(Lha, {0}), false},
      {"LHA ending after an entry", Maker<TUnLHA>(), "a.lzh", Lha, false},
      {"LHA with 10 bytes of a header", Maker<TUnLHA>(), "a.lzh", Cat(Lha, Bytes_t(Lha.begin(), Lha.begin() + 10)),
       true},
      {"LHA with 1 byte of a header", Maker<TUnLHA>(), "a.lzh", Cat(Lha, {30}), true},
      {"tar ending with zero blocks", Maker<TUnTAR>(), "a.tar", Cat(Tar, Bytes_t(1024, 0)), false},
      {"tar ending after an entry", Maker<TUnTAR>(), "a.tar", Tar, false},
      {"tar with 100 bytes of a header", Maker<TUnTAR>(), "a.tar", Cat(Tar, Cut(TarBlock("b.txt", 0), 412)), true},
      {"tar with a long name and no entry", Maker<TUnTAR>(), "a.tar",
       Cat(Tar, TarEntry("././@LongLink", Text(std::string(150, 'n') + '\0'), 'L')), true},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.What);
    // In every row the whole a.txt still extracts, and only the damaged rows add 25236.
    EXPECT_EQ(Run(R.Make, R.ArcName, R.Archive), 1);
    EXPECT_EQ(morvtest::ReadFile(Join(Out, "a.txt")), Data);
    EXPECT_EQ(Log.Codes(), R.Damaged ? std::vector<int>{25236} : std::vector<int>{});
  }
}

// "", "/" and "../.." leave nothing to write: each is reported as an invalid
// name. Folders, by their kind or by a name that ends in a separator, pass
// silently.
TEST_F(ExtractFailures, NamesThatLeaveNothingAreReported) {
  const Bytes_t D = morvtest::TextData(50, 5);
  // "", "/" and "../.." each give 25243. The empty "dir/" entry and the -lhd- "sub" folder pass
  // without a code, so only dir/f.txt is written.
  const Bytes_t Lha = Cat(LhaStored("", D),
                          Cat(LhaStored("/", D),
                              Cat(LhaStored("../..", D),
                                  Cat(LhaStored("dir/", {}),
                                      Cat(LhaEntry("sub", "-lhd-", {}, {}, 0), Cat(LhaStored("dir/f.txt", D), {0}))))));
  EXPECT_EQ(Run(Maker<TUnLHA>(), "a.lzh", Lha), 1);
  EXPECT_EQ(Log.Codes(), (std::vector<int>{25243, 25243, 25243}));
  EXPECT_EQ(FilesBelow(Out), std::set<std::string>{"dir/f.txt"});

  // A fresh folder, so the LHA output does not mix with the tar's.
  Out = Join(Root, "tar");
  // "e/" has type '0' but ends in a separator, so it passes as a folder, like the type-'5' "d/"
  // and "./".
  const Bytes_t Tar = Cat(TarEntry("", D),
                          Cat(TarEntry("/", D),
                              Cat(TarEntry("../..", D),
                                  Cat(TarEntry("d/", {}, '5'),
                                      Cat(TarEntry("e/", {}), Cat(TarEntry("./", {}, '5'), TarEntry("d/f.txt", D)))))));
  EXPECT_EQ(Run(Maker<TUnTAR>(), "a.tar", Tar), 1);
  EXPECT_EQ(Log.Codes(), (std::vector<int>{25243, 25243, 25243}));
  EXPECT_EQ(FilesBelow(Join(Root, "tar")), std::set<std::string>{"d/f.txt"});
}

// A stored name longer than the reader keeps is reported, not cut into the
// name of another file.
TEST_F(ExtractFailures, OverlongGzipAndUueNamesAreReported) {
  const std::string Long(300, 'n');
  const Bytes_t Plain = morvtest::TextData(100, 6);
  const Bytes_t Gz = Gzip(Long, 0, Plain, Crc32Of(Plain), uint32_t(Plain.size()));
  // With a 300-byte name, gzip reports 25243 and writes nothing.
  EXPECT_EQ(Run(Maker<TUnGZIP>(), "a.gz", Gz), 0);
  EXPECT_TRUE(Reported(25243));
  EXPECT_EQ(FilesBelow(Out), std::set<std::string>{});

  const Bytes_t Uue = Text("begin 644 " + Long + "\n" + EncodedLines(Plain, UueUUAlphabet) + "`\nend\n");
  // The UUE reader fails by throwing, so Run returns -1.
  EXPECT_EQ(Run(Maker<TUUDecode>(), "a.uue", Uue), -1);
  EXPECT_TRUE(Reported(25243));
  EXPECT_EQ(FilesBelow(Out), std::set<std::string>{});

  // A long name that fits still extracts.
  const std::string Kept(100, 'k');
  // A 100-byte name is within what the reader keeps, so the file is written under that name.
  const Bytes_t Fine = Gzip(Kept, 0, Plain, Crc32Of(Plain), uint32_t(Plain.size()));
  EXPECT_EQ(Run(Maker<TUnGZIP>(), "b.gz", Fine), 1);
  EXPECT_EQ(morvtest::ReadFile(Join(Out, Kept)), Plain);
}
