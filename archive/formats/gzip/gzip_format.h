// Header of a gzip file and of its relatives that share the 0x1F lead byte:
// unix compress (.Z) and the recognised-only pack (0x1E1F) and SCO LZH
// (0xA01F) files.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "archive/core/arc_source.h"

enum : uint16_t {
  GzipSignature = 0x8B1F,
  GzipOldSignature = 0x9E1F,  // gzip 0.x
  CompressSignature = 0x9D1F,
  LzhCompressSignature = 0xA01F,
  PackSignature = 0x1E1F,
};

// Gzip flag bits. 0x02 is the header CRC-16 of RFC 1952 in 0x8B1F files and
// the multi-part mark of gzip 0.x in 0x9E1F files.
enum : uint8_t {
  GzipFlagText = 0x01,
  GzipFlagHeaderCrc = 0x02,
  GzipFlagMultiPart = 0x02,
  GzipFlagExtra = 0x04,
  GzipFlagName = 0x08,
  GzipFlagComment = 0x10,
  GzipFlagEncrypted = 0x20,
  // Reserved by every gzip so far: a file with them set needs a reader that
  // knows what they mean.
  GzipFlagsReserved = 0xC0,
};

constexpr size_t GzipMaxName = 255;

struct GzipHeader {
  uint16_t Signature = 0;
  bool IsGzip = false;      // 0x8B1F or 0x9E1F: the fields below are real
  uint8_t Method = 0;       // 8 = Deflate
  uint8_t Flags = 0;
  uint32_t MTime = 0;       // seconds since 1970, 0 = none
  uint8_t ExtraFlags = 0;
  uint8_t Os = 0;
  bool MultiPart = false;   // gzip 0.x continuation; PartNumber follows
  uint16_t PartNumber = 0;
  bool Encrypted = false;
  bool HasName = false;
  std::string FileName;     // stored name, first GzipMaxName bytes
  bool NameCut = false;     // the stored name is longer than that
  bool HasHeaderCrc = false;
  uint16_t HeaderCrc = 0;   // verified when present
  uint64_t DataPos = 0;     // first byte of the compressed stream
  uint64_t PackedSize = 0;  // gzip: up to the trailer; others: whole file
  uint32_t Crc = 0;         // trailer CRC-32 (gzip only)
  uint32_t UnpackedSize = 0;  // trailer size modulo 2^32 (gzip only)
  uint8_t CompressFlags = 0;  // .Z: byte 2 (max bits, 0x80 block mode)
};

// Reads the header at start (0, or where a later member of a gzip file
// begins). A signature outside the family gives rdHeaderId; a header that
// the file's end cuts rdReadError with DataPos 0, and a whole one followed by
// less than a trailer's eight bytes rdReadError with DataPos set (the file
// ends inside the data); a wrong FHCRC rdHeaderCrc; reserved flag bits
// rdUnsupportedVersion.
// DataPos is absolute; PackedSize and the trailer fields are those of the
// file's last 8 bytes, which close the last member.
bool ReadGzipHeader(TArcSource& src, GzipHeader& out, int& err, uint64_t start = 0);

// What follows a whole member that ends at at, as gzip takes it: nothing;
// zero bytes only (padding, which tape and block devices add); another
// member, whose header is in next; a member that the file's end cuts (a lone
// first byte of the signature too; next.DataPos is 0 when the cut is in its
// header); bytes that start no member (ignored, with a warning); a unix
// compress (.Z) member, whose codes run to the file's end as gzip reads them
// (its header is in next); or a member that cannot be taken (err:
// rdHeaderCrc, rdUnsupportedVersion, or 25326 for the pack and SCO LZH
// members that gzip knows and this reader does not).
enum class TGzipAfter { End, Padding, Member, Cut, Garbage, Refused, Compress };
TGzipAfter GzipAfterMember(TArcSource& src, uint64_t at, GzipHeader& next, int& err);

// The words that finish "Unexpected end of file: " for a gzip file cut inside
// a header: its first one, or a later member's of the entry Name, whose data
// before it is whole.
std::string GzipHeaderCutText();
std::string GzipLaterHeaderCutText(const std::string& Name);
// The same for a file that ends inside the data of its entry Name.
std::string GzipDataCutText(const std::string& Name);
// The name of a gzip file's one entry: the stored one, else the archive's
// file name without folder and last extension.
std::string GzipEntryName(const GzipHeader& H, const std::string& Archive);
// What refuses a header whose Flags hold reserved bits.
std::string GzipReservedFlagsText(uint8_t Flags);
// The warning for bytes after the last member of Name that start no member.
std::string GzipGarbageText(const std::string& Name);
// What refuses a further member after the whole data of Name: Err as
// GzipAfterMember gives it, Flags that member's flag byte.
std::string GzipRefusedMemberText(int Err, uint8_t Flags, const std::string& Name);
// A member whose data matches its CRC, while the trailer's size does not.
std::string GzipLengthText(const std::string& Name);

// The unpacked size a gzip file's last eight bytes tell, when they can be
// its trailer. The trailer is looked for at the file's end and, unless the
// size there is one that the data's length packs as compressors pack, behind
// zero bytes that pad the file. A size that no Deflate stream of that length
// gives is none. False when no place fits, or two fit alike: the size is
// unknown without decoding. Packed gets the data's length before the
// trailer taken. HeadRatio, when not 0, is the ratio the start of the data
// was found to pack by: a size that packs more than eight times tighter or
// looser than that does not fit. Bytes that are not zeros, or a cut, can
// still leave a size that fits; only decoding tells them.
bool GzipTrailerSize(TArcSource& src, const GzipHeader& h, double HeadRatio, uint32_t& Crc, uint32_t& Size,
                     uint64_t& Packed);

// What only decoding a Deflate gzip file learns, its header and last
// trailer cannot tell: whether its data is all there (a file cut short
// still has "last" eight bytes, which are data), whether it is sound, and
// how many bytes its members hold.
struct GzipScan {
  uint64_t Unpacked = 0;  // every member's output (up to the cut or the damage)
  bool Cut = false;       // the file ends inside a member
  int Damage = 0;         // what tells the damage: the decoder's code, or
                          // 25151 for a trailer that does not match its data,
                          // or what refused a later member's header
  bool HeaderCut = false; // Cut inside a later member's header
  bool Garbage = false;   // bytes after the last member start no member
  unsigned Members = 0;   // whole members
  bool LengthOnly = false;  // Damage 25151: the CRC holds, the size does not
  uint8_t RefusedFlags = 0; // flags of the refused member's header
  // Where a stopped scan was: the bytes read from the first member's data
  // on, and Unpacked what they gave.
  uint64_t Read = 0;
};
// Decodes every member from first's data on, dropping the output; Progress
// (may be empty) gets the bytes read so far and the file's size, and stops
// the scan by returning false. False when the scan stopped so, or when a
// member is not Deflate: nothing is learnt then.
// OutputLimit stops it in the same way once the output passes it.
bool ScanGzip(TArcSource& src, const GzipHeader& first, GzipScan& out,
              const std::function<bool(uint64_t Done, uint64_t Total)>& Progress = nullptr,
              uint64_t OutputLimit = UINT64_MAX);
