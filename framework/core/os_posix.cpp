/*
 * Implements the operating-system layer and the file, search, attribute, time and code-page
 * routines of sysutils.h with POSIX calls, and is compiled only when _WIN32 is not defined. Every
 * path goes through OsPath first, so names written with '\' reach the system with '/'. Attributes
 * and DOS date-times are built from stat results by AttrOf and TimeToFileDate and turned back by
 * WritableMode and FileDateToTime. A directory search keeps its open DIR in a TOsFindData shared
 * through TSearchRec::FindHandle, so FindFirst, then FindNext, then FindClose work on one stream
 * of entries. Failures leave their cause in errno, which OsLastError reports.
 */
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <vector>

#include "framework/core/os.h"
#include "framework/core/prompts.h"
#include "framework/core/streams.h"
#include "framework/core/sysutils.h"

namespace {

// Windows-style paths keep working: '\' is read as the separator.
std::string OsPath(const std::string& S) {
  // The copy is changed, not S; every backslash is replaced, also one that is part of a POSIX
  // name.
  std::string R = S;
  for (char& C : R)
    if (C == '\\') C = '/';
  return R;
}

// An empty name fails at once instead of reaching stat.
bool StatOf(const std::string& Name, struct stat& St) { return !Name.empty() && ::stat(OsPath(Name).c_str(), &St) == 0; }

// Exactly one of faDirectory, faArchive or faSysFile is set: anything neither folder nor regular
// file (device, socket, pipe) counts as a system file.
int AttrOf(const struct stat& St, const std::string& Name) {
  int A = 0;
  if (S_ISDIR(St.st_mode))
    A |= faDirectory;
  else if (S_ISREG(St.st_mode))
    A |= faArchive;
  else
    A |= faSysFile;
  // Only the owner's write bit decides read-only; group and other bits are ignored.
  if (!(St.st_mode & S_IWUSR)) A |= faReadOnly;
  // Dot names are hidden, but "." (length 1) and ".." are not.
  if (Name.size() > 1 && Name[0] == '.' && Name != "..") A |= faHidden;
  return A;
}

// Local time as a DOS date-time; -1 outside what DOS can hold (1980..2107).
int TimeToFileDate(time_t T) {
  struct tm Tm;
  if (!localtime_r(&T, &Tm)) return -1;
  int Year = Tm.tm_year + 1900;
  if (Year < 1980 || Year > 2107) return -1;
  // Packs day in bits 0-4, month in 5-8 and years since 1980 in 9-15; for example day 15, month 3
  // and a year 44 past 1980 give 15 + 96 + 22528 = 22639.
  uint32_t Hi = static_cast<uint32_t>(Tm.tm_mday | ((Tm.tm_mon + 1) << 5) | ((Year - 1980) << 9));
  // Seconds are stored halved, so the time keeps two-second steps: 46 seconds become 23, and an
  // odd 47 also becomes 23.
  uint32_t Lo = static_cast<uint32_t>((Tm.tm_sec >> 1) | (Tm.tm_min << 5) | (Tm.tm_hour << 11));
  return static_cast<int>(Hi << 16 | Lo);
}

bool FileDateToTime(int Age, struct timespec& Ts) {
  uint32_t U = static_cast<uint32_t>(Age);
  // Splits the DOS value into its date half (high 16 bits) and time half (low 16 bits), the
  // reverse of TimeToFileDate.
  uint32_t Hi = U >> 16, Lo = U & 0xFFFF;
  TDateTime Check;
  struct tm Tm = {};
  Tm.tm_year = static_cast<int>((Hi >> 9) + 80);
  Tm.tm_mon = static_cast<int>((Hi >> 5) & 15) - 1;
  Tm.tm_mday = static_cast<int>(Hi & 31);
  Tm.tm_hour = static_cast<int>(Lo >> 11);
  Tm.tm_min = static_cast<int>((Lo >> 5) & 63);
  Tm.tm_sec = static_cast<int>((Lo & 31) * 2);
  // -1 lets mktime decide whether daylight saving applies at that local time.
  Tm.tm_isdst = -1;
  // Rejects impossible fields such as month 0, day 31 of a 30-day month or hour 24 before mktime,
  // which would silently carry them into the next field.
  if (!TryEncodeDate(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday, Check) ||
      !TryEncodeTime(Tm.tm_hour, Tm.tm_min, Tm.tm_sec, 0, Check))
    return false;
  time_t T = mktime(&Tm);
  if (T == static_cast<time_t>(-1)) return false;
  Ts.tv_sec = T;
  Ts.tv_nsec = 0;
  return true;
}

// Windows wildcard matching: '*' any run, '?' one character, letters in
// either case; "*.*" matches every name.
char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; }

// Greedy match with one remembered star: on a mismatch the last '*' is made to swallow one more
// name character and matching resumes; for "*.txt" against "a.b.txt" the star first stops at "a",
// fails at "b", then grows to "a.b".
bool MatchPattern(const char* P, const char* N) {
  const char* StarP = nullptr;
  const char* StarN = nullptr;
  while (*N) {
    if (*P == '*') {
      StarP = ++P;
      StarN = N;
    } else if (*P == '?' || (*P && Lower(*P) == Lower(*N))) {
      ++P;
      ++N;
    } else if (StarP) {
      // Restart the pattern right after the star, and the name one character further than last
      // time.
      P = StarP;
      N = ++StarN;
    } else {
      return false;
    }
  }
  while (*P == '*') ++P;
  return *P == 0;
}

const unsigned char OemToAnsiTable[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x50, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0x2B, 0x2B, 0xA6, 0xA6, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
    0x2B, 0x2D, 0x2D, 0x2B, 0x2D, 0x2B, 0xA6, 0xA6, 0x2B, 0x2B, 0x2D, 0x2D, 0xA6, 0x2D, 0x2B, 0x2D,
    0x2D, 0x2D, 0x2D, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0xA6, 0x5F, 0xA6, 0xA6, 0xAF,
    0x61, 0xDF, 0x47, 0x70, 0x53, 0x73, 0xB5, 0x74, 0x46, 0x54, 0x4F, 0x64, 0x38, 0x66, 0x65, 0x6E,
    0x3D, 0xB1, 0x3D, 0x3D, 0x28, 0x29, 0xF7, 0x98, 0xB0, 0xB7, 0xB7, 0x76, 0x6E, 0xB2, 0xA6, 0xA0,
};
const unsigned char AnsiToOemTable[128] = {
    0x3F, 0x3F, 0x2C, 0x9F, 0x2C, 0x2E, 0x2B, 0xD8, 0x5E, 0x25, 0x53, 0x3C, 0x4F, 0x3F, 0x5A, 0x3F,
    0x3F, 0x60, 0x27, 0x22, 0x22, 0x07, 0x2D, 0x2D, 0x7E, 0x54, 0x73, 0x3E, 0x6F, 0x3F, 0x7A, 0x59,
    0xFF, 0xAD, 0x9B, 0x9C, 0x0F, 0x9D, 0xDD, 0x15, 0x22, 0x63, 0xA6, 0xAE, 0xAA, 0x2D, 0x72, 0x5F,
    0xF8, 0xF1, 0xFD, 0x33, 0x27, 0xE6, 0x14, 0xFA, 0x2C, 0x31, 0xA7, 0xAF, 0xAC, 0xAB, 0x5F, 0xA8,
    0x41, 0x41, 0x41, 0x41, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0x44, 0xA5, 0x4F, 0x4F, 0x4F, 0x4F, 0x99, 0x78, 0x4F, 0x55, 0x55, 0x55, 0x9A, 0x59, 0x5F, 0xE1,
    0x85, 0xA0, 0x83, 0x61, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0x64, 0xA4, 0x95, 0xA2, 0x93, 0x6F, 0x94, 0xF6, 0x6F, 0x97, 0xA3, 0x96, 0x81, 0x79, 0x5F, 0x98,
};

// Code page 437 above 127, as Unicode.
const uint16_t OemUnicodeTable[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

// Owns the open directory stream of one search; the destructor closes it, so releasing the last
// shared_ptr in FindHandle ends the search.
struct TOsFindData {
  DIR* Dir = nullptr;
  std::string Folder;
  std::string Pattern;
  ~TOsFindData() {
    if (Dir) closedir(Dir);
  }
};

namespace {

// Reads entries until one matches the pattern and passes the attribute filter, fills F from it and
// returns 0; ENOENT when the directory is exhausted.
int FindMatching(TSearchRec& F) {
  TOsFindData& D = *F.FindHandle;
  while (dirent* E = readdir(D.Dir)) {
    std::string Name = E->d_name;
    if (!MatchPattern(D.Pattern.c_str(), Name.c_str())) continue;
    struct stat St;
    std::string Full = D.Folder + Name;
    // stat follows a symlink; lstat is the fallback so a link whose target is gone is still
    // listed.
    if (::stat(Full.c_str(), &St) != 0 && ::lstat(Full.c_str(), &St) != 0) continue;
    int Attr = AttrOf(St, Name);
    if (Attr & F.ExcludeAttr) continue;
    F.Name = Name;
    F.Attr = Attr;
    // Folders report size 0, as on Windows.
    F.Size = S_ISDIR(St.st_mode) ? 0 : static_cast<int64_t>(St.st_size);
    F.Time = TimeToFileDate(St.st_mtime);
    return 0;
  }
  return ENOENT;
}

}  // namespace

// Returns 0 with F filled on the first match, or an errno value; any earlier search held by F is
// dropped first.
int FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
  constexpr int faSpecial = faHidden | faSysFile | faVolumeID | faDirectory;
  FindClose(F);
  // Hidden, system, volume and folder entries are skipped unless asked for in Attr; for Attr 0
  // only plain files are returned, read-only and archive ones included, as those bits are never
  // excluded.
  F.ExcludeAttr = ~Attr & faSpecial;
  auto D = std::make_shared<TOsFindData>();
  std::string P = OsPath(Path);
  D->Folder = ExtractFilePath(P);
  D->Pattern = ExtractFileName(P);
  // MatchPattern would need a dot for "*.*"; a single "*" lets dotless names match as Windows
  // does.
  if (D->Pattern == "*.*") D->Pattern.assign(1, '*');
  D->Dir = opendir(D->Folder.empty() ? "." : D->Folder.c_str());
  if (!D->Dir) return errno ? errno : ENOENT;
  F.FindHandle = D;
  int R = FindMatching(F);
  // Releases the handle at once when nothing matches, so FindNext then returns ENOENT.
  if (R != 0) FindClose(F);
  return R;
}

int FindNext(TSearchRec& F) {
  if (!F.FindHandle) return ENOENT;
  return FindMatching(F);
}

void FindClose(TSearchRec& F) { F.FindHandle.reset(); }

bool FileExists(const std::string& FileName) {
  struct stat St;
  return StatOf(FileName, St) && !S_ISDIR(St.st_mode);
}

bool DirectoryExists(const std::string& Name) {
  struct stat St;
  return StatOf(Name, St) && S_ISDIR(St.st_mode);
}

bool DeleteFile(const std::string& FileName) { return !FileName.empty() && ::unlink(OsPath(FileName).c_str()) == 0; }

bool RenameFile(const std::string& OldName, const std::string& NewName) {
  // Windows' MoveFile never replaces an existing file.
  struct stat St;
  // lstat so even a dangling symlink at NewName blocks the rename; renaming a name onto itself is
  // let through.
  if (::lstat(OsPath(NewName).c_str(), &St) == 0 && OsPath(OldName) != OsPath(NewName)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(OsPath(OldName).c_str(), OsPath(NewName).c_str()) == 0;
}

bool CreateDir(const std::string& Dir) { return !Dir.empty() && ::mkdir(OsPath(Dir).c_str(), 0777) == 0; }

bool RemoveDir(const std::string& Dir) { return !Dir.empty() && ::rmdir(OsPath(Dir).c_str()) == 0; }

std::string GetCurrentDir() {
  // Starts at PATH_MAX and doubles while getcwd reports ERANGE; any other error gives an empty
  // string.
  std::vector<char> Buf(PATH_MAX);
  while (!::getcwd(Buf.data(), Buf.size())) {
    if (errno != ERANGE) return std::string();
    Buf.resize(Buf.size() * 2);
  }
  return Buf.data();
}

bool SetCurrentDir(const std::string& Dir) { return !Dir.empty() && ::chdir(OsPath(Dir).c_str()) == 0; }

int FileGetAttr(const std::string& FileName) {
  struct stat St;
  if (!StatOf(FileName, St)) return -1;
  // The last name part, without a trailing separator, decides faHidden, so a folder given as
  // "dir\" is judged by "dir".
  return AttrOf(St, ExtractFileName(OsPath(ExcludeTrailingBackslash(FileName))));
}

// Only the read-only bit has a POSIX counterpart.
static mode_t WritableMode(mode_t Mode, int Attr) {
  // Drops the file-type bits so only permission bits reach chmod.
  Mode &= 07777;
  // Setting read-only clears all three write bits, but clearing it restores only the owner's.
  if (Attr & faReadOnly) return Mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  return Mode | S_IWUSR;
}

int FileSetAttr(const std::string& FileName, int Attr) {
  struct stat St;
  if (!StatOf(FileName, St)) return errno;
  return ::chmod(OsPath(FileName).c_str(), WritableMode(St.st_mode, Attr)) == 0 ? 0 : errno;
}

int FileSetAttr(THandle Handle, int Attr) {
  struct stat St;
  if (::fstat(static_cast<int>(Handle), &St) != 0) return errno;
  return ::fchmod(static_cast<int>(Handle), WritableMode(St.st_mode, Attr)) == 0 ? 0 : errno;
}

int FileAge(const std::string& FileName) {
  struct stat St;
  if (!StatOf(FileName, St) || S_ISDIR(St.st_mode)) return -1;
  return TimeToFileDate(St.st_mtime);
}

int FileGetDate(THandle Handle) {
  struct stat St;
  if (::fstat(static_cast<int>(Handle), &St) != 0) return -1;
  return TimeToFileDate(St.st_mtime);
}

int FileSetDate(THandle Handle, int Age) {
  struct timespec Ts[2];
  // UTIME_OMIT keeps the access time; only the modification time in Ts[1] changes.
  Ts[0].tv_sec = 0;
  Ts[0].tv_nsec = UTIME_OMIT;
  // An Age that does not decode to a real date and time is refused with EINVAL before the file is
  // touched.
  if (!FileDateToTime(Age, Ts[1])) return EINVAL;
  return ::futimens(static_cast<int>(Handle), Ts) == 0 ? 0 : errno;
}

int FileSetDateAttr(THandle Handle, int Age, int Attr) {
  const int R = FileSetDate(Handle, Age);
  // Attributes are set only after the date succeeded; the first error code is returned.
  return R ? R : FileSetAttr(Handle, Attr);
}

int FileSetDate(const std::string& FileName, int Age) {
  struct timespec Ts[2];
  Ts[0].tv_sec = 0;
  Ts[0].tv_nsec = UTIME_OMIT;
  if (!FileDateToTime(Age, Ts[1])) return EINVAL;
  return ::utimensat(AT_FDCWD, OsPath(FileName).c_str(), Ts, 0) == 0 ? 0 : errno;
}

int64_t GetFileSize64(const std::string& FileName) {
  struct stat St;
  if (!StatOf(FileName, St) || S_ISDIR(St.st_mode)) return -1;
  return static_cast<int64_t>(St.st_size);
}

std::string ExpandFileName(const std::string& FileName) {
  if (FileName.empty()) return std::string();
  std::string P = OsPath(FileName);
  // A relative name is taken from the current folder; a failing GetCurrentDir leaves it rooted at
  // "/".
  if (P[0] != '/') P = GetCurrentDir() + "/" + P;
  bool Trailing = P.back() == '/';
  std::vector<std::string> Parts;
  size_t I = 0;
  // The loop runs one past the last '/', so the final segment is handled even without a trailing
  // separator.
  while (I <= P.size()) {
    size_t J = P.find('/', I);
    if (J == std::string::npos) J = P.size();
    std::string Seg = P.substr(I, J - I);
    // ".." drops the previous part but never climbs above "/"; for example "a/../b/./c/" under
    // "/home" becomes "/home/b/c/".
    if (Seg == "..") {
      if (!Parts.empty()) Parts.pop_back();
    } else if (!Seg.empty() && Seg != ".") {
      Parts.push_back(Seg);
    }
    I = J + 1;
  }
  std::string R;
  for (const std::string& S : Parts) R += "/" + S;
  // The root alone becomes "/", and a trailing separator in the input is kept.
  if (R.empty() || Trailing) R += "/";
  return R;
}

// ---- Windows-1252 and the OEM pair --------------------------------------

std::string AnsiUpperCase(const std::string& S) {
  std::string R = S;
  for (char& C : R) {
    unsigned char U = static_cast<unsigned char>(C);
    // Byte-wise: ASCII letters and 0xE0..0xFE except 0xF7 move down 0x20, three bytes move down
    // 0x10 and 0xFF maps to 0x9F; the string length never changes.
    if ((U >= 'a' && U <= 'z') || (U >= 0xE0 && U <= 0xFE && U != 0xF7))
      U = static_cast<unsigned char>(U - 0x20);
    else if (U == 0x9A || U == 0x9C || U == 0x9E)
      U = static_cast<unsigned char>(U - 0x10);
    else if (U == 0xFF)
      U = 0x9F;
    C = static_cast<char>(U);
  }
  return R;
}

std::string AnsiLowerCase(const std::string& S) {
  std::string R = S;
  for (char& C : R) {
    unsigned char U = static_cast<unsigned char>(C);
    // Exact reverse of AnsiUpperCase's mapping, byte for byte.
    if ((U >= 'A' && U <= 'Z') || (U >= 0xC0 && U <= 0xDE && U != 0xD7))
      U = static_cast<unsigned char>(U + 0x20);
    else if (U == 0x8A || U == 0x8C || U == 0x8E)
      U = static_cast<unsigned char>(U + 0x10);
    else if (U == 0x9F)
      U = 0xFF;
    C = static_cast<char>(U);
  }
  return R;
}

// Only the listed code-point ranges are lowered; bytes that do not decode as UTF-8 are copied
// unchanged, one at a time.
std::string Utf8LowerCase(const std::string& S) {
  std::string R;
  R.reserve(S.size());
  const auto* P = reinterpret_cast<const unsigned char*>(S.data());
  for (size_t i = 0; i < S.size();) {
    uint32_t C = 0;
    const size_t Len = DecodeUtf8(P + i, S.size() - i, C);
    if (Len == 0) {
      R += S[i++];
      continue;
    }
    // Ranges below 0x400 and 0x410..0x42F shift by 0x20 (0x3A2 excepted); 0x400..0x40F shift by
    // 0x50.
    if ((C >= 'A' && C <= 'Z') || (C >= 0xC0 && C <= 0xDE && C != 0xD7) || (C >= 0x391 && C <= 0x3AB && C != 0x3A2) ||
        (C >= 0x410 && C <= 0x42F))
      C += 0x20;
    else if (C >= 0x400 && C <= 0x40F)
      C += 0x50;
    AppendUtf8(R, C);
    i += Len;
  }
  return R;
}

// Byte order of the lower-cased text; Windows compares linguistically, so
// only letters and digits order the same on both.
int AnsiCompareText(const std::string& S1, const std::string& S2) {
  // The sign of compare is squeezed to -1, 0 or 1.
  int R = AnsiLowerCase(S1).compare(AnsiLowerCase(S2));
  return R < 0 ? -1 : R > 0 ? 1 : 0;
}

std::string OemToAnsi(const std::string& S) {
  std::string R = S;
  for (char& C : R) {
    unsigned char U = static_cast<unsigned char>(C);
    // Bytes below 0x80 pass unchanged; each other byte maps to exactly one table byte, so the
    // length is kept.
    if (U >= 0x80) C = static_cast<char>(OemToAnsiTable[U - 0x80]);
  }
  return R;
}

std::string Utf8ToAnsi(const std::string& S) {
  std::string R;
  const auto* P = reinterpret_cast<const unsigned char*>(S.data());
  const size_t N = S.size();
  for (size_t i = 0; i < N;) {
    uint32_t C = 0;
    const size_t Len = DecodeUtf8(P + i, N - i, C);
    // A code point that Cp1252 cannot hold, or an undecodable byte, becomes '_'; the undecodable
    // case advances by one byte.
    R += Len ? UnicodeToCp1252(C, '_') : '_';
    i += Len ? Len : 1;
  }
  return R;
}

std::string AnsiToUtf8(const std::string& S) {
  std::string R;
  for (const char Ch : S) AppendUtf8(R, Cp1252ToUnicode(static_cast<unsigned char>(Ch)));
  return R;
}

std::string OemToUtf8(const std::string& S) {
  std::string R;
  for (const char Ch : S) {
    const unsigned char U = static_cast<unsigned char>(Ch);
    // Each byte becomes one code point: ASCII as is, the rest through OemUnicodeTable.
    AppendUtf8(R, U < 0x80 ? U : OemUnicodeTable[U - 0x80]);
  }
  return R;
}

// False on invalid UTF-8 or on a code point absent from OemUnicodeTable; Oem then holds only what
// was converted before the failure.
bool Utf8ToOem(const std::string& S, std::string& Oem) {
  Oem.clear();
  const auto* P = reinterpret_cast<const unsigned char*>(S.data());
  const size_t N = S.size();
  for (size_t i = 0; i < N;) {
    uint32_t C = 0;
    const size_t Len = DecodeUtf8(P + i, N - i, C);
    if (!Len) return false;
    i += Len;
    if (C < 0x80) {
      Oem += char(C);
      continue;
    }
    // Linear search; the first matching entry's position gives the OEM byte 0x80 plus that index.
    const uint16_t* At = std::find(std::begin(OemUnicodeTable), std::end(OemUnicodeTable), C);
    if (At == std::end(OemUnicodeTable)) return false;
    Oem += char(0x80 + (At - OemUnicodeTable));
  }
  return true;
}

std::string AnsiToOem(const std::string& S) {
  std::string R = S;
  for (char& C : R) {
    unsigned char U = static_cast<unsigned char>(C);
    if (U >= 0x80) C = static_cast<char>(AnsiToOemTable[U - 0x80]);
  }
  return R;
}

// ---- time ---------------------------------------------------------------

TDateTime Now() {
  struct timespec Ts;
  clock_gettime(CLOCK_REALTIME, &Ts);
  struct tm Tm;
  localtime_r(&Ts.tv_sec, &Tm);
  // A leap second (tm_sec 60) is clamped to 59 so EncodeTime accepts it; nanoseconds are cut to
  // milliseconds.
  return EncodeDate(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday) +
         EncodeTime(Tm.tm_hour, Tm.tm_min, Tm.tm_sec > 59 ? 59 : Tm.tm_sec, static_cast<int>(Ts.tv_nsec / 1000000));
}

uint32_t GetTickCount() {
  struct timespec Ts;
  clock_gettime(CLOCK_MONOTONIC, &Ts);
  // Monotonic milliseconds truncated to 32 bits, so the value wraps about every 49.7 days.
  return static_cast<uint32_t>(static_cast<uint64_t>(Ts.tv_sec) * 1000u + static_cast<uint64_t>(Ts.tv_nsec) / 1000000u);
}

char LocaleDecimalSeparator() {
  const lconv* L = localeconv();
  // Falls back to '.' when the locale gives no separator.
  return L && L->decimal_point && L->decimal_point[0] ? L->decimal_point[0] : '.';
}

int GetTimeZoneBiasMinutes() {
  time_t T = time(nullptr);
  struct tm Tm;
  if (!localtime_r(&T, &Tm)) return 0;
  // tm_gmtoff counts seconds east of UTC; UTC+1 gives 3600, hence -60. 0 when the local time
  // cannot be had.
  return static_cast<int>(-Tm.tm_gmtoff / 60);
}

// ---- os.h ---------------------------------------------------------------

THandle FileOpen(const std::string& FileName, uint32_t Mode) {
  // Mode & 3 picks the access: 0 read, 1 write, 2 both; the share bits above have no effect here.
  static const int Access[3] = {O_RDONLY, O_WRONLY, O_RDWR};
  if ((Mode & 3) > 2 || FileName.empty()) {
    errno = EINVAL;
    return InvalidHandle;
  }
  int Fd;
  // Retried while a signal interrupts open; O_CLOEXEC keeps the handle from child programs.
  do Fd = ::open(OsPath(FileName).c_str(), Access[Mode & 3] | O_CLOEXEC);
  while (Fd < 0 && errno == EINTR);
  if (Fd < 0) return InvalidHandle;
  // Windows refuses to open folders as files; so do we.
  struct stat St;
  if (::fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode)) {
    ::close(Fd);
    errno = EISDIR;
    return InvalidHandle;
  }
  return Fd;
}

THandle FileCreate(const std::string& FileName) {
  if (FileName.empty()) {
    errno = ENOENT;
    return InvalidHandle;
  }
  int Fd;
  // Creates or empties the file; 0666 is further narrowed by the process umask.
  do Fd = ::open(OsPath(FileName).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (Fd < 0 && errno == EINTR);
  return Fd < 0 ? InvalidHandle : Fd;
}

THandle FileCreateNew(const std::string& FileName) {
  if (FileName.empty()) {
    errno = ENOENT;
    return InvalidHandle;
  }
  int Fd;
  // O_EXCL makes the existence check and the creation one step, failing with EEXIST when anything
  // of that name exists.
  do Fd = ::open(OsPath(FileName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  while (Fd < 0 && errno == EINTR);
  return Fd < 0 ? InvalidHandle : Fd;
}

// Keeps reading until Count bytes or end of file; an error after some bytes returns the partial
// count, -1 only when nothing was read.
int32_t FileRead(THandle Handle, void* Buffer, int32_t Count) {
  int32_t Done = 0;
  while (Done < Count) {
    ssize_t N = ::read(static_cast<int>(Handle), static_cast<char*>(Buffer) + Done, static_cast<size_t>(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return Done ? Done : -1;
    if (N == 0) break;
    Done += static_cast<int32_t>(N);
  }
  return Done;
}

int32_t FileWrite(THandle Handle, const void* Buffer, int32_t Count) {
  int32_t Done = 0;
  while (Done < Count) {
    ssize_t N = ::write(static_cast<int>(Handle), static_cast<const char*>(Buffer) + Done, static_cast<size_t>(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin.
    if (N <= 0) return Done ? Done : -1;
    Done += static_cast<int32_t>(N);
  }
  return Done;
}

int64_t FileSeek(THandle Handle, int64_t Offset, int Origin) {
  static const int Whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; the new position or -1 is returned.
  if (Origin < 0 || Origin > 2) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int64_t>(::lseek(static_cast<int>(Handle), static_cast<off_t>(Offset), Whence[Origin]));
}

bool FileTruncate(THandle Handle, int64_t Size) { return ::ftruncate(static_cast<int>(Handle), static_cast<off_t>(Size)) == 0; }

void FileClose(THandle Handle) {
  if (Handle != InvalidHandle) ::close(static_cast<int>(Handle));
}

int OsLastError() { return errno; }

std::string SysErrorMessage(int ErrorCode) { return std::strerror(ErrorCode); }

std::string GetTempDir() {
  const char* T = std::getenv("TMPDIR");
  // TMPDIR when set and not empty, else "/tmp".
  std::string Dir = T && *T ? T : "/tmp";
  return IncludeTrailingBackslash(Dir);
}

bool GetVolumeInfo(const std::string& Root, TVolumeInfo& Info) {
  struct statvfs V;
  if (::statvfs(OsPath(Root).c_str(), &V) != 0) return false;
  Info.Label.clear();
  // f_fsid cut to 32 bits serves as the serial; label and file system stay empty.
  Info.Serial = static_cast<uint32_t>(V.f_fsid);
  Info.MaxComponentLength = static_cast<uint32_t>(V.f_namemax);
  Info.FileSystem.clear();
  return true;
}

int GetDriveTypeOf(const std::string& Root) { return DirectoryExists(Root) ? dtFixed : dtNoRootDir; }

bool GetDiskFree(const std::string& Root, int64_t& FreeBytes, int64_t& TotalBytes) {
  struct statvfs V;
  if (::statvfs(OsPath(Root).c_str(), &V) != 0) return false;
  // f_bavail counts blocks available without privilege, in units of f_frsize.
  FreeBytes = static_cast<int64_t>(V.f_bavail) * static_cast<int64_t>(V.f_frsize);
  TotalBytes = static_cast<int64_t>(V.f_blocks) * static_cast<int64_t>(V.f_frsize);
  return true;
}

// Windows resource modules have no counterpart here; callers see nullptr and read the file
// themselves.
void* LoadDataModule(const std::string&) { return nullptr; }
std::string LoadModuleString(void*, unsigned, int) { return std::string(); }
void FreeDataModule(void*) {}

// Always nullptr, so callers take the path where the library is missing.
void* LoadLibrarySilent(const std::string&) { return nullptr; }
void* GetLibraryProc(void*, const char*) { return nullptr; }
void FreeLibraryModule(void*) {}

bool MoveFileReplace(const std::string& OldName, const std::string& NewName) {
  const std::string From = OsPath(OldName), To = OsPath(NewName);
  if (::rename(From.c_str(), To.c_str()) == 0) return true;
  // Only a cross-device rename falls back to copying; any other error fails with the source
  // untouched.
  if (errno != EXDEV) return false;
  // Another file system: copy beside the target, then rename over it, so
  // the target is never half written.
  std::string Tmp = To + ".XXXXXX";
  // The temporary copy sits beside the target, on its file system, so the final rename is a single
  // replace.
  int Out = ::mkstemp(&Tmp[0]);
  if (Out < 0) return false;
  int In = ::open(From.c_str(), O_RDONLY);
  bool Ok = In >= 0;
  std::vector<char> Buf(1 << 16);
  while (Ok) {
    ssize_t N = ::read(In, Buf.data(), Buf.size());
    if (N == 0) break;
    if (N < 0) {
      if (errno == EINTR) continue;
      Ok = false;
      break;
    }
    for (ssize_t Done = 0; Ok && Done < N;) {
      ssize_t W = ::write(Out, Buf.data() + Done, size_t(N - Done));
      if (W < 0 && errno == EINTR) continue;
      if (W <= 0) Ok = false;
      else Done += W;
    }
  }
  if (In >= 0) ::close(In);
  struct stat St;
  // The copy gets the source's permission bits; fsync before the rename keeps a crash from leaving
  // an empty target.
  if (Ok && ::stat(From.c_str(), &St) == 0) ::fchmod(Out, St.st_mode & 07777);
  Ok = ::fsync(Out) == 0 && Ok;
  Ok = ::close(Out) == 0 && Ok;
  // The source is removed only after the copy replaced the target; on any failure only the
  // temporary file is deleted.
  if (Ok && ::rename(Tmp.c_str(), To.c_str()) == 0) {
    ::unlink(From.c_str());
    return true;
  }
  ::unlink(Tmp.c_str());
  return false;
}

// Names here are passed through as given; UTF-8 and ANSI take the same path.
bool MoveFileReplaceUtf8(const std::string& OldName, const std::string& NewName) {
  return MoveFileReplace(OldName, NewName);
}
bool FileExistsUtf8(const std::string& Name) { return FileExists(Name); }
int FileGetAttrUtf8(const std::string& Name) { return FileGetAttr(Name); }
int FileAgeUtf8(const std::string& Name) { return FileAge(Name); }
int64_t GetFileSize64Utf8(const std::string& Name) { return GetFileSize64(Name); }
bool ForceDirectoriesUtf8(const std::string& Dir) { return ForceDirectories(Dir); }
// Only separators change and ANSI names become UTF-8; case, "." and ".." are left as written.
std::string FileNameKey(const std::string& Name, bool Utf8) { return OsPath(Utf8 ? Name : AnsiToUtf8(Name)); }

// AllowUndo is ignored; true also when the file did not exist in the first place.
bool ShellDeleteFile(const std::string& FileName, bool) { return DeleteFile(FileName) || !FileExists(FileName); }

// Nothing to guard outside Windows; FOldMode is only set to 0.
TErrorModeGuard::TErrorModeGuard() : FOldMode(0) {}
TErrorModeGuard::~TErrorModeGuard() = default;

// With nobody to ask, returns the cautious answer of each button set chosen by the low four bits:
// OK, No, Abort, or Cancel otherwise.
int DefaultPrompt(const std::string&, const std::string&, int Buttons) {
  switch (Buttons & 0x0F) {
    case pbOK:
      return mrOk;
    case pbYesNo:
      return mrNo;
    case pbAbortRetryIgnore:
      return mrAbort;
    default:
      return mrCancel;
  }
}

#endif
