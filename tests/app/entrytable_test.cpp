/*
 * Tests the entry table. TEntryFill takes Zip or lister entries under a TFillOptions and, at
 * Finish with a sort code, fills the global FileTable with FileCount, FolderCount and the archive
 * totals. SortEntries, BuildFolderTreeModel, FindFolderNode, SelectionStatusText and
 * TotalsStatusText then read those globals. Every fill replaces the table the last one left, so
 * each test checks the globals right after its own Finish. The text helpers RatioText, RoundKB,
 * NextSortOrder, ParentFolder and ShortenHistoryPath are checked on their own.
 */
#include "app/entrytable.h"

#include <gtest/gtest.h>

#include "app/mainform.h"
#include "archive/core/zipcommon.h"

namespace {

// The row names of the table the last Finish left, in row order.
std::vector<std::string> Names() {
  std::vector<std::string> n;
  for (const TFile& f : FileTable) n.push_back(f.Name);
  return n;
}

// The root folder is written as a single backslash. Folder paths in the options always end in a
// backslash, as the table's own Path values do.
TFillOptions Options(bool Explorer, const std::string& Folder = "\\", bool DownCase = true) {
  TFillOptions o;
  o.ExplorerStyle = Explorer;
  o.CurrentFolder = Folder;
  o.DownCase = DownCase;
  return o;
}

// a/b/c.txt, d.txt and a/e.txt, as a Zip directory lists them.
void FillSample(const TFillOptions& O, int Sort = 8) {
  // The "a/" record is a folder entry. The classic test shows it gives no row and counts in
  // neither FileCount nor ArchiveFileCount.
  TEntryFill fill(O);
  fill.AddZipEntry("a/", 0, 0, 0, false);
  fill.AddZipEntry("a/b/c.txt", 10, 100, 0x52000000, false);
  fill.AddZipEntry("d.txt", 20, 20, 0x53000000, true);
  fill.AddZipEntry("a/e.txt", 5, 50, 0x51000000, false);
  fill.Finish(Sort);
}

TEST(RatioText, FollowsTheRoundingAndPaddingRules) {
  struct {
    int64_t Packed, Unpacked;
    const char* Text;
  } cases[] = {
      {2, 1, "00%"},       {50, 1000, "95%"},  {0, 0, "00%"},   {1000, 1000, "00%"}, {0, 1000, "100%"},
      {1, 1000000, "100%"}, {995, 1000, "00%"}, {990, 1000, "01%"}, {5, 1000, "100%"}, {15, 1000, "98%"},
      // 2.5 % saved rounds to the even neighbour.
      {975, 1000, "02%"},
  };
  // The ratio is the share saved, rounded half to even and padded to two digits. 10/1000 saves
  // 99%, while 5/1000 saves 99.5%, which goes to 100. 15/1000 saves 98.5%, which goes to 98.
  // 995/1000 saves 0.5%, which goes to 0 and prints "00%". A packed size above the unpacked one,
  // and 0/0, also print "00%".
  for (const auto& c : cases) EXPECT_EQ(RatioText(c.Packed, c.Unpacked), c.Text) << c.Packed << "/" << c.Unpacked;
}

// Bytes over 1024, halves to even: 1536 is 1.5 and gives 2, 2560 is 2.5 and gives 2, 1000 is about
// 0.98 and gives 1.
TEST(RoundKB, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundKB(1536), 2);
  EXPECT_EQ(RoundKB(2560), 2);
  EXPECT_EQ(RoundKB(1000), 1);
  EXPECT_EQ(RoundKB(511), 0);
}

TEST(EntryFill, ClassicStyleListsEveryFileWithItsFolder) {
  FillSample(Options(false));
  // Three rows for four records, because the "a/" folder entry gives none. The sums are 100+20+50
  // unpacked and 10+20+5 packed, and c.txt saves 90 of 100.
  ASSERT_EQ(FileCount, 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c.txt", "d.txt", "e.txt"}));
  EXPECT_EQ(FileTable[0].Path, "a\\b\\");
  EXPECT_EQ(FileTable[0].SizeText, "100");
  EXPECT_EQ(FileTable[0].PackedText, "10");
  EXPECT_EQ(FileTable[0].RatioText, "90%");
  EXPECT_EQ(FileTable[0].FileDate, 0x52000000);
  EXPECT_EQ(FileTable[1].Path, "");
  EXPECT_EQ(FileTable[1].Encrypted, 1);
  EXPECT_EQ(ArchiveFileCount, 3);
  EXPECT_EQ(TotalUnpacked, 170);
  EXPECT_EQ(TotalPacked, 35);
}

TEST(EntryFill, ExplorerStyleShowsOneFolderLevel) {
  FillSample(Options(true));
  // At the root only the first level shows: the folder a, then the file d.txt. The folder row has
  // no ratio.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a\\", "d.txt"}));
  EXPECT_EQ(FileTable[0].SizeText, "SUB-DIR");
  EXPECT_EQ(FileTable[0].PackedText, "SUB-DIR");
  EXPECT_EQ(FileTable[0].RatioText, "");
  EXPECT_EQ(FolderCount, 2);
  // Each entry counts once in the totals, folder records add nothing.
  EXPECT_EQ(TotalUnpacked, 170);
  EXPECT_EQ(ArchiveFileCount, 3);

  FillSample(Options(true, "a\\"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"..\\", "b\\", "e.txt"}));
  EXPECT_EQ(FileTable[0].SizeText, "UP---DIR");
  EXPECT_EQ(FileTable[0].Path, "a\\");
  EXPECT_EQ(FileTable[1].Path, "a\\");

  // The folder given in upper case still finds a\b\, since names are down-cased by default.
  FillSample(Options(true, "A\\B\\"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"..\\", "c.txt"}));
}

TEST(EntryFill, DownCaseAppliesToNamesAndPaths) {
  TEntryFill fill(Options(false));
  fill.AddZipEntry("DIR\\ReadMe.TXT", 1, 1, 0, false);
  fill.Finish(8);
  EXPECT_EQ(FileTable[0].Name, "readme.txt");
  EXPECT_EQ(FileTable[0].Path, "dir\\");

  TEntryFill keep(Options(false, "\\", false));
  keep.AddZipEntry("DIR\\ReadMe.TXT", 1, 1, 0, false);
  keep.Finish(8);
  EXPECT_EQ(FileTable[0].Name, "ReadMe.TXT");
}

TEST(EntryFill, ListerEntriesSkipFoldersAndMarkCabSizes) {
  TFillOptions o = Options(false);
  o.Cab = true;
  TEntryFill fill(o);
  TArcEntryInfo e;
  e.FileName = "sub\\";
  // A name ending in a separator, an empty name and an entry with attribute 0x10 each give no row.
  // They are still accepted, so AddListerEntry returns true.
  EXPECT_TRUE(fill.AddListerEntry(e));
  e.FileName = "";
  EXPECT_TRUE(fill.AddListerEntry(e));
  e.FileName = "folder";
  e.ExternalAttr = 0x10;
  EXPECT_TRUE(fill.AddListerEntry(e));
  // The leading backslash is cut, leaving x.bin at the root. Cab sizes show "?" for the packed
  // size and the ratio.
  e.FileName = "\\x.bin";
  e.ExternalAttr = 0x20;
  e.PackedSize = 7;
  e.UnpackedSize = 9;
  e.VolumeName = "vol1.cab";
  // The date is passed as a day count and must come out as a nonzero FileDate.
  e.Date = 29221.0 + 365 * 20;
  EXPECT_TRUE(fill.AddListerEntry(e));
  fill.Finish(1);
  ASSERT_EQ(FileCount, 1);
  EXPECT_EQ(FileTable[0].Name, "x.bin");
  EXPECT_EQ(FileTable[0].Path, "");
  EXPECT_EQ(FileTable[0].PackedText, "?");
  EXPECT_EQ(FileTable[0].RatioText, "?");
  EXPECT_EQ(FileTable[0].VolumeName, "vol1.cab");
  EXPECT_NE(FileTable[0].FileDate, 0);
}

TEST(EntryFill, ListerSizesAbove2GBShowWholeAndTotalPast4GB) {
  TEntryFill fill(Options(false));
  TArcEntryInfo e;
  e.ExternalAttr = 0x20;
  e.FileName = "a.iso";
  // Both sizes lie above the signed 32-bit range. The rows show them whole, and the totals reach
  // 3000000000 + 4294967295 = 7294967295.
  e.PackedSize = e.UnpackedSize = 3000000000u;
  ASSERT_TRUE(fill.AddListerEntry(e));
  e.FileName = "b.iso";
  e.PackedSize = e.UnpackedSize = 4294967295u;
  ASSERT_TRUE(fill.AddListerEntry(e));
  fill.Finish(1);
  ASSERT_EQ(FileCount, 2);
  EXPECT_EQ(FileTable[0].SizeText, "3000000000");
  EXPECT_EQ(FileTable[1].PackedText, "4294967295");
  EXPECT_EQ(TotalUnpacked, 7294967295);
  EXPECT_EQ(TotalPacked, 7294967295);
}

// The table takes an archive of MaxFileCount entries and refuses one more,
// in either style and whatever the folder view shows of it: the view of a
// folder, one row for many entries, takes no more than the whole list does,
// and the view of a full folder still has its way back up.
TEST(EntryFill, TableRefusesTheEntryBeyondItsLimitInEitherStyle) {
  const struct {
    const char* Name;
    bool Explorer;
    const char* Folder;
    const char* Prefix;
    // The root view above a folder shows one row for every entry inside it. The folder's own view
    // adds the parent row, giving MaxFileCount + 1.
    int Rows;  // what the view of MaxFileCount entries lists
  } cases[] = {
      {"Classic, at the root", false, "\\", "", MaxFileCount},
      {"Classic, in a folder", false, "\\", "a/", MaxFileCount},
      {"Explorer, at the root", true, "\\", "", MaxFileCount},
      {"Explorer, the root above the folder", true, "\\", "a/", 1},
      {"Explorer, the folder", true, "a\\", "a/", MaxFileCount + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string prefix = c.Prefix;
    {
      TEntryFill fill(Options(c.Explorer, c.Folder));
      for (int i = 0; i < MaxFileCount; ++i)
        ASSERT_TRUE(fill.AddZipEntry(prefix + "f" + std::to_string(i), 1, 1, 0, false));
      // Exactly MaxFileCount entries do not overflow.
      EXPECT_FALSE(fill.Overflow());
      fill.Finish(1);
      EXPECT_EQ(FileCount, c.Rows);
      EXPECT_EQ(FileTable.size(), size_t(c.Rows));
      EXPECT_EQ(ArchiveFileCount, MaxFileCount);
      // The one row beyond the limit is the parent row, which comes first.
      if (c.Rows > MaxFileCount) {
        EXPECT_EQ(FileTable[0].Name, "..\\");
      }
    }
    TEntryFill fill(Options(c.Explorer, c.Folder));
    for (int i = 0; i < MaxFileCount; ++i)
      ASSERT_TRUE(fill.AddZipEntry(prefix + "f" + std::to_string(i), 1, 1, 0, false));
    // Once the limit is passed, this entry and every later one are refused, and Overflow stays
    // true.
    EXPECT_FALSE(fill.AddZipEntry(prefix + "one-more", 1, 1, 0, false));
    EXPECT_TRUE(fill.Overflow());
    EXPECT_FALSE(fill.AddZipEntry("later", 1, 1, 0, false));
    // Without Finish, the refused fill leaves FileCount at no more than the limit.
    EXPECT_LE(FileCount, MaxFileCount);
  }
}

TEST(EntryFill, FolderListStopsAtItsLimit) {
  TEntryFill fill(Options(true));
  // Each entry lies in its own folder, so MaxFolderCount + 5 folders are asked for.
  for (int i = 0; i < MaxFolderCount + 5; ++i) fill.AddZipEntry("d" + std::to_string(i) + "/f", 1, 1, 0, false);
  fill.Finish(1);
  EXPECT_EQ(FolderCount, MaxFolderCount);
  // The folder list keeps MaxFolderCount records and counts the 5 it dropped. The root rows are
  // built apart from that list.
  EXPECT_EQ(fill.FoldersDropped(), 5);
  EXPECT_EQ(FileCount, MaxFolderCount + 5);  // the records of the root still show every folder
}

TEST(EntryFill, NamesThatLookLikePathsStayNames) {
  TEntryFill fill(Options(true));
  fill.AddZipEntry("../../etc/passwd", 1, 1, 0, false);
  fill.AddZipEntry("C:\\x\\y.txt", 1, 1, 0, false);
  fill.Finish(1);
  // ".." and "C:" become ordinary folder rows at the root, with "C:" down-cased. The ".." row is a
  // SUB-DIR, not the parent row.
  EXPECT_EQ(Names(), (std::vector<std::string>{"..\\", "c:\\"}));
  EXPECT_EQ(FileTable[0].SizeText, "SUB-DIR");
}

void FillSizes(bool Explorer, int Sort) {
  TEntryFill fill(Options(Explorer));
  // Unpacked sizes are 1, 1000, 5000, 10 and 1; packed sizes are 1, 900, 100, 10 and 1. The two
  // inner.txt files put folders z and b into the Explorer view.
  fill.AddZipEntry("z/inner.txt", 1, 1, 0x10000000, false);
  fill.AddZipEntry("mid.doc", 900, 1000, 0x30000000, false);
  fill.AddZipEntry("big.txt", 100, 5000, 0x20000000, false);
  fill.AddZipEntry("small.c", 10, 10, 0x40000000, false);
  fill.AddZipEntry("b/inner.txt", 1, 1, 0x10000000, false);
  fill.Finish(Sort);
}

// Folders come first and in name order under every code but 8, which keeps the archive's own
// order. The reverse of a code is the code plus 9, as with 1/10, 4/13, 6/15 and 7/16.
TEST(SortEntries, EveryCodeOrdersItsKeyAndTheSecondCodeReverses) {
  struct {
    int Code;
    std::vector<std::string> Names;
  } cases[] = {
      {1, {"b\\", "z\\", "big.txt", "mid.doc", "small.c"}},
      {10, {"b\\", "z\\", "small.c", "mid.doc", "big.txt"}},
      {3, {"b\\", "z\\", "small.c", "mid.doc", "big.txt"}},
      {4, {"b\\", "z\\", "big.txt", "mid.doc", "small.c"}},
      {13, {"b\\", "z\\", "small.c", "mid.doc", "big.txt"}},
      {5, {"b\\", "z\\", "mid.doc", "big.txt", "small.c"}},
      {6, {"b\\", "z\\", "big.txt", "mid.doc", "small.c"}},
      {15, {"b\\", "z\\", "small.c", "mid.doc", "big.txt"}},
      {7, {"b\\", "z\\", "small.c", "mid.doc", "big.txt"}},
      {16, {"b\\", "z\\", "big.txt", "mid.doc", "small.c"}},
      {8, {"z\\", "b\\", "mid.doc", "big.txt", "small.c"}},
  };
  for (const auto& c : cases) {
    FillSizes(true, c.Code);
    EXPECT_EQ(Names(), c.Names) << "code " << c.Code;
  }
}

TEST(SortEntries, PathOrderAndNumericRatiosInTheClassicStyle) {
  FillSizes(false, 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"big.txt", "mid.doc", "small.c", "inner.txt", "inner.txt"}));
  EXPECT_EQ(FileTable[3].Path, "b\\");
  EXPECT_EQ(FileTable[4].Path, "z\\");
  // "100%" is more than "98%" although it sorts before it as text.
  TEntryFill fill(Options(false));
  fill.AddZipEntry("a", 2, 100, 0, false);
  fill.AddZipEntry("b", 0, 100, 0, false);
  fill.AddZipEntry("c", 50, 100, 0, false);
  // Code 6 orders by the saved share as a number, highest first: b saves 100%, a 98% and c 50%.
  fill.Finish(6);
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a", "c"}));
}

TEST(SortEntries, MarkersSortAfterNumbersConsistently) {
  TFillOptions o = Options(false);
  o.Cab = true;
  TEntryFill fill(o);
  fill.AddZipEntry("a", 1, 10, 0, false);
  fill.AddZipEntry("b", 1, 30, 0, false);
  fill.AddZipEntry("c", 1, 20, 0, false);
  // Equal "?" markers leave the archive order as it was.
  fill.Finish(5);  // packed sizes are all "?": the order stays
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
  // The dates are all zero, so code 4 orders by the unpacked sizes 30, 20 and 10.
  SortEntries(4, false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c", "a"}));
}

TEST(FolderTree, MirrorsTheFolderListWithPaths) {
  TEntryFill fill(Options(true));
  fill.AddZipEntry("a/b/c.txt", 1, 1, 0, false);
  fill.AddZipEntry("a/x/y.txt", 1, 1, 0, false);
  fill.AddZipEntry("q/r.txt", 1, 1, 0, false);
  fill.Finish(1);
  const std::vector<TFolderNode> tree = BuildFolderTreeModel();
  // The nodes are the root, a, a\b, a\x and q, and the root holds a and q.
  ASSERT_EQ(tree.size(), 5u);
  ASSERT_EQ(tree[0].Children.size(), 2u);
  const TFolderNode& a = tree[size_t(tree[0].Children[0])];
  EXPECT_EQ(a.Text, "a");
  EXPECT_EQ(a.Path, "a\\");
  ASSERT_EQ(a.Children.size(), 2u);
  EXPECT_EQ(tree[size_t(a.Children[1])].Path, "a\\x\\");
  EXPECT_EQ(tree[size_t(a.Children[1])].Text, "x");
  // The lookup ignores case, and the root path finds node 0.
  EXPECT_EQ(FindFolderNode(tree, "A\\X\\"), a.Children[1]);
  EXPECT_EQ(FindFolderNode(tree, "\\"), 0);
}

TEST(FolderTree, OneLevelHoldsAtMostItsLimit) {
  TEntryFill fill(Options(true));
  // Three folders more than one tree level may hold.
  for (int i = 0; i < MaxTreeLevelCount + 3; ++i) fill.AddZipEntry("d" + std::to_string(i) + "/f", 1, 1, 0, false);
  fill.Finish(1);
  EXPECT_EQ(BuildFolderTreeModel()[0].Children.size(), size_t(MaxTreeLevelCount));
}

TEST(ParentFolder, CutsOneLevel) {
  EXPECT_EQ(ParentFolder("a\\b\\"), "a\\");
  EXPECT_EQ(ParentFolder("a\\"), "\\");
  EXPECT_EQ(ParentFolder("\\"), "\\");
}

TEST(SortCommands, SecondClickReversesThirdRestores) {
  // The first click on a new column takes its code. A second click gives the reverse (1 to 10),
  // and a third gives the code again.
  int order = 3;
  order = NextSortOrder(order, 1);
  EXPECT_EQ(order, 1);
  order = NextSortOrder(order, 1);
  EXPECT_EQ(order, 10);
  order = NextSortOrder(order, 1);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(NextSortOrder(4, 4), 13);
  // Code 8 has no reverse.
  EXPECT_EQ(NextSortOrder(8, 8), 8);
}

TEST(SelectionStatus, CountsFilesAndKilobytes) {
  TEntryFill fill(Options(true, "a\\"));
  fill.AddZipEntry("a/one", 1, 1536, 0, false);
  fill.AddZipEntry("a/two", 1, 1024, 0, false);
  fill.AddZipEntry("a/sub/x", 1, 99999, 0, false);
  fill.Finish(1);
  // Rows: 0 is the parent, 1 is the folder sub, 2 is one (1536 bytes), 3 is two (1024 bytes).
  ASSERT_EQ(Names(), (std::vector<std::string>{"..\\", "sub\\", "one", "two"}));
  EXPECT_EQ(SelectionStatusText({}), "No file(s) selected.");
  // The parent row alone counts as no selection.
  EXPECT_EQ(SelectionStatusText({0}), "No file(s) selected.");
  // 1536 bytes round to 2 kB. Together with row 3 the sum is 2560, which also rounds to 2.
  EXPECT_EQ(SelectionStatusText({2}), "Selected 1 file, 2 kB");
  EXPECT_EQ(FileTable[2].Selected, 1);
  EXPECT_EQ(SelectionStatusText({2, 3}), "Selected 2 files, 2 kB");
  EXPECT_EQ(FileTable[2].Selected, 1);
  // The folder counts as a file but adds no bytes; 2560 bytes give 2 kB.
  EXPECT_EQ(SelectionStatusText({1, 2, 3}), "Selected 3 files, 2 kB");
  EXPECT_EQ(SelectionStatusText({3}), "Selected 1 file, 1 kB");
  // Each call rewrites the rows' Selected flags, so row 2 is cleared here.
  EXPECT_EQ(FileTable[2].Selected, 0);
}

TEST(SelectionStatus, ThousandsOfFilesGetASeparator) {
  TEntryFill fill(Options(false));
  std::vector<int> rows;
  for (int i = 0; i < 1000; ++i) {
    // Each file is 0 bytes unpacked, so the kilobytes stay 0 while the count reaches 1,000.
    fill.AddZipEntry("f" + std::to_string(i), 1, 0, 0, false);
    rows.push_back(i);
  }
  fill.Finish(8);
  EXPECT_EQ(SelectionStatusText(rows), "Selected 1,000 files, 0 kB");
}

TEST(TotalsStatus, OneStoredFile) {
  TEntryFill fill(Options(false));
  fill.AddZipEntry("x", 1000, 1000, 0, false);
  fill.Finish(1);
  // The first flag adds a count of folders; the second shows the packed kilobytes as "?".
  EXPECT_EQ(TotalsStatusText(false, false), "Total 1 file, 1 kB [1 kB]");
  EXPECT_EQ(TotalsStatusText(true, false), "Total 1 file; 0 dirs, 1 kB [1 kB]");
  EXPECT_EQ(TotalsStatusText(false, true), "Total 1 file, 1 kB [? kB]");
}

TEST(ShortenHistoryPath, ShortensFromFourBackslashes) {
  // Three backslashes leave the path as it is.
  EXPECT_EQ(ShortenHistoryPath("C:\\Documents\\Archives\\x.zip"), "C:\\Documents\\Archives\\x.zip");
  // With four backslashes, the first two folder names here keep three letters plus "...", while
  // the last folder and the file name stay whole.
  EXPECT_EQ(ShortenHistoryPath("C:\\Documents\\Archives\\Old\\x.zip"), "C:\\Doc...\\Arc...\\Old\\x.zip");
}

}  // namespace

// Rows carry the whole stored name in its real characters, never
// down-cased; folder records go by their real names, so folders of one ANSI
// form or of two cases are rows of their own, and a folder chosen by its
// row's real name shows its own entries alone.
TEST(EntryFill, RowsAreNamedByTheirRealNames) {
  const std::string t = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82", c = "\xD1\x87\xD0\xB5\xD1\x81\xD1\x82";  // "тест", "чест"
  const auto fill = [&](TFillOptions O) {
    TEntryFill f(O);
    // The sixth argument gives the entry's real name beside the name it is listed under.
    f.AddZipEntry("____\\a.txt", 1, 1, 0, false, t + "\\a.txt");
    f.AddZipEntry("____\\b.txt", 1, 1, 0, false, c + "\\b.txt");
    f.AddZipEntry("Dir\\X.TXT", 1, 1, 0, false);
    f.AddZipEntry("DIR\\y.txt", 1, 1, 0, false);
    f.Finish(8);
  };
  fill(Options(false));
  std::vector<std::string> full;
  for (const TFile& f : FileTable) full.push_back(f.FullName);
  // Classic rows keep the real names in their case and characters.
  EXPECT_EQ(full, (std::vector<std::string>{t + "\\a.txt", c + "\\b.txt", "Dir\\X.TXT", "DIR\\y.txt"}));

  fill(Options(true));
  full.clear();
  for (const TFile& f : FileTable) full.push_back(f.FullName);
  // The Explorer root has one row per real folder, so Dir and DIR stay apart.
  EXPECT_EQ(full, (std::vector<std::string>{t + "\\", c + "\\", "Dir\\", "DIR\\"}));

  const std::vector<TFolderNode> tree = BuildFolderTreeModel();
  std::vector<std::string> nodes;
  for (const TFolderNode& n : tree) nodes.push_back(n.Text + "=" + n.FullPath);
  // Node text is the listed name down-cased; FullPath is the real folder.
  EXPECT_EQ(nodes, (std::vector<std::string>{"=", "____=" + t + "\\", "____=" + c + "\\", "dir=Dir\\", "dir=DIR\\"}));
  // Given the real path, the lookup picks that folder's node. Without it, the first node of the
  // listed name is found.
  EXPECT_EQ(FindFolderNode(tree, "____\\", c + "\\"), 2);
  EXPECT_EQ(FindFolderNode(tree, "____\\"), 1);

  TFillOptions in = Options(true, "____\\");
  // CurrentReal narrows the view to the entries of one real folder.
  in.CurrentReal = c + "\\";
  fill(in);
  EXPECT_EQ(Names(), (std::vector<std::string>{"..\\", "b.txt"}));
  EXPECT_EQ(FileTable[0].RealPath, c + "\\");
  // Chosen by its ANSI form (the folder tree), the folder shows all of it.
  fill(Options(true, "____\\"));
  // With no real folder given, the view holds every entry listed under that name.
  EXPECT_EQ(Names(), (std::vector<std::string>{"..\\", "a.txt", "b.txt"}));
}
