/*
 * Gathers helpers the rest of the program calls: lower-casing and digit grouping, wildcard
 * matching over bytes or over UTF-8 characters, the program's own path and folder, the help
 * viewer, tree deletion and folder sizes, the drive list under the NoDrives policy, and the texts
 * told of unreadable archives. Two optional hooks, AppMessageBoxHandler and ModuleFileNameSource,
 * replace the message dialog and the module's own name when they are set. The messages shown here
 * go through ShowAppMessage. Deletion removes junctions and symbolic links as links and leaves
 * alone names that resolve outside their parent, so the walk does not reach into what links lead
 * to.
 */
#include "app/utils.h"

#include <cctype>
#include <vector>

#include "archive/core/readerformats.h"
#include "framework/core/sysutils.h"
#include "framework/ui/registry.h"
#include "framework/ui/winapi.h"

std::function<int(const std::string&, TMsgDlgType, TMsgDlgButtons)> AppMessageBoxHandler;

std::string LowerCaseStr(const std::string& S) {
  std::string r = S;
  if (!r.empty()) CharLowerBuffA(r.data(), static_cast<DWORD>(r.size()));
  return r;
}

std::string InsertThousandSeparators(const std::string& S) {
  char sep[8] = {};
  std::string separator = ",";
  // The locale's separator is used when the call returns more than 1, a count that includes the
  // terminator, that is a non-empty separator; otherwise it is ",".
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, sizeof sep) > 1) separator = sep;
  std::string r;
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    // A separator goes before each digit that leaves a multiple of three digits to its right:
    // "1234567" becomes "1,234,567".
    if (i > 0 && (n - i) % 3 == 0) r += separator;
    r += S[i];
  }
  return r;
}

namespace {

template <class S>
bool SegmentMatchesAt(const S& Name, size_t Pos, const S& Segment) {
  // A '?' in Segment matches any one character; a segment that would run past Name's end never
  // matches.
  if (Pos + Segment.size() > Name.size()) return false;
  for (size_t k = 0; k < Segment.size(); ++k)
    if (Segment[k] != '?' && Segment[k] != Name[Pos + k]) return false;
  return true;
}

std::string UpperAZ(std::string S) {
  // Only ASCII a-z are folded, so MatchWildcard with IgnoreCase still tells the cases of other
  // letters apart.
  for (char& c : S)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return S;
}

// Name against Mask, both as sequences of characters ('?' is one of them).
template <class S>
bool MatchChars(const S& Name, S Mask) {
  const S two(2, '*');
  // Runs of '*' shrink to one ("a**b" becomes "a*b"), so every segment between two stars is
  // non-empty.
  for (size_t p; (p = Mask.find(two)) != S::npos;) Mask.erase(p, 1);
  if (Mask == S(1, '*')) return true;
  const S& name = Name;
  const S& mask = Mask;
  size_t i = 0, j = 0;
  while (i < name.size() && j < mask.size()) {
    if (name[i] == mask[j] || mask[j] == '?') {
      ++i;
      ++j;
      continue;
    }
    if (mask[j] != '*') return false;
    const size_t next = mask.find('*', j + 1);
    const S segment = mask.substr(j + 1, (next == S::npos ? mask.size() : next) - (j + 1));
    if (next == S::npos) {
      if (segment.empty()) return true;
      // Only the part of the name the walk has not used yet may end in the
      // segment: "a*ab" must not match "ab" by reusing its "a".
      if (segment.size() > name.size() - i) return false;
      // The last segment is matched at the very end of the name: "*.t?t" against "a.txt" checks
      // ".txt" at position 1 and matches.
      return SegmentMatchesAt(name, name.size() - segment.size(), segment);
    }
    // A middle segment is taken at its first place at or after i, which leaves as much of the name
    // as possible for the segments that follow.
    size_t p = i;
    while (p + segment.size() <= name.size() && !SegmentMatchesAt(name, p, segment)) ++p;
    if (p + segment.size() > name.size()) return false;
    i = p + segment.size();
    j = next;
  }
  return i == name.size() && j == mask.size();
}

// The characters of UTF-8 text; a byte that is no UTF-8 stands for itself
// in the range no character takes.
std::u32string Characters(const std::string& Utf8) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(Utf8.data());
  for (size_t i = 0; i < Utf8.size();) {
    uint32_t c = 0;
    const size_t n = DecodeUtf8(p + i, Utf8.size() - i, c);
    // DecodeUtf8 gives the count of bytes it used, 0 for a byte that starts no valid sequence;
    // such a byte b becomes 0xDC00 + b, so 0xE9 becomes 0xDCE9, which only the same raw byte
    // matches.
    if (n == 0) {
      out.push_back(char32_t(0xDC00 + p[i]));
      ++i;
    } else {
      out.push_back(char32_t(c));
      i += n;
    }
  }
  return out;
}

}  // namespace

bool MatchWildcard(const std::string& Name, const std::string& Mask, bool IgnoreCase) {
  return IgnoreCase ? MatchChars(UpperAZ(Name), UpperAZ(Mask)) : MatchChars(Name, Mask);
}

// Both sides are lower-cased as UTF-8 and compared character by character, so '?' stands for one
// whole character: "é" matches "?".
bool MatchWildcardUtf8(const std::string& Name, const std::string& Mask) {
  return MatchChars(Characters(Utf8LowerCase(Name)), Characters(Utf8LowerCase(Mask)));
}

std::function<std::string()> ModuleFileNameSource;

std::string LongPathNameUtf8(const std::string& Path) {
  const std::wstring wide = Widen(Path);
  // The first call asks for the length including the terminator, and the second fills the buffer.
  // A failure, or a result that no longer fits, falls back to Path converted from ANSI to UTF-8.
  DWORD n = Path.empty() ? 0 : GetLongPathNameW(wide.c_str(), nullptr, 0);
  if (n == 0) return AnsiToUtf8(Path);
  std::wstring longName(n, L'\0');
  n = GetLongPathNameW(wide.c_str(), longName.data(), n);
  if (n == 0 || n >= longName.size()) return AnsiToUtf8(Path);
  longName.resize(n);
  return NarrowUtf8(longName.c_str());
}

TShownName ShownPath(const std::string& Path) { return TShownName::FromUtf8(LongPathNameUtf8(Path)); }

std::string LongPathName(const std::string& Path) {
  const std::string real = LongPathNameUtf8(Path);
  // A long name that ANSI cannot spell stays in the short form, which it can.
  return Utf8BeyondAnsi(real).empty() ? Utf8ToAnsi(real) : Path;
}

std::string ProgramFileName() {
  if (ModuleFileNameSource) return LongPathName(ModuleFileNameSource());
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    // GetModuleFileNameA returns the buffer's size when it cut the name short, so the buffer
    // doubles (260, 520, ...) until the name fits with room to spare.
    DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n < buf.size()) return LongPathName(std::string(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

std::string ProgramFolder() { return IncludeTrailingBackslash(ExtractFilePath(ProgramFileName())); }

std::string WindowsFolder() {
  char buf[MAX_PATH + 1] = {};
  UINT n = GetWindowsDirectoryA(buf, MAX_PATH);
  if (n == 0 || n > MAX_PATH) return "C:\\Windows";
  return ExcludeTrailingBackslash(std::string(buf, n));
}

std::string ExpandEnvStrings(const std::string& S) {
  // The first call gives the length needed, terminator included. The expanded text is returned up
  // to its first NUL, and S comes back unchanged when either call fails.
  DWORD n = ExpandEnvironmentStringsA(S.c_str(), nullptr, 0);
  if (n == 0) return S;
  std::vector<char> buf(n + 1);
  DWORD got = ExpandEnvironmentStringsA(S.c_str(), buf.data(), n + 1);
  if (got == 0 || got > n + 1) return S;
  return std::string(buf.data());
}

int ShowAppMessage(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  if (AppMessageBoxHandler) return AppMessageBoxHandler(Text, DlgType, Buttons);
  return MessageDlg(Text, DlgType, Buttons);
}

std::string HelpParameters(const std::string& Topic) {
  std::string params = ProgramFolder() + "MORV.CHM";
  if (!Topic.empty()) params += "::/" + Topic;
  return params;
}

void OpenHelpTopic(const std::string& Topic) {
  const std::string folder = ProgramFolder();
  // Without the file the shell finds no viewer either; say what is missing.
  if (!FileExists(folder + "MORV.CHM")) {
    ShowAppMessage("The help file MORV.CHM is not in " + folder + ".", mtError, mbOK);
    return;
  }
  char viewer[512] = {};
  // FindExecutableA finds the program associated with .chm files in that folder; as with
  // ShellExecuteA, a result of 32 or less means failure.
  HINSTANCE found = FindExecutableA("morv.chm", folder.c_str(), viewer);
  if (reinterpret_cast<INT_PTR>(found) <= 32) {
    ShowAppMessage(
        "Microsoft HTML Help cannot be found on your system.\rPlease visit Quillon's Home page and download this update.",
        mtError, mbOK);
    return;
  }
  const std::string params = HelpParameters(Topic);
  HINSTANCE run = ShellExecuteA(nullptr, "open", viewer, params.c_str(), folder.c_str(), SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(run) <= 32) ShowAppMessage("Error loading HELP.", mtError, mbOK);
}

namespace {

bool IsDriveRoot(const std::string& Folder) {
  return Folder.size() <= 3 && Folder.size() >= 2 && std::isalpha(static_cast<unsigned char>(Folder[0])) &&
         Folder[1] == ':' && (Folder.size() == 2 || Folder[2] == '\\' || Folder[2] == '/');
}

// Where Path really leads, links resolved; empty when the system cannot tell
// (older systems lack the call).
std::string FinalPath(const std::string& Path) {
  using TGetFinalPath = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
  // The call is looked up once per process through GetProcAddress, so the program still starts
  // where kernel32 lacks it.
  static const auto getFinalPath = reinterpret_cast<TGetFinalPath>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
  if (!getFinalPath) return {};
  // Access 0 needs no read right, and FILE_FLAG_BACKUP_SEMANTICS lets folders be opened as well as
  // files.
  HANDLE h = CreateFileA(Path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  char buf[4 * MAX_PATH];
  const DWORD n = getFinalPath(h, buf, sizeof buf, 0);
  CloseHandle(h);
  if (n == 0 || n >= sizeof buf) return {};
  return std::string(buf, n);
}

// A name that some systems show as a plain file or folder although it is a
// link: it really lies elsewhere than in its parent. Such systems would
// delete what it leads to, so it is left alone.
bool LeadsElsewhere(const std::string& Path) {
  const size_t slash = Path.find_last_of("\\/");
  if (slash == std::string::npos) return false;
  // The real path is compared, ignoring case, with the parent's real path plus the name: for
  // "D:\t\x" that resolves to "E:\data" they differ. When either path cannot be resolved, the name
  // counts as in place.
  const std::string real = FinalPath(Path), parent = FinalPath(Path.substr(0, slash + 1));
  if (real.empty() || parent.empty()) return false;
  std::string expected = parent;
  if (expected.back() != '\\') expected += '\\';
  expected += Path.substr(slash + 1);
  return LowerCaseStr(real) != LowerCaseStr(expected);
}

// Removes a junction or symbolic link itself, never what it leads to.
void RemoveLink(const std::string& Path, DWORD Attr) {
  // A folder link is removed with RemoveDirectoryA and a file link with DeleteFileA; neither call
  // enters the target.
  if (Attr & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryA(Path.c_str());
  else DeleteFileA(Path.c_str());
}

void DeleteBelow(const std::string& Folder) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((Folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = Folder + "\\" + name;
    const DWORD attr = fd.dwFileAttributes;
    // Reparse points are removed as links and never entered. Names that lead elsewhere stay, and
    // so do the folders that hold them, since a non-empty folder cannot be removed.
    if (attr & FILE_ATTRIBUTE_REPARSE_POINT) {
      RemoveLink(path, attr);
    } else if (LeadsElsewhere(path)) {
      continue;
    } else if (attr & FILE_ATTRIBUTE_DIRECTORY) {
      DeleteBelow(path);
      // Attributes are reset so that read-only items can be removed; failures are not reported,
      // and the walk goes on.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      RemoveDirectoryA(path.c_str());
    } else {
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

}  // namespace

bool DeleteFolderTree(const std::string& Folder) {
  // Trailing separators are cut, but never below three characters, so "C:\\" becomes "C:\" and is
  // refused as a drive root.
  std::string dir = Folder;
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  if (dir.empty() || IsDriveRoot(dir)) return false;
  dir = LongPathName(dir);
  const DWORD attr = GetFileAttributesA(dir.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // A linked folder loses only its link, and success means the name is gone afterwards.
  if (attr & FILE_ATTRIBUTE_REPARSE_POINT) {
    RemoveLink(dir, attr);
    return GetFileAttributesA(dir.c_str()) == INVALID_FILE_ATTRIBUTES;
  }
  if (LeadsElsewhere(dir)) return false;
  DeleteBelow(dir);
  SetFileAttributesA(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The result tells whether the folder itself was removed, which fails when anything below it
  // stayed.
  return RemoveDirectoryA(dir.c_str()) != 0;
}

int64_t FolderBytes(const std::string& Folder, int Depth) {
  // Nesting deeper than 64 folders counts as 0 bytes; the high and low size halves combine into
  // one 64-bit value.
  if (Depth > 64) return 0;
  int64_t total = 0;
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((IncludeTrailingBackslash(Folder) + "*.*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::string name = f.cFileName;
    if (name == "." || name == "..") continue;
    // Links back up the tree would count without end.
    if (f.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    total += (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                 ? FolderBytes(IncludeTrailingBackslash(Folder) + name, Depth + 1)
                 : (int64_t(f.nFileSizeHigh) << 32) | f.nFileSizeLow;
  } while (FindNextFileA(h, &f));
  FindClose(h);
  return total;
}

uint32_t HiddenDrives() {
  TRegistry reg;
  // NoDrives is a bit mask with bit 0 for A; a missing key or a non-integer value hides nothing.
  if (reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer") &&
      reg.GetDataType("NoDrives") == rdInteger)
    return uint32_t(reg.ReadInteger("NoDrives"));
  return 0;
}

bool DriveHidden(uint32_t Hidden, char Letter) {
  // A mask with its top bit set hides every drive; otherwise a letter is hidden by its own bit, so
  // 0x4 hides C.
  if (int32_t(Hidden) < 0) return true;
  Letter = char(std::tolower(static_cast<unsigned char>(Letter)));
  return Letter >= 'a' && Letter <= 'z' && ((Hidden >> (Letter - 'a')) & 1);
}

std::vector<TListedDrive> ListedDrives(uint32_t Hidden) {
  std::vector<TListedDrive> drives;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    const UINT type = GetDriveTypeA(root.c_str());
    if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN || DriveHidden(Hidden, letter)) continue;
    drives.push_back({letter, root, type});
  }
  return drives;
}

std::string ArchiveKindOf(const std::string& Name) {
  const TReaderFormat* format = FindReaderFormat(AnsiLowerCase(ExtractFileExt(Name)));
  return format ? format->Kind : "";
}

std::string UnreadableArchiveText(const std::string& Name) {
  const std::string kind = ArchiveKindOf(Name);
  if (kind.empty())
    return "Quillon cannot open this file. It does not appear to be a Zip file.\r\rIf it is a self-extracting file "
           "it is either not in the standard Zip file format or it s a corrupt.\r\rIf you are trying to open a "
           "spannning disk, please open last archive of that set.";
  return "Quillon cannot open this file. It does not appear to be a readable " + kind +
         " archive: it is damaged, cut short or of another type.";
}

std::string UnreadableZipText(const std::string& Reason) {
  // Trailing dots, blanks and line ends are cut so that exactly one dot follows: "Bad CRC.\r\n"
  // gives "Bad CRC.".
  std::string why = Reason;
  while (!why.empty() && (why.back() == '.' || why.back() == '\n' || why.back() == '\r' || why.back() == ' '))
    why.pop_back();
  return why + ".\r\rThe file may be damaged or cut short (a download or copy that did not complete).";
}
