// Adding files to and deleting entries from the archive through ZIPENG.DLL.
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "zipbridge/finally.h"
#include "zipbridge/zipbridge.h"

void TZipBridge::Add() {
  // The checks run in order, and each failure only sets ErrCode and Message; SuccessCnt is zeroed
  // first so the caller sees 0 after any of them.
  SuccessCnt = 0;
  if (FFSpecArgs->Count() == 0) {
    SetZipError(zmNoFilesToZip);
    return;
  }
  if (FZipFileName.empty()) {
    SetZipError(zmNoZipSpecified);
    return;
  }
  if (Unattended && InSet(AddOptions, AddEncrypt) && FPassword.empty()) {
    SetZipError(zmUnattendedPassword);
    return;
  }
  const bool Span = InSet(AddOptions, AddDiskSpan) || InSet(AddOptions, AddDiskSpanErase);
  const bool IsExe = UpperCase(ExtractFileExt(FZipFileName)) == ".EXE";
  std::string Target = FZipFileName;
  // A spanned add writes to a fresh temporary file first, under TempDir when it is set. The file
  // is deleted so the library creates it anew, and WriteSpannedSet later splits it onto the
  // volumes.
  if (Span) {
    if (InSet(AddOptions, AddFreshen) || InSet(AddOptions, AddUpdate)) {
      SetZipError(zmSpanFreshen);
      return;
    }
    if (IsExe) {
      SetZipError(zmSfxNoSpan);
      return;
    }
    std::string Dir = GetTempDir();
    if (!TempDir.empty()) {
      TempDir = IncludeTrailingBackslash(TempDir);
      Dir = TempDir;
    }
    Target = MakeTempFileName(Dir, "zip");
    if (Target.empty()) {
      SetZipError(zmTempFile);
      return;
    }
    DeleteFile(Target);
    if (Verbose && OnMessage) OnMessage(this, 0, "Temporary zipfile: " + Target);
  }
  if (FZipBusy) return;

  // A new .exe target with no stub offset is first made as an empty self-extractor; TFinally
  // clears FEmptyArchive even if the builder throws.
  if (IsExe && !FileExists(FZipFileName) && FSFXOffset == 0) {
    FEmptyArchive = true;
    int R;
    {
      TFinally Done{[&] { FEmptyArchive = false; }};
      R = NewSfxBuilder ? NewSfxBuilder(*this) : ConvertZipToSfx(true);
    }
    if (R != 0) {
      ShowExceptionError(EZipBridge::CreateResFmtInt(zmAutoSfx, R));
      return;
    }
  }

  RunZipEng(Target, false);
  if (Span) {
    // A failed split zeroes SuccessCnt so List is skipped; the temporary file is removed either
    // way.
    if (SuccessCnt > 0 && WriteSpannedSet(Target, FZipFileName) != 0) SuccessCnt = 0;
    DeleteFile(Target);
  }
  if (SuccessCnt > 0) List();
}

void TZipBridge::Delete() {
  SuccessCnt = 0;
  if (FFSpecArgs->Count() == 0) {
    SetZipError(zmNothingToDelete);
    return;
  }
  if (FZipFileName.empty() || !FileExists(FZipFileName)) {
    SetZipError(zmNoZipSpecified);
    return;
  }
  if (FZipBusy) return;
  RunZipEng(FZipFileName, true);
  if (SuccessCnt > 0) List();
}

void TZipBridge::RunZipEng(const std::string& Target, bool IsDelete) {
  FZipBusy = true;
  Cancel = false;
  bool LoadedHere = false;
  // Runs on every exit, including a failed load: the file lists are cleared, the library is
  // unloaded only when this call loaded it, and the busy flag drops.
  TFinally Cleanup{[&] {
    FFSpecArgs->Clear();
    FFSpecArgsExcl->Clear();
    FRunningRecord = nullptr;
    if (LoadedHere) UnloadZipEng();
    FZipBusy = false;
    Cancel = false;
  }};
  if (!ZipEngLoaded()) {
    if (!LoadZipEng()) return;
    LoadedHere = true;
  }
  TZipLibRecord Holder;
  BuildZipCmd(Holder, ZipEngVersion(), ExpandFileName(Target));
  if (IsDelete) ClearZipCmdFlags(Holder);
  // FRunningRecord points at the stack record only while ExecZipEng runs; the cleanup resets it to
  // null.
  FRunningRecord = &Holder;
  SuccessCnt = ExecZipEng(Holder.Record());
}
