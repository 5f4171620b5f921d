/*
 * Exercises the sysutils layer through gtest: path splitting and joining, reserved device names,
 * file and folder routines, attributes, directory search, DOS and Unix date conversion, string
 * case, trimming and number parsing, OEM/ANSI and UTF-8 conversion with its reversible spelt form,
 * and OS services such as temporary files, disk space and volume info. Expected paths are built
 * from the one-character string D, so the same cases hold for either delimiter. Tests that touch
 * the disk use the FilesTest fixture. It works inside a temporary folder and restores the current
 * directory after each test, so a SetCurrentDir in one test never reaches the next.
 */
#include "framework/core/sysutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "framework/core/os.h"
#include "tests/support/testsupport.h"

namespace {

// The platform's PathDelim as a one-character string, so expected paths can be joined with +.
const std::string D(1, PathDelim);

// Each row gives a name and what every Extract function must return for it. A root keeps its
// delimiter in both Path and Dir ("C:" + D), only the last dot starts the extension (".gz" of
// "file.tar.gz"), and a UNC name's drive is the whole server and share prefix.
TEST(Paths, SplitAndJoin) {
  struct {
    std::string Name, Path, Dir, File, Ext, Drive;
  } const Cases[] = {
      {"C:" + D + "dir" + D + "file.txt", "C:" + D + "dir" + D, "C:" + D + "dir", "file.txt", ".txt", "C:"},
      {"C:" + D + "file.tar.gz", "C:" + D, "C:" + D, "file.tar.gz", ".gz", "C:"},
      {"C:file", "C:", "C:", "file", "", "C:"},
      {"dir.v2" + D + "noext", "dir.v2" + D, "dir.v2", "noext", "", ""},
      {D + "root.", D, D, "root.", ".", ""},
      {"plain", "", "", "plain", "", ""},
      {D + D + "server" + D + "share" + D + "f.zip", D + D + "server" + D + "share" + D,
       D + D + "server" + D + "share", "f.zip", ".zip", D + D + "server" + D + "share"},
      {"", "", "", "", "", ""},
  };
  // Streaming C.Name after each check names the failing row in the output.
  for (const auto& C : Cases) {
    EXPECT_EQ(ExtractFilePath(C.Name), C.Path) << C.Name;
    EXPECT_EQ(ExtractFileDir(C.Name), C.Dir) << C.Name;
    EXPECT_EQ(ExtractFileName(C.Name), C.File) << C.Name;
    EXPECT_EQ(ExtractFileExt(C.Name), C.Ext) << C.Name;
    EXPECT_EQ(ExtractFileDrive(C.Name), C.Drive) << C.Name;
  }
  // Only the text after the file name's last dot is replaced, so "b.tar.gz" becomes "b.tar.tgz". A
  // dot in a folder name such as "a.dir" is not an extension, and an empty new extension strips
  // the old one.
  EXPECT_EQ(ChangeFileExt("a" + D + "b.tar.gz", ".tgz"), "a" + D + "b.tar.tgz");
  EXPECT_EQ(ChangeFileExt("a.dir" + D + "b", ".zip"), "a.dir" + D + "b.zip");
  EXPECT_EQ(ChangeFileExt("b.zip", ""), "b");
  // A delimiter is added only when missing; an empty string yields D alone.
  EXPECT_EQ(IncludeTrailingBackslash("x"), "x" + D);
  EXPECT_EQ(IncludeTrailingBackslash("x" + D), "x" + D);
  EXPECT_EQ(IncludeTrailingBackslash(""), D);
  EXPECT_EQ(ExcludeTrailingBackslash("x" + D), "x");
  EXPECT_EQ(ExcludeTrailingBackslash("x"), "x");
  // The index is zero-based, and an index past the end gives false rather than failing.
  EXPECT_TRUE(IsPathDelimiter("a" + D, 1));
  EXPECT_FALSE(IsPathDelimiter("a" + D, 2));
}

#ifndef _WIN32
// On non-Windows builds backslashes still split names, and ForceDirectories turns them into real
// folders that are then found through forward slashes.
TEST(Paths, NativeAcceptsBackslashes) {
  EXPECT_EQ(ExtractFileName("dir\\sub/file.txt"), "file.txt");
  EXPECT_EQ(ExtractFilePath("dir\\sub\\file.txt"), "dir\\sub\\");
  std::string Dir = morvtest::TempDir();
  std::string Win = Dir + "\\made\\deep";
  ASSERT_TRUE(ForceDirectories(Win));
  EXPECT_TRUE(DirectoryExists(Dir + "/made/deep"));
}
#endif

// The parts Windows opens as devices, in ANSI (code page 1252 has the
// superscripts one to three at 0xB9, 0xB2, 0xB3) and in UTF-8; look-alikes
// are plain names.
TEST(Paths, ReservedDeviceNames) {
  // Utf8 tells IsReservedDeviceName how to read the bytes. Several rows repeat the same bytes with
  // the flag flipped and expect the opposite answer.
  struct {
    const char* Part;
    bool Utf8, Device;
  } Cases[] = {
      {"CON", false, true},           {"nul.txt", false, true},        {"aux .x.y", false, true},
      {"COM1", false, true},          {"lpt9.log", false, true},       {"COM\xB9", false, true},
      {"lpt\xB2.txt", false, true},    {"Com\xB3 .log", false, true},    {"COM\xC2\xB9", true, true},
      {"LPT\xC2\xB2.a", true, true},   {"com\xC2\xB3", true, true},     {"COM0", false, false},
      {"COM10", false, false},        {"CONSOLE", false, false},       {"COM\xBC", false, false},
      {"COM\xC2\xB9", false, false},  {"COM\xB9", true, false},        {"COM\xE2\x81\xB4", true, false},
      {"LPT\xB9\xB9", false, false},  {"xCOM\xB9", false, false},      {"", false, false},
  };
  // The rows show that case is ignored, that anything after a dot (even after trailing spaces, as
  // in "aux .x.y") is ignored, and that digit 0, two digits, a longer stem, a prefix or an empty
  // part make a plain name.
  for (const auto& C : Cases) EXPECT_EQ(IsReservedDeviceName(C.Part, C.Utf8), C.Device) << C.Part << " " << C.Utf8;
}

// Shared setup for the tests that create files: Dir is a temporary folder that ends with a
// delimiter, so names can be appended directly.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = IncludeTrailingBackslash(morvtest::TempDir());
    // Captured before any test body runs, so TearDown can put the process back where it was.
    OldDir = GetCurrentDir();
  }
  // TearDown runs even when an ASSERT ends the test early, so the directory is restored in every
  // case.
  void TearDown() override { SetCurrentDir(OldDir); }
  std::string Dir, OldDir;
};

TEST_F(FilesTest, FolderAndFileRoutines) {
  std::string Deep = Dir + "a" + D + "b" + D + "c";
  // ForceDirectories creates every missing level and accepts a trailing delimiter. On a folder
  // that already exists it still returns true, while CreateDir there returns false, and an empty
  // path fails.
  EXPECT_TRUE(ForceDirectories(Deep + D));
  EXPECT_TRUE(DirectoryExists(Deep));
  EXPECT_TRUE(ForceDirectories(Deep));
  EXPECT_FALSE(FileExists(Deep));
  EXPECT_FALSE(CreateDir(Deep));
  EXPECT_FALSE(ForceDirectories(""));

  std::string F = Deep + D + "f.txt";
  morvtest::WriteFile(F, std::string("12345"));
  EXPECT_TRUE(FileExists(F));
  EXPECT_FALSE(DirectoryExists(F));
  // GetFileSize64 gives -1 both for a folder and for a missing file, so -1 alone cannot tell the
  // two apart.
  EXPECT_EQ(GetFileSize64(F), 5);
  EXPECT_EQ(GetFileSize64(Deep), -1);
  EXPECT_EQ(GetFileSize64(F + ".none"), -1);

  morvtest::WriteFile(Deep + D + "g.txt", std::string("x"));
  EXPECT_FALSE(RenameFile(F, Deep + D + "g.txt"));  // never replaces
  EXPECT_TRUE(RenameFile(F, Deep + D + "h.txt"));
  EXPECT_FALSE(FileExists(F));
  EXPECT_FALSE(RemoveDir(Deep));  // not empty
  EXPECT_TRUE(DeleteFile(Deep + D + "g.txt"));
  EXPECT_TRUE(DeleteFile(Deep + D + "h.txt"));
  // A second delete of the same name returns false, so a missing file is reported as a failure.
  EXPECT_FALSE(DeleteFile(Deep + D + "h.txt"));
  EXPECT_TRUE(RemoveDir(Deep));
  EXPECT_FALSE(DirectoryExists(Deep));
}

TEST_F(FilesTest, CurrentFolderAndExpandFileName) {
  ASSERT_TRUE(SetCurrentDir(Dir));
  std::string Cur = IncludeTrailingBackslash(GetCurrentDir());
  // SameText allows the two spellings of the folder to differ in letter case.
  EXPECT_TRUE(SameText(Cur, Dir)) << Cur << " vs " << Dir;
  // Relative names resolve against the current directory and ".." drops the component before it:
  // "x/../y.txt" becomes Cur + "y.txt". A "." is removed and a trailing delimiter is kept, and an
  // absolute "p/q/../r" folds to "p/r".
  EXPECT_EQ(ExpandFileName("x" + D + ".." + D + "y.txt"), Cur + "y.txt");
  EXPECT_EQ(ExpandFileName("." + D + "z" + D), Cur + "z" + D);
  EXPECT_EQ(ExpandFileName(Cur + "p" + D + "q" + D + ".." + D + "r"), Cur + "p" + D + "r");
  EXPECT_FALSE(SetCurrentDir(Dir + "missing"));
}

TEST_F(FilesTest, AttributesReadOnlyAndMissing) {
  std::string F = Dir + "ro.txt";
  morvtest::WriteFile(F, std::string("x"));
  // -1 is the failure value, as the missing-file check below shows.
  int A = FileGetAttr(F);
  ASSERT_NE(A, -1);
  EXPECT_FALSE(A & faDirectory);
  EXPECT_FALSE(A & faReadOnly);
  // FileSetAttr returns 0 on success and nonzero on failure, the reverse of the bool-returning
  // routines here.
  EXPECT_EQ(FileSetAttr(F, A | faReadOnly), 0);
  EXPECT_TRUE(FileGetAttr(F) & faReadOnly);
  EXPECT_EQ(FileSetAttr(F, A & ~faReadOnly), 0);
  EXPECT_FALSE(FileGetAttr(F) & faReadOnly);
  EXPECT_TRUE(FileGetAttr(Dir) & faDirectory);
  EXPECT_EQ(FileGetAttr(Dir + "none"), -1);
  EXPECT_NE(FileSetAttr(Dir + "none", 0), 0);
}

// The extractor marks a file read-only through its still open handle: what
// is written afterwards must land, and the bit must stay after closing.
TEST_F(FilesTest, AttributesThroughAnOpenHandle) {
  std::string F = Dir + "hro.txt";
  {
    // S closes its handle at the end of the block, so the checks after it see a closed file.
    TFileStream S(F, fmCreate);
    S.Write("ab", 2);
    // The handle overload sets the bit while the file is open. The write that follows must still
    // go through the same handle, and the bit must survive the close.
    ASSERT_EQ(FileSetAttr(S.Handle(), faReadOnly), 0);
    S.Write("cd", 2);
  }
  EXPECT_EQ(morvtest::ReadFile(F), std::vector<uint8_t>({'a', 'b', 'c', 'd'}));
  EXPECT_TRUE(FileGetAttr(F) & faReadOnly);
  // Attribute 0 clears read-only again, and the call must succeed on a file that is currently
  // read-only.
  EXPECT_EQ(FileSetAttr(F, 0), 0);
}

// Collects every name FindFirst and FindNext return while they return 0, then calls FindClose
// after the loop in every case. Sorting makes the result independent of the order in which the
// directory lists its entries.
std::vector<std::string> Found(const std::string& Pattern, int Attr) {
  std::vector<std::string> Names;
  TSearchRec F;
  for (int R = FindFirst(Pattern, Attr, F); R == 0; R = FindNext(F)) Names.push_back(F.Name);
  FindClose(F);
  std::sort(Names.begin(), Names.end());
  return Names;
}

TEST_F(FilesTest, FindFirstFiltersByAttributeAndPattern) {
  morvtest::WriteFile(Dir + "a.txt", std::string("aaa"));
  morvtest::WriteFile(Dir + "b.dat", std::string("b"));
  morvtest::WriteFile(Dir + "noext", std::string(""));
  morvtest::WriteFile(Dir + ".hid", std::string("h"));
#ifdef _WIN32
  // Elsewhere nothing is set: the expectations treat the leading dot alone as hidden.
  ASSERT_EQ(FileSetAttr(Dir + ".hid", faHidden), 0);
#endif
  ASSERT_TRUE(CreateDir(Dir + "sub"));
  using V = std::vector<std::string>;
  // Attr 0 returns plain files only: no "." or "..", no folders and no hidden names. "*.*" also
  // matches "noext". faDirectory adds the dot entries and "sub", faHidden adds ".hid", and
  // faAnyFile adds all of them.
  EXPECT_EQ(Found(Dir + "*", 0), (V{"a.txt", "b.dat", "noext"}));
  EXPECT_EQ(Found(Dir + "*.*", 0), (V{"a.txt", "b.dat", "noext"}));
  EXPECT_EQ(Found(Dir + "*", faDirectory), (V{".", "..", "a.txt", "b.dat", "noext", "sub"}));
  EXPECT_EQ(Found(Dir + "*", faHidden), (V{".hid", "a.txt", "b.dat", "noext"}));
  EXPECT_EQ(Found(Dir + "*", faAnyFile), (V{".", "..", ".hid", "a.txt", "b.dat", "noext", "sub"}));
  // Pattern matching ignores case.
  EXPECT_EQ(Found(Dir + "*.TXT", faAnyFile), (V{"a.txt"}));
  // "?" matches exactly one character, so "noext" is left out.
  EXPECT_EQ(Found(Dir + "?.*", 0), (V{"a.txt", "b.dat"}));
  // With Attr 0 the folder "sub" is filtered out even though its name matches.
  EXPECT_EQ(Found(Dir + "s*", 0), V{});
  EXPECT_EQ(Found(Dir + "s*", faDirectory), (V{"sub"}));

  TSearchRec F;
  ASSERT_EQ(FindFirst(Dir + "a.txt", faAnyFile, F), 0);
  EXPECT_EQ(F.Name, "a.txt");
  EXPECT_EQ(F.Size, 3);
  EXPECT_TRUE(F.Attr & faArchive);
  // The record's Time is in the same DOS form that FileAge returns.
  EXPECT_EQ(F.Time, FileAge(Dir + "a.txt"));
  // An exact name matches once, so the next call reports no more entries.
  EXPECT_NE(FindNext(F), 0);
  FindClose(F);
  ASSERT_EQ(FindFirst(Dir + "sub", faDirectory, F), 0);
  EXPECT_TRUE(F.Attr & faDirectory);
  FindClose(F);
  // A missing folder and a pattern with no match both make FindFirst return nonzero.
  EXPECT_NE(FindFirst(Dir + "missing" + D + "*", faAnyFile, F), 0);
  EXPECT_NE(FindFirst(Dir + "*.none", faAnyFile, F), 0);
  EXPECT_NE(FindNext(F), 0);
}

TEST_F(FilesTest, FileDateRoundTripsAtDosGranularity) {
  std::string F = Dir + "dated.txt";
  morvtest::WriteFile(F, std::string("x"));
  // Every time has even seconds and whole milliseconds, because the DOS form stores seconds in
  // two-second steps. The dates reach both ends of its range, 1980 and 2107, so exact equality
  // after the round trip is expected.
  const TDateTime Dates[] = {
      EncodeDate(1980, 1, 1) + EncodeTime(0, 0, 0, 0),   EncodeDate(1996, 2, 29) + EncodeTime(13, 14, 16, 0),
      EncodeDate(2021, 7, 15) + EncodeTime(23, 59, 58, 0), EncodeDate(2107, 12, 31) + EncodeTime(23, 59, 58, 0),
      EncodeDate(2044, 1, 1) + EncodeTime(12, 0, 2, 0),
  };
  for (TDateTime T : Dates) {
    int Dos = DateTimeToFileDate(T);
    // DateTimeToFileDate gives 0 outside the DOS range, as the boundary test shows, so nonzero
    // confirms each date fits.
    ASSERT_NE(Dos, 0);
    EXPECT_EQ(FileSetDate(F, Dos), 0);
    EXPECT_EQ(FileAge(F), Dos) << IntToHex(Dos, 8);
    EXPECT_EQ(FileDateToDateTime(FileAge(F)), T);
  }
  EXPECT_EQ(FileAge(Dir + "none"), -1);
  // A folder gives -1 from FileAge, just like a missing file.
  EXPECT_EQ(FileAge(Dir), -1);
  EXPECT_NE(FileSetDate(Dir + "none", DateTimeToFileDate(Dates[1])), 0);
  EXPECT_NE(FileSetDate(F, 0x00000000), 0);  // day and month 0

  // The handle overloads of FileSetDate and FileGetDate must agree, and the date set through the
  // handle must still be there after FileClose.
  THandle H = FileOpen(F, fmOpenReadWrite);
  ASSERT_NE(H, InvalidHandle);
  int Dos = DateTimeToFileDate(Dates[1]);
  EXPECT_EQ(FileSetDate(H, Dos), 0);
  EXPECT_EQ(FileGetDate(H), Dos);
  FileClose(H);
  EXPECT_EQ(FileAge(F), Dos);
}

TEST(DateTime, EncodeDecodeAndLeapDays) {
  // Day 0 is 1899-12-30, and UnixDateDelta is 1970-01-01 counted in the same days. The valid range
  // runs from year 1 (negative) to 9999.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), UnixDateDelta);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
  struct {
    int Y, M, Dd;
    bool Valid;
  } const Cases[] = {{2000, 2, 29, true}, {2004, 2, 29, true}, {1900, 2, 29, false}, {2100, 2, 29, false},
                     {2001, 2, 29, false}, {2001, 4, 31, false}, {2001, 13, 1, false}, {0, 1, 1, false}};
  for (const auto& C : Cases) {
    TDateTime T;
    EXPECT_EQ(TryEncodeDate(C.Y, C.M, C.Dd, T), C.Valid) << C.Y << "-" << C.M << "-" << C.Dd;
    if (!C.Valid) continue;
    int Y, M, Dd;
    DecodeDate(T, Y, M, Dd);
    EXPECT_EQ(Y * 10000 + M * 100 + Dd, C.Y * 10000 + C.M * 100 + C.Dd);
    // Every valid row is a February 29, so March 1 of the same year must be exactly one day later.
    EXPECT_EQ(EncodeDate(C.Y, 3, 1) - T, 1.0);
  }
  // EncodeDate and EncodeTime throw EConvertError where TryEncodeDate returns false.
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);

  int H, Mi, S, Ms, Y, Mo, Dd;
  // 0.4 ms past 23:59:59.999 rounds down and stays at .999. The next case adds 0.6 ms, which
  // rounds up to midnight and must carry into 2002-01-01.
  TDateTime T = EncodeDate(2001, 12, 31) + EncodeTime(23, 59, 59, 999) + 0.4 / MSecsPerDay;
  DecodeTime(T, H, Mi, S, Ms);
  EXPECT_EQ(H * 10000000 + Mi * 100000 + S * 1000 + Ms, 235959999);
  // Rounding past midnight moves the date too.
  T = EncodeDate(2001, 12, 31) + EncodeTime(23, 59, 59, 999) + 0.6 / MSecsPerDay;
  DecodeTime(T, H, Mi, S, Ms);
  DecodeDate(T, Y, Mo, Dd);
  EXPECT_EQ(H + Mi + S + Ms, 0);
  EXPECT_EQ(Y * 10000 + Mo * 100 + Dd, 20020101);
  // Before 1899-12-30 the time still counts forward from the day.
  DecodeDate(-1.25, Y, Mo, Dd);
  // -1.25 is the day -1 (1899-12-29) and the fraction 0.25 read forward as 06:00, not as 18:00.
  DecodeTime(-1.25, H, Mi, S, Ms);
  EXPECT_EQ(Y * 10000 + Mo * 100 + Dd, 18991229);
  EXPECT_EQ(H, 6);
}

TEST(DateTime, DosDateTimeBoundaries) {
  struct {
    int Y, M, Dd, H, Mi, S;
    uint32_t Dos;
  } const Cases[] = {
      {1980, 1, 1, 0, 0, 0, 0x00210000u},    {2107, 12, 31, 23, 59, 58, 0xFF9FBF7Du},
      {2107, 12, 31, 23, 59, 59, 0xFF9FBF7Du}, {2000, 2, 29, 12, 0, 0, 0x285D6000u},
      {1979, 12, 31, 23, 59, 59, 0u},        {2108, 1, 1, 0, 0, 0, 0u},
  };
  // 23:59:58 and 23:59:59 give the same code because odd seconds are cut to the even second below,
  // which is why the decoded time uses C.S & ~1. Dates on either side of 1980 to 2107 give 0.
  for (const auto& C : Cases) {
    TDateTime T = EncodeDate(C.Y, C.M, C.Dd) + EncodeTime(C.H, C.Mi, C.S, 0);
    EXPECT_EQ(static_cast<uint32_t>(DateTimeToFileDate(T)), C.Dos) << C.Y << "-" << C.M << "-" << C.Dd;
    if (C.Dos == 0) continue;
    EXPECT_EQ(FileDateToDateTime(static_cast<int>(C.Dos)), EncodeDate(C.Y, C.M, C.Dd) + EncodeTime(C.H, C.Mi, C.S & ~1, 0));
  }
  // Each value is a code whose fields FileDateToDateTime must refuse, 0 among them. The code is
  // printed in hex when a check fails.
  for (uint32_t Bad : {0u, 0x00200000u, 0x005E0000u, 0x00210000u | 0xC000u, 0x00210000u | 0x7C0u, 0x00210000u | 30u})
    EXPECT_THROW(FileDateToDateTime(static_cast<int>(Bad)), EConvertError) << std::hex << Bad;
}

TEST(DateTime, UnixSecondsBoundaries) {
  struct {
    int Y, M, Dd, H, Mi, S;
    int64_t Unix;
  } const Cases[] = {
      {1970, 1, 1, 0, 0, 0, 0},
      {1969, 12, 31, 23, 59, 59, -1},
      {1980, 1, 1, 0, 0, 0, 315532800},
      {2000, 2, 29, 12, 0, 0, 951825600},
      {2038, 1, 19, 3, 14, 8, 2147483648LL},
      {2107, 12, 31, 23, 59, 58, 4354819198LL},
      {1899, 12, 29, 6, 0, 0, -2209226400LL},
  };
  for (const auto& C : Cases) {
    TDateTime T = EncodeDate(C.Y, C.M, C.Dd);
    TDateTime Time = EncodeTime(C.H, C.Mi, C.S, 0);
    // Before day 0 the time is subtracted, matching the forward-counting convention: 1899-12-29
    // 06:00 is -1 - 0.25 = -1.25.
    T = T >= 0 ? T + Time : T - Time;
    EXPECT_EQ(DateTimeToUnix(T), C.Unix) << C.Y;
    TDateTime Back = UnixToDateTime(C.Unix);
    // The conversion back to TDateTime is checked only to within 1e-9, but converting it to
    // seconds again must give the exact count.
    EXPECT_NEAR(Back, T, 1e-9) << C.Y;
    EXPECT_EQ(DateTimeToUnix(Back), C.Unix) << C.Y;
  }
  // -2209226400 seconds is 1899-12-29 06:00, which must come out as exactly -1.25 days.
  EXPECT_DOUBLE_EQ(UnixToDateTime(-2209226400LL), -1.25);
}

TEST(DateTime, NowAgreesWithUtcClockThroughBias) {
  int64_t Utc = static_cast<int64_t>(std::time(nullptr));
  // Now is local time, and adding the bias converts it to UTC, so the bias is UTC minus local in
  // minutes. Five seconds allows for the clock ticking between the two reads.
  int64_t LocalAsUtc = DateTimeToUnix(Now()) + int64_t{GetTimeZoneBiasMinutes()} * 60;
  EXPECT_LE(std::llabs(LocalAsUtc - Utc), 5);
  // Date must equal the whole-day part of Now.
  EXPECT_EQ(Date(), std::floor(Now()));
}

TEST(Strings, CaseTrimAndNumbers) {
  // UpperCase and LowerCase change ASCII letters only and leave bytes above 0x7F as they are. The
  // Ansi variants map the high bytes too, except one byte in each string that stays unchanged.
  EXPECT_EQ(UpperCase("abc\xE9z"), "ABC\xE9Z");
  EXPECT_EQ(LowerCase("ABC\xC9Z"), "abc\xC9z");
  EXPECT_EQ(AnsiUpperCase("\xE0\xE9\xEE\xF5\xFC\xFF\xF7x"), "\xC0\xC9\xCE\xD5\xDC\x9F\xF7X");
  EXPECT_EQ(AnsiLowerCase("\xC0\xC9\xCE\xD5\xDC\x9F\xD7X"), "\xE0\xE9\xEE\xF5\xFC\xFF\xD7x");
  EXPECT_TRUE(SameText("ReadMe.TXT", "readme.txt"));
  // SameText compares whole strings, so a trailing dot makes them differ.
  EXPECT_FALSE(SameText("readme", "readme."));
  EXPECT_EQ(AnsiCompareText("\xC9t\xE9", "\xE9T\xC9"), 0);
  EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
  // With equal letters, the shorter string sorts first.
  EXPECT_LT(CompareText("abc", "ABCD"), 0);
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x "), "  x");
  EXPECT_EQ(IntToStr(-1234567890123LL), "-1234567890123");
  // The width is a minimum and never truncates: 0x1234 at width 2 gives "1234". -1 is printed as
  // 16 hex digits even though the width asked for is 8.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x1234, 2), "1234");
  EXPECT_EQ(IntToHex(-1, 8), "FFFFFFFFFFFFFFFF");

  struct {
    const char* S;
    bool Valid;
    int V;
  } const Cases[] = {{"42", true, 42},   {"-17", true, -17},   {" 5", true, 5},       {"$1F", true, 31},
                     {"0x1f", true, 31}, {"$FFFFFFFF", true, -1}, {"2147483647", true, 2147483647},
                     {"2147483648", false, 0}, {"12a", false, 0}, {"", false, 0}, {"-", false, 0}, {"5 ", false, 0}};
  for (const auto& C : Cases) {
    // StrToIntDef returns the default on every failure, where StrToInt throws EConvertError.
    EXPECT_EQ(StrToIntDef(C.S, -99), C.Valid ? C.V : -99) << C.S;
    if (!C.Valid) {
      EXPECT_THROW(StrToInt(C.S), EConvertError) << C.S;
    }
  }
  // The full int64 range parses; one past INT64_MAX throws, and hex input goes beyond 32 bits.
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToInt64Def("$100000000", 0), 0x100000000LL);
}

TEST(Strings, OemAnsiRoundTripOfAccentedLetters) {
  // CP437 bytes and their Windows-1252 counterparts: e acute, u and a
  // umlaut, c cedilla, n tilde, sharp s, capital A umlaut and E acute.
  const std::string Oem = "\x82\x81\x84\x87\xA4\xE1\x8E\x90";
  const std::string Ansi = "\xE9\xFC\xE4\xE7\xF1\xDF\xC4\xC9";
  EXPECT_EQ(OemToAnsi(Oem), Ansi);
  EXPECT_EQ(AnsiToOem(Ansi), Oem);
  EXPECT_EQ(AnsiToOem(OemToAnsi(Oem)), Oem);
  EXPECT_EQ(OemToAnsi("plain ASCII 123"), "plain ASCII 123");
  EXPECT_EQ(AnsiToOem("\xC0"), "A");  // no A grave in CP437: best fit
  // The embedded NUL is kept: conversion runs over the whole string length and does not stop at
  // the zero byte.
  EXPECT_EQ(OemToAnsi(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(SysUtils, Utf8ToAnsi) {
  struct TCase {
    const char* Utf8;
    const char* Ansi;
  };
  const TCase Cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\xC3\xA9/na\xC3\xAFve \xE2\x82\xAC.txt", "caf\xE9/na\xEFve \x80.txt"},  // e-acute, i-diaeresis, euro
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__.txt"},                           // no ANSI form
      {"bad\xC3(\xFF", "bad_(_"},                                           // no UTF-8 at all
  };
  // Each character ANSI lacks becomes one "_", so the two three-byte characters give "__". Bytes
  // that are not UTF-8 each become "_", and the "(" between them is kept.
  for (const TCase& C : Cases) EXPECT_EQ(Utf8ToAnsi(C.Utf8), C.Ansi) << C.Utf8;
}

// Names spelt for ANSI come back as themselves where text is drawn; what
// the spelling never makes (a character ANSI holds, lower-case or short
// digits, a surrogate, a plain "#") stays text as it stands.
TEST(SysUtils, SpelledNamesComeBackAsThemselves) {
  const std::string Real[] = {
      "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt",                    // Cyrillic
      "a\xE2\x95\x97.txt",                                      // box drawing
      "caf\xC3\xA9 \xE2\x82\xAC #1.txt",                        // all in ANSI
      "\xF0\x9F\x98\x80-\xE6\x97\xA5.bin",                      // beyond the BMP, CJK
      "h8-\xD0\xB2\xD0\xBE\xD1\x81\xD0\xB5\xD0\xBC\xD1\x8C.bin",  // "h8-восемь.bin"
  };
  // Spelling a name and reading it back must give the original bytes.
  for (const std::string& R : Real) EXPECT_EQ(AnsiSpelledToUtf8(Utf8ToAnsiSpelled(R)), R) << R;
  // A character ANSI lacks is spelt as "#U" followed by four upper-case hex digits.
  EXPECT_EQ(Utf8ToAnsiSpelled("a\xE2\x95\x97.txt"), "a#U2557.txt");
  struct TCase {
    const char* Spelled;
    const char* Utf8;
  };
  // Reading back replaces only text the spelling would produce. Upper-case U codes for characters
  // ANSI holds, lower case, short or non-hex digits, surrogates and the listed "#L" forms all stay
  // literal. ANSI bytes such as the lone "\xE9" become UTF-8, and a bare "#" stays.
  const TCase Kept[] = {
      {"#U00E9 #U0041.txt", "#U00E9 #U0041.txt"},  // ANSI holds both
      {"#u0442 #U04 #U04G2", "#u0442 #U04 #U04G2"},
      {"#UD800 #L000041 #L00FFFF", "#UD800 #L000041 #L00FFFF"},
      {"#\xE9#U0442#", "#\xC3\xA9\xD1\x82#"},
  };
  for (const TCase& C : Kept) EXPECT_EQ(AnsiSpelledToUtf8(C.Spelled), C.Utf8) << C.Spelled;
}

// A name that holds text of the spelling's shape is a name like any other:
// spelt and read back it is itself, never the character that text spells
// ("#U0442.txt" is not "т.txt"; "invoice#U202Efdp.exe" holds no
// right-to-left override), and a real override stays one.
TEST(SysUtils, EveryNameSpeltReadsBackAsItself) {
  struct TCase {
    const char* Utf8;
    const char* Spelled;
  };
  // A "#" that starts spelling-shaped text is itself spelt as "#U0023", so "#U0442.txt" becomes
  // "#U0023U0442.txt" and reads back with a literal "#". A "#" not followed by such text stays
  // bare, as the first "#" of "##U" shows.
  const TCase Named[] = {
      {"#U0442.txt", "#U0023U0442.txt"},
      {"invoice#U202Efdp.exe", "invoice#U0023U202Efdp.exe"},
      {"#L01F600 #u0442 #1 #", "#U0023L01F600 #u0442 #1 #"},
      {"#U0023U", "#U0023U0023U"},
      {"##U", "##U0023U"},
      {"#\xD1\x82", "##U0442"},
      {"invoice\xE2\x80\xAE" "fdp.exe", "invoice#U202Efdp.exe"},
  };
  for (const TCase& C : Named) {
    EXPECT_EQ(Utf8ToAnsiSpelled(C.Utf8), C.Spelled) << C.Utf8;
    EXPECT_EQ(AnsiSpelledToUtf8(C.Spelled), C.Utf8) << C.Spelled;
  }
  // AnsiToSpelled escapes the same way from ANSI input, so the text "#U0442" survives as written.
  EXPECT_EQ(AnsiSpelledToUtf8(AnsiToSpelled("caf\xE9 #U0442.txt")), "caf\xC3\xA9 #U0442.txt");
  // Every text of up to four of these pieces, in any order.
  const std::string Pieces[] = {"#", "U", "L", "0442", "0023", "01F600", "\xD1\x82", "\xE2\x80\xAE",
                                "\xC3\xA9", "\xF0\x9F\x98\x80", "a", " "};
  // Level holds the texts of the previous length, and each pass appends every piece to each of
  // them. With 12 pieces that gives 1 + 12 + 144 + 1728 + 20736 = 22621 texts.
  std::vector<std::string> Texts{""}, Level{""};
  for (int Length = 0; Length < 4; ++Length) {
    std::vector<std::string> Longer;
    for (const std::string& T : Level)
      for (const std::string& P : Pieces) Longer.push_back(T + P);
    Texts.insert(Texts.end(), Longer.begin(), Longer.end());
    Level.swap(Longer);
  }
  for (const std::string& T : Texts) {
    const std::string Spelt = Utf8ToAnsiSpelled(T);
    // ASSERT ends the test at the first text that does not read back as itself.
    ASSERT_EQ(AnsiSpelledToUtf8(Spelt), T) << Spelt;
  }
}

TEST(OsServices, TempFolderDiskAndVolume) {
  std::string Temp = GetTempDir();
  ASSERT_FALSE(Temp.empty());
  // The temp folder name ends with a delimiter.
  EXPECT_TRUE(IsPathDelimiter(Temp, static_cast<int>(Temp.size()) - 1));
  EXPECT_TRUE(DirectoryExists(Temp));

  std::string Dir = morvtest::TempDir();
  std::set<std::string> Names;
  for (int I = 0; I < 3; ++I) {
    // Each call creates an empty file in the given folder, and the set checks that three calls
    // give three distinct names.
    std::string N = MakeTempFileName(Dir, "mrv");
    EXPECT_TRUE(FileExists(N)) << N;
    EXPECT_EQ(GetFileSize64(N), 0);
    EXPECT_TRUE(SameText(ExtractFilePath(N), IncludeTrailingBackslash(Dir))) << N;
    Names.insert(N);
  }
  EXPECT_EQ(Names.size(), 3u);

  int64_t Free = -1, Total = -1;
  ASSERT_TRUE(GetDiskFree(IncludeTrailingBackslash(Dir), Free, Total));
  EXPECT_GT(Total, 0);
  EXPECT_GE(Free, 0);
  EXPECT_LE(Free, Total);

  TVolumeInfo Info;
#ifdef _WIN32
  // On Windows the volume is queried at the drive root; elsewhere the folder itself is passed.
  std::string Root = ExtractFileDrive(Dir) + D;
#else
  std::string Root = Dir;
#endif
  ASSERT_TRUE(GetVolumeInfo(Root, Info));
  EXPECT_GE(Info.MaxComponentLength, 12u);
  EXPECT_EQ(GetDriveTypeOf(Root + "no such folder" + D), dtNoRootDir);
}

// A temporary name fits wherever a file of its folder fits: where only one
// character is left, it has one. It is made only under a name nothing has,
// so every file of the folder stays as it was, and when every name that
// fits is taken, or the folder cannot take a file, it fails with the cause.
TEST(OsServices, TempFilesFitTheirFolderAndNeverTakeAFile) {
  // The folder path is two short of MaxPathLength, leaving room for one delimiter and one
  // character.
  const std::string Dir = morvtest::FolderOfLength(morvtest::TempDir(), MaxPathLength - 2);
  ASSERT_TRUE(DirectoryExists(Dir));
  const std::string Made = MakeTempFileName(Dir, "arc");
  ASSERT_FALSE(Made.empty());
  EXPECT_EQ(ExtractFileName(Made).size(), 1u) << Made;
  EXPECT_EQ(ExpandFileName(Made).size(), MaxPathLength);
  ASSERT_TRUE(DeleteFile(Made));

  const std::string Names = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Filling all 36 one-character names leaves no name of that length free in the folder.
  for (char C : Names) morvtest::WriteFile(Dir + D + C, std::string("keep ") + C);
  std::string Reason;
  // OpenNew reports false whenever FileCreateNew returns InvalidHandle, and writes a marker only
  // into a file it created itself.
  const auto OpenNew = [](const std::string& Path) {
    const THandle H = FileCreateNew(Path);
    if (H == InvalidHandle) return false;
    FileWrite(H, "temp", 4);
    FileClose(H);
    return true;
  };
  // With every name taken, CreateTempFile returns "" and writes a reason mentioning "taken". The
  // loop then checks that each existing file still holds its own content.
  EXPECT_EQ(CreateTempFile(Dir, "arc", OpenNew, &Reason), "");
  EXPECT_NE(Reason.find("taken"), std::string::npos) << Reason;
  for (char C : Names) {
    const std::vector<uint8_t> Data = morvtest::ReadFile(Dir + D + C);
    EXPECT_EQ(std::string(Data.begin(), Data.end()), std::string("keep ") + C);
  }
  ASSERT_TRUE(DeleteFile(Dir + D + "q"));
  // Freeing "q" makes it the only name left, so that is the one chosen. The Reason argument is
  // optional.
  EXPECT_EQ(ExtractFileName(CreateTempFile(Dir, "arc", OpenNew)), "q");

  Reason.clear();
  // A missing folder fails as well, and the reason mentions the path.
  EXPECT_EQ(CreateTempFile(Dir + D + "missing", "arc", OpenNew, &Reason), "");
  EXPECT_NE(Reason.find("missing"), std::string::npos) << Reason;

  // The usual form where there is room.
  const std::string Usual = MakeTempFileName(morvtest::TempDir(), "arc");
  // Where there is room, the name starts with the prefix (compared ignoring case) and is 11
  // characters long.
  EXPECT_TRUE(CompareText(ExtractFileName(Usual).substr(0, 3), "arc") == 0 && ExtractFileName(Usual).size() == 11)
      << Usual;
}

}  // namespace

TEST_F(FilesTest, ShellDeleteRemovesTheFileEitherWay) {
  // Both modes, with and without undo, must leave the file gone.
  for (bool AllowUndo : {false, true}) {
    std::string Name = Dir + (AllowUndo ? "undo.txt" : "final.txt");
    morvtest::WriteFile(Name, std::string("x"));
    ASSERT_TRUE(FileExists(Name));
    EXPECT_TRUE(ShellDeleteFile(Name, AllowUndo)) << Name;
    EXPECT_FALSE(FileExists(Name)) << Name;
  }
}

TEST(OsServices, DataModuleIsWindowsOnly) {
#ifdef _WIN32
  void* M = LoadDataModule(morvtest::LocalPath("/nonexistent/x.exe"));
  EXPECT_EQ(M, nullptr);
#else
  // Outside Windows, LoadDataModule returns null even for an existing executable, and
  // LoadModuleString on a null module returns "".
  EXPECT_EQ(LoadDataModule("/bin/sh"), nullptr);
  EXPECT_EQ(LoadModuleString(nullptr, 1, 256), "");
#endif
}
