/*
 * Gives a prompt form its dialog border, main-form centring, caption and client size, makes Escape
 * close it, and builds its controls from the rows.
 */
#include "dialogs/prompttable.h"

void BuildPromptForm(TCustomForm* Form, const std::string& Caption, int ClientWidth, int ClientHeight,
                     std::initializer_list<TControlRow> Rows) {
  Form->SetBorderStyle(bsDialog);
  Form->SetPosition(poMainFormCenter);
  Form->SetCaption(Caption);
  Form->SetClientWidth(ClientWidth);
  Form->SetClientHeight(ClientHeight);
  Form->SetKeyPreview(true);
  Form->OnKeyPress = [Form](TObject*, char& Key) {
    if (Key == 27) Form->Close();
  };
  BuildControlTable(Form, Rows);
}
