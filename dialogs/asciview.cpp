/*
 * Shows one extracted file as read-only, unwrapped plain text in a window that behaves as modal:
 * showing it disables the main window and closing it enables it again. ShowFile stores the file
 * and names and calls Show, and the OnShow handler then reads the file and sets the caption. The
 * toolbar buttons and the font box change the rich edit's font, and a form storage saves that font
 * and the window's placement in the registry.
 */
#include "dialogs/asciview.h"

#include "app/appstate.h"
#include "controls/commands/dock.h"
#include "controls/commands/linkedit.h"
#include "controls/commands/toolbar.h"
#include "controls/views/placement.h"
#include "dialogs/controltable.h"
#include "framework/core/classes.h"
#include "framework/ui/menus.h"

TAsciview::TAsciview(TComponent* AOwner) : TForm(AOwner, "TAsciview") {
  SetName("Asciview");
  SetCaption("View");
  SetBounds(0, 0, 560, 400);
  SetKeyPreview(true);
  Dock = new TDockX(this);
  Dock->SetName("Dock971");
  Dock->SetParent(this);
  Toolbar = new TToolbarX(this);
  Toolbar->SetName("ToolbarX1");
  Toolbar->SetCaption("Toolbar");
  Toolbar->SetDefaultDock(Dock);
  Toolbar->SetDockedTo(Dock);
  // The table creates the three toolbar buttons inside "ToolbarX1" by that name, so the toolbar
  // must already be named before this call. Ctl then looks the buttons up by the same names.
  BuildControlTable(this, {
      {"SmallerButt", TControlKind::ToolButton, "A-", 0, 0, 23, 22, "ToolbarX1", "VIEWSMALLER"},
      {"LargerButt", TControlKind::ToolButton, "A+", 0, 0, 23, 22, "ToolbarX1", "VIEWLARGER"},
      {"CopyButt", TControlKind::ToolButton, "Copy", 0, 0, 23, 22, "ToolbarX1", "VIEWCOPY"},
  });
  SmallerButt = Ctl<TToolbarButtonX>(this, "SmallerButt");
  LargerButt = Ctl<TToolbarButtonX>(this, "LargerButt");
  CopyButt = Ctl<TToolbarButtonX>(this, "CopyButt");
  SmallerButt->SetHint("Smaller Font");
  LargerButt->SetHint("Larger Font");
  CopyButt->SetHint("Copy");
  auto* sep = new TToolbarSepX(this);
  sep->SetParent(Toolbar);
  FontBox = new TFontComboBoxX(this);
  FontBox->SetName("FontBox");
  FontBox->SetParent(Toolbar);
  FontBox->SetBounds(0, 0, 170, 21);
  FontBox->SetReadOnly(true);
  FontBox->SetTrueTypeFontsOnly(true);
  FontBox->SetHint("Font");
  Toolbar->ArrangeControls();
  ViewPort = new TRichEdit(this);
  ViewPort->SetName("ViewPort");
  ViewPort->SetParent(this);
  ViewPort->SetAlign(alClient);
  ViewPort->SetPlainText(true);
  ViewPort->SetReadOnly(true);
  ViewPort->SetScrollBars(ssBoth);
  ViewPort->SetWordWrap(false);
  ViewPort->SetWantTabs(true);
  SetShowHint(true);
  auto* menu = new TMainMenu(this);
  menu->SetName("MainMenu1");
  auto* file = new TMenuItem(menu);
  file->SetCaption("&File");
  menu->Items()->Add(file);
  auto* close = new TMenuItem(menu);
  close->SetName("Close1");
  close->SetCaption("&Close");
  close->OnClick = [this](TObject*) { Close(); };
  file->Add(close);
  SetMenu(menu);
  FormStorage1 = new TFormStorage(this);
  FormStorage1->SetName("FormStorage1");
  FormStorage1->UseRegistry = true;
  FormStorage1->StoredProps()->Add("ViewPort.Font");
  FormStorage1->MinMaxInfo()->SetValue(TWinMinMaxInfo::MinTrackWidth, 339);
  FormStorage1->MinMaxInfo()->SetValue(TWinMinMaxInfo::MinTrackHeight, 200);

  SmallerButt->OnClick = [this](TObject*) { SmallerFont(); };
  LargerButt->OnClick = [this](TObject*) { LargerFont(); };
  CopyButt->OnClick = [this](TObject*) { CopyText(); };
  FontBox->OnFontChange = [this](TObject*) {
    if (!FontBox->Text().empty()) ViewPort->Font()->SetName(FontBox->Text());
  };
  // Escape (character 27) closes the viewer, because key preview lets the form see keys before the
  // rich edit does.
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == 27) Close();
  };
  OnShow = [this](TObject*) {
    CentreUntilPlaced(this, FormStorage1);
    EnableMainWindow(false);
    SetCaption("View: " + FEntry);
    // The ANSI caption cannot hold every name, so when a real UTF-8 name is given, the window
    // title is set again through the wide API.
    if (!FRealEntry.empty()) SetWindowTextW(Handle(), WidenUtf8("View: " + FRealEntry).c_str());
    TStringList text;
    // The file is read again on every show; a file that cannot be read leaves the view empty
    // instead of raising an error.
    try {
      text.LoadFromFile(FFile);
    } catch (const Exception&) {
      text.Clear();
    }
    ViewPort->SetText(text.Text());
    // The box is set after the stored font has been applied, so it names the face that is actually
    // in use.
    FontBox->SetText(ViewPort->Font()->Name());
  };
  OnClose = [](TObject*, TCloseAction&) {
    EnableMainWindow(true);
  };
  // Called last, once the rich edit exists, so the stored "ViewPort.Font" and the placement have
  // controls to apply to.
  FormStorage1->Loaded();
}

void TAsciview::ShowFile(const std::string& File, const std::string& EntryName, const std::string& RealName) {
  FFile = File;
  FEntry = EntryName;
  FRealEntry = RealName;
  Show();
}

void TAsciview::LargerFont() {
  // Sizes step by one point and stop at 73 (a size of 73 is not increased).
  if (ViewPort->Font()->Size() < 73) ViewPort->Font()->SetSize(ViewPort->Font()->Size() + 1);
}

void TAsciview::SmallerFont() {
  // A size of 5 goes down to 4, the smallest reachable; a size of 4 or less is left as it is.
  if (ViewPort->Font()->Size() >= 5) ViewPort->Font()->SetSize(ViewPort->Font()->Size() - 1);
}

void TAsciview::CopyText() {
  // With nothing selected, the whole text is copied and the selection is then cleared, so the view
  // does not stay highlighted.
  if (ViewPort->SelLength() == 0) {
    ViewPort->SelectAll();
    SendMessageA(ViewPort->Handle(), WM_COPY, 0, 0);
    ViewPort->SetSelLength(0);
  } else {
    SendMessageA(ViewPort->Handle(), WM_COPY, 0, 0);
  }
}
