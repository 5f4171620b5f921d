// With overwriting on, an ARC, ARJ or ZOO entry that fails leaves the file
// it would have replaced byte for byte, and nothing else behind: every way
// an entry can fail, in archives built byte by byte.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/core/crc.h"
#include "archive/formats/arc/unarc.h"
#include "archive/formats/arj/arj_format.h"
#include "archive/formats/arj/unarj.h"
#include "archive/formats/zoo/unzoo.h"
#include "archive/formats/zoo/zoo_format.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/readers_util.h"
#include "tests/archive/formats/unzip_util.h"

namespace {

using morvtest::Join;
using rdtest::Put16;
using rdtest::Put32;
using rdtest::Put8;
using rdtest::PutStr;
using Bytes = std::vector<uint8_t>;

// Every archive stores its one entry under this name, and the existing file is written under it
// too.
const std::string kName = "T.TXT";

// Returns S padded with zero bytes, or cut short, to exactly Width bytes, for the fixed-width name
// fields.
std::string Field(const std::string& S, size_t Width) {
  std::string F = S;
  F.resize(Width, '\0');
  return F;
}

// One ARC entry and the end mark.
Bytes Arc(uint8_t Type, const Bytes& Packed, uint32_t Unpacked, uint16_t Crc, uint32_t PackedSize) {
  // Writes the 0x1A mark, the type, a 13-byte name, PackedSize, a constant 32-bit value, the
  // CRC-16 and Unpacked. PackedSize is written as given, whatever Packed's length, so a case can
  // declare more or fewer bytes than actually follow.
  Bytes D;
  Put8(D, 0x1A);
  Put8(D, Type);
  PutStr(D, Field(kName, 13));
  Put32(D, PackedSize);
  Put32(D, 0x60005A21);
  Put16(D, Crc);
  Put32(D, Unpacked);
  D.insert(D.end(), Packed.begin(), Packed.end());
  // This pair ends the archive; when PackedSize runs past Packed, the reader meets these bytes and
  // then the end of the file inside the data.
  D.insert(D.end(), {0x1A, 0});
  return D;
}

// A main header and one ARJ entry; Key garbles the data as arj -g does.
Bytes Arj(uint8_t Method, const Bytes& Data, uint32_t Unpacked, uint32_t Crc, const std::string& Key = "") {
  // Writes one header frame: the ARJ id, the length of B, B itself, the CRC-32 of B and then a
  // zero word. Inside B the name is followed by two zero bytes.
  auto Frame = [](Bytes& D, uint8_t Type, uint8_t Flags, uint8_t Method, const std::string& Name, uint32_t Packed,
                  uint32_t Unpacked, uint32_t Crc) {
    Bytes B = {30, 11, 1, 0, Flags, Method, Type, 0x21};
    Put32(B, 0x5A8B1234);
    Put32(B, Packed);
    Put32(B, Unpacked);
    Put32(B, Crc);
    Put16(B, 0);
    Put16(B, 0x20);
    Put16(B, 0);
    PutStr(B, Name);
    B.insert(B.end(), {0, 0});
    Put16(D, ArjHeaderId);
    Put16(D, uint16_t(B.size()));
    D.insert(D.end(), B.begin(), B.end());
    Put32(D, rdtest::Crc32Of(B.data(), B.size()));
    Put16(D, 0);
  };
  Bytes D;
  // The first frame stands for the archive's main header, named t.arj; the second is the entry.
  Frame(D, ArjTypeComment, 0, 0, "t.arj", 0, 0, 0);
  Frame(D, ArjTypeBinary, Key.empty() ? 0 : ArjFlagGarbled, Method, kName, uint32_t(Data.size()), Unpacked, Crc);
  for (size_t i = 0; i < Data.size(); ++i)
    D.push_back(Key.empty() ? Data[i] : uint8_t(Data[i] ^ uint8_t(Key[i % Key.size()] + 0x21)));
  // The id followed by a zero length ends the archive.
  Put16(D, ArjHeaderId);
  Put16(D, 0);
  return D;
}

// The archive header, one ZOO entry and the closing entry.
Bytes Zoo(uint8_t Method, const Bytes& Packed, uint32_t Unpacked, uint16_t Crc) {
  Bytes D;
  // A 20-byte text field, then the tag, 62 as the first entry's position and its negation.
  PutStr(D, Field("ZOO 2.10 Archive.\x1A", 20));
  Put32(D, ZooTag);
  Put32(D, 62);
  Put32(D, uint32_t(-62));
  // Zero bytes up to offset 62, where the first entry starts.
  D.resize(62, 0);
  auto Entry = [&D](uint8_t Method, uint32_t Next, uint32_t Offset, uint16_t Crc, uint32_t Unpacked,
                    uint32_t PackedSize, const std::string& Name) {
    Put32(D, ZooTag);
    Put8(D, 2);
    Put8(D, Method);
    Put32(D, Next);
    Put32(D, Offset);
    Put32(D, 0x60005A8B);
    Put16(D, Crc);
    Put32(D, Unpacked);
    Put32(D, PackedSize);
    D.insert(D.end(), {2, 1, 0, 0});
    Put32(D, 0);
    Put16(D, 0);
    PutStr(D, Field(Name, 13));
    Put16(D, 2);
    Put8(D, 0x7F);
    Put16(D, 0);
    D.insert(D.end(), {0, 0});
  };
  // The data starts right after the first entry's header, so that entry's Next points past the
  // packed bytes, to the closing entry whose Next is 0.
  const uint32_t Data = 62 + uint32_t(ZooEntryFixedSize);
  Entry(Method, Data + uint32_t(Packed.size()), Data, Crc, Unpacked, uint32_t(Packed.size()), kName);
  D.insert(D.end(), Packed.begin(), Packed.end());
  Entry(0, 0, 0, 0, 0, 0, "");
  return D;
}

uint16_t Crc16Of(const Bytes& D) { return rdtest::Crc16Of(D.data(), D.size()); }
uint32_t Crc32Of(const Bytes& D) { return rdtest::Crc32Of(D.data(), D.size()); }

// One failing case: What labels the trace, Ext is the archive file's extension, Archive its bytes,
// Make builds the matching extractor and Password is handed to it.
struct TCase {
  std::string What;
  std::string Ext;
  Bytes Archive;
  std::function<std::unique_ptr<TUnBase>()> Make;
  std::string Password{};
};

template <class T>
std::unique_ptr<TUnBase> Make() {
  return std::make_unique<T>(nullptr);
}

TEST(KeepExisting, FailingEntryLeavesTheExistingFile) {
  // 3000 bytes of text form the whole entry; Short is its first 1000 bytes, used where the
  // declared sizes or CRC disagree with the bytes that follow.
  const Bytes Data = morvtest::TextData(3000, 1);
  const Bytes Short(Data.begin(), Data.begin() + 1000);
  // A stored ARJ of Data with its last 1500 bytes removed: the 4-byte end mark goes, together with
  // 1496 data bytes, leaving 1504 of the 3000 and no end.
  Bytes Cut = Arj(0, Data, uint32_t(Data.size()), Crc32Of(Data));
  Cut.erase(Cut.end() - 1500, Cut.end());
  // Each row fails in one way only: a flipped CRC bit, sizes that disagree with the bytes present,
  // an unsupported method, data that cannot be decoded, or a wrong password.
  const std::vector<TCase> Cases = {
      {"ARC CRC error", ".arc", Arc(2, Data, 3000, uint16_t(Crc16Of(Data) ^ 1), 3000), Make<TUnARC>},
      {"ARC data past the end", ".arc", Arc(2, Short, 3000, Crc16Of(Data), 3000), Make<TUnARC>},
      {"ARC data shorter than declared", ".arc", Arc(2, Short, 3000, Crc16Of(Short), 1000), Make<TUnARC>},
      {"ARC data longer than declared", ".arc", Arc(2, Data, 1000, Crc16Of(Short), 3000), Make<TUnARC>},
      {"PAK unsupported method", ".arc", Arc(10, Data, 3000, Crc16Of(Data), 3000), Make<TUnARC>},
      {"ARC bad squeeze tree", ".arc", Arc(4, {0xFF, 0xFF}, 3000, Crc16Of(Data), 2), Make<TUnARC>},
      {"ARJ CRC error", ".arj", Arj(0, Data, 3000, Crc32Of(Data) ^ 1), Make<TUnARJ>},
      {"ARJ cut in the data", ".arj", Cut, Make<TUnARJ>},
      {"ARJ stored, longer than declared", ".arj", Arj(0, Data, 1000, Crc32Of(Short)), Make<TUnARJ>},
      {"ARJ undecodable data", ".arj", Arj(1, Short, 3000, Crc32Of(Data)), Make<TUnARJ>},
      {"ARJ wrong password", ".arj", Arj(0, Data, 3000, Crc32Of(Data), "right"), Make<TUnARJ>, "wrong"},
      {"ZOO CRC error", ".zoo", Zoo(0, Data, 3000, uint16_t(Crc16Of(Data) ^ 1)), Make<TUnZOO>},
      {"ZOO data shorter than declared", ".zoo", Zoo(0, Short, 3000, Crc16Of(Short)), Make<TUnZOO>},
      {"ZOO unsupported method", ".zoo", Zoo(3, Data, 3000, Crc16Of(Data)), Make<TUnZOO>},
      {"ZOO undecodable data", ".zoo", Zoo(1, Short, 3000, Crc16Of(Data)), Make<TUnZOO>},
  };
  const Bytes Old = unziptest::Bytes("the file that was there first\n");
  const std::string Root = morvtest::TempDir();
  int Row = 0;
  // Each case gets its own archive and output folder, so nothing left by one row can affect the
  // next.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Arc = Join(Root, "a" + std::to_string(Row) + C.Ext);
    const std::string Out = Join(Root, "out" + std::to_string(Row++));
    morvtest::WriteFile(Arc, C.Archive);
    ForceDirectories(Out);
    // The file that a successful extraction would replace.
    morvtest::WriteFile(Join(Out, kName), Old);
    std::unique_ptr<TUnBase> U = C.Make();
    unziptest::TRunLog Log;
    Log.Attach(*U);
    U->SetArchiveFile(Arc);
    U->SetExtractDir(Out);
    U->FileSpec()->Add("*.*");
    // Overwriting without asking, so that the entry's own failure, not a declined prompt, is what
    // has to keep Old in place.
    U->ConfirmOverwrites = false;
    U->OverwriteMode = TOverwriteMode::omOverwrite;
    U->Password = C.Password;
    // No entry may count as extracted, and the single end report must say the entry failed.
    EXPECT_EQ(U->Extract(), 0);
    ASSERT_EQ(Log.Ends.size(), 1u);
    EXPECT_FALSE(Log.Ends[0].second);
    // Old must survive byte for byte and the folder must hold T.TXT alone, so no partial or other
    // file may be left behind.
    EXPECT_EQ(morvtest::ReadFile(Join(Out, kName)), Old);
    EXPECT_EQ(unziptest::FilesBelow(Out), std::set<std::string>{kName});
  }
}

}  // namespace
