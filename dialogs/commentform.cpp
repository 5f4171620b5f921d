/*
 * Edits an archive comment in a plain-text rich edit capped at MaxCommentLength. The font can be
 * chosen, the text cleared, or replaced from a text file. A form storage keeps the font and the
 * window's placement between runs, and Arrange lays the buttons out along the bottom whenever the
 * form is shown or resized. Clear and Insert are enabled only when the text is not read-only at
 * show time.
 */
#include "dialogs/commentform.h"

#include <commdlg.h>

#include "app/appstate.h"
#include "controls/views/placement.h"
#include "dialogs/controltable.h"
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"
#include "framework/ui/dialogs.h"
#include "framework/ui/richedit.h"

TCommentForm::TCommentForm(TComponent* AOwner) : TForm(AOwner, "TCommentForm") {
  SetName("CommentForm");
  SetCaption("Comment");
  SetBounds(0, 0, 420, 300);
  SetBorderIcons(biSystemMenu);
  SetKeyPreview(true);
  // A plain-text rich edit: one font for the whole comment, which the
  // archive stores as plain text anyway.
  CommentText = new TRichEdit(this);
  CommentText->SetName("CommentText");
  CommentText->SetParent(this);
  CommentText->SetBounds(0, 0, 420, 240);
  CommentText->SetPlainText(true);
  CommentText->SetScrollBars(ssVertical);
  BuildControlTable(this, {
      {"CloseButt", TControlKind::CancelButton, "C&lose", 8, 246, 75, 25},
      {"FontButt", TControlKind::Button, "&Font", 90, 246, 75, 25},
      {"ClearButt", TControlKind::Button, "&Clear", 172, 246, 75, 25},
      {"InsertButt", TControlKind::Button, "&Insert from file", 254, 246, 110, 25},
  });
  CommentText->SetReadOnly(false);
  // The same cap applies to typed text and, through InsertFromFile, to text read from a file.
  CommentText->SetMaxLength(MaxCommentLength);
  CloseButt = Ctl<TButton>(this, "CloseButt");
  FontButt = Ctl<TButton>(this, "FontButt");
  ClearButt = Ctl<TButton>(this, "ClearButt");
  InsertButt = Ctl<TButton>(this, "InsertButt");
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->Filter = "Text files...|*.txt;*.diz";
  OpenDialog1->Options |= ofFileMustExist;
  FormStorage1 = new TFormStorage(this);
  FormStorage1->SetName("FormStorage1");
  FormStorage1->UseRegistry = true;
  FormStorage1->StoredProps()->Add("CommentText.Font");
  FormStorage1->MinMaxInfo()->SetValue(TWinMinMaxInfo::MinTrackWidth, 359);
  FormStorage1->MinMaxInfo()->SetValue(TWinMinMaxInfo::MinTrackHeight, 200);

  OnShow = [this](TObject*) { FormShow(); };
  OnResize = [this](TObject*) { Arrange(); };
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == 27) Close();
  };
  CloseButt->OnClick = [this](TObject*) { Close(); };
  FontButt->OnClick = [this](TObject*) { FontClick(); };
  ClearButt->OnClick = [this](TObject*) { CommentText->SetText(""); };
  InsertButt->OnClick = [this](TObject*) { InsertClick(); };
  FormStorage1->Loaded();
}

void TCommentForm::Arrange() {
  // Example: ClientHeight 300 puts the buttons at top 269 and makes the text 263 high; the height
  // never falls below 20.
  const int top = ClientHeight() - 31;
  CommentText->SetBounds(0, 0, ClientWidth(), std::max(top - 6, 20));
  int left = 8;
  for (TButton* b : {CloseButt, FontButt, ClearButt, InsertButt}) {
    b->SetTop(top);
    b->SetLeft(left);
    // Buttons follow each other from the left, each 7 pixels after the previous one, so a widened
    // button pushes the rest along.
    left += b->Width() + 7;
  }
}

void TCommentForm::FormShow() {
  CentreUntilPlaced(this, FormStorage1);
  // The caller sets ReadOnly before showing, and the state is read here on each show.
  const bool editable = !CommentText->ReadOnly();
  ClearButt->SetEnabled(editable);
  InsertButt->SetEnabled(editable);
  Arrange();
}

void TCommentForm::FontClick() {
  LOGFONTA lf = {};
  // The current font is loaded into the LOGFONT so the dialog opens with it selected, as
  // CF_INITTOLOGFONTSTRUCT asks.
  GetObjectA(CommentText->Font()->Handle(), sizeof lf, &lf);
  CHOOSEFONTA cf = {};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = Handle();
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  // Cancel leaves the font unchanged.
  if (!ChooseFontA(&cf)) return;
  TFont font;
  font.SetHandle(CreateFontIndirectA(&lf));
  CommentText->SetFont(&font);
}

bool TCommentForm::InsertFromFile(const std::string& FileName) {
  TStringList lines;
  try {
    // A file that cannot be loaded gives false and leaves the text untouched.
    lines.LoadFromFile(FileName);
  } catch (const std::exception&) {
    return false;
  }
  std::string text = lines.Text();
  // Longer text is cut at MaxCommentLength characters, and it replaces the whole comment rather
  // than being inserted at the caret.
  if (text.size() > size_t(MaxCommentLength)) text.resize(size_t(MaxCommentLength));
  CommentText->SetText(text);
  return true;
}

void TCommentForm::InsertClick() {
  OpenDialog1->InitialDir = ExtractFilePath(ArchiveName);
  // The message appears only when a file was picked and could not be read; cancelling the dialog
  // does nothing.
  if (OpenDialog1->Execute() && !InsertFromFile(OpenDialog1->FileName))
    AppMessageBox("Can't read file: " + OpenDialog1->FileName, mtError, mbOK);
}
