/*
 * Asks whether to install an archive that holds a setup program or simply open it. The constructor
 * builds the prompt from a table; Install sets modal result mrYes and Open sets mrNo. Clicking the
 * logo calls OnHomePage when it is set. Execute shows the window modally and, after it closes,
 * runs OnInstall when Install was chosen. The check box mirrors AutomaticPackageInstallation, read
 * on each show and written back on each close, whichever way the window closed.
 */
#include "dialogs/installform.h"

#include "app/settings.h"
#include "dialogs/prompttable.h"
#include "framework/ui/extctrls.h"
#include "framework/ui/stdctrls.h"
#include "framework/ui/winapi.h"

TInstallForm::TInstallForm(TComponent* AOwner) : TForm(AOwner, "TInstallForm") {
  SetName("InstallForm");
  BuildPromptForm(this, "Quillon Automatic Package Installation", 400, 190,
                  {
                      {"Logo", TControlKind::Image, "", 10, 10, 48, 48},
                      {"Label1", TControlKind::WrapLabel,
                       "Because this archive has SETUP.EXE \nor INSTALL.EXE  in  central  directory, \nQuillon can  "
                       "automatically unpack the \narchive and  start the installation...\n\n\nClick on [Install] to "
                       "proceed to installation or click [Open] to simply open the archive.",
                       70, 10, 320, 120},
                      {"InstallBtn", TControlKind::Button, "&Install", 120, 136, 75, 25},
                      {"OpenBtn", TControlKind::Button, "&Open", 205, 136, 75, 25},
                      {"ShowForm", TControlKind::Check, "Show this form when archive can be installed", 10, 168,
                       380, 17},
                  });
  auto* Install = PromptControl<TButton>(this, "InstallBtn");
  Install->SetDefault(true);
  Install->OnClick = [this](TObject*) { SetModalResult(mrYes); };
  PromptControl<TButton>(this, "OpenBtn")->OnClick = [this](TObject*) { SetModalResult(mrNo); };
  auto* Logo = PromptControl<TImage>(this, "Logo");
  // Loads the program's own icon resource at 48 pixels, matching the 48 by 48 image control.
  Logo->Picture()->Icon()->LoadFromResourceName(GetModuleHandleA(nullptr), "MAINICON", 48);
  Logo->SetCursor(crHandPoint);
  Logo->OnClick = [this](TObject*) {
    if (OnHomePage) OnHomePage(this);
  };
  OnShow = [this](TObject* S) { FormShow(S); };
  OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
}

int TInstallForm::Execute() {
  // The window is gone before the install asks its own questions.
  const int Result = ShowModal();
  // The modal result is returned whether or not OnInstall is set, so the caller can still tell
  // Open from Install.
  if (Result == mrYes && OnInstall) OnInstall(this);
  return Result;
}

void TInstallForm::FormShow(TObject*) {
  // Only the value 1 checks the box; any other stored value leaves it clear.
  PromptControl<TCheckBox>(this, "ShowForm")->SetChecked(AutomaticPackageInstallation == 1);
}

void TInstallForm::FormClose(TObject*, TCloseAction&) {
  // Always stored as 1 or 0, so any other earlier value is replaced on the first close.
  AutomaticPackageInstallation = PromptControl<TCheckBox>(this, "ShowForm")->Checked() ? 1 : 0;
}
