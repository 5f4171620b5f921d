/*
 * Shows the progress of an extraction run and lets the user cancel it. Begin resets the cancel
 * flags of both Zip bridges and the two byte counters, sets the bar's range and shows the window.
 * AddBytes feeds byte counts from one of two streams into FBytes, which turns them into bar steps.
 * CancelRun tells every running operation to stop and then terminates the application.
 */
#include "dialogs/lneform.h"

#include "app/addactions.h"
#include "app/appstate.h"
#include "app/zipaccess.h"
#include "archive/core/compbase.h"
#include "archive/core/unbase.h"
#include "dialogs/controltable.h"
#include "dialogs/passwordform.h"

TLnEForm* LnEForm = nullptr;

TLnEForm::TLnEForm(TComponent* AOwner) : TForm(AOwner, "TLnEForm") {
  // Each construction overwrites the global, so it points at the latest instance.
  LnEForm = this;
  SetName("LnEForm");
  SetCaption("Quillon - Extracting");
  SetBounds(0, 0, 360, 110);
  SetBorderStyle(bsDialog);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"TotalL", TControlKind::Label, "Total process:", 10, 10, 200, 14},
      {"CancelButton", TControlKind::CancelButton, "Cancel", 134, 52, 80, 24},
  });
  CancelButton = Ctl<TButton>(this, "CancelButton");
  ProgressBar = new TProgressBar(this);
  ProgressBar->SetName("ProgressBar");
  ProgressBar->SetParent(this);
  ProgressBar->SetBounds(10, 26, 334, 18);
  ProgressBar->SetStep(1);
  // ZipBridge1 reports its messages through ZipBridgeMessage; ZipBridge2 is created with no
  // message handler.
  ZipBridge1 = CreateZipBridge(
      this, [this](int ErrCode, const std::string& Text) { ZipBridgeMessage(ZipBridge1, ErrCode, Text); }, "ZipBridge1");
  // A wrong password: the archive's remembered one, else the user's answer,
  // which is remembered for the next entry.
  SetZipPasswordRetry(ZipBridge1, 2, [](std::string& NewPassword) {
    if (ArchivePassword.empty()) ArchivePassword = AskPassword("Enter password");
    NewPassword = ArchivePassword;
  });
  SetZipSkipped(ZipBridge1, [](const TShownName& File, int SkipType) { ZipEntrySkipped(File, SkipType); });
  ZipBridge2 = CreateZipBridge(this, nullptr, "ZipBridge2");
  CancelButton->OnClick = [this](TObject*) { CancelRun(); };
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == 27) CancelRun();
  };
  // Closing the window never closes it directly; it cancels the run in the same way as the Cancel
  // button.
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    CanClose = false;
    CancelRun();
  };
}

void TLnEForm::Begin(const std::string& Caption, int Max) {
  Cancelled = false;
  // Without this reset, a cancel left over from an earlier run would stop the new one at once.
  CancelZip(ZipBridge1, false);
  CancelZip(ZipBridge2, false);
  FBytes[0].Reset();
  FBytes[1].Reset();
  ProgressBar->SetMin(0);
  ProgressBar->SetPosition(0);
  ProgressBar->SetMax(Max);
  SetCaption(Caption);
  CentreOnMainWindow(this);
  Show();
  // Lets the newly shown window paint before the caller starts work.
  Application->ProcessMessages();
}

void TLnEForm::AddBytes(bool Second, int64_t Bytes) {
  // Bytes for the second stream are dropped once its bridge has been cancelled.
  if (Second && ZipCancelled(ZipBridge2)) return;
  // Index 0 counts the first stream and 1 the second; Add gives the number of whole steps to
  // advance, and zero leaves the bar where it is.
  const int steps = FBytes[Second ? 1 : 0].Add(Bytes);
  if (steps > 0) ProgressBar->StepBy(steps);
  Application->ProcessMessages();
}

void TLnEForm::CancelRun() {
  Cancelled = true;
  CancelZip(ZipBridge1, true);
  CancelZip(ZipBridge2, true);
  if (ActiveExtractor) ActiveExtractor->Cancel = true;
  // The compressor is flagged only while CompressorRunning is set.
  if (CompressorRunning && ActiveCompressor) ActiveCompressor->Cancel = true;
  Application->Terminate();
}
