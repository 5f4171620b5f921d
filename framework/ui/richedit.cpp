#include "framework/ui/richedit.h"

#include <richedit.h>

TRichEdit::TRichEdit(TComponent* AOwner) : TMemo(AOwner) {}

void TRichEdit::SetPlainText(bool Value) {
  if (Value == FPlainText) return;
  FPlainText = Value;
  RecreateWnd();
}

void TRichEdit::CreateParams(TCreateParams& Params) {
  // The class exists only once its library is loaded; it stays loaded for
  // the process, as every rich edit window lives on its procedure.
  static const HMODULE library = LoadLibraryA("riched20.dll");
  if (!library) throw Exception("The rich edit library riched20.dll cannot be loaded");
  TMemo::CreateParams(Params);
  Params.WinClassName = L"TRichEdit";
  Params.SysClassName = RICHEDIT_CLASSW;
}

void TRichEdit::CreateWnd() {
  // The mode can change only while the control is empty and has nothing
  // to undo, so before the text goes in; the memo's limit of 0 means no limit, not the rich
  // edit's 64 K default.
  const std::string text = FText;
  FText.clear();
  TMemo::CreateWnd();
  SendMessageW(Handle(), EM_EMPTYUNDOBUFFER, 0, 0);
  SendMessageW(Handle(), EM_SETTEXTMODE, FPlainText ? TM_PLAINTEXT : TM_RICHTEXT, 0);
  SendMessageW(Handle(), EM_EXLIMITTEXT, 0, MaxLength() > 0 ? MaxLength() : 0x7FFFFFF0);
  FText = text;
  if (!text.empty()) SetWindowTextW(Handle(), Widen(text).c_str());
}
