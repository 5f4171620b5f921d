#include "app/tgzunpack.h"

#include <map>

#include "archive/codecs/codec_error.h"
#include "archive/core/arcerrors.h"
#include "archive/formats/gzip/ungzip.h"
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"
#include "framework/ui/winapi.h"

namespace {

// What the user is told of the TARs unpacked from files cut short or
// followed by bytes that start no member, by lower-cased name.
struct TTgzNote {
  bool Cut = false;
  std::string Text;
};
std::map<std::string, TTgzNote> TgzNotes;

// Whether a report of Code means that the file's bytes are wrong, rather
// than cut, refused or not written.
bool TellsDamage(int Code) {
  switch (Code) {
    case errBadHeader: case errBadBlock: case kErrBadHuffmanCode: case kErrInvalidCode:
    case kErrIncompleteCodeSet: case 25139: case errCrcCheck: case 25152: case errSizeDiffers:
    case errHeaderCrc: case errHeaderId: case kErrAmbiguousTree:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool UnpackedFromCutTgz(const std::string& Tar) {
  const auto at = TgzNotes.find(AnsiLowerCase(Tar));
  return at != TgzNotes.end() && at->second.Cut;
}

std::string UnpackedTgzNote(const std::string& Tar) {
  const auto at = TgzNotes.find(AnsiLowerCase(Tar));
  return at != TgzNotes.end() ? at->second.Text : std::string();
}

std::string CutTgzText() { return ArcMessage(errUnexpectedEnd) + ": the archive ends after its last whole entry"; }

std::string UnpackTgz(TUnGZIP* GZip, const std::string& Archive, const std::string& Folder, std::string* Why) {
  if (Why) Why->clear();
  TStringList spec;
  spec.Add("*.*");
  GZip->SetFileSpec(&spec);
  GZip->SetArchiveFile(Archive);
  GZip->SetExtractDir(Folder);
  // An earlier unpacking of the same archive is replaced.
  GZip->ConfirmOverwrites = false;
  GZip->OutFileName.clear();
  int written = 0;
  GZip->KeepsCutData = true;
  // The listing says what a cut took, once; the unpacking only keeps the
  // first reason, which a damaged file is refused with.
  const TOnError reports = GZip->OnError;
  const TOnEnd ends = GZip->OnEnd;
  std::string reason;
  int code = 0;
  GZip->OnError = [&reason, &code](TObject* Sender, const std::string&, const std::string& MsgEx,
                                   const std::string&, int Code) {
    if (!reason.empty()) return;
    reason = IsGzipWarning(Sender, Code) ? "Warning: " + MsgEx : ArcReason(Code, MsgEx);
    code = Code;
  };
  GZip->OnEnd = [&reason, &code](TObject*, const std::string&, bool Pass) {
    if (!Pass && reason.empty()) reason = ArcMessage(code = errCrcCheck);
  };
  try {
    written = GZip->Extract();
  } catch (const std::exception& E) {
    if (reason.empty()) reason = E.what();
    written = 0;
  }
  GZip->OnError = reports;
  GZip->OnEnd = ends;
  GZip->KeepsCutData = false;
  const bool cut = written > 0 && GZip->EndedEarly();
  const std::string out = GZip->OutFileName;
  if (written < 1 || out.empty() || !FileExists(out)) {
    // Only a file this run created goes; the output name of a refused entry
    // may be the archive itself.
    if (GZip->EntriesBegun() > 0 && !out.empty() && !SameText(out, Archive)) DeleteFile(out);
    // A file that is no gzip file is left to the caller's own words; any
    // other failure is told as it is.
    const bool noGzip = GZip->EntriesBegun() == 0 &&
                        (code == errHeaderId || code == 0 || code == errBadArcType || code == errUnknownType);
    if (Why && !noGzip && !GZip->Cancel && !reason.empty())
      *Why = (TellsDamage(code) ? "The archive is damaged: " + reason : reason) + ".";
    return {};
  }
  const std::string tar = AnsiLowerCase(ExtractFileExt(out)) == ".tar" ? out : out + ".tar";
  if (tar != out && !MoveFileExA(out.c_str(), tar.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFile(out);
    if (Why) *Why = ArcMessage(errWriteFile) + ": " + tar + ".";
    return {};
  }
  TgzNotes.erase(AnsiLowerCase(tar));
  // A whole file's only report is a warning of bytes after its data.
  if (cut || !reason.empty()) TgzNotes[AnsiLowerCase(tar)] = {cut, cut ? CutTgzText() : reason};
  return tar;
}
