// A Zip archive cut into numbered parts by a splitting tool ("x.zip.001",
// "x.zip.002", ...): the parts joined in order are the archive, and its
// directory, in the last part, counts every offset from the start of the
// first. The first part alone holds only the entries that begin in it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/core/ziprecords.h"
#include "framework/core/streams.h"

// Whether Name is the first part of such a set (its extension is ".001").
bool IsFirstZipPart(const std::string& Name);
// Part Number (1-based) of the set whose first part is First.
std::string ZipPartName(const std::string& First, int Number);
// First and every part after it up to the first one missing.
std::vector<std::string> ZipPartNames(const std::string& First);

// The parts read as one file (reading only).
class TZipPartsStream : public TStream {
 public:
  // False when a part cannot be opened.
  bool Open(const std::vector<std::string>& Names);
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return FSize; }
  void SetSize(int64_t) override {}
  // The name of the part that holds Pos (the last one past the end).
  const std::string& PartAt(int64_t Pos) const;

 private:
  std::vector<std::unique_ptr<TFileStream>> FParts;
  std::vector<std::string> FNames;
  std::vector<int64_t> FStarts;  // where each part starts in the whole
  int64_t FSize = 0;
  int64_t FPos = 0;
};

// One entry as the joined set's directory names it.
struct TZipPartEntry {
  TZipName Name;
  bool Folder = false;
  int64_t LocalOffset = 0;
};

// The directory of the joined set, read from its end record on; false when
// there is none that verifies (a part is missing, or it is no such set).
bool ReadZipPartsDirectory(TZipPartsStream& Parts, std::vector<TZipPartEntry>& Entries, int64_t& CentralPos);
