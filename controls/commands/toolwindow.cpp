/*
 * Hosts tool windows that either sit on a TDockX or float as tool-style pop-ups on a hidden
 * TFloatingWindowParent host that belongs to the owner form. ChangeParent is the single path
 * between the docked and floating states: it swaps a form parent for a host, updates both docks'
 * lists, and raises the counters FHidden, FParentChanging, FBoundsGuard and FArrangeLock so that
 * visibility, size reports and layout wait until the move ends. In both states the window
 * computes, hit-tests and paints its own non-client area, runs its close button in a capture loop,
 * and hands sizing hit codes to BeginSizing. A global instance list and a static hook keep
 * floating windows shown, hidden, topmost and stacked above their owner as the application and
 * that form change.
 */
#include "controls/commands/toolwindow.h"

#include <algorithm>
#include <cstdio>

#include "controls/commands/core/captionfit.h"

// Resolved once at load from user32; when the lookup yields null, DrawFloatingNCArea falls back to
// DrawLibraryCaption.
TDrawCaptionProc ToolWindowDrawCaption = reinterpret_cast<TDrawCaptionProc>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "DrawCaption")));

namespace {

// Every live tool window, added by the constructor and removed by the destructor; HookProc is
// static and reaches the windows only through this list.
std::vector<TCustomToolWindowX*> Instances;

// Relies on the border hit codes HTLEFT through HTBOTTOMRIGHT being contiguous; Dispatch uses it
// to send a left press on a floating frame edge to BeginSizing.
bool IsSizingCode(LRESULT H) { return H >= HTLEFT && H <= HTBOTTOMRIGHT; }

// Posted to redraw the docked frame after the current message.
constexpr UINT WM_TB_REDRAWFRAME = 6063;
// Checks the floating window's place above its owner form a little after
// the form was shown or raised, once the display has caught up.
constexpr UINT_PTR RestackTimer = 6064;
// In milliseconds, as SetTimer takes it.
constexpr UINT RestackDelay = 100;

}  // namespace

// Rows are chosen by whether a close button is shown when docked and columns by the style's enum
// value, so the style must stay in 0..2; with the close button every style gives 14.
int DragHandleSize(bool CloseButtonWhenDocked, TDragHandleStyle Style) {
  static const int Sizes[2][3] = {{9, 0, 6}, {14, 14, 14}};
  return Sizes[CloseButtonWhenDocked ? 1 : 0][Style];
}

// Offset of the first grip bar inside the drag handle, indexed like DragHandleSize;
// DrawDockedNCArea adds the 2-pixel frame to it.
int DragHandleOffset(bool CloseButtonWhenDocked, TDragHandleStyle Style) {
  static const int Offsets[2][3] = {{2, 0, 1}, {3, 0, 5}};
  return Offsets[CloseButtonWhenDocked ? 1 : 0][Style];
}

// Shared by layout, hit testing and caption drawing, so all three agree on the caption height.
int SmallCaptionHeight() { return GetSystemMetrics(SM_CYSMCAPTION); }

// Borderless and zero-sized: the form only parents a floating tool window, and ParentForm records
// which form owns it.
TFloatingWindowParent::TFloatingWindowParent(TComponent* AOwner, TCustomForm* ParentForm)
    : TForm(AOwner, "TFloatingWindowParent"), FParentForm(ParentForm) {
  SetBorderStyle(bsNone);
  SetBounds(0, 0, 0, 0);
  char Name[64];
  // Embeds the host's address as eight hex digits, so hosts alive at the same time get different
  // component names.
  std::snprintf(Name, sizeof Name, "TBXFloatingWindowParent_%.8x",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
  SetName(Name);
}

bool TFloatingWindowParent::DialogKey(WORD Key, TShiftState Shift) {
  // Escape is reported as handled even when the form has no handle; any modifier or other key goes
  // to the form's own handling.
  if (Key == VK_ESCAPE && (Shift & (ssShift | ssCtrl | ssAlt)) == 0) {
    // Escape in a floating tool window goes back to the form.
    if (FParentForm && FParentForm->HandleAllocated()) {
      HWND Form = FParentForm->Handle();
      // For an MDI child the frame is activated, then focus goes to the form's active control, or
      // to the form when it has none with a handle.
      SetActiveWindow(FormFrameWindow(Form));
      if (TWinControl* C = FParentForm->ActiveControl(); C && C->HandleAllocated())
        ::SetFocus(C->Handle());
      else
        ::SetFocus(Form);
    }
    return true;
  }
  return TForm::DialogKey(Key, Shift);
}

// The hook is registered per instance but fires for all windows; only application activation,
// position changes and window destruction are requested.
TCustomToolWindowX::TCustomToolWindowX(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = csAcceptsControls | csClickEvents | csDoubleClicks | csSetCaption;
  FColor = clBtnFace;
  FParentColor = false;
  RegisterHookProc(HookProc, HookCode(hpAppActivate) | HookCode(hpWindowPosChanged) | HookCode(hpWindowDestroyed));
  Instances.push_back(this);
}

TCustomToolWindowX::~TCustomToolWindowX() {
  // Both the current and the last dock drop the window from their lists, so no dock keeps a
  // pointer to it after destruction.
  Instances.erase(std::remove(Instances.begin(), Instances.end(), this), Instances.end());
  UnregisterHookProc(HookProc);
  for (TDockX* D : {FDockedTo, FLastDock})
    if (D) {
      auto& L = const_cast<std::vector<TCustomToolWindowX*>&>(D->DockList());
      L.erase(std::remove(L.begin(), L.end(), this), L.end());
      auto& V = const_cast<std::vector<TCustomToolWindowX*>&>(D->DockVisibleList());
      V.erase(std::remove(V.begin(), V.end(), this), V.end());
    }
  // FHost is cleared before the parent is, so code that runs while unparenting sees no host; the
  // host form is deleted only after the window has left it.
  TFloatingWindowParent* Host = FHost;
  FHost = nullptr;
  if (Parent()) TCustomControl::SetParent(nullptr);
  delete Host;
}

// Host form first, then the parent's form, then the owner if it is a form; may return null.
TCustomForm* TCustomToolWindowX::OwnerForm() {
  if (FHost) return FHost->ParentForm();
  if (Parent()) return Parent()->GetParentForm();
  return dynamic_cast<TCustomForm*>(Owner());
}

void TCustomToolWindowX::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.WinClassName = L"TToolWindowX";
  // Without the class redraw styles a resize does not repaint the whole window; WM_SIZE repaints
  // the floating frame itself.
  Params.WindowClassStyle &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
  if (!FDockedTo && FHost) {
    // Floating: a tool-style pop-up owned by the owner form; the frame is
    // measured and drawn here, not by the system.
    Params.Style = (Params.Style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP | WS_CLIPCHILDREN;
    // Created hidden: UpdateVisibility decides whether the pop-up is shown once the handle exists.
    Params.Style &= ~static_cast<DWORD>(WS_VISIBLE);
    Params.ExStyle |= WS_EX_TOOLWINDOW;
    TCustomForm* F = FHost->ParentForm();
    Params.WndParent = F ? F->Handle() : nullptr;
  }
}

void TCustomToolWindowX::CreateWnd() {
  TCustomControl::CreateWnd();
  // UpdateVisibility returns early without a handle, so it must run again once the window exists.
  UpdateVisibility();
}

// Every parent change, including framework streaming, goes through ChangeParent.
void TCustomToolWindowX::SetParent(TWinControl* AParent) { ChangeParent(AParent); }

void TCustomToolWindowX::ChangeParent(TWinControl* P) {
  // Checked before any state changes, so a rejected parent leaves the window untouched.
  if (P && !dynamic_cast<TDockX*>(P) && !dynamic_cast<TCustomForm*>(P))
    throw EInvalidOperation("A tool window can only be placed on a TDockX or directly on the form");
  if (auto* F = dynamic_cast<TCustomForm*>(P); F && !dynamic_cast<TFloatingWindowParent*>(F)) {
    // An existing host is reused only for the same form; FreeNotification lets Notification delete
    // the host when that form goes.
    if (!FHost || FHost->ParentForm() != F) {
      FHost = new TFloatingWindowParent(nullptr, F);
      FHost->HandleNeeded();
      F->FreeNotification(this);
    }
    P = FHost;
  }
  TDockX* OldDock = dynamic_cast<TDockX*>(Parent());
  TDockX* NewDock = dynamic_cast<TDockX*>(P);
  // Same parent: only FDockedTo is resynced and no events fire.
  if (P == Parent()) {
    FDockedTo = NewDock;
    return;
  }
  // No events fire while destroying or when the window is only being unparented (P null).
  const bool Destroy = Destroying();
  if (!Destroy && P) {
    if (OnDockChanging) OnDockChanging(this);
    if (OnDockChangingEx) OnDockChangingEx(this, NewDock);
    if (OnRecreating) OnRecreating(this);
  }
  // FHidden keeps ShouldBeVisible false, FParentChanging stops WM_MOVE from firing OnMove,
  // BeginArrange defers each dock's layout, FBoundsGuard stops SetBounds reporting SizeChanging,
  // and FArrangeLock defers ArrangeControls; each is undone on both the normal and the exception
  // path.
  ++FHidden;
  ++FParentChanging;
  if (OldDock) OldDock->BeginArrange();
  if (NewDock) NewDock->BeginArrange();
  ++FBoundsGuard;
  ++FArrangeLock;
  TWinControl* OldParent = Parent();
  try {
    if (P && OnDockChangingHidden) OnDockChangingHidden(this, NewDock);
    if (OldDock) {
      // With FUseLastDock the old dock stays the last dock, so it keeps the window in its dock
      // list and only drops it from the visible list.
      if (!FUseLastDock) OldDock->ChangeDockList(false, this);
      OldDock->UpdateVisibleList(this, true);
    }
    // FDockedTo changes between the two calls, so when the window is parented again CreateParams
    // already sees the new docked or floating state.
    TCustomControl::SetParent(nullptr);
    FDockedTo = NewDock;
    TCustomControl::SetParent(P);
    // The host the window just left is deleted unless it is the new parent.
    if (auto* OldHost = dynamic_cast<TFloatingWindowParent*>(OldParent); OldHost && OldHost != P) {
      if (OldHost == FHost) FHost = nullptr;
      delete OldHost;
    }
    if (NewDock) {
      if (!FUseLastDock)
        NewDock->ChangeDockList(true, this);
      else
        SetLastDock(NewDock);
      NewDock->UpdateVisibleList(this);
    } else if (P) {
      // A floating window takes its undocked size at the remembered floating position.
      SIZE S = SizeFor(dtNotDocked);
      TCustomControl::SetBounds(FFloatingPosition.x, FFloatingPosition.y, S.cx, S.cy);
    }
  } catch (...) {
    // FDockedTo is resynced from the parent the window actually ended up with before the counters
    // are undone and the exception is rethrown.
    FDockedTo = dynamic_cast<TDockX*>(Parent());
    --FArrangeLock;
    --FBoundsGuard;
    if (NewDock) NewDock->EndArrange();
    if (OldDock) OldDock->EndArrange();
    --FHidden;
    --FParentChanging;
    throw;
  }
  // The lock drops first so ArrangeControls runs now, while FBoundsGuard is still up so its resize
  // is not reported; the docks end their arrangement afterwards and lay out the new size.
  --FArrangeLock;
  ArrangeControls();
  --FBoundsGuard;
  if (NewDock) NewDock->EndArrange();
  if (OldDock) OldDock->EndArrange();
  --FHidden;
  --FParentChanging;
  // Runs only after FHidden has returned to zero, otherwise the window would stay hidden.
  UpdateVisibility();
  if (Parent() && !Destroy && OnMove) OnMove(this);
  if (!Destroy && P) {
    if (OnRecreated) OnRecreated(this);
    if (OnDockChanged) OnDockChanged(this);
  }
}

void TCustomToolWindowX::SetDockedTo(TDockX* Value) {
  // Null means float on the owner form; with no owner form this throws.
  if (Value)
    ChangeParent(Value);
  else if (TCustomForm* F = OwnerForm())
    ChangeParent(F);
  else
    throw EInvalidOperation("Control '" + Name() + "' has no parent window");
}

void TCustomToolWindowX::SetLastDock(TDockX* Value) {
  // While docked with FUseLastDock, the last dock is forced to the current dock.
  if (FUseLastDock && FDockedTo && Value != FDockedTo) Value = FDockedTo;
  if (Value == FLastDock) {
    // Setting the same dock again re-adds the window to its dock list.
    if (Value) Value->ChangeDockList(true, this);
    return;
  }
  // The previous last dock drops the window only when it is not also the parent, which must keep
  // it.
  if (FLastDock && FLastDock != Parent()) FLastDock->ChangeDockList(false, this);
  FLastDock = Value;
  if (Value) {
    // Recording a dock switches FUseLastDock on.
    FUseLastDock = true;
    Value->FreeNotification(this);
    Value->ChangeDockList(true, this);
  }
}

void TCustomToolWindowX::SetUseLastDock(bool Value) {
  if (Value == FUseLastDock) return;
  FUseLastDock = Value;
  // Records the current dock; when floating this passes null, which leaves FLastDock as it is.
  if (Value)
    SetLastDock(FDockedTo);
  else {
    if (FLastDock && FLastDock != Parent()) FLastDock->ChangeDockList(false, this);
    FLastDock = nullptr;
  }
}

void TCustomToolWindowX::SetDefaultDock(TDockX* Value) {
  FDefaultDock = Value;
  // Lets Notification clear the pointer if the dock is removed.
  if (Value) Value->FreeNotification(this);
}

void TCustomToolWindowX::SetDockPos(int Value) {
  FDockPos = Value;
  // Not range-checked here; the dock's arrangement decides the final place.
  if (FDockedTo) FDockedTo->ArrangeToolbars();
}

void TCustomToolWindowX::SetDockRow(int Value) {
  FDockRow = Value;
  if (FDockedTo) FDockedTo->ArrangeToolbars();
}

void TCustomToolWindowX::SetFullSize(bool Value) {
  FFullSize = Value;
  // ArrangeControls stretches a full-size window across the dock's client width, or its height on
  // a vertical dock.
  ArrangeControls();
  if (FDockedTo) FDockedTo->ArrangeToolbars();
}

void TCustomToolWindowX::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  // Changes the frame size, so WM_NCCALCSIZE must run again.
  RecalcNCArea();
}
void TCustomToolWindowX::SetCloseButton(bool Value) {
  FCloseButton = Value;
  // The button does not change the frame size, so only the frame repaints.
  if (HandleAllocated()) RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}
void TCustomToolWindowX::SetCloseButtonWhenDocked(bool Value) {
  FCloseButtonWhenDocked = Value;
  // The docked handle grows or shrinks with the close button, so both the frame and the dock's
  // layout change.
  RecalcNCArea();
  if (FDockedTo) FDockedTo->ArrangeToolbars();
}
void TCustomToolWindowX::SetDragHandleStyle(TDragHandleStyle Value) {
  FDragHandleStyle = Value;
  RecalcNCArea();
  if (FDockedTo) FDockedTo->ArrangeToolbars();
}
void TCustomToolWindowX::SetShowCaption(bool Value) {
  FShowCaption = Value;
  // The caption changes the floating frame height and so the window size.
  RecalcNCArea();
  ArrangeControls();
}
void TCustomToolWindowX::SetFloatingMode(TFloatingMode Value) {
  FFloatingMode = Value;
  UpdateVisibility();
}

void TCustomToolWindowX::TextChanged() {
  // Only a floating window with a visible caption draws the text.
  if (HandleAllocated() && !FDockedTo && FHost && FShowCaption)
    RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TCustomToolWindowX::AlignControls(TControl* AControl, TRect& Rect) {
  // Toolbars switch this off through GetWindowParams and lay out their children in OrderControls.
  if (WindowParams().CallAlignControls) TCustomControl::AlignControls(AControl, Rect);
}

void TCustomToolWindowX::SetHideWhenInactive(bool Value) {
  FHideWhenInactive = Value;
  UpdateVisibility();
}

void TCustomToolWindowX::SetFloatingPosition(TPoint Value) {
  // Always stored, applied only while floating on the host; the size is unchanged, and the guard
  // also stops SizeChanging.
  FFloatingPosition = Value;
  if (!FDockedTo && FHost && Parent()) {
    ++FBoundsGuard;
    TCustomControl::SetBounds(Value.x, Value.y, FWidth, FHeight);
    --FBoundsGuard;
  }
}

void TCustomToolWindowX::RecalcNCArea() {
  // SWP_FRAMECHANGED sends WM_NCCALCSIZE, so Dispatch recomputes the client area; without a handle
  // nothing happens.
  if (HandleAllocated())
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

// A resizable window uses the sizing frame metric, any other the fixed frame metric.
int TCustomToolWindowX::FloatFrameWidth() { return GetSystemMetrics(FResizable ? SM_CXFRAME : SM_CXFIXEDFRAME); }
int TCustomToolWindowX::FloatFrameHeight() { return GetSystemMetrics(FResizable ? SM_CYFRAME : SM_CYFIXEDFRAME); }

// A 2-pixel border on each side, plus the drag handle on the top edge of a vertical dock or the
// left edge otherwise, unless the dock forbids dragging; a horizontal dock with a 9-pixel handle
// gives {11,2,2,2}.
TRect TCustomToolWindowX::DockedFrame() {
  TRect R{2, 2, 2, 2};
  if (FDockedTo && !FDockedTo->AllowDrag()) return R;
  int H = DragHandleSize(FCloseButtonWhenDocked, FDragHandleStyle);
  if (FDockedTo && FDockedTo->Vertical())
    R.top += H;
  else
    R.left += H;
  return R;
}

// Floating adds two frame widths and heights plus the caption; docked adds 2 pixels on each side
// and the handle along the dock's length, so a top dock with 100x22 of controls and a 9-pixel
// handle gives 113x26.
SIZE TCustomToolWindowX::AddNonClientSize(SIZE S, TDockType Type) {
  if (Type == dtNotDocked) {
    S.cx += 2 * FloatFrameWidth();
    S.cy += 2 * FloatFrameHeight() + (FShowCaption ? SmallCaptionHeight() : 0);
    return S;
  }
  int H = DragHandleSize(FCloseButtonWhenDocked, FDragHandleStyle);
  if (Type == dtLeftRight) {
    S.cx += 4;
    S.cy += 4 + H;
  } else {
    S.cx += 4 + H;
    S.cy += 4;
  }
  return S;
}

SIZE TCustomToolWindowX::SizeFor(TDockType Type) {
  // Measures without moving any control.
  SIZE S = OrderControls(false, Type, nullptr);
  return AddNonClientSize(S, Type);
}

int TCustomToolWindowX::GetRowSize() {
  // Floating has no dock row, so the window's own undocked thickness stands in.
  if (!FDockedTo) return DockedThickness(dtNotDocked);
  return FDockedTo->RowSize(FDockRow);
}

void TCustomToolWindowX::Loaded() {
  TCustomControl::Loaded();
  // Layout was deferred while loading; the child order has to be known before the first
  // arrangement.
  InitChildOrder();
  ArrangeControls();
}

void TCustomToolWindowX::ArrangeControls() {
  // A deferred call only sets FArrangeNeeded.
  if (FArrangeLock > 0 || (FComponentState & csLoading) || Destroying() || !Parent()) {
    FArrangeNeeded = true;
    return;
  }
  FArrangeNeeded = false;
  TDockType Type = !FDockedTo ? dtNotDocked : (FDockedTo->Vertical() ? dtLeftRight : dtTopBottom);
  SIZE S = OrderControls(true, Type, FDockedTo);
  int W, H;
  if (FDockedTo) {
    // The thickness across the dock is the larger of the row size and the window's own docked
    // thickness, so every toolbar in a row matches the thickest; a top dock with 200x20 of
    // controls, a 24-pixel row and frame {11,2,2,2} gives 213x28.
    int Row = std::max(GetRowSize(), DockedThickness(Type));
    TRect F = DockedFrame();
    if (Type == dtLeftRight) S.cx = std::max<LONG>(S.cx, Row);
    else S.cy = std::max<LONG>(S.cy, Row);
    W = S.cx + F.left + F.right;
    H = S.cy + F.top + F.bottom;
    if (FFullSize) {
      if (Type == dtLeftRight) H = FDockedTo->ClientHeight();
      else W = FDockedTo->ClientWidth();
    }
  } else {
    SIZE T = AddNonClientSize(S, dtNotDocked);
    W = T.cx;
    H = T.cy;
  }
  // Bounds change only on a real size change, and only then is the dock rearranged.
  if (W != FWidth || H != FHeight) {
    ++FBoundsGuard;
    SetBounds(FLeft, FTop, W, H);
    --FBoundsGuard;
    if (FDockedTo) FDockedTo->ArrangeToolbars();
  }
}

void TCustomToolWindowX::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Only a resize from outside the window's own layout (guard at zero) is reported to
  // SizeChanging, before it is applied.
  if (FBoundsGuard == 0 && (AWidth != FWidth || AHeight != FHeight)) SizeChanging(AWidth, AHeight);
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // While floating on its host the new position becomes FFloatingPosition, so refloating returns
  // there.
  if (!FDockedTo && FHost && Parent() == FHost) FFloatingPosition = {ALeft, ATop};
}

void TCustomToolWindowX::MoveOnScreen(bool OnlyIfFullyOffscreen) {
  if (FDockedTo || !HandleAllocated()) return;
  RECT R;
  GetWindowRect(FHandle, &R);
  MONITORINFO MI{};
  MI.cbSize = sizeof MI;
  RECT Work;
  // Uses the work area of the nearest monitor, or the primary work area when the monitor query
  // fails.
  if (GetMonitorInfoW(MonitorFromRect(&R, MONITOR_DEFAULTTONEAREST), &MI))
    Work = MI.rcWork;
  else
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
  RECT I;
  // With OnlyIfFullyOffscreen, any overlap with the work area leaves the window where it is.
  if (OnlyIfFullyOffscreen && IntersectRect(&I, &R, &Work)) return;
  int W = R.right - R.left, H = R.bottom - R.top;
  // Right and bottom are fixed before left and top, so a window larger than the work area keeps
  // its top-left corner visible; a 200-wide window at x 1850 on a 1920-wide area moves to x 1720.
  if (R.right > Work.right) OffsetRect(&R, Work.right - R.right, 0);
  if (R.bottom > Work.bottom) OffsetRect(&R, 0, Work.bottom - R.bottom);
  if (R.left < Work.left) OffsetRect(&R, Work.left - R.left, 0);
  if (R.top < Work.top) OffsetRect(&R, 0, Work.top - R.top);
  SetBounds(R.left, R.top, W, H);
}

HWND FormFrameWindow(HWND Form) {
  // An MDI child's frame is the parent of its MDI client.
  if (Form && (GetWindowLongPtrW(Form, GWL_EXSTYLE) & WS_EX_MDICHILD))
    if (HWND Client = GetParent(Form))
      if (HWND Frame = GetParent(Client)) return Frame;
  return Form;
}

namespace {

// Found takes the first candidate and is replaced once by a non-topmost one.
struct TActivateSearch {
  HWND Except;
  HWND Found = nullptr;
  bool FoundTopmost = false;
};

BOOL CALLBACK FindWindowToActivate(HWND W, LPARAM Data) {
  auto* S = reinterpret_cast<TActivateSearch*>(Data);
  // The excluded window, the application window and hidden or disabled windows are skipped.
  if (W == S->Except || (Application && W == Application->Handle())) return TRUE;
  if (!IsWindowVisible(W) || !IsWindowEnabled(W)) return TRUE;
  const bool Topmost = (GetWindowLongPtrW(W, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  if (!S->Found || (S->FoundTopmost && !Topmost)) {
    S->Found = W;
    S->FoundTopmost = Topmost;
  }
  // Topmost candidates keep the enumeration going, and the first non-topmost candidate is taken
  // and ends it.
  return Topmost ? TRUE : FALSE;  // a non-topmost one ends the search
}

}  // namespace

// Activates another visible, enabled window of the thread than Except and the
// application window, a non-topmost one when there is one.
void ActivateOtherWindow(HWND Except) {
  TActivateSearch S{Except};
  EnumThreadWindows(GetCurrentThreadId(), FindWindowToActivate, reinterpret_cast<LPARAM>(&S));
  if (S.Found) SetActiveWindow(S.Found);
}

// The result is the insert-after handle for SetWindowPos, so the tool window lands directly below
// After.
HWND TCustomToolWindowX::PlaceAbove(HWND Form) {
  // Just below the highest of the form's owned windows that lie right above
  // it; without any, just above the form (below it, it would be hidden
  // behind it).
  HWND After = nullptr;
  // Walks up the Z order from the form only while the windows are owned by it, skipping this
  // window, so After ends as the highest of that run.
  for (HWND W = GetWindow(Form, GW_HWNDPREV); W && GetWindow(W, GW_OWNER) == Form; W = GetWindow(W, GW_HWNDPREV))
    if (W != FHandle) After = W;
  if (!After) {
    After = GetWindow(Form, GW_HWNDPREV);
    // This window may itself be right above the form; the one above it is used instead, or
    // HWND_TOP when nothing is above.
    if (After == FHandle) After = GetWindow(FHandle, GW_HWNDPREV);
    if (!After) After = HWND_TOP;
  }
  return After;
}

void TCustomToolWindowX::PostRestack() {
  // SetTimer with the same ID restarts the timer, so repeated calls coalesce into one restack.
  if (HandleAllocated()) SetTimer(FHandle, RestackTimer, RestackDelay, nullptr);
}

void TCustomToolWindowX::Restack() {
  // Only a visible, floating window kept above its parent form and still owned by that form is
  // restacked.
  if (!HandleAllocated() || FDockedTo || !FHost || FFloatingMode != fmOnTopOfParentForm) return;
  if (!IsWindowVisible(FHandle)) return;
  TCustomForm* F = FHost->ParentForm();
  if (!F || !F->HandleAllocated()) return;
  const HWND Form = F->Handle();
  if (GetWindow(FHandle, GW_OWNER) != Form) return;
  // Some display servers raise a form over its owned windows when it takes
  // the focus, and the form's new window after a re-creation starts out
  // above the older floating window: only a window found below is moved.
  for (HWND W = GetWindow(Form, GW_HWNDNEXT); W; W = GetWindow(W, GW_HWNDNEXT))
    if (W == FHandle) {
      SetWindowPos(FHandle, PlaceAbove(Form), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return;
    }
}

HWND TCustomToolWindowX::OwnerFrameWindow() {
  // Null when there is no host form or it has no handle.
  TCustomForm* F = FHost ? FHost->ParentForm() : nullptr;
  if (!F || !F->HandleAllocated()) return nullptr;
  return FormFrameWindow(F->Handle());
}

bool TCustomToolWindowX::ShouldBeVisible() {
  // FHidden keeps the window hidden during a parent change.
  if (!Visible() || FHidden > 0) return false;
  if (FFloatingMode == fmOnTopOfParentForm) {
    TCustomForm* F = FHost->ParentForm();
    if (!F || !F->HandleAllocated()) return false;
    HWND Form = F->Handle(), Frame = FormFrameWindow(Form);
    // A window kept above its parent form hides while the application is minimized or the form or
    // its MDI frame is hidden or minimized.
    if (Application && IsIconic(Application->Handle())) return false;
    for (HWND W : {Form, Frame})
      if (!IsWindowVisible(W) || IsIconic(W)) return false;
  }
  // With HideWhenInactive the window also needs an active window in the application.
  return !FHideWhenInactive || IsAnyWindowActive();
}

void TCustomToolWindowX::UpdateTopmost() {
  if (!HandleAllocated()) return;
  bool Topmost;
  // A window above all forms is topmost only while enabled; WM_ENABLE re-runs this.
  if (FFloatingMode == fmOnTopOfAllForms) {
    Topmost = IsWindowEnabled(FHandle) != FALSE;
  } else {
    HWND Owner = GetWindow(FHandle, GW_OWNER);
    // Otherwise it copies the owner's topmost style, so it stays above a topmost owner.
    Topmost = Owner && (GetWindowLongPtrW(Owner, GWL_EXSTYLE) & WS_EX_TOPMOST);
  }
  const bool Now = (GetWindowLongPtrW(FHandle, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  if (Topmost != Now)
    SetWindowPos(FHandle, Topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomToolWindowX::UpdateVisibility() {
  if (!HandleAllocated() || FDockedTo || !FHost) return;
  // The caption draws inactive while the application is inactive, unless HideWhenInactive hides
  // the window instead.
  const bool Inactive = !FHideWhenInactive && !IsAnyWindowActive();
  if (Inactive != FInactiveCaption) {
    FInactiveCaption = Inactive;
    if (FShowCaption) RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }
  const bool Show = ShouldBeVisible();
  TCustomForm* F = FHost->ParentForm();
  const HWND Form = F && F->HandleAllocated() ? F->Handle() : nullptr;
  // Nothing more to do when the window's visibility already matches.
  if (Show == (IsWindowVisible(FHandle) != FALSE)) return;
  UINT ZFlag = SWP_NOZORDER;
  HWND After = nullptr;
  if (Show) {
    if (FFloatingMode == fmOnTopOfAllForms) {
      // Owned by the application window, the window is tied to no single form.
      if (Application) SetWindowLongPtrW(FHandle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Application->Handle()));
    } else if (Form) {
      // Re-owned by the form and inserted right above it; ZFlag is cleared so After takes effect.
      if (GetWindow(FHandle, GW_OWNER) != Form) SetWindowLongPtrW(FHandle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Form));
      After = PlaceAbove(Form);
      ZFlag = 0;
    }
  }
  UpdateTopmost();
  const bool WasActive = GetActiveWindow() == FHandle;
  SetWindowPos(FHandle, After, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | ZFlag | (Show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  // The form may be raised over the window after this, so a delayed restack checks the order
  // again.
  if (Show && Form && FFloatingMode == fmOnTopOfParentForm) PostRestack();
  // Hiding the active window passes the activation to another of the thread's windows.
  if (!Show && WasActive) ActivateOtherWindow(FHandle);
}

void TCustomToolWindowX::HookProc(THookProcCode Code, void* Wnd, uintptr_t, intptr_t LParam) {
  const HWND W = static_cast<HWND>(Wnd);
  // Iterates over a copy, so windows created or destroyed by the handlers do not disturb the loop.
  for (TCustomToolWindowX* T : std::vector<TCustomToolWindowX*>(Instances)) {
    if (T->FDockedTo || !T->FHost || !T->HandleAllocated()) continue;
    if (Code == hpAppActivate) {
      T->UpdateVisibility();
    } else if (Code == hpWindowPosChanged && T->FFloatingMode == fmOnTopOfParentForm) {
      TCustomForm* F = T->FHost->ParentForm();
      if (F && F->HandleAllocated() && W != T->FHandle &&
          (W == F->Handle() || W == T->OwnerFrameWindow() || IsChild(F->Handle(), W))) {
        T->UpdateVisibility();
        const auto* Pos = reinterpret_cast<const WINDOWPOS*>(LParam);
        // A restack is posted only when the form itself changed Z order.
        if (W == F->Handle() && Pos && !(Pos->flags & SWP_NOZORDER) && IsWindowVisible(T->FHandle)) T->PostRestack();
      }
    } else if (Code == hpWindowDestroyed && W && GetWindow(T->FHandle, GW_OWNER) == W && T->Parent() &&
               T->Parent()->HandleAllocated()) {
      // Owned windows go with their owner: this one moves to its host.
      SetWindowLongPtrW(T->FHandle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(T->Parent()->Handle()));
    }
  }
}

void TCustomToolWindowX::VisibleChanged() {
  TCustomControl::VisibleChanged();
  if (FDockedTo) FDockedTo->UpdateVisibleList(this);
  UpdateVisibility();
  // The dock's visible list and the floating window's visibility are updated before the event
  // fires.
  if (OnVisibleChanged) OnVisibleChanged(this);
}

void TCustomToolWindowX::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Clears pointers to removed docks so they are never used after removal.
  if (AComponent == static_cast<TComponent*>(FDefaultDock)) FDefaultDock = nullptr;
  if (AComponent == static_cast<TComponent*>(FLastDock)) FLastDock = nullptr;
  if (FHost && AComponent == static_cast<TComponent*>(FHost->ParentForm())) {
    // Such a window is owned by the application window, so it keeps its host and only forgets the
    // form.
    if (FFloatingMode == fmOnTopOfAllForms && Parent() == FHost) {
      // It floats over every form: it only forgets the one that went.
      FHost->ForgetParentForm();
      return;
    }
    // The owner form goes: so does the floating window's host.
    TFloatingWindowParent* H = FHost;
    FHost = nullptr;
    if (Parent() == H) TCustomControl::SetParent(nullptr);
    delete H;
  }
}

// Window coordinates. Docked, the square is the handle size minus 3: at the far end of the handle
// on a vertical dock, at its top otherwise. A 14-pixel handle gives {3,2,14,13}.
TRect TCustomToolWindowX::CloseButtonRect() {
  if (FDockedTo) {
    int Z = DragHandleSize(FCloseButtonWhenDocked, FDragHandleStyle) - 3;
    if (FDockedTo->Vertical()) {
      int X = ClientWidth() + 2 - Z;
      return {X, 3, X + Z, 3 + Z};
    }
    return {3, 2, 3 + Z, 2 + Z};
  }
  // Floating, the square is one pixel less than the caption height, at the caption's right end;
  // frame 3, caption 15 and client width 100 give {89,3,103,17}.
  int C = SmallCaptionHeight();
  int FW = FloatFrameWidth(), FH = FloatFrameHeight();
  int Right = FW + ClientWidth();
  return {Right - (C - 1), FH, Right, FH + C - 1};
}

LRESULT TCustomToolWindowX::HitTest(int X, int Y) {
  // X, Y in window coordinates.
  const int W = FWidth, H = FHeight;
  if (FDockedTo) {
    if (FCloseButtonWhenDocked && FDockedTo->AllowDrag()) {
      TRect C = CloseButtonRect();
      POINT P{X, Y};
      if (PtInRect(&C, P)) return HTCLOSE;
    }
    // Docked, everything except the close button is client area; MouseDown starts dragging from
    // there.
    return HTCLIENT;
  }
  const int FX = FloatFrameWidth(), FY = FloatFrameHeight();
  if (FShowCaption && Y >= FY && Y < FY + SmallCaptionHeight() && X >= FX && X < W - FX) {
    TRect C = CloseButtonRect();
    POINT P{X, Y};
    if (FCloseButton && PtInRect(&C, P)) return HTCLOSE;
    // Returning client for the caption makes a caption drag go through MouseDown and BeginMoving.
    return HTCLIENT;
  }
  if (!FResizable) return HTCLIENT;
  // Without corners, a corner point counts as the top or bottom edge first, then left or right.
  if (!WindowParams().ResizeEightCorner) {
    if (Y >= 0 && Y < FY) return HTTOP;
    if (Y >= H - FY - 1 && Y < H) return HTBOTTOM;
    if (X >= 0 && X < FX) return HTLEFT;
    if (X >= W - FX - 1 && X < W) return HTRIGHT;
    return HTCLIENT;
  }
  // Corners reach a caption's height along each edge.
  const int C = SmallCaptionHeight() - 1 + FX;
  // With frame 3 and caption 15, C is 17, so point (1,10) is HTTOPLEFT.
  if (X >= 0 && X < FX) return Y < C ? HTTOPLEFT : Y >= H - C ? HTBOTTOMLEFT : HTLEFT;
  if (X >= W - FX - 1 && X < W) return Y < C ? HTTOPRIGHT : Y >= H - C ? HTBOTTOMRIGHT : HTRIGHT;
  if (Y >= 0 && Y < FY) return X < C ? HTTOPLEFT : X >= W - C ? HTTOPRIGHT : HTTOP;
  if (Y >= H - FY - 1 && Y < H) return X < C ? HTBOTTOMLEFT : X >= W - C ? HTBOTTOMRIGHT : HTBOTTOM;
  return HTCLIENT;
}

bool TCustomToolWindowX::BackgroundShows() {
  // The dock's pattern shows only when the dock uses a background and extends it to toolbars.
  return FDockedTo && FDockedTo->UsingBackground() && FDockedTo->BackgroundOnToolbars();
}

void TCustomToolWindowX::DockBackgroundChanged() {
  if (!HandleAllocated()) return;
  // Both the client and the frame show the pattern, so both repaint.
  InvalidateRect(FHandle, nullptr, FALSE);
  PostFrameRedraw();
}

HPALETTE TCustomToolWindowX::GetPalette() {
  // The palette comes only from a docked window's dock background.
  if (FDockedTo && FDockedTo->UsingBackground()) return FDockedTo->Background()->Palette();
  return nullptr;
}

bool TCustomToolWindowX::PaletteChanged(bool Foreground) {
  const bool Result = TCustomControl::PaletteChanged(Foreground);
  // A palette realized in the background changes colours drawn with it, so the frame and client
  // repaint.
  if (Result && !Foreground) {
    PostFrameRedraw();
    if (HandleAllocated()) InvalidateRect(FHandle, nullptr, FALSE);
  }
  return Result;
}

void TCustomToolWindowX::PostFrameRedraw() {
  if (!HandleAllocated()) return;
  MSG M;
  // Pending requests are removed first, so at most one frame redraw is queued and it runs after
  // the current message.
  while (PeekMessageW(&M, FHandle, WM_TB_REDRAWFRAME, WM_TB_REDRAWFRAME, PM_REMOVE | PM_NOYIELD)) {
  }
  PostMessageW(FHandle, WM_TB_REDRAWFRAME, 0, 0);
}

void TCustomToolWindowX::SetColor(TColor Value) {
  TCustomControl::SetColor(Value);
  // The docked frame is painted in FColor, so it repaints.
  if (FDockedTo) PostFrameRedraw();
}

void TCustomToolWindowX::DrawDockedNCArea(HDC DC) {
  RECT R{0, 0, FWidth, FHeight};
  // Created per paint and deleted at the end.
  HBRUSH Face = CreateSolidBrush(ColorToRGB(FColor));
  // The outer pixel is a raised edge for bsSingle, the face colour otherwise; the next ring holds
  // the face colour or the dock's pattern.
  if (FBorderStyle == bsSingle)
    DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT);
  else
    FrameRect(DC, &R, Face);
  InflateRect(&R, -1, -1);
  const bool Background = BackgroundShows();
  if (Background) {
    // The dock's pattern continues under the frame, the client area left out.
    TRect F = DockedFrame();
    RECT Client{F.left, F.top, FWidth - F.right, FHeight - F.bottom};
    FDockedTo->DrawBackground(DC, FDockedTo->BackgroundOrigin(FHandle, true), R, &Client);
  } else {
    FrameRect(DC, &R, Face);
  }
  if (FDockedTo && FDockedTo->AllowDrag()) {
    const bool Vert = FDockedTo->Vertical();
    const int HS = DragHandleSize(FCloseButtonWhenDocked, FDragHandleStyle);
    const int CW = ClientWidth(), CH = ClientHeight();
    RECT Handle = Vert ? RECT{2, 2, CW + 2, HS + 2} : RECT{2, 2, HS + 2, CH + 2};
    if (!Background) FillRect(DC, &Handle, Face);
    if (FDragHandleStyle != dhNone) {
      // Each grip bar is 3 pixels wide and starts 3 pixels after the previous one.
      int Count = FDragHandleStyle == dhDouble ? 2 : 1;
      int Off = DragHandleOffset(FCloseButtonWhenDocked, FDragHandleStyle) + 2;
      for (int I = 0; I < Count; ++I) {
        RECT G;
        if (Vert) {
          // With a close button the grips stop short of it: 12 pixels from the end vertically,
          // starting at 14 horizontally.
          int End = CW + 2 - (FCloseButtonWhenDocked ? 12 : 0);
          G = {2, Off + I * 3, End, Off + I * 3 + 3};
        } else {
          int Start = FCloseButtonWhenDocked ? 14 : 2;
          G = {Off + I * 3, Start, Off + I * 3 + 3, CH + 2};
        }
        DrawEdge(DC, &G, BDR_RAISEDINNER, BF_RECT);
        // The edge leaves its far corner in shadow; the grip reads as raised
        // with that pixel lit.
        if (Vert)
          SetPixelV(DC, G.right - 1, G.top, GetSysColor(COLOR_BTNHIGHLIGHT));
        else
          SetPixelV(DC, G.left, G.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      }
    }
    if (FCloseButtonWhenDocked) {
      TRect C = CloseButtonRect();
      DrawFrameControl(DC, &C, DFC_CAPTION, DFCS_CAPTIONCLOSE | (FClosePressed ? DFCS_PUSHED : 0));
    }
  }
  DeleteObject(Face);
}

// The flags choose which parts repaint, so a caller can redraw only the caption or only the close
// button.
void TCustomToolWindowX::DrawFloatingNCArea(HDC DC, bool DrawBorder, bool DrawCaption, bool DrawClose) {
  const int FX = FloatFrameWidth(), FY = FloatFrameHeight();
  const int C = FShowCaption ? SmallCaptionHeight() : 0;
  if (DrawBorder) {
    RECT R{0, 0, FWidth, FHeight};
    DrawEdge(DC, &R, EDGE_RAISED, BF_RECT);
    InflateRect(&R, -2, -2);
    int Saved = SaveDC(DC);
    // Clipping out the client area lets the fill cover only the ring between the edge and the
    // client.
    ExcludeClipRect(DC, FX, FY + C, FWidth - FX, FHeight - FY);
    FillRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
    RestoreDC(DC, Saved);
  }
  if (!FShowCaption) return;
  RECT Cap{FX, FY, FWidth - FX, FY + C - 1};
  TRect Close = CloseButtonRect();
  BOOL Gradient = FALSE;
  SystemParametersInfoW(SPI_GETGRADIENTCAPTIONS, 0, &Gradient, 0);
  if (DrawCaption) {
    int Saved = SaveDC(DC);
    // The close button is clipped out, so drawing the caption does not paint over it.
    if (FCloseButton) ExcludeClipRect(DC, Close.left, Close.top, Close.right, Close.bottom);
    if (ToolWindowDrawCaption)
      ToolWindowDrawCaption(FHandle, DC, &Cap,
                            DC_SMALLCAP | DC_TEXT | (Gradient ? DC_GRADIENT : 0) | (FInactiveCaption ? 0 : DC_ACTIVE));
    else
      DrawLibraryCaption(DC, Cap);
    RestoreDC(DC, Saved);
    // The caption is one pixel shorter than C; the last row is filled with the face colour.
    RECT Line{FX, FY + C - 1, FWidth - FX, FY + C};
    FillRect(DC, &Line, GetSysColorBrush(COLOR_BTNFACE));
  }
  if (DrawClose && FCloseButton) {
    // Gradient caption colours are used only when system caption drawing and system gradient
    // captions are both on, matching what the caption was drawn with.
    const int CapColor = Gradient && ToolWindowDrawCaption
                             ? (FInactiveCaption ? COLOR_GRADIENTINACTIVECAPTION : COLOR_GRADIENTACTIVECAPTION)
                             : (FInactiveCaption ? COLOR_INACTIVECAPTION : COLOR_ACTIVECAPTION);
    HBRUSH CapBrush = GetSysColorBrush(CapColor);
    // The outer ring takes the caption colour, so the button sits inside the caption.
    FrameRect(DC, &Close, CapBrush);
    RECT In = Close;
    InflateRect(&In, -1, -1);
    DrawFrameControl(DC, &In, DFC_CAPTION, DFCS_CAPTIONCLOSE | (FClosePressed ? DFCS_PUSHED : 0));
  }
}

void TCustomToolWindowX::DrawLibraryCaption(HDC DC, const RECT& Cap) {
  FillRect(DC, &Cap, GetSysColorBrush(FInactiveCaption ? COLOR_INACTIVECAPTION : COLOR_ACTIVECAPTION));
  HFONT Font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
  HGDIOBJ Old = SelectObject(DC, Font);
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, GetSysColor(FInactiveCaption ? COLOR_INACTIVECAPTIONTEXT : COLOR_CAPTIONTEXT));
  RECT T = Cap;
  InflateRect(&T, -1, 0);
  // The text stops before the close button, whose width is the caption height minus 1.
  if (FCloseButton) T.right -= SmallCaptionHeight() - 1;
  // FitCaptionText measures candidates with the DC, which already has the caption font selected.
  std::string Text = FitCaptionText(Caption(), T.right - T.left, [DC](const std::string& S) {
    SIZE Z{};
    GetTextExtentPoint32A(DC, S.c_str(), static_cast<int>(S.size()), &Z);
    return static_cast<int>(Z.cx);
  });
  DrawTextA(DC, Text.c_str(), static_cast<int>(Text.size()), &T, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(DC, Old);
  DeleteObject(Font);
}

void TCustomToolWindowX::NCPaint(HDC DC) {
  if (FDockedTo)
    DrawDockedNCArea(DC);
  else
    DrawFloatingNCArea(DC, true, true, true);
}

void TCustomToolWindowX::NCPaintProc(HWND Wnd, HDC DC, void*) {
  // A static callback: the instance is found again from the window handle.
  if (auto* T = dynamic_cast<TCustomToolWindowX*>(TWinControl::FindControl(Wnd))) T->NCPaint(DC);
}

void TCustomToolWindowX::Paint() {
  // With the dock's pattern showing, the client draws the pattern instead of the colour fill.
  if (BackgroundShows()) {
    RECT R;
    GetClientRect(FHandle, &R);
    FDockedTo->DrawBackground(Canvas()->Handle(), FDockedTo->BackgroundOrigin(FHandle, false), R, nullptr);
    return;
  }
  TCanvas* C = Canvas();
  C->Brush()->SetColor(FColor);
  C->FillRect(ClientRect());
}

void TCustomToolWindowX::TrackCloseButton() {
  // R is in window coordinates, like the cursor point InButton computes.
  TRect R = CloseButtonRect();
  FClosePressed = true;
  // Drawn pressed at once, before the loop waits for messages.
  RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  SetCapture(FHandle);
  bool Clicked = false;
  struct TRelease {
    HWND W;
    ~TRelease() {
      if (GetCapture() == W) ReleaseCapture();
    }
  } Release{FHandle};
  auto InButton = [&] {
    RECT W;
    GetWindowRect(FHandle, &W);
    POINT P;
    GetCursorPos(&P);
    POINT Local{P.x - W.left, P.y - W.top};
    return PtInRect(&R, Local) != FALSE;
  };
  // Releasing over the button accepts, any other left or non-client press cancels, keys and right
  // or middle buttons are swallowed, and everything else is dispatched normally.
  Clicked = RunCaptureLoop(FHandle, [&](const MSG& M) {
    if (M.message == WM_LBUTTONUP) return InButton() ? lsAccept : lsCancel;
    if (M.message == WM_MOUSEMOVE) {
      bool In = InButton();
      // The button is redrawn only when the cursor crosses its edge.
      if (In != FClosePressed) {
        FClosePressed = In;
        RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
      }
      return lsTaken;
    }
    if (M.message == WM_LBUTTONDOWN || M.message == WM_LBUTTONDBLCLK || M.message == WM_NCLBUTTONDOWN)
      return lsCancel;
    if ((M.message >= WM_KEYFIRST && M.message <= WM_KEYLAST) ||
        (M.message >= WM_RBUTTONDOWN && M.message <= WM_MBUTTONDBLCLK))
      return lsTaken;
    return lsDispatch;
  });
  FClosePressed = false;
  if (HandleAllocated()) RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  if (Clicked) {
    bool CanClose = true;
    // OnCloseQuery can veto; otherwise the window hides before OnClose fires.
    if (OnCloseQuery) OnCloseQuery(this, CanClose);
    if (CanClose) {
      Hide();
      if (OnClose) OnClose(this);
    }
  }
}

void TCustomToolWindowX::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // Only a single left press starts a drag.
  if (Button != mbLeft || (Shift & ssDouble)) return;
  // A press on a child that is not transparent belongs to that child.
  if (TControl* C = ControlAtPos(TPoint{X, Y}, true); C && !ChildControlTransparent(C)) return;
  if (FDockedTo && !FDockedTo->AllowDrag()) return;
  RECT W;
  GetWindowRect(FHandle, &W);
  POINT P{X, Y};
  ::ClientToScreen(FHandle, &P);
  // BeginMoving takes the cursor's offset from the window's top-left corner.
  BeginMoving(P.x - W.left, P.y - W.top);
}

void TCustomToolWindowX::DblClick() {
  TCustomControl::DblClick();
  if (FDockedTo) {
    // A docked window floats only in dmCanFloat, and is moved onto the screen only when it lies
    // wholly off it.
    if (DockMode == dmCanFloat) {
      if (TCustomForm* F = OwnerForm()) {
        ChangeParent(F);
        MoveOnScreen(true);
      }
    }
  } else if (FLastDock) {
    ChangeParent(FLastDock);
  } else if (FDefaultDock) {
    FDockRow = 0;
    FDockPos = -8;
    ChangeParent(FDefaultDock);
  }
}

void TCustomToolWindowX::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // The client area is shrunk by the docked frame, or by the floating frame and caption; with
    // neither dock nor host it is left as is.
    case WM_NCCALCSIZE: {
      RECT* R = reinterpret_cast<RECT*>(Message.LParam);
      if (FDockedTo) {
        TRect F = DockedFrame();
        R->left += F.left;
        R->top += F.top;
        R->right -= F.right;
        R->bottom -= F.bottom;
      } else if (FHost) {
        R->left += FloatFrameWidth();
        R->right -= FloatFrameWidth();
        R->bottom -= FloatFrameHeight();
        R->top += FloatFrameHeight() + (FShowCaption ? SmallCaptionHeight() : 0);
      }
      Message.Result = 0;
      return;
    }
    case WM_NCHITTEST: {
      RECT W;
      GetWindowRect(FHandle, &W);
      // The point arrives in screen coordinates as signed 16-bit values, so positions on monitors
      // left of or above the primary one stay negative.
      int X = static_cast<short>(LOWORD(Message.LParam)) - W.left;
      int Y = static_cast<short>(HIWORD(Message.LParam)) - W.top;
      Message.Result = HitTest(X, Y);
      return;
    }
    case WM_NCLBUTTONDOWN:
      if (Message.WParam == HTCLOSE) {
        TrackCloseButton();
        Message.Result = 0;
        return;
      }
      // Only a floating window resizes; sizing codes on a docked window go to default handling.
      if (IsSizingCode(static_cast<LRESULT>(Message.WParam)) && !FDockedTo) {
        BeginSizing(static_cast<UINT>(Message.WParam));
        Message.Result = 0;
        return;
      }
      break;
    case WM_NCLBUTTONDBLCLK:
      // Not passed to default handling.
      Message.Result = 0;
      return;
    case WM_NCPAINT:
      // PaintNonClient calls NCPaintProc with a DC for the frame and the update region.
      PaintNonClient(FHandle, reinterpret_cast<HRGN>(Message.WParam), NCPaintProc, nullptr);
      Message.Result = 0;
      return;
    case WM_NCACTIVATE:
      // Returns TRUE without default drawing; the caption's active state comes from
      // FInactiveCaption.
      Message.Result = TRUE;
      return;
    case WM_PRINT:
      Message.Result = PaintForPrintMessage(FHandle, Message, NCPaintProc, nullptr);
      return;
    case WM_MOUSEACTIVATE:
      if (!FDockedTo && FHost) {
        // A click raises the floating window without taking the activation, which stays with the
        // form.
        SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (FFloatingMode == fmOnTopOfParentForm && ActivateParent)
          if (TCustomForm* F = FHost->ParentForm(); F && F->HandleAllocated()) {
            HWND Form = F->Handle(), Frame = FormFrameWindow(Form);
            SetActiveWindow(Frame);
            // For an MDI child the frame is activated and the child made the active MDI child.
            if (Frame != Form) SendMessageW(GetParent(Form), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Form), 0);
          }
        Message.Result = MA_NOACTIVATE;
        return;
      }
      break;
    case WM_ACTIVATE:
      TCustomControl::Dispatch(Message);
      if (!FDockedTo && FHost) {
        // The owner keeps an active caption while its floating tool window
        // has the activation, and gets the activation back.
        const bool Active = LOWORD(Message.WParam) != WA_INACTIVE;
        if (HWND Frame = OwnerFrameWindow()) {
          SendMessageW(Frame, WM_NCACTIVATE, Active, 0);
          if (Active) {
            if (Frame != reinterpret_cast<HWND>(Message.LParam)) SetActiveWindow(Frame);
            // An activated window that is hidden passes the activation on.
            if (!IsWindowVisible(FHandle)) ActivateOtherWindow(FHandle);
          }
        }
      }
      return;
    case WM_ENABLE:
      TCustomControl::Dispatch(Message);
      if (!FDockedTo && FHost && FFloatingMode == fmOnTopOfAllForms) UpdateTopmost();
      return;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* M = reinterpret_cast<MINMAXINFO*>(Message.LParam);
      // The whole range is allowed; floating sizes are set by BeginSizing and FloatResizeStep, not
      // by these limits.
      M->ptMinTrackSize = {1, 1};
      M->ptMaxTrackSize = {32767, 32767};
      Message.Result = 0;
      return;
    }
    case WM_CLOSE:
      // Closing a floating window, for instance with Alt+F4, closes the owner form instead.
      if (TCustomForm* F = OwnerForm(); F && F->HandleAllocated()) SendMessageW(F->Handle(), WM_CLOSE, 0, 0);
      Message.Result = 0;
      return;
    case WM_SIZE:
      TCustomControl::Dispatch(Message);
      // The frame and the separator lines follow the size: paint it all.
      if (!FDockedTo) RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
      return;
    case WM_TIMER:
      if (Message.WParam == RestackTimer) {
        // Killed first, so each PostRestack gives exactly one restack.
        KillTimer(FHandle, RestackTimer);
        Restack();
        return;
      }
      break;
    case WM_TB_REDRAWFRAME:
      if (FDockedTo) PaintNonClient(FHandle, nullptr, NCPaintProc, nullptr);
      Message.Result = 0;
      return;
    case WM_ERASEBKGND:
      if (BackgroundShows()) {
        // Reports the erase as done; Paint draws the dock's pattern over the whole client.
        Message.Result = 1;
        return;
      }
      break;
    case WM_MOVE:
      TCustomControl::Dispatch(Message);
      // The pattern's origin depends on the window's place on the dock, so after a move both frame
      // and client repaint.
      if (BackgroundShows()) {
        PostFrameRedraw();
        InvalidateRect(FHandle, nullptr, FALSE);
      }
      // OnMove fires neither while loading nor during a parent change; ChangeParent fires it once
      // at the end.
      if (!(FComponentState & csLoading) && FParentChanging == 0 && OnMove) OnMove(this);
      return;
    default:
      break;
  }
  TCustomControl::Dispatch(Message);
}
