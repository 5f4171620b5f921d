/*
 * Shows accumulated operation output in a memo, in a single form that MsgForm creates on first
 * use. While the form is shown the main window is disabled, and closing enables it again.
 * FormStorage1 is set to use the registry and limits how small the window may be dragged.
 * ScrollToEnd moves the caret to the end of the text and scrolls it into view.
 */
#include "dialogs/msgform.h"

#include "app/appstate.h"
#include "app/operation.h"
#include "controls/views/placement.h"
#include "dialogs/controltable.h"

TMsgForm::TMsgForm(TComponent* AOwner) : TForm(AOwner, "TMsgForm") {
  SetName("MsgForm");
  SetCaption("View Last Output");
  SetBounds(0, 0, 480, 320);
  SetBorderIcons(biSystemMenu);
  SetKeyPreview(true);
  BuildControlTable(this, {
                              {"ControlPanel", TControlKind::Panel, "", 0, 0, 480, 41},
                              {"OKButton", TControlKind::DefaultButton, "&OK", 200, 8, 75, 25, "ControlPanel"},
                              {"ViewPanel", TControlKind::Panel, "", 0, 0, 480, 250},
                              {"MessageMemo", TControlKind::Memo, "", 0, 0, 480, 250, "ViewPanel"},
                          });
  ControlPanel = Ctl<TPanel>(this, "ControlPanel");
  OKButton = Ctl<TButton>(this, "OKButton");
  ViewPanel = Ctl<TPanel>(this, "ViewPanel");
  MessageMemo = Ctl<TMemo>(this, "MessageMemo");
  // The bottom panel holds OK, ViewPanel fills the rest above it, and the memo fills ViewPanel.
  ControlPanel->SetAlign(alBottom);
  ViewPanel->SetAlign(alClient);
  MessageMemo->SetAlign(alClient);
  MessageMemo->SetWordWrap(false);
  OKButton->OnClick = [this](TObject*) { Close(); };
  OnShow = [this](TObject*) {
    // Pending operation output is flushed before the window appears.
    FlushOperationLog();
    EnableMainWindow(false);
    CentreOnMainWindow(this);
    if (OKButton->CanFocus()) OKButton->SetFocus();
  };
  OnClose = [](TObject*, TCloseAction&) {
    EnableMainWindow(true);
  };
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == 27) Close();
  };
  // Keeps OK centred horizontally: with a 480 panel and a 75 button, Left becomes 240 - 37 = 203.
  OnResize = [this](TObject*) { OKButton->SetLeft(ControlPanel->Width() / 2 - OKButton->Width() / 2); };
  FormStorage1 = new TFormStorage(this);
  FormStorage1->SetName("FormStorage1");
  FormStorage1->UseRegistry = true;
  FormStorage1->MinMaxInfo()->SetValue(TWinMinMaxInfo::MinTrackWidth, 359);
  FormStorage1->MinMaxInfo()->SetValue(TWinMinMaxInfo::MinTrackHeight, 200);
  FormStorage1->Loaded();
}

void TMsgForm::ScrollToEnd() {
  // Before the memo has a window handle there is nothing to scroll.
  if (!MessageMemo->HandleAllocated()) return;
  const LRESULT length = SendMessageW(MessageMemo->Handle(), WM_GETTEXTLENGTH, 0, 0);
  // An empty selection at the text length puts the caret at the very end; the scroll is posted, so
  // it runs after the messages already queued.
  SendMessageW(MessageMemo->Handle(), EM_SETSEL, WPARAM(length), LPARAM(length));
  PostMessageW(MessageMemo->Handle(), EM_SCROLLCARET, 0, 0);
}

TMsgForm* MsgForm() {
  static TMsgForm* form = nullptr;
  if (!form) {
    // The main window takes it along at its end, before the window layer's
    // own statics go.
    form = new TMsgForm(MainWindow() ? static_cast<TComponent*>(MainWindow()) : Application);
    // The application may free it at its end; the pointer must not outlive it.
    struct TForget : TComponent {
      using TComponent::TComponent;
      // Clearing the static pointer makes the next MsgForm call build a new form.
      ~TForget() override { *Slot = nullptr; }
      TMsgForm** Slot = nullptr;
    };
    // The helper is owned by the form, so it is destroyed together with it.
    auto* forget = new TForget(form);
    forget->Slot = &form;
  }
  return form;
}
