/*
 * Asks for one password in a modal window and keeps it both in the form's EnteredPassword and in
 * the global ArchivePassword. Each show clears both strings and the edit field. OK copies the text
 * into both, while Escape clears them again. AskPassword uses PasswordPrompt when it is set,
 * otherwise the main password form, after applying caption, MaxLength and placement. OnClose
 * resets caption and MaxLength, so each call sets its own.
 */
#include "dialogs/passwordform.h"

#include "app/appstate.h"
#include "dialogs/controltable.h"

std::string ArchivePassword;

TPasswordForm::TPasswordForm(TComponent* AOwner) : TForm(AOwner, "TPasswordForm") {
  SetName("PasswordForm");
  SetCaption("Password");
  SetBorderStyle(bsDialog);
  SetClientWidth(273);
  SetClientHeight(73);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"Label1", TControlKind::Label, "&Password:", 8, 12, 60, 14},
      {"Password", TControlKind::EditX, "", 72, 9, 193, 21},
      {"OKButt", TControlKind::DefaultButton, "OK", 110, 42, 75, 25},
      {"CancelButt", TControlKind::CancelButton, "Cancel", 190, 42, 75, 25},
  });
  Password = Ctl<TEditX>(this, "Password");
  OKButt = Ctl<TButton>(this, "OKButt");
  CancelButt = Ctl<TButton>(this, "CancelButt");
  // Typed characters are shown as '?'.
  Password->SetPasswordChar('?');
  OnShow = [this](TObject*) {
    Password->SetText("");
    EnteredPassword.clear();
    ArchivePassword.clear();
    if (Password->CanFocus()) Password->SetFocus();
  };
  OnClose = [this](TObject*, TCloseAction&) {
    SetCaption("Password");
    MaxLength = 0;
  };
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key != 27) return;
    EnteredPassword.clear();
    ArchivePassword.clear();
    SetModalResult(mrCancel);
  };
  OKButt->OnClick = [this](TObject*) {
    // Cut short silently, it would encrypt with a password other than the
    // one the user keeps.
    if (MaxLength > 0 && Password->Text().size() > size_t(MaxLength)) {
      AppMessageBox("The password is too long: it can be at most " + std::to_string(MaxLength) + " characters.",
                    mtError, mbOK);
      if (Password->CanFocus()) Password->SetFocus();
      return;
    }
    // OK is the only place where the two strings get a value; the window then closes with mrOk.
    EnteredPassword = Password->Text();
    ArchivePassword = EnteredPassword;
    SetModalResult(mrOk);
  };
  CancelButt->OnClick = [this](TObject*) { SetModalResult(mrCancel); };
}

std::function<std::string(const std::string& Caption)> PasswordPrompt;

std::string AskPassword(const std::string& Caption, TCustomForm* Over, int MaxLength) {
  // With PasswordPrompt set, no window is shown and ArchivePassword is left as it is.
  if (PasswordPrompt) return PasswordPrompt(Caption);
  TPasswordForm* f = MainPasswordForm();
  // With no form, the answer is empty, the same as a cancel.
  if (!f) return std::string();
  f->SetCaption(Caption);
  f->MaxLength = MaxLength;
  if (Over) CentreOnForm(f, Over);
  else PlaceQuestion(f);
  f->ShowModal();
  // Empty after Cancel or Escape, because OnShow cleared it before the window appeared.
  return f->EnteredPassword;
}
