// Small routines the archive components share: wildcard matching, path and
// name conversions, DOS and Unix times, tar's octal fields, percentages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/sysutils.h"

class TStream;

// "*" matches any run of characters, "?" any one; case does not matter. A
// mask ending in "." matches names without extension; ".*" at the end also
// matches a name without extension. With NameParts only the file-name parts
// (after the last folder separator) of Name and Mask are compared.
bool CompareWildcard(const std::string& Name, const std::string& Mask, bool NameParts = false);

// A FileSpec line that names one entry by its real characters (UTF-8)
// rather than by its ANSI form, which two names may share ("a╔.txt" and
// "a╗.txt" are both "a+.txt" in ANSI): the window names the entries a user
// chose so. It is a name, never a mask: "a?.txt", "A.TXT" and "notes." take
// the entry of exactly that name. A name ending in a separator takes that
// folder and everything below it.
std::string RealNameSpec(const std::string& Utf8Name);
// A line of RealNameSpec: taken as it stands (trimming would drop its mark).
bool IsRealNameSpec(const std::string& Line);
// Whether a line can match at most one entry (a row's own file name, or a
// typed name without wildcards); a mask or a folder row matches many.
bool SpecLineNamesOneEntry(const std::string& Line);
// Whether a FileSpec line of either kind takes the entry of that ANSI name
// and real name (UTF-8, "/" or "\" separators; empty when the ANSI name
// holds every character).
bool SpecLineMatches(const std::string& Line, const std::string& AnsiName, const std::string& RealName);

// Creates Dir and every missing parent; a trailing separator is ignored and
// names shorter than 3 characters count as existing. An empty name raises
// Exception 25154 "Unable to create directory".
bool ForceDirs(const std::string& Dir);

// A part of a stored name made of dots and blanks only: ".", ".." and what
// the system trims or reads as them (".. ", "..."). Such a part names no
// file of its own; the readers drop it, UNZENG.DLL refuses the name.
bool IsDotNamePart(const std::string& Part);
// A folder entry that names the archive's own root ("./", as bsdtar stores
// it): every part ".", ending in a separator. It makes nothing, so the
// readers pass it without a word.
bool NamesArchiveRoot(const std::string& Name);

// The volumes one walk has opened: a set that names one of them again as
// its next volume is a loop, broken at once.
class TVolumesOpened {
 public:
  // False when Name was opened already (nothing is added then).
  bool Add(const std::string& Name);
  bool Has(const std::string& Name) const;

 private:
  std::vector<std::string> FKeys;
};

// An output file that replaces an existing file of its name only once it is
// complete. A new name is written in place (the create-new call that makes
// it also tells that nothing was there); an existing one is written beside
// it under a temporary name that Commit moves over it. What is neither
// committed nor kept goes with Discard or the object, so a failed entry
// never leaves the old file damaged or a partial one behind.
class TSafeOutput {
 public:
  // Opens Path for writing; New asks for create-new (fail when it exists).
  using TCreate = std::function<bool(const std::string& Path, bool New)>;

  TSafeOutput() = default;
  // A read-only old file is not replaced: Open makes nothing and gives the
  // reason. An extracted entry never takes the place of a file someone
  // marked not to be written; a converted archive asked for by name does.
  bool RefuseReadOnly = false;
  TSafeOutput(const TSafeOutput&) = delete;
  TSafeOutput& operator=(const TSafeOutput&) = delete;
  ~TSafeOutput() { Discard(false); }

  // Name is the ANSI output name. RealName, when not empty, is the name in
  // UTF-8 that the output goes to instead (through the wide calls), for
  // names the ANSI code page cannot hold; its temporary file is made in
  // TempHome. Missing folders are made with MakeFolders. False when nothing
  // could be created (the old file is untouched).
  bool Open(const std::string& Name, bool MakeFolders, const TCreate& Create, const std::string& RealName = {},
            const std::string& TempHome = {});
  // Opens Name only when no file or folder of that name exists (the create
  // itself tells); missing folders are made with MakeFolders. False, with
  // nothing pending, when something has the name or it cannot be made.
  bool OpenNew(const std::string& Name, bool MakeFolders, const TCreate& Create);
  // Where the data goes (Name, or the temporary file); closed by the caller
  // before Commit or Discard.
  const std::string& Path() const { return FPath; }
  bool Pending() const { return FPending; }
  // A file of the name existed when Open made the output.
  bool Existed() const { return FExisted; }
  // Why the last Open made nothing (the system's words).
  const std::string& Reason() const { return FReason; }
  // The name the output ends up under (RealName or Name).
  const std::string& Target() const { return FReal.empty() ? FName : FReal; }
  // Puts the output in place; on failure the old file stays and the new
  // output is removed.
  bool Commit();
  // Removes the output; with KeepNew an output under a name that did not
  // exist before is kept (put in place) instead.
  void Discard(bool KeepNew);

 private:
  bool Direct() const { return FPath == FName && FReal.empty(); }
  // Name created new (missing folders made with MakeFolders) and pending;
  // else Attr holds what has the name (-1: nothing, the create failed).
  bool CreateNew(const std::string& Name, bool MakeFolders, const TCreate& Create, int& Attr);

  std::string FName, FReal, FPath, FReason;
  bool FExisted = false;
  bool FPending = false;
};

std::string AppendBackslash(const std::string& Path);  // non-empty paths only
std::string RemoveBackslash(const std::string& Path);
std::string SlashToBackslash(const std::string& S);
std::string BackslashToSlash(const std::string& S);
// Code-page conversion that also turns "/" into "\".
std::string OemToAnsiStr(const std::string& S);
// A stored Zip name in ANSI with "\" separators: UTF-8 when Flags has the
// UTF-8 bit, else OEM.
std::string ZipNameToAnsi(const std::string& Raw, uint16_t Flags);
std::string AnsiToOemStr(const std::string& S);
// 0-based position of the last dot of the file-name part, else Name's length.
size_t ExtDotOffset(const std::string& Name);
bool DirExists(const std::string& Dir);  // also true for an empty name
bool FileMatchExists(const std::string& NameOrMask);
// None of read-only, hidden, system, volume or folder.
bool IsPlainFile(int Attr);
bool IsAllDigits(const std::string& S);  // also true for ""
// Text before the first Separator, removed from Source with the separator;
// all of Source when there is none.
std::string CutToken(std::string& Source, const std::string& Separator);
// A NUL-terminated string of at most 256 bytes at Pos; Pos moves past the NUL
// (or past the bytes read when none came).
std::string ReadZStringAt(TStream& Stream, int64_t& Pos);
std::string ReadStringAt(TStream& Stream, int64_t Pos, size_t Length);
inline uint32_t SwapWords(uint32_t V) { return (V << 16) | (V >> 16); }
// Forward byte copy: an overlapping copy repeats the data, as LZ copies need.
inline void CopyBytes(const uint8_t* Source, uint8_t* Dest, size_t Count) {
  for (size_t i = 0; i < Count; i++) Dest[i] = Source[i];
}
inline int MinInt(int A, int B) { return A < B ? A : B; }
// 0x8B1F, 0x9E1F, 0x9D1F, 0xA01F, 0x1E1F: gzip, pack, compress, LZH, old pack.
bool IsCompressSignature(uint16_t Signature);
// Adds Key to every character (subtracts when Decode).
std::string ShiftStringChars(const std::string& S, int Key, bool Decode);

// 1 January 1980, the date shown when an archive gives none.
constexpr TDateTime NoArcDate = 29221.0;
// DOS date-time to TDateTime; 0 and invalid values give 1 January 1980.
TDateTime FileDateToDateTimeDef(int FileDate);
// Local time <-> seconds since 1970 UTC through the time-zone bias in minutes
// (GetTimeZoneBiasMinutes); Unix time 0 gives 1 January 1980.
int64_t LocalDateTimeToUnix(TDateTime DateTime);
TDateTime UnixToLocalDateTime(int64_t Seconds);

// Value as octal digits right-aligned in Width characters padded with
// blanks; Terminated ends the field with a blank and a NUL. A value too large
// for the field gives all sevens, the largest it can hold.
std::string IntToOctalField(int64_t Value, int Width, bool Terminated);
// Value of the octal digits in S; other characters are skipped.
int64_t OctalToInt(const std::string& S);

// Part * 100 / Whole to the nearest integer (halves to even), within 0..100;
// 0 when Whole <= 0.
int CalcPercent(int64_t Part, int64_t Whole);

// The volume after N in the old naming: name.ext, name.x00, name.x01 ...
// name.x99, then the letter after x.
std::string NextOldStyleVolume(const std::string& N, char Letter);
