#include "app/tgzunpack.h"

#include <set>

#include "archive/core/arcerrors.h"
#include "archive/formats/gzip/ungzip.h"
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"
#include "framework/ui/winapi.h"

namespace {

// The TARs unpacked from files cut short, by lower-cased name.
std::set<std::string> CutTars;

}  // namespace

bool UnpackedFromCutTgz(const std::string& Tar) { return CutTars.count(AnsiLowerCase(Tar)) > 0; }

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
  GZip->OnError = [&reason](TObject*, const std::string&, const std::string& MsgEx, const std::string&, int Code) {
    if (reason.empty()) reason = ArcMessage(Code) + (MsgEx.empty() ? "" : " (" + MsgEx + ")");
  };
  GZip->OnEnd = [&reason](TObject*, const std::string&, bool Pass) {
    if (!Pass && reason.empty()) reason = ArcMessage(errCrcCheck);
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
    // A file that is no gzip file is left to the caller's own words.
    if (Why && GZip->EntriesBegun() > 0 && !GZip->Cancel && !reason.empty())
      *Why = "The archive is damaged: " + reason + ".";
    return {};
  }
  const std::string tar = AnsiLowerCase(ExtractFileExt(out)) == ".tar" ? out : out + ".tar";
  if (tar != out && !MoveFileExA(out.c_str(), tar.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  if (cut) CutTars.insert(AnsiLowerCase(tar));
  else CutTars.erase(AnsiLowerCase(tar));
  return tar;
}
