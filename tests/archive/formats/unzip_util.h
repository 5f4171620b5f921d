// Helpers of the Zip extractor tests: a run recorder around TUnZIP, Zip
// archives built byte by byte, and a hand-made Deflate stream writer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "archive/core/bytes.h"
#include "archive/core/crc.h"
#include "archive/core/ziprecords.h"
#include "archive/formats/zip/unzip.h"
#include "tests/support/testsupport.h"

namespace unziptest {

// Regular files below Dir, "/" separated and sorted; none when Dir was
// never made.
inline std::set<std::string> FilesBelow(const std::string& Dir) {
  std::string Out;
  if (!DirectoryExists(Dir)) return {};
  EXPECT_EQ(morvtest::RunPeer("cd '" + morvtest::HostPath(Dir) + "' && find . -type f | sed 's|^\\./||'", &Out), 0);
  std::set<std::string> Files;
  std::istringstream In(Out);
  for (std::string L; std::getline(In, L);)
    if (!L.empty()) Files.insert(L);
  return Files;
}

inline uint32_t Crc32Of(const std::vector<uint8_t>& Data) {
  uint32_t C = 0xFFFFFFFFu;
  Crc32Block(Data.data(), Data.size(), C);
  return ~C;
}

inline std::vector<uint8_t> Bytes(const std::string& S) { return std::vector<uint8_t>(S.begin(), S.end()); }

// Records what a run reports.
struct TRunLog {
  struct TError {
    std::string FN, MsgEx;
    int Code;
  };
  std::vector<TError> Errors;
  std::vector<std::pair<std::string, bool>> Ends;
  std::vector<std::string> Begins;

  void Attach(TUnBase& U, bool WithEnd = true) {
    U.OnError = [this](TObject*, const std::string& FN, const std::string& MsgEx, const std::string&, int Code) {
      Errors.push_back({FN, MsgEx, Code});
    };
    if (WithEnd) U.OnEnd = [this](TObject*, const std::string& FN, bool Pass) { Ends.push_back({FN, Pass}); };
    U.OnBegin = [this](TObject*, const std::string& FN, int, bool&) { Begins.push_back(FN); };
  }
  std::vector<int> Codes() const {
    std::vector<int> C;
    for (const TError& E : Errors) C.push_back(E.Code);
    return C;
  }
  // The end reported for the name that ends in Tail ("/" or "\" alike).
  bool Passed(std::string Tail) const {
    auto Slashed = [](std::string S) {
      for (char& C : S)
        if (C == '\\') C = '/';
      return S;
    };
    Tail = Slashed(Tail);
    for (const auto& E : Ends) {
      const std::string N = Slashed(E.first);
      if (N.size() >= Tail.size() && N.compare(N.size() - Tail.size(), Tail.size(), Tail) == 0) return E.second;
    }
    ADD_FAILURE() << "no end reported for " << Tail;
    return false;
  }
};

// A Zip entry as it will be stored: Data is the packed bytes.
struct TRawEntry {
  std::string Name;
  uint16_t Method = 0;
  uint16_t Flags = 0;
  std::vector<uint8_t> Data;
  uint32_t Crc = 0;
  uint32_t Unpacked = 0;
  uint32_t ExternalAttr = 0x20;
  int64_t LocalOffsetOverride = -1;
  // The local header's own name, flags and extra field, when they differ
  // from the central header's (LocalFlags -1: Flags).
  std::string LocalName;
  int32_t LocalFlags = -1;
  std::string LocalExtra, CentralExtra;
};

// An Info-ZIP Unicode path sub-field for a header that stores Raw.
inline std::string UnicodePathExtra(const std::string& Raw, const std::string& Utf8) {
  uint8_t H[9];
  PutLE16(H, ZipExtraUnicodePath);
  PutLE16(H + 2, uint16_t(5 + Utf8.size()));
  H[4] = 1;
  uint32_t C = 0xFFFFFFFFu;
  Crc32Block(Raw.data(), Raw.size(), C);
  PutLE32(H + 5, ~C);
  return std::string(reinterpret_cast<char*>(H), sizeof H) + Utf8;
}

inline TRawEntry StoredEntry(const std::string& Name, const std::vector<uint8_t>& Data) {
  TRawEntry E;
  E.Name = Name;
  E.Data = Data;
  E.Crc = Crc32Of(Data);
  E.Unpacked = uint32_t(Data.size());
  return E;
}

inline TRawEntry PackedEntry(const std::string& Name, uint16_t Method, const std::vector<uint8_t>& Packed,
                             const std::vector<uint8_t>& Plain) {
  TRawEntry E = StoredEntry(Name, Plain);
  E.Method = Method;
  E.Data = Packed;
  return E;
}

// Local headers with data, the central directory and the end record.
inline std::vector<uint8_t> BuildZip(const std::vector<TRawEntry>& Entries) {
  std::vector<uint8_t> Out, Central;
  const uint16_t Time = 0x6000, Date = 0x5A21;  // 2025-01-01 12:00:00
  for (const TRawEntry& E : Entries) {
    const std::string& LocalName = E.LocalName.empty() ? E.Name : E.LocalName;
    TZipLocalHeader L;
    L.Flags = E.LocalFlags >= 0 ? uint16_t(E.LocalFlags) : E.Flags;
    L.Method = E.Method;
    L.Time = Time;
    L.Date = Date;
    L.Crc32 = E.Crc;
    L.PackedSize = uint32_t(E.Data.size());
    L.UnpackedSize = E.Unpacked;
    L.NameLength = uint16_t(LocalName.size());
    L.ExtraLength = uint16_t(E.LocalExtra.size());
    const uint32_t Offset = uint32_t(Out.size());
    uint8_t H[TZipCentralHeader::Size];
    L.Write(H);
    Out.insert(Out.end(), H, H + TZipLocalHeader::Size);
    Out.insert(Out.end(), LocalName.begin(), LocalName.end());
    Out.insert(Out.end(), E.LocalExtra.begin(), E.LocalExtra.end());
    Out.insert(Out.end(), E.Data.begin(), E.Data.end());
    TZipCentralHeader C;
    C.Flags = E.Flags;
    C.Method = E.Method;
    C.Time = Time;
    C.Date = Date;
    C.Crc32 = E.Crc;
    C.PackedSize = L.PackedSize;
    C.UnpackedSize = E.Unpacked;
    C.NameLength = uint16_t(E.Name.size());
    C.ExtraLength = uint16_t(E.CentralExtra.size());
    C.ExternalAttr = E.ExternalAttr;
    C.LocalHeaderOffset = E.LocalOffsetOverride >= 0 ? uint32_t(E.LocalOffsetOverride) : Offset;
    C.Write(H);
    Central.insert(Central.end(), H, H + TZipCentralHeader::Size);
    Central.insert(Central.end(), E.Name.begin(), E.Name.end());
    Central.insert(Central.end(), E.CentralExtra.begin(), E.CentralExtra.end());
  }
  TZipEndRecord End;
  End.EntriesOnDisk = End.EntriesTotal = uint16_t(Entries.size());
  End.CentralDirSize = uint32_t(Central.size());
  End.CentralDirOffset = uint32_t(Out.size());
  Out.insert(Out.end(), Central.begin(), Central.end());
  uint8_t H[TZipEndRecord::Size];
  End.Write(H);
  Out.insert(Out.end(), H, H + TZipEndRecord::Size);
  return Out;
}

// What AddZip64End puts in: the end record escapes its counts and its
// directory's place (size and offset); a Zip64 end record and its locator
// stand in front of it unless Records is false. The locator's record offset
// and the record's directory offset and size are the true ones unless given.
struct TZip64End {
  bool Records = true;
  bool EscapePlace = true;
  int64_t LocatorOffset = -1;
  int64_t DirOffset = -1;
  int64_t DirSize = -1;
};

// The end record of a BuildZip archive (no comment) turned into one whose
// values stand in Zip64 records, as Info-ZIP writes beyond 65,535 entries.
inline void AddZip64End(std::vector<uint8_t>& Z, const TZip64End& P) {
  const size_t EndPos = Z.size() - TZipEndRecord::Size;
  uint8_t* End = Z.data() + EndPos;
  const uint16_t Count = GetLE16(End + 10);
  const uint32_t Size = GetLE32(End + 12), Offset = GetLE32(End + 16);
  PutLE16(End + 8, 0xFFFF);
  PutLE16(End + 10, 0xFFFF);
  if (P.EscapePlace) {
    PutLE32(End + 12, 0xFFFFFFFFu);
    PutLE32(End + 16, 0xFFFFFFFFu);
  }
  if (!P.Records) return;
  uint8_t R[56 + 20] = {};
  PutLE32(R, Zip64EndSig);
  PutLE64(R + 4, 44);
  PutLE16(R + 12, 45);
  PutLE16(R + 14, 45);
  PutLE64(R + 24, Count);
  PutLE64(R + 32, Count);
  PutLE64(R + 40, P.DirSize >= 0 ? uint64_t(P.DirSize) : Size);
  PutLE64(R + 48, P.DirOffset >= 0 ? uint64_t(P.DirOffset) : Offset);
  PutLE32(R + 56, Zip64LocatorSig);
  PutLE64(R + 64, P.LocatorOffset >= 0 ? uint64_t(P.LocatorOffset) : EndPos);
  PutLE32(R + 72, 1);
  Z.insert(Z.begin() + ptrdiff_t(EndPos), R, R + sizeof R);
}

// Bits least significant first; Huffman codes first bit first.
class TBitOut {
 public:
  void Bits(uint32_t V, unsigned N) {
    for (unsigned i = 0; i < N; ++i) Bit((V >> i) & 1);
  }
  void Code(uint32_t C, unsigned Len) {
    for (unsigned i = Len; i-- > 0;) Bit((C >> i) & 1);
  }
  void Align() {
    while (FCount) Bit(0);
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> B = FBytes;
    if (FCount) B.push_back(FCur);
    return B;
  }

 private:
  void Bit(unsigned B) {
    FCur = uint8_t(FCur | (B << FCount));
    if (++FCount == 8) {
      FBytes.push_back(FCur);
      FCur = 0;
      FCount = 0;
    }
  }
  std::vector<uint8_t> FBytes;
  uint8_t FCur = 0;
  unsigned FCount = 0;
};

// The local header offsets of a Zip's entries, read by walking its local
// headers from the start.
inline std::vector<uint32_t> LocalOffsets(const std::vector<uint8_t>& Z) {
  std::vector<uint32_t> R;
  for (size_t At = 0; At + 30 <= Z.size() && GetLE32(Z.data() + At) == 0x04034B50;) {
    R.push_back(uint32_t(At));
    At += 30 + GetLE16(Z.data() + At + 26) + GetLE16(Z.data() + At + 28) + GetLE32(Z.data() + At + 18);
  }
  return R;
}

// The entry whose local header stands at Local given By bytes fewer of
// packed size, in its local and its central header: its stream then runs
// past the size both state, while the archive goes on whole.
inline void ShortenPacked(std::vector<uint8_t>& Z, uint32_t Local, uint32_t By) {
  PutLE32(Z.data() + Local + 18, GetLE32(Z.data() + Local + 18) - By);
  for (size_t i = Z.size() - 22; i-- > 0;)
    if (GetLE32(Z.data() + i) == 0x02014B50 && GetLE32(Z.data() + i + 42) == Local)
      PutLE32(Z.data() + i + 20, GetLE32(Z.data() + i + 20) - By);
}

inline std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& Lens) {
  unsigned Count[17] = {}, Next[17] = {};
  for (uint8_t L : Lens) Count[L]++;
  Count[0] = 0;
  unsigned Code = 0;
  for (unsigned B = 1; B <= 16; ++B) {
    Code = (Code + Count[B - 1]) << 1;
    Next[B] = Code;
  }
  std::vector<uint32_t> Codes(Lens.size());
  for (size_t i = 0; i < Lens.size(); ++i)
    if (Lens[i]) Codes[i] = Next[Lens[i]]++;
  return Codes;
}

// A dynamic Deflate block whose code lengths are sent plainly through a
// code-length code of sixteen 4-bit codes.
class TDynamicBlock {
 public:
  TDynamicBlock(TBitOut& W, bool Last, const std::vector<uint8_t>& Lit, const std::vector<uint8_t>& Dist) : FW(W) {
    static const unsigned Order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    W.Bits(Last, 1);
    W.Bits(2, 2);
    W.Bits(unsigned(Lit.size()) - 257, 5);
    W.Bits(unsigned(Dist.size()) - 1, 5);
    W.Bits(19 - 4, 4);
    std::vector<uint8_t> Pre(19, 0);
    for (unsigned i = 0; i < 16; ++i) Pre[i] = 4;
    for (unsigned i = 0; i < 19; ++i) W.Bits(Pre[Order[i]], 3);
    const std::vector<uint32_t> PreCodes = CanonicalCodes(Pre);
    for (uint8_t L : Lit) W.Code(PreCodes[L], 4);
    for (uint8_t L : Dist) W.Code(PreCodes[L], 4);
    FLit = CanonicalCodes(Lit);
    FLitLens = Lit;
    FDist = CanonicalCodes(Dist);
    FDistLens = Dist;
  }
  void Lit(unsigned Sym) { FW.Code(FLit[Sym], FLitLens[Sym]); }
  void Dist(unsigned Code) { FW.Code(FDist[Code], FDistLens[Code]); }

 private:
  TBitOut& FW;
  std::vector<uint32_t> FLit, FDist;
  std::vector<uint8_t> FLitLens, FDistLens;
};

// Literal/length lengths 8 and 9 forming a complete code over 0..285; 286
// and 287, when declared, get codes only when Extra is set.
inline std::vector<uint8_t> LitLens(unsigned Count, bool Extra = false) {
  std::vector<uint8_t> L(Count, 0);
  for (unsigned i = 0; i < Count; ++i) L[i] = i < 226 ? 8 : 9;
  if (!Extra)
    for (unsigned i = 286; i < Count; ++i) L[i] = 0;
  if (Extra && Count == 288) {
    // 224 codes of 8 bits and 64 of 9 bits: complete over 288 symbols.
    for (unsigned i = 0; i < 288; ++i) L[i] = i < 224 ? 8 : 9;
  }
  return L;
}

}  // namespace unziptest
