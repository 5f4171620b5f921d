// The few operating-system services the framework needs, behind one small
// interface: os_win32.cpp implements it with the Win32 API, os_posix.cpp with
// POSIX. The file, find, attribute and time routines declared in sysutils.h
// live there too. No header includes <windows.h>.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/streams.h"
#include "framework/core/sysutils.h"

// Handle-level file access (Delphi's FileOpen family). Mode takes the
// fmOpen*/fmShare* values of streams.h. Failures return InvalidHandle or -1
// and leave the reason in OsLastError().
// The longest full file name the system's file calls take, in characters
// without the terminating NUL: MAX_PATH for the ANSI calls on Windows,
// PATH_MAX natively. Longer names are refused before anything is created.
#ifdef _WIN32
inline constexpr size_t MaxPathLength = 259;
#else
inline constexpr size_t MaxPathLength = 4095;
#endif

THandle FileOpen(const std::string& FileName, uint32_t Mode);
THandle FileCreate(const std::string& FileName);  // truncates; exclusive on Windows
// Creates FileName only when nothing of that name exists; exclusive on Windows.
// One call both looks and creates, so a writer learns for free whether it
// would replace a file.
THandle FileCreateNew(const std::string& FileName);
int32_t FileRead(THandle Handle, void* Buffer, int32_t Count);
int32_t FileWrite(THandle Handle, const void* Buffer, int32_t Count);
int64_t FileSeek(THandle Handle, int64_t Offset, int Origin);  // origin as TSeekOrigin
bool FileTruncate(THandle Handle, int64_t Size);  // sets the size; the position stays
void FileClose(THandle Handle);

int OsLastError();
std::string SysErrorMessage(int ErrorCode);

// The temp folder, with a trailing separator.
std::string GetTempDir();
// Creates a new empty file with a unique name in Dir and returns its name
// (CreateTempFile's); empty on failure.
std::string MakeTempFileName(const std::string& Dir, const std::string& Prefix);
// Makes a file under a name nothing in Dir has yet, through OpenNew, which
// must create only a file that does not exist (create-new): an existing
// file is never taken. The name is Prefix, four hex digits and ".tmp" where
// that fits the longest full name the system takes, else the longest run of
// letters and digits that fits, so it fits wherever a file of Dir fits.
// Returns the full name; empty when none could be made, the cause then in
// Reason when given.
std::string CreateTempFile(const std::string& Dir, const std::string& Prefix,
                           const std::function<bool(const std::string& Path)>& OpenNew, std::string* Reason = nullptr);

// Minutes to add to local time to get UTC (Windows' sign: UTC+1 gives -60),
// daylight saving included when it is in effect now.
int GetTimeZoneBiasMinutes();

// The decimal separator of the calling thread's locale (Windows: with the
// user's own setting when that locale is the user's); natively the C
// library's current locale.
char LocaleDecimalSeparator();

struct TVolumeInfo {
  std::string Label;
  uint32_t Serial = 0;
  uint32_t MaxComponentLength = 0;
  std::string FileSystem;  // "NTFS", "FAT32", ...
};
// Root is "C:\" style on Windows, any folder on the volume natively, where
// Label and FileSystem stay empty.
bool GetVolumeInfo(const std::string& Root, TVolumeInfo& Info);

// Values of Windows' GetDriveType. Natively an existing folder is dtFixed.
enum : int {
  dtUnknown = 0,
  dtNoRootDir = 1,
  dtRemovable = 2,
  dtFixed = 3,
  dtRemote = 4,
  dtCDROM = 5,
  dtRamDisk = 6,
};
int GetDriveTypeOf(const std::string& Root);

// Bytes available to the caller and the volume's total; false when Root is
// not a volume.
bool GetDiskFree(const std::string& Root, int64_t& FreeBytes, int64_t& TotalBytes);

// A program file loaded as data, for its string resources (Windows only:
// natively LoadDataModule gives nullptr and callers read the file themselves).
void* LoadDataModule(const std::string& FileName);
std::string LoadModuleString(void* Module, unsigned Id, int BufLen);
void FreeDataModule(void* Module);

// A code library loaded by name with the system's error boxes suppressed
// (SetErrorMode around LoadLibraryA); nullptr when it is missing, and always
// natively, where the outside Windows libraries do not exist.
void* LoadLibrarySilent(const std::string& Name);
// The entry point Name of a library of LoadLibrarySilent; nullptr when absent.
void* GetLibraryProc(void* Module, const char* Name);
void FreeLibraryModule(void* Module);

// Moves a file onto NewName, replacing an existing file of that name, also
// across volumes (copied then). The old file stays intact when the move fails.
bool MoveFileReplace(const std::string& OldName, const std::string& NewName);

// For names the ANSI code page cannot hold: NewName (and Dir, Name) in UTF-8,
// passed to the system's wide calls on Windows; natively the same as the
// plain routines. OldName is an ANSI name.
bool MoveFileReplaceUtf8(const std::string& OldName, const std::string& NewName);
bool FileExistsUtf8(const std::string& Name);
int FileGetAttrUtf8(const std::string& Name);  // -1 when missing
int FileAgeUtf8(const std::string& Name);            // as FileAge: DOS date-time, -1 when missing
int64_t GetFileSize64Utf8(const std::string& Name);  // as GetFileSize64: -1 when missing
bool ForceDirectoriesUtf8(const std::string& Dir);
// One form for every spelling of a file name that the system takes as the
// same file (in UTF-8; upper-cased where names ignore case). On Windows the
// full name with "." and ".." resolved and the last part's trailing dots and
// blanks dropped, and an existing file's short alias its long name. Name is
// UTF-8 with Utf8, else ANSI.
std::string FileNameKey(const std::string& Name, bool Utf8);

// Deletes a file, into the recycle bin when AllowUndo is set and the system
// has one; true when the file is gone.
bool ShellDeleteFile(const std::string& FileName, bool AllowUndo);

// Keeps Windows from asking the user about missing disks or drive errors while
// it lives (SetErrorMode(SEM_FAILCRITICALERRORS)); does nothing natively.
class TErrorModeGuard {
 public:
  TErrorModeGuard();
  ~TErrorModeGuard();
  TErrorModeGuard(const TErrorModeGuard&) = delete;
  TErrorModeGuard& operator=(const TErrorModeGuard&) = delete;

 private:
  [[maybe_unused]] unsigned FOldMode;  // read only by the Windows layer
};
