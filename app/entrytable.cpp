/*
 * Builds the global table of rows the file list shows from an archive's entries, together with the
 * folder lists, totals and folder tree. One TEntryFill serves one fill. Its constructor clears
 * every global table and normalises the current folder, the Add functions feed entries one at a
 * time through AddEntry, and Finish adds the "..\" row, puts folder records first and sorts. In
 * the classic view each accepted entry becomes a row. In the explorer view only entries of the
 * current folder become rows, plus one record per subfolder below it. Folders are told apart by
 * their UTF-8 paths, so two folders sharing one ANSI form stay separate.
 */
#include "app/entrytable.h"

#include <algorithm>
#include <numeric>

#include "archive/core/zipcommon.h"
#include "framework/core/sysutils.h"

// FileCount follows FileTable's size after each Push and again in Finish.
std::vector<TFile> FileTable;
int FileCount = 0;
// FolderList, FolderFullNames and FolderShownNames run in parallel: index i in each is one folder,
// given as its ANSI prefix, its UTF-8 full prefix, and its real form or ''. FolderRealNames maps
// an ANSI prefix to its real form only where one exists.
std::vector<std::string> FolderList;
int FolderCount = 0;
std::unordered_map<std::string, std::string> FolderRealNames;
std::vector<std::string> FolderFullNames;
std::vector<std::string> FolderShownNames;
// TotalUnpacked sums only known sizes, and SomeUnpackedUnknown records that at least one size was
// missing.
int64_t TotalPacked = 0;
int64_t TotalUnpacked = 0;
bool SomeUnpackedUnknown = false;
// ArchiveFileCount counts the entries accepted from the whole archive, not the rows of one view.
// SubFolderEntryCount counts the folder records made.
int ArchiveFileCount = 0;
int SubFolderEntryCount = 0;
std::string TotalUnpackedKB;
std::string TotalPackedKB;
int TotalRatio = 0;

namespace {

// NumberKey refuses texts starting with 'S' or 'U', so these markers sort after every number.
constexpr const char* SubDirText = "SUB-DIR";
constexpr const char* UpDirText = "UP---DIR";

std::string Backslashes(std::string S) {
  std::replace(S.begin(), S.end(), '/', '\\');
  return S;
}

// Splits at the last backslash, and Path keeps that backslash: "a\b\c.txt" gives Name "c.txt" and
// Path "a\b\". A name without a backslash gets Path ''.
void SplitName(const std::string& Stored, std::string& Name, std::string& Path) {
  const size_t p = Stored.rfind('\\');
  if (p == std::string::npos) {
    Name = Stored;
    Path.clear();
  } else {
    Name = Stored.substr(p + 1);
    Path = Stored.substr(0, p + 1);
  }
}

size_t LevelCount(const std::string& S) { return size_t(std::count(S.begin(), S.end(), '\\')); }

// The first Count folder levels of Path, each with its "\"; '' when it has
// fewer.
std::string Levels(const std::string& Path, size_t Count) {
  // Worked example: Levels("a\b\c\", 2) gives "a\b\", Levels("a\", 2) gives '', and Count 0 gives
  // ''.
  size_t end = 0;
  for (size_t i = 0; i < Count; ++i) {
    end = Path.find('\\', end);
    if (end == std::string::npos) return {};
    ++end;
  }
  return Path.substr(0, end);
}

// The first folder level of Path below Current ('' = root), with trailing
// "\"; '' when Path is Current itself or lies elsewhere.
std::string FolderBelow(const std::string& PathKey, const std::string& CurrentKey, const std::string& Path) {
  // The keys must have the same length as Path, since the cut is taken from Path at the key's
  // offsets. Example: key "a\b\c\", current "a\", Path "A\B\C\" gives "B\", in the case Path has.
  if (PathKey.size() <= CurrentKey.size() || PathKey.compare(0, CurrentKey.size(), CurrentKey) != 0) return {};
  const size_t e = Path.find('\\', CurrentKey.size());
  if (e == std::string::npos) return {};
  return Path.substr(CurrentKey.size(), e + 1 - CurrentKey.size());
}

}  // namespace

namespace {

// Num / Den rounded to the nearest integer, a half to the even one (Den > 0,
// Num >= 0), in integers so that 2.5 % stays a half.
int64_t RoundHalfEven(int64_t Num, int64_t Den) {
  // Worked example: 5/2 gives q 2 and rem 1, an exact half with q even, so 2; 7/2 rounds to 4; 8/3
  // gives q 2 and rem 2, above half, so 3.
  const int64_t q = Num / Den, rem = Num % Den;
  if (2 * rem > Den || (2 * rem == Den && (q & 1))) return q + 1;
  return q;
}

}  // namespace

// The share saved by packing, in percent. Packed 25 and Unpacked 100 give "75%". Packed at or
// above Unpacked, or Unpacked 0, gives "00%". Single digits are padded, as in "05%". Packed 1 of
// 1000 rounds 99.9 up to "100%".
std::string RatioText(int64_t Packed, int64_t Unpacked) {
  int64_t r = 0;
  if (Unpacked > 0 && Packed < Unpacked) r = RoundHalfEven((Unpacked - Packed) * 100, Unpacked);
  if (r >= 100) return "100%";
  std::string s = std::to_string(r);
  if (s.size() < 2) s = "0" + s;
  return s + "%";
}

// Negative values are rounded by their magnitude: 1536 gives 2, -1536 gives -2, and 2560 gives 2
// as the half goes to even.
int64_t RoundKB(int64_t Bytes) { return Bytes < 0 ? -RoundHalfEven(-Bytes, 1024) : RoundHalfEven(Bytes, 1024); }

// The parent record "..\" also ends in a backslash, so it counts as a folder record too.
bool IsFolderRecord(const TFile& F) { return !F.Name.empty() && F.Name.back() == '\\'; }
bool IsParentRecord(const TFile& F) { return F.Name == "..\\"; }

// Worked example: "a\b\" gives "a\", "a\b" gives "a\", and "a\" or "" gives the root "\".
std::string ParentFolder(const std::string& Folder) {
  if (Folder.empty() || Folder == "\\") return "\\";
  std::string f = Folder;
  if (f.back() == '\\') f.pop_back();
  const size_t p = f.rfind('\\');
  if (p == std::string::npos) return "\\";
  return f.substr(0, p + 1);
}

// The root stays "\" and sets no FCurrentKey. Any other folder loses a leading backslash and gains
// a trailing one, so "\Docs" gives "Docs\" with key "docs\". FCurrentReal is normalised the same
// way. Every global table is then cleared, so constructing a fill discards the previous table.
TEntryFill::TEntryFill(const TFillOptions& Options) : FOpt(Options) {
  if (FOpt.CurrentFolder.empty()) FOpt.CurrentFolder.assign(1, '\\');
  if (FOpt.CurrentFolder != "\\") {
    if (FOpt.CurrentFolder.front() == '\\') FOpt.CurrentFolder.erase(0, 1);
    if (FOpt.CurrentFolder.back() != '\\') FOpt.CurrentFolder += '\\';
    FCurrentKey = AnsiLowerCase(FOpt.CurrentFolder);
    FCurrentReal = FOpt.CurrentReal;
    while (!FCurrentReal.empty() && FCurrentReal.front() == '\\') FCurrentReal.erase(0, 1);
    if (!FCurrentReal.empty() && FCurrentReal.back() != '\\') FCurrentReal += '\\';
  }
  FileTable.clear();
  FileCount = 0;
  FolderList.clear();
  FolderCount = 0;
  FolderRealNames.clear();
  FolderFullNames.clear();
  FolderShownNames.clear();
  TotalPacked = TotalUnpacked = 0;
  SomeUnpackedUnknown = false;
  ArchiveFileCount = SubFolderEntryCount = 0;
  TotalRatio = 0;
  TotalUnpackedKB.clear();
  TotalPackedKB.clear();
}

void TEntryFill::Push(TFile&& F, const TStoredCase& Stored) {
  FileTable.push_back(std::move(F));
  FileCount = int(FileTable.size());
  if (FOpt.DownCase) KeepCaseOfTwins(FileTable.size() - 1, Stored);
}

// FStoredCase follows FileTable row by row, since DownCase is fixed for the whole fill. The key
// joins the lowered shown forms. A second row with that key but another FullName, such as
// "READ.ME" beside "read.me", sends both rows back to their stored case. A repeat of one FullName
// changes nothing.
void TEntryFill::KeepCaseOfTwins(size_t Row, const TStoredCase& Stored) {
  FStoredCase.push_back(Stored);
  const TFile& f = FileTable[Row];
  std::string key = f.Path + '\n' + f.Name + '\n' + f.RealPath + '\n' + f.RealName;
  const auto [at, added] = FByShownName.emplace(std::move(key), Row);
  if (added || FileTable[at->second].FullName == f.FullName) return;
  // Two entries whose lowered names are one ("A.TXT", "a.txt"): both show
  // as stored, else the list would show one name twice.
  for (const size_t r : {at->second, Row}) {
    TFile& t = FileTable[r];
    const TStoredCase& c = FStoredCase[r];
    t.Name = c.Name;
    t.Path = c.Path;
    t.RealName = c.RealName;
    t.RealPath = c.RealPath;
  }
}

// Consecutive entries of one folder are skipped through FLastNotedKey. Otherwise each level of
// Path is visited outermost first, so "a\b\" notes "a\" and then "a\b\". Once MaxFolderCount
// folders are listed, the next new folder is counted in FFoldersDropped and the walk stops.
void TEntryFill::NoteFolders(const std::string& Path, const std::string& RealPath, const std::string& FullPath) {
  // Entries of one folder mostly come together.
  if (FullPath == FLastNotedKey) return;
  FLastNotedKey = FullPath;
  size_t level = 0;
  for (size_t p = Path.find('\\'); p != std::string::npos; p = Path.find('\\', p + 1)) {
    ++level;
    // Folders are told apart by their real names, as the rows are.
    std::string full = Levels(FullPath, level);
    // When FullPath has fewer levels than Path, the key falls back to the UTF-8 form of the ANSI
    // prefix.
    if (full.empty()) full = AnsiToUtf8(Path.substr(0, p + 1));
    if (FFolderKeys.count(full)) continue;
    std::string prefix = Path.substr(0, p + 1);
    if (FolderList.size() >= size_t(MaxFolderCount)) {
      ++FFoldersDropped;
      return;
    }
    FFolderKeys.insert(full);
    std::string real;
    if (!RealPath.empty()) real = Utf8BeyondAnsi(Levels(RealPath, level));
    if (!real.empty()) FolderRealNames.emplace(prefix, real);
    // '' is pushed when there is no real form, keeping the three lists aligned by index.
    FolderShownNames.push_back(std::move(real));
    FolderFullNames.push_back(std::move(full));
    FolderList.push_back(std::move(prefix));
    FolderCount = int(FolderList.size());
  }
}

// Once an overflow has happened, every later call returns false. The stored case is captured
// before lowering. Totals count every accepted entry, including those the explorer view does not
// show. CAB archives show "?" for the packed size and ratio.
bool TEntryFill::AddEntry(std::string Name, std::string Path, std::string RealName, std::string RealPath,
                          const std::string& Full, const std::string& FullPath, const std::string& Lead,
                          int64_t Packed, int64_t Unpacked, int32_t DosDate, bool Encrypted,
                          const std::string& Volume) {
  if (FOverflow) return false;
  // The bound is on the archive's entries, not on the rows of one view: an
  // archive the Classic list cannot hold is refused in the folder view too,
  // and a view (at most one row per entry, and "..\") always fits.
  if (ArchiveFileCount >= MaxFileCount) {
    FOverflow = true;
    return false;
  }
  const TStoredCase stored{Name, Path, RealName, RealPath};
  if (FOpt.DownCase) {
    Name = AnsiLowerCase(Name);
    Path = AnsiLowerCase(Path);
    RealName = Utf8LowerCase(RealName);
    RealPath = Utf8LowerCase(RealPath);
  }
  ++ArchiveFileCount;
  TotalPacked += Packed;
  const bool known = Unpacked >= 0;
  if (known) TotalUnpacked += Unpacked;
  else SomeUnpackedUnknown = true;
  TFile f;
  f.Name = std::move(Name);
  f.Path = Path;
  f.RealName = std::move(RealName);
  f.RealPath = RealPath;
  f.FileDate = DosDate;
  f.SizeText = known ? std::to_string(Unpacked) : "?";
  f.PackedText = FOpt.Cab ? "?" : std::to_string(Packed);
  f.RatioText = FOpt.Cab || !known ? "?" : RatioText(Packed, Unpacked);
  f.Encrypted = Encrypted ? 1 : 0;
  f.VolumeName = Volume;
  f.FullName = Full;
  // A root entry while a subfolder is shown is counted but gets no row.
  if (!FOpt.ExplorerStyle || (Path.empty() && FCurrentKey.empty())) {
    Push(std::move(f), stored);
    return true;
  }
  if (Path.empty()) return true;
  // Lower-casing keeps the length of ANSI text, so key and path align.
  const std::string pathKey = FOpt.DownCase ? Path : AnsiLowerCase(Path);
  NoteFolders(Path, RealPath, FullPath);
  // A folder chosen by its row is that folder alone: others of its ANSI
  // form, or of another case, are folders of their own.
  const bool byReal = !FCurrentReal.empty();
  // With a real current folder, only an exact UTF-8 path match counts, not the lowered ANSI key.
  const bool here = byReal ? FullPath == FCurrentReal : pathKey == FCurrentKey;
  if (here) Push(std::move(f), stored);
  // Example: current "docs\" and path "docs\img\" give folder "img\". With a real current folder,
  // the entry's real path must also lie strictly below FCurrentReal, or no record is made.
  std::string folder = FolderBelow(pathKey, FCurrentKey, Path);
  if (byReal && (FullPath.size() <= FCurrentReal.size() || FullPath.compare(0, FCurrentReal.size(), FCurrentReal) != 0))
    folder.clear();
  if (folder.empty()) return true;
  // One record per folder by its real name.
  const size_t level = LevelCount(FCurrentKey);
  // The UTF-8 prefix one level below the current folder: "docs\img\a.png" under "docs\" gives
  // "docs\img\". FFolderRecordKeys admits one record per prefix.
  std::string realFolder = Levels(FullPath, level + 1);
  if (realFolder.empty()) realFolder = AnsiToUtf8(Levels(Path, level + 1));
  if (!FFolderRecordKeys.insert(realFolder).second) return true;
  TFile d;
  d.FullName = Lead + realFolder;
  // Lower-casing keeps the length of ANSI text.
  TStoredCase storedFolder{stored.Path.substr(FCurrentKey.size(), folder.size()), {}, {}, {}};
  d.Name = std::move(folder);
  d.Path = FCurrentKey.empty() ? std::string() : FOpt.CurrentFolder;
  storedFolder.Path = d.Path;
  if (!RealPath.empty()) {
    d.RealPath = Levels(RealPath, level);
    // The real name of the one level below the current folder, cut from the real path at the
    // current level's length.
    d.RealName = Levels(RealPath, level + 1).substr(d.RealPath.size());
    storedFolder.RealPath = Levels(stored.RealPath, level);
    storedFolder.RealName = Levels(stored.RealPath, level + 1).substr(storedFolder.RealPath.size());
  }
  d.SizeText = d.PackedText = SubDirText;
  d.FileDate = DosDate;
  d.Encrypted = Encrypted ? 1 : 0;
  d.VolumeName = Volume;
  ++SubFolderEntryCount;
  Push(std::move(d), storedFolder);
  return true;
}

// Empty names and names ending in a separator are skipped, and the return says whether the fill
// still takes entries. fullPath keeps the trailing backslash: "a\b.txt" gives "a\", and "b.txt"
// gives '', as npos + 1 wraps to 0.
bool TEntryFill::AddStored(std::string Stored, std::string Real, int64_t Packed, int64_t Unpacked,
                           int32_t DosDate, bool Encrypted, const std::string& Volume, bool RootSlash) {
  Stored = Backslashes(Stored);
  if (Stored.empty() || Stored.back() == '\\') return !FOverflow;
  Real = Backslashes(Real);
  const std::string full = Real.empty() ? AnsiToUtf8(Stored) : Real;
  std::string fullPath = full.substr(0, full.rfind('\\') + 1), lead;
  // Both forms split at the same places; a real form that does not is left
  // unshown rather than put under another folder.
  if (LevelCount(Real) != LevelCount(Stored)) Real.clear();
  // The root's own "./" (bsdtar, tar run in its folder) is no folder.
  while (Stored.size() > 2 && Stored.compare(0, 2, ".\\") == 0) {
    // The prefixes removed from fullPath gather in lead, so a folder record's FullName can rebuild
    // the stored path. ".\.\a.txt" becomes "a.txt", and a bare ".\" is not shortened.
    Stored.erase(0, 2);
    if (Real.compare(0, 2, ".\\") == 0) Real.erase(0, 2);
    if (fullPath.compare(0, 2, ".\\") == 0) {
      fullPath.erase(0, 2);
      lead += ".\\";
    }
  }
  std::string name, path, realName, realPath;
  SplitName(Stored, name, path);
  SplitName(Real, realName, realPath);
  // For lister entries a single leading slash means the root, so "/a.txt" goes to the root.
  if (RootSlash && path == "\\") {
    path.clear();
    realPath.clear();
  }
  if (FOpt.ExplorerStyle) {
    while (!path.empty() && path.front() == '\\') path.erase(0, 1);
    while (!realPath.empty() && realPath.front() == '\\') realPath.erase(0, 1);
    // The leading backslashes removed from fullPath are kept in lead, as the "./" prefixes are.
    while (!fullPath.empty() && fullPath.front() == '\\') {
      fullPath.erase(0, 1);
      lead += '\\';
    }
  }
  return AddEntry(std::move(name), std::move(path), std::move(realName), std::move(realPath), full, fullPath, lead,
                  Packed, Unpacked, DosDate, Encrypted, Volume);
}

bool TEntryFill::AddZipEntry(const std::string& StoredName, int64_t Packed, int64_t Unpacked,
                             uint32_t DosDateTime, bool Encrypted, const std::string& RealName) {
  // Zip entries carry no volume, and a path of "\" is left as it is.
  return AddStored(StoredName, RealName, Packed, Unpacked, int32_t(DosDateTime), Encrypted, {}, false);
}

bool ListerEntryCounts(const TArcEntryInfo& E) {
  // A folder that the format marks by attribute only is no file to show,
  // nor is a name that ends in a separator.
  const std::string Stored = Backslashes(E.FileName);
  return !(E.ExternalAttr & 0x10) && !Stored.empty() && Stored.back() != '\\';
}

bool TEntryFill::AddListerEntry(const TArcEntryInfo& E, bool UnpackedUnknown) {
  if (!ListerEntryCounts(E)) return !FOverflow;
  // An unknown unpacked size is passed as -1, which AddEntry shows as "?".
  return AddStored(E.FileName, E.FileNameUtf8, E.PackedSize, UnpackedUnknown ? -1 : int64_t(E.UnpackedSize),
                   DateTimeToFileDate(E.Date), E.Encrypted, E.VolumeName, true);
}

void TEntryFill::Finish(int SortOrder) {
  // The "..\" row is added only in the explorer view below the root, and not after an overflow.
  // Its real path comes from FolderRealNames, replaced by the listed folder that matches
  // FCurrentReal when there is one.
  if (FOpt.ExplorerStyle && !FCurrentKey.empty() && !FOverflow) {
    TFile up;
    up.Name = "..\\";
    up.Path = FOpt.CurrentFolder;
    auto real = FolderRealNames.find(up.Path);
    if (real != FolderRealNames.end()) up.RealPath = real->second;
    // Of folders of one ANSI form, the one shown.
    for (size_t i = 0; !FCurrentReal.empty() && i < FolderFullNames.size(); ++i)
      if (FolderFullNames[i] == FCurrentReal) up.RealPath = FolderShownNames[i];
    up.SizeText = up.PackedText = UpDirText;
    const TStoredCase stored{up.Name, up.Path, {}, up.RealPath};
    Push(std::move(up), stored);
  }
  // Folder records, "..\" included, move ahead of the files and keep their relative order.
  std::stable_partition(FileTable.begin(), FileTable.end(), [](const TFile& F) { return IsFolderRecord(F); });
  // The way back up stays the first row, whatever the order.
  auto up = std::find_if(FileTable.begin(), FileTable.end(), [](const TFile& F) { return IsParentRecord(F); });
  if (up != FileTable.end()) std::rotate(FileTable.begin(), up, up + 1);
  SortEntries(SortOrder, FOpt.ExplorerStyle);
  FileCount = int(FileTable.size());
}

namespace {

struct TSortKey {
  std::string Text;
  std::string Text2;
  int64_t Number = 0;
  bool Marker = false;  // folder markers and CAB's "?" order after every number
};

// The leading digits give the value: "75%" gives 75 and "1234" gives 1234. A text with no leading
// digit still gives 0 and true.
bool NumberKey(const std::string& S, int64_t& Value) {
  if (S.empty() || S[0] == 'U' || S[0] == 'S' || S[0] == '?') return false;
  int64_t v = 0;
  for (char c : S) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  Value = v;
  return true;
}

// Sorts FileTable[First, Last) by Code. Codes 1 to 3 use lowered text and sort ascending. Codes 4
// to 7 sort numbers descending, with markers last. The sort is stable, so equal keys keep their
// table order.
void SortRange(size_t First, size_t Last, int Code) {
  if (Last - First < 2) return;
  std::vector<TSortKey> keys(Last - First);
  for (size_t i = First; i < Last; ++i) {
    const TFile& f = FileTable[i];
    TSortKey& k = keys[i - First];
    switch (Code) {
      case 1: k.Text = AnsiLowerCase(f.Name); break;
      case 2:
        k.Text = AnsiLowerCase(f.Path);
        k.Text2 = AnsiLowerCase(f.Name);
        break;
      case 3: k.Text = AnsiLowerCase(ExtractFileExt(f.Name)); break;
      case 4: k.Marker = !NumberKey(f.SizeText, k.Number); break;
      case 5: k.Marker = !NumberKey(f.PackedText, k.Number); break;
      case 6: k.Marker = f.RatioText.empty() || !NumberKey(f.RatioText, k.Number); break;
      // The date goes through uint32_t, so a FileDate with its top bit set sorts as a large value,
      // not as a negative one.
      case 7: k.Number = uint32_t(f.FileDate); break;
    }
  }
  std::vector<size_t> order(keys.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const TSortKey& x = keys[a];
    const TSortKey& y = keys[b];
    switch (Code) {
      case 1:
      case 3: return x.Text < y.Text;
      case 2: return x.Text != y.Text ? x.Text < y.Text : x.Text2 < y.Text2;
      default:
        if (x.Marker != y.Marker) return y.Marker;
        return !x.Marker && x.Number > y.Number;
    }
  });
  // Each row is moved once, into the sorted order, after the indexes have been sorted.
  std::vector<TFile> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back(std::move(FileTable[First + i]));
  std::move(sorted.begin(), sorted.end(), FileTable.begin() + std::ptrdiff_t(First));
}

}  // namespace

// Orders 1 to 7 sort directly, and 10 to 16 use the same codes (order minus 9), reversed: 13 is
// code 4 reversed. 8, 9 and other values leave the table as it is. In the explorer view the folder
// block after "..\" is always sorted by name, and only the files take the chosen order and
// reversal, with markers first once reversed.
void SortEntries(int SortOrder, bool ExplorerStyle) {
  int code = SortOrder;
  if (code == 8 || code < 1 || code > 16 || code == 9) return;
  const bool reverse = code >= 10;
  if (reverse) code -= 9;
  size_t first = 0;
  if (ExplorerStyle) {
    while (first < FileTable.size() && IsFolderRecord(FileTable[first])) ++first;
    SortRange(!FileTable.empty() && IsParentRecord(FileTable[0]) ? 1 : 0, first, 1);
  }
  SortRange(first, FileTable.size(), code);
  if (reverse) std::reverse(FileTable.begin() + std::ptrdiff_t(first), FileTable.end());
}

// Node 0 is the root "\". Each listed folder becomes a child of the node for its parent's UTF-8
// path, which NoteFolders's outermost-first walk lists earlier. A folder whose parent has no node
// is skipped, and so is any child past MaxTreeLevelCount under one node.
std::vector<TFolderNode> BuildFolderTreeModel() {
  std::vector<TFolderNode> tree(1);
  tree[0].Path.assign(1, '\\');
  // By real names: two folders of one ANSI form are two nodes.
  std::unordered_map<std::string, int> byKey;
  byKey.emplace("", 0);
  for (size_t i = 0; i < FolderList.size(); ++i) {
    const std::string& folder = FolderList[i];
    const std::string full = i < FolderFullNames.size() ? FolderFullNames[i] : AnsiToUtf8(folder);
    if (byKey.count(full)) continue;
    std::string parent = ParentFolder(folder), parentFull = ParentFolder(full);
    auto it = byKey.find(parentFull == "\\" ? std::string() : parentFull);
    if (it == byKey.end()) continue;
    const int p = it->second;
    if (tree[size_t(p)].Children.size() >= size_t(MaxTreeLevelCount)) continue;
    TFolderNode n;
    n.Path = folder;
    n.FullPath = full;
    // Text is the last ANSI level without its backslash: "a\b\" under "a\" gives "b". RealText
    // takes the last level of the real form in the same way.
    n.Text = folder.substr(parent == "\\" ? 0 : parent.size());
    if (!n.Text.empty() && n.Text.back() == '\\') n.Text.pop_back();
    if (i < FolderShownNames.size() && !FolderShownNames[i].empty()) {
      n.RealText = FolderShownNames[i];
      n.RealText.pop_back();
      n.RealText.erase(0, n.RealText.rfind('\\') + 1);
    }
    n.Parent = p;
    const int index = int(tree.size());
    tree.push_back(std::move(n));
    tree[size_t(p)].Children.push_back(index);
    byKey.emplace(full, index);
  }
  return tree;
}

// '' or "\" gives the root. With a real path, it is normalised and matched exactly on FullPath;
// otherwise the ANSI path is matched ignoring case. The first match wins, and no match falls back
// to 0, the root.
int FindFolderNode(const std::vector<TFolderNode>& Tree, const std::string& Folder, const std::string& Real) {
  if (Folder.empty() || Folder == "\\") return 0;
  std::string real = Real;
  while (!real.empty() && real.front() == '\\') real.erase(0, 1);
  if (!real.empty() && real.back() != '\\') real += '\\';
  const std::string key = AnsiLowerCase(Folder);
  for (size_t i = 1; i < Tree.size(); ++i)
    if (real.empty() ? AnsiLowerCase(Tree[i].Path) == key : Tree[i].FullPath == real) return int(i);
  return 0;
}
