// The main window as the tests that drive it start it: a new window with no
// stored placement, the Zip libraries beside the built program, the list
// style, and a temporary folder of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/entrytable.h"
#include "app/favorites.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "app/zipaccess.h"
#include "controls/views/placement.h"
#include "dialogs/extractform.h"
#include "dialogs/favoriteform.h"
#include "dialogs/favoroptform.h"
#include "dialogs/renameform.h"
#include "framework/ui/registry.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/support/testsupport.h"

namespace morvtest {

// Saves a picture of F as screenshots/Name.bmp in the build folder.
inline void SaveScreenshot(TCustomForm* F, const std::string& Name) {
  Application->ProcessMessages();
  const std::string dir = std::string(MORV_BINARY_DIR) + "/screenshots";
  RunPeer("mkdir -p '" + dir + "'");
  SaveWindowShot(F->Handle(), LocalPath(dir + "/" + Name + ".bmp"));
}

// The text on the clipboard ("" when none).
inline std::string ClipboardText() {
  if (!OpenClipboard(nullptr)) return "";
  HANDLE h = GetClipboardData(CF_TEXT);
  std::string text = h ? static_cast<const char*>(GlobalLock(h)) : "";
  if (h) GlobalUnlock(h);
  CloseClipboard();
  return text;
}

// Row of the entry list selected alone and focused, as the first click of
// a double click leaves it.
inline void SelectOnlyRow(TMainForm* F, int Row) {
  F->SetRowSelected(-1, false);
  F->FileList->SetItemStateByIndex(Row, LVISBit(lvisSelected) | LVISBit(lvisFocused), true);
  Application->ProcessMessages();
}

// The middle of a row's label in the entry list, as a mouse message's point.
inline LPARAM RowPoint(TMainForm* F, int Row) {
  RECT r = {};
  r.left = LVIR_LABEL;
  SendMessageW(F->FileList->Handle(), LVM_GETITEMRECT, WPARAM(Row), LPARAM(&r));
  return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A double click on a row, as the list view gets it from the mouse.
inline void DoubleClickRow(TMainForm* F, int Row) {
  SelectOnlyRow(F, Row);
  SendMessageW(F->FileList->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, RowPoint(F, Row));
  Application->ProcessMessages();
}

// Enter on a row selected alone and focused.
inline void PressEnterOn(TMainForm* F, int Row) {
  SelectOnlyRow(F, Row);
  SendMessageW(F->FileList->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(F->FileList->Handle(), WM_KEYUP, VK_RETURN, 0);
  Application->ProcessMessages();
}

// The two ways the user renames a row's entry: its name edited in the
// list, and the Rename window.
struct TRenameWay {
  const char* Name;
  bool InTheList;
};
inline constexpr TRenameWay RenameWays[] = {{"edited in the list", true}, {"the Rename window", false}};

// Renames the entry of Row, selected alone, to NewName the given way.
inline void RenameRow(TMainForm* F, const TRenameWay& Way, int Row, const std::string& NewName) {
  SelectOnlyRow(F, Row);
  if (Way.InTheList) {
    const HWND List = HWND(F->FileList->Handle());
    const HWND Edit = HWND(SendMessageW(List, LVM_EDITLABELW, WPARAM(Row), 0));
    ASSERT_NE(Edit, nullptr);
    SetWindowTextA(Edit, NewName.c_str());
    SendMessageW(Edit, WM_KEYDOWN, VK_RETURN, 0);
  } else {
    TRenameFForm d(nullptr);
    d.Show();
    Application->ProcessMessages();
    UiDriver::SetValue(d.FileName, NewName);
    UiDriver::Click(d.OKButton);
  }
  Application->ProcessMessages();
}

// The Extract dialog's settings as a first run has them.
inline void ResetExtractSettings(uint8_t Overwrite = 0) {
  Extract1 = Extract2 = Extract3 = Extract4 = Extract5 = "";
  ExtractOverwrite = Overwrite;
  Efolder = 0;
}

// Everything extracted through the Extract dialog into Folder.
inline void ExtractAllTo(TMainForm* F, const std::string& Folder) {
  F->ExtractButtonClick(nullptr);
  Application->ProcessMessages();
  TExtractForm* d = F->ExtractForm;
  ASSERT_TRUE(d && d->Visible());
  UiDriver::Click(d->AllFilesButt);
  UiDriver::SetValue(d->Destination, Folder);
  UiDriver::Click(d->ExtractButt);
  Application->ProcessMessages();
}

class TMainFormFixture : public ::testing::Test {
 protected:
  // A test class that adds its own set-up calls this first and stops when
  // IsSkipped() (no display).
  void SetUp() override {
    if (!UiDriver::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    FDir = TempDir();
    FHost = HostPath(FDir);
    TRegistry().DeleteKey("\\" + DefaultRegistryKey() + "\\TMainForm");
    // Columns another test dragged or widened would be shown again.
    TRegistry().DeleteKey("\\Software\\MORV\\Columns");
    ZipDllFolder = LocalPath(std::string(MORV_BINARY_DIR) + "/app/");
    Form.reset(new TMainForm(Application));
    // A favourites file another test left behind could make opening an
    // archive ask whether to keep its folder.
    OtherFoldersPolicy = 0;
    ExplorerStyle = 1;
    Form->SetExplorerStyle(false);
    BeforeShow();
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    Form.reset();
    // The archive a closed window listed stays in the program's tables: the
    // next test's window would list it again, and offer its installer, as
    // if it had been opened there.
    ClearOpenArchive();
    Application->ProcessMessages();
  }
  // Settings a test class wants in place before the window shows (after its
  // creation, which loads the stored ones).
  virtual void BeforeShow() {}
  void Open(const std::string& Name) {
    ASSERT_TRUE(Form->OpenArchiveFile(Name));
    Form->FillFileList();
  }
  // Favourites, as its toolbar button opens it.
  TFavoriteForm* OpenFavourites() {
    Form->FavoritesButtonClick(nullptr);
    Application->ProcessMessages();
    return Form->FavoriteForm;
  }
  // Favourites' options window, opened by its button in Favourites.
  TFavorOptForm* OpenFavouriteOptions() {
    TFavoriteForm* f = OpenFavourites();
    UiDriver::Click(f->OptionsButt);
    Application->ProcessMessages();
    return f->FavorOptForm;
  }
  std::unique_ptr<TMainForm> Form;
  std::string FDir, FHost;
};

}  // namespace morvtest
