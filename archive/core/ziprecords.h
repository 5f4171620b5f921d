// Zip records (PKWARE application note, no 64-bit extensions) and the search
// for the end-of-central-directory record from the end of a file. Each record
// lists its fields once (Fields); reading and writing walk that list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/core/bytes.h"
#include "archive/core/fields.h"

class TStream;

constexpr uint32_t ZipLocalSig = 0x04034B50;       // "PK" 3 4
constexpr uint32_t ZipCentralSig = 0x02014B50;     // "PK" 1 2
constexpr uint32_t ZipEndSig = 0x06054B50;         // "PK" 5 6
constexpr uint32_t ZipDescriptorSig = 0x08074B50;  // "PK" 7 8, also the spanned-set mark
constexpr uint32_t Zip64EndSig = 0x06064B50;       // "PK" 6 6
constexpr uint32_t Zip64LocatorSig = 0x07064B50;   // "PK" 6 7

// Extra-field sub-fields we read.
constexpr uint16_t ZipExtraZip64 = 0x0001;
constexpr uint16_t ZipExtraUnicodePath = 0x7075;

// General-purpose flag bits.
enum : uint16_t {
  zgEncrypted = 0x0001,
  zgDeflateLevel = 0x0006,
  zgDataDescriptor = 0x0008,
  zgUtf8 = 0x0800,  // name and comment are UTF-8
};

// Detection flags: which records of the Zip structure were verified.
enum : uint8_t {
  zfEndFound = 1,
  zfCentralFound = 8,
  zfLocalFound = 16,
};

// The methods our decoders know: stored, shrunk, reduced, imploded, deflated.
constexpr bool ZipMethodDecodable(uint16_t Method) { return Method <= 6 || Method == 8; }
// "Deflate64", "AES", ... for the methods found in the wild that we do not
// decode, "method N" for others; for error reports.
std::string ZipMethodLabel(uint16_t Method);

struct TZipLocalHeader {
  static constexpr size_t Size = 30;
  uint32_t Signature = ZipLocalSig;
  uint16_t VersionNeeded = 20;
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint16_t Time = 0;
  uint16_t Date = 0;
  uint32_t Crc32 = 0;
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;
  uint16_t NameLength = 0;
  uint16_t ExtraLength = 0;

  template <class IO>
  constexpr void Fields(IO& io) {
    io(Signature), io(VersionNeeded), io(Flags), io(Method), io(Time), io(Date), io(Crc32);
    io(PackedSize), io(UnpackedSize), io(NameLength), io(ExtraLength);
  }
  bool Read(ByteReader& R) { return ReadFields(R, *this); }
  void Write(uint8_t* P) const { WriteFields(*this, P); }
  bool Valid() const { return Signature == ZipLocalSig; }
};
static_assert(FieldsSize<TZipLocalHeader>() == TZipLocalHeader::Size);

struct TZipCentralHeader {
  static constexpr size_t Size = 46;
  uint32_t Signature = ZipCentralSig;
  uint16_t VersionMadeBy = 20;
  uint16_t VersionNeeded = 20;
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint16_t Time = 0;
  uint16_t Date = 0;
  uint32_t Crc32 = 0;
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;
  uint16_t NameLength = 0;
  uint16_t ExtraLength = 0;
  uint16_t CommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalAttr = 0;
  uint32_t ExternalAttr = 0;
  uint32_t LocalHeaderOffset = 0;

  template <class IO>
  constexpr void Fields(IO& io) {
    io(Signature), io(VersionMadeBy), io(VersionNeeded), io(Flags), io(Method), io(Time), io(Date);
    io(Crc32), io(PackedSize), io(UnpackedSize), io(NameLength), io(ExtraLength), io(CommentLength);
    io(DiskNumberStart), io(InternalAttr), io(ExternalAttr), io(LocalHeaderOffset);
  }
  bool Read(ByteReader& R) { return ReadFields(R, *this); }
  void Write(uint8_t* P) const { WriteFields(*this, P); }
  bool Valid() const { return Signature == ZipCentralSig; }
};
static_assert(FieldsSize<TZipCentralHeader>() == TZipCentralHeader::Size);

// The central header of an entry whose local header is L: the fields both
// share, with the local header at Offset; made-by, attributes and comment are
// the writer's.
TZipCentralHeader CentralFromLocal(const TZipLocalHeader& L, uint32_t Offset);

struct TZipEndRecord {
  static constexpr size_t Size = 22;
  uint32_t Signature = ZipEndSig;
  uint16_t DiskNumber = 0;
  uint16_t CentralDirDisk = 0;
  uint16_t EntriesOnDisk = 0;
  uint16_t EntriesTotal = 0;
  uint32_t CentralDirSize = 0;
  uint32_t CentralDirOffset = 0;
  uint16_t CommentLength = 0;

  template <class IO>
  constexpr void Fields(IO& io) {
    io(Signature), io(DiskNumber), io(CentralDirDisk), io(EntriesOnDisk), io(EntriesTotal), io(CentralDirSize);
    io(CentralDirOffset), io(CommentLength);
  }
  bool Read(ByteReader& R) { return ReadFields(R, *this); }
  void Write(uint8_t* P) const { WriteFields(*this, P); }
  bool Valid() const { return Signature == ZipEndSig; }
};
static_assert(FieldsSize<TZipEndRecord>() == TZipEndRecord::Size);

// The end record as readers take it: its fields at full width, those it
// escapes (all ones) taken from the Zip64 end record that its locator names.
// The component, the libraries and the writers' readers share this one.
struct TZipEnd {
  uint32_t DiskNumber = 0;
  uint32_t CentralDirDisk = 0;
  uint64_t EntriesOnDisk = 0;
  uint64_t EntriesTotal = 0;
  uint64_t CentralDirSize = 0;
  uint64_t CentralDirOffset = 0;
  uint16_t CommentLength = 0;
  // Where the Zip64 end record stands (the central directory ends there);
  // -1 when there is none.
  int64_t Zip64Pos = -1;
  // Why escaped fields kept their escapes, or what the Zip64 end record
  // states that cannot be ("" when nothing): a reader that finds the
  // entries some other way says so.
  std::string Zip64Fault;

  // The end record escapes some field; EntriesTotal is the Zip64 record's.
  bool Escaped = false;
  bool Zip64Count = false;
  // The count of the Zip64 end record, when one was read (the end record
  // may state another of its own).
  int64_t Zip64Total = -1;
  // The end record as stored, escapes and all.
  TZipEndRecord Stored;

  TZipEnd() = default;
  explicit TZipEnd(const TZipEndRecord& R);
};

// Written with its signature; read with or without it.
struct TZipDataDescriptor {
  static constexpr size_t Size = 16;
  uint32_t Crc32 = 0;
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;

  bool Read(ByteReader& R);
  void Write(uint8_t* P) const;
};

// Reads Rec::Size bytes at Pos and parses them; false on a short read (the
// signature is the caller's to check).
template <class Rec>
bool ReadZipRecordAt(TStream& Source, int64_t Pos, Rec& Record);

// Where a file's Zip structure was found. Offset is the result of the search:
// the central-directory offset once the end record, the first central header
// and its local header all verified (FindZipEndRecord), or what
// FindZipCentralDir settled on; 0 when nothing was located.
struct TZipLocation {
  uint8_t Flags = 0;
  int64_t EndOffset = -1;  // position of the end record, -1 when none
  int64_t Offset = 0;
  TZipEnd End;
  TZipCentralHeader Central;
  TZipLocalHeader Local;
  // A Zip64 end record stands in front of the end record, or the first
  // central header's sizes and offset came from its Zip64 sub-field.
  bool Zip64 = false;
  // Bytes of the comment that the end record states and the file lacks.
  int64_t CommentCut = 0;
  // Where the central directory stands by the rule every reader takes (the
  // library's readers, the component and UNZENG.DLL): at its stated offset
  // when a central header stands there; else where it ends at the end
  // records, which is where a stub in front that the offsets do not count
  // moves it; else where the local headers from the start of the file end,
  // when a central header stands there. -1 when none holds. DirShift is by
  // how much the stored offsets fall short of the real positions.
  int64_t DirStart = -1;
  int64_t DirShift = 0;

  bool EndFound() const { return EndOffset >= 0; }
  // Where the central directory ends: at the Zip64 end record when there is
  // one, else at the end record.
  int64_t DirEnd() const { return End.Zip64Pos >= 0 ? End.Zip64Pos : EndOffset; }
};

// The end record Record, read at EndPos, with the Zip64 end record that the
// locator in front of it names: that record's values replace those of the
// fields that hold their escape, at full width.
TZipEnd ReadZipEnd(TStream& Source, int64_t EndPos, const TZipEndRecord& Record);

// Whether an entry's sizes or CRC say it stores data, beyond the empty
// stream its method writes for nothing. A folder entry, or one naming the
// archive's root, that does is no folder to pass over: its data would be
// lost without a word.
bool ZipEntryHoldsData(uint16_t Method, uint16_t Flags, uint64_t Packed, uint64_t Unpacked, uint32_t Crc);
// What is said of such an entry.
constexpr const char* ZipFolderDataText = "a folder entry that holds data";

// The data of the first sub-field Id of an extra field; false when there is
// none that lies wholly inside Extra.
bool FindZipExtra(std::string_view Extra, uint16_t Id, std::string_view& Data);

// A header's fields that hold 0xFFFFFFFF take their values from its Zip64
// sub-field, in the order the format gives (unpacked, packed, local-header
// offset; LocalOffset null for a local header). False when such a field has
// no value there or its value needs more than 32 bits; the fields are then
// unchanged.
bool ApplyZip64Extra(std::string_view Extra, uint32_t& Unpacked, uint32_t& Packed, uint32_t* LocalOffset);
// The same at full width, each field on its own: every field that holds
// 0xFFFFFFFF and has its value takes it, however wide; false when one has no
// value (the fields read before it keep theirs).
bool ReadZip64Extra(std::string_view Extra, uint64_t& Unpacked, uint64_t& Packed, uint64_t* LocalOffset);

// The name a header gives an entry. Unicode (UTF-8 in Text) when the header
// says so: the UTF-8 flag, or an Info-ZIP Unicode path sub-field whose CRC
// is that of the stored name (a sub-field written for another name is
// stale); otherwise Text is the stored OEM bytes.
struct TZipName {
  std::string Text;
  bool Unicode = false;
  // The UTF-8 name of a stale Unicode path sub-field: no name of its own,
  // but what the header meant before a tool renamed it.
  std::string Stale;

  // "\" separators, in the ANSI code page ("_" where it has no character).
  std::string Ansi() const;
  // The name's real characters in UTF-8, however it is stored.
  std::string Real() const;
  // Some character has no ANSI form: the real name must go through the
  // system's Unicode calls.
  bool NeedsUnicode() const;
};
TZipName ZipHeaderName(const std::string& Raw, uint16_t Flags, std::string_view Extra);
// Whether a local header's name names the file its central header names:
// the same characters, whichever way each header stores them. The local
// header's stale sub-field counts too (a tool renamed the entry and left
// it); the central one's never does, since the directory's stored name is
// the file written. A Unicode name matches an OEM one only when the ANSI
// code page holds all its characters.
bool SameZipName(const TZipName& Local, const TZipName& Central);

// How an entry's local header contradicts its central one: it names another
// file, only one of the two says the data is enciphered, or (unless both
// say a data descriptor holds them) it states other sizes, or an escape
// without its Zip64 value. Whichever header lies, the
// data read could be another file's or be read the wrong way: such an entry
// is refused, by the library's readers and by UNZENG.DLL alike.
enum class TZipLocalConflict : uint8_t { lcNone, lcName, lcCipher, lcSizes };
// The central header's side: its name, flags and sizes (Zip64 sub-field
// applied).
struct TZipCentralFacts {
  TZipName Name;
  uint16_t Flags = 0;
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;
};
TZipLocalConflict ZipLocalConflict(const TZipCentralFacts& Central, const TZipLocalHeader& Local,
                                   const std::string& LocalName, std::string_view LocalExtra);
// What the conflict is, in a few words for the report; empty for none.
std::string ZipLocalConflictText(TZipLocalConflict Conflict);

// How a walk of the whole central directory that met Found headers
// disagrees with the count Loc's end record states ("" when it does not):
// the directory holds fewer (some were lost), or more than a Zip64 end
// record counts. More than the 16-bit field counts is no loss (old writers
// count modulo 65536, others stop at 65535).
std::string ZipEntryCountMismatch(const TZipLocation& Loc, uint64_t Found);
std::string ZipEntryCountMismatch(const TZipEnd& End, uint64_t Found);

// What Loc's end records state that is not so ("" when nothing), the first
// fault of: escapes that no sound Zip64 end record resolves, or that record
// contradicting itself, its locator or the end record; a directory that
// would end behind the end records (its offset or size run past the file);
// no central directory where they place one; bytes between the directory
// and the records; a comment that runs past the end of the file. A reader
// that finds the entries all the same says so, once.
std::string ZipEndRecordFault(const TZipLocation& Loc);

// Searches the last CmntBufSize + 22 bytes (CmntBufSize 0: only an archive
// without comment is found) for the end record: the one rule of choosing
// among end records, for every reader. A record whose comment ends
// exactly at the end of the file is preferred over signature bytes that lie
// inside some comment; with trailing bytes after the archive a record whose
// central directory verifies is preferred. An end record whose fields hold
// their all-ones escape takes them from the Zip64 end record that its
// locator names. Never reads past the end.
TZipLocation FindZipEndRecord(TStream& Source, int CmntBufSize);

// For archives behind a program stub: the end record's central-directory
// offset when a central header stands there, else, in files above 25000
// bytes, the first local header within 32768 bytes from byte 25000 (flag 16).
TZipLocation FindZipCentralDir(TStream& Source, int CmntBufSize);

// The code a Zip entry's decoding failure Code is told by: a stream that
// wants more than the entry's packed size (all of it read) where the
// archive goes on past that data is damaged data, told as the inflater
// tells damage (25109), never as the archive ending (25166); any other
// code stands.
int ZipDecodeFault(int Code, uint64_t Packed, bool PackedAllRead, bool ArchiveGoesOn);

// The least an entry occupies from its local header on: the fixed header and
// the packed data (name and extra field come on top).
struct TZipSpan {
  int64_t LocalOffset = 0;
  int64_t PackedSize = 0;
};

// For each entry, whether its local header and data overlap another entry's:
// a directory whose entries share one stream (a "zip bomb" that expands one
// small stream many times) or point into each other's data. Sound archives
// never do.
std::vector<bool> ZipOverlappingEntries(const std::vector<TZipSpan>& Spans);
