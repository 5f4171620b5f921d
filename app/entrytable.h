// The entry table of the open archive: one TFile per row of the entry list,
// the totals, the folders met while listing, and the Explorer-style fill that
// shows one folder level at a time. Nothing here touches the disk or a
// window; entry names are only ever shown, never used as paths.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct TArcEntryInfo;

constexpr int MaxFileCount = 50000;
constexpr int MaxFolderCount = 10000;
constexpr int MaxTreeLevelCount = 500;

struct TFile {
  std::string Name;      // file part; a folder record ends with "\"; "..\" is the parent
  int32_t FileDate = 0;  // DOS form, time in the low word
  std::string SizeText;  // decimal, "SUB-DIR" or "UP---DIR"
  std::string PackedText;
  std::string RatioText;
  std::string Path;  // folder part with trailing "\", '' at the root
  uint8_t Encrypted = 0;
  int32_t IconIndex = 0;
  uint8_t Selected = 0;
  uint8_t IconResolved = 0;
  std::string VolumeName;
  // Name and Path in UTF-8 when the entry's stored name lost characters in
  // its ANSI form, else empty: what the list shows. The ANSI forms stay what
  // the operations select entries by.
  std::string RealName;
  std::string RealPath;
  // The whole stored name in its real characters (UTF-8, "\" separators),
  // never down-cased: what the engines are told to act on for this row. A
  // folder record's ends with "\" and takes everything below it.
  std::string FullName;
};

// Row r of the entry list shows FileTable[r]; FileCount == FileTable.size().
extern std::vector<TFile> FileTable;
extern int FileCount;

// Every folder path met while listing (trailing "\"), each with its prefixes.
extern std::vector<std::string> FolderList;
extern int FolderCount;
// The UTF-8 form of each FolderList path whose characters the ANSI form lost.
extern std::unordered_map<std::string, std::string> FolderRealNames;
// Beside each FolderList path: its real name as stored (UTF-8, never
// down-cased), which tells folders of one ANSI form apart, and its real
// name as shown ('' when the ANSI form holds it).
extern std::vector<std::string> FolderFullNames;
extern std::vector<std::string> FolderShownNames;

// No archive open: its name, type and current folder, and the entry and
// folder tables, all empty.
void ClearOpenArchive();

extern int64_t TotalPacked;
extern int64_t TotalUnpacked;
// An entry's size is not known: TotalUnpacked leaves it out.
extern bool SomeUnpackedUnknown;
extern int ArchiveFileCount;
extern int SubFolderEntryCount;
extern std::string TotalUnpackedKB;
extern std::string TotalPackedKB;
extern int TotalRatio;

// "95%", "00%", "100%": two digits and "%" or "100%".
std::string RatioText(int64_t Packed, int64_t Unpacked);
// Round(Bytes / 1024), a half to the even neighbour.
int64_t RoundKB(int64_t Bytes);
bool IsFolderRecord(const TFile& F);
bool IsParentRecord(const TFile& F);

struct TFillOptions {
  bool ExplorerStyle = false;
  std::string CurrentFolder = "\\";  // "\" or "a\b\"
  // CurrentFolder in its real characters as a folder record named it
  // (FullName): the folder view then shows that folder alone, not every
  // folder of its ANSI form. '' goes by CurrentFolder, case ignored.
  std::string CurrentReal;
  bool DownCase = true;
  bool Cab = false;  // packed sizes and ratios are unknown ("?")
};

// One fill of the table: construct (which empties the table and the totals),
// add the archive's entries in order, then Finish. An Add returns false once
// the archive has more entries than the table holds (MaxFileCount, whatever
// the style); the fill should stop then and report Overflow().
// Whether the fill takes the lister's entry E as one of the archive's entries
// (a folder is none): what the bound counts.
bool ListerEntryCounts(const TArcEntryInfo& E);

class TEntryFill {
 public:
  explicit TEntryFill(const TFillOptions& Options);

  // A Zip central-directory entry ("\" or "/" separators); RealName its
  // UTF-8 form when the ANSI StoredName lost characters.
  bool AddZipEntry(const std::string& StoredName, int64_t Packed, int64_t Unpacked, uint32_t DosDateTime,
                   bool Encrypted, const std::string& RealName = {});
  // The lister's current entry during OnRead; UnpackedUnknown when the
  // archive does not tell its size truly (shown as "?", as its ratio).
  bool AddListerEntry(const TArcEntryInfo& E, bool UnpackedUnknown = false);
  // The parent record first, folder records next; then the sort of SortOrder.
  void Finish(int SortOrder);

  bool Overflow() const { return FOverflow; }
  int FoldersDropped() const { return FFoldersDropped; }

 private:
  // Stored and Real are the whole name in ANSI and, when it lost
  // characters, in UTF-8 ("\" or "/" separators); with RootSlash a folder
  // part of just "\" is the root.
  bool AddStored(std::string Stored, std::string Real, int64_t Packed, int64_t Unpacked, int32_t DosDate,
                 bool Encrypted, const std::string& Volume, bool RootSlash);
  // Full is the whole real name; FullPath its folder part as Path is cut
  // (no leading "\" in the folder view), Lead what was cut from it. An
  // Unpacked below 0 is a size not known.
  bool AddEntry(std::string Name, std::string Path, std::string RealName, std::string RealPath,
                const std::string& Full, const std::string& FullPath, const std::string& Lead, int64_t Packed,
                int64_t Unpacked, int32_t DosDate, bool Encrypted, const std::string& Volume);
  // A row's Name, Path, RealName and RealPath before lower-casing.
  struct TStoredCase {
    std::string Name, Path, RealName, RealPath;
  };
  void Push(TFile&& F, const TStoredCase& Stored);
  void KeepCaseOfTwins(size_t Row, const TStoredCase& Stored);
  void NoteFolders(const std::string& Path, const std::string& RealPath, const std::string& FullPath);
  TFillOptions FOpt;
  std::string FCurrentKey;  // lower-cased CurrentFolder, '' for the root
  std::string FCurrentReal;  // CurrentReal with its trailing "\", '' when none
  std::unordered_set<std::string> FFolderKeys;
  std::unordered_set<std::string> FFolderRecordKeys;
  std::string FLastNotedKey;
  // With DownCase: each row's stored case, and the first row of each shown
  // name.
  std::vector<TStoredCase> FStoredCase;
  std::unordered_map<std::string, size_t> FByShownName;
  bool FOverflow = false;
  int FFoldersDropped = 0;
};

// Sorts FileTable by a sort code (1-7, 10-16; 8 and others leave the order).
// With ExplorerStyle the leading folder records stay in front, by name.
void SortEntries(int SortOrder, bool ExplorerStyle);

// The folder tree of FolderList: node 0 is the root (Path "\"); every other
// node's Path is its folder with trailing "\" and Text its last component.
// At most MaxTreeLevelCount children per node.
struct TFolderNode {
  std::string Text;
  std::string RealText;  // Text in UTF-8 when it lost characters, else empty
  std::string Path;
  std::string FullPath;  // the folder's real name as stored, "" for the root
  int Parent = -1;
  std::vector<int> Children;
};
std::vector<TFolderNode> BuildFolderTreeModel();
// The node whose Path equals Folder (ignoring case), or when Real is given,
// whose FullPath is Real; 0 for "\" or none.
int FindFolderNode(const std::vector<TFolderNode>& Tree, const std::string& Folder, const std::string& Real = {});

// "a\b\" -> "a\"; "a\" -> "\"; "\" stays.
std::string ParentFolder(const std::string& Folder);
