// The small tool windows of the main window: find, the archive converter,
// the disk-span windows, the properties pop-ups, UUencode, and turning a
// self-extractor back into a Zip.
#include "app/toolactions.h"

#include "app/mainform.h"
#include "app/settings.h"
#include "app/zipaccess.h"
#include "controls/commands/mxmenuitem.h"
#include "controls/views/shelllink.h"
#include "dialogs/arcconvform.h"
#include "dialogs/filepropform.h"
#include "dialogs/findform.h"
#include "dialogs/renameform.h"
#include "dialogs/spanform.h"
#include "dialogs/uuencodeform.h"
#include "dialogs/zippropform.h"
#include "app/utils.h"
#include "framework/core/sysutils.h"
#include "framework/ui/registry.h"

namespace {

// The window of class T the main window owns, made on first use.
template <class T>
T* OwnedForm(TMainForm* Form, const char* Name) {
  // A window is found by both its type and its Name among the main window's components, so the one
  // made on the first call is reused, with its state, on every later call; only when none matches
  // is a new one made with Form as its owner.
  for (int i = 0; i < Form->ComponentCount(); ++i)
    if (auto* f = dynamic_cast<T*>(Form->Components(i)); f && f->Name() == Name) return f;
  auto* f = new T(Form);
  f->SetName(Name);
  return f;
}

}  // namespace

// Sets click and key handlers on controls the main window already holds. File1, the two status
// panels, FileList, UUencode and RenameEntry are used without checks, so they must exist before
// this runs.
void InstallToolActions(TMainForm* Form) {
  Form->UUencode->OnClick = [Form](TObject*) { OwnedForm<TUUEncodeForm>(Form, "UUEncodeForm")->ShowModal(); };
  Form->RenameEntry->OnClick = [Form](TObject* S) { Form->RenameClick(S); };

  // "Create Shortcut" follows the archive file's own commands.
  TMenuItem* file = Form->File1;
  auto* shortcut = new TMenuItemX(Form);
  shortcut->SetName("CreateShortcut");
  shortcut->SetCaption("Create S&hortcut");
  shortcut->OnClick = [Form](TObject* S) { Form->CreateShortcutClick(S); };
  // The shortcut goes right after the delete-archive item, at index 5 when that item is at 4; when
  // the item is null or not found in File1, the shortcut is appended at the end.
  const int after = Form->DeleteArchiveItem ? file->IndexOf(Form->DeleteArchiveItem) : -1;
  file->Insert(after >= 0 ? after + 1 : file->Count(), shortcut);
  Form->CreateShortcutItem = shortcut;
  Form->ArchiveItems.push_back(shortcut);

  // A click on either status panel shows the archive's properties.
  for (TPanel* panel : {Form->SPanel1, Form->SPanel2})
    panel->OnClick = [Form](TObject* S) {
      // Properties is looked up by name on every click, so the panels do nothing while that
      // command is missing or disabled.
      TMenuItem* properties = TMainForm::UiFind(Form->File1, "Properties");
      if (properties && properties->Enabled()) Form->PropertiesClick(S);
    };

  TExtListView* list = Form->FileList;
  // The handler set before this one is kept and still runs for every key except a plain F2.
  TKeyEvent keyDown = list->OnKeyDown;
  list->OnKeyDown = [Form, keyDown](TObject* S, WORD& Key, TShiftState Shift) {
    // Only Shift or Ctrl clears NoModifierKeys, and any key release sets it again.
    if (Shift & (ssShift | ssCtrl)) Form->NoModifierKeys = false;
    // F2 is the keyboard's Rename, as in every Windows list: the selected
    // row's name is edited in place where the Rename command is offered.
    if (Key == VK_F2 && !(Shift & (ssShift | ssCtrl | ssAlt))) {
      Key = 0;
      Form->EditSelectedName();
      return;
    }
    if (keyDown) keyDown(S, Key, Shift);
  };
  list->OnKeyUp = [Form](TObject*, WORD&, TShiftState) { Form->NoModifierKeys = true; };
  list->OnKeyPress = [Form](TObject*, char& Key) { Form->FileListTypeAhead(Key); };
}

void TMainForm::CreateShortcutClick(TObject*) {
  if (ArchiveName.empty()) return;
  // The desktop folder comes from the per-user Shell Folders key; a registry exception leaves it
  // empty, which ends in the error box below.
  std::string desktop;
  try {
    TRegistry reg;
    if (reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"))
      desktop = reg.ReadString("Desktop");
  } catch (const Exception&) {
    desktop.clear();
  }
  const std::string name = ExtractFileName(ArchiveName);
  // The link is named after the archive's file name up to its first dot: "my.backup.zip" gives
  // "my.lnk", and a name without a dot is taken whole.
  const std::string link = IncludeTrailingBackslash(desktop) + name.substr(0, name.find('.')) + ".lnk";
  // Only the link written now counts: an older one of the name says nothing.
  if (desktop.empty() || !DirectoryExists(desktop) || !CreateShellLink(ArchiveName, link, "Shortcut to " + ArchiveName)) {
    AppMessageBox("Can't create shortcut.", mtError, mbOK);
    return;
  }
  AppMessageBox("A shortcut to " + ShownPath(ArchiveName) + " has been created on the desktop.", mtInformation, mbOK);
}

void TMainForm::RenameClick(TObject*) {
  const std::vector<int> rows = SelectedRows();
  // Only a file row inside FileTable is renamed: an empty list, no selection, a row index past the
  // table or a folder row opens nothing.
  if (FileCount == 0 || rows.empty() || size_t(rows.front()) >= FileTable.size() ||
      IsFolderRecord(FileTable[size_t(rows.front())]))
    return;
  OwnedForm<TRenameFForm>(this, "RenameFForm")->ShowModal();
}

void TMainForm::EditSelectedName() {
  const std::vector<int> rows = SelectedRows();
  // The checks follow RenameClick's, plus RenameEntry being enabled and the list having a window
  // handle, which LVM_EDITLABELW needs.
  if (!RenameEntry->Enabled() || rows.empty() || size_t(rows.front()) >= FileTable.size() ||
      IsFolderRecord(FileTable[size_t(rows.front())]) || !FileList->HandleAllocated())
    return;
  FileList->SetFocus();
  SendMessageW(FileList->Handle(), LVM_EDITLABELW, WPARAM(rows.front()), 0);
}

void TMainForm::FileListTypeAhead(char& Key) {
  // Enter opens the entry through the list's activation.
  if (Key == 13 || Key < 32 || FileCount == 0) return;
  // Only the first byte of the lower-cased key is compared, against the lower-cased first
  // character of each name.
  const char wanted = AnsiLowerCase(std::string(1, Key))[0];
  Key = 0;
  const int current = FileList->GetNextItemIndex(-1, lvnaAll, LVISBit(lvisFocused));
  for (int step = 1; step <= FileCount; ++step) {
    // The search starts after the focused row, wraps around, and ends on the focused row itself:
    // with FileCount 5 and row 3 focused it tries 4, 0, 1, 2, 3; with no row focused it tries 0 to
    // 4.
    const int r = current < 0 ? step - 1 : (current + step) % FileCount;
    const std::string& name = FileTable[size_t(r)].Name;
    if (name.empty() || AnsiLowerCase(name.substr(0, 1))[0] != wanted) continue;
    if (current >= 0) SetRowSelected(current, false);
    FileList->SetItemStateByIndex(r, LVISBit(lvisSelected) | LVISBit(lvisFocused), true);
    if (FileList->HandleAllocated()) ListView_EnsureVisible(FileList->Handle(), r, FALSE);
    ShowSelectionStatus();
    return;
  }
}

void SelectMainListRows(const std::vector<int>& Rows) {
  // Rows are added to the selection without clearing it, and nothing happens before MainForm
  // exists.
  if (!MainForm) return;
  for (int r : Rows) MainForm->SetRowSelected(r, true);
  MainForm->ShowSelectionStatus();
}

void TMainForm::FindFiles2Click(TObject*) {
  if (ArchiveName.empty()) return;
  OwnedForm<TFindForm>(this, "FindForm")->ShowModal();
  ShowSelectionStatus();
}

void TMainForm::Archiveconverter1Click(TObject*) { OwnedForm<TARCConvForm>(this, "ARCConvForm")->ShowModal(); }

void TMainForm::ReadDiskSpanClick(TObject*) { OwnedForm<TReadSpanForm>(this, "ReadSpanForm")->ShowModal(); }

void TMainForm::WriteDiskSpanClick(TObject*) { OwnedForm<TWriteSpanForm>(this, "WriteSpanForm")->ShowModal(); }

void TMainForm::PPropertiesClick(TObject*) {
  if (ArchiveName.empty()) return;
  // Unlike the other tool windows, this one is kept in ZipPropForm, made once and shown without
  // blocking the main window.
  if (!ZipPropForm) ZipPropForm = new TZipPropForm(this);
  ZipPropForm->Show();
}

void TMainForm::PFilePropertiesClick(TObject*) {
  if (ArchiveName.empty() || SelectedRows().empty()) return;
  OwnedForm<TFilePropForm>(this, "FilePropForm")->ShowModal();
}

void TMainForm::ExeToZipClick(TObject*) {
  if (ArchiveName.empty()) return;
  // A nonzero result is a failed conversion: its message is shown, and the open archive and the
  // recent list stay as they were.
  if (ConvertSfxFile(ZipBridge, ArchiveName) != 0) {
    ZipBridgeMessage(ZipBridge, 1, ZipErrorText(ZipBridge));
    return;
  }
  // The Zip is what the user asked for: it is shown and leads the recent
  // list, the self-extractor follows it.
  const std::string zip = ZipArchiveName(ZipBridge);
  // The recent list moves down one place only when the Zip was opened and is not already first:
  // ActiveFile5 drops out, and A,B,C,D,E becomes zip,A,B,C,D.
  if (ReplaceArchive(zip) && ActiveFile1 != zip) {
    ActiveFile5 = ActiveFile4;
    ActiveFile4 = ActiveFile3;
    ActiveFile3 = ActiveFile2;
    ActiveFile2 = ActiveFile1;
    ActiveFile1 = zip;
  }
  UpdateHistoryMenu();
}

void TMainForm::AddFilePopUpItems() {
  TMenuItem* items = FilePopUp->Items();
  TMenuItem* edit = UiFind(MainMenu1->Items(), "Edit1");
  TMenuItem* invert = edit ? UiFind(edit, "InvertSelection") : nullptr;
  // Each pop-up item and the command whose state it shares.
  std::vector<std::pair<TMenuItem*, TMenuItem*>> twins;
  auto add = [&](const char* Name, const char* Caption, TMenuItem* Twin, TNotifyEvent Click) {
    TMenuItem* item = AddItem(items, Name, Caption, std::move(Click));
    if (Twin) twins.emplace_back(item, Twin);
  };
  add("PInvertSelection", "Invert Selection", invert, [invert](TObject* S) {
    if (invert && invert->OnClick) invert->OnClick(S);
  });
  AddItem(items, "", "-");
  add("PView", "&View...", ViewFiles, [this](TObject* S) { ViewClick(S); });
  add("PExtract", "&Extract...", ExtractFiles, [this](TObject* S) { ExtractButtonClick(S); });
  add("PDelete", "&Delete...", DeleteFiles, [this](TObject* S) { DeleteClick(S); });
  add("PAdd", "&Add...", AddFiles, [this](TObject* S) { AddButtonClick(S); });
  AddItem(items, "", "-");
  // VirusScan's handler is read at click time, so a handler assigned after this menu is built
  // still runs.
  add("PVirusScan", "Vi&rus Scan", VirusScan, [this](TObject* S) {
    if (VirusScan->OnClick) VirusScan->OnClick(S);
  });
  add("PFileProperties", "P&roperties...", nullptr, [this](TObject* S) { PFilePropertiesClick(S); });
  AddItem(items, "", "-");
  // The pop-up twins run what their Actions items run.
  for (TMenuItem* twin : {CheckoutF, InstallItem, MakeExeFile})
    add(("P" + twin->Name()).c_str(), twin->Caption().c_str(), twin, [twin](TObject* S) {
      // The name and caption are copied from the Actions item now, while its click handler is read
      // on each click.
      if (twin->OnClick) twin->OnClick(S);
    });
  // The pairs are copied into the handler, and each time the menu opens, every paired item takes
  // its twin's enabled state; PFileProperties has no twin and keeps its own state.
  FilePopUp->OnPopup = [twins](TObject*) {
    for (const auto& [item, twin] : twins) item->SetEnabled(twin->Enabled());
  };
}
