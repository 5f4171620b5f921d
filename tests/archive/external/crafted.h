// Archives no tool here writes, made or patched byte by byte: small stored
// cabinets (names without the UTF-8 flag in the OEM code page, cabinets that
// name themselves or each other as the next one) and RAR and ACE entries
// whose declared size is not that of their data. Portable, so that the
// native tests use them too.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/core/arc_source.h"
#include "archive/core/crc.h"
#include "archive/formats/ace/ace_format.h"
#include "archive/formats/rar/rar_format.h"

namespace craft {

struct TCabEntry {
  std::string Name;  // stored bytes
  std::vector<uint8_t> Data;
  uint16_t Attr = 0x20;  // 0x80: the name is UTF-8
  uint32_t Missing = 0;  // declared beyond Data: the cabinet ends short
};

inline void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}

inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, uint16_t(x));
  Put16(v, uint16_t(x >> 16));
}

inline void PutName(std::vector<uint8_t>& v, const std::string& s) {
  v.insert(v.end(), s.begin(), s.end());
  v.push_back(0);
}

// One cabinet of one stored folder holding Files (at most 32 KB of data in
// all); Next, when given, is named as the next cabinet of the set.
inline std::vector<uint8_t> StoredCab(const std::vector<TCabEntry>& Files, const std::string& Next = "",
                                      uint16_t Index = 0) {
  const uint16_t Flags = Next.empty() ? 0 : 0x0002;
  std::vector<uint8_t> Names;
  if (!Next.empty()) {
    PutName(Names, Next);
    PutName(Names, "disk");
  }
  std::vector<uint8_t> Entries, Data;
  for (const TCabEntry& F : Files) {
    Put32(Entries, uint32_t(F.Data.size()) + F.Missing);
    Put32(Entries, uint32_t(Data.size()));
    Put16(Entries, 0);
    Put16(Entries, uint16_t((2001 - 1980) << 9 | 2 << 5 | 3));
    Put16(Entries, uint16_t(4 << 11 | 5 << 5 | 3));
    Put16(Entries, F.Attr);
    PutName(Entries, F.Name);
    Data.insert(Data.end(), F.Data.begin(), F.Data.end());
  }
  const uint32_t FolderPos = uint32_t(36 + Names.size());
  const uint32_t FilesPos = FolderPos + 8;
  const uint32_t DataPos = FilesPos + uint32_t(Entries.size());
  const uint32_t Total = DataPos + 8 + uint32_t(Data.size());
  std::vector<uint8_t> C = {'M', 'S', 'C', 'F'};
  Put32(C, 0);
  Put32(C, Total);
  Put32(C, 0);
  Put32(C, FilesPos);
  Put32(C, 0);
  C.push_back(3);
  C.push_back(1);
  Put16(C, 1);
  Put16(C, uint16_t(Files.size()));
  Put16(C, Flags);
  Put16(C, 0x1234);
  Put16(C, Index);
  C.insert(C.end(), Names.begin(), Names.end());
  Put32(C, DataPos);
  Put16(C, 1);
  Put16(C, 0);
  C.insert(C.end(), Entries.begin(), Entries.end());
  Put32(C, 0);  // no checksum
  Put16(C, uint16_t(Data.size()));
  Put16(C, uint16_t(Data.size()));
  C.insert(C.end(), Data.begin(), Data.end());
  return C;
}


inline void Set32(std::vector<uint8_t>& v, size_t At, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[At + i] = uint8_t(x >> (8 * i));
}

// A change to one entry's header: Arc and the header's position.
using TPatch = std::function<void(std::vector<uint8_t>& Arc, size_t At)>;

// Arc with the header of its Index-th file entry changed by Patch and the
// header's CRC made right again; empty when there is no such entry.
inline std::vector<uint8_t> PatchRarFile(std::vector<uint8_t> Arc, int Index, const TPatch& Patch) {
  TMemorySource Src(Arc.data(), Arc.size());
  RarArchive A;
  int Err = 0;
  if (!ReadRarArchiveHeader(Src, 0, A, Err)) return {};
  uint64_t Pos = A.FirstBlockPos;
  RarBlock B;
  for (int Found = 0; ReadRarBlock(Src, Pos, B, Err); Pos = B.NextPos) {
    if (!B.IsFile() || Found++ < Index) continue;
    const size_t At = size_t(B.Pos);
    Patch(Arc, At);
    uint32_t Crc = 0xFFFFFFFFu;
    Crc32Block(&Arc[At + 2], B.HeadSize - 2, Crc);
    Arc[At] = uint8_t(~Crc);
    Arc[At + 1] = uint8_t(~Crc >> 8);
    return Arc;
  }
  return {};
}

inline std::vector<uint8_t> PatchAceFile(std::vector<uint8_t> Arc, int Index, const TPatch& Patch) {
  TMemorySource Src(Arc.data(), Arc.size());
  AceMainHeader M;
  if (!FindAceMainHeader(Src, M)) return {};
  uint64_t Pos = M.NextPos;
  AceFileHeader H;
  int Err = 0;
  for (int Found = 0; ReadAceFileHeader(Src, Pos, H, Err); Pos = H.NextPos) {
    if (Found++ < Index) continue;
    const size_t At = size_t(H.Pos);
    Patch(Arc, At);
    uint32_t Crc = 0xFFFFFFFFu;
    Crc32Block(&Arc[At + 4], H.HeadSize, Crc);
    Arc[At] = uint8_t(Crc);
    Arc[At + 1] = uint8_t(Crc >> 8);
    return Arc;
  }
  return {};
}

// The declared (unpacked) size moved by Delta: RAR and ACE keep it at the
// same place of a file header.
inline TPatch DeclaredSize(int Delta) {
  return [Delta](std::vector<uint8_t>& Arc, size_t At) {
    const uint32_t Size = uint32_t(Arc[At + 11]) | uint32_t(Arc[At + 12]) << 8 | uint32_t(Arc[At + 13]) << 16 |
                          uint32_t(Arc[At + 14]) << 24;
    Set32(Arc, At + 11, uint32_t(int64_t(Size) + Delta));
  };
}

// The first byte of the stored name replaced by Oem (ACE and RAR keep the
// names in the OEM code page).
inline TPatch RarNameByte(uint8_t Oem) {
  return [Oem](std::vector<uint8_t>& Arc, size_t At) { Arc[At + 32] = Oem; };
}
inline TPatch AceNameByte(uint8_t Oem) {
  return [Oem](std::vector<uint8_t>& Arc, size_t At) { Arc[At + 35] = Oem; };
}

// The entry marked enciphered (its data is left as it is).
inline void RarEnciphered(std::vector<uint8_t>& Arc, size_t At) { Arc[At + 3] |= 0x04; }
inline void AceEnciphered(std::vector<uint8_t>& Arc, size_t At) { Arc[At + 6] |= 0x40; }

}  // namespace craft
