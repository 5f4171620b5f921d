// ZOO archives laid out as zoo 2.10 writes them, built in the tests: there is
// no ZOO writer among the peers here.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/formats/zoo/zoo_format.h"
#include "tests/archive/formats/readers_util.h"

namespace zootest {

struct TZooMember {
  std::string Name;  // "dir/short" for a folder
  std::vector<uint8_t> Data;
  uint8_t Method = 0;
  bool Deleted = false;
  std::string LongName{};
  int CrcDelta = 0;
  std::vector<uint8_t> Packed{};  // instead of packing Data
};

// Header, then per member its directory entry (type 2: long name and folder)
// and packed data, then the closing entry. Pack gives a member's packed
// data; without it the data is stored.
using TZooPacker = std::function<std::vector<uint8_t>(const TZooMember&)>;
inline std::vector<uint8_t> BuildZooArchive(const std::vector<TZooMember>& Members, const TZooPacker& Pack = nullptr) {
  std::vector<uint8_t> D;
  std::string Text = "ZOO 2.10 Archive.\x1A";
  Text.resize(20, '\0');
  rdtest::PutStr(D, Text);
  rdtest::Put32(D, ZooTag);
  rdtest::Put32(D, 62);
  rdtest::Put32(D, uint32_t(-62));
  for (uint8_t B : {2, 0, 1}) rdtest::Put8(D, B);
  D.resize(62, 0);
  auto Entry = [&D](const TZooMember* M, const std::vector<uint8_t>& Packed) {
    const size_t Slash = M ? M->Name.rfind('/') : std::string::npos;
    const std::string Dir = M && Slash != std::string::npos ? M->Name.substr(0, Slash) + '\0' : "";
    const std::string Short = M ? M->Name.substr(Slash == std::string::npos ? 0 : Slash + 1) : "";
    const std::string Long = M && !M->LongName.empty() ? M->LongName + '\0' : "";
    const size_t At = D.size(), Fixed = ZooEntryFixedSize + Long.size() + Dir.size();
    rdtest::Put32(D, ZooTag);
    rdtest::Put8(D, 2);
    rdtest::Put8(D, M ? M->Method : 0);
    rdtest::Put32(D, M ? uint32_t(At + Fixed + Packed.size()) : 0);
    rdtest::Put32(D, uint32_t(At + Fixed));
    rdtest::Put16(D, 0x5A8B);  // 2025-04-11
    rdtest::Put16(D, 0x6000);  // 12:00:00
    rdtest::Put16(D, M ? uint16_t(rdtest::Crc16Of(M->Data.data(), M->Data.size()) + M->CrcDelta) : 0);
    rdtest::Put32(D, M ? uint32_t(M->Data.size()) : 0);
    rdtest::Put32(D, uint32_t(Packed.size()));
    for (uint8_t B : {uint8_t(2), uint8_t(1), uint8_t(M && M->Deleted), uint8_t(0)}) rdtest::Put8(D, B);
    rdtest::Put32(D, 0);
    rdtest::Put16(D, 0);
    std::string S = Short;
    S.resize(13, '\0');
    rdtest::PutStr(D, S);
    rdtest::Put16(D, uint16_t(Long.size() + Dir.size() + 2));
    rdtest::Put8(D, 0x7F);
    rdtest::Put16(D, 0);
    rdtest::Put8(D, uint8_t(Long.size()));
    rdtest::Put8(D, uint8_t(Dir.size()));
    rdtest::PutStr(D, Long);
    rdtest::PutStr(D, Dir);
    D.insert(D.end(), Packed.begin(), Packed.end());
  };
  for (const TZooMember& M : Members) Entry(&M, Pack ? Pack(M) : M.Packed.empty() ? M.Data : M.Packed);
  Entry(nullptr, {});
  return D;
}

}  // namespace zootest
