// The archive converter: extracts an archive of any readable type into a
// temporary folder, builds an archive of another type from it, optionally
// tests the result, and removes the temporary files, failures included.
#pragma once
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

  // Converts ArchiveFile into OutArchiveFile; true when the new archive was
  // written (and passed the test when one ran). An extraction that could not
  // take every entry over whole raises, naming those entries, and nothing is
  // built: an existing target stays as it was.
  bool Activate();
  void SetCancel(bool Value);

 private:
  // False on a cancel; raises when an entry failed.
  bool Extract(const std::string& Folder);
  // Builds Archive from the files below Folder; Written is the file made
  // (for a .tgz the gzip file). False when nothing was made or on a cancel.
  bool Build(const std::string& Folder, const std::string& Archive, std::string& Written);
  // False when the test ran and an entry failed, nothing passed or it was
  // cancelled; a type the tester cannot test is reported and passes.
  bool Check(const std::string& Written);
  // Copies the existing target to Copy, for an update made apart from it.
  void CopyTarget(const std::string& Copy);
};
