/*
 * Parses MsGZ archives for listing. ReadMsgzArchiveHeader takes the directory position from byte
 * 41, walks the name directory records up to one of length 0, and works out where the first entry
 * header lies. ReadMsgzEntry then reads one entry header and its name, and takes the next header's
 * position from the stored step. MsgzEntryPath joins an entry's name to the directory record its
 * FolderIndex picks.
 */
#include "archive/formats/msgz/msgz_format.h"

#include <cstring>

#include "archive/core/bytes.h"

bool ReadMsgzArchiveHeader(TArcSource& src, uint64_t pos, MsgzArchiveHeader& out, int& err) {
  out = MsgzArchiveHeader();
  out.Pos = pos;
  err = rdOk;
  std::vector<uint8_t> h = ReadUpTo(src, pos, MsgzArchiveHeaderSize);
  // 45 bytes reach through the 32-bit directory position at bytes 41 to 44, so a shorter read
  // fails even though up to 255 bytes are asked for.
  if (h.size() < 45) {
    err = rdReadError;
    return false;
  }
  out.DirectoryPos = GetLE32(&h[41]);
  uint64_t size = src.Size();
  // In this case the header is still a success, but it has no records and HasEntries stays false.
  if (out.DirectoryPos >= size) return true;  // no directory inside the file: no entries
  uint64_t at = out.DirectoryPos;
  for (;;) {
    MsgzDirRecord rec;
    rec.Pos = at;
    std::vector<uint8_t> head = ReadUpTo(src, at, MsgzDirRecordFixedSize);
    if (head.size() < 3) {
      err = rdBadFileHeader;
      return false;
    }
    uint8_t len = head[2];
    if (len == 0) break;
    // A length below 6 is refused so that each record moves the walk on by at least 6 bytes, which
    // keeps the loop from standing still.
    if (len < MsgzDirRecordFixedSize || head.size() < MsgzDirRecordFixedSize) {
      err = rdBadFileHeader;
      return false;
    }
    std::memcpy(rec.Raw, head.data(), MsgzDirRecordFixedSize);
    rec.Name.resize(len - MsgzDirRecordFixedSize);
    if (!rec.Name.empty() &&
        !ReadExact(src, at + MsgzDirRecordFixedSize, reinterpret_cast<uint8_t*>(rec.Name.data()), rec.Name.size())) {
      err = rdBadFileHeader;
      return false;
    }
    out.Dirs.push_back(rec);
    at += len;
  }
  // Records are read six bytes at a time, the closing one too; the first
  // entry begins 4 bytes before the end of that read.
  out.FirstEntryPos = at + MsgzDirRecordFixedSize - 4;
  // With the closing record at 1000, the first entry is at 1002; if that lies at or past the
  // file's size, there are no entries.
  out.HasEntries = out.FirstEntryPos < size;
  return true;
}

bool ReadMsgzEntry(TArcSource& src, uint64_t pos, MsgzEntry& out, int& err) {
  out = MsgzEntry();
  out.Pos = pos;
  err = rdOk;
  if (AtEnd(src, pos, err)) return false;
  if (!ReadExact(src, pos, out.Raw, MsgzEntryFixedSize)) {
    err = rdReadError;
    return false;
  }
  const uint8_t* h = out.Raw;
  out.UnpackedSize = GetLE32(h + 2);
  out.PackedSize = GetLE32(h + 6);
  out.Offset = GetLE32(h + 10);
  out.Date = GetLE16(h + 14);
  out.Time = GetLE16(h + 16);
  out.Attributes = GetLE32(h + 18);
  out.StepLength = GetLE16(h + 22);
  out.FolderIndex = GetLE16(h + 24);
  out.NameLength = h[28];
  // The step must cover the 29 fixed bytes and the name, so NextPos always passes pos; a 10-byte
  // name needs a step of 39 or more.
  if (out.StepLength < MsgzEntryFixedSize + out.NameLength) {
    err = rdBadFileHeader;
    return false;
  }
  out.FileName.resize(out.NameLength);
  if (out.NameLength &&
      !ReadExact(src, pos + MsgzEntryFixedSize, reinterpret_cast<uint8_t*>(out.FileName.data()), out.NameLength)) {
    err = rdReadError;
    return false;
  }
  out.NextPos = pos + out.StepLength;
  return true;
}

std::string MsgzEntryPath(const MsgzArchiveHeader& a, const MsgzEntry& e) {
  if (e.FolderIndex >= a.Dirs.size()) return e.FileName;
  const std::string& stored = a.Dirs[e.FolderIndex].Name;
  // Only the bytes before the first NUL of the stored record name count as the folder.
  std::string folder = stored.substr(0, stored.find('\0'));
  if (folder.empty()) return e.FileName;
  for (char& c : folder)
    if (c == '/') c = '\\';
  // The separator is added only if the folder lacks one, so "a/b" and "x" give "a\b\x".
  if (folder.back() != '\\') folder += '\\';
  return folder + e.FileName;
}
