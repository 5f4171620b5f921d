/*
 * Wraps a TFileListView and a TDirTreeCombo behind the base types TCustomListView and TCustomEdit,
 * so callers never name the concrete classes. Each function dynamic_casts what it is given; when
 * the control is not of the expected type, it does nothing or returns an empty string, nullptr or
 * false. CreateDiskBrowserTree links the combo to the list, and SetDiskBrowserDirectory keeps the
 * combo's path in step with the list's folder.
 */
#include "app/diskbrowser.h"

#include "controls/views/fileexplorer.h"

// The list starts hidden; the caller decides when it shows.
TCustomListView* CreateDiskBrowser(TComponent* Owner, TWinControl* Parent, const std::string& Name) {
  auto* list = new TFileListView(Owner);
  list->SetName(Name);
  list->SetVisible(false);
  list->SetParent(Parent);
  list->SetAlign(alClient);
  return list;
}

std::string DiskBrowserDirectory(TCustomListView* Browser) {
  auto* list = dynamic_cast<TFileListView*>(Browser);
  return list ? list->Directory() : std::string();
}

void SetDiskBrowserDirectory(TCustomListView* Browser, const std::string& Folder) {
  auto* list = dynamic_cast<TFileListView*>(Browser);
  if (!list) return;
  // SetDirectory may settle on a folder other than Folder, so the combo takes list->Directory()
  // rather than Folder; while the drive list is shown, the combo's path is left as it was.
  list->SetDirectory(Folder);
  // The combo names the folder the browser now shows.
  if (list->DirTree() && !list->ShowsDrives()) list->DirTree()->SetPath(list->Directory());
}

void DiskBrowserOneLevelUp(TCustomListView* Browser) {
  if (auto* list = dynamic_cast<TFileListView*>(Browser)) list->OneLevelUp();
}

void RefreshDiskBrowser(TCustomListView* Browser) {
  if (auto* list = dynamic_cast<TFileListView*>(Browser)) list->UpdateFileList();
}

TCustomEdit* CreateDiskBrowserTree(TComponent* Owner, TWinControl* Parent, TCustomListView* Browser,
                                   const std::string& Name, int Left, int Top) {
  auto* combo = new TDirTreeCombo(Owner);
  combo->SetName(Name);
  combo->SetParent(Parent);
  combo->SetLeft(Left);
  combo->SetTop(Top);
  // When Browser is not a TFileListView, the combo is still made and returned, but nothing links
  // it, and DiskBrowserTreeCombo of that browser stays nullptr.
  if (auto* list = dynamic_cast<TFileListView*>(Browser)) list->SetDirTree(combo);
  return combo;
}

TCustomEdit* DiskBrowserTreeCombo(TCustomListView* Browser) {
  auto* list = dynamic_cast<TFileListView*>(Browser);
  return list ? list->DirTree() : nullptr;
}

TCustomTreeView* DiskBrowserTreeOf(TCustomEdit* Combo) {
  auto* combo = dynamic_cast<TDirTreeCombo*>(Combo);
  return combo ? combo->Tree() : nullptr;
}

bool DiskBrowserTreeDropped(TCustomEdit* Combo) {
  auto* combo = dynamic_cast<TDirTreeCombo*>(Combo);
  return combo && combo->DroppedDown();
}
