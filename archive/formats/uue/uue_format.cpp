/*
 * Recognizes and measures uuencoded and xxencoded text: it parses the "begin" line, tells a body's
 * alphabet from one line, finds the "begin" line with any "table" header before it, and sums the
 * decoded size from the count characters. FindUueBegin fills a UueBegin whose Kind, Table and
 * DataPos UueDecodedSize then uses to pick its alphabet and starting point. UueVolumeName derives
 * the names of a split file's later volumes, and no function keeps state between calls.
 */
#include "archive/formats/uue/uue_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

const char UueUUAlphabet[65] = "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
const char UueXXAlphabet[65] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

namespace {

// Blank and '`' both give 0, and each character from blank to '_' gives its offset from blank, so
// 'M' gives 45.
int UuValue(uint8_t c) {
  if (c == '`') return 0;
  if (c >= ' ' && c <= '_') return c - ' ';
  return -1;
}

int XxValue(uint8_t c) {
  const char* p = c ? std::strchr(UueXXAlphabet, c) : nullptr;
  return p ? int(p - UueXXAlphabet) : -1;
}

// How far the line's length from what its count character asks (0 = exact),
// or -1 when a character lies outside the alphabet.
int Fit(const std::string& line, int (*value)(uint8_t)) {
  if (line.empty()) return -1;
  for (char c : line)
    if (value(uint8_t(c)) < 0) return -1;
  // For a UU line opened by 'M' (45), 47 / 3 * 4 = 60 characters should follow, so a 61-character
  // line fits at 0 and a 59-character one at 1.
  int n = value(uint8_t(line[0]));
  int expected = (n + 2) / 3 * 4;
  int have = int(line.size()) - 1;
  return have > expected ? have - expected : expected - have;
}

}  // namespace

// With no blank after the mode, the name is empty and the result is still true.
bool ParseUueBeginLine(const std::string& line, std::string& mode, std::string& name) {
  size_t p = 6;
  while (p < line.size() && line[p] == ' ') p++;
  size_t m = line.find(' ', p);
  mode = line.substr(p, m == std::string::npos ? std::string::npos : m - p);
  p = m == std::string::npos ? line.size() : m;
  while (p < line.size() && line[p] == ' ') p++;
  size_t e = line.find(' ', p);
  const size_t length = (e == std::string::npos ? line.size() : e) - p;
  name = line.substr(p, std::min(length, UueMaxName));
  return length <= UueMaxName;
}

TUueKind UueLineKind(const std::string& line) {
  if (line.empty()) return TUueKind::ukUnknown;
  if (line[0] == 'M') return TUueKind::ukUU;
  if (line[0] == 'h') return TUueKind::ukXX;
  // A line opened by neither 'M' nor 'h', such as a file's short last line, goes to the alphabet
  // it fits more closely; UU wins a tie or when xx does not fit at all.
  int uu = Fit(line, UuValue), xx = Fit(line, XxValue);
  if (uu < 0 && xx < 0) return TUueKind::ukUnknown;
  if (xx < 0 || (uu >= 0 && uu <= xx)) return TUueKind::ukUU;
  return TUueKind::ukXX;
}

bool FindUueBegin(TArcSource& src, uint64_t pos, size_t maxBytes, UueBegin& out, int& err) {
  out = UueBegin();
  err = rdOk;
  std::vector<uint8_t> buf = ReadUpTo(src, pos, maxBytes);
  std::string text(buf.begin(), buf.end());
  auto lineAt = [&](size_t at, size_t& next) {
    size_t lf = text.find('\n', at);
    next = lf == std::string::npos ? text.size() : lf + 1;
    std::string line = text.substr(at, (lf == std::string::npos ? text.size() : lf) - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  };
  std::string table;
  size_t at = 0, next = 0;
  while (at < text.size()) {
    std::string line = lineAt(at, next);
    if (line.compare(0, 5, "table") == 0) {
      // Table lines past the window's end come back empty, and the table is then cleared.
      std::string a = lineAt(next, next), b = lineAt(next, next);
      table = a.substr(0, 32) + b.substr(0, 32);
      if (table.size() != 64) table.clear();
      at = next;
      continue;
    }
    if (line.compare(0, 6, "begin ") == 0) {
      out.BeginPos = pos + at;
      ParseUueBeginLine(line, out.Mode, out.FileName);
      out.DataPos = pos + next;
      out.Table = table;
      if (!table.empty()) {
        out.Kind = TUueKind::ukTable;
      } else {
        // The body line may lie past the scanned window.
        size_t ignored;
        // The first 100 bytes after the begin line hold a full 61-character line with its line
        // end.
        std::vector<uint8_t> body = ReadUpTo(src, out.DataPos, 100);
        std::string first(body.begin(), body.end());
        text = first;
        std::string bodyLine = lineAt(0, ignored);
        out.Kind = UueLineKind(bodyLine);
      }
      return true;
    }
    at = next;
  }
  err = rdNoBeginLine;
  return false;
}

uint64_t UueDecodedSize(TArcSource& src, const UueBegin& b) {
  const std::string chars = b.Kind == TUueKind::ukTable ? b.Table
                            : b.Kind == TUueKind::ukXX  ? std::string(UueXXAlphabet)
                                                        : std::string(UueUUAlphabet);
  int value[256];
  std::fill(std::begin(value), std::end(value), -1);
  for (size_t i = 0; i < chars.size() && i < 64; ++i)
    if (value[uint8_t(chars[i])] < 0) value[uint8_t(chars[i])] = int(i);
  if (value[uint8_t(' ')] < 0) value[uint8_t(' ')] = 0;
  // "end" opens a data line too where "e" is in the alphabet: it ends the
  // body only when shorter than such a line.
  const int e = value[uint8_t('e')];
  // In the xx alphabet 'e' is 42, so an "end" line shorter than 1 + 14 * 4 = 57 characters ends
  // the body; the UU alphabet lacks 'e', so any "end" line ends it.
  const size_t endShorterThan = e < 0 ? SIZE_MAX : 1 + size_t(e + 2) / 3 * 4;
  uint64_t total = 0;
  std::string head;  // the line's first three characters
  size_t length = 0, crs = 0;
  // False at the end of the body.
  auto lineDone = [&] {
    // crs counts only the carriage returns at the line's current end, so trailing ones do not
    // count toward the length and inner ones do.
    const size_t n = length - crs;
    if (n == 0) return false;
    if (head.compare(0, 3, "end") == 0 && n < endShorterThan) return false;
    // Only the count character is trusted: an 'M' line with too few characters still adds 45.
    total += uint64_t(std::max(0, value[uint8_t(head[0])]));
    return true;
  };
  for (uint64_t pos = b.DataPos;;) {
    const std::vector<uint8_t> buf = ReadUpTo(src, pos, 65536);
    if (buf.empty()) break;
    pos += buf.size();
    for (uint8_t c : buf) {
      if (c == '\n') {
        if (!lineDone()) return total;
        head.clear();
        length = crs = 0;
        continue;
      }
      if (head.size() < 3) head += char(c);
      ++length;
      crs = c == '\r' ? crs + 1 : 0;
    }
  }
  if (length) lineDone();
  return total;
}

std::string UueVolumeName(const std::string& Name, int Number, TNextVolumeName Rule) {
  const std::string Num = std::to_string(Number);
  const size_t D = Num.size();
  const size_t Sep = Name.find_last_of("\\/:");
  const size_t NameStart = Sep == std::string::npos ? 0 : Sep + 1;
  size_t Dot = Name.rfind('.');
  if (Dot == std::string::npos || Dot < NameStart) Dot = Name.size();
  if (Rule == nvChangeExt) {
    if (Dot == Name.size()) return Name + Num;
    const std::string Ext = Name.substr(Dot + 1);
    return Name.substr(0, Dot + 1) + Ext.substr(0, D < 3 ? 3 - D : 0) + Num;
  }
  // The numbered tail of the name is replaced, whatever its length: cutting
  // a long name to eight characters would name a file that does not exist.
  const size_t Cut = std::min(D, Dot - NameStart);
  return Name.substr(0, Dot - Cut) + Num + Name.substr(Dot);
}
