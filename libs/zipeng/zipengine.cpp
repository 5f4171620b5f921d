/*
 * Adds files to a zip archive or deletes entries from it. The result is written as a whole new
 * archive to a temporary file, which then replaces the old one. ReadCommand turns either record
 * layout into a TCommand. TEngine::Run then runs the steps in a fixed order: ReadOld loads the old
 * central directory, Plan marks each old item as copied, replaced or dropped and lists the files
 * to append, Write emits entries through the buffered TOutput, and PutInPlace swaps the files. The
 * per-old-item vectors FAction and FReplaceWith run parallel to FDir.Items and tie these steps
 * together. Failures and caller aborts travel as TFailed and TAborted exceptions, and Run catches
 * both and deletes the temporary file.
 */
#include "libs/zipeng/zipengine.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive/codecs/deflate.h"
#include "archive/codecs/deflatestream.h"
#include "archive/core/arcutil.h"
#include "archive/core/crc.h"
#include "archive/core/preparequeue.h"
#include "archive/core/zipcrypt.h"
#include "archive/core/ziprecords.h"
#include "archive/formats/zip/zipdir.h"
#include "framework/core/os.h"
#include "framework/core/streams.h"
#include "framework/core/sysutils.h"
#include "framework/core/tempfailure.h"
#include "libs/zipengrecs.h"

namespace {

// Largest value a 32-bit field of a non-Zip64 record can hold; sizes, offsets and positions above
// it are refused.
constexpr int64_t Max32 = 0xFFFFFFFFLL;
// Version made by: FAT host (names in the OEM code page), format 2.0.
constexpr uint16_t MadeByFat = 20;
// Block size used to copy old entries and to read files that are stored.
constexpr size_t CopyBlock = 256 * 1024;
// Files up to this size are read and deflated whole on worker threads; larger
// ones stream through the writer's own encoder, keeping memory bounded.
constexpr int64_t PreparedMost = 2 << 20;
// Progress of a prepared file is reported in steps of this size, as its
// reading would have been.
constexpr int64_t ProgressStep = 64 * 1024;

// The command as read from either record layout.
struct TCommand {
  void* Handle = nullptr;
  void* Caller = nullptr;
  ZipCallbackFunc Callback = nullptr;
  std::string Password;
  std::vector<std::string> StoreSuffixes;  // upper case, with the dot
  bool Encrypt = false;
  bool Hidden = false;
  bool DirEntries = false;
  bool Verbose = false;
  // ReadCommand clamps this to 0..9; level 0 makes every entry stored.
  int Level = 9;
  // When true, only the file name is stored, with no folder part.
  bool JunkDir = true;
  bool Recurse = false;
  bool ForceDOS = false;
  bool Move = false;
  bool Delete = false;
  bool Update = false;
  // Cleared by ReadCommand when Update is also set, so Update wins.
  bool Freshen = false;
  bool ZipTime = false;
  std::string Archive;
  std::string TempPath;
  // Tells an absent comment apart from a given one; when set, FCmd.Comment replaces the old
  // archive's comment even if it is empty.
  bool HasComment = false;
  std::string Comment;  // OEM
  bool ArchiveOnly = false;
  bool ResetArchive = false;
  // Patterns of files to add or, with Delete, names of entries to drop.
  std::vector<std::string> Specs;
  std::vector<std::string> Excludes;
};

// Splits a colon-separated list into upper-case suffixes with a leading dot, skipping empty parts.
// Example "zip:.gz": End=3 gives ".ZIP", then Start=4 and End=7 give ".GZ", then Start=8 ends the
// loop.
std::vector<std::string> SplitSuffixes(const std::string& Text) {
  std::vector<std::string> R;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find(':', Start);
    if (End == std::string::npos) End = Text.size();
    std::string S = UpperCase(Trim(Text.substr(Start, End - Start)));
    if (!S.empty()) R.push_back(S[0] == '.' ? S : "." + S);
    Start = End + 1;
  }
  return R;
}

// Fields after the common head depend on LibVersion. Newer records hold a pointer array of specs
// plus, from the stream version, a comment, the archive-bit options and excludes. Older ones hold
// a fixed array. Returns false only for a null record.
bool ReadCommand(void* Record, int32_t LibVersion, TCommand& C) {
  if (!Record) return false;
  const ZipCmdHead& H = *static_cast<const ZipCmdHead*>(Record);
  C.Handle = H.Handle;
  C.Caller = H.Caller;
  C.Callback = H.Callback;
  C.Password = ZipRecText(H.Password, ZipMaxPasswordLen);
  C.StoreSuffixes = SplitSuffixes(ZipRecText(H.Suffix, 4096));
  C.Encrypt = H.Encrypt != 0;
  C.Hidden = H.SystemFiles != 0;
  // The record holds the negation, so directory entries are on by default.
  C.DirEntries = H.NoDirEntries == 0;
  C.Verbose = H.Verbose != 0;
  C.Level = std::clamp(H.Level, 0, 9);
  C.JunkDir = H.JunkDir != 0;
  C.Recurse = H.Recurse != 0;
  C.ForceDOS = H.ForceDOS != 0;
  C.Move = H.Move != 0;
  C.Delete = H.Delete != 0;
  C.Update = H.Update != 0;
  C.Freshen = H.Freshen != 0 && !C.Update;
  C.ZipTime = H.ZipTime != 0;
  C.Archive = ZipRecText(H.ZipFileName, 4096);
  // A negative count becomes zero.
  int Count = std::max(0, H.ArgCount);
  if (LibVersion >= ZipEngShortRecordVersion) {
    const ZipCmdRec& R = *static_cast<const ZipCmdRec*>(Record);
    C.TempPath = ZipRecText(R.TempPath, 4096);
    if (R.Specs)
      for (int i = 0; i < Count; i++) C.Specs.push_back(ZipRecText(R.Specs[i].FileSpec, 4096));
    if (LibVersion >= ZipEngStreamVersion) {
      // A non-null comment pointer replaces the old comment; a null one keeps it.
      C.HasComment = R.ArchComment != nullptr;
      C.Comment = ZipRecText(R.ArchComment, 0xFFFF);
      C.ArchiveOnly = R.ArchiveFilesOnly != 0;
      C.ResetArchive = R.ResetArchiveBit != 0;
      if (R.Excludes)
        for (int i = 0; i < std::max(0, R.ExclCount); i++) C.Excludes.push_back(ZipRecText(R.Excludes[i], 4096));
    }
  } else {
    const ZipCmdRecLong& R = *static_cast<const ZipCmdRecLong*>(Record);
    // The long layout has a fixed array, so the count cannot pass its length.
    Count = std::min(Count, int(ZipLongSpecCount));
    for (int i = 0; i < Count; i++) C.Specs.push_back(ZipRecText(R.Specs[i], 4096));
  }
  return true;
}

// Thrown by Call when the callback returns -1; Run drops the temporary file and returns 0.
struct TAborted {};
// Carries the error code and text that Run reports through the callback after cleaning up.
struct TFailed {
  int32_t Code;
  std::string Text;
};

// Output through a buffer; bytes already written can be patched (a local
// header whose sizes are known only after its data).
class TOutput {
 public:
  // Buffers up to 1 MiB before writing to the handle.
  explicit TOutput(THandle H) : FHandle(H) { FBuf.reserve(Capacity); }
  // Logical write position: bytes already sent to the file plus bytes still buffered.
  int64_t Pos() const { return FBase + int64_t(FBuf.size()); }
  // A block that does not fit first flushes the buffer. A block of at least Capacity then goes
  // straight to the file. Example: with 900 KiB buffered, a 200 KiB write flushes 900 KiB and
  // buffers the 200 KiB.
  void Write(const void* P, size_t N) {
    if (FBuf.size() + N > Capacity) Flush();
    if (N >= Capacity) {
      Direct(P, N);
      FBase += int64_t(N);
      return;
    }
    const uint8_t* B = static_cast<const uint8_t*>(P);
    FBuf.insert(FBuf.end(), B, B + N);
  }
  void Write(const std::string& S) { Write(S.data(), S.size()); }
  // Precondition: the range lies within bytes already written. In-buffer bytes are overwritten in
  // memory. Otherwise the buffer is flushed so every byte sits at its own offset, the patch is
  // written at At, and the file seeks back to FBase so later appends continue at the end.
  void Patch(int64_t At, const void* P, size_t N) {
    if (At >= FBase) {
      std::memcpy(FBuf.data() + (At - FBase), P, N);
      return;
    }
    Flush();
    FileSeek(FHandle, At, soFromBeginning);
    Direct(P, N);
    FileSeek(FHandle, FBase, soFromBeginning);
  }
  void Flush() {
    Direct(FBuf.data(), FBuf.size());
    FBase += int64_t(FBuf.size());
    FBuf.clear();
  }

 private:
  static constexpr size_t Capacity = 1 << 20;
  // Writes in parts of at most 16 MiB so each count fits FileWrite's int32. A short write throws
  // TFailed.
  void Direct(const void* P, size_t N) {
    const uint8_t* B = static_cast<const uint8_t*>(P);
    while (N > 0) {
      int32_t Part = int32_t(std::min<size_t>(N, 1 << 24));
      if (FileWrite(FHandle, B, Part) != Part) throw TFailed{zeWrite, "Write error on the temporary zip file"};
      B += Part;
      N -= size_t(Part);
    }
  }
  THandle FHandle;
  std::vector<uint8_t> FBuf;
  // File offset of FBuf[0].
  int64_t FBase = 0;
};

// A file found for adding.
struct TNewFile {
  std::string Source;  // full path
  std::string Stored;  // ANSI, "\" separators; folders end in "\"
  // Date in the high 16 bits, time in the low 16, as Compress splits it.
  int Time = 0;        // DOS date-time
  int Attr = 0;
  // Always 0 for folders.
  int64_t Size = 0;
  // Folders are recognised only by the trailing backslash of the stored name.
  bool Folder() const { return !Stored.empty() && Stored.back() == '\\'; }
};

// One entry of the new archive.
struct TOutEntry {
  // Copied from the old entry or built from the local header. Write fills in the three lengths
  // from the strings.
  TZipCentralHeader Central;
  std::string Name, Extra, Comment;
};

// What becomes of an entry of the old archive.
enum : uint8_t { oaCopy, oaReplace, oaDrop };

// Case-insensitive key that keeps one found file per stored name.
std::string UpperKey(const std::string& Name) { return AnsiUpperCase(Name); }

// Drops one trailing separator, so "DIR\" and "DIR" compare equal.
std::string WithoutTrailingSeparator(std::string Name) {
  if (!Name.empty() && (Name.back() == '\\' || Name.back() == '/')) Name.pop_back();
  return Name;
}

// The key of the file a name stands for: two names share it where the system
// takes them as one file, and only then (names of one ANSI form differ).
std::string EntryKey(const std::string& Name, bool Utf8) { return FileNameKey(WithoutTrailingSeparator(Name), Utf8); }

// Decodes an old entry's name from its flags and extra field into its Ansi and Real forms.
TZipEntryName OldName(const TZipDirItem& It) {
  return ZipEntryName(It.Name, It.Central.Flags, It.Extra);
}

// Path components of a stored name: no drive, no leading "\", no "." or "..".
std::string CleanStoredPath(const std::string& Path) {
  // Drops the drive and empty, "." and ".." parts without resolving them, and ends each kept part
  // in "\". Example: "C:\data\.\x\..\y" gives "data\x\y\".
  std::string P = SlashToBackslash(Path);
  std::string Drive = ExtractFileDrive(P);
  P.erase(0, Drive.size());
  std::string R;
  size_t Start = 0;
  while (Start < P.size()) {
    size_t End = P.find('\\', Start);
    if (End == std::string::npos) End = P.size();
    std::string Part = P.substr(Start, End - Start);
    if (!Part.empty() && Part != "." && Part != "..") R += Part + "\\";
    Start = End + 1;
  }
  return R;
}

// An 8.3 form of every component, upper case.
std::string DosName(const std::string& Stored) {
  // Each part keeps an 8-character base and a 3-character extension. Dots in the base and spaces
  // in both become "_". Example: "My Docs\report.final.txt" gives "MY_DOCS\REPORT_F.TXT", and a
  // trailing "\" is kept. Names can collide; AddFound then keeps the first.
  std::string R;
  size_t Start = 0;
  while (Start < Stored.size()) {
    size_t End = Stored.find('\\', Start);
    bool Last = End == std::string::npos;
    if (Last) End = Stored.size();
    std::string Part = Stored.substr(Start, End - Start);
    size_t Dot = Part.rfind('.');
    std::string Base = Dot == std::string::npos ? Part : Part.substr(0, Dot);
    std::string Ext = Dot == std::string::npos ? "" : Part.substr(Dot + 1);
    std::replace(Base.begin(), Base.end(), '.', '_');
    std::replace(Base.begin(), Base.end(), ' ', '_');
    std::replace(Ext.begin(), Ext.end(), ' ', '_');
    std::string D = AnsiUpperCase(Base.substr(0, 8));
    if (!Ext.empty()) D += "." + AnsiUpperCase(Ext.substr(0, 3));
    R += D;
    if (!Last) R += "\\";
    Start = End + 1;
  }
  return R;
}

class TEngine {
 public:
  explicit TEngine(const TCommand& C) : FCmd(C) {}
  int32_t Run();

 private:
  // Size is clamped to 0..Max32 to fit the record's 32-bit field. A reply of -1 throws TAborted,
  // which unwinds to Run.
  void Call(int32_t Action, int32_t Error, int64_t Size, const std::string& Text) {
    if (!FCmd.Callback) return;
    FillCallbackRec(FRec, FCmd.Handle, FCmd.Caller, Action, Error,
                    int32_t(uint32_t(std::clamp<int64_t>(Size, 0, Max32))), Text);
    if (FCmd.Callback(&FRec) == -1) throw TAborted();
  }
  void Message(int32_t Code, const std::string& Text) { Call(cbMessage, Code, 0, Text); }

  bool ReadOld();
  void AddSpec(const std::string& Spec);
  void SearchFolder(const std::string& Dir, const std::string& Mask, const std::string& Stored);
  void AddFound(const std::string& Full, const std::string& Stored, const TSearchRec& F);
  bool Excluded(const std::string& Stored) const;
  // The packed date<<16|time compares in time order. Equal times are not newer, so Update and
  // Freshen keep the old entry.
  bool Newer(const TNewFile& F, const TZipDirItem& Old) const {
    uint32_t OldTime = uint32_t(Old.Central.Date) << 16 | Old.Central.Time;
    return uint32_t(F.Time) > OldTime;
  }
  bool Plan();
  void AskPassword();
  void Write(const std::string& Temp);
  void CopyOld(const TZipDirItem& It);
  void CopyBytes(int64_t Pos, int64_t Count);
  bool Stored(const TNewFile& F) const;
  std::unique_ptr<TPrepareQueue> StartPreparing(const std::vector<const TNewFile*>& Order) const;
  bool Compress(const TNewFile& F, std::unique_ptr<TPreparedEntry> Ready);
  void PutInPlace(const std::string& Temp);
  void AfterAdding();

  // A reference; the command must outlive the engine.
  const TCommand& FCmd;
  // Also carries the callback's reply, which AskPassword reads.
  ZipCallbackRec FRec{};
  std::string FArchive;  // full path
  // Full path; stays empty until made, so Run deletes only a file it created.
  std::string FTemp;
  bool FExists = false;
  std::unique_ptr<TFileStream> FIn;
  TDeflateEncoder FDeflate;
  TZipDirectory FDir;
  // One of oaCopy, oaReplace or oaDrop for each FDir.Items entry.
  std::vector<uint8_t> FAction;  // per old item
  std::unordered_map<std::string, size_t> FOldIndex;  // EntryKey of the real name
  std::unordered_map<std::string, size_t> FOldExact;  // the real name itself
  std::vector<TNewFile> FFound;
  // Upper-case stored names already taken; the first file found under a name wins.
  std::unordered_set<std::string> FFoundKeys;
  std::vector<std::string> FFolders;  // searched, for removal after a move
  std::vector<size_t> FReplaceWith;  // per old item: index into FFound
  std::vector<size_t> FAppend;       // new files, in order found
  // Points into FFound, which no longer grows once Write starts.
  std::vector<const TNewFile*> FDone;  // files written
  std::vector<TOutEntry> FOut;
  std::unique_ptr<TOutput> FWriter;
  std::string FPassword;
  // Packed DOS date-time of the newest entry written, for ZipTime.
  uint32_t FNewest = 0;
  // Entries dropped with Delete, or files (not folders) added; Run returns it.
  int32_t FCount = 0;
};

// A missing archive is not an error: a new one is written. A zero-length file is likewise an
// archive with no entries.
bool TEngine::ReadOld() {
  FExists = FileExists(FArchive);
  if (!FExists) return true;
  try {
    // Kept open with writes denied until PutInPlace or a failure releases it.
    FIn = std::make_unique<TFileStream>(FArchive, fmOpenRead | fmShareDenyWrite);
  } catch (const std::exception&) {
    Message(zeOpen, "Could not open zipfile: " + FArchive);
    return false;
  }
  std::string Why;
  if (FIn->Size() == 0) return true;
  if (!ReadZipDirectory(*FIn, FDir, Why)) {
    Message(zeForm, "Zip file structure invalid (" + Why + "): " + FArchive);
    return false;
  }
  FAction.assign(FDir.Items.size(), oaCopy);
  FReplaceWith.assign(FDir.Items.size(), 0);
  for (size_t i = 0; i < FDir.Items.size(); i++) {
    const std::string Real = OldName(FDir.Items[i]).Real;
    // emplace keeps the first item per key, so duplicate names in the old archive resolve to the
    // earliest entry.
    FOldIndex.emplace(EntryKey(Real, true), i);
    FOldExact.emplace(WithoutTrailingSeparator(Real), i);
  }
  return true;
}

// True on the first non-empty exclude mask matching the stored name. A mask without "\" is also
// tried through CompareWildcard's third argument.
bool TEngine::Excluded(const std::string& Stored) const {
  for (const std::string& X : FCmd.Excludes) {
    std::string Mask = SlashToBackslash(X);
    if (Mask.empty()) continue;
    if (CompareWildcard(Stored, Mask) || (Mask.find('\\') == std::string::npos && CompareWildcard(Stored, Mask, true)))
      return true;
  }
  return false;
}

// Skips the archive and the temporary file themselves, unflagged files when ArchiveOnly is set
// (folders pass), excluded names, and names already taken. Both the exclude test and the duplicate
// test use the name after the DOS conversion.
void TEngine::AddFound(const std::string& Full, const std::string& Stored, const TSearchRec& F) {
  if (SameText(Full, FArchive) || SameText(Full, FTemp)) return;
  if (FCmd.ArchiveOnly && !(F.Attr & faArchive) && !(F.Attr & faDirectory)) return;
  std::string Name = FCmd.ForceDOS ? DosName(Stored) : Stored;
  if (Excluded(Name)) return;
  if (!FFoundKeys.insert(UpperKey(Name)).second) return;
  TNewFile N;
  N.Source = Full;
  N.Stored = Name;
  N.Time = F.Time;
  N.Attr = F.Attr;
  N.Size = (F.Attr & faDirectory) ? 0 : F.Size;
  FFound.push_back(std::move(N));
}

// First adds the files in Dir matching Mask. With Recurse it then walks every subfolder, whatever
// the mask. Subfolders are collected and the search closed before recursing, so only one search is
// open at a time.
void TEngine::SearchFolder(const std::string& Dir, const std::string& Mask, const std::string& Stored) {
  // Hidden and system entries are searched for only when asked, and Skip applies the same rule to
  // each result.
  const int Attr = faReadOnly | faArchive | faDirectory | (FCmd.Hidden ? faHidden | faSysFile : 0);
  const bool Hidden = FCmd.Hidden;
  auto Skip = [Hidden](const TSearchRec& F) { return !Hidden && (F.Attr & (faHidden | faSysFile)); };
  // Full names, so that the archive and the temporary file are recognised.
  const std::string Abs = ExtractFilePath(ExpandFileName(Dir + "*"));
  TSearchRec F;
  if (FindFirst(Dir + Mask, Attr, F) == 0) {
    do {
      // Folders are left to the second pass.
      if (F.Name == "." || F.Name == ".." || (F.Attr & faDirectory) || Skip(F)) continue;
      AddFound(Abs + F.Name, FCmd.JunkDir ? F.Name : Stored + F.Name, F);
    } while (FindNext(F) == 0);
    FindClose(F);
  }
  if (!FCmd.Recurse) return;
  if (FindFirst(Dir + "*", Attr, F) == 0) {
    std::vector<TSearchRec> Subs;
    do {
      if (F.Name == "." || F.Name == ".." || !(F.Attr & faDirectory) || Skip(F)) continue;
      Subs.push_back(F);
    } while (FindNext(F) == 0);
    FindClose(F);
    for (const TSearchRec& S : Subs) {
      std::string Sub = Dir + S.Name + "\\";
      std::string SubStored = Stored + S.Name + "\\";
      // Parents are recorded before their children, so the reverse walk in AfterAdding removes
      // children first.
      FFolders.push_back(Sub);
      // A folder entry is added only with DirEntries and kept paths; its stored name ends in "\",
      // so Folder() holds.
      if (FCmd.DirEntries && !FCmd.JunkDir) AddFound(Abs + S.Name, SubStored, S);
      SearchFolder(Sub, Mask, SubStored);
    }
  }
}

// A wildcard-free spec naming an existing folder means all its files. Otherwise the spec splits
// into folder and mask, e.g. "C:\src\*.cpp" gives Dir "C:\src\", Mask "*.cpp" and stored prefix
// "src\". A spec ending in "\" gets mask "*.*".
void TEngine::AddSpec(const std::string& Spec) {
  std::string S = SlashToBackslash(Trim(Spec));
  if (S.empty()) return;
  std::string Dir, Mask;
  if (S.find_first_of("*?") == std::string::npos && DirectoryExists(S)) {
    Dir = IncludeTrailingBackslash(S);
    Mask = "*.*";
  } else {
    Dir = ExtractFilePath(S);
    Mask = ExtractFileName(S);
  }
  if (Mask.empty()) Mask = "*.*";
  SearchFolder(Dir, Mask, CleanStoredPath(Dir));
}

// Returns whether there is anything to write. With Delete it marks matching old items oaDrop and
// counts them. Otherwise it gathers files from the specs and sorts each into replacing an old item
// or being appended.
bool TEngine::Plan() {
  if (FCmd.Delete) {
    int Dropped = 0;
    for (size_t i = 0; i < FDir.Items.size(); i++) {
      const TZipDirItem& It = FDir.Items[i];
      // The characters the list gives the entry, so that a line naming it
      // by them drops it alone among names of one ANSI form.
      const TZipEntryName Entry = OldName(It);
      const std::string& Name = Entry.Ansi;
      const std::string& Real = Entry.Real;
      for (const std::string& Spec : FCmd.Specs) {
        // A spec in real-name form is used as given; others are trimmed with "/" turned to "\".
        const std::string Mask = IsRealNameSpec(Spec) ? Spec : SlashToBackslash(Trim(Spec));
        if (!Mask.empty() && (SpecLineMatches(Mask, Name, Real) ||
                              (Mask.back() == '\\' && UpperKey(Name).rfind(UpperKey(Mask), 0) == 0))) {
          FAction[i] = oaDrop;
          Dropped++;
          break;
        }
      }
    }
    FCount = Dropped;
    return Dropped > 0;
  }

  for (const std::string& Spec : FCmd.Specs) AddSpec(Spec);
  for (size_t f = 0; f < FFound.size(); f++) {
    const TNewFile& N = FFound[f];
    // A folder entry stored with or without its trailing separator is the
    // same entry. Of names the system takes as one file (case twins) the
    // entry of the file's own name is the one it replaces.
    auto Exact = FOldExact.find(WithoutTrailingSeparator(AnsiToUtf8(N.Stored)));
    auto Same = FOldIndex.find(EntryKey(N.Stored, false));
    // The exact real name wins over a key match.
    const size_t* Old = Exact != FOldExact.end() ? &Exact->second : Same != FOldIndex.end() ? &Same->second : nullptr;
    if (Old) {
      const TZipDirItem& It = FDir.Items[*Old];
      // A folder never replaces an existing entry. With Update or Freshen, an old entry that is
      // not older is left to be copied.
      if (N.Folder() || ((FCmd.Update || FCmd.Freshen) && !Newer(N, It))) continue;
      FAction[*Old] = oaReplace;
      FReplaceWith[*Old] = f;
    } else if (!FCmd.Freshen) {
      FAppend.push_back(f);
    }
  }
  // Folders alone are no work; they are written only alongside a file.
  bool Any = std::count(FAction.begin(), FAction.end(), oaReplace) > 0;
  for (size_t f : FAppend)
    if (!FFound[f].Folder()) Any = true;
  return Any;
}

// Uses the command's password. With Encrypt and none given, it asks the callback, which answers by
// setting ErrorCode 1 and the text. An empty result fails.
void TEngine::AskPassword() {
  FPassword = FCmd.Password;
  if (!FCmd.Encrypt || !FPassword.empty()) return;
  // Bit 0 of field 20 tells the caller that adding asks.
  Call(cbPassword, 1, 1, "");
  if (FRec.ErrorCode == 1) FPassword = ZipRecText(FRec.Text, ZipMaxPasswordLen);
  if (FPassword.empty()) throw TFailed{zeParams, "No password given for encryption"};
}

// Copies the local header and data unchanged, and rewrites only the central header's offset and
// disk number. The offset is checked first because the field is 32-bit.
void TEngine::CopyOld(const TZipDirItem& It) {
  TOutEntry E;
  E.Central = It.Central;
  E.Name = It.Name;
  E.Extra = It.Extra;
  E.Comment = It.Comment;
  if (FWriter->Pos() > Max32) throw TFailed{zeBig, "Archive too large without Zip64"};
  E.Central.LocalHeaderOffset = uint32_t(FWriter->Pos());
  E.Central.DiskNumberStart = 0;
  CopyBytes(It.LocalPos, It.LocalSize);
  FOut.push_back(std::move(E));
}

// The buffer holds at least one byte, so a zero Count is harmless. A short read throws.
void TEngine::CopyBytes(int64_t Pos, int64_t Count) {
  FIn->SetPosition(Pos);
  std::vector<uint8_t> Buf(size_t(std::clamp<int64_t>(Count, 1, CopyBlock)));
  while (Count > 0) {
    int32_t Part = int32_t(std::min<int64_t>(Count, int64_t(Buf.size())));
    if (FIn->Read(Buf.data(), Part) != Part) throw TFailed{zeRead, "Read error in zipfile: " + FArchive};
    FWriter->Write(Buf.data(), size_t(Part));
    Count -= Part;
  }
}

// Pulls a file's bytes for the encoder with CRC and progress, and pushes the
// output through the cipher into the archive.
class TEntryIO : public TDeflateIO {
 public:
  // Reads at most Limit bytes: the size the file had when it was found,
  // which the totals reported; a small file then needs no read at its end.
  TEntryIO(THandle In, uint64_t Limit, TOutput& Out, bool Cipher, std::function<void(size_t)> Progress)
      : FIn(In), FLimit(Limit), FOut(Out), FCipher(Cipher), FProgress(std::move(Progress)) {}
  // Returns 0 at Limit or at end of file, so bytes appended after the file was found are not read.
  // The sizes record what was read, and the CRC register runs uncomplemented until Compress
  // finishes it. The 1 GiB cap keeps the count within int32.
  size_t ReadInput(uint8_t* Buf, size_t Count) override {
    if (Read >= FLimit) return 0;
    int32_t Got = FileRead(FIn, Buf, int32_t(std::min<uint64_t>({Count, FLimit - Read, 1u << 30})));
    if (Got <= 0) return 0;
    Crc32Block(Buf, size_t(Got), Crc);
    Read += uint64_t(Got);
    FProgress(size_t(Got));
    return size_t(Got);
  }
  // The cipher works on a copy of the encoder's bytes. Written counts ciphered bytes, not the
  // encryption header.
  void WriteOutput(const uint8_t* Buf, size_t Count) override {
    if (FCipher) {
      FScratch.assign(Buf, Buf + Count);
      ZipEncryptBuffer(FScratch.data(), Count);
      FOut.Write(FScratch.data(), Count);
    } else {
      FOut.Write(Buf, Count);
    }
    Written += Count;
  }
  // Public so that Compress can seed them with a prepared file's results.
  uint32_t Crc = 0xFFFFFFFF;
  uint64_t Read = 0;
  uint64_t Written = 0;

 private:
  THandle FIn;
  uint64_t FLimit;
  TOutput& FOut;
  bool FCipher;
  std::function<void(size_t)> FProgress;
  std::vector<uint8_t> FScratch;
};

// Folders, empty files, level 0 and listed extensions are stored. ExtractFileExt keeps the dot,
// matching the suffix list, so "a.zip" with suffix "zip" is stored.
bool TEngine::Stored(const TNewFile& F) const {
  const std::string Ext = UpperCase(ExtractFileExt(F.Stored));
  return F.Folder() || F.Size == 0 || FCmd.Level == 0 ||
         std::find(FCmd.StoreSuffixes.begin(), FCmd.StoreSuffixes.end(), Ext) != FCmd.StoreSuffixes.end();
}

// Workers read and deflate the small files to be deflated ahead of the
// writer; Order lists the files in the order they are written.
std::unique_ptr<TPrepareQueue> TEngine::StartPreparing(const std::vector<const TNewFile*>& Order) const {
  // Each job keeps its index in Order, which is the index Write later passes to Take.
  std::vector<TPrepareQueue::TJob> Jobs;
  for (size_t i = 0; i < Order.size(); i++)
    if (!Stored(*Order[i]) && Order[i]->Size <= PreparedMost) Jobs.push_back({i, Order[i]->Source, Order[i]->Size});
  const int Level = FCmd.Level;
  return StartPrepareQueue(std::move(Jobs), 0, [Level] { return MakeDeflatePreparer(Level, PreparedMost); });
}

// Writes the local header with the CRC and sizes unset, then the data, then patches the header at
// its offset. An encrypted entry also gets a data descriptor. Returns false before writing
// anything when the file cannot be opened or is too large, so Write can keep the old entry.
bool TEngine::Compress(const TNewFile& F, std::unique_ptr<TPreparedEntry> Ready) {
  const bool Folder = F.Folder();
  // A file that changed since it was found is read again here, only as far
  // as its size then, as every other file is.
  if (Ready && Ready->Size != F.Size) Ready.reset();
  THandle In = InvalidHandle;
  if (!Folder && !Ready) {
    In = FileOpen(F.Source, fmOpenRead | fmShareDenyWrite);
    if (In == InvalidHandle) {
      Message(zeOpen, "Could not open for reading: " + F.Source);
      return false;
    }
  }
  // Closes the input on every exit, exceptions included.
  struct TCloser {
    THandle H;
    ~TCloser() {
      if (H != InvalidHandle) FileClose(H);
    }
  } Closer{In};

  // In the OEM code page where it holds the name, else in UTF-8 under the
  // flag that says so: never another name than the file's.
  std::string Oem;
  const std::string Real = AnsiToUtf8(F.Stored);
  const bool InOem = Utf8ToOem(Real, Oem);
  const std::string ZipName = BackslashToSlash(InOem ? Oem : Real);
  const int64_t Offset = FWriter->Pos();
  // Checked before any byte is written, so a false return leaves the writer at Offset.
  if (ZipName.size() > 0xFFFF || F.Size > Max32 || Offset > Max32) {
    Message(zeBig, "Too large without Zip64: " + F.Source);
    return false;
  }
  Call(cbNewFile, 0, F.Size, F.Stored);

  const bool Store = Stored(F);
  const bool Cipher = FCmd.Encrypt && !Folder;
  TZipLocalHeader L;
  // Version 1.0 for plain stored entries, 2.0 for deflate or encryption.
  L.VersionNeeded = Store && !Cipher ? 10 : 20;
  L.Method = Store ? 0 : 8;
  L.Time = uint16_t(uint32_t(F.Time) & 0xFFFF);
  L.Date = uint16_t(uint32_t(F.Time) >> 16);
  L.NameLength = uint16_t(ZipName.size());
  if (Cipher) L.Flags = zgEncrypted | zgDataDescriptor;
  // Flag bits 1-2 record the deflate level: level 9 sets 2, level 1 sets 4, level 6 sets 0.
  if (!Store) L.Flags |= FCmd.Level <= 2 ? 4 : FCmd.Level >= 8 ? 2 : 0;
  if (!InOem) L.Flags |= zgUtf8;
  uint8_t Rec[TZipLocalHeader::Size];
  L.Write(Rec);
  FWriter->Write(Rec, sizeof Rec);
  FWriter->Write(ZipName);

  uint64_t Packed = 0;
  // Each read chunk is reported as progress.
  TEntryIO IO(In, uint64_t(F.Size), *FWriter, Cipher, [this](size_t N) { Call(cbProgress, 0, int64_t(N), ""); });
  if (Cipher) {
    // With a data descriptor the check byte is the high byte of the time.
    uint8_t Head[ZipEncryptHeaderSize];
    ZipMakeEncryptHeader(FPassword, uint32_t(L.Time) << 16, Head);
    FWriter->Write(Head, sizeof Head);
    // The encryption header counts in the packed size.
    Packed += ZipEncryptHeaderSize;
  }
  if (Ready) {
    // Progress is replayed in 64 KiB steps: 150 KiB reports 64, 64 and 22. WriteOutput still
    // applies the cipher to the prepared bytes.
    for (int64_t Done = 0; Done < Ready->Read; Done += ProgressStep)
      Call(cbProgress, 0, std::min(ProgressStep, Ready->Read - Done), "");
    IO.Read = uint64_t(Ready->Read);
    IO.Crc = Ready->Crc32;
    IO.WriteOutput(Ready->Packed.data(), Ready->Packed.size());
    if (Ready->Plain) L.Method = 0;
  } else if (!Folder) {
    if (Store) {
      // Copies through IO in blocks of 1 byte to 256 KiB, so the CRC, progress and cipher apply as
      // they do to deflated data.
      std::vector<uint8_t> Buf(size_t(std::clamp<int64_t>(F.Size, 1, int64_t(CopyBlock))));
      size_t N;
      while ((N = IO.ReadInput(Buf.data(), Buf.size())) > 0) IO.WriteOutput(Buf.data(), N);
    } else {
      // Plain means the encoder wrote the bytes unchanged.
      if (FDeflate.Encode(IO, FCmd.Level, true).Plain) L.Method = 0;
    }
  }
  // Deflate gave up on the bytes and wrote them plain: a stored entry.
  if (L.Method == 0 && !Store) {
    // The level bits describe deflate only.
    L.Flags &= uint16_t(~zgDeflateLevel);
    L.VersionNeeded = Cipher ? 20 : 10;
  }
  Packed += IO.Written;
  // Data is already written here, so an oversize entry throws instead of returning false.
  if (Packed > uint64_t(Max32) || IO.Read > uint64_t(Max32)) throw TFailed{zeBig, "Too large without Zip64: " + F.Source};
  // Complements the running register into the final CRC.
  L.Crc32 = IO.Crc ^ 0xFFFFFFFF;
  L.PackedSize = uint32_t(Packed);
  L.UnpackedSize = uint32_t(IO.Read);
  L.Write(Rec);
  FWriter->Patch(Offset, Rec, sizeof Rec);
  if (Cipher) {
    uint8_t D[TZipDataDescriptor::Size];
    TZipDataDescriptor Desc;
    Desc.Crc32 = L.Crc32;
    Desc.PackedSize = L.PackedSize;
    Desc.UnpackedSize = L.UnpackedSize;
    Desc.Write(D);
    FWriter->Write(D, sizeof D);
  }

  TOutEntry E;
  TZipCentralHeader& C = E.Central;
  C = CentralFromLocal(L, uint32_t(Offset));
  C.VersionMadeBy = MadeByFat;
  // Only the DOS attribute bits go into the external attributes.
  C.ExternalAttr = uint32_t(F.Attr & (faReadOnly | faHidden | faSysFile | faDirectory | faArchive));
  E.Name = ZipName;
  FOut.push_back(std::move(E));
  if (FCmd.Verbose) {
    // Percent saved, rounded: 1000 bytes read into 400 packed gives (40000+500)/1000 = 40, shown
    // as 60%.
    int Ratio = IO.Read ? int(100 - (Packed * 100 + IO.Read / 2) / IO.Read) : 0;
    Message(0, "  adding: " + F.Stored + (L.Method == 8 ? " (deflated " + IntToStr(Ratio) + "%)" : " (stored 0%)"));
  }
  if (!Folder) FCount++;
  // AfterAdding works only on files actually written.
  FDone.push_back(&F);
  return true;
}

// Reports totals, copies any stub, then visits old items in order: each is dropped, copied, or
// replaced in place by its new file. Appended files follow, then the central directory and end
// record.
void TEngine::Write(const std::string& Temp) {
  THandle H = FileCreate(Temp);
  if (H == InvalidHandle) throw TFailed{zeCreate, "Could not create the temporary zip file: " + Temp};
  struct TCloser {
    THandle H;
    ~TCloser() { FileClose(H); }
  } Closer{H};
  FWriter = std::make_unique<TOutput>(H);

  uint32_t Files = 0;
  int64_t Bytes = 0;
  auto Count = [&](const TNewFile& F) {
    if (!F.Folder()) {
      Files++;
      Bytes += F.Size;
    }
  };
  for (size_t i = 0; i < FAction.size(); i++)
    if (FAction[i] == oaReplace) Count(FFound[FReplaceWith[i]]);
  for (size_t f : FAppend) Count(FFound[f]);
  // With Delete the total is the number of entries dropped, and the byte total stays 0.
  if (FCmd.Delete) Files = uint32_t(FCount);
  Call(cbTotalFiles, 0, Files, "");
  Call(cbTotalSize, 0, Bytes, "");

  // A program stub in front stays; offsets then count it.
  if (FDir.StubSize > 0) CopyBytes(0, FDir.StubSize);
  // Replacements in old-item order, then appends. This is the exact order in which the loops below
  // call CompressNext, which makes Next match the queue index.
  std::vector<const TNewFile*> Order;
  for (size_t i = 0; i < FDir.Items.size(); i++)
    if (FAction[i] == oaReplace) Order.push_back(&FFound[FReplaceWith[i]]);
  for (size_t f : FAppend) Order.push_back(&FFound[f]);
  // Joined when writing ends, however it ends.
  const std::unique_ptr<TPrepareQueue> Queue = StartPreparing(Order);
  size_t Next = 0;
  auto CompressNext = [&] {
    const size_t At = Next++;
    return Compress(*Order[At], Queue ? Queue->Take(At) : nullptr);
  };
  for (size_t i = 0; i < FDir.Items.size(); i++) {
    if (FAction[i] == oaDrop) continue;
    if (FAction[i] == oaReplace) {
      int64_t At = FWriter->Pos();
      if (CompressNext()) continue;
      // The file could not be read: the old entry stays.
      if (FWriter->Pos() != At) throw TFailed{zeWrite, "Entry half written"};
    }
    // Reached for copied items and for replacements whose file could not be read.
    CopyOld(FDir.Items[i]);
  }
  while (Next < Order.size()) CompressNext();

  // ZipTime dates the archive by its newest entry, old or new.
  for (const TOutEntry& E : FOut)
    FNewest = std::max(FNewest, uint32_t(E.Central.Date) << 16 | E.Central.Time);
  const int64_t CentralStart = FWriter->Pos();
  // The end record holds the entry count in 16 bits.
  if (FOut.size() > 0xFFFF) throw TFailed{zeBig, "More than 65535 entries need Zip64"};
  for (const TOutEntry& E : FOut) {
    TZipCentralHeader C = E.Central;
    C.NameLength = uint16_t(E.Name.size());
    C.ExtraLength = uint16_t(E.Extra.size());
    C.CommentLength = uint16_t(E.Comment.size());
    uint8_t Rec[TZipCentralHeader::Size];
    C.Write(Rec);
    FWriter->Write(Rec, sizeof Rec);
    FWriter->Write(E.Name);
    FWriter->Write(E.Extra);
    FWriter->Write(E.Comment);
  }
  const int64_t CentralEnd = FWriter->Pos();
  if (CentralEnd > Max32) throw TFailed{zeBig, "Archive too large without Zip64"};
  // A given comment replaces the old one; longer than 0xFFFF bytes it is cut.
  std::string Comment = FCmd.HasComment ? FCmd.Comment : FDir.Comment;
  if (Comment.size() > 0xFFFF) Comment.resize(0xFFFF);
  TZipEndRecord End;
  End.EntriesOnDisk = End.EntriesTotal = uint16_t(FOut.size());
  End.CentralDirSize = uint32_t(CentralEnd - CentralStart);
  End.CentralDirOffset = uint32_t(CentralStart);
  End.CommentLength = uint16_t(Comment.size());
  uint8_t Rec[TZipEndRecord::Size];
  End.Write(Rec);
  FWriter->Write(Rec, sizeof Rec);
  FWriter->Write(Comment);
  // Must run before TCloser closes the handle.
  FWriter->Flush();
}

// The old archive is closed first so it can be replaced.
void TEngine::PutInPlace(const std::string& Temp) {
  FIn.reset();
  if (!MoveFileReplace(Temp, FArchive)) throw TFailed{zeTemp, "Could not replace " + FArchive + " by the new archive"};
  if (FCmd.ZipTime && FNewest != 0) FileSetDate(FArchive, int(FNewest));
}

// Deletes the moved source files, warning on failure, or clears their archive bit while keeping
// read-only, hidden and system.
void TEngine::AfterAdding() {
  for (const TNewFile* F : FDone) {
    if (F->Folder()) continue;
    if (FCmd.Move) {
      if (!DeleteFile(F->Source)) Message(zeWarning, "Could not delete moved file: " + F->Source);
    } else if (FCmd.ResetArchive && (F->Attr & faArchive)) {
      FileSetAttr(F->Source, F->Attr & ~faArchive & (faReadOnly | faHidden | faSysFile));
    }
  }
  // A move also takes the folders it emptied, deepest first.
  if (FCmd.Move)
    for (auto D = FFolders.rbegin(); D != FFolders.rend(); ++D) RemoveDir(ExcludeTrailingBackslash(*D));
}

// Returns FCount; every failure and abort returns 0.
int32_t TEngine::Run() {
  FArchive = ExpandFileName(FCmd.Archive);
  if (FCmd.Archive.empty()) {
    Message(zeParams, "No zip file specified");
    return 0;
  }
  // The temporary file goes next to the archive unless a folder is given.
  std::string TempDir = FCmd.TempPath.empty() ? ExtractFilePath(FArchive) : IncludeTrailingBackslash(FCmd.TempPath);
  try {
    if (!ReadOld()) return 0;
    // Deleting needs an existing archive; adding creates one.
    if (FCmd.Delete && !FExists) {
      Message(zeName, "Zip file not found: " + FArchive);
      return 0;
    }
    // Named before Plan so that AddFound can skip the temporary file.
    FTemp = MakeTempFileName(TempDir, "zip");
    if (FTemp.empty()) throw TFailed{zeTemp, TempFileFailure(TempDir)};
    FTemp = ExpandFileName(FTemp);
    bool Work = Plan();
    if (!Work) {
      DeleteFile(FTemp);
      Message(zeNone, FCmd.Delete ? "Nothing to delete" : "Nothing to do");
      return 0;
    }
    if (!FCmd.Delete) AskPassword();
    Write(FTemp);
    PutInPlace(FTemp);
  } catch (const TAborted&) {
    // Closes the archive before the temporary file is deleted.
    FIn.reset();
    if (!FTemp.empty()) DeleteFile(FTemp);
    return 0;
  } catch (const TFailed& X) {
    FIn.reset();
    if (!FTemp.empty()) DeleteFile(FTemp);
    // Reporting can itself abort; that is ignored so the result stays 0.
    try {
      Message(X.Code, X.Text);
    } catch (const TAborted&) {
    }
    return 0;
  }
  // The new archive is already in place, so an abort here keeps FCount as the result.
  try {
    if (!FCmd.Delete) AfterAdding();
    Call(cbEndBatch, 0, 0, "");
  } catch (const TAborted&) {
  }
  return FCount;
}

}  // namespace

// Entry point: hands the record and version to RunLibraryCommand with ReadCommand and TEngine.
int32_t RunZipCommand(void* Record, int32_t LibVersion) {
  return RunLibraryCommand<TCommand, TEngine>(Record, LibVersion, ReadCommand);
}
