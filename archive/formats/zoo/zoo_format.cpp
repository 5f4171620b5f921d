/*
 * Parses a ZOO archive's fixed header at offset 0 and each directory entry of its chain, reading
 * through TArcSource with exact reads. ReadZooArchiveHeader gives Start, the first entry's
 * position. ReadZooEntry is then called at that position, and again at each Next it returns, until
 * it returns false. Both first set err to rdOk, so a false return with err still rdOk marks the
 * chain's closing entry rather than damage.
 */
#include "archive/formats/zoo/zoo_format.h"

#include "archive/core/bytes.h"

namespace {

// Sizes out to n before reading, so out holds exactly the stored bytes; with n of 0 nothing is
// read and out ends empty.
bool ReadText(TArcSource& src, uint64_t pos, size_t n, std::string& out, int& err) {
  out.resize(n);
  if (n && !ReadExact(src, pos, reinterpret_cast<uint8_t*>(out.data()), n)) {
    err = rdReadError;
    return false;
  }
  return true;
}

}  // namespace

bool ReadZooArchiveHeader(TArcSource& src, ZooArchiveHeader& out, int& err) {
  out = ZooArchiveHeader();
  err = rdOk;
  uint8_t h[ZooArchiveHeaderSize];
  if (!ReadExact(src, 0, h, sizeof h)) {
    err = rdReadError;
    return false;
  }
  out.Text = FieldString(h, 20);
  out.Tag = GetLE32(h + 20);
  out.Start = GetLE32(h + 24);
  out.Minus = GetLE32(h + 28);
  out.MajorVersion = h[32];
  out.MinorVersion = h[33];
  out.HeaderType = h[34];
  out.CommentPos = GetLE32(h + 35);
  out.CommentLength = GetLE16(h + 39);
  out.VersionData = GetLE16(h + 41);
  // Start plus Minus must wrap to 0 in 32 bits: a Start of 0x22 needs a Minus of 0xFFFFFFDE. A
  // Start at or past the file's size could hold no entry.
  if (uint32_t(out.Start + out.Minus) != 0 || out.Start >= src.Size()) {
    err = rdBadFileHeader;
    return false;
  }
  // A failed comment read leaves err as ReadText set it (rdReadError).
  return !out.CommentLength || ReadText(src, out.CommentPos, out.CommentLength, out.Comment, err);
}

bool ReadZooEntry(TArcSource& src, uint64_t pos, ZooEntry& out, int& err) {
  out = ZooEntry();
  out.Pos = pos;
  err = rdOk;
  uint8_t h[ZooEntryFixedSize] = {};
  // Only the 51 bytes every entry has are read first; the rest of h stays zeroed unless a type 2
  // entry rereads all 58.
  if (!ReadExact(src, pos, h, ZooEntryType1Size)) {
    err = rdReadError;
    return false;
  }
  out.Tag = GetLE32(h);
  if (out.Tag != ZooTag) {
    err = rdBadFileHeader;
    return false;
  }
  out.Type = h[4];
  out.Method = h[5];
  out.Next = GetLE32(h + 6);
  // The closing entry returns before any other field is decoded, with err still rdOk.
  if (out.Next == 0) return false;
  out.Offset = GetLE32(h + 10);
  out.Date = GetLE16(h + 14);
  out.Time = GetLE16(h + 16);
  out.FileCrc = GetLE16(h + 18);
  out.UnpackedSize = GetLE32(h + 20);
  out.PackedSize = GetLE32(h + 24);
  out.MajorVersion = h[28];
  out.MinorVersion = h[29];
  out.Deleted = h[30];
  out.Structure = h[31];
  out.CommentPos = GetLE32(h + 32);
  out.CommentLength = GetLE16(h + 36);
  out.ShortName = FieldString(h + 38, 13);
  // A chain that stands still or turns back would never end.
  if (out.Next <= pos || out.Next >= src.Size()) {
    err = rdBadFileHeader;
    return false;
  }
  if (out.Type == 2) {
    // Rereads from pos so that bytes 51 to 57 of the variable part land in h after the fixed
    // fields.
    if (!ReadExact(src, pos, h, ZooEntryFixedSize)) {
      err = rdReadError;
      return false;
    }
    out.VarDirLen = GetLE16(h + 51);
    out.TimeZone = h[53];
    out.DirCrc = GetLE16(h + 54);
    out.NameLength = h[56];
    out.DirLength = h[57];
    // The long name and the folder name follow the 58 fixed bytes back to back: NameLength bytes,
    // then DirLength bytes.
    if (!ReadText(src, pos + ZooEntryFixedSize, out.NameLength, out.LongName, err) ||
        !ReadText(src, pos + ZooEntryFixedSize + out.NameLength, out.DirLength, out.DirName, err))
      return false;
    // Both lengths count a closing NUL.
    out.LongName = FieldString(reinterpret_cast<const uint8_t*>(out.LongName.data()), out.LongName.size());
    out.DirName = FieldString(reinterpret_cast<const uint8_t*>(out.DirName.data()), out.DirName.size());
  }
  // Folder "a/b" with long name "x.txt" gives "a\b\x.txt"; an empty folder leaves just the name.
  std::string dir = out.DirName;
  for (char& c : dir)
    if (c == '/') c = '\\';
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  // The short name is the 8.3 form made for DOS; the long one is the
  // file's real name.
  out.FileName = dir + (out.LongName.empty() ? out.ShortName : out.LongName);
  if (out.CommentLength && !ReadText(src, out.CommentPos, out.CommentLength, out.Comment, err)) return false;
  // The packed data must lie inside the file, so no listed entry claims bytes past its end.
  if (!SourceHas(src, out.Offset, out.PackedSize)) {
    err = rdReadError;
    return false;
  }
  return true;
}
