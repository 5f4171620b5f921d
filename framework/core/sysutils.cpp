/*
 * Delphi-style helpers for paths, strings, numbers, dates and text encodings. The path functions
 * share LastDelimiter, which treats "\" (and "/" off Windows) and the drive colon as breaks;
 * ForceDirectories and CreateTempFile build on them. Integer parsing follows Pascal's Val, case
 * changes touch ASCII only, and floats use the locale's decimal separator. Dates are TDateTime day
 * numbers that SplitDateTime rounds and splits and the civil-date conversions map through
 * UnixDateDelta, also into DOS and Unix times. The spelling functions carry characters the ANSI
 * code page lacks as "#U"/"#L" hex codes and read them back.
 */
#include "framework/core/sysutils.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "framework/core/os.h"

void Abort() { throw EAbort("Operation aborted"); }

// ---- paths -------------------------------------------------------------

namespace {

#ifdef _WIN32
bool IsDelim(char C) { return C == '\\'; }
#else
bool IsDelim(char C) { return C == '\\' || C == '/'; }
#endif

// Index of the last separator, drive colon or (when WithDot) dot; -1 if none.
int LastDelimiter(const std::string& S, bool WithDot) {
  // Scans from the end, so "C:\a\b.txt" gives 4, from which ExtractFilePath takes "C:\a\" and
  // ExtractFileName "b.txt"; with no break, -1 + 1 gives an empty path and the whole name.
  for (int I = static_cast<int>(S.size()) - 1; I >= 0; --I) {
    char C = S[I];
    if (IsDelim(C) || C == ':' || (WithDot && C == '.')) return I;
  }
  return -1;
}

}  // namespace

bool IsPathDelimiter(const std::string& S, int Index) {
  return Index >= 0 && Index < static_cast<int>(S.size()) && IsDelim(S[Index]);
}

std::string ExtractFilePath(const std::string& FileName) {
  return FileName.substr(0, LastDelimiter(FileName, false) + 1);
}

std::string ExtractFileDir(const std::string& FileName) {
  int I = LastDelimiter(FileName, false);
  // Keep the separator of a root ("C:\", "\") so the result still names it.
  if (I > 0 && IsDelim(FileName[I]) && !IsDelim(FileName[I - 1]) && FileName[I - 1] != ':') --I;
  return FileName.substr(0, I + 1);
}

std::string ExtractFileName(const std::string& FileName) {
  return FileName.substr(LastDelimiter(FileName, false) + 1);
}

std::string ExtractFileExt(const std::string& FileName) {
  // The last separator is met before any earlier dot, so "a.b\c" has no extension, while ".txt" is
  // all extension.
  int I = LastDelimiter(FileName, true);
  if (I >= 0 && FileName[I] == '.') return FileName.substr(I);
  return std::string();
}

std::string ExtractFileDrive(const std::string& FileName) {
  if (FileName.size() >= 2 && FileName[1] == ':') return FileName.substr(0, 2);
  // "\\srv\sh\x" stops at the separator at index 8 and gives "\\srv\sh"; with no second separator
  // the whole name is the drive.
  if (FileName.size() >= 2 && IsDelim(FileName[0]) && IsDelim(FileName[1])) {
    // "\\server\share": up to the separator after the share name.
    int Seps = 0;
    size_t I = 2;
    while (I < FileName.size()) {
      if (IsDelim(FileName[I]) && ++Seps == 2) break;
      ++I;
    }
    return FileName.substr(0, I);
  }
  return std::string();
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
  int I = LastDelimiter(FileName, true);
  // With no extension the new one is appended; no dot is added, so Extension carries its own.
  if (I < 0 || FileName[I] != '.') I = static_cast<int>(FileName.size());
  return FileName.substr(0, I) + Extension;
}

std::string IncludeTrailingBackslash(const std::string& S) {
  if (IsPathDelimiter(S, static_cast<int>(S.size()) - 1)) return S;
  return S + PathDelim;
}

std::string ExcludeTrailingBackslash(const std::string& S) {
  if (IsPathDelimiter(S, static_cast<int>(S.size()) - 1)) return S.substr(0, S.size() - 1);
  return S;
}

bool ForceDirectories(const std::string& Dir) {
  std::string D = ExcludeTrailingBackslash(Dir);
  if (D.empty()) return !Dir.empty() && DirectoryExists(Dir);  // the root
  if (D.size() > MaxPathLength) return false;
  // Walk up to the first folder that exists, then create downwards: a loop,
  // not a recursion, so a name of thousands of parts cannot exhaust the stack.
  std::vector<std::string> Missing;
  for (std::string P = D; !DirectoryExists(P);) {
    Missing.push_back(P);
    std::string Parent = ExtractFileDir(P);
    if (Parent.empty() || Parent == P || Parent == ExtractFileDrive(P)) break;
    P = ExcludeTrailingBackslash(Parent);
    if (P.empty()) break;
  }
  for (auto It = Missing.rbegin(); It != Missing.rend(); ++It)
    if (!CreateDir(*It) && !DirectoryExists(*It)) return false;
  return true;
}

bool IsReservedDeviceName(const std::string& Part, bool Utf8) {
  // Only the part before the first dot counts, with trailing spaces and dots dropped: "con.txt"
  // and "aux .log" are reserved, "com10" is not.
  std::string Base = Part.substr(0, Part.find('.'));
  while (!Base.empty() && (Base.back() == ' ' || Base.back() == '.')) Base.pop_back();
  Base = UpperCase(Base);
  if (Base == "CON" || Base == "PRN" || Base == "AUX" || Base == "NUL") return true;
  if (Base.size() < 4 || (Base.compare(0, 3, "COM") != 0 && Base.compare(0, 3, "LPT") != 0)) return false;
  const std::string Digit = Base.substr(3);
  if (Digit.size() == 1 && Digit[0] >= '1' && Digit[0] <= '9') return true;
  // The superscripts as the code page of the name has them.
  const std::string Real = Utf8 ? Digit : Digit.size() == 1 ? AnsiToUtf8(Digit) : std::string();
  return Real == "\xC2\xB9" || Real == "\xC2\xB2" || Real == "\xC2\xB3";
}

std::string CreateTempFile(const std::string& Dir, const std::string& Prefix,
                           const std::function<bool(const std::string& Path)>& OpenNew, std::string* Reason) {
  const std::string Folder = IncludeTrailingBackslash(Dir.empty() ? std::string(".") : Dir);
  auto Fail = [&](const std::string& Why) {
    if (Reason) *Reason = Why;
    return std::string();
  };
  // Used is the length of the expanded folder with its trailing separator, found by expanding a
  // one-letter name and dropping that letter.
  const size_t Used = ExpandFileName(Folder + "x").size() - 1;
  const size_t Room = Used < MaxPathLength ? MaxPathLength - Used : 0;
  // The usual name is Prefix, four hex digits and ".tmp", eight characters beyond the prefix; when
  // that does not fit, a bare name of up to eight base-36 digits, without prefix or extension, is
  // used instead.
  const bool Usual = Room >= Prefix.size() + 8;
  const size_t Len = Usual ? 4 : std::min<size_t>(Room, 8);
  if (Len == 0) return Fail("The folder " + Folder + " leaves no room for a file name.");
  uint64_t Space = 1;
  for (size_t I = 0; I < Len; ++I) Space *= Usual ? 16 : 36;
  // The cap of 65536 covers all 16^4 usual names once; a five-digit bare name has 36^5 = 60466176
  // candidates, of which only 65536 are tried.
  const uint64_t Tries = std::min<uint64_t>(Space, 0x10000);
  // Another start for every call, so that names taken by earlier calls are
  // rarely tried again.
  static std::atomic<uint32_t> Calls{0};
  const uint64_t Start = (uint64_t(GetTickCount()) * 2654435761u + Calls.fetch_add(40503u)) % Space;
  static const char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (uint64_t I = 0; I < Tries; ++I) {
    uint64_t K = (Start + I) % Space;
    std::string Name(Len, '0');
    // Digits are filled from the right, so K = 0x1A2B gives "1A2B".
    for (size_t J = Len; J-- > 0; K /= Usual ? 16 : 36) Name[J] = Usual ? "0123456789ABCDEF"[K % 16] : Digits[K % 36];
    if (Usual) Name = Prefix + Name + ".tmp";
    // "con", "nul", "com1"... would open a device, not a file.
    if (IsReservedDeviceName(Name)) continue;
    const std::string Path = Folder + Name;
    if (OpenNew(Path)) return Path;
    // The error is saved before FileGetAttr can replace it. When FileGetAttr gives -1 for the
    // path, the search stops at once with that error; otherwise the name counts as taken and the
    // next one is tried.
    const int Error = OsLastError();
    if (FileGetAttr(Path) == -1) return Fail("Cannot create a file in " + Folder + ": " + SysErrorMessage(Error));
  }
  return Fail("Every temporary file name that fits in " + Folder + " is taken.");
}

std::string MakeTempFileName(const std::string& Dir, const std::string& Prefix) {
  return CreateTempFile(Dir, Prefix, [](const std::string& Path) {
    // The file is created and closed again, so it stays on disk for the caller; on failure the
    // result is empty.
    const THandle H = FileCreateNew(Path);
    if (H == InvalidHandle) return false;
    FileClose(H);
    return true;
  });
}

// ---- strings -----------------------------------------------------------

std::string UpperCase(const std::string& S) {
  // ASCII letters only: bytes from 0x80 up, such as accented ANSI letters or UTF-8, pass
  // unchanged.
  std::string R = S;
  for (char& C : R)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
  return R;
}

std::string LowerCase(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
  return R;
}

int CompareText(const std::string& S1, const std::string& S2) {
  size_t N = std::min(S1.size(), S2.size());
  // Bytes compare unsigned after ASCII upper-casing, so "a" (compared as 65) sorts before "_"
  // (95); on a common prefix the shorter string comes first, "abc" before "ABCD".
  for (size_t I = 0; I < N; ++I) {
    int C1 = static_cast<unsigned char>(S1[I]);
    int C2 = static_cast<unsigned char>(S2[I]);
    if (C1 >= 'a' && C1 <= 'z') C1 -= 32;
    if (C2 >= 'a' && C2 <= 'z') C2 -= 32;
    if (C1 != C2) return C1 - C2;
  }
  return static_cast<int>(S1.size()) - static_cast<int>(S2.size());
}

bool SameText(const std::string& S1, const std::string& S2) {
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

std::string TrimLeft(const std::string& S) {
  size_t I = 0;
  while (I < S.size() && static_cast<unsigned char>(S[I]) <= ' ') ++I;
  return S.substr(I);
}

std::string TrimRight(const std::string& S) {
  size_t N = S.size();
  while (N > 0 && static_cast<unsigned char>(S[N - 1]) <= ' ') --N;
  return S.substr(0, N);
}

std::string Trim(const std::string& S) { return TrimRight(TrimLeft(S)); }

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

std::string IntToHex(int64_t Value, int Digits) {
  static const char Hex[] = "0123456789ABCDEF";
  // Negative values print their 64-bit two's complement, -1 as sixteen "F"s, and Digits only pads:
  // IntToHex(255, 1) is "FF".
  uint64_t V = static_cast<uint64_t>(Value);
  std::string R;
  do {
    R.insert(R.begin(), Hex[V & 15]);
    V >>= 4;
  } while (V != 0);
  if (static_cast<int>(R.size()) < Digits) R.insert(0, static_cast<size_t>(Digits) - R.size(), '0');
  return R;
}

namespace {

// Pascal's Val: leading blanks, a sign, then decimal digits or "$"/"0x" hex.
bool TryStrToInt64(const std::string& S, int64_t& Value) {
  size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  bool Neg = false;
  if (I < S.size() && (S[I] == '-' || S[I] == '+')) Neg = S[I++] == '-';
  unsigned Base = 10;
  if (I < S.size() && S[I] == '$') {
    Base = 16;
    ++I;
  } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
    Base = 16;
    I += 2;
  }
  if (I >= S.size()) return false;
  // Hex literals may fill all 64 bits (Delphi reads $FFFFFFFF as -1 for Integer
  // targets); decimal ones must fit the signed range.
  const uint64_t Limit = Base == 16 ? std::numeric_limits<uint64_t>::max()
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (Neg ? 1 : 0);
  uint64_t V = 0;
  for (; I < S.size(); ++I) {
    char C = S[I];
    unsigned D;
    if (C >= '0' && C <= '9')
      D = static_cast<unsigned>(C - '0');
    else if (Base == 16 && C >= 'a' && C <= 'f')
      D = static_cast<unsigned>(C - 'a' + 10);
    else if (Base == 16 && C >= 'A' && C <= 'F')
      D = static_cast<unsigned>(C - 'A' + 10);
    else
      return false;
    // Checked before multiplying, so V * Base + D never exceeds Limit: "$FFFFFFFFFFFFFFFF" is the
    // largest hex and reads as -1, while "$10000000000000000" fails.
    if (V > (Limit - D) / Base) return false;
    V = V * Base + D;
  }
  Value = static_cast<int64_t>(Neg ? (~V + 1) : V);
  return true;
}

bool TryStrToInt32(const std::string& S, int& Value) {
  int64_t V;
  if (!TryStrToInt64(S, V)) return false;
  // A parsed text holding "$", "x" or "X" can only be hex, since decimal parsing refuses letters.
  // Hex values up to 0xFFFFFFFF wrap: "$FFFFFFFF" gives -1 and "$80000000" the int minimum;
  // decimal text must fit int.
  bool Hex = S.find_first_of("$xX") != std::string::npos;
  if (Hex && V >= 0 && V <= 0xFFFFFFFFLL) {
    Value = static_cast<int>(static_cast<uint32_t>(V));
    return true;
  }
  if (V < std::numeric_limits<int>::min() || V > std::numeric_limits<int>::max()) return false;
  Value = static_cast<int>(V);
  return true;
}

[[noreturn]] void InvalidInteger(const std::string& S) {
  throw EConvertError("'" + S + "' is not a valid integer value");
}

}  // namespace

int StrToInt(const std::string& S) {
  int V;
  if (!TryStrToInt32(S, V)) InvalidInteger(S);
  return V;
}

int StrToIntDef(const std::string& S, int Default) {
  int V;
  return TryStrToInt32(S, V) ? V : Default;
}

int64_t StrToInt64(const std::string& S) {
  int64_t V;
  if (!TryStrToInt64(S, V)) InvalidInteger(S);
  return V;
}

int64_t StrToInt64Def(const std::string& S, int64_t Default) {
  int64_t V;
  return TryStrToInt64(S, V) ? V : Default;
}

std::string FloatToStrG(double Value, int Precision) {
  char Buf[64];
  // to_chars's general form with Precision significant digits, then the locale separator and an
  // upper-case exponent: 1234567.0 at 3 digits becomes "1.23E+06".
  auto R = std::to_chars(Buf, Buf + sizeof Buf, Value, std::chars_format::general, Precision);
  std::string S(Buf, R.ptr);
  for (char& C : S) {
    if (C == '.') C = LocaleDecimalSeparator();
    else if (C == 'e') C = 'E';
  }
  return S;
}

bool TryStrToFloat(const std::string& S, double& Value) {
  std::string T = Trim(S);
  const char Sep = LocaleDecimalSeparator();
  // Only the locale's separator counts as one: a "." elsewhere is no number.
  if (Sep != '.' && T.find('.') != std::string::npos) return false;
  for (char& C : T)
    if (C == Sep) C = '.';
  if (!T.empty() && T[0] == '+') T.erase(0, 1);
  double V = 0;
  auto R = std::from_chars(T.data(), T.data() + T.size(), V);
  if (T.empty() || R.ec != std::errc() || R.ptr != T.data() + T.size()) return false;
  Value = V;
  return true;
}

// ---- date and time -----------------------------------------------------

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  // Years start in March and fall into 400-year eras of 146097 days; the last shift makes
  // 1970-01-01 day 0: for it Y becomes 1969, Era 4, Yoe 369, Doy 306, Doe 135080, and 4 × 146097 +
  // 135080 = 719468.
  Y -= M <= 2;
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
  const unsigned Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + static_cast<int64_t>(Doe) - 719468;
}

void CivilFromDays(int64_t Z, int& Y, int& M, int& D) {
  Z += 719468;
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const unsigned Mp = (5 * Doy + 2) / 153;
  D = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
  M = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
  Y = static_cast<int>(static_cast<int64_t>(Yoe) + Era * 400 + (M <= 2));
}

// Splits a TDateTime into its day number and the milliseconds of that day.
// The day and time are rounded together, so 23:59:59.9999 becomes the next
// day's midnight in both. Negative values keep Delphi's reading: the integer
// part is the day, the fraction's magnitude the time.
bool SplitDateTime(TDateTime DT, int64_t& Days, int& MSecs) {
  if (!(std::fabs(DT) < 2958466.0 + 1.0)) return false;  // beyond 9999-12-31 or NaN
  // A negative value keeps its sign in Days and gives its fraction as time: -1.25 is day -1 at
  // 21600000 ms, 06:00.
  double T = std::trunc(DT);
  Days = static_cast<int64_t>(T);
  int64_t Ms = std::llround(std::fabs(DT - T) * MSecsPerDay);
  if (Ms >= static_cast<int64_t>(MSecsPerDay)) {
    Ms = 0;
    ++Days;
  }
  MSecs = static_cast<int>(Ms);
  return true;
}

}  // namespace

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
  static const int DaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1) return false;
  int Max = DaysIn[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
  if (Day > Max) return false;
  // The result is the day count from 1970, moved by UnixDateDelta into TDateTime's own count.
  Date = static_cast<double>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) +
                             static_cast<int64_t>(UnixDateDelta));
  return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999) return false;
  // 12:00:00.000 gives 43200000 / 86400000 = 0.5; a second of 60 is refused.
  Time = ((Hour * 3600 + Min * 60 + Sec) * 1000.0 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime R;
  if (!TryEncodeDate(Year, Month, Day, R)) throw EConvertError("Invalid argument to date encode");
  return R;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime R;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, R)) throw EConvertError("Invalid argument to time encode");
  return R;
}

void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day) {
  int64_t Days;
  int Ms;
  // Anything SplitDateTime refuses decodes as 0/0/0, as do days before year 1.
  if (!SplitDateTime(Date, Days, Ms) || Days < -693593) {  // before 0001-01-01
    Year = Month = Day = 0;
    return;
  }
  CivilFromDays(Days - static_cast<int64_t>(UnixDateDelta), Year, Month, Day);
}

void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec) {
  int64_t Days;
  int Ms;
  // An out-of-range value decodes as midnight; a negative one takes its time from the fraction's
  // magnitude.
  if (!SplitDateTime(Time, Days, Ms)) Ms = 0;
  Hour = Ms / 3600000;
  Min = Ms / 60000 % 60;
  Sec = Ms / 1000 % 60;
  MSec = Ms % 1000;
}

TDateTime Date() { return std::trunc(Now()); }

int DateTimeToFileDate(TDateTime DateTime) {
  int Y, Mo, D, H, Mi, S, Ms;
  DecodeDate(DateTime, Y, Mo, D);
  // A DOS date holds the year as an offset from 1980 in 7 bits, so only 1980 to 2107 fit; any
  // other year gives 0.
  if (Y < 1980 || Y > 2107) return 0;
  DecodeTime(DateTime, H, Mi, S, Ms);
  // Day, month and year fill the high 16 bits; halved seconds, minutes and hours the low 16:
  // 2000-01-02 03:04:05 packs to 0x28221882, the odd second lost. From 2044 the top bit is set and
  // the int is negative.
  uint32_t Hi = static_cast<uint32_t>(D | (Mo << 5) | ((Y - 1980) << 9));
  uint32_t Lo = static_cast<uint32_t>((S >> 1) | (Mi << 5) | (H << 11));
  return static_cast<int>(Hi << 16 | Lo);
}

TDateTime FileDateToDateTime(int FileDate) {
  uint32_t U = static_cast<uint32_t>(FileDate);
  uint32_t Hi = U >> 16, Lo = U & 0xFFFF;
  TDateTime D, T;
  // A field out of range raises, so 0, whose month and day are 0, is no valid DOS date; seconds
  // always come back even.
  if (!TryEncodeDate(static_cast<int>((Hi >> 9) + 1980), static_cast<int>((Hi >> 5) & 15), static_cast<int>(Hi & 31), D) ||
      !TryEncodeTime(static_cast<int>(Lo >> 11), static_cast<int>((Lo >> 5) & 63), static_cast<int>((Lo & 31) * 2), 0, T))
    throw EConvertError("Invalid DOS date-time " + IntToHex(U, 8));
  return D + T;
}

int64_t DateTimeToUnix(TDateTime DateTime) {
  int64_t Days;
  int Ms;
  if (!SplitDateTime(DateTime, Days, Ms)) return 0;
  // Milliseconds round to the nearest second, 500 upward; an out-of-range value gives 0.
  return (Days - static_cast<int64_t>(UnixDateDelta)) * 86400 + (Ms + 500) / 1000;
}

TDateTime UnixToDateTime(int64_t Seconds) {
  // Division is floored, so -1 becomes day -1 with 86399 seconds left; 90000 gives day 1 plus 3600
  // seconds, a time of 1/24.
  int64_t Days = Seconds / 86400;
  if (Seconds % 86400 < 0) --Days;
  int64_t Rest = Seconds - Days * 86400;
  double D = static_cast<double>(Days) + UnixDateDelta;
  double T = static_cast<double>(Rest) / SecsPerDay;
  // Before 1899-12-30 the day number is negative and the time still counts
  // forward from it.
  return D >= 0 ? D + T : D - T;
}

namespace {
// Windows-1252's characters for the bytes 0x80-0x9F; 0 where it has none.
const uint16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

// Returns S when a round trip through the ANSI code page changes it, so a non-empty result means
// some character cannot be written in ANSI.
std::string Utf8BeyondAnsi(const std::string& S) { return AnsiToUtf8(Utf8ToAnsi(S)) == S ? std::string() : S; }

std::string Utf8ToAnsiSpelled(const std::string& Utf8) {
  std::string S;
  const auto* P = reinterpret_cast<const unsigned char*>(Utf8.data());
  for (size_t At = 0; At < Utf8.size();) {
    uint32_t C = 0;
    const size_t Len = DecodeUtf8(P + At, Utf8.size() - At, C);
    if (Len == 0) {
      S += '_';
      ++At;
      continue;
    }
    const size_t From = At;
    At += Len;
    // A "#" that would start a spelling is spelt itself, so that a name
    // holding such text reads back as itself, not as another character.
    if (C == '#' && At < Utf8.size() && (Utf8[At] == 'U' || Utf8[At] == 'L')) {
      // So "#U1" becomes "#U0023U1", which AnsiSpelledToUtf8 turns back into "#U1".
      S += "#U0023";
      continue;
    }
    // Every ANSI code page holds ASCII as it is: no round trip through the
    // system for it.
    if (C < 0x80) {
      S += char(C);
      continue;
    }
    const std::string Char = Utf8.substr(From, Len);
    const std::string Ansi = Utf8ToAnsi(Char);
    // A character is kept only when it comes back unchanged; any other is spelt in upper-case hex,
    // "#U" with four digits up to U+FFFF and "#L" with six above, so U+10000 becomes "#L010000".
    if (AnsiToUtf8(Ansi) == Char) {
      S += Ansi;
    } else {
      char Code[12];
      std::snprintf(Code, sizeof Code, C > 0xFFFF ? "#L%06X" : "#U%04X", unsigned(C));
      S += Code;
    }
  }
  return S;
}

std::string AnsiSpelledToUtf8(const std::string& Spelled) {
  std::string Out, Ansi;
  for (size_t i = 0; i < Spelled.size();) {
    // "#U" takes four hex digits and "#L" six, upper case only, so "#U00e9" stays plain text.
    const size_t Digits = Spelled.compare(i, 2, "#U") == 0 ? 4 : Spelled.compare(i, 2, "#L") == 0 ? 6 : 0;
    uint32_t Code = 0;
    bool Spelt = Digits > 0 && i + 2 + Digits <= Spelled.size();
    for (size_t k = 0; Spelt && k < Digits; ++k) {
      const char H = Spelled[i + 2 + k];
      Spelt = (H >= '0' && H <= '9') || (H >= 'A' && H <= 'F');
      Code = Code * 16 + uint32_t(H <= '9' ? H - '0' : H - 'A' + 10);
    }
    std::string Char;
    // The code must be a real character in its own form's range: "#L00FFFF" and surrogates stay as
    // text.
    if (Spelt && Code <= 0x10FFFF && !(Code >= 0xD800 && Code <= 0xDFFF) && (Digits == 4) == (Code <= 0xFFFF))
      AppendUtf8(Char, Code);
    const size_t Next = i + 2 + Digits;
    const bool SpeltHash =
        Code == '#' && Digits == 4 && Next < Spelled.size() && (Spelled[Next] == 'U' || Spelled[Next] == 'L');
    // Only spellings the writer itself would make are decoded: a character beyond ANSI, or a "#"
    // before "U" or "L"; "#U0041" stays literal text. Pending plain bytes are converted as one run
    // before each decoded character and at the end.
    if (!Char.empty() && (SpeltHash || !Utf8BeyondAnsi(Char).empty())) {
      Out += AnsiToUtf8(Ansi);
      Ansi.clear();
      Out += Char;
      i += 2 + Digits;
      continue;
    }
    Ansi += Spelled[i++];
  }
  return Out + AnsiToUtf8(Ansi);
}

// ANSI text goes through UTF-8, so its own "#" before "U" or "L" is spelt too and reads back as
// itself.
std::string AnsiToSpelled(const std::string& Ansi) { return Utf8ToAnsiSpelled(AnsiToUtf8(Ansi)); }

size_t DecodeUtf8(const unsigned char* P, size_t N, uint32_t& C) {
  if (N == 0) return 0;
  const unsigned char B = P[0];
  // Returns the byte count 1 to 4, or 0 for empty input, a bad lead or continuation byte, a
  // truncated sequence, an overlong form, a surrogate or a value above U+10FFFF. C3 A9 gives 2
  // with C = 0xE9.
  const size_t Len = B < 0x80 ? 1 : (B & 0xE0) == 0xC0 ? 2 : (B & 0xF0) == 0xE0 ? 3 : (B & 0xF8) == 0xF0 ? 4 : 0;
  if (Len == 0 || Len > N) return 0;
  C = Len == 1 ? B : Len == 2 ? B & 0x1Fu : Len == 3 ? B & 0x0Fu : B & 0x07u;
  for (size_t k = 1; k < Len; ++k) {
    if ((P[k] & 0xC0) != 0x80) return 0;
    C = (C << 6) | (P[k] & 0x3Fu);
  }
  // Overlong forms and surrogates are no characters.
  static const uint32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
  return C >= Least[Len] && C <= 0x10FFFF && !(C >= 0xD800 && C <= 0xDFFF) ? Len : 0;
}

void AppendUtf8(std::string& Out, uint32_t C) {
  if (C < 0x80) {
    Out += char(C);
  } else if (C < 0x800) {
    Out += char(0xC0 | (C >> 6));
    Out += char(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += char(0xE0 | (C >> 12));
    Out += char(0x80 | ((C >> 6) & 0x3F));
    Out += char(0x80 | (C & 0x3F));
  } else {
    Out += char(0xF0 | (C >> 18));
    Out += char(0x80 | ((C >> 12) & 0x3F));
    Out += char(0x80 | ((C >> 6) & 0x3F));
    Out += char(0x80 | (C & 0x3F));
  }
}

char UnicodeToCp1252(uint32_t C, char Default) {
  // ASCII and A0 to FF are the same in Windows-1252 and Unicode. Other code points are looked up,
  // a match at index i giving byte 0x80 + i; anything else returns Default.
  if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return char(C);
  // The five codes Windows-1252 leaves undefined map to themselves.
  if (C == 0x81 || C == 0x8D || C == 0x8F || C == 0x90 || C == 0x9D) return char(C);
  for (int i = 0; i < 32; ++i)
    if (Cp1252High[i] != 0 && Cp1252High[i] == C) return char(0x80 + i);
  return Default;
}

uint32_t Cp1252ToUnicode(unsigned char B) {
  // Bytes outside 0x80-0x9F and the five without a table entry map to the code point of the same
  // value, which UnicodeToCp1252 maps back.
  if (B < 0x80 || B >= 0xA0 || Cp1252High[B - 0x80] == 0) return B;
  return Cp1252High[B - 0x80];
}
