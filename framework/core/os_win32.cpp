/*
 * Provides the Windows side of the portable file, string, time and module functions as thin
 * wrappers over Win32 ANSI and wide calls. System results are turned into the caller's
 * conventions: -1 for a missing file or time, 0 or a system error code for set operations, and
 * InvalidHandle for a failed open. File times cross the interface as packed local DOS date-times,
 * converted by FileTimeToDos and DosToFileTime. A directory search keeps its system handle in a
 * TOsFindData shared through TSearchRec, so FindFirst must come before FindNext, and FindClose or
 * dropping the record ends it. The Utf8 variants decode names to UTF-16 for the wide calls, while
 * the plain ones pass bytes in the ANSI code page.
 */
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "framework/core/os.h"
#include "framework/core/prompts.h"
#include "framework/core/streams.h"
#include "framework/core/sysutils.h"

namespace {

// Casts the portable handle back to the Win32 type; FileOpen and FileSetDate cast the other way,
// so THandle must hold a HANDLE unchanged.
HANDLE H(THandle Handle) { return reinterpret_cast<HANDLE>(Handle); }

// Two-pass conversion: the first call with no buffer returns the count of UTF-16 units needed, and
// the second fills a string of exactly that size. A count of zero or less (empty input or failure)
// yields an empty string, which CodePageToUtf8 and Utf8LowerCase take as a sign to keep the input.
std::wstring WideOf(const std::string& S, UINT CodePage) {
  const int N = MultiByteToWideChar(CodePage, 0, S.data(), int(S.size()), nullptr, 0);
  std::wstring W(size_t(N > 0 ? N : 0), L'\0');
  if (N > 0) MultiByteToWideChar(CodePage, 0, S.data(), int(S.size()), W.data(), N);
  return W;
}

// Same two-pass pattern back to UTF-8, writing straight into the string's buffer.
std::string Utf8OfWide(const std::wstring& W) {
  const int M = WideCharToMultiByte(CP_UTF8, 0, W.data(), int(W.size()), nullptr, 0, nullptr, nullptr);
  std::string R(size_t(M > 0 ? M : 0), '\0');
  if (M > 0) WideCharToMultiByte(CP_UTF8, 0, W.data(), int(W.size()), R.data(), M, nullptr, nullptr);
  return R;
}

// Local DOS date-time, as Delphi reads it: through the current time-zone bias.
int FileTimeToDos(const FILETIME& Ft) {
  FILETIME Local;
  WORD Date, Time;
  if (!FileTimeToLocalFileTime(&Ft, &Local) || !FileTimeToDosDateTime(&Local, &Date, &Time)) return -1;
  // Date goes in the high 16 bits and time in the low. -1 marks a failed conversion, such as a
  // time the DOS format cannot hold.
  return static_cast<int>(static_cast<uint32_t>(Date) << 16 | Time);
}

bool DosToFileTime(int Age, FILETIME& Ft) {
  uint32_t U = static_cast<uint32_t>(Age);
  TDateTime Check;
  // The high word holds year minus 1980 in bits 9 to 15, month in bits 5 to 8 and day in bits 0 to
  // 4. The low word holds hours in bits 11 to 15, minutes in bits 5 to 10 and seconds halved in
  // bits 0 to 4. For example, low word 0x6000 is hour 24576>>11 = 12, minute 0, second 0. A
  // seconds field of 31 gives 62, which TryEncodeTime refuses.
  uint32_t Hi = U >> 16, Lo = U & 0xFFFF;
  // DosDateTimeToFileTime accepts some impossible values; refuse them first.
  if (!TryEncodeDate(static_cast<int>((Hi >> 9) + 1980), static_cast<int>((Hi >> 5) & 15), static_cast<int>(Hi & 31), Check) ||
      !TryEncodeTime(static_cast<int>(Lo >> 11), static_cast<int>((Lo >> 5) & 63), static_cast<int>((Lo & 31) * 2), 0, Check))
    return false;
  // Decoded as local time, then shifted to UTC, mirroring the local step in FileTimeToDos; false
  // if either system step fails.
  FILETIME Local;
  return DosDateTimeToFileTime(static_cast<WORD>(Hi), static_cast<WORD>(Lo), &Local) && LocalFileTimeToFileTime(&Local, &Ft);
}

// An empty name fails before the system call.
bool AttributeData(const std::string& Name, WIN32_FILE_ATTRIBUTE_DATA& Data) {
  return !Name.empty() && GetFileAttributesExA(Name.c_str(), GetFileExInfoStandard, &Data);
}

}  // namespace

// Owns one search handle and the entry last read. The destructor closes the handle when the last
// shared owner lets go, so FindClose only has to reset the pointer.
struct TOsFindData {
  // INVALID_HANDLE_VALUE marks no open search, so a record whose FindFirstFileA failed closes
  // nothing.
  HANDLE Handle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA Data;
  ~TOsFindData() {
    if (Handle != INVALID_HANDLE_VALUE) ::FindClose(Handle);
  }
};

namespace {

// Skips entries the filter excludes, starting with the one in D.Data.
int FindMatching(TSearchRec& F) {
  TOsFindData& D = *F.FindHandle;
  // ExcludeAttr holds the special bits the caller did not ask for, and an entry carrying any of
  // them is skipped. When the search runs out, the system error (normally ERROR_NO_MORE_FILES) is
  // returned and F keeps its previous fields.
  while (D.Data.dwFileAttributes & static_cast<DWORD>(F.ExcludeAttr)) {
    if (!FindNextFileA(D.Handle, &D.Data)) return static_cast<int>(GetLastError());
  }
  F.Name = D.Data.cFileName;
  F.Attr = static_cast<int>(D.Data.dwFileAttributes);
  // Joins the two 32-bit halves; high 1 and low 0 give 4294967296.
  F.Size = static_cast<int64_t>(static_cast<uint64_t>(D.Data.nFileSizeHigh) << 32 | D.Data.nFileSizeLow);
  F.Time = FileTimeToDos(D.Data.ftLastWriteTime);
  return 0;
}

}  // namespace

int FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
  // Only these four bits can exclude an entry. A file with none of them always matches, whatever
  // Attr holds.
  constexpr int faSpecial = faHidden | faSysFile | faVolumeID | faDirectory;
  // Drops any search F still holds, so a reused record does not keep an old handle open.
  FindClose(F);
  // Each special bit missing from Attr is excluded. With Attr = faDirectory, hidden, system and
  // volume-ID entries are skipped but folders pass; with Attr 0 only entries with none of the four
  // bits match.
  F.ExcludeAttr = ~Attr & faSpecial;
  auto D = std::make_shared<TOsFindData>();
  D->Handle = FindFirstFileA(Path.c_str(), &D->Data);
  // F.FindHandle was cleared above, so on failure F holds no search and D's destructor closes
  // nothing.
  if (D->Handle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  F.FindHandle = D;
  int R = FindMatching(F);
  // When no entry passes the filter, the search is dropped at once, so a later FindNext reports
  // ERROR_NO_MORE_FILES.
  if (R != 0) FindClose(F);
  return R;
}

int FindNext(TSearchRec& F) {
  // After FindClose or a failed FindFirst there is no handle, so the end-of-search code comes back
  // without a system call.
  if (!F.FindHandle) return ERROR_NO_MORE_FILES;
  // Moves past the current entry first, because FindMatching starts its test with the entry
  // already loaded. A failure here leaves the handle open until FindClose or the record goes away.
  if (!FindNextFileA(F.FindHandle->Handle, &F.FindHandle->Data)) return static_cast<int>(GetLastError());
  return FindMatching(F);
}

void FindClose(TSearchRec& F) { F.FindHandle.reset(); }

bool FileExists(const std::string& FileName) {
  // An empty name counts as missing without a system call, and folders do not count as files.
  DWORD A = FileName.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(FileName.c_str());
  return A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& Name) {
  DWORD A = Name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(Name.c_str());
  return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFile(const std::string& FileName) { return ::DeleteFileA(FileName.c_str()) != 0; }

bool RenameFile(const std::string& OldName, const std::string& NewName) {
  return MoveFileA(OldName.c_str(), NewName.c_str()) != 0;
}

bool CreateDir(const std::string& Dir) { return CreateDirectoryA(Dir.c_str(), nullptr) != 0; }

bool RemoveDir(const std::string& Dir) { return RemoveDirectoryA(Dir.c_str()) != 0; }

std::string GetCurrentDir() {
  // Asking with a zero buffer returns the size needed, including the terminating null.
  DWORD N = GetCurrentDirectoryA(0, nullptr);
  if (N == 0) return std::string();
  std::vector<char> Buf(N + 1);
  N = GetCurrentDirectoryA(static_cast<DWORD>(Buf.size()), Buf.data());
  // The second call returns the length without the null. If the directory grew between the two
  // calls, the returned size no longer fits and an empty string comes back.
  return std::string(Buf.data(), N < Buf.size() ? N : 0);
}

bool SetCurrentDir(const std::string& Dir) { return SetCurrentDirectoryA(Dir.c_str()) != 0; }

int FileGetAttr(const std::string& FileName) {
  DWORD A = FileName.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(FileName.c_str());
  // -1 stands for a missing or unreadable name; otherwise the raw attribute bits are returned.
  return A == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int>(A);
}

int FileSetAttr(const std::string& FileName, int Attr) {
  // Returns 0 or the system error code rather than a bool.
  return SetFileAttributesA(FileName.c_str(), static_cast<DWORD>(Attr)) ? 0 : static_cast<int>(GetLastError());
}

namespace {

// The call exists from Vista on; its record is spelled out because the
// headers hide it for older targets. Zero times are left as they are; zero
// attributes would mean "unchanged", so plain NORMAL stands for none.
int SetBasicInfo(THandle Handle, const FILETIME* Written, int Attr) {
  struct TBasicInfo {
    LARGE_INTEGER CreationTime, LastAccessTime, LastWriteTime, ChangeTime;
    DWORD FileAttributes;
  };
  using TSetInfo = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
  // The lookup runs once, on the first call, through a function-local static; every later call
  // reuses the same pointer, even if it is null.
  static const auto SetInfo = reinterpret_cast<TSetInfo>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
  if (!SetInfo) return ERROR_CALL_NOT_IMPLEMENTED;
  TBasicInfo Info{};
  if (Written) {
    Info.LastWriteTime.LowPart = Written->dwLowDateTime;
    // FILETIME and LARGE_INTEGER both count 100-nanosecond ticks, so the halves copy straight
    // across.
    Info.LastWriteTime.HighPart = static_cast<LONG>(Written->dwHighDateTime);
  }
  Info.FileAttributes = Attr ? static_cast<DWORD>(Attr) : FILE_ATTRIBUTE_NORMAL;
  // Value of FileBasicInfo in FILE_INFO_BY_HANDLE_CLASS, matching the TBasicInfo layout above.
  constexpr int kFileBasicInfo = 0;
  return SetInfo(H(Handle), kFileBasicInfo, &Info, sizeof Info) ? 0 : static_cast<int>(GetLastError());
}

}  // namespace

// With no time given, every time field stays zero, so only the attributes change.
int FileSetAttr(THandle Handle, int Attr) { return SetBasicInfo(Handle, nullptr, Attr); }

int FileSetDateAttr(THandle Handle, int Age, int Attr) {
  FILETIME Ft;
  // A packed value that is not a real date or time is refused before the handle is touched. Time
  // and attributes are then written in one call.
  if (!DosToFileTime(Age, Ft)) return ERROR_INVALID_PARAMETER;
  return SetBasicInfo(Handle, &Ft, Attr);
}

int FileAge(const std::string& FileName) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  // Folders give -1 just as a missing name does, so only files have an age.
  if (!AttributeData(FileName, Data) || (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  return FileTimeToDos(Data.ftLastWriteTime);
}

int FileGetDate(THandle Handle) {
  FILETIME Ft;
  // Only the last-write time is read; the null pointers skip creation and access times.
  if (!GetFileTime(H(Handle), nullptr, nullptr, &Ft)) return -1;
  return FileTimeToDos(Ft);
}

int FileSetDate(THandle Handle, int Age) {
  FILETIME Ft;
  if (!DosToFileTime(Age, Ft)) return ERROR_INVALID_PARAMETER;
  // The null pointers leave creation and access times as they are.
  return SetFileTime(H(Handle), nullptr, nullptr, &Ft) ? 0 : static_cast<int>(GetLastError());
}

int FileSetDate(const std::string& FileName, int Age) {
  // Asks only for attribute-write access and shares read and write, so a file others have open can
  // still be stamped. Backup semantics also lets a folder be opened.
  HANDLE F = CreateFileA(FileName.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (F == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  int R = FileSetDate(reinterpret_cast<THandle>(F), Age);
  // The handle is closed on every path once opened, and the inner result is passed on.
  CloseHandle(F);
  return R;
}

int64_t GetFileSize64(const std::string& FileName) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (!AttributeData(FileName, Data) || (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  return static_cast<int64_t>(static_cast<uint64_t>(Data.nFileSizeHigh) << 32 | Data.nFileSizeLow);
}

std::string ExpandFileName(const std::string& FileName) {
  if (FileName.empty()) return std::string();
  char* Part;
  // The first call returns the size needed, including the null. Any failure, or a size that
  // changed between calls, returns the name unchanged rather than empty.
  DWORD N = GetFullPathNameA(FileName.c_str(), 0, nullptr, &Part);
  if (N == 0) return FileName;
  std::vector<char> Buf(N + 1);
  N = GetFullPathNameA(FileName.c_str(), static_cast<DWORD>(Buf.size()), Buf.data(), &Part);
  return N && N < Buf.size() ? std::string(Buf.data(), N) : FileName;
}

std::string AnsiUpperCase(const std::string& S) {
  std::string R = S;
  // Converts in place on the copy using the system's ANSI case rules; the empty check avoids a
  // zero-length call.
  if (!R.empty()) CharUpperBuffA(R.data(), static_cast<DWORD>(R.size()));
  return R;
}

std::string AnsiLowerCase(const std::string& S) {
  std::string R = S;
  if (!R.empty()) CharLowerBuffA(R.data(), static_cast<DWORD>(R.size()));
  return R;
}

std::string Utf8LowerCase(const std::string& S) {
  // Lower-casing runs on UTF-16 so non-ASCII letters change as well. If decoding yields nothing, S
  // comes back untouched.
  std::wstring W = WideOf(S, CP_UTF8);
  if (W.empty()) return S;
  CharLowerBuffW(W.data(), DWORD(W.size()));
  return Utf8OfWide(W);
}

int AnsiCompareText(const std::string& S1, const std::string& S2) {
  // CompareStringA returns 1, 2 or 3 for less, equal or greater, so subtracting CSTR_EQUAL gives
  // -1, 0 or 1. A failed call returns 0, which becomes -2.
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, S1.data(), static_cast<int>(S1.size()), S2.data(),
                        static_cast<int>(S2.size())) - CSTR_EQUAL;
}

std::string OemToAnsi(const std::string& S) {
  std::string R = S;
  // Converts S into R, which already has S's length.
  if (!R.empty()) OemToCharBuffA(S.data(), R.data(), static_cast<DWORD>(S.size()));
  return R;
}

std::string AnsiToOem(const std::string& S) {
  std::string R = S;
  if (!R.empty()) CharToOemBuffA(S.data(), R.data(), static_cast<DWORD>(S.size()));
  return R;
}

std::string Utf8ToAnsi(const std::string& S) {
  if (S.empty()) return S;
  int N = MultiByteToWideChar(CP_UTF8, 0, S.data(), int(S.size()), nullptr, 0);
  // When the UTF-8 cannot be decoded at all, each input byte becomes an underscore, so the length
  // is kept.
  if (N <= 0) return std::string(S.size(), '_');
  std::vector<wchar_t> W(static_cast<size_t>(N));
  MultiByteToWideChar(CP_UTF8, 0, S.data(), int(S.size()), W.data(), N);
  // Malformed input became U+FFFD above, which has no ANSI form either.
  int M = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, W.data(), N, nullptr, 0, "_", nullptr);
  std::string R(size_t(M > 0 ? M : 0), '\0');
  if (M > 0) WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, W.data(), N, R.data(), M, "_", nullptr);
  return R;
}

namespace {

std::string CodePageToUtf8(UINT CodePage, const std::string& S) {
  const std::wstring W = WideOf(S, CodePage);
  // If nothing decodes (empty or failed input), S is returned as given.
  return W.empty() ? S : Utf8OfWide(W);
}

}  // namespace

std::string AnsiToUtf8(const std::string& S) { return CodePageToUtf8(CP_ACP, S); }

std::string OemToUtf8(const std::string& S) { return CodePageToUtf8(CP_OEMCP, S); }

// True only when every character has an exact OEM form and the result decodes back to S. Oem is
// cleared first, so an empty S gives an empty Oem and true.
bool Utf8ToOem(const std::string& S, std::string& Oem) {
  Oem.clear();
  if (S.empty()) return true;
  // Malformed UTF-8 becomes U+FFFD, which no OEM code page holds.
  const std::wstring W = WideOf(S, CP_UTF8);
  BOOL Lost = FALSE;
  const int M = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, W.data(), int(W.size()), nullptr, 0, nullptr, &Lost);
  // Lost reports that the default character was used; a false return here leaves Oem empty.
  if (M <= 0 || Lost) return false;
  Oem.resize(size_t(M));
  WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, W.data(), int(W.size()), Oem.data(), M, nullptr, &Lost);
  // A character the code page writes as one of another's (no best fit is
  // not every code page's promise) does not come back as itself.
  return !Lost && OemToUtf8(Oem) == S;
}

TDateTime Now() {
  SYSTEMTIME St;
  GetLocalTime(&St);
  // Adds the encoded date and time of day into one TDateTime in local time, milliseconds included.
  return EncodeDate(St.wYear, St.wMonth, St.wDay) + EncodeTime(St.wHour, St.wMinute, St.wSecond, St.wMilliseconds);
}

char LocaleDecimalSeparator() {
  char Buf[8] = {};
  // GetLocaleInfoA counts the terminating null, so a result above 1 means at least one character
  // was written. Only the first byte is returned, and '.' is used when the call gives nothing.
  return GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL, Buf, sizeof Buf) > 1 ? Buf[0] : '.';
}

int GetTimeZoneBiasMinutes() {
  TIME_ZONE_INFORMATION Tz;
  // Bias is in minutes, with UTC equal to local time plus bias; Bias -60 with DaylightBias -60
  // gives -120 while daylight time is in force. A failed call gives 0.
  switch (GetTimeZoneInformation(&Tz)) {
    case TIME_ZONE_ID_STANDARD:
      return static_cast<int>(Tz.Bias + Tz.StandardBias);
    case TIME_ZONE_ID_DAYLIGHT:
      return static_cast<int>(Tz.Bias + Tz.DaylightBias);
    case TIME_ZONE_ID_UNKNOWN:
      return static_cast<int>(Tz.Bias);
    default:
      return 0;
  }
}

// ---- os.h ---------------------------------------------------------------

THandle FileOpen(const std::string& FileName, uint32_t Mode) {
  // The low two bits of Mode pick access: 0 read, 1 write, 2 both. Bits 4 to 7 pick the sharing
  // entry. Mode 0x22, for example, gives read and write access with FILE_SHARE_READ.
  static const DWORD Access[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  // fmShareCompat opens exclusively, as Delphi's table has it.
  static const DWORD Share[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
  // Out-of-range values are refused before either table is indexed, and the error is set so
  // OsLastError reports it.
  if ((Mode & 3) > 2 || ((Mode & 0xF0) >> 4) > 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return InvalidHandle;
  }
  // OPEN_EXISTING only opens; a missing file fails instead of being created.
  HANDLE F = CreateFileA(FileName.c_str(), Access[Mode & 3], Share[(Mode & 0xF0) >> 4], nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return F == INVALID_HANDLE_VALUE ? InvalidHandle : reinterpret_cast<THandle>(F);
}

THandle FileCreate(const std::string& FileName) {
  // CREATE_ALWAYS empties an existing file, and share mode 0 keeps others out while it is open.
  HANDLE F = CreateFileA(FileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return F == INVALID_HANDLE_VALUE ? InvalidHandle : reinterpret_cast<THandle>(F);
}

THandle FileCreateNew(const std::string& FileName) {
  // CREATE_NEW fails when the name already exists, so success means the file is new.
  HANDLE F = CreateFileA(FileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return F == INVALID_HANDLE_VALUE ? InvalidHandle : reinterpret_cast<THandle>(F);
}

int32_t FileRead(THandle Handle, void* Buffer, int32_t Count) {
  DWORD N;
  // A negative count is refused before the cast to DWORD would make it huge. Returns the bytes
  // read, which may be fewer than Count, with 0 at end of file.
  if (Count < 0 || !ReadFile(H(Handle), Buffer, static_cast<DWORD>(Count), &N, nullptr)) return -1;
  return static_cast<int32_t>(N);
}

int32_t FileWrite(THandle Handle, const void* Buffer, int32_t Count) {
  DWORD N;
  // Same count check as FileRead; returns the bytes written.
  if (Count < 0 || !WriteFile(H(Handle), Buffer, static_cast<DWORD>(Count), &N, nullptr)) return -1;
  return static_cast<int32_t>(N);
}

int64_t FileSeek(THandle Handle, int64_t Offset, int Origin) {
  LARGE_INTEGER Distance, NewPos;
  Distance.QuadPart = Offset;
  // Origins 0, 1 and 2 equal FILE_BEGIN, FILE_CURRENT and FILE_END and are passed straight
  // through; anything else is refused. Returns the new absolute position.
  if (Origin < 0 || Origin > 2 || !SetFilePointerEx(H(Handle), Distance, &NewPos, static_cast<DWORD>(Origin))) return -1;
  return NewPos.QuadPart;
}

bool FileTruncate(THandle Handle, int64_t Size) {
  // Sets the end by moving to Size, then puts the pointer back where it was; a Size past the end
  // makes the file longer.
  int64_t Pos = FileSeek(Handle, 0, FILE_CURRENT);
  if (Pos < 0 || FileSeek(Handle, Size, FILE_BEGIN) < 0) return false;
  bool Ok = SetEndOfFile(H(Handle)) != 0;
  // Kept across the restoring seek so OsLastError still reports why SetEndOfFile failed.
  DWORD Err = GetLastError();
  FileSeek(Handle, Pos, FILE_BEGIN);
  SetLastError(Err);
  return Ok;
}

void FileClose(THandle Handle) {
  // Ignores InvalidHandle, so the result of a failed open can be passed in without a check.
  if (Handle != InvalidHandle) CloseHandle(H(Handle));
}

int OsLastError() { return static_cast<int>(GetLastError()); }

std::string SysErrorMessage(int ErrorCode) {
  char Buf[512];
  DWORD N = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(ErrorCode), 0, Buf, sizeof(Buf), nullptr);
  while (N > 0 && (Buf[N - 1] == '\r' || Buf[N - 1] == '\n' || Buf[N - 1] == ' ' || Buf[N - 1] == '.')) --N;
  return N ? std::string(Buf, N) + "." : "System error " + IntToStr(ErrorCode) + ".";
}

std::string GetTempDir() {
  char Buf[MAX_PATH + 1];
  // GetTempPathA returns the length without the null, or the size needed when the buffer is too
  // small. Zero or a size that does not fit falls back to the current directory.
  DWORD N = GetTempPathA(sizeof(Buf), Buf);
  if (N == 0 || N >= sizeof(Buf)) return IncludeTrailingBackslash(GetCurrentDir());
  return IncludeTrailingBackslash(std::string(Buf, N));
}

bool GetVolumeInfo(const std::string& Root, TVolumeInfo& Info) {
  char Label[MAX_PATH + 1], Fs[MAX_PATH + 1];
  DWORD Serial = 0, MaxLen = 0, Flags = 0;
  if (!GetVolumeInformationA(Root.c_str(), Label, sizeof(Label), &Serial, &MaxLen, &Flags, Fs, sizeof(Fs))) return false;
  Info.Label = Label;
  Info.Serial = Serial;
  Info.MaxComponentLength = MaxLen;
  Info.FileSystem = Fs;
  return true;
}

int GetDriveTypeOf(const std::string& Root) { return static_cast<int>(GetDriveTypeA(Root.c_str())); }

bool GetDiskFree(const std::string& Root, int64_t& FreeBytes, int64_t& TotalBytes) {
  ULARGE_INTEGER Avail, Total, TotalFree;
  if (!GetDiskFreeSpaceExA(Root.c_str(), &Avail, &Total, &TotalFree)) return false;
  // Avail is the space open to the calling user, which quotas can make smaller than the volume's
  // free total.
  FreeBytes = static_cast<int64_t>(Avail.QuadPart);
  TotalBytes = static_cast<int64_t>(Total.QuadPart);
  return true;
}

// Keeps the mode SetErrorMode returns and the destructor restores it, so the critical-error and
// open-file dialogs stay off only while the guard lives.
TErrorModeGuard::TErrorModeGuard() : FOldMode(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
TErrorModeGuard::~TErrorModeGuard() { SetErrorMode(FOldMode); }

void* LoadDataModule(const std::string& FileName) {
  TErrorModeGuard Guard;
  // Loaded as data, so no module code runs; strings are read with LoadModuleString and the module
  // is released with FreeDataModule.
  return LoadLibraryExA(FileName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

std::string LoadModuleString(void* Module, unsigned Id, int BufLen) {
  if (!Module || BufLen <= 1) return std::string();
  std::vector<char> Buf(size_t(BufLen), '\0');
  // LoadStringA copies at most BufLen - 1 characters and returns the count; a missing Id gives 0
  // and an empty result.
  const int N = LoadStringA(static_cast<HMODULE>(Module), Id, Buf.data(), BufLen);
  return N > 0 ? std::string(Buf.data(), size_t(N)) : std::string();
}

void FreeDataModule(void* Module) {
  if (Module) FreeLibrary(static_cast<HMODULE>(Module));
}

void* LoadLibrarySilent(const std::string& Name) {
  // Only the open-file dialog is turned off, and the previous mode is put back straight after the
  // load.
  const UINT OldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE H = LoadLibraryA(Name.c_str());
  SetErrorMode(OldMode);
  return H;
}

void* GetLibraryProc(void* Module, const char* Name) {
  if (!Module) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(Module), Name));
}

void FreeLibraryModule(void* Module) {
  if (Module) FreeLibrary(static_cast<HMODULE>(Module));
}

bool MoveFileReplace(const std::string& OldName, const std::string& NewName) {
  constexpr DWORD Flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  // Write-through makes the call return only once the move has reached the disk.
  if (MoveFileExA(OldName.c_str(), NewName.c_str(), Flags)) return true;
  // Only a cross-volume failure goes on to the copy path.
  if (GetLastError() != ERROR_NOT_SAME_DEVICE) return false;
  // Another volume: a copy straight onto the target would leave it cut short
  // when that volume fills up. Copy beside it, then rename over it.
  std::string Dir = ExtractFilePath(NewName);
  // A bare file name without a folder uses the current directory.
  if (Dir.empty()) Dir = ".";
  const std::string Tmp = MakeTempFileName(Dir, "arc");
  if (Tmp.empty()) return false;
  // Onto the empty file just made for it, which no one else has.
  if (CopyFileA(OldName.c_str(), Tmp.c_str(), FALSE) && MoveFileExA(Tmp.c_str(), NewName.c_str(), Flags)) {
    // The source is deleted only once the target is in place, and a failure to delete does not
    // change the result.
    DeleteFileA(OldName.c_str());
    return true;
  }
  // Any failure removes the temporary copy and leaves the source where it was.
  DeleteFileA(Tmp.c_str());
  return false;
}

namespace {

std::wstring WideOfUtf8(const std::string& S) { return WideOf(S, CP_UTF8); }

}  // namespace

bool MoveFileReplaceUtf8(const std::string& OldName, const std::string& NewName) {
  // The target is read as UTF-8 and the source in the ANSI code page. An empty or undecodable
  // target fails at once.
  const std::wstring To = WideOfUtf8(NewName);
  if (To.empty()) return false;
  const std::wstring From = WideOf(OldName, CP_ACP);
  // COPY_ALLOWED lets the system itself copy and delete across volumes.
  return MoveFileExW(From.c_str(), To.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

int FileGetAttrUtf8(const std::string& Name) {
  // Same as FileGetAttr, but the name is decoded from UTF-8 for the wide call.
  const DWORD A = Name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(WideOfUtf8(Name).c_str());
  return A == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int>(A);
}

namespace {

bool AttributeDataUtf8(const std::string& Name, WIN32_FILE_ATTRIBUTE_DATA& Data) {
  // Unlike AttributeData, this rejects folders itself, so both callers return -1 for one.
  return !Name.empty() && GetFileAttributesExW(WideOfUtf8(Name).c_str(), GetFileExInfoStandard, &Data) &&
         !(Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int FileAgeUtf8(const std::string& Name) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  return AttributeDataUtf8(Name, Data) ? FileTimeToDos(Data.ftLastWriteTime) : -1;
}

int64_t GetFileSize64Utf8(const std::string& Name) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (!AttributeDataUtf8(Name, Data)) return -1;
  return static_cast<int64_t>(static_cast<uint64_t>(Data.nFileSizeHigh) << 32 | Data.nFileSizeLow);
}

bool FileExistsUtf8(const std::string& Name) {
  const int A = FileGetAttrUtf8(Name);
  return A != -1 && !(A & faDirectory);
}

bool ForceDirectoriesUtf8(const std::string& Dir) {
  const std::wstring W = WideOfUtf8(Dir);
  // Each prefix in turn; failures on the way (the drive, a share, a folder
  // that exists) do not matter, only whether the whole path is a folder.
  for (size_t i = 1; i < W.size(); ++i)
    if ((W[i] == L'\\' || W[i] == L'/') && W[i - 1] != L':' && W[i - 1] != L'\\')
      CreateDirectoryW(W.substr(0, i).c_str(), nullptr);
  // Creates the last part, which has no separator after it.
  if (!W.empty()) CreateDirectoryW(W.c_str(), nullptr);
  const DWORD A = GetFileAttributesW(W.c_str());
  return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

// Builds a comparison key so that different spellings of one file give equal strings.
std::string FileNameKey(const std::string& Name, bool Utf8) {
  std::wstring W = WideOf(Name, Utf8 ? CP_UTF8 : CP_ACP);
  for (wchar_t& C : W)
    if (C == L'/') C = L'\\';
  // The name as the system opens it: full, "." and ".." resolved, the
  // trailing dots and blanks of the last part dropped.
  const auto Through = [&W](DWORD (*Call)(const wchar_t*, wchar_t*, DWORD)) {
    const DWORD N = Call(W.c_str(), nullptr, 0);
    if (N == 0) return;
    std::wstring R(N, L'\0');
    const DWORD M = Call(W.c_str(), R.data(), N);
    // M >= N means the name grew between the two calls.
    if (M == 0 || M >= N) return;
    R.resize(M);
    W = R;
  };
  if (!W.empty())
    Through([](const wchar_t* In, wchar_t* Out, DWORD Size) { return GetFullPathNameW(In, Size, Out, nullptr); });
  // The system's short aliases hold a "~": an alias stands for its long
  // name, of a file or of a folder on the way. The file itself may not be
  // there yet, so the longest part of the name that exists is resolved and
  // the rest kept as given.
  if (W.find(L'~') != std::wstring::npos) {
    std::wstring Rest;
    // For "C:\PROGRA~1\New\x.txt" where New does not exist, Head loses "\x.txt" and then "\New",
    // and once "C:\PROGRA~1" resolves the dropped parts are appended back.
    for (std::wstring Head = W; !Head.empty();) {
      const DWORD N = GetLongPathNameW(Head.c_str(), nullptr, 0);
      std::wstring R(N, L'\0');
      const DWORD M = N ? GetLongPathNameW(Head.c_str(), R.data(), N) : 0;
      if (M > 0 && M < N) {
        R.resize(M);
        W = R + Rest;
        break;
      }
      const size_t Sep = Head.find_last_of(L'\\');
      // Stops once Head has no "~", since nothing left can be an alias, and W then stays as it
      // was.
      if (Sep == std::wstring::npos || Head.find(L'~') == std::wstring::npos) break;
      Rest = Head.substr(Sep) + Rest;
      Head.resize(Sep);
    }
  }
  // Upper-casing makes the key ignore case; it is returned as UTF-8 whichever encoding came in.
  if (!W.empty()) CharUpperBuffW(W.data(), DWORD(W.size()));
  return Utf8OfWide(W);
}

bool ShellDeleteFile(const std::string& FileName, bool AllowUndo) {
  // The shell wants a double-NUL-terminated list.
  std::string From = FileName + std::string(2, '\0');
  SHFILEOPSTRUCTA Op{};
  Op.wFunc = FO_DELETE;
  // pFrom points into From, which lives until the call has ended.
  Op.pFrom = From.c_str();
  Op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | (AllowUndo ? FOF_ALLOWUNDO : 0);
  // Counts as done only if the shell reports no error, nothing was aborted and the name is really
  // gone. Otherwise a plain delete is tried, which does not use the Recycle Bin.
  if (SHFileOperationA(&Op) == 0 && !Op.fAnyOperationsAborted && GetFileAttributesA(FileName.c_str()) == INVALID_FILE_ATTRIBUTES)
    return true;
  return DeleteFileA(FileName.c_str()) != 0;
}

int DefaultPrompt(const std::string& Text, const std::string& Caption, int Buttons) {
  // With no owner window, MB_TASKMODAL disables the thread's top-level windows while the box is
  // shown; returns the id of the button pressed, or 0 if the box cannot be shown.
  return MessageBoxA(nullptr, Text.c_str(), Caption.c_str(), static_cast<UINT>(Buttons) | MB_TASKMODAL);
}

#endif
