#include "app/tgzunpack.h"

#include <set>

#include "archive/formats/gzip/ungzip.h"
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"
#include "framework/ui/winapi.h"

namespace {

// The TARs unpacked from files cut short, by lower-cased name.
std::set<std::string> CutTars;

}  // namespace

bool UnpackedFromCutTgz(const std::string& Tar) { return CutTars.count(AnsiLowerCase(Tar)) > 0; }

std::string UnpackTgz(TUnGZIP* GZip, const std::string& Archive, const std::string& Folder) {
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
  // The listing says what the cut took, once; the unpacking reports nothing.
  const TOnError reports = GZip->OnError;
  GZip->OnError = nullptr;
  try {
    written = GZip->Extract();
  } catch (const std::exception&) {
    written = 0;
  }
  GZip->OnError = reports;
  GZip->KeepsCutData = false;
  const bool cut = written > 0 && GZip->EndedEarly();
  const std::string out = GZip->OutFileName;
  if (written < 1 || out.empty() || !FileExists(out)) {
    // Only a file this run created goes; the output name of a refused entry
    // may be the archive itself.
    if (GZip->EntriesBegun() > 0 && !out.empty() && !SameText(out, Archive)) DeleteFile(out);
    return {};
  }
  const std::string tar = AnsiLowerCase(ExtractFileExt(out)) == ".tar" ? out : out + ".tar";
  if (tar != out && !MoveFileExA(out.c_str(), tar.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  if (cut) CutTars.insert(AnsiLowerCase(tar));
  else CutTars.erase(AnsiLowerCase(tar));
  return tar;
}
