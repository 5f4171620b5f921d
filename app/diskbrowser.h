// The main window's disk browser (a file list of the disk) reached without
// the browser's own header, whose button types clash with the toolbar's.
#pragma once
#include <string>

#include "framework/ui/comctrls.h"
#include "framework/ui/stdctrls.h"

// A file browser owned by Owner, placed on Parent to fill it, hidden.
TCustomListView* CreateDiskBrowser(TComponent* Owner, TWinControl* Parent, const std::string& Name);
// Its folder ("Drives" for the drive list); an existing folder is shown.
std::string DiskBrowserDirectory(TCustomListView* Browser);
void SetDiskBrowserDirectory(TCustomListView* Browser, const std::string& Folder);
// The parent folder; the drive list from a drive's root.
void DiskBrowserOneLevelUp(TCustomListView* Browser);
// Lists its folder again, so files made or removed since show as they are.
void RefreshDiskBrowser(TCustomListView* Browser);
// The folder tree combo of the browser, on Parent at Left, Top: it and the
// browser move each other; F4 in either drops its tree, Escape closes it.
TCustomEdit* CreateDiskBrowserTree(TComponent* Owner, TWinControl* Parent, TCustomListView* Browser,
                                   const std::string& Name, int Left, int Top);
// The combo linked to Browser (nullptr when none), its drop-down tree, and
// whether that tree is dropped down.
TCustomEdit* DiskBrowserTreeCombo(TCustomListView* Browser);
TCustomTreeView* DiskBrowserTreeOf(TCustomEdit* Combo);
bool DiskBrowserTreeDropped(TCustomEdit* Combo);
