// TUnZIP on the old methods of the shared fixtures, on unsupported methods,
// and on archives made byte by byte: bad Deflate data, hostile names and
// offsets, encrypted stored entries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/core/zipcrypt.h"
#include "archive/lister/arclister.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/unzip_util.h"

using namespace unziptest;

namespace {

using morvtest::Join;

struct TFixtureEntry {
  const char* Name;  // as extracted, "/" separated
  uint32_t Size;
  uint32_t Crc;
};

struct TFixture {
  const char* File;
  std::vector<TFixtureEntry> Entries;
};

// Sizes and CRCs as the fixtures' SOURCES.md lists them.
const std::vector<TFixture> kOldMethods = {
    {"fixtures/zip/oldunzip/example-s.zip", {{"S.BIN", 2048, 0x8314ddd9}}},
    {"fixtures/zip/oldunzip/example-r.zip", {{"R.BIN", 2048, 0x8314ddd9}}},
    {"fixtures/zip/oldunzip/example-i.zip", {{"I.BIN", 2048, 0x8314ddd9}}},
    {"fixtures/zip/sharpcompress/Zip.shrink.zip",
     {{"TECT.TXT", 15498, 0x9bd160fa}, {"TEST.EXE", 45056, 0xcfb109c8}, {"TEST.JPG", 40372, 0x088814e3}}},
    {"fixtures/zip/sharpcompress/Zip.implode.zip",
     {{"EXE/TEST.EXE", 45056, 0xcfb109c8}, {"JPG/TEST.JPG", 40372, 0x088814e3}}},
    {"fixtures/zip/sharpcompress/Zip.reduce1.zip",
     {{"TECT.TXT", 15498, 0x9bd160fa}, {"TEST.EXE", 45056, 0xcfb109c8}, {"TEST.JPG", 40372, 0x088814e3}}},
    {"fixtures/zip/sharpcompress/Zip.reduce2.zip",
     {{"TECT.TXT", 15498, 0x9bd160fa}, {"TEST.EXE", 45056, 0xcfb109c8}, {"TEST.JPG", 40372, 0x088814e3}}},
    {"fixtures/zip/sharpcompress/Zip.reduce3.zip",
     {{"TECT.TXT", 15498, 0x9bd160fa}, {"TEST.EXE", 45056, 0xcfb109c8}, {"TEST.JPG", 40372, 0x088814e3}}},
    {"fixtures/zip/sharpcompress/Zip.reduce4.zip",
     {{"TECT.TXT", 15498, 0x9bd160fa}, {"TEST.EXE", 45056, 0xcfb109c8}, {"TEST.JPG", 40372, 0x088814e3}}},
};

TEST(UnzipFixtures, OldMethodsExtractWithTheirSizesAndCrcs) {
  const std::string Root = morvtest::TempDir();
  int n = 0;
  for (const TFixture& F : kOldMethods) {
    SCOPED_TRACE(F.File);
    const std::string Out = Join(Root, std::to_string(++n));
    TUnZIP U(nullptr);
    TRunLog Log;
    Log.Attach(U);
    U.SetArchiveFile(morvtest::SharedPath(F.File));
    U.FileSpec()->Add("*.*");
    U.SetExtractDir(Out);
    const int Count = U.Extract();
    EXPECT_TRUE(Log.Errors.empty()) << Log.Errors[0].Code;
    EXPECT_GE(Count, int(F.Entries.size()));
    for (const TFixtureEntry& E : F.Entries) {
      const std::vector<uint8_t> Data = morvtest::ReadFile(Join(Out, E.Name));
      EXPECT_EQ(Data.size(), E.Size) << E.Name;
      EXPECT_EQ(Crc32Of(Data), E.Crc) << E.Name;
      EXPECT_TRUE(Log.Passed(E.Name));
    }
    TUnZIP T(nullptr);
    TRunLog TestLog;
    TestLog.Attach(T);
    T.SetArchiveFile(morvtest::SharedPath(F.File));
    T.FileSpec()->Add("*.*");
    EXPECT_EQ(T.TestArchive(), Count);
    EXPECT_TRUE(TestLog.Errors.empty());
  }
}

TEST(UnzipFixtures, Deflate64IsUnsupportedEntryByEntry) {
  TUnZIP U(nullptr);
  TRunLog Log;
  Log.Attach(U);
  U.SetArchiveFile(morvtest::SharedPath("fixtures/zip/sharpcompress/Zip.deflate64.zip"));
  U.FileSpec()->Add("*.*");
  EXPECT_EQ(U.TestArchive(), 0);
  // Three deflate64 files: each one reports and the next is still tried.
  EXPECT_EQ(Log.Codes(), (std::vector<int>{errBadMethod, errBadMethod, errBadMethod}));
  ASSERT_EQ(Log.Ends.size(), 3u);
  for (const auto& E : Log.Ends) EXPECT_FALSE(E.second);
  EXPECT_EQ(std::string(E_RAISE(errBadMethod).what()), "Unsupported compression method");
}

// Archives whose headers peers read though they store names or sizes in
// other fields than the plain ones.
TEST(UnzipFixtures, NamesAndSizesFromExtraFieldsAndZip64Records) {
  struct TCase {
    const char* File;
    std::vector<TFixtureEntry> Entries;
  };
  // The local headers name three files through the Unicode path sub-field
  // and the central ones in OEM; a Zip64 end record behind an end record
  // full of escapes, the sizes in Zip64 sub-fields.
  const TCase Cases[] = {
      {"fixtures/zip/libarchive/test_read_format_zip_7075_utf8_paths.zip",
       {{"File 1.txt", 9, 0x7095e962},
        {"File 2 - \xF6.txt", 9, 0x7095e962},
        {"File 3 - \xE4.txt", 9, 0x7095e962},
        {"File 4 - \xE5.txt", 9, 0x7095e962}}},
      {"fixtures/zip/libarchive/test_read_format_zip_with_invalid_traditional_eocd.zip",
       {{"test1.txt", 0, 0}, {"test2.txt", 0, 0}}},
  };
  const std::string Root = morvtest::TempDir();
  int n = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::string Out = Join(Root, std::to_string(++n));
    for (bool Test : {false, true}) {
      TUnZIP U(nullptr);
      TRunLog Log;
      Log.Attach(U);
      U.SetArchiveFile(morvtest::SharedPath(C.File));
      U.FileSpec()->Add("*.*");
      U.SetExtractDir(Out);
      EXPECT_EQ(Test ? U.TestArchive() : U.Extract(), int(C.Entries.size()));
      EXPECT_TRUE(Log.Errors.empty()) << Log.Errors[0].Code << " " << Log.Errors[0].FN;
      EXPECT_EQ(Log.Ends.size(), C.Entries.size());
      for (const TFixtureEntry& E : C.Entries) EXPECT_TRUE(Log.Passed(E.Name));
    }
    for (const TFixtureEntry& E : C.Entries) {
      ASSERT_TRUE(FileExists(Join(Out, E.Name))) << E.Name;
      const std::vector<uint8_t> Data = morvtest::ReadFile(Join(Out, E.Name));
      EXPECT_EQ(Data.size(), E.Size) << E.Name;
      EXPECT_EQ(Crc32Of(Data), E.Crc) << E.Name;
    }
  }
}

// UTF-8 names that ANSI cannot hold are written under their real names
// (the folder too), where before they became "_" runs: one file per entry,
// and where the system takes two names as one (Windows ignores the case of
// Cyrillic letters) the second entry is refused, never silently written
// over the first.
TEST(UnzipFixtures, UnicodeNamesAreWrittenUnderTheirRealNames) {
  const std::string Root = morvtest::TempDir();
  auto Extract = [&](const std::string& File, const std::string& Dir) {
    TUnZIP U(nullptr);
    TRunLog Log;
    Log.Attach(U);
    U.SetArchiveFile(morvtest::SharedPath("fixtures/zip/libarchive/" + File));
    U.FileSpec()->Add("*.*");
    U.SetExtractDir(Join(Root, Dir));
    U.Extract();
    return Log;
  };
  const TRunLog Jp = Extract("test_read_format_zip_filename_utf8_jp.zip", "jp");
  EXPECT_TRUE(Jp.Errors.empty());
  const std::string Folder = "\xE8\xA1\xA8\xE3\x81\xA0\xE3\x82\x88/";
  EXPECT_EQ(FilesBelow(Join(Root, "jp")),
            (std::set<std::string>{Folder + "\xE4\xB8\x80\xE8\xA6\xA7\xE8\xA1\xA8.txt", Folder + "\xE6\xBC\xA2\xE5\xAD\x97.txt"}));

  const TRunLog Ru = Extract("test_read_format_zip_filename_utf8_ru.zip", "ru");
  const std::string Upper = "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2";
  const std::string Lower = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
#ifdef _WIN32
  EXPECT_EQ(Ru.Codes(), std::vector<int>{errDuplicateOutput});
  EXPECT_EQ(FilesBelow(Join(Root, "ru")), std::set<std::string>{Upper});
#else
  EXPECT_TRUE(Ru.Errors.empty());
  EXPECT_EQ(FilesBelow(Join(Root, "ru")), (std::set<std::string>{Upper, Lower}));
#endif
}

class UnzipCrafted : public ::testing::Test {
 protected:
  void SetUp() override { Root = morvtest::TempDir(); }

  // Writes the archive and extracts (or tests) it with every entry
  // selected; Log has what was reported.
  int Run(const std::vector<TRawEntry>& Entries, bool Test = false, std::function<void(TUnZIP&)> Setup = {},
          std::function<void(std::vector<uint8_t>&)> Patch = {}) {
    Arc = Join(Root, "c" + std::to_string(++FCount) + ".zip");
    std::vector<uint8_t> Zip = BuildZip(Entries);
    if (Patch) Patch(Zip);
    morvtest::WriteFile(Arc, Zip);
    Out = Join(Root, "out" + std::to_string(FCount));
    TUnZIP U(nullptr);
    Log = TRunLog();
    Log.Attach(U);
    U.SetArchiveFile(Arc);
    U.FileSpec()->Add("*.*");
    U.SetExtractDir(Out);
    if (Setup) Setup(U);
    return Test ? U.TestArchive() : U.Extract();
  }

  std::string Root, Arc, Out;
  TRunLog Log;

 private:
  int FCount = 0;
};

TEST_F(UnzipCrafted, UnsupportedMethodsReportAndTheNextEntryGoesOn) {
  struct TCase {
    uint16_t Method;
    uint16_t Flags;
    const char* Label;
  };
  // WinZip AES entries carry the encryption flag: still no password question.
  for (const TCase& C : {TCase{7, 0, "Tokenized"}, TCase{9, 0, "Deflate64"}, TCase{12, 0, "BZip2"},
                         TCase{14, 0, "LZMA"}, TCase{99, 1, "AES"}, TCase{200, 0, "method 200"}}) {
    SCOPED_TRACE(C.Method);
    TRawEntry Bad = StoredEntry("bad.bin", Bytes("whatever, twelve bytes and more"));
    Bad.Method = C.Method;
    Bad.Flags = C.Flags;
    EXPECT_EQ(Run({Bad, StoredEntry("next.txt", Bytes("next entry"))}), 1);
    ASSERT_EQ(Log.Codes(), std::vector<int>{errBadMethod});
    EXPECT_EQ(Log.Errors[0].MsgEx, C.Label);
    EXPECT_FALSE(FileExists(Join(Out, "bad.bin"))) << "no empty or partial file";
    EXPECT_FALSE(Log.Passed("bad.bin"));
    EXPECT_TRUE(Log.Passed("next.txt"));
    EXPECT_EQ(morvtest::ReadFile(Join(Out, "next.txt")), Bytes("next entry"));
  }
}

// Left at its defaults, the extractor finds an archive with a comment by its
// central directory (the local headers of a streamed entry hold no sizes).
TEST_F(UnzipCrafted, CommentedArchiveExtractsWithTheDefaults) {
  const std::string Comment = "Archive comment, as zip -z writes it.";
  auto Patch = [&](std::vector<uint8_t>& Zip) {
    for (int i = 14; i < 26; i++) Zip[size_t(i)] = 0;
    PutLE16(Zip.data() + Zip.size() - 2, uint16_t(Comment.size()));
    Zip.insert(Zip.end(), Comment.begin(), Comment.end());
  };
  // Both headers say the first entry's sizes follow its data.
  TRawEntry Streamed = StoredEntry("a.txt", Bytes("first entry"));
  Streamed.Flags = zgDataDescriptor;
  EXPECT_EQ(Run({Streamed, StoredEntry("b.txt", Bytes("second entry"))}, false, {}, Patch), 2);
  EXPECT_TRUE(Log.Errors.empty()) << Log.Errors[0].Code;
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "a.txt")), Bytes("first entry"));
}

// Names that Windows opens as one file (trailing dots and blanks, a long
// name and its short alias) are one file for the run: the later entry is
// refused as an exact repeat is, and the first one's file stays. Natively
// they are files of their own.
TEST_F(UnzipCrafted, NamesTheSystemTakesAsOneFileAreWrittenOnce) {
  const std::string Alias = morvtest::ShortAliasOf("longfilename.txt");
  std::vector<std::pair<std::string, std::string>> Pairs = {
      {"dot.txt", "dot.txt."}, {"spc.txt", "spc.txt "}, {"ds.txt", "ds.txt. . ."}, {"d/x.txt", "d/x.txt.."}};
  if (!Alias.empty()) Pairs.push_back({"longfilename.txt", Alias});
  for (const auto& [First, Second] : Pairs) {
    SCOPED_TRACE(Second);
    const int Done = Run({StoredEntry(First, Bytes("first")), StoredEntry(Second, Bytes("second"))}, false,
                         [](TUnZIP& U) { U.ConfirmOverwrites = false; });
    EXPECT_EQ(morvtest::ReadFile(Join(Out, First)), Bytes("first"));
#ifdef _WIN32
    EXPECT_EQ(Done, 1);
    EXPECT_EQ(Log.Codes(), std::vector<int>{errDuplicateOutput});
    EXPECT_EQ(FilesBelow(Out), std::set<std::string>{First});
#else
    EXPECT_EQ(Done, 2);
    EXPECT_TRUE(Log.Errors.empty());
    EXPECT_EQ(FilesBelow(Out), (std::set<std::string>{First, Second}));
#endif
  }
}

// A folder's short alias on the way names the same file as its long name:
// of three entries "longfoldername/good0.txt", "<alias>/x" and
// "longfoldername/x" (or the last two the other way round) the second
// writes x and the third is refused, whether x is written under its ANSI
// name or under its real characters. Natively no name has an alias.
TEST_F(UnzipCrafted, AFoldersShortAliasNamesTheSameFile) {
  const std::string Alias = morvtest::ShortAliasOf("longfoldername");
  if (Alias.empty()) GTEST_SKIP() << "no short aliases here";
  for (const std::string X : {"x.txt", "\xD0\xB6.txt"}) {
    for (const bool AliasFirst : {true, false}) {
      SCOPED_TRACE(X + (AliasFirst ? ", alias first" : ", long name first"));
      const std::string Long = "longfoldername/" + X, Short = Alias + "/" + X;
      std::vector<TRawEntry> Entries = {StoredEntry("longfoldername/good0.txt", Bytes("good0")),
                                        StoredEntry(AliasFirst ? Short : Long, Bytes("second")),
                                        StoredEntry(AliasFirst ? Long : Short, Bytes("third"))};
      for (TRawEntry& E : Entries) E.Flags = zgUtf8;
      EXPECT_EQ(Run(Entries, false, [](TUnZIP& U) { U.ConfirmOverwrites = false; }), 2);
      EXPECT_EQ(Log.Codes(), std::vector<int>{errDuplicateOutput});
      EXPECT_EQ(FilesBelow(Out), (std::set<std::string>{"longfoldername/good0.txt", Long}));
      std::string Got;
      ASSERT_EQ(morvtest::RunPeer("cat '" + morvtest::HostPath(Out) + "/" + Long + "'", &Got), 0);
      EXPECT_EQ(Got, "second");
    }
  }
}

// Where the folder leaves room for the target's name only, an existing file
// is still replaced, through a temporary name as short as that. Where no
// such name is free the entry fails and says why, and every file of the
// folder stays as it was: no existing file is taken for a temporary one.
TEST_F(UnzipCrafted, ReplacingWhereOnlyTheTargetsNameFits) {
  const auto Into = [](const std::string& Dir) {
    return [Dir](TUnZIP& U) {
      U.SetExtractDir(Dir);
      U.ConfirmOverwrites = false;
    };
  };
  const std::string Tight = morvtest::FolderOfLength(Join(Root, "tight"), MaxPathLength - 6);
  morvtest::WriteFile(Join(Tight, "a.txt"), std::string("old"));
  EXPECT_EQ(Run({StoredEntry("a.txt", Bytes("new"))}, false, Into(Tight)), 1);
  EXPECT_TRUE(Log.Errors.empty()) << Log.Errors[0].Code;
  EXPECT_EQ(morvtest::ReadFile(Join(Tight, "a.txt")), Bytes("new"));
  EXPECT_EQ(FilesBelow(Tight), std::set<std::string>{"a.txt"});

  const std::string Full = morvtest::FolderOfLength(Join(Root, "full"), MaxPathLength - 2);
  const std::string Names = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (char C : Names) morvtest::WriteFile(Join(Full, std::string(1, C)), std::string("keep ") + C);
  EXPECT_EQ(Run({StoredEntry("a", Bytes("new")), StoredEntry("b", Bytes("new"))}, false, Into(Full)), 0);
  ASSERT_EQ(Log.Codes(), (std::vector<int>{errOpenFile, errOpenFile}));
  EXPECT_NE(Log.Errors[0].MsgEx.find("taken"), std::string::npos) << Log.Errors[0].MsgEx;
  for (char C : Names) EXPECT_EQ(morvtest::ReadFile(Join(Full, std::string(1, C))), Bytes(std::string("keep ") + C));
  EXPECT_EQ(FilesBelow(Full).size(), Names.size());
}

// Names flagged as UTF-8 (bit 11) are reported in ANSI, "_" where a
// character has none, and written under their real name; names without the
// flag are OEM.
TEST_F(UnzipCrafted, Utf8NamesAreReportedInAnsiAndWrittenAsTheyAre) {
  const std::string Real = "caf\xC3\xA9/\xE6\x97\xA5 \xE2\x82\xAC.txt";
  TRawEntry Utf8 = StoredEntry(Real, Bytes("utf-8"));
  Utf8.Flags = zgUtf8;
  TRawEntry Oem = StoredEntry("\x82t\x82.txt", Bytes("oem"));
  EXPECT_EQ(Run({Utf8, Oem}), 2);
  EXPECT_TRUE(Log.Errors.empty());
  ASSERT_EQ(Log.Ends.size(), 2u);
  EXPECT_TRUE(Log.Passed("caf\xE9/_ \x80.txt"));
  EXPECT_TRUE(FilesBelow(Out).count(Real));
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "\xE9t\xE9.txt")), Bytes("oem"));
}

// The local header must name the file that the central one names, by what
// the names mean: one header may store it in OEM, the other in UTF-8 or in a
// Unicode path sub-field. A local header naming another file is refused.
TEST_F(UnzipCrafted, LocalHeaderMustNameTheCentralHeadersFile) {
  const std::string Pe = "\xD0\x9F.txt", pe = "\xD0\xBF.txt";  // Cyrillic capital and small Pe
  struct TCase {
    const char* What;
    std::string Central;
    uint16_t CentralFlags;
    std::string CentralExtra;
    std::string Local;
    uint16_t LocalFlags;
    std::string LocalExtra;
    bool Same;
  };
  const TCase Cases[] = {
      {"OEM and UTF-8", "caf\x82.txt", 0, "", "caf\xC3\xA9.txt", zgUtf8, "", true},
      {"Unicode sub-field in the local header", "caf\x82.txt", 0, "", "cafe.txt", 0,
       UnicodePathExtra("cafe.txt", "caf\xC3\xA9.txt"), true},
      {"Unicode sub-fields in both", "x.txt", 0, UnicodePathExtra("x.txt", Pe), "y.txt", 0,
       UnicodePathExtra("y.txt", Pe), true},
      {"other separator", "d/a.txt", 0, "", "d\\a.txt", 0, "", true},
      {"plain other name", "a.txt", 0, "", "b.txt", 0, "", false},
      {"sub-field naming another file", "a.txt", 0, "", "a.txt", 0, UnicodePathExtra("a.txt", "evil.txt"), false},
      // A tool renamed the stored name and left the sub-field: either name
      // may be the one meant.
      {"stale sub-field naming the file", "a.txt", 0, "", "b.txt", 0, UnicodePathExtra("other", "a.txt"), true},
      {"stale sub-field naming another file", "a.txt", 0, "", "b.txt", 0, UnicodePathExtra("other", "c.txt"), false},
      {"other case in UTF-8", Pe, zgUtf8, "", pe, zgUtf8, "", false},
      {"Unicode beyond ANSI against its replacement", Pe, zgUtf8, "", "_.txt", 0, "", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TRawEntry E = StoredEntry(C.Central, Bytes("named data"));
    E.Flags = C.CentralFlags;
    E.CentralExtra = C.CentralExtra;
    E.LocalName = C.Local;
    E.LocalFlags = C.LocalFlags;
    E.LocalExtra = C.LocalExtra;
    EXPECT_EQ(Run({E, StoredEntry("next.txt", Bytes("next"))}), C.Same ? 2 : 1);
    EXPECT_EQ(Log.Codes(), C.Same ? std::vector<int>{} : std::vector<int>{25248});
    EXPECT_EQ(FilesBelow(Out).size(), C.Same ? 2u : 1u);
    EXPECT_EQ(morvtest::ReadFile(Join(Out, "next.txt")), Bytes("next"));
  }
}

// A local header that says the data is enciphered where the central one
// does not (or the other way round), or states other sizes, contradicts the
// directory: the entry is refused and said so, in extraction and in testing
// alike, and the file already at its place stays. A streamed entry's local
// header, whose sizes follow the data, is no contradiction.
TEST_F(UnzipCrafted, LocalHeaderThatContradictsTheDirectoryIsRefused) {
  const std::vector<uint8_t> Plain = Bytes("what the entry holds");
  const auto LocalField = [](size_t At, uint32_t Value) {
    return [At, Value](std::vector<uint8_t>& Z) { PutLE32(Z.data() + At, Value); };
  };
  struct TCase {
    const char* What;
    int32_t LocalFlags;  // -1: as the central header's
    uint16_t CentralFlags;
    std::function<void(std::vector<uint8_t>&)> Patch;
    const char* Why;  // empty: the entry is sound
  };
  const TCase Cases[] = {
      {"enciphered in the local header only", zgEncrypted, 0, {}, "enciphered in one header only"},
      {"enciphered in the central header only", 0, zgEncrypted, {}, "enciphered in one header only"},
      {"other packed size", -1, 0, LocalField(18, 5), "the local header states other sizes"},
      {"other unpacked size", -1, 0, LocalField(22, 5000), "the local header states other sizes"},
      {"streamed, no sizes in the local header", zgDataDescriptor, zgDataDescriptor,
       [](std::vector<uint8_t>& Z) { std::fill(Z.begin() + 14, Z.begin() + 26, uint8_t(0)); }, ""},
      // A descriptor only one header speaks of holds no sizes for the other.
      {"streamed in the local header only, no sizes there", zgDataDescriptor, 0,
       [](std::vector<uint8_t>& Z) { std::fill(Z.begin() + 14, Z.begin() + 26, uint8_t(0)); },
       "the local header states other sizes"},
      {"streamed in the central header only, other size", 0, zgDataDescriptor, LocalField(22, 5000),
       "the local header states other sizes"},
      {"streamed in the local header only, same sizes", zgDataDescriptor, 0, {}, ""},
      // An escape whose Zip64 value is missing states no size at all.
      {"bare escape for the packed size", -1, 0, LocalField(18, 0xFFFFFFFFu), "the local header states other sizes"},
      {"bare escape for the unpacked size", -1, 0, LocalField(22, 0xFFFFFFFFu), "the local header states other sizes"},
  };
  for (const TCase& C : Cases) {
    for (bool Test : {false, true}) {
      SCOPED_TRACE(std::string(C.What) + (Test ? ", testing" : ""));
      TRawEntry E = StoredEntry("x.txt", Plain);
      E.LocalFlags = C.LocalFlags;
      E.Flags = C.CentralFlags;
      const bool Sound = *C.Why == 0;
      const auto Setup = [&](TUnZIP& U) {
        U.ConfirmOverwrites = false;
        U.OverwriteMode = TOverwriteMode::omOverwrite;
        ForceDirectories(Out);
        morvtest::WriteFile(Join(Out, "x.txt"), Bytes("old x"));
      };
      EXPECT_EQ(Run({E, StoredEntry("next.txt", Bytes("next"))}, Test, Setup, C.Patch), Sound ? 2 : 1);
      if (Sound) {
        EXPECT_TRUE(Log.Errors.empty()) << Log.Errors[0].MsgEx;
      } else {
        ASSERT_EQ(Log.Codes(), std::vector<int>{25248});
        EXPECT_EQ(Log.Errors[0].FN, "x.txt");
        EXPECT_EQ(Log.Errors[0].MsgEx, C.Why);
      }
      EXPECT_TRUE(Log.Passed("next.txt"));
      const std::vector<uint8_t> Want = Sound && !Test ? Plain : Bytes("old x");
      EXPECT_EQ(morvtest::ReadFile(Join(Out, "x.txt")), Want);
      EXPECT_EQ(FilesBelow(Out), (Test ? std::set<std::string>{"x.txt"} : std::set<std::string>{"x.txt", "next.txt"}));
    }
  }
}

// An end record that states more entries than the directory holds: the
// entries there come out, and the loss is said, by the extractor and by the
// lister. Stating fewer (old writers count modulo 65536) is no loss.
TEST_F(UnzipCrafted, DirectoryShortOfTheStatedEntriesIsReported) {
  const auto Stated = [](uint16_t Count) {
    return [Count](std::vector<uint8_t>& Z) {
      PutLE16(Z.data() + Z.size() - 14, Count);
      PutLE16(Z.data() + Z.size() - 12, Count);
    };
  };
  const std::vector<TRawEntry> Entries = {StoredEntry("a.txt", Bytes("a")), StoredEntry("b.txt", Bytes("b"))};
  for (const uint16_t Count : {uint16_t(1000), uint16_t(1)}) {
    SCOPED_TRACE(Count);
    const bool Short = Count > Entries.size();
    EXPECT_EQ(Run(Entries, false, {}, Stated(Count)), 2);
    EXPECT_EQ(FilesBelow(Out), (std::set<std::string>{"a.txt", "b.txt"}));
    const std::string Said = "the central directory holds 2 of the 1000 entries its end record states";
    if (Short) {
      ASSERT_EQ(Log.Codes(), std::vector<int>{errHeaderNotFound});
      EXPECT_EQ(Log.Errors[0].MsgEx, Said);
    } else {
      EXPECT_TRUE(Log.Errors.empty());
    }
    TArcLister L(nullptr);
    std::vector<int> Listed, Errors;
    std::string MsgEx;
    L.FileSpec()->Add("*.*");
    L.SetArchiveFile(Arc);
    L.OnRead = [&](TObject*, int, int N) { Listed.push_back(N); };
    L.OnError = [&](TObject*, const std::string&, const std::string& M, const std::string&, int Code) {
      Errors.push_back(Code);
      MsgEx = M;
    };
    EXPECT_TRUE(L.Activate());
    EXPECT_EQ(Listed, (std::vector<int>{1, 2}));
    EXPECT_EQ(Errors, Short ? std::vector<int>{errHeaderNotFound} : std::vector<int>{});
    if (Short) {
      EXPECT_EQ(MsgEx, Said);
    }
  }
}

// End records that escape their fields to Zip64 records that are missing,
// stand elsewhere than their locator says, or place the directory where it
// cannot be: the entries still come out, and what is wrong is said, by the
// extractor and by the lister alike.
TEST_F(UnzipCrafted, BrokenZip64EndRecordsAreReported) {
  struct TCase {
    const char* What;
    TZip64End Records;
    const char* Said;
  };
  const TCase Cases[] = {
      {"no locator", {false, false}, "the end record escapes its fields, but no Zip64 locator stands in front of it"},
      {"locator past the file", {true, true, int64_t(1) << 40}, "the Zip64 locator points past the file"},
      {"locator at a local header", {true, true, 0}, "the Zip64 locator points at no Zip64 end record"},
      {"directory offset past the file", {true, true, -1, int64_t(1) << 40},
       "the Zip64 end record places the central directory beyond its own place in the file"},
      {"directory size past the file", {true, true, -1, -1, int64_t(1) << 40},
       "the Zip64 end record places the central directory beyond its own place in the file"},
  };
  const std::vector<TRawEntry> Entries = {StoredEntry("a.txt", Bytes("a")), StoredEntry("b.txt", Bytes("b"))};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const auto Patch = [&C](std::vector<uint8_t>& Z) { AddZip64End(Z, C.Records); };
    EXPECT_EQ(Run(Entries, false, {}, Patch), 2);
    EXPECT_EQ(FilesBelow(Out), (std::set<std::string>{"a.txt", "b.txt"}));
    ASSERT_EQ(Log.Codes(), std::vector<int>{errHeaderNotFound});
    EXPECT_EQ(Log.Errors[0].MsgEx, C.Said);

    TArcLister L(nullptr);
    std::vector<std::string> Listed, Said;
    L.FileSpec()->Add("*.*");
    L.SetArchiveFile(Arc);
    L.OnRead = [&](TObject* S, int, int) { Listed.push_back(static_cast<TArcLister*>(S)->Entry.FileName); };
    L.OnError = [&](TObject*, const std::string&, const std::string& M, const std::string&, int) { Said.push_back(M); };
    EXPECT_TRUE(L.Activate());
    EXPECT_EQ(Listed, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(Said, std::vector<std::string>{C.Said});
  }
  // Sound records say nothing.
  EXPECT_EQ(Run(Entries, false, {}, [](std::vector<uint8_t>& Z) { AddZip64End(Z, {}); }), 2);
  EXPECT_TRUE(Log.Errors.empty()) << Log.Errors[0].MsgEx;
}

// A folder entry, or one named as the archive's own root ("./" as bsdtar
// stores it, however spelt, or so named by its Unicode path field), is
// passed over only while it holds nothing. One that holds data is reported,
// when extracting and when testing, and the entries beside it come out; a
// test reads its data too and tells a bad CRC there as well.
TEST_F(UnzipCrafted, FolderAndRootEntriesHoldingDataAreReported) {
  struct TCase {
    const char* What;
    TRawEntry Entry;
    const char* Reported;
  };
  const auto Folder = [](TRawEntry E) {
    E.ExternalAttr = 0x10;
    return E;
  };
  const auto BadCrc = [](TRawEntry E) {
    E.Crc ^= 1;
    return E;
  };
  const auto Named = [](TRawEntry E, const std::string& Utf8) {
    E.CentralExtra = E.LocalExtra = UnicodePathExtra(E.Name, Utf8);
    return E;
  };
  const std::vector<uint8_t> Data = Bytes("data in a folder entry");
  const TCase Cases[] = {
      {"./", StoredEntry("./", Data), ".\\"},
      {".//", StoredEntry(".//", Data), ".\\\\"},
      {"/./", StoredEntry("/./", Data), "\\.\\"},
      {".\\", StoredEntry(".\\", Data), ".\\"},
      {"./ with a bad CRC", BadCrc(StoredEntry("./", Data)), ".\\"},
      {"./ by its Unicode path field", Named(StoredEntry("x.bin", Data), "./"), ".\\"},
      {"sub/ marked a folder", Folder(StoredEntry("sub/", Data)), "sub\\"},
  };
  for (const bool Test : {false, true}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.What) + (Test ? ", testing" : ", extracting"));
      const std::vector<TRawEntry> Entries = {Folder(StoredEntry("./", {})), C.Entry, StoredEntry("a.txt", Bytes("a"))};
      EXPECT_EQ(Run(Entries, Test), 1);
      const bool CrcTold = Test && C.Entry.Crc != Crc32Of(Data);
      const std::vector<int> Told =
          CrcTold ? std::vector<int>{errBadFileName, errCrcCheck} : std::vector<int>{errBadFileName};
      ASSERT_EQ(Log.Codes(), Told);
      EXPECT_EQ(Log.Errors[0].FN, C.Reported);
      EXPECT_EQ(Log.Errors[0].MsgEx, ZipFolderDataText);
      if (CrcTold) {
        EXPECT_EQ(Log.Errors[1].FN, C.Reported);
      }
      EXPECT_EQ(FilesBelow(Out), Test ? std::set<std::string>{} : std::set<std::string>{"a.txt"});
    }
  }
}

// The directory's name is the file written: a local header that names what
// a stale Unicode path field of the central header names (one written for a
// name the entry no longer has) names another file.
TEST_F(UnzipCrafted, LocalHeaderNamingAStaleCentralUnicodeFieldIsRefused) {
  TRawEntry E = StoredEntry("a.txt", Bytes("named data"));
  E.CentralExtra = UnicodePathExtra("other.txt", "b.txt");
  E.LocalName = "b.txt";
  for (const bool Test : {false, true}) {
    SCOPED_TRACE(Test ? "testing" : "extracting");
    EXPECT_EQ(Run({E, StoredEntry("next.txt", Bytes("next"))}, Test), 1);
    ASSERT_EQ(Log.Codes(), std::vector<int>{25248});
    EXPECT_EQ(Log.Errors[0].MsgEx, "the local header names another file");
    EXPECT_EQ(FilesBelow(Out), Test ? std::set<std::string>{} : std::set<std::string>{"next.txt"});
  }
}

// A NUL ends a name where the system reads it: "n.txt", NUL, "x" would be
// written to n.txt, over the entry of that name. It is refused.
TEST_F(UnzipCrafted, NameHoldingANulIsRefused) {
  const std::string Cut("n.txt\0x", 7);
  EXPECT_EQ(Run({StoredEntry("n.txt", Bytes("first")), StoredEntry(Cut, Bytes("second"))}), 1);
  ASSERT_EQ(Log.Codes(), std::vector<int>{errBadFileName});
  EXPECT_EQ(Log.Errors[0].FN, Cut);
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "n.txt")), Bytes("first"));
  EXPECT_EQ(FilesBelow(Out), std::set<std::string>{"n.txt"});
}

// Deflate streams that must fail through the extractor with the decoder's
// error, followed by a sound entry that must still come out.
TEST_F(UnzipCrafted, BadDeflateStreamsGiveTheirErrors) {
  struct TCase {
    const char* Name;
    std::function<void(TBitOut&)> Make;
    int Error;
  };
  const std::vector<TCase> Cases = {
      {"stored block with a bad NLEN",
       [](TBitOut& W) {
         W.Bits(1, 1);
         W.Bits(0, 2);
         W.Align();
         W.Bits(3, 16);
         W.Bits(uint16_t(~3 ^ 0x0400), 16);
         W.Bits('a', 8);
         W.Bits('b', 8);
         W.Bits('c', 8);
       },
       errBadBlock},
      {"block type 3",
       [](TBitOut& W) {
         W.Bits(1, 1);
         W.Bits(3, 2);
       },
       errBadBlock},
      {"HLIT of 288 with symbol 286 in use",
       [](TBitOut& W) {
         TDynamicBlock B(W, true, LitLens(288, true), {1, 1});
         B.Lit('x');
         B.Lit(286);
       },
       25138},
      {"all-zero distance code used by a match",
       [](TBitOut& W) {
         TDynamicBlock B(W, true, LitLens(286), {0});
         B.Lit('x');
         B.Lit(257);
         W.Bits(0, 16);
       },
       25138},
      {"stream running past its packed size",
       [](TBitOut& W) {
         W.Bits(0, 1);
         W.Bits(0, 2);
         W.Align();
         W.Bits(10, 16);
         W.Bits(uint16_t(~10), 16);
       },
       // The archive goes on behind it: damaged data, not a cut.
       errBadBlock},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBitOut W;
    C.Make(W);
    std::vector<uint8_t> Stream = W.Bytes();
    Stream.resize(Stream.size() + 8, 0);
    for (bool Test : {false, true}) {
      EXPECT_EQ(Run({PackedEntry("bad.bin", 8, Stream, Bytes("abc")), StoredEntry("ok.txt", Bytes("fine"))}, Test),
                1);
      ASSERT_EQ(Log.Codes(), std::vector<int>{C.Error});
      EXPECT_NE(Log.Errors[0].FN.find("bad.bin"), std::string::npos);
      EXPECT_FALSE(Log.Passed("bad.bin"));
      EXPECT_TRUE(Log.Passed("ok.txt"));
    }
  }
}

TEST_F(UnzipCrafted, DeflateEdgeStreamsDecode) {
  struct TCase {
    const char* Name;
    std::function<void(TBitOut&)> Make;
    std::string Plain;
  };
  const std::vector<TCase> Cases = {
      {"single distance code of one bit",
       [](TBitOut& W) {
         TDynamicBlock B(W, true, LitLens(286), {0, 0, 0, 1});
         for (char Ch : std::string("abcd")) B.Lit(uint8_t(Ch));
         B.Lit(258);  // length 4
         B.Dist(3);   // distance 4
         B.Lit(256);
       },
       "abcdabcd"},
      {"288 literal and 32 distance codes declared",
       [](TBitOut& W) {
         std::vector<uint8_t> Dist(32, 0);
         Dist[0] = Dist[1] = 1;
         TDynamicBlock B(W, true, LitLens(288), Dist);
         B.Lit('z');
         B.Lit(257);
         B.Dist(0);
         B.Lit(256);
       },
       "zzzz"},
      {"last block stored and empty",
       [](TBitOut& W) {
         W.Bits(0, 1);
         W.Bits(0, 2);
         W.Align();
         W.Bits(2, 16);
         W.Bits(uint16_t(~2), 16);
         W.Bits('o', 8);
         W.Bits('k', 8);
         W.Bits(1, 1);
         W.Bits(0, 2);
         W.Align();
         W.Bits(0, 16);
         W.Bits(0xFFFF, 16);
       },
       "ok"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBitOut W;
    C.Make(W);
    EXPECT_EQ(Run({PackedEntry("e.bin", 8, W.Bytes(), Bytes(C.Plain))}), 1);
    EXPECT_TRUE(Log.Errors.empty());
    EXPECT_TRUE(Log.Passed("e.bin"));
    EXPECT_EQ(morvtest::ReadFile(Join(Out, "e.bin")), Bytes(C.Plain));
  }
}

// A stored size or CRC that does not match the data is a failure, never a
// pass.
TEST_F(UnzipCrafted, HeaderThatLiesFails) {
  TRawEntry Crc = StoredEntry("crc.txt", Bytes("some text"));
  Crc.Crc ^= 1;
  TRawEntry Size = StoredEntry("size.txt", Bytes("some text"));
  Size.Unpacked += 1;
  TRawEntry Empty = StoredEntry("empty.txt", {});
  for (bool WithEnd : {true, false}) {
    EXPECT_EQ(Run({Crc, Size, Empty}, false, [&](TUnZIP& U) {
                if (!WithEnd) U.OnEnd = nullptr;
              }),
              1);
    if (WithEnd) {
      EXPECT_TRUE(Log.Errors.empty());
      EXPECT_FALSE(Log.Passed("crc.txt"));
      EXPECT_FALSE(Log.Passed("size.txt"));
      EXPECT_TRUE(Log.Passed("empty.txt"));
    } else {
      EXPECT_EQ(Log.Codes(), (std::vector<int>{errCrcCheck, errCrcCheck}));
    }
  }
}

// Stored names never lead out of ExtractDir.
TEST_F(UnzipCrafted, NamesStayInsideExtractDir) {
  const std::vector<std::pair<std::string, std::string>> Names = {
      {"../evil1.txt", "evil1.txt"},
      {"../../evil2.txt", "evil2.txt"},
      {"/abs/evil3.txt", "abs/evil3.txt"},
      {"C:\\win\\evil4.txt", "win/evil4.txt"},
      {"a/../../evil5.txt", "a/evil5.txt"},
      {"..\\..\\evil6.txt", "evil6.txt"},
  };
  std::vector<TRawEntry> Entries;
  for (const auto& N : Names) Entries.push_back(StoredEntry(N.first, Bytes(N.first)));
  EXPECT_EQ(Run(Entries), int(Names.size()));
  for (const auto& N : Names) EXPECT_EQ(morvtest::ReadFile(Join(Out, N.second)), Bytes(N.first)) << N.first;
  std::string Found;
  morvtest::RunPeer("find '" + morvtest::HostPath(Root) + "/..' -name 'evil[1-6].txt' | grep -v '/out'", &Found);
  EXPECT_EQ(Found, "");
}

// An end record whose directory offset or size runs past the file: the
// entries are found by their local headers and come out, and the misplaced
// directory is said, by the extractor, the tester and the lister.
TEST_F(UnzipCrafted, DirectoryPlacedBeyondTheFileIsReported) {
  const std::vector<TRawEntry> Entries = {StoredEntry("a.txt", Bytes("a")), StoredEntry("b.txt", Bytes("b"))};
  const auto EndField = [](size_t FromEnd, uint32_t Value) {
    return [FromEnd, Value](std::vector<uint8_t>& Z) { PutLE32(Z.data() + Z.size() - FromEnd, Value); };
  };
  const std::string Said = "the end record places the central directory beyond its own place in the file";
  struct TCase {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Patch;
  } Cases[] = {
      {"offset", EndField(6, 0x7FFF0000u)},
      {"size", EndField(10, 0x7FFF0000u)},
  };
  for (const TCase& C : Cases) {
    for (bool Test : {false, true}) {
      SCOPED_TRACE(std::string(C.What) + (Test ? ", testing" : ""));
      EXPECT_EQ(Run(Entries, Test, {}, C.Patch), 2);
      EXPECT_TRUE(Log.Passed("a.txt"));
      EXPECT_TRUE(Log.Passed("b.txt"));
      ASSERT_EQ(Log.Codes(), std::vector<int>{errHeaderNotFound});
      EXPECT_EQ(Log.Errors[0].MsgEx, Said);
      if (!Test) {
        EXPECT_EQ(FilesBelow(Out), (std::set<std::string>{"a.txt", "b.txt"}));
      }
    }
    TArcLister L(nullptr);
    std::vector<std::string> Listed, Reports;
    L.FileSpec()->Add("*.*");
    L.SetArchiveFile(Arc);
    L.OnRead = [&](TObject*, int, int) { Listed.push_back(L.Entry.FileName); };
    L.OnError = [&](TObject*, const std::string&, const std::string& M, const std::string&, int Code) {
      EXPECT_EQ(Code, errHeaderNotFound);
      Reports.push_back(M);
    };
    EXPECT_TRUE(L.Activate());
    EXPECT_EQ(Listed, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(Reports, std::vector<std::string>{Said});
  }
}

// A folder entry naming the archive's own root ("./", as bsdtar writes
// it) makes nothing and is passed without a word; "./." and "./../" stay
// names that name nothing.
TEST_F(UnzipCrafted, RootFolderEntryIsPassedSilently) {
  TRawEntry Root = StoredEntry("./", {});
  Root.ExternalAttr = 0;
  TRawEntry DotDot = StoredEntry("./../", {});
  DotDot.ExternalAttr = 0;
  const std::vector<TRawEntry> Entries = {Root, StoredEntry("./.", Bytes("dot")), DotDot,
                                          StoredEntry("./kept.txt", Bytes("kept"))};
  for (bool Test : {false, true}) {
    SCOPED_TRACE(Test ? "test" : "extract");
    EXPECT_EQ(Run(Entries, Test), 1);
    std::vector<std::string> Named;
    for (const auto& E : Log.Errors) Named.push_back(E.FN);
    EXPECT_EQ(Named, (std::vector<std::string>{"./.", "./../"}));
    EXPECT_TRUE(Log.Passed("kept.txt"));
    if (!Test) {
      EXPECT_EQ(FilesBelow(Out), std::set<std::string>{"kept.txt"});
    }
  }
}

// A name that names no file (empty, or a bare separator) is reported as an
// invalid name, in extraction and in testing alike, and the other entries
// go on; a plain folder entry is passed over without a word.
TEST_F(UnzipCrafted, NamelessEntriesAreReported) {
  const std::vector<TRawEntry> Entries = {StoredEntry("", Bytes("lost one")), StoredEntry("/", Bytes("lost two")),
                                          StoredEntry("dir/", {}), StoredEntry("kept.txt", Bytes("kept"))};
  for (bool Test : {false, true}) {
    SCOPED_TRACE(Test ? "test" : "extract");
    EXPECT_EQ(Run(Entries, Test), 1);
    std::vector<std::string> Named;
    for (const auto& E : Log.Errors) Named.push_back(E.FN);
    EXPECT_EQ(Log.Codes(), (std::vector<int>{errBadFileName, errBadFileName}));
    EXPECT_EQ(Named, (std::vector<std::string>{"", "/"}));
    EXPECT_TRUE(Log.Passed("kept.txt"));
    if (!Test) {
      EXPECT_EQ(FilesBelow(Out), std::set<std::string>{"kept.txt"});
    }
  }
}

// Offsets and lengths from the directory are checked against the file.
TEST_F(UnzipCrafted, BadOffsetsAreReportedAndSkipped) {
  TRawEntry Far = StoredEntry("far.txt", Bytes("far"));
  Far.LocalOffsetOverride = 0x7FFFFFF0;
  TRawEntry Wrong = StoredEntry("wrong.txt", Bytes("wrong"));
  Wrong.LocalOffsetOverride = 1;
  TRawEntry Huge = StoredEntry("huge.txt", Bytes("huge"));
  EXPECT_EQ(Run({Far, Wrong, StoredEntry("good.txt", Bytes("good"))}), 1);
  EXPECT_EQ(Log.Codes(), (std::vector<int>{25248, 25248}));
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "good.txt")), Bytes("good"));

  // A packed size past the end of the file: the copy ends short and fails.
  std::vector<uint8_t> Z = BuildZip({Huge});
  Z[18] = Z[19] = Z[20] = 0x7F;  // local packed size
  const size_t Central = Z.size() - 22 - 46 - Huge.Name.size();
  Z[Central + 20] = Z[Central + 21] = Z[Central + 22] = 0x7F;
  Arc = Join(Root, "huge.zip");
  morvtest::WriteFile(Arc, Z);
  TUnZIP U(nullptr);
  TRunLog L;
  L.Attach(U);
  U.SetArchiveFile(Arc);
  U.FileSpec()->Add("*.*");
  EXPECT_EQ(U.TestArchive(), 0);
  EXPECT_FALSE(L.Passed("huge.txt"));
}

// Encrypted stored entries, among them one of only the 12-byte header.
TEST_F(UnzipCrafted, EncryptedStoredEntries) {
  auto Encrypt = [](const std::string& Name, const std::vector<uint8_t>& Plain) {
    TRawEntry E = StoredEntry(Name, Plain);
    uint8_t Head[ZipEncryptHeaderSize];
    ZipMakeEncryptHeader("pw", E.Crc, Head);
    std::vector<uint8_t> Data(Head, Head + ZipEncryptHeaderSize);
    std::vector<uint8_t> Body = Plain;
    ZipEncryptBuffer(Body.data(), Body.size());
    Data.insert(Data.end(), Body.begin(), Body.end());
    E.Data = Data;
    E.Flags = zgEncrypted;
    return E;
  };
  EXPECT_EQ(Run({Encrypt("empty.txt", {}), Encrypt("text.txt", Bytes("secret text"))}, false,
                [](TUnZIP& U) { U.Passwords()->Add("pw"); }),
            2);
  EXPECT_TRUE(Log.Errors.empty());
  EXPECT_TRUE(FileExists(Join(Out, "empty.txt")));
  EXPECT_TRUE(morvtest::ReadFile(Join(Out, "empty.txt")).empty());
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "text.txt")), Bytes("secret text"));
}

// Overwriting without a question, and entries fail: a wrong CRC, data the
// file cuts short, an unknown method, bad Deflate data, a wrong password.
// The files already there stay byte for byte and nothing else is left
// behind; a sound entry in the same run replaces its file.
TEST_F(UnzipCrafted, ExistingFilesSurviveFailingEntries) {
  const std::vector<uint8_t> Plain = Bytes("the entry's own data");
  TRawEntry Crc = StoredEntry("crc.txt", Plain);
  Crc.Crc ^= 1;
  TRawEntry Method = StoredEntry("method.bin", Plain);
  Method.Method = 9;
  TRawEntry BadData = PackedEntry("bad.bin", 8, {0x07, 0, 0, 0}, Plain);  // a block of the reserved type
  TRawEntry Secret = StoredEntry("secret.txt", Plain);
  {
    uint8_t Head[ZipEncryptHeaderSize];
    ZipMakeEncryptHeader("pw", Secret.Crc, Head);
    std::vector<uint8_t> Body = Plain;
    ZipEncryptBuffer(Body.data(), Body.size());
    Secret.Data.assign(Head, Head + ZipEncryptHeaderSize);
    Secret.Data.insert(Secret.Data.end(), Body.begin(), Body.end());
    Secret.Flags = zgEncrypted;
  }
  const TRawEntry Cut = StoredEntry("cut.txt", std::vector<uint8_t>(1000, 'c'));
  const std::vector<std::string> Old = {"crc.txt", "method.bin", "bad.bin", "secret.txt", "cut.txt", "new.txt"};
  auto Setup = [&](TUnZIP& U) {
    U.ConfirmOverwrites = false;
    U.OverwriteMode = TOverwriteMode::omOverwrite;
    U.Passwords()->Add("not it");
    ForceDirectories(Out);
    for (const std::string& N : Old) morvtest::WriteFile(Join(Out, N), Bytes("old " + N));
  };
  auto ExpectOldFiles = [&](const std::string& Replaced) {
    for (const std::string& N : Old)
      if (N != Replaced) {
        EXPECT_EQ(morvtest::ReadFile(Join(Out, N)), Bytes("old " + N)) << N;
      }
    EXPECT_EQ(FilesBelow(Out), std::set<std::string>(Old.begin(), Old.end()));
  };

  for (bool Test : {false, true}) {
    SCOPED_TRACE(Test);
    EXPECT_EQ(Run({Crc, Method, BadData, Secret, StoredEntry("new.txt", Bytes("new"))}, Test, Setup), 1);
    EXPECT_EQ(Log.Ends.size(), 5u);
    EXPECT_TRUE(Log.Passed("new.txt"));
    ExpectOldFiles(Test ? "" : "new.txt");
    if (!Test) {
      EXPECT_EQ(morvtest::ReadFile(Join(Out, "new.txt")), Bytes("new"));
    }
  }

  // The archive ends inside the entry's data (no directory left: the local
  // headers are walked).
  auto CutShort = [](std::vector<uint8_t>& Z) { Z.resize(30 + 7 + 500); };
  EXPECT_EQ(Run({Cut}, false, Setup, CutShort), 0);
  EXPECT_FALSE(Log.Passed("cut.txt"));
  ExpectOldFiles("");
  // Where no file was, a cut entry leaves no partial one (only an entry
  // whose data is whole but fails its check is kept).
  EXPECT_EQ(Run({Cut}, false, {}, CutShort), 0);
  EXPECT_EQ(Log.Codes(), std::vector<int>{errReadFile});
  EXPECT_EQ(FilesBelow(Out), std::set<std::string>{});
}

// Cancel set during a run ends it quietly after the current entry.
TEST_F(UnzipCrafted, CancelEndsTheRun) {
  std::vector<TRawEntry> Entries;
  for (int i = 0; i < 4; ++i) Entries.push_back(StoredEntry("f" + std::to_string(i) + ".txt", Bytes("data")));
  EXPECT_EQ(Run(Entries, false,
                [](TUnZIP& U) {
                  U.OnEnd = [&U](TObject*, const std::string&, bool) { SetComponentCancel(&U, true); };
                }),
            1);
  EXPECT_TRUE(Log.Errors.empty());
  EXPECT_EQ(Log.Begins.size(), 1u);
  EXPECT_FALSE(FileExists(Join(Out, "f1.txt")));
}

}  // namespace
