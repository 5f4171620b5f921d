/*
 * Tests the app's helper functions one by one: wildcard matching with and without case,
 * lower-casing, thousands grouping by the user's locale, the help-file path and the box shown when
 * that file is absent, the favorites file, and the drive list. The favorites tests share one
 * fixture that points the registry's "Personal" shell folder at a fresh temporary folder and
 * empties the favorites globals first, so each test starts with no file and no folders. The help
 * test routes message boxes through AppMessageBoxHandler and unhooks it before it checks anything.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/favorites.h"
#include "app/utils.h"
#include "framework/core/sysutils.h"
#include "tests/app/appcore_fixture.h"
#include "tests/support/testsupport.h"

using namespace apptest;

// The rows pin down the edges of '*' and '?': "ab" fails "ab*" while "abc" passes, "ab" passes
// "a*b" with the star matching nothing, and "abab" against "a*ab" needs the matcher to try again
// after a first "ab" that is too early.
TEST(MatchWildcard, Table) {
  struct TCase {
    const char* Name;
    const char* Mask;
    bool Match;
  };
  const TCase cases[] = {
      {"readme.txt", "*.TXT", true},
      {"readme", "*.*", false},
      {"ab", "ab*", false},
      {"abc", "ab*", true},
      {"ab", "a*b*", false},
      {"abxcdy", "ab*cd*", true},
      {"ab", "**", true},
      {"", "*", true},
      {"c", "*bc", false},
      {"", "a", false},
      {"ab", "a*ab", false},
      {"aab", "a*ab", true},
      {"abab", "a*ab", true},
      {"ab", "a*b", true},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"README.TXT", "readme.txt", true},
      {"report2001.doc", "*20??.*", true},
      {"x.tar.gz", "*.gz", true},
      {"gz", "*.gz", false},
      {"abcabd", "*abd", true},
      {"abcabd", "a*c*d", true},
      {"abcab", "a*c*d", false},
      {"abc", "abc", true},
      {"abcd", "abc", false},
      {"abc", "abcd", false},
      {"a.b", "a***.b", true},
  };
  // With true as the third argument, case is ignored: "README.TXT" matches "readme.txt" here, but
  // not in the next line, where false is passed.
  for (const TCase& c : cases) EXPECT_EQ(MatchWildcard(c.Name, c.Mask, true), c.Match) << c.Name << " / " << c.Mask;
  EXPECT_FALSE(MatchWildcard("README.TXT", "readme.txt", false));
  EXPECT_TRUE(MatchWildcard("README.TXT", "README.*", false));
}

TEST(Utils, LowerCaseAndThousands) {
  EXPECT_EQ(LowerCaseStr("README.TXT"), "readme.txt");
  EXPECT_EQ(LowerCaseStr(""), "");
  // Windows-1252 letters too, as the system lower-cases them.
  EXPECT_EQ(LowerCaseStr("\xC4\xD6"), "\xE4\xF6");

  // The separator is read from the user's locale, so the expected strings hold on any system; the
  // zeroed 8-byte buffer gives an empty separator if the read fails. Groups are counted from the
  // right: "1234567" becomes 1, 234, 567 and "999" stays as it is.
  char sep[8] = {};
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, sizeof sep);
  const std::string s = sep;
  EXPECT_EQ(InsertThousandSeparators("1000"), "1" + s + "000");
  EXPECT_EQ(InsertThousandSeparators("999"), "999");
  EXPECT_EQ(InsertThousandSeparators("1234567"), "1" + s + "234" + s + "567");
  EXPECT_EQ(InsertThousandSeparators("123456"), "123" + s + "456");
  EXPECT_EQ(InsertThousandSeparators(""), "");
}

// The topic goes after "::/" in the help path, and an empty topic leaves only the file. The ASSERT
// makes sure the file is absent, so that OpenHelpTopic has to report it.
TEST(Utils, HelpOpenerNamesTheTopicAndTheMissingHelpFile) {
  EXPECT_EQ(HelpParameters(""), ProgramFolder() + "MORV.CHM");
  EXPECT_EQ(HelpParameters("faq.html"), ProgramFolder() + "MORV.CHM::/faq.html");
  ASSERT_FALSE(FileExists(ProgramFolder() + "morv.chm"));
  std::string text;
  TMsgDlgType type = mtCustom;
  // The handler stands in for the box: it records the text and the type and answers OK, and it
  // also checks that OK is the only button offered.
  AppMessageBoxHandler = [&](const std::string& T, TMsgDlgType D, TMsgDlgButtons B) {
    text = T;
    type = D;
    EXPECT_EQ(B, mbOK);
    return static_cast<int>(mrOk);
  };
  OpenHelpTopic("index.html");
  // Unhooked before the EXPECTs, because the lambda captures locals of this test that later tests
  // must not reach through it.
  AppMessageBoxHandler = nullptr;
  EXPECT_EQ(text, "The help file MORV.CHM is not in " + ProgramFolder() + ".");
  EXPECT_EQ(type, mtError);
}

class FavoritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The favorites file lives in the "Personal" folder, so each test reads and writes in its own
    // temporary folder.
    Docs = morvtest::TempDir();
    SetString(UserShellFolders, "Personal", Docs);
    FavoriteFolders.clear();
    FavoriteCount = 0;
  }
  // Constructed together with the fixture, so it takes the "Personal" value before SetUp
  // overwrites it.
  TValueBackup PersonalBackup{UserShellFolders, "Personal"};
  std::string Docs;
};

TEST_F(FavoritesTest, RoundTripThroughTheFile) {
  FavoriteFolders = {"C:\\zips", "D:\\My Archives\\old", "E:\\x"};
  FavoriteCount = 3;
  FavoriteSortMode = 5;
  OtherFoldersPolicy = 2;
  WriteFavorites();
  // The layout is count, sort mode, other-folders policy, then one folder per line, each line
  // ending in CRLF.
  const std::string expect = "3\r\n5\r\n2\r\nC:\\zips\r\nD:\\My Archives\\old\r\nE:\\x\r\n";
  EXPECT_EQ(morvtest::ReadFile(Docs + "\\favorites.dat"), std::vector<uint8_t>(expect.begin(), expect.end()));
  FavoriteFolders.clear();
  FavoriteCount = 0;
  FavoriteSortMode = 1;
  OtherFoldersPolicy = 0;
  ReadFavorites();
  ASSERT_EQ(FavoriteCount, 3);
  EXPECT_EQ(FavoriteFolders, (std::vector<std::string>{"C:\\zips", "D:\\My Archives\\old", "E:\\x"}));
  EXPECT_EQ(FavoriteSortMode, 5);
  EXPECT_EQ(OtherFoldersPolicy, 2);
}

// The stale values show that a missing file resets the count to 0, the sort mode to 1 and the
// policy to 0, and writes a file holding those three lines.
TEST_F(FavoritesTest, MissingFileIsCreatedWithDefaults) {
  FavoriteSortMode = 4;
  OtherFoldersPolicy = 1;
  FavoriteFolders = {"stale"};
  FavoriteCount = 1;
  ReadFavorites();
  EXPECT_EQ(FavoriteCount, 0);
  EXPECT_TRUE(FavoriteFolders.empty());
  EXPECT_EQ(FavoriteSortMode, 1);
  EXPECT_EQ(OtherFoldersPolicy, 0);
  const std::string expect = "0\r\n1\r\n0\r\n";
  EXPECT_EQ(morvtest::ReadFile(Docs + "\\favorites.dat"), std::vector<uint8_t>(expect.begin(), expect.end()));
}

TEST_F(FavoritesTest, CountBeyondTheLinesTakesWhatIsThere) {
  // The count says 9, but only two folder lines follow, so two folders are taken. In the second
  // file "-4" gives a count of 0, and "x", which is no number, leaves the sort mode at 1.
  morvtest::WriteFile(Docs + "\\favorites.dat", std::string("9\r\n2\r\n1\r\nC:\\a\r\nC:\\b\r\n"));
  ReadFavorites();
  EXPECT_EQ(FavoriteCount, 2);
  EXPECT_EQ(FavoriteFolders, (std::vector<std::string>{"C:\\a", "C:\\b"}));
  morvtest::WriteFile(Docs + "\\favorites.dat", std::string("-4\r\nx\r\n"));
  ReadFavorites();
  EXPECT_EQ(FavoriteCount, 0);
  EXPECT_EQ(FavoriteSortMode, 1);
}

TEST_F(FavoritesTest, FolderWithEnvironmentReferencesIsExpanded) {
  ASSERT_TRUE(SetEnvironmentVariableA("MORV_TEST_DOCS", Docs.c_str()));
  // A REG_EXPAND_SZ value has its %VAR% expanded, and the folder comes back with a trailing
  // backslash.
  ASSERT_TRUE(SetString(UserShellFolders, "Personal", "%MORV_TEST_DOCS%", REG_EXPAND_SZ));
  EXPECT_EQ(FavoritesFolder(), Docs + "\\");
  ReadFavorites();
  EXPECT_TRUE(FileExists(Docs + "\\favorites.dat"));
  SetEnvironmentVariableA("MORV_TEST_DOCS", nullptr);
}

// A "Personal" folder that does not exist is neither read nor created, and the count in memory is
// kept.
TEST_F(FavoritesTest, MissingFolderSkipsTheFile) {
  const std::string gone = Docs + "\\missing";
  ASSERT_TRUE(SetString(UserShellFolders, "Personal", gone));
  FavoriteFolders = {"C:\\keep"};
  FavoriteCount = 1;
  ReadFavorites();
  WriteFavorites();
  EXPECT_FALSE(DirectoryExists(gone));
  EXPECT_EQ(FavoriteCount, 1);
  ASSERT_TRUE(DeleteValue(UserShellFolders, "Personal"));
  // With no "Personal" value at all, the program's folder is used.
  EXPECT_EQ(FavoritesFolder(), ProgramFolder());
}

// The browsers list the drives that exist, without those the policy hides.
TEST(Utils, ListedDrivesLeaveOutMissingAndHiddenDrives) {
  // Mask 0 hides nothing. Each entry's Root is its letter plus ":\" and must be a drive the system
  // knows.
  const std::vector<TListedDrive> all = ListedDrives(0);
  ASSERT_FALSE(all.empty());
  for (const TListedDrive& d : all) {
    EXPECT_EQ(d.Root, std::string(1, d.Letter) + ":\\");
    EXPECT_EQ(d.Type, GetDriveTypeA(d.Root.c_str()));
    EXPECT_NE(d.Type, UINT(DRIVE_NO_ROOT_DIR));
  }
  const char first = all.front().Letter;
  // Bit 0 of the mask stands for 'a', so a first letter of 'c' gives 1 << 2 = 4 and hides only
  // that drive. 0xFFFFFFFF hides every drive.
  const std::vector<TListedDrive> without = ListedDrives(1u << (first - 'a'));
  ASSERT_EQ(without.size(), all.size() - 1);
  for (const TListedDrive& d : without) EXPECT_NE(d.Letter, first);
  EXPECT_TRUE(ListedDrives(0xFFFFFFFFu).empty());
}
