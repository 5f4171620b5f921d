/*
 * Gathers the helpers the archive code shares: case-insensitive wildcard matching built on one
 * iterative glob, FileSpec lines that name entries either by mask or by a marked UTF-8 real name,
 * path and code-page conversions, and DOS, Unix, octal and percentage arithmetic. TVolumesOpened
 * keeps normalized keys of the volumes one walk has opened so that a repeated volume is caught.
 * TSafeOutput writes a new name in place through a create-new call, or writes a temporary file
 * beside an existing target. Commit then moves that temporary file over the target, while Discard,
 * which the destructor also runs, removes what was not committed.
 */
#include "archive/core/arcutil.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "archive/core/arcerrors.h"
#include "archive/core/ziprecords.h"
#include "framework/core/os.h"
#include "framework/core/streams.h"

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Scans back from the end to the last "\", "/" or ":", so "C:\dir\a.txt" and "C:a.txt" both give
// "a.txt"; a name with none of them gives itself.
std::string NamePart(const std::string& S) {
  size_t i = S.size();
  while (i > 0 && !IsSep(S[i - 1]) && S[i - 1] != ':') i--;
  return S.substr(i);
}

// Iterative glob with one backtrack point per "*", so long names and masks
// full of stars cannot blow up.
bool Glob(const std::string& Name, const std::string& Mask) {
  // starM holds the mask position of the last "*" and starN the name position it started
  // absorbing; on a mismatch the star takes one more character and matching resumes after it.
  // Example: name "abcx", mask "a*x": "a" matches, "*" sets starM 1 and starN 1, then "b" and "c"
  // fail against "x", each retry moves starN on, and at starN 3 "x" matches.
  size_t n = 0, m = 0, starM = std::string::npos, starN = 0;
  while (n < Name.size()) {
    if (m < Mask.size() && (Mask[m] == '?' || Mask[m] == Name[n])) {
      n++;
      m++;
    } else if (m < Mask.size() && Mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < Mask.size() && Mask[m] == '*') m++;
  return m == Mask.size();
}

}  // namespace

// True for the empty string too, since it holds no character other than a dot or a blank.
bool IsDotNamePart(const std::string& Part) { return Part.find_first_not_of(". ") == std::string::npos; }

bool NamesArchiveRoot(const std::string& Name) {
  // Needs a trailing separator and at least one dot, then every part between separators must be
  // empty or exactly ".": "./" and ".//./" qualify, "/" (no dot) and "../" (a part "..") do not.
  if (Name.empty() || (Name.back() != '/' && Name.back() != '\\') || Name.find('.') == std::string::npos) return false;
  size_t Start = 0;
  while (Start < Name.size()) {
    size_t End = Name.find_first_of("\\/", Start);
    if (End == std::string::npos) End = Name.size();
    const size_t Len = End - Start;
    if (Len > 1 || (Len == 1 && Name[Start] != '.')) return false;
    Start = End + 1;
  }
  return true;
}

namespace {

// Name and Mask with their case folded alike.
bool CompareFolded(const std::string& name, const std::string& mask) {
  // "README" still matches "README.*": the glob fails, but its file-name part has no dot and the
  // mask without ".*" matches it.
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0) {
    if (Glob(name, mask)) return true;
    // ".*" also stands for "no extension at all".
    return NamePart(name).find('.') == std::string::npos && Glob(name, mask.substr(0, mask.size() - 2));
  }
  // Only names whose file-name part has no dot can match, and they are compared with the mask
  // minus its dot: "NOTES" matches "NOTES.", "NOTES.TXT" does not.
  if (!mask.empty() && mask.back() == '.') {
    if (NamePart(name).find('.') != std::string::npos) return false;
    return Glob(name, mask.substr(0, mask.size() - 1));
  }
  return Glob(name, mask);
}

// Never the first character of a name a user types or a mask.
constexpr char RealNameMark = '\x01';

}  // namespace

bool CompareWildcard(const std::string& Name, const std::string& Mask, bool NameParts) {
  // Both sides are upper-cased through AnsiUpperCase before matching, which is what makes case not
  // matter; with NameParts the folder parts of both are dropped first.
  return CompareFolded(AnsiUpperCase(NameParts ? NamePart(Name) : Name),
                       AnsiUpperCase(NameParts ? NamePart(Mask) : Mask));
}

// The mark byte comes before the name, whose "/" are turned into "\", so IsRealNameSpec tells such
// lines from typed masks by their first byte.
std::string RealNameSpec(const std::string& Utf8Name) { return RealNameMark + SlashToBackslash(Utf8Name); }

bool IsRealNameSpec(const std::string& Line) { return !Line.empty() && Line[0] == RealNameMark; }

bool SpecLineNamesOneEntry(const std::string& Line) {
  // A plain line names one entry only without "*" or "?"; a marked line does so unless it is empty
  // or ends in "\", which takes a whole folder.
  if (!IsRealNameSpec(Line)) return Line.find_first_of("*?") == std::string::npos;
  const std::string Want = SlashToBackslash(Line.substr(1));
  return !Want.empty() && Want.back() != '\\';
}

bool SpecLineMatches(const std::string& Line, const std::string& AnsiName, const std::string& RealName) {
  // A plain "*.*" takes every entry without matching; other plain lines are wildcards against the
  // ANSI name, case folded.
  if (!IsRealNameSpec(Line)) return Line == "*.*" || CompareWildcard(AnsiName, Line);
  // Marked lines compare exact bytes: the UTF-8 real name when given, else the ANSI name converted
  // to UTF-8, both with "\" separators, so case and "?" count literally.
  const std::string Name = SlashToBackslash(RealName.empty() ? AnsiToUtf8(AnsiName) : RealName);
  const std::string Want = SlashToBackslash(Line.substr(1));
  if (Want.empty() || Want.back() != '\\') return Name == Want;
  // A folder: its own entry and everything below it.
  return Name.compare(0, Want.size(), Want) == 0;
}

bool ForceDirs(const std::string& Dir) {
  if (Dir.empty()) throw Exception(ArcMessage(errMakeDir));
  std::string d = RemoveBackslash(Dir);
  // After one trailing separator is dropped, names shorter than 3 characters, such as "C:" or "\",
  // are taken as existing and nothing is created.
  if (d.size() < 3 || DirectoryExists(d)) return true;
  return ForceDirectories(d);
}

// Compared as the system opens names: two spellings of one file are one.
// Letter case never tells volumes apart, on a native build either, so a set
// walks the same wherever the library runs.
static std::string VolumeKey(const std::string& Name) { return UpperCase(FileNameKey(ExpandFileName(Name), false)); }

bool TVolumesOpened::Has(const std::string& Name) const {
  // Has and Add both compare VolumeKey forms, expanded to full names and upper-cased, so a
  // relative and an absolute spelling of one file, or two spellings differing in case, count once.
  return std::find(FKeys.begin(), FKeys.end(), VolumeKey(Name)) != FKeys.end();
}

bool TVolumesOpened::Add(const std::string& Name) {
  if (Has(Name)) return false;
  FKeys.push_back(VolumeKey(Name));
  return true;
}

bool TSafeOutput::Open(const std::string& Name, bool MakeFolders, const TCreate& Create, const std::string& RealName,
                       const std::string& TempHome) {
  // Any output still pending from an earlier Open is removed first, so one object can serve
  // several entries in turn.
  Discard(false);
  FName = Name;
  FReal = RealName;
  FExisted = false;
  FPath.clear();
  FReason.clear();
  const std::string Dir = ExtractFileDir(Name);
  std::string Home = Dir;
  // Records the system's message for the last OS error, for failures where nothing at the name
  // explains them.
  const auto Failed = [this] {
    FReason = SysErrorMessage(OsLastError());
    return false;
  };
  int Attr = -1;
  // The create-new call both makes the file and tests that the name was free: success means the
  // data is written in place, and failure with nothing at the name (Attr -1) is a system error
  // rather than a file in the way.
  if (RealName.empty()) {
    if (CreateNew(Name, MakeFolders, Create, Attr)) return true;
    if (Attr == -1) return Failed();
  } else {
    // With a RealName nothing is created under the ANSI name; only what stands under the UTF-8
    // name is looked at.
    Attr = FileGetAttrUtf8(RealName);
  }
  // What stands under the name, by either name: one rule for both.
  if (Attr != -1) {
    if (Attr & faDirectory) {
      FReason = "A folder has this name.";
      return false;
    }
    FExisted = true;
    // An existing read-only target is refused here only with RefuseReadOnly; otherwise Commit
    // later clears the attribute so it can be replaced.
    if ((Attr & faReadOnly) && RefuseReadOnly) {
      FReason = ArcMessage(25102);
      return false;
    }
  }
  if (!RealName.empty()) {
    // For a RealName the temporary file goes to TempHome when one is given, else beside the ANSI
    // name.
    Home = TempHome.empty() ? Dir : RemoveBackslash(TempHome);
    if (MakeFolders && !Home.empty() && !DirectoryExists(Home)) ForceDirectories(Home);
  }
  // Beside the target, so that putting it in place is a rename; made
  // create-new only, so that no file of the folder is ever taken for it.
  const std::string Temp =
      CreateTempFile(Home.empty() ? std::string(".") : Home, "arc", [&Create](const std::string& P) { return Create(P, true); },
                     &FReason);
  // CreateTempFile reports its own failure through FReason, so Failed is not used here.
  if (Temp.empty()) return false;
  FPath = Temp;
  // From here the temporary file exists and must reach Commit or Discard.
  return FPending = true;
}

bool TSafeOutput::CreateNew(const std::string& Name, bool MakeFolders, const TCreate& Create, int& Attr) {
  Attr = -1;
  if (!Create(Name, true)) {
    // Only a failed create needs a look: a file in the way, or a folder to make.
    const std::string Dir = ExtractFileDir(Name);
    Attr = FileGetAttr(Name);
    // The create is retried only when nothing stands at the name, MakeFolders is set, there is a
    // parent folder and it could be made; any other failure returns with Attr telling what is
    // there.
    if (Attr != -1 || !MakeFolders || Dir.empty() || !ForceDirectories(Dir) || !Create(Name, true)) return false;
  }
  FPath = Name;
  return FPending = true;
}

bool TSafeOutput::OpenNew(const std::string& Name, bool MakeFolders, const TCreate& Create) {
  Discard(false);
  FName = Name;
  FReal.clear();
  FExisted = false;
  FPath.clear();
  FReason.clear();
  int Attr = -1;
  if (CreateNew(Name, MakeFolders, Create, Attr)) return true;
  // Only a file in the way counts as existing; a folder in the way also fails but leaves FExisted
  // false.
  FExisted = Attr != -1 && !(Attr & faDirectory);
  if (Attr == -1) FReason = SysErrorMessage(OsLastError());
  return false;
}

bool TSafeOutput::Commit() {
  if (!FPending) return false;
  FPending = false;
  // A direct output already sits under its final name, so committing only clears the pending flag.
  if (Direct()) return true;
  bool Done;
  if (!FReal.empty()) {
    const std::string Dir = ExtractFileDir(FReal);
    // The UTF-8 target's folder is made first, then the temporary file is moved over the target.
    Done = (Dir.empty() || ForceDirectoriesUtf8(Dir)) && MoveFileReplaceUtf8(FPath, FReal);
  } else {
    Done = MoveFileReplace(FPath, FName);
    // Attributes are read only after a failed move; for a read-only file the attribute is cleared,
    // the move tried again, and the old attributes put back if that also fails.
    const int Attr = Done ? -1 : FileGetAttr(FName);
    // Overwriting was allowed; a read-only old file is replaced all the same.
    if (Attr != -1 && (Attr & faReadOnly) && !(Attr & faDirectory) && !RefuseReadOnly) {
      FileSetAttr(FName, Attr & ~faReadOnly);
      Done = MoveFileReplace(FPath, FName);
      if (!Done) FileSetAttr(FName, Attr);
    }
  }
  // Whatever failed, the temporary file goes and the old target is left as it was.
  if (!Done) DeleteFile(FPath);
  return Done;
}

void TSafeOutput::Discard(bool KeepNew) {
  if (!FPending) return;
  // An output under a name that was free is put in place through Commit instead of deleted; for a
  // direct output that keeps the file as written.
  if (KeepNew && !FExisted) {
    Commit();
    return;
  }
  FPending = false;
  // For a direct output FPath is the target name, so this deletes the file that Open created.
  DeleteFile(FPath);
}

std::string AppendBackslash(const std::string& Path) {
  if (Path.empty() || IsSep(Path.back())) return Path;
  return Path + '\\';
}

std::string RemoveBackslash(const std::string& Path) {
  std::string s = Path;
  // Only one trailing separator is removed, and a one-character path such as "\" is kept whole.
  if (s.size() > 1 && IsSep(s.back())) s.pop_back();
  return s;
}

std::string SlashToBackslash(const std::string& S) {
  std::string r = S;
  for (char& c : r)
    if (c == '/') c = '\\';
  return r;
}

std::string BackslashToSlash(const std::string& S) {
  std::string r = S;
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

std::string OemToAnsiStr(const std::string& S) { return SlashToBackslash(OemToAnsi(S)); }
std::string ZipNameToAnsi(const std::string& Raw, uint16_t Flags) {
  return (Flags & zgUtf8) ? SlashToBackslash(Utf8ToAnsi(Raw)) : OemToAnsiStr(Raw);
}
std::string AnsiToOemStr(const std::string& S) { return SlashToBackslash(AnsiToOem(S)); }

// Stops at a separator or ":", so "dir.x\file" gives its length 10 rather than the folder's dot at
// 3.
size_t ExtDotOffset(const std::string& Name) {
  for (size_t i = Name.size(); i > 0; i--) {
    char c = Name[i - 1];
    if (c == '.') return i - 1;
    if (IsSep(c) || c == ':') break;
  }
  return Name.size();
}

bool DirExists(const std::string& Dir) { return Dir.empty() || DirectoryExists(RemoveBackslash(Dir)); }

bool FileMatchExists(const std::string& NameOrMask) {
  TSearchRec f;
  bool found = false;
  // Folders are not asked for, but any entry that still has faDirectory is skipped; the search
  // stops at the first plain match.
  if (FindFirst(NameOrMask, faReadOnly | faHidden | faSysFile | faArchive, f) == 0) {
    do {
      if (!(f.Attr & faDirectory)) found = true;
    } while (!found && FindNext(f) == 0);
    FindClose(f);
  }
  return found;
}

bool IsPlainFile(int Attr) {
  return (Attr & (faReadOnly | faHidden | faSysFile | faVolumeID | faDirectory)) == 0;
}

bool IsAllDigits(const std::string& S) {
  for (char c : S)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string CutToken(std::string& Source, const std::string& Separator) {
  // An empty Separator counts as not found: all of Source is returned and Source left empty.
  // Example: "a,b,c" with "," gives "a" and leaves "b,c".
  size_t p = Separator.empty() ? std::string::npos : Source.find(Separator);
  std::string token;
  if (p == std::string::npos) {
    token.swap(Source);
  } else {
    token = Source.substr(0, p);
    Source.erase(0, p + Separator.size());
  }
  return token;
}

std::string ReadZStringAt(TStream& Stream, int64_t& Pos) {
  char buf[256];
  Stream.SetPosition(Pos);
  // A single read of up to 256 bytes; a string that fills the buffer without a NUL comes back cut
  // at the bytes read.
  int32_t n = Stream.Read(buf, sizeof buf);
  if (n <= 0) return std::string();
  size_t len = 0;
  while (len < size_t(n) && buf[len] != 0) len++;
  // Pos skips the NUL only when one was found within the bytes read.
  Pos += int64_t(len < size_t(n) ? len + 1 : len);
  return std::string(buf, len);
}

std::string ReadStringAt(TStream& Stream, int64_t Pos, size_t Length) {
  std::string s(Length, '\0');
  Stream.SetPosition(Pos);
  size_t got = 0;
  while (got < Length) {
    // Reads go in chunks of at most 1 MiB to fit the int32_t count of Read; a short or failed read
    // ends the loop and the string shrinks to what arrived.
    int32_t chunk = int32_t(std::min<size_t>(Length - got, 1 << 20));
    int32_t n = Stream.Read(&s[got], chunk);
    if (n <= 0) break;
    got += size_t(n);
  }
  s.resize(got);
  return s;
}

bool IsCompressSignature(uint16_t Signature) {
  return Signature == 0x8B1F || Signature == 0x9E1F || Signature == 0x9D1F || Signature == 0xA01F ||
         Signature == 0x1E1F;
}

std::string ShiftStringChars(const std::string& S, int Key, bool Decode) {
  std::string r = S;
  // The sum wraps modulo 256 through uint8_t, so decoding with the same Key restores every byte
  // that encoding changed.
  for (char& c : r) c = char(uint8_t(uint8_t(c) + (Decode ? -Key : Key)));
  return r;
}

TDateTime FileDateToDateTimeDef(int FileDate) {
  if (FileDate == 0) return NoArcDate;
  uint32_t v = uint32_t(FileDate);
  TDateTime d, t;
  // DOS bits: year since 1980 in 25-31, month 21-24, day 16-20, hour 11-15, minute 5-10, seconds
  // halved in 0-4; an impossible value such as month 0 gives NoArcDate.
  if (!TryEncodeDate(int(v >> 25) + 1980, int((v >> 21) & 15), int((v >> 16) & 31), d) ||
      !TryEncodeTime(int((v >> 11) & 31), int((v >> 5) & 63), int(v & 31) * 2, 0, t))
    return NoArcDate;
  return d + t;
}

int64_t LocalDateTimeToUnix(TDateTime DateTime) {
  // The bias in minutes becomes seconds; UnixToLocalDateTime subtracts the same amount, so for one
  // bias the two undo each other.
  return DateTimeToUnix(DateTime) + int64_t(GetTimeZoneBiasMinutes()) * 60;
}

TDateTime UnixToLocalDateTime(int64_t Seconds) {
  if (Seconds == 0) return NoArcDate;
  return UnixToDateTime(Seconds - int64_t(GetTimeZoneBiasMinutes()) * 60);
}

std::string IntToOctalField(int64_t Value, int Width, bool Terminated) {
  if (Width <= 0) return std::string();
  // A terminated field keeps its last two characters for a blank and a NUL. Example: Value 8,
  // Width 8, Terminated: 6 digit places, octal "10", field "    10 " then NUL.
  int digits = Terminated ? Width - 2 : Width;
  std::string field(size_t(Width), ' ');
  if (Terminated) {
    if (Width >= 2) field[size_t(Width) - 2] = ' ';
    field[size_t(Width) - 1] = '\0';
  }
  if (digits <= 0) return field;
  // Negative values are written as 0.
  uint64_t v = Value < 0 ? 0 : uint64_t(Value);
  std::string oct;
  do {
    oct.insert(oct.begin(), char('0' + (v & 7)));
    v >>= 3;
  } while (v);
  if (oct.size() > size_t(digits)) oct.assign(size_t(digits), '7');
  field.replace(size_t(digits) - oct.size(), oct.size(), oct);
  return field;
}

int64_t OctalToInt(const std::string& S) {
  uint64_t v = 0;
  for (char c : S)
    if (c >= '0' && c <= '7') v = (v << 3) | uint64_t(c - '0');
  // The top bit is masked off, so a digit string too long for 63 bits never gives a negative
  // result.
  return int64_t(v & 0x7FFFFFFFFFFFFFFFull);
}

int CalcPercent(int64_t Part, int64_t Whole) {
  if (Whole <= 0 || Part <= 0) return 0;
  if (Part >= Whole) return 100;
  // Part < Whole here, so Part * 100 only overflows for sizes beyond any disk.
  int64_t q = Part * 100 / Whole, r = Part * 100 % Whole;
  // Halves go to the even neighbour: Part 1, Whole 8 gives 12 remainder 4, exactly half, and 12 is
  // even so it stays; Part 3, Whole 8 gives 37 remainder 4, and 37 is odd so it becomes 38.
  if (r > Whole - r || (r == Whole - r && (q & 1))) q++;
  return int(q);
}

std::string NextOldStyleVolume(const std::string& N, char Letter) {
  const size_t Dot = N.find_last_of('.');
  // A last dot not followed by exactly three characters, or one inside a folder part, gets the
  // extension appended: "arc" with Letter 'a' becomes "arc.a00".
  if (Dot == std::string::npos || N.size() - Dot != 4 || N.find_first_of("\\/", Dot) != std::string::npos)
    return N + "." + Letter + "00";
  const char* Ext = N.c_str() + Dot + 1;
  // A three-character extension whose last two are not digits is replaced: "arc.zip" with Letter
  // 'a' becomes "arc.a00".
  if (!isdigit(uint8_t(Ext[1])) || !isdigit(uint8_t(Ext[2]))) return N.substr(0, Dot + 1) + Letter + "00";
  int Num = (Ext[1] - '0') * 10 + (Ext[2] - '0') + 1;
  // A numbered extension keeps its own letter and ignores the argument: "arc.a07" gives "arc.a08",
  // and "arc.a99" moves to the next letter, "arc.b00".
  Letter = Ext[0];
  if (Num > 99) {
    Num = 0;
    ++Letter;
  }
  const char Buf[4] = {Letter, char('0' + Num / 10), char('0' + Num % 10), 0};
  return N.substr(0, Dot + 1) + Buf;
}

