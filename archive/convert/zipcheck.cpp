/*
 * Tests an archive by building the extractor for its type, handing it this component's file,
 * specs, passwords and events, and running its test pass. Entry names are respelt before any event
 * reaches the window, each result goes to the required OnStatus, and Activate returns how many
 * entries passed. The component registers itself as current for the run, so SetCancel can forward
 * a cancel to the extractor while it works.
 */
#include "archive/convert/zipcheck.h"

#include "archive/convert/handlers.h"
#include "framework/core/prompts.h"

TZipCheck::TZipCheck(TComponent* AOwner) : TUnBase(AOwner) {}

namespace {
// An extractor names its entry by the stored name's ANSI form: one whose
// characters that form lost is named by its real name. Every name is spelt
// for ANSI, so that one holding text of the spelling's shape reads as
// itself where the window draws it.
std::string Shown(TObject* Sender, const std::string& FN) {
  // Only a sender holding an entry record can supply a real name, and only when FN is that entry's
  // ANSI name and a UTF-8 name was stored; otherwise FN is read as ANSI.
  const auto* From = dynamic_cast<const TZipCommon*>(Sender);
  const bool Real = From && !From->Entry.FileNameUtf8.empty() && FN == From->Entry.FileName;
  return Utf8ToAnsiSpelled(Real ? From->Entry.FileNameUtf8 : AnsiToUtf8(FN));
}
}  // namespace

void TZipCheck::SetCancel(bool Value) {
  Cancel = Value;
  // When nothing else is running, setting the flag is enough and pending messages are handled;
  // otherwise the cancel goes to the running component, which is the extractor during a test.
  if (CurrentArcComponent() == this || !CurrentArcComponent()) {
    ProcessMessages();
  } else {
    SetComponentCancel(CurrentArcComponent(), Value);
  }
}

int TZipCheck::Activate() {
  SetCurrentArcComponent(this);
  if (ArchiveFile().empty() || !IsTestableType()) RaiseError(ArchiveFile(), errBadArcType);
  if (!OnStatus) RaiseError(ArchiveFile(), errEventMissing);
  EntryCount = 0;
  Cancel = false;
  if (OnElapsedTime) Timer().Start();

  // The extractor is created with this local holder as its owner, so it lives only for this call.
  TComponent Holder(nullptr);
  TUnBase* X = Cancel ? nullptr : CreateExtractor(ArcType(), &Holder);
  if (!X) RaiseError(ArchiveFile(), errBadArcType);
  // Clears FExtractor on every exit, a raise included, so that it does not keep pointing at the
  // extractor once the holder is gone.
  struct TForget {
    TUnBase*& P;
    ~TForget() { P = nullptr; }
  } Forget{FExtractor};
  FExtractor = X;

  X->Cancel = false;
  X->UseStoredDirs = false;
  if (ArcType() == atZip || ArcType() == atZipExe) X->SetZipCmntBufSize(ZipCmntBufSize());
  X->SetArchiveFile(ArchiveFile());
  X->SetFileSpec(FileSpec());
  X->SetPasswords(Passwords());
  X->PasswordAttempts = PasswordAttempts;
  X->PasswordFailsEntryOnly = PasswordFailsEntryOnly;
  if (OnBegin)
    X->OnBegin = [this](TObject* Sender, const std::string& FN, int RecNum, bool& Extract) {
      OnBegin(Sender, Shown(Sender, FN), RecNum, Extract);
    };
  X->OnActivate = OnActivate;
  X->OnDeactivate = OnDeactivate;
  if (OnError)
    X->OnError = [this](TObject* Sender, const std::string& FN, const std::string& MsgEx, const std::string& VolumeID,
                        int Code) { OnError(Sender, Shown(Sender, FN), MsgEx, VolumeID, Code); };
  X->OnGetPassword = OnGetPassword;
  X->OnProgress = OnProgress;
  X->OnCorruptZipHeader = OnCorruptZipHeader;
  int Passed = 0;
  // Counts passes and all entries; every result goes to OnStatus, which was checked above, and
  // OnEnd is called only when it is set.
  X->OnEnd = [this, &Passed](TObject* Sender, const std::string& FN, bool Pass) {
    if (Pass) ++Passed;
    ++EntryCount;
    const std::string Name = Shown(Sender, FN);
    OnStatus(Sender, Name, Pass);
    if (OnEnd) OnEnd(Sender, Name);
  };
  X->OnNextVolume = OnNextVolume;
  // Copies the extractor's password list back into this component on every exit, a raise included.
  struct TKeepPasswords {
    TZipCheck& C;
    TUnBase& X;
    ~TKeepPasswords() { C.SetPasswords(X.Passwords()); }
  } Keep{*this, *X};
  X->TestArchive();
  if (X->Cancel) Cancel = true;
  if (OnElapsedTime) OnElapsedTime(this, Timer().Stop());
  return Passed;
}
