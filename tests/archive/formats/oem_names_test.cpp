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

#include "archive/core/arcerrors.h"
#include "archive/core/bytes.h"
#include "archive/core/crc.h"
#include "archive/formats/arj/arj_format.h"
#include "archive/formats/arj/unarj.h"
#include "archive/formats/bh/bh_format.h"
#include "archive/formats/bh/unbh.h"
#include "archive/formats/lha/lha_format.h"
#include "archive/formats/lha/unlha.h"
#include "archive/formats/tar/untar.h"
#include "archive/formats/zoo/unzoo.h"
#include "archive/formats/zoo/zoo_format.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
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

using TNames = std::vector<std::string>;

TNames OemNames() {
  TNames N;
  for (const TName& Name : kNames) N.push_back(Name.Oem);
  return N;
}

// Each archive holds one stored entry per name, DataOf(i) for the i-th.
// Zip names are OEM, or UTF-8 with Flags zgUtf8.
Bytes_t ZipArchive(const TNames& Names, uint16_t Flags = 0) {
  std::vector<TRawEntry> E;
  for (size_t i = 0; i < Names.size(); ++i) {
    E.push_back(StoredEntry(Names[i], DataOf(i)));
    E.back().Flags = Flags;
  }
  return BuildZip(E);
}

Bytes_t LhaArchive(const TNames& Names) {
  Bytes_t A;
  for (size_t i = 0; i < Names.size(); ++i) {
    const Bytes_t D = DataOf(i);
    TLhaBaseRecord B;
    std::memcpy(B.Method, "-lh0-", 5);
    B.PackedSize = B.UnpackedSize = uint32_t(D.size());
    B.Time = 0x5A216000;
    B.Attribute = 0x20;
    Bytes_t H;
    std::string Name = Names[i];
    for (char& C : Name)
      if (C == '/') C = '\\';
    EXPECT_TRUE(MakeLhaLevel0Header(B, Name, Crc16Of(D), H));
    Append(A, H);
    Append(A, D);
  }
  A.push_back(0);
  return A;
}

Bytes_t BhArchive(const TNames& Names) {
  Bytes_t A;
  for (size_t i = 0; i < Names.size(); ++i) {
    const Bytes_t D = DataOf(i);
    const std::string& Name = Names[i];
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

Bytes_t ArjArchive(const TNames& Names) {
  Bytes_t A = ArjFrame(ArjTypeComment, "t.arj", {});
  for (size_t i = 0; i < Names.size(); ++i) Append(A, ArjFrame(ArjTypeBinary, Names[i], DataOf(i)));
  A.insert(A.end(), {0x60, 0xEA, 0, 0});
  return A;
}

// A ZOO archive of stored entries under their short (8.3) names.
Bytes_t ZooArchive(const TNames& Names) {
  Bytes_t A = Bytes("ZOO 2.10 Archive.\x1A");
  A.resize(20, 0);
  uint8_t W[4];
  const auto Put16 = [&](uint16_t V) {
    PutLE16(W, V);
    A.insert(A.end(), W, W + 2);
  };
  const auto Put32 = [&](uint32_t V) {
    PutLE32(W, V);
    A.insert(A.end(), W, W + 4);
  };
  Put32(ZooTag);
  Put32(62);
  Put32(uint32_t(-62));
  A.resize(62, 0);
  const auto Entry = [&](const std::string& Name, const Bytes_t& D, bool Last) {
    const uint32_t DataAt = uint32_t(A.size() + ZooEntryFixedSize);
    Put32(ZooTag);
    A.insert(A.end(), {2, 0});
    Put32(Last ? 0 : DataAt + uint32_t(D.size()));
    Put32(Last ? 0 : DataAt);
    Put32(0x60005A21);
    Put16(Crc16Of(D));
    Put32(uint32_t(D.size()));
    Put32(uint32_t(D.size()));
    A.insert(A.end(), {2, 1, 0, 0});
    Put32(0);
    Put16(0);
    std::string Field = Name;
    Field.resize(13, '\0');
    A.insert(A.end(), Field.begin(), Field.end());
    Put16(2);
    A.push_back(0x7F);
    Put16(0);
    A.insert(A.end(), {0, 0});
    Append(A, D);
  };
  for (size_t i = 0; i < Names.size(); ++i) Entry(Names[i], DataOf(i), false);
  Entry("", {}, true);
  return A;
}

// A tar archive made by the peer tar from files of the names (UTF-8).
Bytes_t TarArchive(const TNames& Names) {
  std::string Cmd = "d=$(mktemp -d) && cd \"$d\"";
  std::string Files;
  for (size_t i = 0; i < Names.size(); ++i) {
    Cmd += " && printf 'entry " + std::to_string(i) + "' > '" + Names[i] + "'";
    Files += " '" + Names[i] + "'";
  }
  std::string Tar;
  EXPECT_EQ(morvtest::RunPeer(Cmd + " && tar cf - --format=ustar" + Files + "; s=$?; rm -rf \"$d\"; exit $s", &Tar), 0);
  return Bytes(Tar);
}

struct TFormatCase {
  const char* Ext;
  std::function<Bytes_t(const TNames&)> Build;
  std::function<std::unique_ptr<TUnBase>()> Make;
};

// Every reader whose stored names are OEM.
const std::vector<TFormatCase>& OemFormats() {
  static const std::vector<TFormatCase> Cases = {
      {"zip", [](const TNames& N) { return ZipArchive(N); }, [] { return std::make_unique<TUnZIP>(nullptr); }},
      {"lzh", LhaArchive, [] { return std::make_unique<TUnLHA>(nullptr); }},
      {"bh", BhArchive, [] { return std::make_unique<TUnBH>(nullptr); }},
      {"arj", ArjArchive, [] { return std::make_unique<TUnARJ>(nullptr); }},
      {"zoo", ZooArchive, [] { return std::make_unique<TUnZOO>(nullptr); }},
  };
  return Cases;
}

}  // namespace

TEST(OemNames, AreWrittenUnderTheirRealCharacters) {
  const std::string Root = morvtest::TempDir();
  for (const TFormatCase& C : OemFormats()) {
    // ZOO's short names hold no folder.
    if (std::string(C.Ext) == "zoo") continue;
    SCOPED_TRACE(C.Ext);
    const std::string Arc = Join(Root, std::string("t.") + C.Ext);
    morvtest::WriteFile(Arc, C.Build(OemNames()));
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

namespace {

// Extracts Arc into Out with overwriting allowed, as a user who said
// "overwrite all" does.
int ExtractOverwriting(TUnBase& U, const std::string& Arc, const std::string& Out, TRunLog& Log) {
  Log.Attach(U);
  U.SetArchiveFile(Arc);
  U.FileSpec()->Add("*.*");
  U.SetExtractDir(Out);
  U.ConfirmOverwrites = false;
  U.OverwriteMode = TOverwriteMode::omOverwrite;
  return U.Extract();
}

std::string HostFile(const std::string& Dir, const std::string& Utf8Name) {
  return "'" + morvtest::HostPath(Dir) + "/" + Utf8Name + "'";
}

}  // namespace

// A read-only file is kept when the entry of its name is written under its
// real characters, as it is for a name ANSI holds: the entry fails saying
// why, the file stays byte for byte and read-only, the next entry goes on.
TEST(OemNames, ReadOnlyFileOfTheRealNameIsKept) {
  struct TCase {
    std::string What;
    std::function<Bytes_t(const TNames&)> Build;
    std::function<std::unique_ptr<TUnBase>()> Make;
    std::string Stored, Real;
  };
  const std::string Corner = "a\xE2\x95\x94.txt";                         // a╔.txt
  const std::string Privet = "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2.txt";  // ПРИВЕТ.txt
  std::vector<TCase> Cases;
  for (const TFormatCase& F : OemFormats()) Cases.push_back({F.Ext, F.Build, F.Make, "a\xC9.txt", Corner});
  Cases.push_back({"zip, UTF-8 name", [](const TNames& N) { return ZipArchive(N, zgUtf8); },
                   [] { return std::make_unique<TUnZIP>(nullptr); }, Privet, Privet});
  Cases.push_back({"tar, UTF-8 name", TarArchive, [] { return std::make_unique<TUnTAR>(nullptr); }, Privet, Privet});
  const std::string Root = morvtest::TempDir();
  int Row = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Arc = Join(Root, "ro" + std::to_string(Row));
    const std::string Out = Join(Root, "ro-out" + std::to_string(Row++));
    morvtest::WriteFile(Arc, C.Build({C.Stored, "next.txt"}));
    ForceDirectories(Out);
    ASSERT_EQ(morvtest::RunPeer("printf old > " + HostFile(Out, C.Real) + " && chmod a-w " + HostFile(Out, C.Real)), 0);
    const std::string Real = AnsiToUtf8(Out) + PathDelim + C.Real;
    ASSERT_TRUE(FileGetAttrUtf8(Real) & faReadOnly);
    std::unique_ptr<TUnBase> U = C.Make();
    TRunLog Log;
    EXPECT_EQ(ExtractOverwriting(*U, Arc, Out, Log), 1);
    ASSERT_EQ(Log.Errors.size(), 1u);
    EXPECT_EQ(Log.Errors[0].MsgEx, "File is read-only");
    EXPECT_TRUE(FileGetAttrUtf8(Real) & faReadOnly);
    std::string Got;
    ASSERT_EQ(morvtest::RunPeer("cat " + HostFile(Out, C.Real), &Got), 0);
    EXPECT_EQ(Got, "old");
    EXPECT_EQ(FilesBelow(Out), (std::set<std::string>{C.Real, "next.txt"}));
    EXPECT_EQ(morvtest::ReadFile(Join(Out, "next.txt")), DataOf(1));
  }
}

// A file already standing under an entry's real name gets the overwrite
// question and the answer holds, as for a name ANSI holds: skip or never
// keep it byte for byte, yes replaces it. A file of the entry's ANSI form
// only ("a+.txt" for "a╔.txt", "______.txt" for "ПРИВЕТ.txt") is another
// file: no question, and it stays.
TEST(OemNames, ExistingFileOfTheRealNameGetsTheOverwriteQuestion) {
  struct TFormat {
    std::string What;
    std::function<Bytes_t(const TNames&)> Build;
    std::function<std::unique_ptr<TUnBase>()> Make;
    std::string Stored, Real, Ansi;
  };
  const std::string Corner = "a\xE2\x95\x94.txt";                                      // a╔.txt
  const std::string Privet = "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2.txt";  // ПРИВЕТ.txt
  std::vector<TFormat> Formats;
  for (const TFormatCase& F : OemFormats()) Formats.push_back({F.Ext, F.Build, F.Make, "a\xC9.txt", Corner, "a+.txt"});
  Formats.push_back({"zip, UTF-8 name", [](const TNames& N) { return ZipArchive(N, zgUtf8); },
                     [] { return std::make_unique<TUnZIP>(nullptr); }, Privet, Privet, "______.txt"});
  Formats.push_back({"tar, UTF-8 name", TarArchive, [] { return std::make_unique<TUnTAR>(nullptr); }, Privet, Privet,
                     "______.txt"});
  enum class TAnswer { Skip, Never, NoHandler, Yes, AnsiFormOnly };
  const struct {
    const char* What;
    TAnswer Answer;
  } Answers[] = {{"answer skip", TAnswer::Skip},
                 {"never overwrite", TAnswer::Never},
                 {"no question handler", TAnswer::NoHandler},
                 {"answer yes", TAnswer::Yes},
                 {"a file of the ANSI form only", TAnswer::AnsiFormOnly}};
  const std::string Root = morvtest::TempDir();
  int Row = 0;
  for (const TFormat& F : Formats) {
    for (const auto& A : Answers) {
      SCOPED_TRACE(F.What + ", " + A.What);
      const std::string Arc = Join(Root, "ex" + std::to_string(Row));
      const std::string Out = Join(Root, "ex-out" + std::to_string(Row++));
      morvtest::WriteFile(Arc, F.Build({F.Stored, "next.txt"}));
      ForceDirectories(Out);
      const std::string Standing = A.Answer == TAnswer::AnsiFormOnly ? F.Ansi : F.Real;
      ASSERT_EQ(morvtest::RunPeer("printf old > " + HostFile(Out, Standing)), 0);
      std::unique_ptr<TUnBase> U = F.Make();
      TRunLog Log;
      Log.Attach(*U);
      U->SetArchiveFile(Arc);
      U->FileSpec()->Add("*.*");
      U->SetExtractDir(Out);
      std::vector<std::string> Asked;
      U->ConfirmOverwrites = A.Answer != TAnswer::Never;
      U->OverwriteMode = A.Answer == TAnswer::Never ? TOverwriteMode::omSkip : TOverwriteMode::omOverwrite;
      if (A.Answer != TAnswer::NoHandler && A.Answer != TAnswer::Never)
        U->OnFileExists = [&](TObject*, const std::string& FN, TDateTime, TOverwriteMode& Mode) {
          Asked.push_back(FN);
          Mode = A.Answer == TAnswer::Yes ? TOverwriteMode::omOverwrite : TOverwriteMode::omSkip;
        };
      const bool Replaced = A.Answer == TAnswer::Yes || A.Answer == TAnswer::AnsiFormOnly;
      EXPECT_EQ(U->Extract(), Replaced ? 2 : 1);
      EXPECT_TRUE(Log.Errors.empty()) << Log.Errors[0].Code << " " << Log.Errors[0].FN;
      const bool Question = A.Answer == TAnswer::Skip || A.Answer == TAnswer::Yes;
      ASSERT_EQ(Asked.size(), Question ? 1u : 0u);
      // Named as reports name the entry, by its nearest ANSI characters.
      if (Question) {
        EXPECT_EQ(ExtractFileName(Asked[0]), F.Ansi);
      }
      std::string Got;
      ASSERT_EQ(morvtest::RunPeer("cat " + HostFile(Out, Standing), &Got), 0);
      EXPECT_EQ(Got, A.Answer == TAnswer::Yes ? "entry 0" : "old");
      if (A.Answer == TAnswer::AnsiFormOnly) {
        ASSERT_EQ(morvtest::RunPeer("cat " + HostFile(Out, F.Real), &Got), 0);
        EXPECT_EQ(Got, "entry 0");
      }
      std::set<std::string> Want = {F.Real, "next.txt"};
      Want.insert(Standing);
      EXPECT_EQ(FilesBelow(Out), Want);
      EXPECT_EQ(morvtest::ReadFile(Join(Out, "next.txt")), DataOf(1));
    }
  }
}

// COM and LPT with a superscript one, two or three are devices on Windows
// as COM1 is: refused in every reader, whether the name comes as OEM (where
// code page 437 has the two), as ANSI or as UTF-8. COM with a superscript
// four is a plain file.
TEST(OemNames, SuperscriptDeviceNamesAreRefused) {
  struct TCase {
    std::string What;
    std::function<Bytes_t(const TNames&)> Build;
    std::function<std::unique_ptr<TUnBase>()> Make;
    TNames Devices;
  };
  std::vector<TCase> Cases;
  for (const TFormatCase& F : OemFormats()) Cases.push_back({F.Ext, F.Build, F.Make, {"com\xFD.txt", "LPT\xFD"}});
  Cases.push_back({"zip, UTF-8 names", [](const TNames& N) { return ZipArchive(N, zgUtf8); },
                   [] { return std::make_unique<TUnZIP>(nullptr); },
                   {"COM\xC2\xB9", "d/lpt\xC2\xB2.log", "Com\xC2\xB3 .x.y", "LPT\xC2\xB9/in.txt"}});
  const std::string Root = morvtest::TempDir();
  int Row = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Arc = Join(Root, "dev" + std::to_string(Row));
    const std::string Out = Join(Root, "dev-out" + std::to_string(Row++));
    TNames Names = C.Devices;
    Names.push_back("ok.txt");
    morvtest::WriteFile(Arc, C.Build(Names));
    std::unique_ptr<TUnBase> U = C.Make();
    TRunLog Log;
    EXPECT_EQ(ExtractOverwriting(*U, Arc, Out, Log), 1);
    EXPECT_EQ(Log.Codes(), std::vector<int>(C.Devices.size(), errBadFileName));
    EXPECT_EQ(FilesBelow(Out), std::set<std::string>{"ok.txt"});
  }
  const std::string Four = "COM\xE2\x81\xB4.txt";  // superscript four
  const std::string Arc = Join(Root, "four.zip");
  morvtest::WriteFile(Arc, ZipArchive({Four}, zgUtf8));
  TUnZIP U(nullptr);
  TRunLog Log;
  EXPECT_EQ(ExtractOverwriting(U, Arc, Join(Root, "four"), Log), 1);
  EXPECT_TRUE(Log.Errors.empty());
  EXPECT_EQ(FilesBelow(Join(Root, "four")), std::set<std::string>{Four});
}
