/*
 * Starts a drag of archive entries into the shell. FileListMouseMove may ask once for a zip
 * password, turns off the window's own drop target and calls DragExtractSelected. That extracts
 * the rows to the temp folder, turns the files into a shell data object through
 * BuildDragDataObject, and runs the modal drag loop with an IMyDropSource. DragOutRunning is
 * raised for the whole drag, so mouse moves that arrive during the loop start no second drag.
 */
#include "app/dragout.h"

#include "app/entryextract.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "app/zipaccess.h"
#include "archive/core/readerformats.h"
#include "controls/views/filedrag.h"
#include "framework/core/sysutils.h"

#include <shlobj.h>

uint8_t DragOutRunning = 0;
// Kept across drags; ZipEntrySkipped clears it after a refused or wrong password, so the next drag
// asks again.
std::string ZipPassword;
std::function<HRESULT(IDataObject*, IDropSource*, DWORD, DWORD*)> DoDragDropHandler;

HRESULT STDMETHODCALLTYPE IMyDropSource::QueryInterface(REFIID Riid, void** Object) {
  if (!Object) return E_POINTER;
  if (IsEqualIID(Riid, IID_IUnknown) || IsEqualIID(Riid, IID_IDropSource)) {
    *Object = static_cast<IDropSource*>(this);
    AddRef();
    return S_OK;
  }
  *Object = nullptr;
  return E_NOINTERFACE;
}

// FRefCount starts at 1, so the creator already holds one reference and must Release it; the count
// changes atomically.
ULONG STDMETHODCALLTYPE IMyDropSource::AddRef() { return ULONG(InterlockedIncrement(&FRefCount)); }

ULONG STDMETHODCALLTYPE IMyDropSource::Release() {
  const LONG n = InterlockedDecrement(&FRefCount);
  // The local count is returned because the object may already be deleted.
  if (n == 0) delete this;
  return ULONG(n);
}

HRESULT STDMETHODCALLTYPE IMyDropSource::QueryContinueDrag(BOOL EscapePressed, DWORD KeyState) {
  // Escape cancels the drag; letting go of the left button drops; anything else keeps the drag
  // going.
  if (EscapePressed) return DRAGDROP_S_CANCEL;
  if (!(KeyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE IMyDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

namespace {

std::wstring Wide(const std::string& S) {
  // n counts the terminating null; for "ab" n is 3, and the buffer is cut back to 2 characters. A
  // failed conversion gives n = 0 and an empty result.
  const int n = MultiByteToWideChar(CP_ACP, 0, S.c_str(), -1, nullptr, 0);
  std::wstring w(size_t(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, S.c_str(), -1, w.data(), n);
  w.resize(wcslen(w.c_str()));
  return w;
}

}  // namespace

IDataObject* BuildDragDataObject(HWND Owner, const std::string& Folder, const std::vector<std::string>& Files) {
  if (Files.empty()) return nullptr;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
  IDataObject* data = nullptr;
  LPITEMIDLIST folderId = nullptr;
  // The folder is parsed from the desktop, and each file only by its name within that folder, so
  // every file must lie directly in Folder.
  std::wstring path = Wide(ExcludeTrailingBackslash(Folder));
  IShellFolder* folder = nullptr;
  if (SUCCEEDED(desktop->ParseDisplayName(Owner, nullptr, path.data(), nullptr, &folderId, nullptr)) &&
      SUCCEEDED(desktop->BindToObject(folderId, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)))) {
    std::vector<LPITEMIDLIST> items;
    bool ok = true;
    for (const std::string& f : Files) {
      std::wstring name = Wide(ExtractFileName(f));
      LPITEMIDLIST id = nullptr;
      // One name the shell cannot parse abandons the whole object, and nullptr is returned.
      if (FAILED(folder->ParseDisplayName(Owner, nullptr, name.data(), nullptr, &id, nullptr))) {
        ok = false;
        break;
      }
      items.push_back(id);
    }
    if (ok)
      folder->GetUIObjectOf(Owner, UINT(items.size()), const_cast<LPCITEMIDLIST*>(items.data()), IID_IDataObject,
                            nullptr, reinterpret_cast<void**>(&data));
    // Each ID list, and the folder's, is freed on every path, whether or not GetUIObjectOf
    // succeeded.
    for (LPITEMIDLIST id : items) CoTaskMemFree(id);
    folder->Release();
  }
  if (folderId) CoTaskMemFree(folderId);
  desktop->Release();
  return data;
}

std::vector<std::string> DroppedFileNames(IDataObject* Data) {
  std::vector<std::string> names;
  if (!Data) return names;
  FORMATETC fmt = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (FAILED(Data->GetData(&fmt, &medium))) return names;
  HDROP drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  if (drop) {
    // An index of 0xFFFFFFFF makes DragQueryFileA return the number of files instead of copying
    // one.
    const UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      char name[MAX_PATH * 2] = {};
      // A name longer than the buffer comes back cut short.
      DragQueryFileA(drop, i, name, sizeof name);
      names.push_back(name);
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return names;
}

void TMainForm::FileListMouseMove(TShiftState Shift) {
  // No drag while the tree is being changed, while a drag already runs, without the left button
  // held, or with no archive open.
  if (FChangingTree || DragOutRunning == 1 || !(Shift & ssLeft) || ArchiveName.empty()) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // A single selected folder is not dragged; folder rows within a wider selection are skipped
  // later.
  if (rows.size() == 1 && IsFolderRecord(FileTable[size_t(rows.front())])) return;
  for (int r : rows) {
    const TFile& f = FileTable[size_t(r)];
    // Only the first encrypted file row is looked at; the password is asked for once, and only for
    // archives that are not reader formats.
    if (!f.Encrypted || IsFolderRecord(f)) continue;
    if (ZipPassword.empty() && !IsReaderFormat(ArchiveExt)) {
      AppMessageBox("Because this file has password, before you do first drag to expolrer you have to\r"
                    "enter password which will be used for all drag operations.",
                    mtInformation, mbOK);
      ZipPassword = AskZipExtractPassword(ZipBridge, ShownRowName(f));
    }
    break;
  }
  DragOutRunning = 1;
  // The window must not take its own drop.
  if (FileDrag1) FileDrag1->SetEnableDrop(false);
  // The drag loop is modal, so the drop target is turned back on and the flag cleared only once
  // the drag has ended.
  DragExtractSelected();
  if (FileDrag1) FileDrag1->SetEnableDrop(true);
  DragOutRunning = 0;
  if (FileList->Visible() && FileList->CanFocus()) FileList->SetFocus();
}

void TMainForm::DragExtractSelected() {
  std::vector<std::string> specs, names, realNames, files;
  for (int r : SelectedRows()) {
    const TFile& f = FileTable[size_t(r)];
    if (IsFolderRecord(f) || IsParentRecord(f)) continue;
    specs.push_back(EntrySpec(f));
    names.push_back(f.Name);
    realNames.push_back(f.RealName);
  }
  if (specs.empty()) return;
  const std::string temp = EnsureTempFolder();
  TEntryExtract job;
  job.Specs = specs;
  job.Folder = temp;
  job.FolderNames = false;
  job.Overwrite = !IsReaderFormat(ArchiveExt);
  job.Password = ZipPassword;
  const TCursor cursor = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  // whole is true only when ExtractEntries returns 0.
  const bool whole = ExtractEntries(ZipBridge, job) == 0;
  Screen->SetCursor(cursor);
  // What did come out goes when the archive is closed, also when another
  // entry of the drag failed.
  for (size_t i = 0; i < specs.size(); ++i) {
    const std::string file = ExtractedFile(temp, names[i], realNames[i]);
    RememberTempFile(file);
    if (FileExists(file)) files.push_back(file);
  }
  // Copies left from an earlier drag are not these entries.
  if (!whole) {
    // A single entry is named in the message; several are reported without a name.
    ShowNotExtracted(names.size() == 1 ? ShownEntryName(names.front(), realNames.front()) : TShownName());
    return;
  }
  IDataObject* data = BuildDragDataObject(Handle(), temp, files);
  if (!data) return;
  auto* source = new IMyDropSource;
  // The Shift key's state when the drag starts picks the one effect offered: move when held,
  // otherwise copy.
  const DWORD allowed = (GetKeyState(VK_SHIFT) & 0x8000) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  DWORD effect = 0;
  // The resulting effect is not used; the handler stands in for the OLE loop when set.
  if (DoDragDropHandler) DoDragDropHandler(data, source, allowed, &effect);
  else DoDragDrop(data, source, allowed, &effect);
  // Drops the reference the constructor gave; the data object is released because this caller owns
  // it.
  source->Release();
  data->Release();
}
