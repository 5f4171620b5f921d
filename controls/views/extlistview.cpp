/*
 * Implements an extended list view on top of the enhanced list view, together with a per-column
 * image format collection, and registers their properties. Settings such as extended styles, hover
 * time, selection mark, virtual item count and column order are kept in fields, so CreateWnd can
 * reapply them to each new window and DestroyWnd can read them back first. In virtual mode, list
 * notifications are routed to the OnVM* events, which supply cell data and search results. A plain
 * click or move key first clears a small selection row by row (ClearSelectionFirst, Dispatch). The
 * column order and the column widths in display order are written to and read from the registry
 * key of the save settings.
 */
#include "controls/views/extlistview.h"

#include <algorithm>
#include <numeric>

#include "controls/views/viewprops.h"
#include "framework/ui/registry.h"

namespace {

// Entry i is the control's flag for TLVExtendedStyle member i, so the order must match the enum.
// Both converters below rely on its 11 entries.
const DWORD kStyleBits[] = {LVS_EX_GRIDLINES,        LVS_EX_SUBITEMIMAGES,   LVS_EX_CHECKBOXES,
                            LVS_EX_TRACKSELECT,      LVS_EX_HEADERDRAGDROP,  LVS_EX_FULLROWSELECT,
                            LVS_EX_ONECLICKACTIVATE, LVS_EX_TWOCLICKACTIVATE, LVS_EX_FLATSB,
                            LVS_EX_UNDERLINEHOT,     LVS_EX_UNDERLINECOLD};

// True when Order holds each of 0..size-1 exactly once. For example, {2,0,1} passes, while {0,0,1}
// (a duplicate) and {0,3,1} (out of range) fail. An empty vector passes.
bool IsPermutation(const std::vector<int>& Order) {
  std::vector<bool> seen(Order.size(), false);
  for (int v : Order) {
    if (v < 0 || v >= static_cast<int>(Order.size()) || seen[static_cast<size_t>(v)]) return false;
    seen[static_cast<size_t>(v)] = true;
  }
  return true;
}

// Copies Text into a list's text buffer of Size characters, always leaving
// room for the terminating NUL.
template <class Ch>
void CopyCellText(const std::basic_string<Ch>& Text, Ch* Buffer, int Size) {
  // For example, Text "hello" with Size 4 copies 3 characters and puts the NUL at index 3. A null
  // buffer or a Size of zero writes nothing.
  if (!Buffer || Size <= 0) return;
  const size_t n = std::min(Text.size(), static_cast<size_t>(Size - 1));
  std::copy(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(n), Buffer);
  Buffer[n] = 0;
}

}  // namespace

// Bit i of Styles selects kStyleBits[i]. For example, lvxFullRowSelect is member 5, so bit 32
// becomes LVS_EX_FULLROWSELECT. Bits above 10 are ignored.
DWORD ExtendedStylesToWord(TLVExtendedStyles Styles) {
  DWORD w = 0;
  for (int i = 0; i < 11; ++i)
    if (Styles & (1u << i)) w |= kStyleBits[i];
  return w;
}

// Performs the inverse of ExtendedStylesToWord. Control flags without a table entry are dropped.
TLVExtendedStyles WordToExtendedStyles(DWORD Word) {
  TLVExtendedStyles s = 0;
  for (int i = 0; i < 11; ++i)
    if (Word & kStyleBits[i]) s |= 1u << i;
  return s;
}

// Reads the fixed file version of the DLL. MS holds major<<16|minor and LS holds
// release<<16|build, so shifting MS up 32 bits gives the same packing as MakeComCtlVersion. Any
// failure yields 0, which compares below every real version.
uint64_t ComCtlVersion() {
  DWORD dummy = 0;
  DWORD size = GetFileVersionInfoSizeA("COMCTL32.DLL", &dummy);
  if (size == 0) return 0;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoA("COMCTL32.DLL", 0, size, data.data())) return 0;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &len) || !info) return 0;
  return (static_cast<uint64_t>(info->dwFileVersionMS) << 32) | info->dwFileVersionLS;
}

// ---- column formats --------------------------------------------------------

int TExtListColumn::Index() const { return FOwner->IndexOf(this); }

// An unchanged value returns early, so no header update is sent.
void TExtListColumn::SetImageIndex(int Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  Changed();
}

void TExtListColumn::SetImageAlignment(TColumnImageAlign Value) {
  if (Value == FImageAlignment) return;
  FImageAlignment = Value;
  Changed();
}

// Goes through the collection, which refreshes only this column's header image when a list view is
// attached.
void TExtListColumn::Changed() { FOwner->Update(this); }

// Copies the image settings only from another column format and refreshes once. Any other source
// goes to the base Assign.
void TExtListColumn::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TExtListColumn*>(Source)) {
    FImageIndex = s->FImageIndex;
    FImageAlignment = s->FImageAlignment;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// Each item is owned by FItems and points back to this collection. All images are refreshed
// because indexes may now match more list columns.
TExtListColumn* TExtListColumns::Add() {
  FItems.push_back(std::make_unique<TExtListColumn>(this));
  Update(nullptr);
  return FItems.back().get();
}

void TExtListColumns::Clear() {
  FItems.clear();
  Update(nullptr);
}

// Uses a linear scan by pointer and returns -1 when Item is absent. UpdateColumnImage rejects -1.
int TExtListColumns::IndexOf(const TExtListColumn* Item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return static_cast<int>(i);
  return -1;
}

// Rebuilds the items as new objects owned by this collection rather than sharing the source's. The
// header is refreshed a single time after all items are copied.
void TExtListColumns::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TExtListColumns*>(Source)) {
    FItems.clear();
    for (int i = 0; i < s->Count(); ++i) {
      FItems.push_back(std::make_unique<TExtListColumn>(this));
      FItems.back()->Assign(s->Items(i));
    }
    Update(nullptr);
    return;
  }
  TPersistent::Assign(Source);
}

// Does nothing without an owning list view, for example a collection not yet attached.
void TExtListColumns::Update(TExtListColumn* Item) {
  if (!FListView) return;
  if (Item)
    FListView->UpdateColumnImage(Item->Index());
  else
    FListView->UpdateColumnImages();
}

// The base copies its own fields. SaveColumnOrder is copied only when Source is also a
// TExtLVSaveSettings.
void TExtLVSaveSettings::Assign(TPersistent* Source) {
  TEnhLVSaveSettings::Assign(Source);
  if (auto* s = dynamic_cast<TExtLVSaveSettings*>(Source)) SaveColumnOrder = s->SaveColumnOrder;
}

// ---- TCustomExtListView ----------------------------------------------------

TCustomExtListView::TCustomExtListView(TComponent* AOwner)
    : TCustomEnhListView(AOwner, std::make_unique<TExtLVSaveSettings>()),
      FColumnsFormat(std::make_unique<TExtListColumns>(this)) {
  // Any change in the registered image list reapplies every column image to the header.
  FImageChangeLink.OnChange = [this](TObject*) { UpdateColumnImages(); };
}

// Undoes the RegisterChanges made in SetSmallImages, so the image list keeps no link to this
// object.
TCustomExtListView::~TCustomExtListView() {
  if (HandleAllocated()) DestroyHandle();
  if (SmallImages()) SmallImages()->UnRegisterChanges(&FImageChangeLink);
}

std::string TCustomExtListView::GetVersion() { return "TExtListView v3.55"; }

// A handle is forced here because UpdateColumnImages returns at once without one, and the streamed
// column images are to show.
void TCustomExtListView::Loaded() {
  TCustomEnhListView::Loaded();
  HandleNeeded();
  UpdateColumnImages();
}

void TCustomExtListView::CreateParams(TCreateParams& Params) {
  TCustomEnhListView::CreateParams(Params);
  // LVS_OWNERDATA can only be given at creation, so switching virtual mode needs a new window.
  if (FVirtualMode) Params.Style |= LVS_OWNERDATA;
}

// Reapplies the state kept in fields while no window existed. The virtual count is sent only when
// it is positive. The saved order is sent only when it has exactly one entry per column, because
// an order of a different length would not match the header.
void TCustomExtListView::CreateWnd() {
  TCustomEnhListView::CreateWnd();
  SendMessageW(FHandle, LVM_SETSELECTIONMARK, 0, FSelectionMark);
  SendMessageW(FHandle, LVM_SETHOVERTIME, 0, static_cast<LPARAM>(static_cast<DWORD>(FHoverTime)));
  SendMessageW(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ExtendedStylesToWord(FExtendedStyles)));
  if (FVirtualMode && FItemCount >= 1) SetItemCountEx(FItemCount, FItemCountFlags);
  if (!FSavedOrder.empty() && static_cast<int>(FSavedOrder.size()) == Columns()->Count()) {
    SendMessageW(FHandle, LVM_SETCOLUMNORDERARRAY, FSavedOrder.size(), reinterpret_cast<LPARAM>(FSavedOrder.data()));
    Invalidate();
  }
}

// Reads back what the user may have changed in the window before it goes away.
void TCustomExtListView::DestroyWnd() {
  if (FHandle) {
    // Keep what the user changed for the next window.
    if (Columns()->Count() > 0) {
      // The vector itself is discarded. GetColumnOrder is called for its side effect of copying
      // the window's order into FSavedOrder, which CreateWnd then reapplies.
      std::vector<int> order(static_cast<size_t>(Columns()->Count()));
      GetColumnOrder(Columns()->Count(), order);
    }
    FExtendedStyles = WordToExtendedStyles(static_cast<DWORD>(SendMessageW(FHandle, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)));
  }
  TCustomEnhListView::DestroyWnd();
}

// Returns -1 without a handle. Otherwise the control returns the next matching row after
// StartIndex, or -1. The dirs table is indexed by TLVNextItemDirection and must follow its order.
// Each requested state adds its LVNI flag, so only rows in all those states match.
int TCustomExtListView::GetNextItemIndex(int StartIndex, TLVNextItemDirection Direction, TLVItemStates States) {
  if (!HandleAllocated()) return -1;
  static const UINT dirs[] = {LVNI_TOLEFT, LVNI_TORIGHT, LVNI_ABOVE, LVNI_BELOW, LVNI_ALL};
  UINT flags = dirs[Direction];
  if (States & LVISBit(lvisCut)) flags |= LVNI_CUT;
  if (States & LVISBit(lvisDropHighlighted)) flags |= LVNI_DROPHILITED;
  if (States & LVISBit(lvisFocused)) flags |= LVNI_FOCUSED;
  if (States & LVISBit(lvisSelected)) flags |= LVNI_SELECTED;
  return static_cast<int>(SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(StartIndex), MAKELPARAM(flags, 0)));
}

// stateMask names the states to change. With Setting true they are set, and with false they are
// cleared, while states outside the mask stay as they are.
void TCustomExtListView::SetItemStateByIndex(int Index, TLVItemStates States, bool Setting) {
  if (!HandleAllocated()) return;
  UINT mask = 0;
  if (States & LVISBit(lvisCut)) mask |= LVIS_CUT;
  if (States & LVISBit(lvisDropHighlighted)) mask |= LVIS_DROPHILITED;
  if (States & LVISBit(lvisFocused)) mask |= LVIS_FOCUSED;
  if (States & LVISBit(lvisSelected)) mask |= LVIS_SELECTED;
  LVITEMW item{};
  item.stateMask = mask;
  item.state = Setting ? mask : 0;
  SendMessageW(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
}

// Stores the count and flags so CreateWnd can reapply them to a later window, even when no handle
// exists yet.
void TCustomExtListView::SetItemCountEx(int Count, TLVItemCountFlags Flags) {
  FItemCount = Count;
  FItemCountFlags = Flags;
  if (FVirtualMode) Items()->SetCount(Count);
  if (HandleAllocated()) SendMessageW(FHandle, LVM_SETITEMCOUNT, static_cast<WPARAM>(Count), Flags);
}

// Skipped when the header is drawn by a handler or carries sort arrows, since DrawHeaderItem then
// paints the images itself.
void TCustomExtListView::UpdateColumnImages() {
  if (OnDrawHeader() || ShowSortArrows() || !HandleAllocated()) return;
  for (int i = 0; i < Columns()->Count(); ++i) UpdateColumnImage(i);
}

// Index must be valid in both the format collection and the list columns, and an image list with
// at least one image is needed.
void TCustomExtListView::UpdateColumnImage(int Index) {
  if (OnDrawHeader() || ShowSortArrows() || !HandleAllocated()) return;
  if (Index < 0 || Index >= FColumnsFormat->Count() || Index >= Columns()->Count()) return;
  if (!SmallImages() || SmallImages()->Count() < 1) return;
  LVCOLUMNW col{};
  col.mask = LVCF_FMT;
  // Reads the current format first, so that bits other than the image and justification bits
  // survive.
  SendMessageW(FHandle, LVM_GETCOLUMNW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&col));
  TExtListColumn* f = FColumnsFormat->Items(Index);
  // An ImageIndex of -1 removes the image and its right-side placement, and only the format is
  // written.
  if (f->ImageIndex() == -1) {
    col.mask = LVCF_FMT;
    col.fmt &= ~(LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT);
  } else {
    col.iImage = f->ImageIndex();
    col.mask = LVCF_FMT | LVCF_IMAGE;
    col.fmt |= LVCFMT_IMAGE;
    if (f->ImageAlignment() == ciaRightOfText) col.fmt |= LVCFMT_BITMAP_ON_RIGHT;
  }
  // Justification is rebuilt from the list column's Alignment, because the read format may hold
  // stale justification bits. Left is the default of zero.
  col.fmt &= ~LVCFMT_JUSTIFYMASK;
  TAlignment a = Columns()->Items(Index)->Alignment();
  if (a == taRightJustify) col.fmt |= LVCFMT_RIGHT;
  if (a == taCenter) col.fmt |= LVCFMT_CENTER;
  // Setting the column's format rewrites the header item's; a sort mark the
  // header shows of its own is kept.
  const HWND header = reinterpret_cast<HWND>(SendMessageW(FHandle, LVM_GETHEADER, 0, 0));
  HDITEMW item{};
  item.mask = HDI_FORMAT;
  const bool marked = header && SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(Index),
                                             reinterpret_cast<LPARAM>(&item)) &&
                      (item.fmt & (HDF_SORTUP | HDF_SORTDOWN));
  // When HDM_GETITEMW failed, item.fmt stays zero, so mark is 0 and marked is false.
  const int mark = item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
  SendMessageW(FHandle, LVM_SETCOLUMNW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&col));
  // The mark is written back only when the column update changed it. For example, HDF_SORTUP
  // cleared by LVM_SETCOLUMNW is set again.
  if (marked && SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item)) &&
      (item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) != mark) {
    item.fmt = (item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN)) | mark;
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
  }
}

// With a handle, the window's order is queried and cached into FSavedOrder. Without one, the
// cached order is returned, padded with identity. For example, saved {1,0} with Count 3 gives
// {1,0,2}. Returns false for a non-positive Count, or when nothing is cached and no window exists.
bool TCustomExtListView::GetColumnOrder(int Count, std::vector<int>& Order) {
  if (Count <= 0) return false;
  Order.resize(static_cast<size_t>(Count));
  if (HandleAllocated()) {
    bool ok = SendMessageW(FHandle, LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(Count),
                           reinterpret_cast<LPARAM>(Order.data())) != 0;
    FSavedOrder = Order;
    return ok;
  }
  if (FSavedOrder.empty()) return false;
  for (int i = 0; i < Count; ++i) Order[static_cast<size_t>(i)] = i < static_cast<int>(FSavedOrder.size()) ? FSavedOrder[static_cast<size_t>(i)] : i;
  return true;
}

// Only the first Count entries are kept. A Count larger than Order, or a negative one, is ignored
// entirely. The cache lets CreateWnd apply the order once a window exists.
void TCustomExtListView::SetColumnOrder(int Count, const std::vector<int>& Order) {
  if (Count < 0 || Count > static_cast<int>(Order.size())) return;
  FSavedOrder.assign(Order.begin(), Order.begin() + Count);
  if (HandleAllocated()) {
    SendMessageW(FHandle, LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(Count),
                 reinterpret_cast<LPARAM>(FSavedOrder.data()));
    Invalidate();
  }
}

// Returns the display position of column Index. For example, with order {2,0,1}, column 0 is at
// position 1. An index not found, or Index >= n, gives 0. Without any order, Index is returned
// unchanged.
int TCustomExtListView::ActualColumnIndex(int Index) {
  const int n = Columns()->Count();
  if (Index >= n) return 0;
  std::vector<int> order;
  if (!GetColumnOrder(n, order)) return Index;
  for (int i = 0; i < n; ++i)
    if (order[static_cast<size_t>(i)] == Index) return i;
  return 0;
}

// Returns the column shown at display position Index. A handle is made first, so the live order
// from the window is used.
TListColumn* TCustomExtListView::GetActualColumn(int Index) {
  const int n = Columns()->Count();
  if (Index < 0 || Index >= n) return nullptr;
  HandleNeeded();
  std::vector<int> order;
  if (!GetColumnOrder(n, order)) return Columns()->Items(Index);
  int c = order[static_cast<size_t>(Index)];
  return c >= 0 && c < n ? Columns()->Items(c) : nullptr;
}

// Returns the text shown at display position SubItem+1 of row Index. For virtual lists and
// out-of-range rows it returns an empty string.
std::string TCustomExtListView::GetSubItemText(int Index, int SubItem) {
  if (OwnerData() || Index < 0 || Index >= Items()->Count()) return {};
  TListItem* item = Items()->Item(Index);
  const int n = Columns()->Count();
  // The order is used only when the position SubItem+1 exists among the columns.
  if (n >= SubItem + 2) {
    std::vector<int> order;
    if (!GetColumnOrder(n, order)) {
      order.resize(static_cast<size_t>(n));
      std::iota(order.begin(), order.end(), 0);
    }
    // The order maps a position to a column. Column 0 is the caption, and column c is sub-item
    // c-1. For example, with order {2,0,1} and SubItem 0, order[1] is 0, so the caption is
    // returned.
    int c = order[static_cast<size_t>(SubItem + 1)];
    if (c == 0) return item->Caption();
    return c - 1 < item->SubItems()->Count() ? item->SubItems()->Strings(c - 1) : std::string();
  }
  // With fewer columns, SubItem is read directly as a sub-item index.
  return SubItem >= 0 && SubItem < item->SubItems()->Count() ? item->SubItems()->Strings(SubItem) : std::string();
}

// Refreshes the cache from the window when one exists, so changes made through the control itself
// are seen.
TLVExtendedStyles TCustomExtListView::ExtendedStyles() {
  if (HandleAllocated())
    FExtendedStyles =
        WordToExtendedStyles(static_cast<DWORD>(SendMessageW(FHandle, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)));
  return FExtendedStyles;
}

void TCustomExtListView::SetExtendedStyles(TLVExtendedStyles Value) {
  // Underline-cold needs one-click activation, and underline-hot needs one-click or two-click
  // activation. The missing mode is added. For example, {lvxUnderlineHot} alone becomes
  // {lvxUnderlineHot, lvxOneClickActivate}.
  if ((Value & LVXBit(lvxUnderlineCold)) && !(Value & LVXBit(lvxOneClickActivate))) Value |= LVXBit(lvxOneClickActivate);
  if ((Value & LVXBit(lvxUnderlineHot)) && !(Value & (LVXBit(lvxOneClickActivate) | LVXBit(lvxTwoClickActivate))))
    Value |= LVXBit(lvxOneClickActivate);
  // A change to lvxSubItemImages recreates the window. FExtendedStyles is assigned first so that
  // the CreateWnd of the new window sends the new value.
  const bool recreate = ((Value ^ FExtendedStyles) & LVXBit(lvxSubItemImages)) && HandleAllocated();
  FExtendedStyles = Value;
  if (recreate) RecreateWnd();
  if (HandleAllocated())
    SendMessageW(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ExtendedStylesToWord(Value)));
}

// FVirtualMode is set before SetOwnerData, so CreateParams adds LVS_OWNERDATA. A window that
// existed before is made again at once.
void TCustomExtListView::SetVirtualMode(bool Value) {
  if (Value == FVirtualMode) return;
  const bool had = HandleAllocated();
  FVirtualMode = Value;
  SetOwnerData(Value);
  if (had) HandleNeeded();
}

// Reads the live value when a window exists and caches it for use without one.
int TCustomExtListView::HoverTime() {
  if (HandleAllocated()) FHoverTime = static_cast<int>(SendMessageW(FHandle, LVM_GETHOVERTIME, 0, 0));
  return FHoverTime;
}

void TCustomExtListView::SetHoverTime(int Value) {
  FHoverTime = Value;
  if (HandleAllocated()) SendMessageW(FHandle, LVM_SETHOVERTIME, 0, static_cast<LPARAM>(static_cast<DWORD>(Value)));
}

void TCustomExtListView::SetSelectionMark(int Value) {
  FSelectionMark = Value;
  if (HandleAllocated()) SendMessageW(FHandle, LVM_SETSELECTIONMARK, 0, Value);
}

// Checked only at run time, not while designing. An unreadable version counts as 0 and therefore
// also throws.
void TCustomExtListView::SetRequireComCtlUpdate(bool Value) {
  FRequireComCtlUpdate = Value;
  if (Value && !Designing() && ComCtlVersion() < MakeComCtlVersion(4, 70, 0, 0))
    throw EELVOldComCtl("COMCTL32.DLL is older than required version");
}

// Moves the change link from the old image list to the new one, then decides again whether the
// header is drawn by the owner.
void TCustomExtListView::SetSmallImages(TCustomImageList* Value) {
  if (SmallImages()) SmallImages()->UnRegisterChanges(&FImageChangeLink);
  TCustomEnhListView::SetSmallImages(Value);
  if (Value) Value->RegisterChanges(&FImageChangeLink);
  SetHeaderOwnerDraw(HeaderOwnerDrawWanted());
}

// Images are reapplied because UpdateColumnImages is a no-op while arrows show. Turning arrows off
// therefore restores the column images.
void TCustomExtListView::SetShowSortArrows(bool Value) {
  TCustomEnhListView::SetShowSortArrows(Value);
  UpdateColumnImages();
}

// ---- notifications ---------------------------------------------------------

bool TCustomExtListView::DoMarqueeBegin() {
  // Defaults to allowing the marquee. A handler may veto it through canBegin.
  bool canBegin = true;
  if (OnMarqueeBegin) OnMarqueeBegin(this, canBegin);
  return canBegin;
}

void TCustomExtListView::DoItemActivate() {
  if (OnItemActivate) OnItemActivate(this);
}

bool TCustomExtListView::DoHotTrack(int& ItemIndex, int SubItemIndex, TPoint Location) {
  // Defaults to allowing selection. A handler may veto it or change ItemIndex.
  bool allow = true;
  if (OnHotTrack) OnHotTrack(this, ItemIndex, SubItemIndex, Location, allow);
  return allow;
}

void TCustomExtListView::DoVMGetItemInfo(LVITEMW& Item) {
  // Rows of -1 and a missing handler leave the request untouched.
  if (Item.iItem == -1 || !OnVMGetItemInfo) return;
  std::string text;
  UINT state = Item.state, stateMask = Item.stateMask;
  // Only the low five LVIF bits are passed on, one for each TLVVMMaskItem member.
  TLVVMMaskItems mask = static_cast<TLVVMMaskItems>(Item.mask & 0x1F);
  int image = Item.iImage, indent = Item.iIndent;
  LPARAM param = Item.lParam;
  OnVMGetItemInfo(this, Item.iItem, Item.iSubItem, mask, image, param, state, stateMask, indent, text);
  Item.iImage = image;
  Item.lParam = param;
  Item.iIndent = indent;
  // Text is copied only when the control asked for it, truncated to cchTextMax including the NUL.
  if (Item.mask & LVIF_TEXT) CopyCellText(Utf8Texts ? WidenUtf8(text) : Widen(text), Item.pszText, Item.cchTextMax);
  Item.state = state;
  Item.stateMask = stateMask;
  // The mask the handler returns replaces the request's mask, so the handler can report which
  // fields it filled.
  Item.mask = mask;
}

void TCustomExtListView::DoVMCacheHint(NMLVCACHEHINT& HintInfo) {
  if (OnVMCacheHint) OnVMCacheHint(this, HintInfo);
}

int TCustomExtListView::DoVMFindItem(NMLVFINDITEMW& FindInfo) {
  // -1 means no match unless the handler sets found.
  int found = -1;
  if (OnVMFindItem) OnVMFindItem(this, FindInfo, found);
  return found;
}

void TCustomExtListView::DoVMStateChanged(NMLVODSTATECHANGE& StateInfo) {
  if (OnVMStateChanged) OnVMStateChanged(this, StateInfo);
}

bool TCustomExtListView::ClearSelectionFirst(const TMessage& Message, int& Row) {
  // Row is -1 on every path that returns before a hit test.
  Row = -1;
  if (!FVirtualMode || !HandleAllocated()) return false;
  const UINT msg = Message.Msg;
  if (msg == WM_KEYDOWN) {
    switch (Message.WParam) {
      case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
        break;
      default:
        return false;
    }
    // A negative GetKeyState means the key is down. Shift or Ctrl extends the selection, so
    // nothing is cleared.
    if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0) return false;
  } else if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONUP) {
    if (Message.WParam & (MK_SHIFT | MK_CONTROL)) return false;
    LVHITTESTINFO hit{};
    // The coordinates are cast to short so that negative client coordinates keep their sign.
    hit.pt = POINT{short(LOWORD(Message.LParam)), short(HIWORD(Message.LParam))};
    Row = static_cast<int>(SendMessageW(FHandle, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    const bool selected =
        Row >= 0 && (SendMessageW(FHandle, LVM_GETITEMSTATE, WPARAM(Row), LVIS_SELECTED) & LVIS_SELECTED);
    // A press on a selected row may start dragging the whole selection; the
    // list settles it on the release.
    if (msg != WM_LBUTTONUP && selected) return false;
    // A release on an unselected row has nothing left to settle.
    if (msg == WM_LBUTTONUP && !selected) return false;
  } else {
    return false;
  }
  // A large selection is cleared as fast by the list itself.
  const LRESULT count = SendMessageW(FHandle, LVM_GETSELECTEDCOUNT, 0, 0);
  // No rows are cleared here when none are selected, or when more than 64 are.
  if (count <= 0 || count > 64) return false;
  LVITEMW clear{};
  clear.stateMask = LVIS_SELECTED;
  // Walks the selected rows in order, starting from -1. The loop ends when LVM_GETNEXTITEM returns
  // -1.
  for (int i = int(SendMessageW(FHandle, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); i >= 0;
       i = int(SendMessageW(FHandle, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED)))
    SendMessageW(FHandle, LVM_SETITEMSTATE, WPARAM(i), reinterpret_cast<LPARAM>(&clear));
  return true;
}

// The clearing must run before the base handling, so that the list selects one row into an empty
// selection.
void TCustomExtListView::Dispatch(TMessage& Message) {
  int row = -1;
  const bool cleared = ClearSelectionFirst(Message, row);
  TCustomEnhListView::Dispatch(Message);
  // When the list has selected a row, nothing more is done.
  if (!cleared || !HandleAllocated() || SendMessageW(FHandle, LVM_GETSELECTEDCOUNT, 0, 0) > 0) return;
  // Where the list moved nothing (a key at the last row, a release after a
  // drag), the row the user is on keeps the selection.
  if (Message.Msg == WM_KEYDOWN) row = int(SendMessageW(FHandle, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
  // A mouse message keeps the hit-test row. Below zero (outside every row), the selection stays
  // empty.
  if (row < 0) return;
  LVITEMW select{};
  select.stateMask = select.state = LVIS_SELECTED;
  SendMessageW(FHandle, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&select));
}

void TCustomExtListView::CNNotify(TMessage& Message) {
  auto* h = reinterpret_cast<NMHDR*>(Message.LParam);
  Message.Result = 0;
  // Result 0 is the default reply to each notification handled here.
  switch (h->code) {
    case LVN_MARQUEEBEGIN:
      // A non-zero result prevents the marquee.
      Message.Result = DoMarqueeBegin() ? 0 : 1;
      return;
    case LVN_ITEMACTIVATE:
      DoItemActivate();
      return;
    case LVN_HOTTRACK: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
      // A non-zero result refuses the hot-track selection.
      Message.Result = DoHotTrack(nm->iItem, nm->iSubItem, nm->ptAction) ? 0 : 1;
      return;
    }
    case LVN_GETDISPINFOW:
      // When virtual mode is off, the notification falls through to the base handler.
      if (!FVirtualMode) break;
      DoVMGetItemInfo(reinterpret_cast<NMLVDISPINFOW*>(h)->item);
      return;
    case LVN_GETDISPINFOA:
      if (!FVirtualMode) break;
      {
        LVITEMA& a = reinterpret_cast<NMLVDISPINFOA*>(h)->item;
        if (a.iItem == -1 || !OnVMGetItemInfo) return;
        std::string text;
        TLVVMMaskItems mask = static_cast<TLVVMMaskItems>(a.mask & 0x1F);
        // The ANSI item's fields are passed to the handler by reference directly, unlike the wide
        // path, which copies them through locals.
        OnVMGetItemInfo(this, a.iItem, a.iSubItem, mask, a.iImage, a.lParam, a.state, a.stateMask, a.iIndent, text);
        // With UTF-8 texts, the text is converted to the ANSI code page, because this buffer holds
        // ANSI characters.
        if (a.mask & LVIF_TEXT) CopyCellText(Utf8Texts ? Utf8ToAnsi(text) : text, a.pszText, a.cchTextMax);
        a.mask = mask;
      }
      return;
    case LVN_ODCACHEHINT:
      DoVMCacheHint(*reinterpret_cast<NMLVCACHEHINT*>(h));
      return;
    case LVN_ODFINDITEMW:
      Message.Result = DoVMFindItem(*reinterpret_cast<NMLVFINDITEMW*>(h));
      return;
    case LVN_ODFINDITEMA:
      // ANSI find requests always report no match.
      Message.Result = -1;
      return;
    case LVN_ODSTATECHANGED:
      DoVMStateChanged(*reinterpret_cast<NMLVODSTATECHANGE*>(h));
      return;
    default:
      break;
  }
  // Reached only by notifications not handled above, including display-info requests outside
  // virtual mode.
  TCustomEnhListView::CNNotify(Message);
}

void TCustomExtListView::Edit(const LVITEMW& Item) {
  // The base Edit handles non-UTF-8 mode, lists that are not owner-data, and cancelled edits with
  // a null text.
  if (!Utf8Texts || !OwnerData() || !Item.pszText) {
    TCustomEnhListView::Edit(Item);
    return;
  }
  // The edited text goes on as shown: its ANSI form would lose, or change,
  // the characters the code page lacks, which the user never touched.
  std::string s = NarrowUtf8(Item.pszText);
  // The base Edit is not called on this path, so OnDataEdited is the only handler that receives
  // the UTF-8 text.
  if (OnDataEdited) OnDataEdited(this, Item.iItem, s);
}

void TCustomExtListView::WMNotify(TMessage& Message) {
  auto* h = reinterpret_cast<NMHDR*>(Message.LParam);
  // When a header divider starts to be dragged, that column's image format is reapplied first.
  if (h->code == HDN_BEGINTRACKW || h->code == HDN_BEGINTRACKA)
    UpdateColumnImage(reinterpret_cast<NMHEADERW*>(h)->iItem);
  TCustomEnhListView::WMNotify(Message);
}

// ---- drawing ---------------------------------------------------------------

void TCustomExtListView::DoDrawItem(TCanvas*& ACanvas, int Index, TRect Rect, TOwnerDrawState State,
                                    bool& DefaultDrawing, bool& FullRowSelect) {
  // FullRowSelect is taken from the cached styles, which the handler and the base class may then
  // still change.
  FullRowSelect = (FExtendedStyles & LVXBit(lvxFullRowSelect)) != 0;
  TCustomEnhListView::DoDrawItem(ACanvas, Index, Rect, State, DefaultDrawing, FullRowSelect);
}

// Outside virtual mode the base class draws the row. In virtual mode each cell is drawn through
// DefaultDrawSubItem.
void TCustomExtListView::DefaultDrawItem(int Index, TRect Rect, TOwnerDrawState State, bool FullRowSelect) {
  if (!FVirtualMode) {
    TCustomEnhListView::DefaultDrawItem(Index, Rect, State, FullRowSelect);
    return;
  }
  const int n = Columns()->Count();
  if (n == 0) return;
  TCanvas* c = DrawCanvas();
  const bool focused = Focused();
  // A selected row uses the highlight colours when the list has focus. Without focus, it uses
  // button colours unless HideSelection is set, in which case it keeps the canvas colours.
  if (State & ODS_SELECTED) {
    if (focused) {
      c->Brush()->SetColor(clHighlight);
      c->Font()->SetColor(clHighlightText);
    } else if (!HideSelection()) {
      c->Brush()->SetColor(clBtnFace);
      c->Font()->SetColor(clBtnText);
    }
  }
  TRect cell = Rect;
  // The caption cell ends 2 pixels before the first column's width. For example, with left 0 and
  // width 100, it ends at 98.
  cell.right = Rect.left + Columns()->Items(0)->Width() - 2;
  DefaultDrawSubItem(Index, -1, cell, State);
  for (int i = 1; i < n; ++i) {
    // Without full-row selection, only the caption cell keeps the selection colours.
    if (!FullRowSelect) {
      c->Brush()->SetColor(clWindow);
      c->Font()->SetColor(clWindowText);
    }
    const int w = Columns()->Items(i)->Width();
    TRect next = cell;
    next.left = cell.right + LVCellMarginX;
    // Both branches end the cell at cell.right + w. For example, after 98 a column of width 80
    // spans 98+LVCellMarginX to 178.
    next.right = Columns()->Items(i)->Alignment() == taLeftJustify ? cell.right + w : next.left + w - LVCellMarginX;
    cell = next;
    DefaultDrawSubItem(Index, i - 1, cell, State);
  }
}

// Outside virtual mode the base class draws the cell. In virtual mode the cell is drawn through
// DoDrawSubItem.
void TCustomExtListView::DefaultDrawSubItem(int Index, int SubItem, TRect Rect, TOwnerDrawState State) {
  if (!FVirtualMode) {
    TCustomEnhListView::DefaultDrawSubItem(Index, SubItem, Rect, State);
    return;
  }
  HDC dc = DrawCanvas()->Handle();
  // Saves the device context so that changes made by the sub-item handler do not carry into the
  // next cell.
  int saved = SaveDC(dc);
  if (Designing()) {
    // At design time there is no data, so only the caption cell shows a placeholder text.
    if (SubItem < 0) DrawCanvas()->DrawText("Virtual mode", Rect, DT_SINGLELINE | DT_VCENTER);
  } else {
    DoDrawSubItem(Index, SubItem, Rect, State);
  }
  RestoreDC(dc, saved);
}

void TCustomExtListView::DrawHeaderItem(TCanvas* Canvas, int Index, TRect Rect, bool Selected) {
  THeaderCellParts parts;
  // Image parts are filled only for columns that have a format entry. Others are drawn without an
  // image.
  if (Index >= 0 && Index < FColumnsFormat->Count()) {
    parts.Images = SmallImages();
    parts.ImageIndex = FColumnsFormat->Items(Index)->ImageIndex();
    parts.ImageLeftOfText = FColumnsFormat->Items(Index)->ImageAlignment() == ciaLeftOfText;
  }
  // The arrow is drawn only on the current sort column, and only when sorting can happen, either
  // automatically or through OnSortItems.
  if (ShowSortArrows() && Index == FCurrentSortColumn && (AutoColumnSort() != acsNoSort || OnSortItems))
    parts.Arrow = FCurrentSortAscending ? SortUpBitmap() : SortDownBitmap();
  PaintHeaderCell(Canvas, Index, Rect, Selected, parts);
}

// ---- saved settings --------------------------------------------------------

bool TCustomExtListView::StoreSettings() {
  // Returns false without a registry key and true otherwise, even when there are no columns to
  // write.
  if (!HasRegistryKey()) return false;
  TExtLVSaveSettings* s = SaveSettings();
  const int n = Columns()->Count();
  if (!s->SaveColumnOrder && !s->SaveColumnSizes) {
    if (s->SaveCurrentSort) StoreCurrentSort();
    return true;
  }
  if (n > 0) {
    if (s->SaveColumnOrder) {
      std::vector<int> order;
      if (GetColumnOrder(n, order)) {
        std::string v;
        // The order is written comma-separated by display position. For example, {2,0,1} is
        // written as "2,0,1".
        for (int i = 0; i < n; ++i) v += (i ? "," : "") + IntToStr(order[static_cast<size_t>(i)]);
        TRegIniFile reg(s->RegistryKey);
        reg.WriteString("Columns", "Order", v);
      }
    }
    if (s->SaveColumnSizes) {
      std::vector<int> widths;
      for (int i = 0; i < n; ++i) {
        // Widths are stored in display order, using the column shown at each position.
        TListColumn* c = GetActualColumn(i);
        widths.push_back(c ? c->Width() : 0);
      }
      StoreColumnSizes(widths);
    }
    if (s->SaveCurrentSort) StoreCurrentSort();
  }
  return true;
}

bool TCustomExtListView::LoadSettings() {
  if (!HasRegistryKey()) return false;
  TExtLVSaveSettings* s = SaveSettings();
  const int n = Columns()->Count();
  // Column settings apply only when there are columns, but the sort is read in either case.
  if ((s->SaveColumnOrder || s->SaveColumnSizes) && n > 0) {
    if (s->SaveColumnOrder) {
      std::vector<int> order(static_cast<size_t>(n));
      std::iota(order.begin(), order.end(), 0);
      std::string v;
      {
        TRegIniFile reg(s->RegistryKey);
        v = reg.ReadString("Columns", "Order", "");
      }
      // A damaged or incomplete order is ignored; the columns stay as they are.
      if (v.empty() || (LVParseIntList(v, n, order) && IsPermutation(order))) SetColumnOrder(n, order);
    }
    if (s->SaveColumnSizes) {
      std::vector<int> widths;
      std::vector<TListColumn*> cols;
      for (int i = 0; i < n; ++i) {
        // Columns are gathered in display order, matching the order StoreSettings used when
        // writing the widths.
        cols.push_back(GetActualColumn(i));
        widths.push_back(cols.back() ? cols.back()->Width() : 0);
      }
      // The current widths are passed in, presumably as defaults. New widths are set only when
      // reading succeeds.
      if (ReadColumnSizes(widths))
        for (int i = 0; i < n; ++i)
          if (cols[static_cast<size_t>(i)]) cols[static_cast<size_t>(i)]->SetWidth(widths[static_cast<size_t>(i)]);
    }
  }
  if (s->SaveCurrentSort) {
    bool ascending;
    int col;
    ReadCurrentSort(ascending, col);
    // The stored column is clamped into the column range. With no columns, -1 is then raised to 0.
    if (col >= n) col = n - 1;
    if (col < 0) col = 0;
    // BeginUpdate and EndUpdate group the sort changes and the resort into one repaint.
    BeginUpdate();
    SetCurrentSortAscending(ascending);
    SetCurrentSortColumn(col);
    Resort();
    EndUpdate();
  }
  return true;
}

void TCustomExtListView::SaveSettingsIfAuto() {
  // Nothing is saved while the component is loading or being designed.
  if (SaveSettings()->AutoSave && !(FComponentState & (csLoading | csDesigning))) StoreSettings();
}

void TCustomExtListView::LoadSettingsIfAuto() {
  if (SaveSettings()->AutoSave && !Designing()) LoadSettings();
}

namespace {
// A static instance registers the published properties during static initialisation. The style
// names must follow the TLVExtendedStyle order, since name i stands for bit i.
struct TExtListViewProps {
  TExtListViewProps() {
    using L = TCustomExtListView;
    RegisterProperties<L>(
        "TCustomExtListView",
        {PropSet<L, TLVExtendedStyles>("ExtendedStyles", &L::ExtendedStyles, &L::SetExtendedStyles,
                                       {"lvxGridLines", "lvxSubItemImages", "lvxCheckboxes", "lvxTrackSelect",
                                        "lvxHeaderDragDrop", "lvxFullRowSelect", "lvxOneClickActivate",
                                        "lvxTwoClickActivate", "lvxFlatScrollBar", "lvxUnderlineHot",
                                        "lvxUnderlineCold"}),
         PropBool<L>("VirtualMode", &L::VirtualMode, &L::SetVirtualMode),
         PropInt<L>("HoverTime", &L::HoverTime, &L::SetHoverTime),
         PropBool<L>("RequireComCtlUpdate", &L::RequireComCtlUpdate, &L::SetRequireComCtlUpdate),
         PropObject<L>("ColumnsFormat", &L::ColumnsFormat)});
    RegisterProperties<TExtLVSaveSettings>(
        "TExtLVSaveSettings",
        {PropBoolField<TExtLVSaveSettings>("SaveColumnOrder", &TExtLVSaveSettings::SaveColumnOrder)});
    RegisterProperties<TExtListColumn>(
        "TExtListColumn",
        {PropInt<TExtListColumn>("ImageIndex", &TExtListColumn::ImageIndex, &TExtListColumn::SetImageIndex),
         PropEnum<TExtListColumn, TColumnImageAlign>("ImageAlignment", &TExtListColumn::ImageAlignment,
                                                     &TExtListColumn::SetImageAlignment,
                                                     {"ciaLeftOfText", "ciaRightOfText"})});
  }
} extListViewProps;
}  // namespace
