/*
 * Builds dialog controls from a table of rows and holds the small helpers the dialogs share:
 * filling combo boxes, the spanning choice, closing over the main window, and centring.
 * BuildControlTable creates each row's control owned by the form, gives it its name, then its
 * parent, then its bounds. A row's Parent is found by searching the controls already on the form,
 * so a container's row must come before the rows placed in it. The centring helpers compute a
 * centred place, clamp it to the screen and fix it with poDesigned.
 */
#include "dialogs/controltable.h"

#include <algorithm>

#include "app/appstate.h"
#include "controls/commands/editx.h"
#include "controls/commands/flatbutton.h"
#include "controls/commands/linkedit.h"
#include "controls/commands/tbbutton.h"
#include "controls/views/placement.h"
#include "controls/views/shadowlabel.h"
#include "framework/ui/comctrls.h"
#include "framework/ui/extctrls.h"
#include "framework/ui/stdctrls.h"

void BuildControlTable(TCustomForm* Form, std::initializer_list<TControlRow> Rows) {
  for (const TControlRow& r : Rows) {
    TWinControl* parent = Form;
    // An empty or null Parent keeps the form as parent. Every component is scanned, so if two
    // controls share the name the last one wins; a name that matches nothing also leaves the form
    // as parent.
    if (r.Parent && *r.Parent)
      for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* p = dynamic_cast<TWinControl*>(Form->Components(i)); p && p->Name() == r.Parent) parent = p;
    TControl* c = nullptr;
    switch (r.Kind) {
      case TControlKind::Label:
      case TControlKind::WrapLabel: {
        auto* l = new TLabel(Form);
        // Turning AutoSize off keeps the row's Width and Height, so a WrapLabel's caption wraps
        // inside that fixed box.
        if (r.Kind == TControlKind::WrapLabel) {
          l->SetAutoSize(false);
          l->SetWordWrap(true);
        }
        l->SetCaption(r.Caption);
        c = l;
        break;
      }
      case TControlKind::ShadowLabel: {
        auto* l = new TShadowLabel(Form);
        l->SetCaption(r.Caption);
        c = l;
        break;
      }
      // An image row takes no caption; its picture is set by the dialog after the table is built.
      case TControlKind::Image: c = new TImage(Form); break;
      case TControlKind::Button:
      case TControlKind::DefaultButton:
      case TControlKind::CancelButton: {
        auto* b = new TButton(Form);
        b->SetCaption(r.Caption);
        // These two kinds differ from a plain Button only in these flags, which give the dialog's
        // default and cancel buttons their roles.
        if (r.Kind == TControlKind::DefaultButton) b->SetDefault(true);
        if (r.Kind == TControlKind::CancelButton) b->SetCancel(true);
        c = b;
        break;
      }
      case TControlKind::FlatButton: {
        auto* b = new TFlatButton(Form);
        b->SetCaption(r.Caption);
        c = b;
        break;
      }
      case TControlKind::ToolButton: {
        auto* b = new TToolbarButtonX(Form);
        b->SetCaption(r.Caption);
        // Without its picture (a program built without the dialogs'
        // resources) the button still shows its caption.
        if (HANDLE h = r.Glyph && *r.Glyph ? LoadImageA(GetModuleHandleW(nullptr), r.Glyph, IMAGE_BITMAP, 0, 0,
                                                        LR_CREATEDIBSECTION)
                                           : nullptr) {
          // The bitmap loaded from the program's resources is wrapped here only for the SetGlyph
          // call inside this block.
          TBitmap glyph;
          glyph.SetHandle(static_cast<HBITMAP>(h));
          b->SetGlyph(&glyph);
          b->SetDisplayMode(dmGlyphOnly);
        }
        c = b;
        break;
      }
      case TControlKind::EditX: {
        auto* e = new TEditX(Form);
        e->SetText(r.Caption);
        c = e;
        break;
      }
      case TControlKind::LinkEdit: {
        auto* e = new TLinkEditX(Form);
        e->SetText(r.Caption);
        c = e;
        break;
      }
      case TControlKind::Edit: {
        auto* e = new TEdit(Form);
        e->SetText(r.Caption);
        c = e;
        break;
      }
      case TControlKind::Combo: {
        auto* e = new TComboBox(Form);
        e->SetText(r.Caption);
        c = e;
        break;
      }
      case TControlKind::Check: {
        auto* b = new TCheckBox(Form);
        b->SetCaption(r.Caption);
        c = b;
        break;
      }
      case TControlKind::Radio: {
        auto* b = new TRadioButton(Form);
        b->SetCaption(r.Caption);
        c = b;
        break;
      }
      case TControlKind::Group: {
        auto* g = new TGroupBox(Form);
        g->SetCaption(r.Caption);
        c = g;
        break;
      }
      case TControlKind::Tree: {
        auto* t = new TTreeView(Form);
        // The tree only shows data: it cannot be edited, and with HideSelection off its selection
        // stays visible when focus moves elsewhere.
        t->SetReadOnly(true);
        t->SetHideSelection(false);
        c = t;
        break;
      }
      case TControlKind::Memo: {
        auto* m = new TMemo(Form);
        // Also for display only; both scroll bars let long or wide text be read.
        m->SetReadOnly(true);
        m->SetScrollBars(ssBoth);
        c = m;
        break;
      }
      case TControlKind::Panel: {
        auto* p = new TPanel(Form);
        p->SetCaption(r.Caption);
        // With no outer bevel the panel is a plain container.
        p->SetBevelOuter(bvNone);
        c = p;
        break;
      }
    }
    // The name is what Ctl and the Parent lookup of later rows search for.
    c->SetName(r.Name);
    c->SetParent(parent);
    c->SetBounds(r.Left, r.Top, r.Width, r.Height);
    // A flat edit takes its height from its font, as after loading a form.
    if (r.Kind == TControlKind::EditX || r.Kind == TControlKind::LinkEdit) c->Loaded();
  }
}

// Replaces the items rather than appending, so calling it again on every show leaves no
// duplicates.
void SetChoices(TComboBox* Box, const std::vector<const char*>& Items, int Index) {
  Box->Items()->Clear();
  for (const char* i : Items) Box->Items()->Add(i);
  Box->SetItemIndex(Index);
}

void BindSpanningChoice(TComboBox* Box, TControl* MaxSize, TControl* FreeSize) {
  // The order of the three items is the one SetSpanning reads, so 0, 1 and 2 mean Automatic,
  // Custom and none. Index -1 leaves nothing chosen until a dialog sets one.
  SetChoices(Box, {"Automatic", "Custom", "No spanning..."}, -1);
  Box->OnChange = [Box, MaxSize, FreeSize](TObject*) {
    // Only "Custom" (index 1) enables the two size fields; 0, 2 and -1 all disable them.
    const bool custom = Box->ItemIndex() == 1;
    MaxSize->SetEnabled(custom);
    FreeSize->SetEnabled(custom);
  };
}

void CloseLikeMainDialog(TForm* Form) {
  // The dialogs using this disable the main window when they show, so their close must enable it
  // again.
  Form->OnClose = [](TObject*, TCloseAction&) {
    EnableMainWindow(true);
    ShowMainSelectionStatus();
  };
  Form->OnKeyPress = [Form](TObject*, char& Key) {
    // 27 is the Escape character; the dialogs set KeyPreview so the form sees the key before the
    // focused control does.
    if (Key == 27) Form->Close();
  };
}

void CentreOnMainWindow(TCustomForm* Form) { CentreOnForm(Form, MainWindow()); }

void CentreUntilPlaced(TCustomForm* Form, TFormPlacement* Placement) {
  // An empty "NormPos" means no position has been stored yet, which is the only case where the
  // form is centred.
  if (Placement->ReadString("NormPos", "").empty()) CentreOnMainWindow(Form);
}

void CentreOnForm(TCustomForm* Form, TCustomForm* Over) {
  int left, top;
  // When Over is null or is the form itself, the form is centred on the screen instead.
  if (Over && Over != Form) {
    // Example: Over at left 100 and 800 wide, form 301 wide: 100 + 400 - 150 = 350, since 301 / 2
    // rounds down to 150.
    left = Over->Left() + Over->Width() / 2 - Form->Width() / 2;
    top = Over->Top() + Over->Height() / 2 - Form->Height() / 2;
  } else {
    left = Screen->Width() / 2 - Form->Width() / 2;
    top = Screen->Height() / 2 - Form->Height() / 2;
  }
  // Keeps the whole form on the screen: on a 1024-wide screen a 400-wide form computed at 800
  // moves to 624. A form wider than the screen gets a negative bound, and the outer max then puts
  // it at 0.
  left = std::max(0, std::min(left, Screen->Width() - Form->Width()));
  top = std::max(0, std::min(top, Screen->Height() - Form->Height()));
  // poDesigned keeps the framework from moving the form again when it shows, so the bounds set
  // next stay.
  Form->SetPosition(poDesigned);
  Form->SetBounds(left, top, Form->Width(), Form->Height());
}
