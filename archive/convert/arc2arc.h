// The archive converter: extracts an archive of any readable type into a
// temporary folder, builds an archive of another type from it, optionally
// tests the result, and removes the temporary files, failures included.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "archive/core/zipcommon.h"

class TZipCheck;

class TArc2Arc : public TZipCommon {
 public:
  explicit TArc2Arc(TComponent* AOwner);

  bool IntegrityCheck = true;
  TOutArcMethod OutArcMethod = TOutArcMethod::amCreateNew;
  TOutArcType OutArcType = TOutArcType::tyZip;
  std::string OutArchiveFile;
  // The new archive takes exactly the name OutArchiveFile gives, also where
  // its writer names its own file otherwise (the gzip step of tyGzipTar).
  bool NameAsGiven = false;

  TNotifyEvent OnExtractActivate, OnExtractDeactivate;
  TOnBegin OnExtractBegin;
  TOnEnd OnExtractEnd;
  TNotifyEvent OnCompressActivate, OnCompressDeactivate;
  TOnBegin OnCompressBegin;
  TOnEnd OnCompressEnd;
  TNotifyEvent OnIntegrityActivate, OnIntegrityDeactivate;
  TOnIntegrityBegin OnIntegrityBegin;
  TOnIntegrityEnd OnIntegrityEnd;
  TOnIntegrityStatus OnIntegrityStatus;
  // The names OnError (and the other events) report are spelt for the
  // window ("#Uxxxx" beyond ANSI, a name's own "#U" text as "#U0023U").

  // Converts ArchiveFile into OutArchiveFile; true when the new archive was
  // written (and passed the test when one ran). An extraction that could not
  // take every entry over whole raises, naming those entries, and nothing is
  // built: an existing target stays as it was.
  bool Activate();
  void SetCancel(bool Value);

 private:
  // The files of entries whose names ANSI cannot hold, by full name, with
  // the entries' real names (UTF-8, relative to the extraction folder).
  using TRenamed = std::map<std::string, std::string>;
  // Extracts into Folder, an entry ANSI cannot name into the folder Apart
  // makes (noted in Renamed). False on a cancel; raises when an entry failed.
  bool Extract(const std::string& Folder, const std::function<std::string()>& Apart, TRenamed& Renamed);
  // Builds Archive from the files below Folder and Apart, those of Renamed
  // under their real names; Written is the file made (for a .tgz the gzip
  // file). False when nothing was made or on a cancel; raises, naming them,
  // when the format cannot store some entry's name.
  bool Build(const std::string& Folder, const std::string& Apart, const TRenamed& Renamed,
             const std::string& Archive, std::string& Written);
  // False when the test ran and an entry failed, nothing passed or it was
  // cancelled; a type the tester cannot test is reported and passes.
  bool Check(const std::string& Written);
  // Copies the existing target to Copy, for an update made apart from it.
  void CopyTarget(const std::string& Copy);
};
