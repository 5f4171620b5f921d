// Names stored in the OEM code page whose characters the ANSI code page
// lacks: each file is written under its real characters, so that two names
// that differ only there ("a╔.txt", "a╗.txt") stay two files and "αß.txt"
// keeps its alpha. Reports keep the nearest ANSI form.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/core/bytes.h"
#include "archive/core/crc.h"
#include "archive/formats/arj/arj_format.h"
#include "archive/formats/arj/unarj.h"
#include "archive/formats/bh/bh_format.h"
#include "archive/formats/bh/unbh.h"
#include "archive/formats/lha/lha_format.h"
#include "archive/formats/lha/unlha.h"
#include "tests/archive/formats/unzip_util.h"

using namespace unziptest;
using morvtest::Join;

namespace {

using Bytes_t = std::vector<uint8_t>;

// Stored names (OEM code page 437) and the real names they stand for.
// Natively a name that ANSI holds is written in ANSI, as every name is.
struct TName {
  std::string Oem, Utf8, NativeAnsi = {};
  std::string OnDisk() const {
#ifdef _WIN32
    return Utf8;
#else
    return NativeAnsi.empty() ? Utf8 : NativeAnsi;
#endif
  }
};
const std::vector<TName> kNames = {
    {"a\xC9.txt", "a\xE2\x95\x94.txt"},            // a╔.txt
    {"a\xBB.txt", "a\xE2\x95\x97.txt"},            // a╗.txt, "a+.txt" in ANSI as well
    {"\xE0\xE1.txt", "\xCE\xB1\xC3\x9F.txt"},      // αß.txt
    {"d\xC9/in.txt", "d\xE2\x95\x94/in.txt"},      // a folder too
    {"caf\x82.txt", "caf\xC3\xA9.txt", "caf\xE9.txt"},  // é: ANSI has it
};

Bytes_t DataOf(size_t i) { return Bytes("entry " + std::to_string(i)); }

uint16_t Crc16Of(const Bytes_t& D) {
  uint16_t C = 0;
  Crc16Block(D.data(), D.size(), C);
  return C;
}

void Append(Bytes_t& A, const Bytes_t& B) { A.insert(A.end(), B.begin(), B.end()); }

Bytes_t ZipArchive() {
  std::vector<TRawEntry> E;
  for (size_t i = 0; i < kNames.size(); ++i) E.push_back(StoredEntry(kNames[i].Oem, DataOf(i)));
  return BuildZip(E);
}

Bytes_t LhaArchive() {
  Bytes_t A;
  for (size_t i = 0; i < kNames.size(); ++i) {
    const Bytes_t D = DataOf(i);
    TLhaBaseRecord B;
    std::memcpy(B.Method, "-lh0-", 5);
    B.PackedSize = B.UnpackedSize = uint32_t(D.size());
    B.Time = 0x5A216000;
    B.Attribute = 0x20;
    Bytes_t H;
    std::string Name = kNames[i].Oem;
    for (char& C : Name)
      if (C == '/') C = '\\';
    EXPECT_TRUE(MakeLhaLevel0Header(B, Name, Crc16Of(D), H));
    Append(A, H);
    Append(A, D);
  }
  A.push_back(0);
  return A;
}

Bytes_t BhArchive() {
  Bytes_t A;
  for (size_t i = 0; i < kNames.size(); ++i) {
    const Bytes_t D = DataOf(i);
    const std::string& Name = kNames[i].Oem;
    TBhFixedHeader H;
    H.HeaderSize = uint16_t(BhFixedSize + Name.size());
    H.Method = 0;
    H.DosTime = 0x5A216000;
    H.PackedSize = H.UnpackedSize = uint32_t(D.size());
    H.Crc = Crc32Of(D);
    H.Attributes = 0x20;
    H.NameLength = uint16_t(Name.size());
    Bytes_t B(BhFixedSize);
    WriteFields(H, B.data());
    B.insert(B.end(), Name.begin(), Name.end());
    Append(A, B);
    Append(A, D);
  }
  return A;
}

// One ARJ header frame (MS-DOS host, stored) around its basic header.
Bytes_t ArjFrame(uint8_t Type, const std::string& Name, const Bytes_t& Data) {
  Bytes_t B = {30, 11, 1, 0, 0, 0, Type, 0};
  uint8_t W[4];
  const auto Put32 = [&](uint32_t V) {
    PutLE32(W, V);
    B.insert(B.end(), W, W + 4);
  };
  Put32(0x5A216000);
  Put32(uint32_t(Data.size()));
  Put32(uint32_t(Data.size()));
  Put32(Type == ArjTypeComment ? 0 : Crc32Of(Data));
  B.insert(B.end(), {0, 0, 0x20, 0, 0, 0});
  B.insert(B.end(), Name.begin(), Name.end());
  B.insert(B.end(), {0, 0});
  Bytes_t F = {0x60, 0xEA, uint8_t(B.size()), uint8_t(B.size() >> 8)};
  Append(F, B);
  PutLE32(W, Crc32Of(B));
  F.insert(F.end(), W, W + 4);
  F.insert(F.end(), {0, 0});
  Append(F, Data);
  return F;
}

Bytes_t ArjArchive() {
  Bytes_t A = ArjFrame(ArjTypeComment, "t.arj", {});
  for (size_t i = 0; i < kNames.size(); ++i) Append(A, ArjFrame(ArjTypeBinary, kNames[i].Oem, DataOf(i)));
  A.insert(A.end(), {0x60, 0xEA, 0, 0});
  return A;
}

struct TFormatCase {
  const char* Ext;
  std::function<Bytes_t()> Build;
  std::function<std::unique_ptr<TUnBase>()> Make;
};

}  // namespace

TEST(OemNames, AreWrittenUnderTheirRealCharacters) {
  const std::vector<TFormatCase> Cases = {
      {"zip", ZipArchive, [] { return std::make_unique<TUnZIP>(nullptr); }},
      {"lzh", LhaArchive, [] { return std::make_unique<TUnLHA>(nullptr); }},
      {"bh", BhArchive, [] { return std::make_unique<TUnBH>(nullptr); }},
      {"arj", ArjArchive, [] { return std::make_unique<TUnARJ>(nullptr); }},
  };
  const std::string Root = morvtest::TempDir();
  for (const TFormatCase& C : Cases) {
    SCOPED_TRACE(C.Ext);
    const std::string Arc = Join(Root, std::string("t.") + C.Ext);
    morvtest::WriteFile(Arc, C.Build());
    const std::string Out = Join(Root, C.Ext);
    std::unique_ptr<TUnBase> U = C.Make();
    TRunLog Log;
    Log.Attach(*U);
    U->SetArchiveFile(Arc);
    U->FileSpec()->Add("*.*");
    U->SetExtractDir(Out);
    EXPECT_EQ(U->Extract(), int(kNames.size()));
    EXPECT_TRUE(Log.Errors.empty()) << Log.Errors[0].Code << " " << Log.Errors[0].FN;
    std::set<std::string> Want;
    for (const TName& N : kNames) Want.insert(N.OnDisk());
    ASSERT_EQ(FilesBelow(Out), Want);
    for (size_t i = 0; i < kNames.size(); ++i) {
      std::string Got;
      ASSERT_EQ(morvtest::RunPeer("cat '" + morvtest::HostPath(Out) + "/" + kNames[i].OnDisk() + "'", &Got), 0);
      EXPECT_EQ(Bytes(Got), DataOf(i)) << kNames[i].OnDisk();
    }
    // Reports name each entry by its nearest ANSI characters.
    EXPECT_TRUE(Log.Passed("a+.txt"));
    EXPECT_TRUE(Log.Passed("a\xDF.txt"));
    EXPECT_TRUE(Log.Passed("caf\xE9.txt"));
  }
}
