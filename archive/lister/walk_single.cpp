// Walks of the one-entry types: the gzip family and uuencoded files.
#include "archive/core/arcerrors.h"
#include "archive/core/arcutil.h"
#include "archive/core/bytes.h"
#include "archive/formats/gzip/gzip_format.h"
#include "archive/formats/uue/uue_format.h"
#include "archive/lister/arclister.h"
#include "archive/lister/walk_util.h"

using namespace lister;

namespace {

TDateTime FileDate(const std::string& Name) {
  int age = FileAge(Name);
  return DosDateTime(age < 0 ? 0 : uint32_t(age));
}

}  // namespace

void TArcLister::PrepareUue() {
  FHeaderSize = 0;
  UueBegin u;
  int err = 0;
  if (!FindUueBegin(*FFile, uint64_t(FHeaderOffset - 1), UueListerScan, u, err)) return;
  TFound E;
  E.Name = u.FileName;
  E.Date = FileDate(ArchiveFile());
  E.Packed = ArchiveSize;
  E.Unpacked = int64_t(UueDecodedSize(*FFile, u));
  E.NoMethodName = true;
  E.InternalAttr = 32;
  E.ExternalAttr = 32;
  Report(E, 0, frAlways);
}

void TArcLister::StepGzip() {
  EndWalk();
  GzipHeader g;
  int err = 0;
  if (!ReadGzipHeader(*FFile, g, err)) {
    if (err == rdHeaderId) return;
    RaiseCode(err ? err : errBadHeader);
  }
  const std::vector<uint8_t> fixed = ReadUpTo(0, 10);
  TFound E;
  const uint16_t sig = g.Signature;
  if (g.HasName) {
    E.Name = g.FileName;
  } else {
    std::string base = ExtractFileName(ArchiveFile());
    size_t dot = base.rfind('.');
    E.Name = dot == std::string::npos ? base : base.substr(0, dot);
  }
  if (g.IsGzip) {
    E.Date = g.MTime ? UnixToLocalDateTime(g.MTime) : FileDate(ArchiveFile());
    E.Packed = int64_t(g.PackedSize);
    E.Unpacked = g.UnpackedSize;
    E.Crc = g.Crc;
    E.Encrypted = g.Encrypted;
  } else {
    // No stored size and no checksum: the whole file stands for both sizes,
    // as when it is extracted.
    E.Packed = E.Unpacked = ArchiveSize;
    E.Date = sig == CompressSignature ? FileDate(ArchiveFile())
                                      : UnixToLocalDateTime(fixed.size() >= 8 ? GetLE32(fixed.data() + 4) : 0);
  }
  int attr = FileGetAttr(ArchiveFile());
  E.ExternalAttr = attr == 0x80 || attr < 0 ? 0 : attr;
  E.SetInternalAttr = false;
  E.Method = fixed.size() >= 3 ? fixed[2] : 0;
  E.Signature = sig;
  if (sig == CompressSignature) E.NameMethod = 144;
  Report(E, FHeaderOffset - 1, frAlways);
}
