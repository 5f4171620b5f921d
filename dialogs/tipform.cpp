/*
 * Shows a tip-of-the-day dialog that reads TipTexts at the 1-based shared CurrentTip and lets the
 * user edit the shared TipOfTheDay startup option through the combo. Showing the dialog reads both
 * settings. Closing it writes the chosen option back and advances CurrentTip, so the next showing
 * starts on a new tip. Next Tip advances the tip and displays it at once.
 */
#include "dialogs/tipform.h"

#include <algorithm>

#include "app/appstate.h"
#include "app/settings.h"
#include "dialogs/controltable.h"
#include "framework/ui/extctrls.h"

// Wraps to 1 when Tip + 1 passes Count or Tip is below 1. With Count 10: Tip 4 gives 5, Tip 10
// gives 1 and Tip 0 gives 1. With Count 0 the result is always 1.
int NextTipNumber(int Tip, int Count) { return Tip + 1 > Count || Tip < 1 ? 1 : Tip + 1; }

TTipForm::TTipForm(TComponent* AOwner) : TForm(AOwner, "TTipForm") {
  SetName("TipForm");
  SetCaption("Quillon Tip of the Day");
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 420, 250);
  // Key preview makes the form's OnKeyPress see keys before the focused control does, so key 27
  // (Escape) closes the dialog from any control.
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"TipPanel", TControlKind::Panel, "", 8, 8, 300, 170},
      {"DidYouKnow", TControlKind::Label, "Did you know...", 12, 8, 280, 20, "TipPanel"},
      {"TipText", TControlKind::Label, "", 12, 36, 280, 128, "TipPanel"},
      {"ShowTipOptions", TControlKind::Combo, "", 8, 190, 300, 21},
      {"NextTipButt", TControlKind::Button, "&Next Tip", 320, 8, 88, 25},
      {"CloseButt", TControlKind::DefaultButton, "&Close", 320, 40, 88, 25},
  });
  TipText = Ctl<TLabel>(this, "TipText");
  // A fixed-size, word-wrapped label keeps long tips inside the panel instead of growing past it.
  TipText->SetAutoSize(false);
  TipText->SetWordWrap(true);
  Ctl<TPanel>(this, "TipPanel")->SetColor(clWindow);
  Ctl<TLabel>(this, "DidYouKnow")->Font()->SetStyle(fsBold);
  ShowTipOptions = Ctl<TComboBox>(this, "ShowTipOptions");
  // A drop-down list accepts only the three items, and the picked item's index is stored directly
  // as TipOfTheDay.
  ShowTipOptions->SetStyle(csDropDownList);
  for (const char* o : {"Always show tips at startup", "Show tip at startup if not opening Zip file",
                        "Never show tips at startup"})
    ShowTipOptions->Items()->Add(o);
  NextTipButt = Ctl<TButton>(this, "NextTipButt");
  CloseButt = Ctl<TButton>(this, "CloseButt");
  OnShow = [this](TObject*) {
    ShowTipOptions->SetItemIndex(TipOfTheDay);
    // The clamp keeps the index inside TipTexts even when CurrentTip is 0 or above TipCount. For
    // example, CurrentTip 0 shows tip 1, and a TipCount of 0 is raised to 1 so the upper bound
    // never drops below the lower one.
    TipText->SetCaption(TipTexts[std::clamp(int(CurrentTip), 1, std::max(int(TipCount), 1)) - 1]);
    CentreOnMainWindow(this);
  };
  OnClose = [this](TObject*, TCloseAction&) {
    // An ItemIndex of -1 means nothing is selected, and the stored option is then left unchanged.
    if (ShowTipOptions->ItemIndex() >= 0) TipOfTheDay = uint8_t(ShowTipOptions->ItemIndex());
    CurrentTip = uint8_t(NextTipNumber(CurrentTip, TipCount));
  };
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == 27) Close();
  };
  NextTipButt->OnClick = [this](TObject* S) { NextTipClick(S); };
  CloseButt->OnClick = [this](TObject*) { Close(); };
}

void TTipForm::NextTipClick(TObject*) {
  CurrentTip = uint8_t(NextTipNumber(CurrentTip, TipCount));
  // NextTipNumber never returns less than 1, so subtracting 1 gives a non-negative index.
  TipText->SetCaption(TipTexts[CurrentTip - 1]);
}
