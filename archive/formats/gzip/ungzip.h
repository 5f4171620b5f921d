// Extraction of gzip (.gz) and unix compress (.Z) files, and through UnTar of
// the tar inside a .tgz or .tar.Z.
#pragma once
#include <cstdint>

#include "archive/codecs/inflate.h"
#include "archive/codecs/lzw.h"
#include "archive/core/unbase.h"
#include "archive/formats/tar/untar.h"

struct GzipHeader;

// Whether a report of Reporter is only a warning, as gzip takes it: bytes
// after a gzip file's data that start no member, ignored while the data is
// whole and kept.
bool IsGzipWarning(const TObject* Reporter, int Code);

class TUnGZIP : public TUnBase {
 public:
  explicit TUnGZIP(TComponent* AOwner);
  ~TUnGZIP() override;

  // The tar extractor that runs on an extracted tar (default none); cleared
  // when that component is destroyed.
  TUnTAR* UnTar() const { return FUnTar; }
  void SetUnTar(TUnTAR* Value);

  // A file whose data ends early is always reported so; with this set its
  // output is kept with what the file still holds (the start of a cut .tgz's
  // tar, whose whole entries are worth having), otherwise it is removed.
  bool KeepsCutData = false;
  // The last run met a file cut short.
  bool EndedEarly() const { return FEndedEarly; }
  // The last run ignored bytes after the data that start no member: its
  // report of them is a warning, the data is whole and kept.
  bool IgnoredTrailingBytes() const { return FGarbage; }

 protected:
  void ExtractArchive(TUntypedFile& ArcFile) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Decodes every member from the first one's data on; Pass tells whether
  // each member's trailer matched its data.
  void DecodeGzip(TUntypedFile& F, TUntypedFile& Out, const GzipHeader& First, bool& Pass);
  // Decodes one member's data into Out; returns the position after its
  // trailer, or -1 when the file ends first (EndedEarly) or the trailer
  // after the data does not match it.
  int64_t DecodeMember(TUntypedFile& F, TUntypedFile& Out, uint8_t Method, int64_t DataPos);
  // Decodes a unix compress member that starts at Start, after gzip members,
  // up to the file's end into Out.
  void DecodeCompressMember(TUntypedFile& F, TUntypedFile& Out, int64_t Start);
  void RunUnTar();

  TUnTAR* FUnTar = nullptr;
  bool FEndedEarly = false;
  bool FHeaderCut = false;  // the cut is in a later member's header
  bool FGarbage = false;    // bytes after the last member start none
  bool FLengthOnly = false; // a member's data holds its CRC, not its size
  int64_t RunDone = 0;      // output of the members decoded so far
  TInflateDecoder FInflate;
  TLzwDecoder FLzw;
};
