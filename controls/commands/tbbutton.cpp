/*
 * Draws and runs a toolbar button that can be flat or raised, opaque or transparent, grouped so
 * that one button stays down, auto-repeating, or tied to a drop-down menu, either over its whole
 * face or on a separate arrow part. Hot tracking is shared by all buttons: one global hot button,
 * one shared timer and a hook on mouse moves and application deactivation decide when it loses its
 * hover look. Mouse handlers keep FState, FMouseIsDown, FMenuIsDown and FInClick in step, and
 * Click opens the menu or fires the click. Paint uses CalcButtonLayout to place the glyph, caption
 * and arrow in the face left after the borders.
 */
#include "controls/commands/tbbutton.h"

#include <windowsx.h>

#include <algorithm>
#include <typeinfo>

#include "controls/commands/dropdownlist.h"
#include "controls/commands/mxpopup.h"
#include "controls/commands/mxutils.h"
#include "controls/commands/toolwindow.h"
#include "framework/ui/stdctrls.h"

// Milliseconds between the hot-tracking timer's checks of whether the cursor has left the hot
// button.
unsigned ToolbarHotTrackInterval = 125;

namespace {

// The single button with the hover look, and the timer that polls it; the timer is created by the
// first button and freed, with the pattern brush, when ButtonCount drops back to zero.
TToolbarButtonX* Hot = nullptr;
TTimer* HotTimer = nullptr;
int ButtonCount = 0;
HBRUSH PatternBrush = nullptr;
COLORREF PatternFace = 0, PatternHighlight = 0;

// Returns an 8x8 checkerboard brush of highlight and face colours, cached and rebuilt only when
// either system colour has changed since it was made.
HBRUSH ButtonPatternBrush() {
  COLORREF F = GetSysColor(COLOR_BTNFACE), H = GetSysColor(COLOR_BTNHIGHLIGHT);
  if (PatternBrush && (F != PatternFace || H != PatternHighlight)) {
    DeleteObject(PatternBrush);
    PatternBrush = nullptr;
  }
  if (!PatternBrush) {
    TBitmap B;
    B.SetSize(8, 8);
    for (int Y = 0; Y < 8; ++Y)
      for (int X = 0; X < 8; ++X) B.Canvas()->SetPixels(X, Y, static_cast<TColor>(((X + Y) % 2 == 0) ? H : F));
    PatternBrush = CreatePatternBrush(B.Handle());
    PatternFace = F;
    PatternHighlight = H;
  }
  return PatternBrush;
}

// Also stops the shared timer, so no poll runs for a button that is no longer hot.
void ClearHotButton() {
  Hot = nullptr;
  if (HotTimer) HotTimer->SetEnabled(false);
}

}  // namespace

TToolbarButtonX* TToolbarButtonX::HotButton() { return Hot; }

TToolbarButtonX::TToolbarButtonX(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TButtonGlyph>()) {
  if (!HotTimer) {
    HotTimer = new TTimer(nullptr);
    HotTimer->SetEnabled(false);
  }
  ++ButtonCount;
  RegisterHookProc(ButtonHookProc, HookCode(hpAppActivate) | HookCode(hpMouseMove));
  FWidth = 23;
  FHeight = 22;
  FControlStyle = csCaptureMouse | csOpaque | csDoubleClicks | csClickEvents;
  FColor = clBtnFace;
  FParentColor = false;
  FGlyph->OnChange = [this](TObject*) { Redraw(true); };
}

TToolbarButtonX::~TToolbarButtonX() {
  // Clears the global pointer before this button goes, so neither the hook nor the timer reaches a
  // destroyed button.
  if (Hot == this) ClearHotButton();
  FGlyph.reset();
  UnregisterHookProc(ButtonHookProc);
  if (--ButtonCount == 0) {
    delete HotTimer;
    HotTimer = nullptr;
    if (PatternBrush) DeleteObject(PatternBrush);
    PatternBrush = nullptr;
  }
}

void TToolbarButtonX::UpdateOpaque() {
  // An opaque or raised button paints every pixel; only a flat, non-opaque one lets its parent
  // show through.
  if (FOpaque || !FFlat)
    FControlStyle |= csOpaque;
  else
    FControlStyle &= ~csOpaque;
}

void TToolbarButtonX::Redraw(bool Erase) {
  // A transparent button shows its parent: the parent erases under it, or a
  // border it no longer draws stays behind.
  if (Erase && FFlat && !FOpaque) {
    Invalidate();
    return;
  }
  // Sets csOpaque only for this call, so the parent is not asked to erase beneath the button, then
  // restores the real style.
  const TControlStyle Saved = FControlStyle;
  FControlStyle |= csOpaque;
  Invalidate();
  FControlStyle = Saved;
}

void TToolbarButtonX::SetWordWrap(bool Value) {
  FWordWrap = Value;
  Redraw(true);
}

void TToolbarButtonX::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Redraw(true);
}

void TToolbarButtonX::SetAllowAllUp(bool Value) {
  FAllowAllUp = Value;
  UpdateExclusive();
}
void TToolbarButtonX::SetGroupIndex(int Value) {
  FGroupIndex = Value;
  UpdateExclusive();
}

void TToolbarButtonX::SetDown(bool Value) {
  // A button outside any group can never stay down.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // The last down button of a group without AllowAllUp stays down.
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  if (FState != bsDisabled) FState = Value ? bsExclusive : bsUp;
  Redraw(true);
  // Pressing one button of a group releases the others.
  if (Value) UpdateExclusive();
}

// Scans the parent's controls for buttons with the same nonzero group index, releases any that are
// down while this one is down, and copies AllowAllUp to them so the group shares one setting.
void TToolbarButtonX::UpdateExclusive() {
  if (FGroupIndex == 0 || !Parent()) return;
  for (int I = 0; I < Parent()->ControlCount(); ++I) {
    auto* B = dynamic_cast<TToolbarButtonX*>(Parent()->Controls(I));
    if (!B || B == this || B->FGroupIndex != FGroupIndex) continue;
    if (FDown && B->FDown) {
      B->FDown = false;
      B->FState = bsUp;
      B->Redraw(true);
    }
    B->FAllowAllUp = FAllowAllUp;
  }
}

void TToolbarButtonX::SetFlat(bool Value) {
  FFlat = Value;
  UpdateOpaque();
  Redraw(true);
}
void TToolbarButtonX::SetOpaque(bool Value) {
  FOpaque = Value;
  UpdateOpaque();
  Invalidate();
}
void TToolbarButtonX::SetNoBorder(bool Value) {
  FNoBorder = Value;
  Invalidate();
}
void TToolbarButtonX::SetDisplayMode(TButtonDisplayMode Value) {
  FDisplayMode = Value;
  Redraw(true);
}
void TToolbarButtonX::SetLayout(TButtonLayout Value) {
  FLayout = Value;
  Redraw(true);
}
void TToolbarButtonX::SetMargin(int Value) {
  if (Value < -1) return;
  FMargin = Value;
  Redraw(true);
}
void TToolbarButtonX::SetSpacing(int Value) {
  FSpacing = Value;
  Redraw(true);
}
void TToolbarButtonX::SetNumGlyphs(int Value) {
  // Glyph strips hold one to five images; out-of-range counts are clamped, not rejected.
  Value = std::clamp(Value, 1, 5);
  if (Value == FGlyph->NumGlyphs()) return;
  FGlyph->SetNumGlyphs(Value);
  Redraw(true);
}
void TToolbarButtonX::SetGlyph(TBitmap* Value) {
  FGlyph->SetGlyph(Value);
  Redraw(true);
}
void TToolbarButtonX::Loaded() {
  TGraphicControl::Loaded();
  TGlyphList* List = nullptr;
  FGlyph->CreateButtonGlyph(FEnabled ? bsUp : bsDisabled, List);
}

void TToolbarButtonX::SetGlyphMask(TBitmap* Value) {
  FGlyph->SetGlyphMask(Value);
  Redraw(true);
}
void TToolbarButtonX::SetImages(TCustomImageList* Value) {
  FGlyph->SetImages(Value);
  if (Value) Value->FreeNotification(this);
  Redraw(true);
}
void TToolbarButtonX::SetImageIndex(int Value) {
  FGlyph->SetImageIndex(Value);
  Redraw(true);
}
void TToolbarButtonX::SetOldDisabledStyle(bool Value) {
  FGlyph->SetOldDisabledStyle(Value);
  Redraw(true);
}
void TToolbarButtonX::SetDropdownMenu(TPopupMenu* Value) {
  FDropdownMenu = Value;
  if (Value) {
    Value->FreeNotification(this);
    DropdownList()->AddMenu(Value);
  }
  Redraw(true);
}
void TToolbarButtonX::SetDropdownAlways(bool Value) {
  FDropdownAlways = Value;
  Redraw(true);
}
void TToolbarButtonX::SetDropdownArrow(bool Value) {
  FDropdownArrow = Value;
  Redraw(true);
}
void TToolbarButtonX::SetDropdownArrowWidth(int Value) {
  // The arrow is at least 7 pixels wide; on a split button the control width changes by the
  // difference, e.g. width 26 with arrow 9 set to 12 gives width 29.
  Value = std::max(Value, 7);
  if (FDropdownCombo) SetWidth(FWidth + Value - FDropdownArrowWidth);
  FDropdownArrowWidth = Value;
  Redraw(true);
}
void TToolbarButtonX::SetDropdownCombo(bool Value) {
  if (Value == FDropdownCombo) return;
  FDropdownCombo = Value;
  // The arrow part adds its width plus a 2-pixel gap; removing it never shrinks the button below 1
  // pixel.
  SetWidth(Value ? FWidth + FDropdownArrowWidth + 2 : std::max(FWidth - 2 - FDropdownArrowWidth, 1));
  Redraw(true);
}

void TToolbarButtonX::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDropdownMenu) FDropdownMenu = nullptr;
  // Drops references to a menu or image list that is being freed.
  if (FGlyph && AComponent == FGlyph->Images()) FGlyph->SetImages(nullptr);
}

bool TToolbarButtonX::CursorOverMe() {
  if (!Parent() || !Parent()->HandleAllocated()) return false;
  POINT P;
  GetCursorPos(&P);
  HWND Under = WindowFromPoint(P);
  // The cursor must be over the parent's window itself, not a child window or popup covering it.
  if (Under != Parent()->Handle()) return false;
  ::ScreenToClient(Under, &P);
  return Parent()->ControlAtPos(TPoint{P.x, P.y}, true) == this;
}

bool TToolbarButtonX::PointInButton(int X, int Y) {
  // On a split button the arrow part does not count as the button, so pressing or releasing there
  // never triggers the main click.
  int Right = FWidth - ((FDropdownCombo && UsesDropdown()) ? FDropdownArrowWidth + 2 : 0);
  return X >= 0 && X < Right && Y >= 0 && Y < FHeight;
}

void TToolbarButtonX::MouseEntered() {
  if (!FEnabled || FMouseInControl) return;
  FMouseInControl = true;
  if (FState == bsUp) FState = bsMouseIn;
  // A raised button looks the same with the mouse over it unless it has an
  // image of its own for that state.
  if (FFlat || NumGlyphs() == 5) Redraw(FDown || NumGlyphs() == 5);
  if (OnMouseEnter) OnMouseEnter(this);
}

void TToolbarButtonX::MouseLeft() {
  if (!FEnabled || !FMouseInControl || FMouseIsDown) return;
  FMouseInControl = false;
  if (Hot == this) ClearHotButton();
  const TButtonStateX Old = FState;
  // During Click (FInClick) a bsDown state is kept, so the button still looks pressed while its
  // menu is open.
  if (FState == bsMouseIn || (!FInClick && FState == bsDown)) FState = (FDown && FGroupIndex) ? bsExclusive : bsUp;
  if (FFlat || NumGlyphs() == 5 || (Old == bsMouseIn) == (Old == FState)) Redraw(true);
  if (OnMouseExit) OnMouseExit(this);
}

void TToolbarButtonX::UpdateTracking() {
  if (!FEnabled) return;
  bool Over = CursorOverMe();
  // Inverts FMouseInControl first, so the early-return guard of MouseEntered or MouseLeft lets the
  // matching transition run and repaint.
  FMouseInControl = !Over;
  if (Over)
    MouseEntered();
  else
    MouseLeft();
}

// Runs for every button's registration but acts only on the hot button: a mouse move anywhere
// checks whether it was left, and application deactivation (WParam 0) drops the hover look unless
// ShowBorderWhenInactive is set.
void TToolbarButtonX::ButtonHookProc(THookProcCode Code, void*, uintptr_t WParam, intptr_t) {
  if (!Hot) return;
  if (Code == hpMouseMove) {
    if (!Hot->CursorOverMe()) Hot->MouseLeft();
  } else if (Code == hpAppActivate && WParam == 0 && !Hot->ShowBorderWhenInactive) {
    Hot->MouseLeft();
  }
}

void TToolbarButtonX::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (Hot != this && CursorOverMe()) {
    if (Hot) Hot->MouseLeft();
    // In an inactive application a button becomes hot only when ShowBorderWhenInactive is set.
    if (ShowBorderWhenInactive || IsAnyWindowActive()) {
      Hot = this;
      HotTimer->SetInterval(ToolbarHotTrackInterval);
      // The poll catches the cursor leaving through a gap or another window, where this button
      // gets no further move.
      HotTimer->OnTimer = [this](TObject*) {
        if (Hot == this && !CursorOverMe()) MouseLeft();
      };
      HotTimer->SetEnabled(true);
      MouseEntered();
    }
  }
  // While the left button is held, dragging out releases the face and dragging back presses it;
  // re-entering also restarts a stopped repeat timer.
  if (FMouseIsDown) {
    bool Inside = PointInButton(X, Y);
    if (Inside && FRepeatTimer && !FRepeatTimer->Enabled()) FRepeatTimer->SetEnabled(true);
    TButtonStateX S = FDown ? bsExclusive : (Inside ? bsDown : bsUp);
    if (S != FState) {
      FState = S;
      Redraw(true);
    }
  }
}

void TToolbarButtonX::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!FEnabled || Button != mbLeft) {
    if (FEnabled) MouseEntered();
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  MouseEntered();
  // A menu press is any press for a whole-button drop-down, or one in the arrow part of a split
  // button; e.g. width 34 with arrow 9 counts X from 23.
  FMenuIsDown = UsesDropdown() && (!FDropdownCombo || X >= FWidth - (FDropdownArrowWidth + 2));
  if (!FDown) {
    FState = bsDown;
    Redraw(true);
  } else if (FAllowAllUp) {
    Redraw(true);
  }
  // A menu press is not tracked as held, so moves and the release ignore it; the menu opens at
  // once on the press.
  if (!FMenuIsDown) FMouseIsDown = true;
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (FMenuIsDown) {
    Click();
  } else if (Repeating) {
    Click();
    if (!FRepeatTimer) FRepeatTimer = std::make_unique<TTimer>(nullptr);
    FRepeatTimer->SetInterval(static_cast<unsigned>(RepeatDelay));
    FRepeatTimer->OnTimer = [this](TObject*) { RepeatTimerHandler(); };
    FRepeatTimer->SetEnabled(true);
  }
  FMenuIsDown = false;
}

void TToolbarButtonX::RepeatTimerHandler() {
  // The first firing switches the timer from the initial delay to the repeat interval.
  FRepeatTimer->SetInterval(static_cast<unsigned>(RepeatInterval));
  POINT P;
  GetCursorPos(&P);
  TPoint L = ScreenToClient(TPoint{P.x, P.y});
  // Stops repeating once the mouse is released, capture is lost or the cursor leaves the button.
  bool Captured = Parent() && GetCapture() == Parent()->Handle();
  if (Repeating && FMouseIsDown && Captured && PointInButton(L.x, L.y))
    Click();
  else
    FRepeatTimer->SetEnabled(false);
}

void TToolbarButtonX::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Any release ends auto-repeat by destroying its timer.
  FRepeatTimer.reset();
  if (Button == mbRight && FEnabled) {
    FMouseIsDown = false;
    MouseLeft();
  }
  FClicked = false;  // clicks come from here, not from the framework
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft && FMouseIsDown) {
    FMouseIsDown = false;
    // A repeating button already clicked on the press, so its release does not click again.
    if (PointInButton(X, Y) && !Repeating)
      Click();
    else {
      if (FState == bsDown) FState = FDown ? bsExclusive : bsUp;
      Redraw(true);
      MouseLeft();
    }
  }
}

void TToolbarButtonX::RemoveClicks() {
  // Presses on this very button that closed the menu must not open it again.
  std::vector<MSG> Kept;
  MSG M;
  RECT R = BoundsRect();
  // The button's bounds in screen coordinates, to compare with each queued press.
  if (Parent() && Parent()->HandleAllocated()) MapWindowPoints(Parent()->Handle(), nullptr, reinterpret_cast<POINT*>(&R), 2);
  // Drains every queued mouse-button message, drops presses inside the button and posts the rest
  // again in their original order.
  while (PeekMessageW(&M, nullptr, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK, PM_REMOVE | PM_NOYIELD)) {
    if (M.message == WM_QUIT) {
      // Posts the quit again so the message loop still ends.
      PostQuitMessage(static_cast<int>(M.wParam));
      break;
    }
    bool Press = M.message == WM_LBUTTONDOWN || M.message == WM_LBUTTONDBLCLK || M.message == WM_RBUTTONDOWN ||
                 M.message == WM_RBUTTONDBLCLK || M.message == WM_MBUTTONDOWN || M.message == WM_MBUTTONDBLCLK;
    POINT P{GET_X_LPARAM(M.lParam), GET_Y_LPARAM(M.lParam)};
    ::ClientToScreen(M.hwnd, &P);
    if (Press && PtInRect(&R, P)) continue;
    Kept.push_back(M);
  }
  for (const MSG& K : Kept) PostMessageW(K.hwnd, K.message, K.wParam, K.lParam);
}

void TToolbarButtonX::Click() {
  // Repeat clicks only fire the event; the state changes below would flicker the button on each
  // repeat.
  if (Repeating && !FMenuIsDown) {
    TGraphicControl::Click();
    return;
  }
  FInClick = true;
  // Resets FInClick and a pressed state however Click exits, including by an exception from an
  // event handler.
  struct TEnd {
    TToolbarButtonX* B;
    ~TEnd() {
      B->FInClick = false;
      if (B->FState == bsDown) B->FState = bsUp;
    }
  } End{this};
  // Group toggling belongs to the face; a press on the menu part leaves the down state alone.
  if (FGroupIndex != 0 && !FMenuIsDown) SetDown(!FDown);
  if (FState == bsUp || FState == bsMouseIn) {
    FState = bsDown;
    Repaint();
  }
  // Drops the hover look and hot status; because FInClick is set, the pressed look stays while the
  // menu is shown.
  MouseLeft();
  if (UsesDropdown() && (!FDropdownCombo || FMenuIsDown)) {
    // A whole-button drop-down still fires OnClick; a split button's arrow does not.
    if (!FDropdownCombo) TGraphicControl::Click();
    // Releases the mouse so the menu, not the parent window, gets the following presses.
    if (Parent() && GetCapture() == Parent()->Handle()) ReleaseCapture();
    bool ShowMenu = FDropdownMenu != nullptr, Remove = true;
    // The library's menus do not hold the mouse while open: the press that
    // closed this button's own menu reaches the button, and must not open it
    // again.
    if (auto* X = dynamic_cast<TCustomPopupMenuX*>(FDropdownMenu); X && ClosedByThisPress(X)) ShowMenu = false;
    // The handler may cancel the menu or keep the presses that would otherwise be removed
    // afterwards.
    if (OnDropdown) OnDropdown(this, ShowMenu, Remove);
    if (FDropdownMenu && ShowMenu) {
      TPopupAlignment SavedAlign = FDropdownMenu->Alignment();
      FDropdownMenu->SetAlignment(paLeft);
      TPoint P{0, FHeight};
      TDockX* Dock = nullptr;
      for (TWinControl* W = Parent(); W && !Dock; W = W->Parent())
        if (auto* T = dynamic_cast<TCustomToolWindowX*>(W)) Dock = T->DockedTo();
      // Docked on the left, the menu opens to the right of the button; docked on the right, it
      // opens leftwards from the top-left corner; otherwise it drops below the button.
      if (Dock && Dock->Position() == dpLeft)
        P = {FWidth, 0};
      else if (Dock && Dock->Position() == dpRight) {
        P = {0, 0};
        FDropdownMenu->SetAlignment(paRight);
      }
      P = ClientToScreen(P);
      FDropdownMenu->SetPopupComponent(this);
      // Only the exact base class goes through the drop-down list; derived menus use their own
      // Popup.
      if (typeid(*FDropdownMenu) == typeid(TPopupMenu)) {
        // The plain menu class is owned by the drop-down list's window,
        // which routes its command back to the item.
        static const UINT Aligns[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
        DropdownList()->TrackMenu(FDropdownMenu, P.x, P.y, Aligns[FDropdownMenu->Alignment()] | TPM_RIGHTBUTTON);
      } else {
        FDropdownMenu->Popup(P.x, P.y);
      }
      FDropdownMenu->SetAlignment(SavedAlign);
    }
    if (Remove) RemoveClicks();
  } else {
    // An ordinary click closes a modal form with the button's nonzero ModalResult before the click
    // event runs.
    if (TCustomForm* F = GetParentForm(); F && ModalResult) F->SetModalResult(ModalResult);
    TGraphicControl::Click();
  }
  FInClick = false;
  if (FState == bsDown) FState = bsUp;
  // Restores the hover look from the cursor's actual position once the menu or handler has
  // returned.
  if (!Destroying()) {
    Redraw(true);
    UpdateTracking();
  }
}

void TToolbarButtonX::EnabledChanged() {
  // Disabling drops every kind of tracking: hover, hot status, held press and auto-repeat.
  if (!FEnabled) {
    FState = bsDisabled;
    FMouseInControl = false;
    FMouseIsDown = false;
    if (Hot == this) ClearHotButton();
    FRepeatTimer.reset();
  } else if (FState == bsDisabled) {
    FState = (FDown && FGroupIndex) ? bsExclusive : bsUp;
  }
  Redraw(true);
}

void TToolbarButtonX::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDBLCLK:
      TGraphicControl::Dispatch(Message);
      // A double-click counts only on a button that is already down.
      if (FDown) DblClick();
      return;
    case WM_CANCELMODE:
      // Another window taking the mouse ends a held press and its repeat.
      FRepeatTimer.reset();
      if (FMouseIsDown) {
        FMouseIsDown = false;
        MouseLeft();
      }
      break;
    case CM_MOUSELEAVE:
      // Ignores the leave notice while the cursor is still over the button.
      if (!CursorOverMe()) MouseLeft();
      return;
    case CM_SYSCOLORCHANGE: {
      // Generated disabled images are drawn in the old highlight and shadow.
      FGlyph->Invalidate();
      TGlyphList* List = nullptr;
      FGlyph->CreateButtonGlyph(FState, List);
      Redraw(true);
      return;
    }
    case CM_DIALOGCHAR:
      // The accelerator in the caption clicks the button unless only the glyph is shown.
      if (FDisplayMode != dmGlyphOnly && IsAccel(static_cast<char>(Message.WParam), Caption()) && PressableByKey()) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    case CM_DIALOGKEY:
      // Enter clicks a Default button and Escape a Cancel button, but not with Shift, Alt or Ctrl
      // held.
      if (((Message.WParam == VK_RETURN && Default) || (Message.WParam == VK_ESCAPE && Cancel)) &&
          !(Message.LParam & (ssShift | ssAlt | ssCtrl)) && PressableByKey()) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TGraphicControl::Dispatch(Message);
}

bool TToolbarButtonX::PressableByKey() {
  // The button and every container up to its form must be shown and usable.
  if (!Visible() || !Enabled()) return false;
  // Reaching no form along the parent chain also means the key is not taken.
  for (TWinControl* P = Parent(); P; P = P->Parent()) {
    if (!P->Visible() || !P->Enabled()) return false;
    if (dynamic_cast<TCustomForm*>(P)) return true;
  }
  return false;
}

// Places glyph, caption and in-face arrow inside Face; a margin or spacing of -1 means share out
// the free room, e.g. width 40, glyph 16, text 12 with both -1 gives 4 each, so glyph at x 4 and
// text at 24.
TButtonPlaces TToolbarButtonX::CalcButtonLayout(HDC DC, const RECT& Face, int Offset) {
  TButtonPlaces P;
  const SIZE G = FDisplayMode == dmTextOnly ? SIZE{0, 0} : FGlyph->GlyphSize();
  const bool InFaceArrow = FDropdownArrow && !FDropdownCombo && UsesDropdown();
  const SIZE A = InFaceArrow ? SIZE{FDropdownArrowWidth, 3} : SIZE{0, 0};
  const int CW = Face.right - Face.left, CH = Face.bottom - Face.top;
  TButtonLayout Layout = FLayout;
  // A vertical layout without a glyph falls back to glyph-left.
  if ((Layout == blGlyphTop || Layout == blGlyphBottom) && G.cx == 0) Layout = blGlyphLeft;
  const bool Horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  // The caption as DrawText measures it ("&" marks the mnemonic and takes
  // no room), narrowed first for word wrapping.
  RECT T{0, 0, 0, 0};
  const std::wstring W = FDisplayMode == dmGlyphOnly ? std::wstring() : Widen(Caption());
  if (!W.empty()) {
    T = {0, 0, CW - (Horizontal ? A.cx : 0), 0};
    if (FWordWrap) {
      if (Horizontal && G.cx) T.right -= G.cx + (FSpacing == -1 ? 4 : FSpacing);
      // Room reserved on each side when wrapping: 4 without a glyph, otherwise Margin, else
      // Spacing, else 4.
      const int M = !G.cx ? 4 : FMargin != -1 ? FMargin : FSpacing != -1 ? FSpacing : 4;
      T.right -= 2 * M;
    }
    DrawTextW(DC, W.c_str(), -1, &T, DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE));
  }
  const SIZE TS{T.right - T.left, T.bottom - T.top};
  POINT GP{0, 0}, TP{0, 0}, AP{0, 0};
  if (Horizontal) {
    GP.y = (CH - G.cy + 1) / 2;
    TP.y = (CH - TS.cy + 1) / 2;
  } else {
    GP.x = (CW - G.cx - A.cx + 1) / 2;
    TP.x = (CW - TS.cx + 1) / 2;
  }
  int Margin = FMargin, Spacing = FSpacing;
  // With only a glyph or only text there is nothing to space, so -1 also becomes 0 and the margin
  // centres the single element.
  if (!(G.cx && G.cy && TS.cx && TS.cy)) Spacing = 0;
  const int Size = Horizontal ? CW : CH, GL = Horizontal ? G.cx : G.cy, TL = Horizontal ? TS.cx : TS.cy,
            AL = Horizontal ? A.cx : 0;
  if (Margin == -1 && Spacing == -1) {
    Margin = Spacing = (Size - GL - TL - AL) / 3;
  } else if (Margin == -1) {
    // Margin alone centres the group, e.g. width 40, glyph 16, spacing 4, text 12 gives
    // (40-32+1)/2 = 4.
    Margin = (Size - (GL + Spacing + TL + AL) + 1) / 2;
  } else if (Spacing == -1) {
    // Spacing alone splits the rest in half, e.g. width 40, margin 2, glyph 16, text 12 gives 5.
    Spacing = (Size - Margin - GL - AL - TL) / 2;
  }
  switch (Layout) {
    case blGlyphLeft:
      GP.x = Margin;
      TP.x = Margin + G.cx + Spacing;
      AP.x = TP.x + TS.cx;
      break;
    case blGlyphRight:
      AP.x = CW - Margin - A.cx;
      GP.x = AP.x - G.cx;
      TP.x = GP.x - Spacing - TS.cx;
      break;
    case blGlyphTop:
      GP.y = Margin;
      TP.y = Margin + G.cy + Spacing;
      break;
    case blGlyphBottom:
      GP.y = CH - Margin - G.cy;
      TP.y = GP.y - Spacing - TS.cy;
      break;
  }
  // In vertical layouts the arrow follows the glyph, or the text when there is no glyph; the extra
  // pixel leaves a gap.
  if (!Horizontal) AP.x = G.cx ? GP.x + G.cx : TP.x + TS.cx;
  AP.x += 1;
  // Centres the 3-pixel-tall arrow on the glyph, or on the text when there is no glyph.
  AP.y = G.cy ? GP.y + (G.cy - 3) / 2 : TP.y + (TS.cy - 3) / 2;
  const int OX = Face.left + Offset, OY = Face.top + Offset;
  P.Glyph = {OX + GP.x, OY + GP.y};
  P.Text = {OX + TP.x, OY + TP.y, OX + TP.x + TS.cx, OY + TP.y + TS.cy};
  P.Arrow = {OX + AP.x, OY + AP.y};
  P.Margin = Margin;
  P.Spacing = Spacing;
  return P;
}

void TToolbarButtonX::Paint() {
  HDC Target = Canvas()->Handle();
  // Buttons that paint every pixel draw into a bitmap filled with their colour and copy it once; a
  // transparent flat button draws straight onto the parent's canvas.
  const bool Offscreen = FOpaque || !FFlat;
  TBitmap Buffer;
  HDC DC = Target;
  if (Offscreen) {
    Buffer.SetSize(FWidth, FHeight);
    Buffer.Canvas()->Brush()->SetColor(FColor);
    Buffer.Canvas()->FillRect(TRect{0, 0, FWidth, FHeight});
    DC = Buffer.Canvas()->Handle();
  }
  const bool IsDown = FState == bsDown || FState == bsExclusive;
  const bool Split = FDropdownCombo && UsesDropdown();
  // On a split button a press on the arrow sinks only the arrow part, not the face.
  const bool PressedFace = IsDown && (!Split || !FMenuIsDown);
  // A flat button shows a border only when down or hovered and enabled; NoBorder hides it always.
  const bool Border = !FNoBorder && (!FFlat || IsDown || (FMouseInControl && FState != bsDisabled));
  RECT R{0, 0, FWidth, FHeight};
  if (Split) {
    if (Border) {
      // Pressed while the press on it has its menu open.
      RECT A{FWidth - 2 - FDropdownArrowWidth, 0, FWidth - 2, FHeight};
      const bool ArrowDown = IsDown && FMenuIsDown;
      DrawEdge(DC, &A, FFlat ? (ArrowDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER) : (ArrowDown ? EDGE_SUNKEN : EDGE_RAISED),
               BF_RECT);
    }
    // The face excludes the arrow part and its 2-pixel gap.
    R.right = FWidth - 2 - FDropdownArrowWidth;
  }
  if (Border) {
    UINT Edge = FFlat ? (PressedFace ? BDR_SUNKENOUTER : BDR_RAISEDINNER) : (PressedFace ? EDGE_SUNKEN : EDGE_RAISED);
    DrawEdge(DC, &R, Edge, FFlat ? BF_RECT : (BF_RECT | BF_SOFT | BF_MIDDLE));
  }
  if (!FNoBorder) InflateRect(&R, FFlat ? -1 : -2, FFlat ? -1 : -2);
  int Offset = 0;
  if (PressedFace) {
    // An exclusive-down button gets the checkerboard, except a flat one under the mouse.
    if (FState == bsExclusive && (!FFlat || !FMouseInControl)) FillRect(DC, &R, ButtonPatternBrush());
    // A pressed face shifts its contents 1 pixel right and down.
    Offset = 1;
  }
  HFONT Font = FFont.Handle();
  HGDIOBJ OldFont = SelectObject(DC, Font);
  const TButtonPlaces P = CalcButtonLayout(DC, R, Offset);
  if (FDisplayMode != dmTextOnly && FGlyph->GlyphSize().cx) FGlyph->Draw(DC, P.Glyph.x, P.Glyph.y, FState);
  SetBkMode(DC, TRANSPARENT);
  const std::wstring W = FDisplayMode == dmGlyphOnly ? std::wstring() : Widen(Caption());
  if (!W.empty()) {
    static const UINT Aligns[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    const UINT Flags = Aligns[FAlignment] | DT_VCENTER | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE);
    RECT TR = P.Text;
    if (!FEnabled) {
      // Disabled text is embossed: drawn in highlight 1 pixel down and right, then in shadow over
      // it.
      RECT H = TR;
      OffsetRect(&H, 1, 1);
      SetTextColor(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextW(DC, W.c_str(), -1, &H, Flags);
      SetTextColor(DC, GetSysColor(COLOR_BTNSHADOW));
    } else {
      SetTextColor(DC, ColorToRGB(FFont.Color()));
    }
    DrawTextW(DC, W.c_str(), -1, &TR, Flags);
  }
  auto Triangle = [&](int CX, int Y, COLORREF Colour) {
    HBRUSH B = CreateSolidBrush(Colour);
    HPEN Pen = CreatePen(PS_SOLID, 1, Colour);
    HGDIOBJ OB = SelectObject(DC, B), OP = SelectObject(DC, Pen);
    // A downward triangle 5 pixels wide and 3 tall, with its apex at CX.
    POINT Pts[3] = {{CX - 2, Y}, {CX + 2, Y}, {CX, Y + 2}};
    Polygon(DC, Pts, 3);
    SelectObject(DC, OB);
    SelectObject(DC, OP);
    DeleteObject(B);
    DeleteObject(Pen);
  };
  // Disabled, the arrow is embossed as the disabled caption is.
  auto Arrow = [&](int X, int Y, int Width) {
    const int CX = X + Width / 2;
    if (FEnabled) {
      Triangle(CX, Y, ColorToRGB(FFont.Color()));
      return;
    }
    Triangle(CX + 1, Y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    Triangle(CX, Y, GetSysColor(COLOR_BTNSHADOW));
  };
  if (FDropdownArrow && !FDropdownCombo && UsesDropdown()) Arrow(P.Arrow.x, P.Arrow.y, FDropdownArrowWidth);
  // The split arrow is centred in the arrow part, just above the vertical middle.
  if (Split) Arrow(FWidth - FDropdownArrowWidth - 2, FHeight / 2 - 1, FDropdownArrowWidth);
  SelectObject(DC, OldFont);
  if (Offscreen) BitBlt(Target, 0, 0, FWidth, FHeight, DC, 0, 0, SRCCOPY);
}
