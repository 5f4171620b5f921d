// The directory lister: walks any archive the type detection recognises and
// reports every entry through events, extracting nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/core/arcutil.h"
#include "archive/core/zipcommon.h"

class TArcSource;
struct CabHeader;
struct MsgzArchiveHeader;
class TListerFile;

class TArcLister : public TZipCommon {
 public:
  explicit TArcLister(TComponent* AOwner);
  ~TArcLister() override;

  // Lists ArchiveFile. True when the walk ran (also when it stopped early on
  // a cancel or a short read); never lets an exception out.
  bool Activate();

  bool ShowBlankDirs = false;
  // A gzip file is listed from its header and last eight bytes; set, its
  // whole data is decoded (firing OnProgress, stopped by the cancel flag),
  // which alone tells a cut or damaged file, several members and a size
  // beyond 4 GiB.
  bool ReadWholeGzip = false;
  // Without it, this many bytes of a gzip file's data (and 64 MiB of
  // output at most) are decoded all the same, quietly: a shorter file's size
  // is then known beyond doubt, which its last eight bytes alone cannot
  // tell, and a longer file's start shows which size they can tell.
  uint64_t GzipOpenRead = 1u << 20;

  // OnRead (required), OnNextVolume and the Zip disk events are the base's.
  TOnReadFile OnReadFile;
  TNotifyEvent OnReadBegin;
  TNotifyEvent OnReadEnd;
  TOnTotals OnTotals;

  // Walk state, readable from the events.
  int64_t TotalPackedSize() const { return FTotalPackedSize; }
  int64_t TotalUnpackedSize() const { return FTotalUnpackedSize; }
  // The current entry's unpacked size is not known (Entry.UnpackedSize is
  // then 0 or, for a gzip file read whole, what its data gave up to a cut or
  // damage): the archive does not tell it truly.
  bool UnpackedUnknown() const { return FUnpackedUnknown; }
  uint8_t TotalRatio() const { return FTotalRatio; }
  // The ZOO archive comment of the running listing, empty when none.
  const std::string& ArchiveComment() const { return FArchiveComment; }
  int64_t HeaderOffset() const { return FHeaderOffset; }

  // What a walk step found for one header, before it is reported.
  struct TFound {
    std::string Name;  // stored form (OEM, any separator)
    bool Folder = false;
    bool Encrypted = false;
    int64_t Packed = 0;
    int64_t Unpacked = 0;
    uint32_t Crc = 0;
    uint16_t Method = 0;
    int MethodFlags = 0;
    bool NoMethodName = false;
    int NameMethod = -1;  // method number the name is looked up by, when not Method
    uint16_t Signature = 0;
    TDateTime Date = 29221.0;
    uint16_t VersionMadeBy = 0;
    uint16_t VersionNeeded = 0;
    bool SetInternalAttr = true;
    uint16_t InternalAttr = 32;
    bool SetExternalAttr = true;
    int32_t ExternalAttr = 0;
    bool HasComment = false;
    std::string Comment;
    bool Utf8 = false;  // Zip: name stored in UTF-8
    bool UnpackedUnknown = false;
    // The name in its own characters (UTF-8), as the list shows it.
    std::string Real() const;
  };

 private:
  enum TFolderRule { frFilter, frShowOnly, frShowOrFilter, frAlways };

  void PrepareWalk();
  void WalkStep();
  void AfterWalk();
  // Runs the per-entry sequence; true when the entry was reported.
  bool Report(TFound& E, int64_t Offset, TFolderRule Rule, bool CountFolders = true);
  bool Included(const std::string& Name);
  void EndWalk() { FWalkPos = FWalkEnd; }
  size_t ReadAt(int64_t Pos, uint8_t* Buf, size_t N);
  bool ReadExactAt(int64_t Pos, uint8_t* Buf, size_t N);
  std::vector<uint8_t> ReadUpTo(int64_t Pos, size_t N);
  bool OpenFile(const std::string& Name);
  void CloseFile();
  // Asks for the next volume of an ARJ, ACE or RAR set and opens it.
  bool NextVolume();
  // Name is a volume this walk has read already: the set loops, which is
  // reported (the walk ends there).
  bool WalkedBefore(const std::string& Name);
  // The first volume of an ARJ or cabinet set has gone (a disk was changed):
  // asks for it through OnNextVolume; False when refused.
  bool RequestFirstVolume();
  void RaiseCode(int Code, const std::string& MsgEx = "");
  void ReportCode(int Code, const std::string& MsgEx = "");
  std::string CurrentVolumeId() const;

  void PrepareZip();
  // The first of a Zip's numbered parts: reads on through the later parts
  // from the directory in the last. False when they do not make a whole.
  bool OpenZipParts();
  void PrepareUue();
  void PrepareArj();
  void PrepareAce();
  void PrepareRar();
  void PrepareCab();
  void PrepareLha();
  void PrepareMsGZ();
  void StepZipCentral();
  // Says what the central directory of a walk that ran to its end lacks.
  void EndZipCentralWalk();
  // Says when an ARJ walk that ran to its end met no end header: the
  // archive is cut, inside the data of its last listed entry or after it.
  void EndArjWalk();
  void EndLhaWalk();
  // A tar cut short after its last whole header, inside the next one.
  void EndTarWalk();
  void StepZipLocal();
  bool NextZipDisk();
  void StepTar();
  void StepGzip();
  void StepLha();
  void StepArj();
  void StepArc(bool Pak);
  void StepBh();
  void StepZoo();
  void StepRar();
  void StepAce();
  void StepCab();
  bool NextCabinet();
  void StepHa();
  void StepMsGZ();
  bool ReadArjMainHeader(int64_t Pos, int64_t& Next);
  bool ReadAceArchiveHeader(int64_t Pos, int64_t& Next);
  // The part of a split entry whose start lies in an earlier volume: read,
  // not listed; StartUnread says the walk never read that start.
  void SkipContinuedEntry(const TFound& E, bool StartUnread);
  bool ReadCabHeader();

  std::unique_ptr<TArcSource> FFile;
  std::string FOpenName;
  std::vector<uint8_t> FHdr;  // the bytes read at the current step
  size_t FHdrLen = 0;
  int FHeaderSize = 0;
  int64_t FHeaderOffset = 0;  // 1-based
  int64_t FWalkPos = 0;
  int64_t FWalkEnd = 0;
  int64_t FSplitPackedSize = 0;
  int64_t FSplitUnpackedSize = 0;
  int64_t FTotalPackedSize = 0;
  int64_t FTotalUnpackedSize = 0;
  bool FUnpackedUnknown = false;
  uint8_t FTotalRatio = 0;
  std::string FArchiveComment;
  int FHeadersMet = 0;
  bool FZipCentral = false;
  std::string FArcFolder;
  bool FMultiVolume = false;
  bool FRarNewNaming = false;  // RAR volumes named name.partN.rar
  uint16_t FAceVersion = 0;
  bool FAceContinues = false;  // the last ACE block goes on in the next volume
  bool FRarContinues = false;  // the last RAR file block goes on in the next volume
  bool FRarStartUnread = false;  // the RAR entry being read began before the first volume walked
  std::string FLongName;   // tar: name carried by a GNU 'L' or pax header
  bool FZooStarted = false;
  bool FArjEndMet = false;
  std::string FLastName;  // the last ARJ or LHA header's name, spelt for messages
  bool FTarEndMet = false;   // an end block, damage or a cut data part ended the tar walk
  int FVolumeNumber = 0;
  int FVolumeChanges = 0;
  // The volumes (cabinets) of this walk so far, to stop a loop.
  TVolumesOpened FWalked;
  int64_t FZipCentralStart = 0;
  int FZipCentralDisk = 0;
  struct TCabState {
    uint16_t MinorVersion = 0, MajorVersion = 0;
    uint16_t Flags = 0;
    uint16_t FilesLeft = 0;
    uint16_t FolderCount = 0;
    std::vector<uint16_t> FolderTypes;
    std::shared_ptr<CabHeader> Header;
    std::string NextName;
  };
  std::unique_ptr<TCabState> FCab;
  std::unique_ptr<MsgzArchiveHeader> FMsGZ;  // with its name directory
};
