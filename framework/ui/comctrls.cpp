/*
 * Wraps the Windows common controls: a status bar with panels, a progress bar, a page control with
 * tab sheets, a tree view with nodes and a list view with columns and items. Each class keeps its
 * state in fields while it has no window, and sends changes to the window through SendMessageW
 * only when FHandle is set. CreateWnd replays those fields into each new window, and DestroyWnd
 * first copies back what the user may have changed: position, expansion, selection and column
 * widths. Notifications arrive through Dispatch as CN_NOTIFY or CN_DRAWITEM and are turned into
 * On* events, except while the control is destroying. Tree and list items carry their object
 * pointer in the item's lParam, so the code can map a window item back to its object.
 */
#include "framework/ui/comctrls.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "framework/ui/forms.h"

namespace {

// Copies S into a control's text buffer of Max characters, always
// terminated and never past the end.
void CopyToBuffer(const std::string& S, wchar_t* Buffer, int Max) {
  if (!Buffer || Max <= 0) return;
  std::wstring w = Widen(S);
  // Max counts the terminator, so at most Max - 1 characters go in. With Max 5 and "abcdef", n is
  // 4 and the buffer holds "abcd" and a null.
  size_t n = std::min(w.size(), static_cast<size_t>(Max - 1));
  wmemcpy(Buffer, w.data(), n);
  Buffer[n] = L'\0';
}

// Moves a control's image-list field from its old list to Value. The change link leaves the old
// list's listeners and joins the new one's, and FreeNotification makes Value report its removal to
// Self, whose Notification then clears the field. Passing the list already held does nothing;
// callers push the list to the window themselves through the link's Change.
void LinkImages(TComponent* Self, TCustomImageList*& Field, TCustomImageList* Value, TChangeLink& Link) {
  if (Field == Value) return;
  if (Field) Field->UnRegisterChanges(&Link);
  Field = Value;
  if (Value) {
    Value->RegisterChanges(&Link);
    Value->FreeNotification(Self);
  }
}

}  // namespace

// ---- TStatusBar ----------------------------------------------------------

void TStatusPanel::SetText(const std::string& Value) {
  // Equal text is ignored, so no SB_SETTEXT goes out for it; alignment, bevel and style resend on
  // every call.
  if (Value == FText) return;
  FText = Value;
  // Only this panel is resent; its position among the owner's panels is its part number.
  FOwner->UpdatePanel(Index());
}

void TStatusPanel::SetWidth(int Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  // A width moves every later edge, so all parts are recomputed.
  FOwner->UpdatePanels();
}

void TStatusPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  FOwner->UpdatePanel(Index());
}

void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
  FBevel = Value;
  FOwner->UpdatePanel(Index());
}

void TStatusPanel::SetStyle(TStatusPanelStyle Value) {
  FStyle = Value;
  FOwner->UpdatePanel(Index());
}

// Linear search of the owner's list; -1 when the panel is not in it.
int TStatusPanel::Index() const { return FOwner->Panels()->IndexOf(this); }

TStatusPanel* TStatusPanels::Add() {
  // The collection owns each panel through unique_ptr; the returned pointer stays valid until
  // Delete or Clear removes it.
  FItems.push_back(std::make_unique<TStatusPanel>(FOwner));
  FOwner->UpdatePanels();
  return FItems.back().get();
}

void TStatusPanels::Delete(int Index) {
  // An out-of-range index raises EListError before the vector is touched.
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FItems.erase(FItems.begin() + Index);
  FOwner->UpdatePanels();
}

void TStatusPanels::Clear() {
  FItems.clear();
  FOwner->UpdatePanels();
}

int TStatusPanels::IndexOf(const TStatusPanel* Panel) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Panel) return static_cast<int>(i);
  return -1;
}

// The panels collection gets the bar as owner, so panel setters reach UpdatePanel and
// UpdatePanels.
TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner), FPanels(this) {
  FWidth = 200;
  FHeight = 19;
  FAlign = alBottom;
  FColor = clBtnFace;
  FControlStyle = csClickEvents | csDoubleClicks;
}

// Sets csDestroying at the start of destruction, so destroying-state checks made during the
// teardown that follows see it.
TStatusBar::~TStatusBar() { FComponentState |= csDestroying; }

void TStatusBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // The framework places the bar through its alignment (alBottom by default), so the control must
  // not move or size itself against its parent or draw its top divider.
  Params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  Params.Style &= ~static_cast<DWORD>(WS_CLIPCHILDREN);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CONTROLPARENT);
  // The size grip is a creation style, which is why SetSizeGrip recreates the window.
  if (FSizeGrip) Params.Style |= SBARS_SIZEGRIP;
  Params.WinClassName = L"TStatusBar";
  Params.SysClassName = STATUSCLASSNAMEW;
}

void TStatusBar::CreateWnd() {
  TWinControl::CreateWnd();
  // A new window starts with no parts, so this replays the simple mode, or the panel layout and
  // texts held in fields.
  UpdatePanels();
}

void TStatusBar::SetSimplePanel(bool Value) {
  if (Value == FSimplePanel) return;
  FSimplePanel = Value;
  UpdatePanels();
}

void TStatusBar::SetSimpleText(const std::string& Value) {
  FSimpleText = Value;
  // 255 addresses the single part shown in simple mode. Without a window, or outside simple mode,
  // the text only waits in FSimpleText for UpdatePanels.
  if (FHandle && FSimplePanel) SendMessageW(FHandle, SB_SETTEXTW, 255, reinterpret_cast<LPARAM>(Widen(Value).c_str()));
}

void TStatusBar::SetSizeGrip(bool Value) {
  if (Value == FSizeGrip) return;
  FSizeGrip = Value;
  RecreateWnd();
}

void TStatusBar::UpdatePanel(int Index) {
  // Nothing goes out without a window or in simple mode, where the parts are hidden; an index past
  // the panels is ignored.
  if (!FHandle || FSimplePanel || Index < 0 || Index >= FPanels.Count()) return;
  TStatusPanel* p = FPanels[Index];
  // The low byte of the flags is the part number; bevel and owner-draw bits are or-ed above it.
  WPARAM flags = static_cast<WPARAM>(Index);
  if (p->Bevel() == pbNone) flags |= SBT_NOBORDERS;
  if (p->Bevel() == pbRaised) flags |= SBT_POPOUT;
  if (p->Style() == psOwnerDraw) {
    // An owner-drawn part carries its index as item data instead of text, and the bar then asks
    // for painting through CN_DRAWITEM, handled in Dispatch.
    SendMessageW(FHandle, SB_SETTEXTW, flags | SBT_OWNERDRAW, static_cast<LPARAM>(Index));
    return;
  }
  std::string text = p->Text();
  // The control centres text that follows one tab and right-aligns text that follows two, so a
  // right-justified "Ready" is sent as "\t\tReady".
  if (p->Alignment() == taCenter) text = "\t" + text;
  if (p->Alignment() == taRightJustify) text = "\t\t" + text;
  SendMessageW(FHandle, SB_SETTEXTW, flags, reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

void TStatusBar::UpdatePanels() {
  if (!FHandle) return;
  // Simple mode is switched first, so the texts below land in the layout that will be shown.
  SendMessageW(FHandle, SB_SIMPLE, FSimplePanel, 0);
  if (FSimplePanel) {
    SendMessageW(FHandle, SB_SETTEXTW, 255, reinterpret_cast<LPARAM>(Widen(FSimpleText).c_str()));
    return;
  }
  int n = FPanels.Count();
  if (n == 0) {
    // With no panels, one part spans the whole bar (-1 reaches the right edge) and is blanked.
    int edge = -1;
    SendMessageW(FHandle, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&edge));
    SendMessageW(FHandle, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L""));
    return;
  }
  std::vector<int> edges(static_cast<size_t>(n));
  int edge = 0;
  // Each edge is the running sum of widths, so widths 50, 100 and 80 give 50, 150 and 230.
  for (int i = 0; i < n; ++i) {
    edge += FPanels[i]->Width();
    edges[static_cast<size_t>(i)] = edge;
  }
  // The last part always runs to the right edge and its own width never counts, so the example
  // becomes 50, 150, -1.
  edges.back() = -1;
  SendMessageW(FHandle, SB_SETPARTS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(edges.data()));
  // Texts follow the parts, because SB_SETPARTS changes which parts exist.
  for (int i = 0; i < n; ++i) UpdatePanel(i);
}

void TStatusBar::Dispatch(TMessage& Message) {
  // Owner-drawn panels are painted here; the DRAWITEMSTRUCT's itemID is the part index.
  if (Message.Msg == CN_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    int index = static_cast<int>(d->itemID);
    if (OnDrawPanel && index >= 0 && index < FPanels.Count()) {
      // The bar's canvas borrows the system's device context only for the handler's call, with the
      // bar's font and colour preset.
      FCanvas.SetHandle(d->hDC);
      FCanvas.Font()->Assign(&FFont);
      FCanvas.Brush()->SetColor(FColor);
      try {
        OnDrawPanel(this, FPanels[index], d->rcItem);
      } catch (...) {
        // The canvas lets go of the borrowed DC even when the handler throws, and the exception
        // then travels on.
        FCanvas.SetHandle(nullptr);
        throw;
      }
      FCanvas.SetHandle(nullptr);
    }
    // The message counts as handled whether or not a handler painted.
    Message.Result = TRUE;
    return;
  }
  TWinControl::Dispatch(Message);
}

// ---- TProgressBar --------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 150;
  FHeight = 16;
  FControlStyle = 0;
}

void TProgressBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  if (FSmooth) Params.Style |= PBS_SMOOTH;
  if (FOrientation == pbVertical) Params.Style |= PBS_VERTICAL;
  Params.WinClassName = L"TProgressBar";
  Params.SysClassName = PROGRESS_CLASSW;
}

void TProgressBar::CreateWnd() {
  TWinControl::CreateWnd();
  // A recreated window starts from its defaults. Range, step and position are replayed from the
  // fields in that order, so the position is set after the range it belongs to.
  SendMessageW(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
  SendMessageW(FHandle, PBM_SETSTEP, static_cast<WPARAM>(FStep), 0);
  SendMessageW(FHandle, PBM_SETPOS, static_cast<WPARAM>(FPosition), 0);
}

void TProgressBar::DestroyWnd() {
  // Reads the live position before the window goes, so the CreateWnd that follows a RecreateWnd
  // puts the bar back where it was.
  FPosition = Position();
  TWinControl::DestroyWnd();
}

void TProgressBar::SetMin(int Value) {
  FMin = Value;
  // Without a window the range waits in FMin and FMax for CreateWnd.
  if (FHandle) SendMessageW(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
}

void TProgressBar::SetMax(int Value) {
  FMax = Value;
  if (FHandle) SendMessageW(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
}

int TProgressBar::Position() {
  // With a window, the control's own position is used, since StepIt may have moved it; otherwise
  // the cached field.
  if (FHandle) return static_cast<int>(SendMessageW(FHandle, PBM_GETPOS, 0, 0));
  return FPosition;
}

void TProgressBar::SetPosition(int Value) {
  // Clamped into the range whichever of FMin and FMax is larger: with Min 100 and Max 0, a value
  // of 150 becomes 100.
  FPosition = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
  if (FHandle) SendMessageW(FHandle, PBM_SETPOS, static_cast<WPARAM>(FPosition), 0);
}

void TProgressBar::SetStep(int Value) {
  FStep = Value;
  if (FHandle) SendMessageW(FHandle, PBM_SETSTEP, static_cast<WPARAM>(Value), 0);
}

void TProgressBar::StepIt() { StepBy(FStep); }

void TProgressBar::StepBy(int Delta) {
  int p = Position() + Delta;
  // Going past FMax wraps the excess to the start of the range. With Min 0, Max 100, position 95
  // and step 10, p is 105 and then 5. A result below the range is left to SetPosition's clamp.
  if (p > FMax) p = FMin + (p - FMax);
  SetPosition(p);
}

void TProgressBar::SetSmooth(bool Value) {
  if (Value == FSmooth) return;
  FSmooth = Value;
  // Smoothness and orientation are creation styles, so the window is rebuilt; DestroyWnd keeps the
  // position across the rebuild.
  RecreateWnd();
}

void TProgressBar::SetOrientation(TProgressBarOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  RecreateWnd();
}

// ---- TTabSheet, TPageControl ---------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  FColor = clBtnFace;
  // A sheet starts hidden; its page control shows only the active one.
  FVisible = false;
  FControlStyle = csAcceptsControls | csClickEvents | csDoubleClicks;
}

TTabSheet::~TTabSheet() {
  FComponentState |= csDestroying;
  // A sheet destroyed before its page control leaves the control's list, so the control never
  // touches a freed sheet.
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.WinClassName = L"TTabSheet";
}

void TTabSheet::SetPageControl(TPageControl* Value) {
  if (Value == FPageControl) return;
  if (FPageControl) FPageControl->RemovePage(this);
  // The sheet leaves the old control before it is reparented. FPageControl is set only after
  // SetParent, so InsertPage works with a sheet already parented to Value.
  FPageControl = nullptr;
  SetParent(Value);
  if (Value) {
    FPageControl = Value;
    Value->InsertPage(this);
  }
}

// Position in the page control's full list, sheets with hidden tabs included; -1 when the sheet is
// on no control.
int TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  auto& v = FPageControl->FPages;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TTabSheet::SetTabVisible(bool Value) {
  if (Value == FTabVisible) return;
  FTabVisible = Value;
  // Showing or hiding a tab rebuilds the whole tab strip, which also shifts the tab indexes of
  // later sheets.
  if (FPageControl) FPageControl->UpdateTabs();
}

void TTabSheet::SetImageIndex(int Value) {
  FImageIndex = Value;
  if (FPageControl) FPageControl->UpdateTabs();
}

void TTabSheet::TextChanged() {
  // The tab caption is the sheet's text, so each text change rebuilds the tabs.
  if (FPageControl) FPageControl->UpdateTabs();
}

void TTabSheet::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_ERASEBKGND) {
    // Erasing goes through EraseBackground; a nonzero result tells the system the background was
    // drawn.
    Message.Result = EraseBackground(reinterpret_cast<HDC>(Message.WParam)) ? 1 : 0;
    return;
  }
  TWinControl::Dispatch(Message);
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 289;
  FHeight = 193;
  FTabStop = true;
  FColor = clBtnFace;
  FControlStyle = csAcceptsControls | csDoubleClicks;
  // The image link sends the current image list, or none, to the tab control whenever the list or
  // its binding changes; without a window CreateWnd does it later.
  FImageLink.OnChange = [this](TObject*) {
    if (FHandle)
      SendMessageW(FHandle, TCM_SETIMAGELIST, 0,
                   reinterpret_cast<LPARAM>(FImages ? FImages->Handle() : nullptr));
  };
}

TPageControl::~TPageControl() {
  FComponentState |= csDestroying;
  // Sheets that outlive the control forget it, so their destructors and SetPageControl do not call
  // back into a freed control.
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
}

void TPageControl::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // Children are clipped, so painting the tab control leaves the sheets inside it alone.
  Params.Style |= WS_CLIPCHILDREN;
  Params.WinClassName = L"TPageControl";
  Params.SysClassName = WC_TABCONTROLW;
}

void TPageControl::CreateWnd() {
  TWinControl::CreateWnd();
  if (FImages) SendMessageW(FHandle, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages->Handle()));
  // Each new window gets the tabs rebuilt; UpdateTabs also reselects the active tab and lays out
  // the sheets.
  UpdateTabs();
}

void TPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  // An image list being destroyed is dropped, which also clears it from the window.
  if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}

void TPageControl::SetImages(TCustomImageList* Value) {
  LinkImages(this, FImages, Value, FImageLink);
  // Change fires even when LinkImages found nothing to change, so the window always ends up with
  // the current list.
  FImageLink.Change();
}

// Tab indexes count only sheets whose tab is shown. With sheets A, hidden B and C, C has tab index
// 1 but page index 2; a hidden or foreign sheet gives -1.
int TPageControl::TabIndexOf(TTabSheet* Page) const {
  int i = 0;
  for (TTabSheet* p : FPages) {
    if (!p->FTabVisible) continue;
    if (p == Page) return i;
    ++i;
  }
  return -1;
}

// The inverse mapping, from a tab index the control reports to its sheet; nullptr for an index
// past the shown tabs.
TTabSheet* TPageControl::PageOfTab(int TabIndex) const {
  int i = 0;
  for (TTabSheet* p : FPages) {
    if (!p->FTabVisible) continue;
    if (i == TabIndex) return p;
    ++i;
  }
  return nullptr;
}

void TPageControl::UpdateTabs() {
  if (!FHandle) return;
  // The strip is rebuilt from scratch rather than patched: every tab is deleted, and the shown
  // sheets are reinserted in page order.
  SendMessageW(FHandle, TCM_DELETEALLITEMS, 0, 0);
  int i = 0;
  for (TTabSheet* p : FPages) {
    if (!p->FTabVisible) continue;
    // The wide string must outlive the send, because pszText points into it.
    std::wstring text = Widen(p->Text());
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE;
    item.pszText = text.data();
    item.iImage = p->FImageIndex;
    // Each tab carries its sheet pointer as item data.
    item.lParam = reinterpret_cast<LPARAM>(p);
    SendMessageW(FHandle, TCM_INSERTITEMW, static_cast<WPARAM>(i++), reinterpret_cast<LPARAM>(&item));
  }
  // The selection follows FActivePage; when that sheet's tab is hidden, the index is -1.
  int sel = TabIndexOf(FActivePage);
  SendMessageW(FHandle, TCM_SETCURSEL, static_cast<WPARAM>(sel), 0);
  // A rebuilt strip can change the display area, so the sheets are fitted to it again.
  LayoutPages();
}

void TPageControl::LayoutPages() {
  TRect d = DisplayRect();
  // Every sheet, shown or not, gets the same bounds, so switching pages needs only visibility
  // changes.
  for (TTabSheet* p : FPages) p->SetBounds(d.left, d.top, d.right - d.left, d.bottom - d.top);
}

void TPageControl::InsertPage(TTabSheet* Page) {
  FPages.push_back(Page);
  // The first sheet added becomes active; later ones are appended hidden behind it.
  if (!FActivePage) FActivePage = Page;
  UpdateTabs();
  LayoutPages();
  ShowActive();
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  FPages.erase(it);
  Page->FPageControl = nullptr;
  // Losing the active sheet makes the first remaining sheet active, or none when the list is
  // empty.
  if (FActivePage == Page) FActivePage = FPages.empty() ? nullptr : FPages.front();
  // While the control itself is destroying, neither tabs nor sheet visibility are updated.
  if (Destroying()) return;
  UpdateTabs();
  ShowActive();
}

void TPageControl::ShowActive() {
  // Only the active sheet is visible; with no active sheet, all are hidden.
  for (TTabSheet* p : FPages) p->SetVisible(p == FActivePage);
}

void TPageControl::SetActivePage(TTabSheet* Value) {
  // A sheet of another page control is refused without error, and so is the sheet already active.
  if (Value && Value->FPageControl != this) return;
  if (Value == FActivePage) return;
  FActivePage = Value;
  // A tab selected through TCM_SETCURSEL sends no TCN notifications, so OnChanging and OnChange do
  // not fire for changes made in code.
  if (FHandle) SendMessageW(FHandle, TCM_SETCURSEL, static_cast<WPARAM>(TabIndexOf(Value)), 0);
  ShowActive();
}

int TPageControl::ActivePageIndex() const {
  auto it = std::find(FPages.begin(), FPages.end(), FActivePage);
  return it == FPages.end() ? -1 : static_cast<int>(it - FPages.begin());
}

void TPageControl::SetActivePageIndex(int Value) {
  // An out-of-range index clears the active page.
  SetActivePage(Value >= 0 && Value < PageCount() ? FPages[static_cast<size_t>(Value)] : nullptr);
}

TRect TPageControl::DisplayRect() {
  TRect r = ClientRect();
  if (FHandle)
    SendMessageW(FHandle, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  else
    r = Rect(4, 24, std::max<int>(r.right - 4, 4), std::max<int>(r.bottom - 4, 24));
  return r;
}

void TPageControl::AlignControls(TControl* AControl, TRect& Rect) {
  // Sheets are sized before the base class aligns the other controls.
  LayoutPages();
  TWinControl::AlignControls(AControl, Rect);
}

bool TPageControl::CanChange() {
  bool allow = true;
  // OnChanging may clear allow to keep the current tab.
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TPageControl::Change() {
  if (OnChange) OnChange(this);
}

void TPageControl::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_NOTIFY) {
    auto* h = reinterpret_cast<NMHDR*>(Message.LParam);
    Message.Result = 0;
    if (h->code == static_cast<UINT>(TCN_SELCHANGING)) {
      // A TRUE result tells the control to keep the old tab.
      Message.Result = CanChange() ? FALSE : TRUE;
    } else if (h->code == static_cast<UINT>(TCN_SELCHANGE)) {
      int sel = static_cast<int>(SendMessageW(FHandle, TCM_GETCURSEL, 0, 0));
      // The click has already moved the control's selection, so the active page is read back from
      // it before the sheets are swapped and OnChange fires.
      FActivePage = PageOfTab(sel);
      ShowActive();
      Change();
    }
    return;
  }
  if (Message.Msg == WM_SIZE) {
    // The base handler processes the size change first, so LayoutPages works with the new client
    // area.
    TWinControl::Dispatch(Message);
    LayoutPages();
    return;
  }
  TWinControl::Dispatch(Message);
}

// ---- tree view -----------------------------------------------------------

TTreeNode::TTreeNode(TTreeNodes* Owner, TTreeNode* Parent) : FOwner(Owner), FParent(Parent) {}

TTreeNode::~TTreeNode() {
  // A node owns its children, so deleting a node deletes its whole subtree.
  for (TTreeNode* c : FChildren) delete c;
}

TCustomTreeView* TTreeNode::TreeView() const { return FOwner->Owner(); }

void TTreeNode::Update() {
  TCustomTreeView* tv = TreeView();
  // Nodes without a window item (no handle yet, or ids cleared by DestroyWnd) keep their values
  // only in fields, and CreateWnd inserts them later.
  if (!tv->HandleAllocated() || !FItemId) return;
  std::wstring text = ShownText();
  TVITEMW item{};
  item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_STATE;
  item.hItem = FItemId;
  item.pszText = text.data();
  item.iImage = FImageIndex;
  item.iSelectedImage = FSelectedIndex;
  item.cChildren = HasChildren() ? 1 : 0;
  item.stateMask = TVIS_STATEIMAGEMASK;
  // Only the state-image bits are touched; a negative FStateIndex is sent as 0.
  item.state = INDEXTOSTATEIMAGEMASK(FStateIndex >= 0 ? FStateIndex : 0);
  SendMessageW(tv->Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeNode::SetText(const std::string& Value) {
  FText = Value;
  Update();
}

void TTreeNode::SetRealText(const std::string& Utf8) {
  FRealText = Utf8;
  Update();
}

// The UTF-8 real text, when set, is shown instead of the ANSI text, so characters beyond the ANSI
// code page appear on screen while FText stays ANSI.
std::wstring TTreeNode::ShownText() const { return FRealText.empty() ? Widen(FText) : WidenUtf8(FRealText); }

void TTreeNode::SetImageIndex(int Value) {
  FImageIndex = Value;
  Update();
}

void TTreeNode::SetSelectedIndex(int Value) {
  FSelectedIndex = Value;
  Update();
}

void TTreeNode::SetStateIndex(int Value) {
  FStateIndex = Value;
  Update();
}

void TTreeNode::SetHasChildren(bool Value) {
  FHasChildren = Value;
  Update();
}

int TTreeNode::Index() const {
  // SiblingsOf gives the parent's child list, or the root list for a top node; -1 when the node is
  // not found in it.
  auto& s = FOwner->SiblingsOf(FParent);
  auto it = std::find(s.begin(), s.end(), this);
  return it == s.end() ? -1 : static_cast<int>(it - s.begin());
}

int TTreeNode::Level() const {
  int l = 0;
  // Roots have level 0, and each ancestor adds one.
  for (TTreeNode* p = FParent; p; p = p->FParent) ++l;
  return l;
}

int TTreeNode::AbsoluteIndex() const {
  int i = 0;
  // Position in pre-order across the whole tree, found by walking from the first node, so the cost
  // grows with the node count.
  for (TTreeNode* n = FOwner->GetFirstNode(); n; n = n->GetNext(), ++i)
    if (n == this) return i;
  return -1;
}

bool TTreeNode::Expanded() const {
  TCustomTreeView* tv = TreeView();
  // The window is asked, because the user may have expanded or collapsed the item; the field
  // serves only while there is no item.
  if (tv->HandleAllocated() && FItemId)
    return (SendMessageW(tv->Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItemId), TVIS_EXPANDED) &
            TVIS_EXPANDED) != 0;
  return FExpanded;
}

void TTreeNode::SetExpanded(bool Value) {
  // The field is set first, so a window created later expands the node too.
  FExpanded = Value;
  TCustomTreeView* tv = TreeView();
  if (tv->HandleAllocated() && FItemId)
    SendMessageW(tv->Handle(), TVM_EXPAND, Value ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(FItemId));
}

void TTreeNode::Expand(bool Recurse) {
  SetExpanded(true);
  // The recursion expands or collapses this node before its descendants.
  if (Recurse)
    for (TTreeNode* c : FChildren) c->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
  SetExpanded(false);
  if (Recurse)
    for (TTreeNode* c : FChildren) c->Collapse(true);
}

bool TTreeNode::Selected() const { return TreeView()->Selected() == this; }

void TTreeNode::SetSelected(bool Value) {
  TCustomTreeView* tv = TreeView();
  // Deselecting acts only when this node is the selected one, so another node's selection is left
  // alone.
  if (Value)
    tv->SetSelected(this);
  else if (Selected())
    tv->SetSelected(nullptr);
}

void TTreeNode::Delete() { FOwner->Delete(this); }

void TTreeNode::DeleteChildren() {
  while (!FChildren.empty()) FOwner->Delete(FChildren.back());
}

TTreeNode* TTreeNode::GetNextSibling() const {
  auto& s = FOwner->SiblingsOf(FParent);
  int i = Index();
  // nullptr for the last sibling or for a node that is no longer in its list.
  return i >= 0 && i + 1 < static_cast<int>(s.size()) ? s[static_cast<size_t>(i + 1)] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  auto& s = FOwner->SiblingsOf(FParent);
  int i = Index();
  return i > 0 ? s[static_cast<size_t>(i - 1)] : nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
  // A pre-order step: the first child when there is one, else the next sibling of this node or of
  // its nearest ancestor that has one. For root A with children A1 and A2, then root B, the order
  // is A, A1, A2, B.
  if (!FChildren.empty()) return FChildren.front();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

void TTreeNode::MakeVisible() {
  TCustomTreeView* tv = TreeView();
  if (tv->HandleAllocated() && FItemId) SendMessageW(tv->Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(FItemId));
}

TRect TTreeNode::DisplayRect(bool TextOnly) {
  RECT r{};
  TCustomTreeView* tv = TreeView();
  if (tv->HandleAllocated() && FItemId) {
    HTREEITEM id = FItemId;
    // TVM_GETITEMRECT takes the item handle in the first bytes of the RECT it fills; without an
    // item the rectangle stays empty.
    std::memcpy(&r, &id, sizeof id);
    SendMessageW(tv->Handle(), TVM_GETITEMRECT, TextOnly, reinterpret_cast<LPARAM>(&r));
  }
  return r;
}

TTreeNodes::~TTreeNodes() {
  // The roots' destructors free every deeper node.
  for (TTreeNode* n : FRoots) delete n;
}

void TTreeNodes::InsertIntoWindow(TTreeNode* Node) {
  // Without a window the node lives only in the lists; CreateWnd inserts the whole tree later.
  if (!FOwner->HandleAllocated()) return;
  auto& s = SiblingsOf(Node->FParent);
  int i = Node->Index();
  TVINSERTSTRUCTW ins{};
  ins.hParent = Node->FParent ? Node->FParent->FItemId : TVI_ROOT;
  // The item is inserted right after its previous sibling, whose item already exists, or first
  // when it has none. The parent's item must exist too, which CreateWnd keeps by inserting parents
  // before children.
  ins.hInsertAfter = i == 0 ? TVI_FIRST : s[static_cast<size_t>(i - 1)]->FItemId;
  std::wstring text = Node->ShownText();
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  ins.item.pszText = text.data();
  // The node pointer rides in the item's lParam, where GetNode and the notifications read it back.
  ins.item.lParam = reinterpret_cast<LPARAM>(Node);
  ins.item.iImage = Node->FImageIndex;
  ins.item.iSelectedImage = Node->FSelectedIndex;
  ins.item.cChildren = Node->HasChildren() ? 1 : 0;
  // A state image is sent only for a set index; Update sends 0 for none.
  if (Node->FStateIndex >= 0) {
    ins.item.mask |= TVIF_STATE;
    ins.item.stateMask = TVIS_STATEIMAGEMASK;
    ins.item.state = INDEXTOSTATEIMAGEMASK(Node->FStateIndex);
  }
  Node->FItemId = reinterpret_cast<HTREEITEM>(
      SendMessageW(FOwner->Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  // A parent that has just gained a child is refreshed, so its children flag shows the change.
  if (Node->FParent) Node->FParent->Update();
}

TTreeNode* TTreeNodes::InternalAdd(TTreeNode* Parent, int Position, const std::string& S, void* Ptr) {
  auto* node = new TTreeNode(this, Parent);
  node->FText = S;
  node->Data = Ptr;
  auto& s = SiblingsOf(Parent);
  // Out-of-range positions are clamped: -3 inserts first and 99 appends.
  Position = std::clamp(Position, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + Position, node);
  InsertIntoWindow(node);
  return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) { return AddObject(Sibling, S, nullptr); }

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
  TTreeNode* parent = Sibling ? Sibling->FParent : nullptr;
  // The new node is appended at the end of Sibling's own level; a null Sibling appends a root.
  return InternalAdd(parent, static_cast<int>(SiblingsOf(parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S) {
  return InternalAdd(Sibling ? Sibling->FParent : nullptr, 0, S, nullptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) { return AddChildObject(Parent, S, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr) {
  return InternalAdd(Parent, static_cast<int>(SiblingsOf(Parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) { return InternalAdd(Parent, 0, S, nullptr); }

TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) {
  if (!Sibling) return Add(nullptr, S);
  // The new node takes Sibling's index, so it lands just before Sibling.
  return InternalAdd(Sibling->FParent, Sibling->Index(), S, nullptr);
}

void TTreeNodes::Delete(TTreeNode* Node) {
  if (!Node) return;
  if (FOwner->FSavedSelection == Node) FOwner->FSavedSelection = nullptr;
  std::vector<TTreeNode*> all;
  // The subtree is gathered in pre-order before anything is removed, so OnDeletion sees every node
  // still whole and linked.
  std::function<void(TTreeNode*)> collect = [&](TTreeNode* n) {
    all.push_back(n);
    for (TTreeNode* c : n->FChildren) collect(c);
  };
  collect(Node);
  if (FOwner->OnDeletion)
    for (TTreeNode* n : all) FOwner->OnDeletion(FOwner, n);
  // A saved selection anywhere in the subtree is cleared, so CreateWnd never selects a freed node.
  for (TTreeNode* n : all)
    if (FOwner->FSavedSelection == n) FOwner->FSavedSelection = nullptr;
  if (FOwner->HandleAllocated() && Node->FItemId) {
    // FRebuilding silences the selection notifications the control may send while its item goes,
    // so OnChanging and OnChange never see a node that is about to be freed.
    FOwner->FRebuilding = true;
    SendMessageW(FOwner->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(Node->FItemId));
    FOwner->FRebuilding = false;
  }
  auto& s = SiblingsOf(Node->FParent);
  s.erase(std::remove(s.begin(), s.end(), Node), s.end());
  TTreeNode* parent = Node->FParent;
  // Deleting the node frees its descendants through its destructor.
  delete Node;
  // The parent's item is refreshed, so its children flag follows the removal.
  if (parent) parent->Update();
}

void TTreeNodes::Clear() {
  // Redraw is held off while the roots are deleted one by one from the back.
  BeginUpdate();
  while (!FRoots.empty()) Delete(FRoots.back());
  EndUpdate();
}

int TTreeNodes::Count() const {
  int n = 0;
  // Counts by walking every node in pre-order; Item makes the same walk, so a loop over Item(i)
  // costs a walk per index.
  for (TTreeNode* i = GetFirstNode(); i; i = i->GetNext()) ++n;
  return n;
}

TTreeNode* TTreeNodes::Item(int Index) const {
  int i = 0;
  for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext(), ++i)
    if (i == Index) return n;
  throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

TTreeNode* TTreeNodes::GetNode(HTREEITEM ItemId) const {
  if (!ItemId || !FOwner->HandleAllocated()) return nullptr;
  TVITEMW item{};
  item.mask = TVIF_PARAM;
  item.hItem = ItemId;
  // The item's lParam holds the node stored by InsertIntoWindow; a failed query gives nullptr.
  if (!SendMessageW(FOwner->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<TTreeNode*>(item.lParam);
}

void TTreeNodes::BeginUpdate() {
  // Nested calls are counted, and only the first turns redraw off.
  if (FUpdateCount++ == 0 && FOwner->HandleAllocated()) SendMessageW(FOwner->Handle(), WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored; the last matching one turns redraw on
  // and repaints.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FOwner->HandleAllocated()) {
    SendMessageW(FOwner->Handle(), WM_SETREDRAW, TRUE, 0);
    FOwner->Invalidate();
  }
}

TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TWinControl(AOwner), FNodes(std::make_unique<TTreeNodes>(this)) {
  FWidth = 121;
  FHeight = 97;
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FControlStyle = csDoubleClicks | csClickEvents;
  FImageLink.OnChange = [this](TObject*) {
    if (FHandle)
      SendMessageW(FHandle, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(FImages ? FImages->Handle() : nullptr));
  };
  FStateLink.OnChange = [this](TObject*) {
    if (FHandle)
      SendMessageW(FHandle, TVM_SETIMAGELIST, TVSIL_STATE,
                   reinterpret_cast<LPARAM>(FStateImages ? FStateImages->Handle() : nullptr));
  };
}

TCustomTreeView::~TCustomTreeView() {
  FComponentState |= csDestroying;
  // The window is destroyed while the nodes still exist, because DestroyWnd walks them; the nodes
  // are freed afterwards.
  if (FHandle) DestroyWnd();
  FNodes.reset();
}

void TCustomTreeView::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Style &= ~static_cast<DWORD>(WS_CLIPCHILDREN);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CONTROLPARENT);
  if (FShowLines) Params.Style |= TVS_HASLINES;
  if (FShowRoot) Params.Style |= TVS_LINESATROOT;
  if (FShowButtons) Params.Style |= TVS_HASBUTTONS;
  // These styles are fixed at creation, which is why their setters recreate the window.
  if (!FHideSelection) Params.Style |= TVS_SHOWSELALWAYS;
  if (!FReadOnly) Params.Style |= TVS_EDITLABELS;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
  Params.WinClassName = L"TTreeView";
  Params.SysClassName = WC_TREEVIEWW;
}

void TCustomTreeView::CreateWnd() {
  TWinControl::CreateWnd();
  if (FImages) SendMessageW(FHandle, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(FImages->Handle()));
  if (FStateImages)
    SendMessageW(FHandle, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(FStateImages->Handle()));
  // The indent and image lists are replayed into each new window, then every node.
  SendMessageW(FHandle, TVM_SETINDENT, static_cast<WPARAM>(FIndent), 0);
  // FRebuilding keeps the notifications sent during reinsertion and reselection from reaching the
  // events.
  FRebuilding = true;
  std::function<void(TTreeNode*)> insert = [&](TTreeNode* n) {
    FNodes->InsertIntoWindow(n);
    for (TTreeNode* c : n->FChildren) insert(c);
    // Children are inserted before their parent is expanded, since a node with no child items has
    // nothing to expand.
    if (n->FExpanded) SendMessageW(FHandle, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(n->FItemId));
  };
  for (TTreeNode* r : FNodes->FRoots) insert(r);
  // The selection saved by DestroyWnd, or set while there was no window, is restored and then
  // dropped, because the window now holds it.
  if (FSavedSelection && FSavedSelection->FItemId)
    SendMessageW(FHandle, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(FSavedSelection->FItemId));
  FSavedSelection = nullptr;
  FRebuilding = false;
}

void TCustomTreeView::DestroyWnd() {
  if (FHandle && FNodes) {
    // Before the window goes, its selection and each node's expanded state are copied into fields,
    // and item ids are cleared so node methods stop sending to a dead window.
    FSavedSelection = Selected();
    for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->GetNext()) {
      n->FExpanded = n->Expanded();
      n->FItemId = nullptr;
    }
    // FRebuilding stays set through the base teardown, so notifications sent while the items go
    // fire no events.
    FRebuilding = true;
  }
  TWinControl::DestroyWnd();
  FRebuilding = false;
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) SetImages(nullptr);
  if (AComponent == FStateImages) SetStateImages(nullptr);
}

TTreeNode* TCustomTreeView::Selected() {
  // Without a window the selection lives in FSavedSelection.
  if (!FHandle) return FSavedSelection;
  auto id = reinterpret_cast<HTREEITEM>(SendMessageW(FHandle, TVM_GETNEXTITEM, TVGN_CARET, 0));
  return FNodes->GetNode(id);
}

void TCustomTreeView::SetSelected(TTreeNode* Value) {
  if (!FHandle) {
    FSavedSelection = Value;
    return;
  }
  // A null Value clears the selection.
  SendMessageW(FHandle, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Value ? Value->FItemId : nullptr));
}

void TCustomTreeView::SetImages(TCustomImageList* Value) {
  LinkImages(this, FImages, Value, FImageLink);
  FImageLink.Change();
}

void TCustomTreeView::SetStateImages(TCustomImageList* Value) {
  LinkImages(this, FStateImages, Value, FStateLink);
  FStateLink.Change();
}

void TCustomTreeView::SetShowLines(bool Value) {
  if (Value == FShowLines) return;
  FShowLines = Value;
  RecreateWnd();
}

void TCustomTreeView::SetShowRoot(bool Value) {
  if (Value == FShowRoot) return;
  FShowRoot = Value;
  RecreateWnd();
}

void TCustomTreeView::SetShowButtons(bool Value) {
  if (Value == FShowButtons) return;
  FShowButtons = Value;
  RecreateWnd();
}

void TCustomTreeView::SetHideSelection(bool Value) {
  if (Value == FHideSelection) return;
  FHideSelection = Value;
  RecreateWnd();
}

void TCustomTreeView::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  RecreateWnd();
}

int TCustomTreeView::Indent() {
  // The window's indent is read back when there is one, the field otherwise.
  if (FHandle) return static_cast<int>(SendMessageW(FHandle, TVM_GETINDENT, 0, 0));
  return FIndent;
}

void TCustomTreeView::SetIndent(int Value) {
  FIndent = Value;
  if (FHandle) SendMessageW(FHandle, TVM_SETINDENT, static_cast<WPARAM>(Value), 0);
}

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) {
  TVHITTESTINFO hit{};
  hit.pt = POINT{X, Y};
  auto id = reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // Hits on the item's label, icon, button, indent or the space to its right count; a hit anywhere
  // else gives nullptr.
  if (!(hit.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT))) return nullptr;
  return FNodes->GetNode(id);
}

TTreeNode* TCustomTreeView::TopItem() {
  // The first item scrolled into view; nullptr when the tree is empty.
  auto id = reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  return FNodes->GetNode(id);
}

void TCustomTreeView::FullExpand() {
  // Every node is expanded through its own SetExpanded, parents before children.
  for (TTreeNode* r : FNodes->FRoots) r->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* r : FNodes->FRoots) r->Collapse(true);
}

void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}

bool TCustomTreeView::CNNotify(NMHDR* Header, LRESULT& Result) {
  Result = 0;
  switch (Header->code) {
    case TVN_SELCHANGINGW: {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(Header);
      bool allow = true;
      // OnChanging is skipped while the tree is rebuilt or an item deleted, so those selection
      // moves cannot be vetoed; TRUE keeps the old selection.
      if (OnChanging && !FRebuilding) OnChanging(this, reinterpret_cast<TTreeNode*>(nm->itemNew.lParam), allow);
      Result = allow ? FALSE : TRUE;
      return true;
    }
    case TVN_SELCHANGEDW: {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(Header);
      // Selection moves caused by rebuilding or deletion fire no OnChange.
      if (!FRebuilding) Change(reinterpret_cast<TTreeNode*>(nm->itemNew.lParam));
      return true;
    }
    case TVN_ITEMEXPANDINGW: {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(Header);
      auto* node = reinterpret_cast<TTreeNode*>(nm->itemNew.lParam);
      bool allow = true;
      // The action gives the direction; a handler may clear allow, and TRUE stops the expansion or
      // collapse.
      if ((nm->action & TVE_EXPAND) && OnExpanding) OnExpanding(this, node, allow);
      if ((nm->action & TVE_COLLAPSE) && OnCollapsing) OnCollapsing(this, node, allow);
      Result = allow ? FALSE : TRUE;
      return true;
    }
    case TVN_ITEMEXPANDEDW: {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(Header);
      auto* node = reinterpret_cast<TTreeNode*>(nm->itemNew.lParam);
      if (!node) return true;
      // The cache follows what the user did, so the saved state agrees with the screen.
      node->FExpanded = (nm->action & TVE_EXPAND) != 0;
      if ((nm->action & TVE_EXPAND) && OnExpanded) OnExpanded(this, node);
      if ((nm->action & TVE_COLLAPSE) && OnCollapsed) OnCollapsed(this, node);
      return true;
    }
    case TVN_BEGINLABELEDITW: {
      auto* nm = reinterpret_cast<NMTVDISPINFOW*>(Header);
      // A read-only tree refuses editing unless OnEditing allows it.
      bool allow = !FReadOnly;
      if (OnEditing) OnEditing(this, reinterpret_cast<TTreeNode*>(nm->item.lParam), allow);
      Result = allow ? FALSE : TRUE;
      return true;
    }
    case TVN_ENDLABELEDITW: {
      auto* nm = reinterpret_cast<NMTVDISPINFOW*>(Header);
      auto* node = reinterpret_cast<TTreeNode*>(nm->item.lParam);
      // A null text means the edit was cancelled; otherwise OnEdited may change s before it
      // becomes the node's text.
      if (nm->item.pszText && node) {
        std::string s = Narrow(nm->item.pszText);
        if (OnEdited) OnEdited(this, node, s);
        node->SetText(s);
      }
      // FALSE declines the control's own copy of the label; SetText has already set the item's
      // text.
      Result = FALSE;
      return true;
    }
    default:
      return false;
  }
}

void TCustomTreeView::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_NOTIFY) {
    // Notifications that arrive while the control is destroying are answered with 0 and fire no
    // event.
    if (Destroying()) {
      Message.Result = 0;
      return;
    }
    LRESULT r = 0;
    CNNotify(reinterpret_cast<NMHDR*>(Message.LParam), r);
    Message.Result = r;
    return;
  }
  TWinControl::Dispatch(Message);
}

// ---- list view -----------------------------------------------------------

namespace {
int FormatOf(TAlignment A) {
  // Maps the alignment to the list view's column format; anything other than right or centre is
  // left.
  return A == taRightJustify ? LVCFMT_RIGHT : A == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
}
}  // namespace

int TListColumn::Index() const { return FOwner->FColumns.IndexOf(this); }

int TListColumn::Width() const {
  // The control reports column widths only in report view; otherwise the cached width is returned.
  if (FOwner->HandleAllocated() && FOwner->FViewStyle == vsReport) {
    int i = Index();
    if (i >= 0) return static_cast<int>(SendMessageW(FOwner->Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
  }
  return FWidth;
}

void TListColumn::SetWidth(int Value) {
  FWidth = Value;
  // The width is sent in any view; DestroyWnd copies widths the user dragged back into FWidth.
  if (FOwner->HandleAllocated()) SendMessageW(FOwner->Handle(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(Index()), Value);
}

void TListColumn::SetCaption(const std::string& Value) {
  FCaption = Value;
  Update();
}

void TListColumn::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Update();
}

void TListColumn::SetImageIndex(int Value) {
  FImageIndex = Value;
  Update();
}

void TListColumn::Update() const {
  if (!FOwner->HandleAllocated()) return;
  std::wstring text = Widen(FCaption);
  LVCOLUMNW c{};
  c.mask = LVCF_FMT | LVCF_TEXT;
  c.fmt = FormatOf(FAlignment);
  c.pszText = text.data();
  // An image index below 0 leaves the column without an image.
  if (FImageIndex >= 0) {
    c.mask |= LVCF_IMAGE;
    c.fmt |= LVCFMT_IMAGE;
    c.iImage = FImageIndex;
  }
  SendMessageW(FOwner->Handle(), LVM_SETCOLUMNW, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&c));
}

TListColumn* TListColumns::Add() {
  FItems.push_back(std::make_unique<TListColumn>(FOwner));
  TListColumn* col = FItems.back().get();
  if (FOwner->HandleAllocated()) {
    std::wstring text;
    LVCOLUMNW c{};
    c.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
    c.fmt = LVCFMT_LEFT;
    c.cx = col->FWidth;
    c.pszText = text.data();
    // The new column is inserted at the end with an empty caption, left alignment and its default
    // width; caption and alignment come later through Update.
    SendMessageW(FOwner->Handle(), LVM_INSERTCOLUMNW, FItems.size() - 1, reinterpret_cast<LPARAM>(&c));
  }
  return col;
}

void TListColumns::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FItems.erase(FItems.begin() + Index);
  // The window's column at the same index goes too, so the window and the list stay aligned.
  if (FOwner->HandleAllocated()) SendMessageW(FOwner->Handle(), LVM_DELETECOLUMN, static_cast<WPARAM>(Index), 0);
}

void TListColumns::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

int TListColumns::IndexOf(const TListColumn* Column) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Column) return static_cast<int>(i);
  return -1;
}

TListItem::TListItem(TListItems* Owner) : FOwner(Owner), FSubItems(std::make_unique<TStringList>()) {
  // Changing the sub-items redraws this row; the texts themselves are fetched through
  // LVN_GETDISPINFO.
  FSubItems->OnChange = [this](TObject*) { Update(); };
}

// Unhooked in the destructor body, before the members are destroyed, so tearing down the sub-items
// cannot call Update on this item.
TListItem::~TListItem() { FSubItems->OnChange = nullptr; }

TCustomListView* TListItem::ListView() const { return FOwner->Owner(); }

int TListItem::Index() const { return FOwner->IndexOf(this); }

void TListItem::Update() {
  TCustomListView* lv = ListView();
  if (!lv->HandleAllocated()) return;
  int i = Index();
  // LVM_UPDATE redraws the row, which makes the control ask again for its callback text and image.
  if (i >= 0) SendMessageW(lv->Handle(), LVM_UPDATE, static_cast<WPARAM>(i), 0);
}

void TListItem::SetCaption(const std::string& Value) {
  FCaption = Value;
  Update();
}

void TListItem::SetImageIndex(int Value) {
  FImageIndex = Value;
  Update();
}

void TListItem::SetStateIndex(int Value) {
  FStateIndex = Value;
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated()) {
    LVITEMW it{};
    it.stateMask = LVIS_STATEIMAGEMASK;
    // State image 0 means none to the list view, so index n is sent as n + 1; with checkboxes,
    // unchecked is image 1 and checked is image 2.
    it.state = INDEXTOSTATEIMAGEMASK(Value + 1);
    SendMessageW(lv->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&it));
  }
}

void TListItem::SetOverlayIndex(int Value) {
  FOverlayIndex = Value;
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated()) {
    LVITEMW it{};
    it.stateMask = LVIS_OVERLAYMASK;
    // Overlay images count from 1 in the state bits as well, so index n is sent as n + 1.
    it.state = INDEXTOOVERLAYMASK(Value + 1);
    SendMessageW(lv->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&it));
  }
}

namespace {
bool GetState(TCustomListView* LV, int Index, UINT Mask, UINT Saved) {
  // Without a window, the selected and focused bits come from FSavedState.
  if (!LV->HandleAllocated()) return (Saved & Mask) != 0;
  return (SendMessageW(LV->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(Index), Mask) & Mask) != 0;
}
void SetState(TCustomListView* LV, int Index, UINT Mask, bool Value, UINT& Saved) {
  // The saved bits follow every call, and the window gets them too when there is one.
  if (Value)
    Saved |= Mask;
  else
    Saved &= ~Mask;
  if (!LV->HandleAllocated()) return;
  LVITEMW it{};
  it.stateMask = Mask;
  it.state = Value ? Mask : 0;
  SendMessageW(LV->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&it));
}
}  // namespace

bool TListItem::Selected() const { return GetState(ListView(), Index(), LVIS_SELECTED, FSavedState); }
void TListItem::SetSelected(bool Value) { SetState(ListView(), Index(), LVIS_SELECTED, Value, FSavedState); }
bool TListItem::Focused() const { return GetState(ListView(), Index(), LVIS_FOCUSED, FSavedState); }
void TListItem::SetFocused(bool Value) { SetState(ListView(), Index(), LVIS_FOCUSED, Value, FSavedState); }

bool TListItem::Checked() const {
  TCustomListView* lv = ListView();
  if (!lv->HandleAllocated()) return FStateIndex == 1;
  UINT s = static_cast<UINT>(SendMessageW(lv->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(Index()), LVIS_STATEIMAGEMASK));
  // The state image index sits in bits 12 to 15 of the state. Image 2 means checked, which matches
  // StateIndex 1 after SetStateIndex adds one.
  return ((s & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void TListItem::SetChecked(bool Value) { SetStateIndex(Value ? 1 : 0); }

// Removal goes through the owner collection, so OnDeletion fires.
void TListItem::Delete() { FOwner->Delete(Index()); }

void TListItem::MakeVisible(bool PartialOK) {
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated()) SendMessageW(lv->Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(Index()), PartialOK);
}

TRect TListItem::DisplayRect(int Code) {
  RECT r{};
  // LVM_GETITEMRECT reads which part to measure, an LVIR_ code, from the rectangle's left field.
  r.left = Code;
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated())
    SendMessageW(lv->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&r));
  return r;
}

TListItems::~TListItems() {
  // The collection owns its items through raw pointers.
  for (TListItem* i : FItems) delete i;
}

void TListItems::InsertIntoWindow(TListItem* Item, int Index) {
  // Owner-data lists hold no items of their own; the control asks OnData for every row.
  if (!FOwner->HandleAllocated() || FOwner->FOwnerData) return;
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  it.iItem = Index;
  // Text and image are left as callbacks, so the control asks GetDispInfo each time it paints;
  // only lParam, the item pointer, is stored.
  it.pszText = LPSTR_TEXTCALLBACKW;
  it.iImage = I_IMAGECALLBACK;
  it.lParam = reinterpret_cast<LPARAM>(Item);
  // State is sent only when something was saved or set; selection and focus come from FSavedState.
  if (Item->FSavedState || Item->FStateIndex >= 0 || Item->FOverlayIndex >= 0) {
    it.mask |= LVIF_STATE;
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    it.state = Item->FSavedState & (LVIS_SELECTED | LVIS_FOCUSED);
    if (Item->FStateIndex >= 0) {
      it.stateMask |= LVIS_STATEIMAGEMASK;
      it.state |= INDEXTOSTATEIMAGEMASK(Item->FStateIndex + 1);
    }
    if (Item->FOverlayIndex >= 0) {
      it.stateMask |= LVIS_OVERLAYMASK;
      it.state |= INDEXTOOVERLAYMASK(Item->FOverlayIndex + 1);
    }
  }
  SendMessageW(FOwner->Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int Index) {
  // A virtual list is sized through SetCount instead.
  if (FOwner->FOwnerData) throw EListError("An owner-data list view holds no items");
  // An out-of-range index is clamped, so -1 inserts first and a large index appends.
  Index = std::clamp(Index, 0, static_cast<int>(FItems.size()));
  auto* item = new TListItem(this);
  FItems.insert(FItems.begin() + Index, item);
  InsertIntoWindow(item, Index);
  return item;
}

void TListItems::Delete(int Index) {
  if (FOwner->FOwnerData) {
    // In a virtual list, Delete only shrinks the count by one, whatever Index is, and the count
    // never drops below 0.
    SetCount(std::max(FVirtualCount - 1, 0));
    return;
  }
  if (Index < 0 || Index >= static_cast<int>(FItems.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  TListItem* item = FItems[static_cast<size_t>(Index)];
  // OnDeletion fires while the item is still in the list and in the window.
  FOwner->Delete(item);
  FItems.erase(FItems.begin() + Index);
  if (FOwner->HandleAllocated()) SendMessageW(FOwner->Handle(), LVM_DELETEITEM, static_cast<WPARAM>(Index), 0);
  // The item is freed last, after the window no longer refers to it.
  delete item;
}

void TListItems::Clear() {
  if (FOwner->FOwnerData) {
    SetCount(0);
    return;
  }
  BeginUpdate();
  // OnDeletion fires for every item first. The list is then emptied before LVM_DELETEALLITEMS, so
  // notifications sent during that deletion find no items and map to null.
  for (TListItem* i : FItems) FOwner->Delete(i);
  std::vector<TListItem*> old;
  old.swap(FItems);
  if (FOwner->HandleAllocated()) SendMessageW(FOwner->Handle(), LVM_DELETEALLITEMS, 0, 0);
  for (TListItem* i : old) delete i;
  EndUpdate();
}

int TListItems::Count() const {
  // A virtual list's count is the number set through SetCount.
  if (FOwner->FOwnerData) return FVirtualCount;
  return static_cast<int>(FItems.size());
}

void TListItems::SetCount(int Value) {
  if (!FOwner->FOwnerData) return;
  // A negative count becomes 0.
  FVirtualCount = std::max(Value, 0);
  if (FOwner->HandleAllocated()) SendMessageW(FOwner->Handle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(FVirtualCount), 0);
}

TListItem* TListItems::Item(int Index) const {
  // Owner-data lists hold no TListItem objects, so every index gives nullptr.
  if (FOwner->FOwnerData) return nullptr;
  if (Index < 0 || Index >= static_cast<int>(FItems.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

int TListItems::IndexOf(const TListItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TListItems::BeginUpdate() {
  if (FUpdateCount++ == 0 && FOwner->HandleAllocated()) SendMessageW(FOwner->Handle(), WM_SETREDRAW, FALSE, 0);
}

void TListItems::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FOwner->HandleAllocated()) {
    SendMessageW(FOwner->Handle(), WM_SETREDRAW, TRUE, 0);
    FOwner->Invalidate();
  }
}

// After the control has sorted its rows, FItems is rebuilt in the window's order by reading each
// row's lParam; if the counts differ, the old order is kept.
void TListItems::SyncOrder() {
  if (!FOwner->HandleAllocated() || FOwner->FOwnerData) return;
  std::vector<TListItem*> order;
  int n = static_cast<int>(SendMessageW(FOwner->Handle(), LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = i;
    SendMessageW(FOwner->Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    order.push_back(reinterpret_cast<TListItem*>(it.lParam));
  }
  if (order.size() == FItems.size()) FItems.swap(order);
}

TCustomListView::TCustomListView(TComponent* AOwner)
    : TWinControl(AOwner), FColumns(this), FItems(std::make_unique<TListItems>(this)) {
  FWidth = 250;
  FHeight = 150;
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FControlStyle = csDoubleClicks | csClickEvents;
  // Each link hands its current list's handle, or none, to the matching image-list slot of the
  // window.
  FSmallLink.OnChange = [this](TObject*) { SetImageList(FSmallImages ? FSmallImages->Handle() : nullptr, LVSIL_SMALL); };
  FLargeLink.OnChange = [this](TObject*) { SetImageList(FLargeImages ? FLargeImages->Handle() : nullptr, LVSIL_NORMAL); };
  FStateLink.OnChange = [this](TObject*) { SetImageList(FStateImages ? FStateImages->Handle() : nullptr, LVSIL_STATE); };
}

// The change links unregister themselves (an image list destroyed first has
// already let go of them).
TCustomListView::~TCustomListView() {
  FComponentState |= csDestroying;
  if (FHandle) DestroyWnd();
}

void TCustomListView::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CONTROLPARENT);
  static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  // FViewStyle indexes the table of view styles. LVS_SHAREIMAGELISTS keeps the control from
  // destroying image lists it does not own.
  Params.Style |= views[FViewStyle] | LVS_SHAREIMAGELISTS;
  if (!FMultiSelect) Params.Style |= LVS_SINGLESEL;
  if (!FReadOnly) Params.Style |= LVS_EDITLABELS;
  if (!FHideSelection) Params.Style |= LVS_SHOWSELALWAYS;
  if (!FShowColumnHeaders) Params.Style |= LVS_NOCOLUMNHEADER;
  if (!FColumnClick) Params.Style |= LVS_NOSORTHEADER;
  if (FOwnerData) Params.Style |= LVS_OWNERDATA;
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
  Params.WinClassName = L"TListView";
  Params.SysClassName = WC_LISTVIEWW;
}

// Ignored without a window; CreateWnd replays every list.
void TCustomListView::SetImageList(HIMAGELIST List, int Kind) {
  if (FHandle) SendMessageW(FHandle, LVM_SETIMAGELIST, static_cast<WPARAM>(Kind), reinterpret_cast<LPARAM>(List));
}

void TCustomListView::UpdateColumns() {
  if (!FHandle) return;
  for (int i = 0; i < FColumns.Count(); ++i) {
    TListColumn* col = FColumns[i];
    std::wstring text = Widen(col->FCaption);
    LVCOLUMNW c{};
    c.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
    c.fmt = FormatOf(col->FAlignment);
    c.cx = col->FWidth;
    c.pszText = text.data();
    if (col->FImageIndex >= 0) {
      c.mask |= LVCF_IMAGE;
      c.fmt |= LVCFMT_IMAGE;
      c.iImage = col->FImageIndex;
    }
    // A new window has no columns, so each is inserted at its index with its caption, alignment,
    // cached width and image.
    SendMessageW(FHandle, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
  }
}

void TCustomListView::UpdateExStyles() {
  if (!FHandle) return;
  // Only these three extended styles change; the mask leaves the others as they are.
  DWORD mask = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES;
  DWORD value = (FRowSelect ? LVS_EX_FULLROWSELECT : 0) | (FGridLines ? LVS_EX_GRIDLINES : 0) |
                (FCheckboxes ? LVS_EX_CHECKBOXES : 0);
  SendMessageW(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, mask, value);
}

void TCustomListView::CreateWnd() {
  TWinControl::CreateWnd();
  if (FSmallImages) SetImageList(FSmallImages->Handle(), LVSIL_SMALL);
  if (FLargeImages) SetImageList(FLargeImages->Handle(), LVSIL_NORMAL);
  if (FStateImages) SetImageList(FStateImages->Handle(), LVSIL_STATE);
  // Replay order: image lists and extended styles, then columns, then rows; a virtual list gets
  // only its count.
  UpdateExStyles();
  UpdateColumns();
  if (FOwnerData) {
    SendMessageW(FHandle, LVM_SETITEMCOUNT, static_cast<WPARAM>(FItems->FVirtualCount), 0);
  } else {
    for (size_t i = 0; i < FItems->FItems.size(); ++i) FItems->InsertIntoWindow(FItems->FItems[i], static_cast<int>(i));
  }
}

void TCustomListView::DestroyWnd() {
  if (FHandle) {
    // Column widths the user may have dragged are saved, and so are each row's selected and
    // focused bits, so CreateWnd can restore them.
    for (int i = 0; i < FColumns.Count(); ++i) FColumns[i]->FWidth = FColumns[i]->Width();
    if (!FOwnerData)
      for (size_t i = 0; i < FItems->FItems.size(); ++i)
        FItems->FItems[i]->FSavedState = static_cast<UINT>(
            SendMessageW(FHandle, LVM_GETITEMSTATE, i, LVIS_SELECTED | LVIS_FOCUSED));
  }
  TWinControl::DestroyWnd();
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FSmallImages) SetSmallImages(nullptr);
  if (AComponent == FLargeImages) SetLargeImages(nullptr);
  if (AComponent == FStateImages) SetStateImages(nullptr);
}

void TCustomListView::SetSmallImages(TCustomImageList* Value) {
  LinkImages(this, FSmallImages, Value, FSmallLink);
  FSmallLink.Change();
}

void TCustomListView::SetLargeImages(TCustomImageList* Value) {
  LinkImages(this, FLargeImages, Value, FLargeLink);
  FLargeLink.Change();
}

void TCustomListView::SetStateImages(TCustomImageList* Value) {
  LinkImages(this, FStateImages, Value, FStateLink);
  FStateLink.Change();
}

void TCustomListView::SetViewStyle(TViewStyle Value) {
  if (Value == FViewStyle) return;
  FViewStyle = Value;
  if (FHandle) {
    static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    LONG s = GetWindowLongW(FHandle, GWL_STYLE);
    // The view is switched in place by replacing the LVS_TYPEMASK bits, with no recreation.
    SetWindowLongW(FHandle, GWL_STYLE, static_cast<LONG>((static_cast<DWORD>(s) & ~LVS_TYPEMASK) | views[Value]));
    // The control repaints only what the new style draws: the rows of the
    // old one would stay beside it.
    InvalidateRect(FHandle, nullptr, TRUE);
  }
}

void TCustomListView::SetOwnerData(bool Value) {
  if (Value == FOwnerData) return;
  // Items are cleared while FOwnerData is still false, so real items get OnDeletion and are freed.
  // The virtual count then starts at 0, and the window is rebuilt with or without LVS_OWNERDATA.
  if (Value) FItems->Clear();
  FOwnerData = Value;
  FItems->FVirtualCount = 0;
  RecreateWnd();
}

void TCustomListView::SetMultiSelect(bool Value) {
  if (Value == FMultiSelect) return;
  FMultiSelect = Value;
  RecreateWnd();
}

void TCustomListView::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  RecreateWnd();
}

void TCustomListView::SetHideSelection(bool Value) {
  if (Value == FHideSelection) return;
  FHideSelection = Value;
  RecreateWnd();
}

void TCustomListView::SetShowColumnHeaders(bool Value) {
  if (Value == FShowColumnHeaders) return;
  FShowColumnHeaders = Value;
  RecreateWnd();
}

void TCustomListView::SetColumnClick(bool Value) {
  if (Value == FColumnClick) return;
  FColumnClick = Value;
  RecreateWnd();
}

void TCustomListView::SetRowSelect(bool Value) {
  FRowSelect = Value;
  // Extended styles apply to a live window, so no recreation is needed.
  UpdateExStyles();
}

void TCustomListView::SetGridLines(bool Value) {
  FGridLines = Value;
  UpdateExStyles();
}

void TCustomListView::SetCheckboxes(bool Value) {
  FCheckboxes = Value;
  UpdateExStyles();
}

void TCustomListView::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  RecreateWnd();
}

TListItem* TCustomListView::Selected() { return GetNextItem(nullptr, LVNI_ALL, LVNI_SELECTED); }

void TCustomListView::SetSelected(TListItem* Value) {
  if (FHandle) {
    LVITEMW it{};
    it.stateMask = LVIS_SELECTED;
    it.state = 0;
    // Index -1 clears the selected bit on every row.
    SendMessageW(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
  } else {
    // Without a window, the saved selected bit is cleared on every item instead.
    for (TListItem* i : FItems->FItems) i->FSavedState &= ~static_cast<UINT>(LVIS_SELECTED);
  }
  // Then only Value is selected; a null Value leaves nothing selected.
  if (Value) Value->SetSelected(true);
}

TListItem* TCustomListView::ItemFocused() { return GetNextItem(nullptr, LVNI_ALL, LVNI_FOCUSED); }

void TCustomListView::SetItemFocused(TListItem* Value) {
  // A null Value changes nothing.
  if (Value) Value->SetFocused(true);
}

int TCustomListView::SelCount() {
  if (FHandle) return static_cast<int>(SendMessageW(FHandle, LVM_GETSELECTEDCOUNT, 0, 0));
  int n = 0;
  for (TListItem* i : FItems->FItems)
    if (i->FSavedState & LVIS_SELECTED) ++n;
  return n;
}

TListItem* TCustomListView::GetNextItem(TListItem* StartItem, int Direction, UINT States) {
  // nullptr without a window, and in a virtual list, whose rows have no objects.
  if (!FHandle || FOwnerData) return nullptr;
  int start = StartItem ? StartItem->Index() : -1;
  // A null StartItem searches from -1, so the first row is included in the search.
  int i = static_cast<int>(SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(Direction | States, 0)));
  // An index of -1 (no match) or past the items gives nullptr.
  return i >= 0 && i < static_cast<int>(FItems->FItems.size()) ? FItems->FItems[static_cast<size_t>(i)] : nullptr;
}

TListItem* TCustomListView::GetItemAt(int X, int Y) {
  LVHITTESTINFO hit{};
  hit.pt = POINT{X, Y};
  int i = static_cast<int>(SendMessageW(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // A hit outside any row, and any row of a virtual list, gives nullptr.
  if (FOwnerData || i < 0 || i >= static_cast<int>(FItems->FItems.size())) return nullptr;
  return FItems->FItems[static_cast<size_t>(i)];
}

TListItem* TCustomListView::TopItem() {
  int i = static_cast<int>(SendMessageW(Handle(), LVM_GETTOPINDEX, 0, 0));
  if (FOwnerData || i < 0 || i >= static_cast<int>(FItems->FItems.size())) return nullptr;
  return FItems->FItems[static_cast<size_t>(i)];
}

int TCustomListView::VisibleRowCount() { return static_cast<int>(SendMessageW(Handle(), LVM_GETCOUNTPERPAGE, 0, 0)); }

void TCustomListView::Scroll(int DX, int DY) { SendMessageW(Handle(), LVM_SCROLL, static_cast<WPARAM>(DX), DY); }

HWND TCustomListView::HeaderHandle() {
  if (!FHandle) return nullptr;
  return reinterpret_cast<HWND>(SendMessageW(FHandle, LVM_GETHEADER, 0, 0));
}

namespace {
int CALLBACK SortCallback(LPARAM A, LPARAM B, LPARAM Data) {
  // The sort's application data is the address of the caller's compare function, and each lParam
  // is a TListItem pointer.
  auto* compare = reinterpret_cast<const TLVCompareFunc*>(Data);
  return (*compare)(reinterpret_cast<TListItem*>(A), reinterpret_cast<TListItem*>(B));
}
}  // namespace

bool TCustomListView::CustomSort(const TLVCompareFunc& Compare) {
  if (FOwnerData) return false;
  if (!FHandle) {
    // Without a window the vector itself is sorted; stable_sort keeps equal items in their order.
    std::stable_sort(FItems->FItems.begin(), FItems->FItems.end(),
                     [&](TListItem* a, TListItem* b) { return Compare(a, b) < 0; });
    return true;
  }
  // LVM_SORTITEMS takes the application data in wParam and the callback in lParam; the compare
  // function stays valid because the send does not return until the sort is done.
  bool ok = SendMessageW(FHandle, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&Compare), reinterpret_cast<LPARAM>(SortCallback)) != 0;
  // The control now holds the new order, so FItems is reordered to match it.
  FItems->SyncOrder();
  return ok;
}

bool TCustomListView::AlphaSort() {
  return CustomSort([this](TListItem* a, TListItem* b) {
    if (OnCompare) {
      int r = 0;
      // When OnCompare is assigned it decides alone, with 0 as its data; otherwise captions are
      // compared case-insensitively through AnsiCompareText.
      OnCompare(this, a, b, 0, r);
      return r;
    }
    return AnsiCompareText(a->Caption(), b->Caption());
  });
}

void TCustomListView::OwnerDataFetch(int Index, int SubItem, std::string& Text, int& ImageIndex) {
  if (OnData) OnData(this, Index, SubItem, Text, ImageIndex);
}

void TCustomListView::GetDispInfo(NMLVDISPINFOW& Info) {
  LVITEMW& item = Info.item;
  std::string text;
  int image = -1;
  if (FOwnerData) {
    if (item.iItem < 0) return;
    // Virtual rows ask OnData for the text and image of the requested row and column.
    OwnerDataFetch(item.iItem, item.iSubItem, text, image);
  } else {
    TListItem* li = reinterpret_cast<TListItem*>(item.lParam);
    // A null lParam falls back to the row index.
    if (!li && item.iItem >= 0 && item.iItem < static_cast<int>(FItems->FItems.size()))
      li = FItems->FItems[static_cast<size_t>(item.iItem)];
    if (!li) return;
    // Column 0 shows the caption and column n shows sub-item n - 1, so iSubItem 2 reads
    // FSubItems[1]; beyond the sub-items the text stays empty.
    if (item.iSubItem == 0)
      text = li->FCaption;
    else if (item.iSubItem - 1 < li->FSubItems->Count())
      text = li->FSubItems->Strings(item.iSubItem - 1);
    // Only column 0 has an image.
    image = item.iSubItem == 0 ? li->FImageIndex : -1;
  }
  // Only the fields the control asked for are filled.
  if (item.mask & LVIF_TEXT) CopyToBuffer(text, item.pszText, item.cchTextMax);
  if (item.mask & LVIF_IMAGE) item.iImage = image;
}

void TCustomListView::ColClick(TListColumn* Column) {
  if (OnColumnClick) OnColumnClick(this, Column);
}

void TCustomListView::Change(TListItem* Item, TItemChange Change) {
  if (OnChange) OnChange(this, Item, Change);
}

void TCustomListView::Delete(TListItem* Item) {
  if (OnDeletion) OnDeletion(this, Item);
}

bool TCustomListView::CanEdit(TListItem* Item) {
  bool allow = !FReadOnly;
  if (OnEditing) OnEditing(this, Item, allow);
  return allow;
}

void TCustomListView::Edit(const LVITEMW& Item) {
  // A null text means the edit was cancelled.
  if (!Item.pszText) return;
  if (FOwnerData) {
    // A virtual list keeps no captions: its owner stores the text.
    std::string s = Narrow(Item.pszText);
    if (OnDataEdited) OnDataEdited(this, Item.iItem, s);
    return;
  }
  TListItem* li = reinterpret_cast<TListItem*>(Item.lParam);
  if (!li && Item.iItem >= 0 && Item.iItem < static_cast<int>(FItems->FItems.size()))
    li = FItems->FItems[static_cast<size_t>(Item.iItem)];
  if (!li) return;
  std::string s = Narrow(Item.pszText);
  if (OnEdited) OnEdited(this, li, s);
  // OnEdited may rewrite s, and the caption takes the result.
  li->SetCaption(s);
}

void TCustomListView::CNNotify(TMessage& Message) {
  auto* h = reinterpret_cast<NMHDR*>(Message.LParam);
  Message.Result = 0;
  switch (h->code) {
    case LVN_GETDISPINFOW:
      GetDispInfo(*reinterpret_cast<NMLVDISPINFOW*>(h));
      break;
    case LVN_COLUMNCLICK: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
      // Clicks on a header beyond the known columns are ignored.
      if (nm->iSubItem >= 0 && nm->iSubItem < FColumns.Count()) ColClick(FColumns[nm->iSubItem]);
      break;
    }
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
      // Only state changes, such as selection, focus or the check image, reach OnChange.
      if (!(nm->uChanged & LVIF_STATE)) break;
      TListItem* item = nullptr;
      if (!FOwnerData && nm->iItem >= 0 && nm->iItem < static_cast<int>(FItems->FItems.size()))
        item = FItems->FItems[static_cast<size_t>(nm->iItem)];
      Change(item, ctState);
      // XOR keeps only the bits that changed: an old state of 0 and a new state of LVIS_SELECTED
      // leave the selected bit, so OnSelectItem fires with true. Virtual rows are reported with a
      // null item.
      if ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED)
        if (OnSelectItem) OnSelectItem(this, item, (nm->uNewState & LVIS_SELECTED) != 0);
      break;
    }
    case LVN_BEGINLABELEDITW: {
      auto* nm = reinterpret_cast<NMLVDISPINFOW*>(h);
      TListItem* item = nullptr;
      if (!FOwnerData && nm->item.iItem >= 0 && nm->item.iItem < static_cast<int>(FItems->FItems.size()))
        item = FItems->FItems[static_cast<size_t>(nm->item.iItem)];
      // TRUE refuses the edit.
      Message.Result = CanEdit(item) ? FALSE : TRUE;
      break;
    }
    case LVN_ENDLABELEDITW:
      Edit(reinterpret_cast<NMLVDISPINFOW*>(h)->item);
      // FALSE declines the control's own copy of the text; Edit has already passed the text on.
      Message.Result = FALSE;
      break;
    default:
      break;
  }
}

void TCustomListView::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_NOTIFY) {
    // The window's own teardown notifies too; no events fire from a
    // half-destroyed control.
    if (Destroying()) {
      Message.Result = 0;
      return;
    }
    CNNotify(Message);
    return;
  }
  TWinControl::Dispatch(Message);
}
