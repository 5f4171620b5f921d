/*
 * Converts dates between TDateTime and text in a per-control short date format, and does the month
 * grid's arithmetic. A format is read as runs of one letter, folded to lower case, so "MM" and
 * "mm" both make a two-letter month. FormatFields gives the y/m/d runs that parsing and typed-date
 * expansion follow. FormatDateText and WidenDateFormat walk the runs themselves and copy any other
 * run as it is. Parsing reads one number per field, split at the separator, and leaves range
 * checks to TryEncodeDate and TryEncodeTime.
 */
#include "controls/views/datetext.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The fields of a format in order: 'y', 'm' or 'd' with their letter counts.
struct TField {
  char Kind;
  int Letters;
};

// Runs of other letters and separators are skipped, so "dd.mm.yyyy" gives d:2, m:2, y:4; a format
// that repeats a kind, such as "dd/dd", yields two d fields.
std::vector<TField> FormatFields(const std::string& Format) {
  std::vector<TField> fields;
  for (size_t i = 0; i < Format.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(Format[i])));
    size_t j = i;
    while (j < Format.size() && std::tolower(static_cast<unsigned char>(Format[j])) == c) ++j;
    if (c == 'y' || c == 'm' || c == 'd') fields.push_back({c, static_cast<int>(j - i)});
    i = j;
  }
  return fields;
}

std::string Padded(int Value, int Width) {
  char buf[16];
  // Zero-padded to at least Width digits; a wider number is printed in full, so Padded(2024, 2) is
  // "2024".
  std::snprintf(buf, sizeof buf, "%0*d", Width, Value);
  return buf;
}

}  // namespace

std::string FormatDateText(const TShortDateFormat& Format, TDateTime Date) {
  int y, m, d;
  DecodeDate(Date, y, m, d);
  std::string out;
  const std::string& f = Format.Format;
  for (size_t i = 0; i < f.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    size_t j = i;
    while (j < f.size() && std::tolower(static_cast<unsigned char>(f[j])) == c) ++j;
    // n is the run length. With "m/d/yy", 15 March 2024 gives "3/15/24" and a 1949 date gives
    // "1949" as its year; each '/' in a run becomes the control's separator.
    const int n = static_cast<int>(j - i);
    // Two digits read back as 1950..2049: any other year is written in
    // full, so that the text never reads back as another date.
    if (c == 'y')
      out += n <= 2 && y >= 1950 && y <= 2049 ? Padded(y % 100, 2) : Padded(y, 4);
    else if (c == 'm')
      out += Padded(m, n >= 2 ? 2 : 1);
    else if (c == 'd')
      out += Padded(d, n >= 2 ? 2 : 1);
    else if (c == '/')
      out.append(static_cast<size_t>(n), Format.Separator);
    else
      out.append(f, i, static_cast<size_t>(n));
    i = j;
  }
  return out;
}

std::string FormatTimeText(TDateTime Time) {
  int h, n, s, ms;
  DecodeTime(Time, h, n, s, ms);
  return Padded(h, 2) + ":" + Padded(n, 2);
}

namespace {

// Reads at most MaxDigits digits from Pos and advances it; false when the first character is not a
// digit, with Pos unchanged. Value restarts at 0 on each call.
bool ReadNumber(const std::string& S, size_t& Pos, int MaxDigits, int& Value) {
  size_t start = Pos;
  Value = 0;
  while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && static_cast<int>(Pos - start) < MaxDigits)
    Value = Value * 10 + (S[Pos++] - '0');
  return Pos > start;
}

bool ParseDatePart(const TShortDateFormat& Format, const std::string& S, size_t& Pos, TDateTime& Date) {
  const std::vector<TField> fields = FormatFields(Format.Format);
  // A format with other than three y/m/d fields, such as "mm/yyyy", never parses.
  if (fields.size() != 3) return false;
  int y = -1, m = -1, d = -1;
  int yearDigits = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (Pos >= S.size() || S[Pos] != Format.Separator) return false;
      ++Pos;
    }
    const size_t before = Pos;
    int v;
    // The digit limit ends a field even without a separator: "20240315" against "yyyy/mm/dd" stops
    // after "2024" and then fails on the missing separator.
    if (!ReadNumber(S, Pos, fields[i].Kind == 'y' ? 4 : 2, v)) return false;
    if (fields[i].Kind == 'y') {
      y = v;
      yearDigits = static_cast<int>(Pos - before);
    } else if (fields[i].Kind == 'm') {
      m = v;
    } else {
      d = v;
    }
  }
  // A kind can be missing when the format repeats another: "dd/dd/yyyy" leaves m at -1.
  if (y < 0 || m < 0 || d < 0) return false;
  // Only the digits actually typed count: "49" becomes 2049, "50" becomes 1950, while "0049" stays
  // the year 49.
  if (yearDigits <= 2) y += y < 50 ? 2000 : 1900;
  return TryEncodeDate(y, m, d, Date);
}

}  // namespace

bool TryParseDateText(const TShortDateFormat& Format, const std::string& Text, TDateTime& Date) {
  const std::string s = Trim(Text);
  size_t pos = 0;
  // Any characters left after the third field make it fail.
  return ParseDatePart(Format, s, pos, Date) && pos == s.size();
}

bool TryParseDateTimeText(const TShortDateFormat& Format, const std::string& Text, TDateTime& Value) {
  const std::string s = Trim(Text);
  size_t pos = 0;
  TDateTime date;
  if (!ParseDatePart(Format, s, pos, date)) return false;
  if (pos == s.size()) {
    Value = date;
    return true;
  }
  // At least one blank must separate date and time, and extra blanks are skipped: "03/15/2024
  // 9:05" gives 09:05:00 on that day.
  if (s[pos] != ' ') return false;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  int h, n, sec = 0;
  if (!ReadNumber(s, pos, 2, h) || pos >= s.size() || s[pos++] != ':' || !ReadNumber(s, pos, 2, n)) return false;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!ReadNumber(s, pos, 2, sec)) return false;
  }
  TDateTime time;
  if (pos != s.size() || !TryEncodeTime(h, n, sec, 0, time)) return false;
  Value = date + time;
  return true;
}

std::string WidenDateFormat(const std::string& Format) {
  std::string out;
  for (size_t i = 0; i < Format.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(Format[i])));
    size_t j = i;
    while (j < Format.size() && std::tolower(static_cast<unsigned char>(Format[j])) == c) ++j;
    if (c == 'y')
      out += "yyyy";
    else if (c == 'm')
      out += "mm";
    else if (c == 'd')
      out += "dd";
    else
      out.append(Format, i, j - i);
    i = j;
  }
  return out;
}

std::string EditDateFormat(const TShortDateFormat& Format) {
  std::string out;
  // Both '/' and the separator are removed, so "m/d/yy" with '.' gives "mmddyyyy".
  for (char c : WidenDateFormat(Format.Format))
    if (c != '/' && c != Format.Separator) out += c;
  return out;
}

std::string ExpandTypedDate(const TShortDateFormat& Format, const std::string& Digits) {
  // With "mm/dd/yyyy", "03152024" gives "03/15/2024" and the six digits "031524" give "03/15/24";
  // pieces past the end of Digits come out empty instead of throwing.
  if (Digits.size() < 6) throw EConvertError("Date trop courte");
  std::string out;
  size_t pos = 0;
  for (const TField& f : FormatFields(Format.Format)) {
    if (!out.empty()) out += Format.Separator;
    const size_t n = f.Kind == 'y' ? 4 : 2;
    out += Digits.substr(std::min(pos, Digits.size()), n);
    pos += n;
  }
  return out;
}

std::string DateEditText(const TShortDateFormat& Format, TDateTime Date) {
  if (Date == 0) return "";
  int y, m, d;
  DecodeDate(Date, y, m, d);
  // For "m/d/yy", 15 March 2024 shows "03/15/2024" and 15 March 1999 shows "3/15/99".
  if (y < 2000 || Format.Format.size() > 8) return FormatDateText(Format, Date);
  return FormatDateText({WidenDateFormat(Format.Format), Format.Separator}, Date);
}

int DaysInMonth(int Year, int Month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 0 for a month outside 1..12.
  if (Month < 1 || Month > 12) return 0;
  return days[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
}

int DayOfWeekMondayFirst(TDateTime Date) {
  // Day 0 of the date-time scale (30 December 1899) was a Saturday.
  const long long day = static_cast<long long>(std::floor(Date));
  // The double modulo keeps days before day 0 in range: day -1, a Friday, gives ((-1+5)%7+7)%7+1 =
  // 5.
  return static_cast<int>(((day + 5) % 7 + 7) % 7) + 1;
}

int FirstDayCell(int Year, int Month, int StartOfWeek) {
  const int weekday = DayOfWeekMondayFirst(EncodeDate(Year, Month, 1));
  // A month whose first falls on a Wednesday starts in cell 3 with weeks from Monday (1), and in
  // cell 4 with weeks from Sunday (7).
  return (weekday - StartOfWeek + 7) % 7 + 1;
}

int CalendarStepDays(TCalendarStep Step, int Year, int Month) {
  switch (Step) {
    case csPageUp:
      // Page up goes back by the previous month's length, which is December of the year before for
      // January: from January 2024 it returns -31.
      return -(Month == 1 ? DaysInMonth(Year - 1, 12) : DaysInMonth(Year, Month - 1));
    case csPageDown:
      return DaysInMonth(Year, Month);
    case csYearBack:
      // 366 in a leap year unless the shown month is March, and 365 otherwise.
      return -(IsLeapYear(Year) && Month != 3 ? 366 : 365);
    case csYearForward:
      return IsLeapYear(Year) && Month != 3 ? 366 : 365;
  }
  return 0;
}
