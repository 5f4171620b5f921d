/*
 * Runs the forms layer: top-level windows, the screen registry and the application object with its
 * message loop. A counted unit initializer creates the shared `Application` and `Screen` objects,
 * and each `TCustomForm` registers itself with `Screen` when built. `TApplication` pulls messages
 * from the queue and offers keystrokes to the owning form's dialog navigation before dispatching
 * them. After each message or idle pass it deletes the forms queued by `Release`. `ShowModal` runs
 * this same loop itself while the windows of the calling thread are disabled. The command-line
 * helpers at the end turn wide arguments into ANSI strings that still name the same file where
 * possible.
 */
#include "framework/ui/forms.h"

#include <algorithm>

#include "framework/ui/menus.h"
#include "framework/ui/stdctrls.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {
int gFormsUnitCount = 0;
}

TFormsUnitInit::TFormsUnitInit() {
  // Only the first initializer creates the globals, and only the last one to be destroyed frees
  // them, so several units can each hold one.
  if (gFormsUnitCount++ == 0) {
    Application = new TApplication();
    Screen = new TScreen(nullptr);
  }
}

TFormsUnitInit::~TFormsUnitInit() {
  if (--gFormsUnitCount == 0) {
    // `Application` goes first because destroying it can destroy owned forms, whose destructors
    // still call `Screen->RemoveForm`.
    TApplication* app = Application;
    delete app;
    Application = nullptr;
    TScreen* screen = Screen;
    Screen = nullptr;
    delete screen;
  }
}

TCustomForm* GetParentForm(TControl* Control) {
  if (!Control) return nullptr;
  while (Control->Parent()) Control = Control->Parent();
  return dynamic_cast<TCustomForm*>(Control);
}

namespace {

// Depth-first in control order, so `DefaultButton` and `CancelButton` pick the first match in
// tab-free, declaration order.
void CollectButtons(TWinControl* Parent, std::vector<TButton*>& Out) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    if (auto* b = dynamic_cast<TButton*>(c)) Out.push_back(b);
    if (auto* w = dynamic_cast<TWinControl*>(c)) CollectButtons(w, Out);
  }
}

bool Usable(TControl* C) {
  // A control counts only when it and every ancestor are both visible and enabled.
  for (TControl* c = C; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

// Enter and Escape that no push button took: a control that acts as a
// default or cancel button (one without a window) answers 1.
bool OfferDialogKey(TWinControl* Parent, WORD Key, TShiftState Shift) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    if (c->Perform(CM_DIALOGKEY, Key, Shift) == 1) return true;
    // Depth-first: a child container's controls are asked before the next sibling.
    if (auto* w = dynamic_cast<TWinControl*>(c); w && OfferDialogKey(w, Key, Shift)) return true;
  }
  return false;
}

}  // namespace

// ---- TCustomForm ---------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner, const std::string& WindowClassName)
    : TCustomControl(AOwner), FWindowClassName(WindowClassName) {
  // Forms start hidden and get a 320×240 default size until their own properties are set.
  FVisible = false;
  FColor = clBtnFace;
  FParentColor = false;
  FParentFont = false;
  FControlStyle = csAcceptsControls | csClickEvents | csDoubleClicks | csSetCaption;
  FWidth = 320;
  FHeight = 240;
  // Without `Screen` (before the unit initializer has run) the form is not registered and no
  // shared font face is applied.
  if (Screen) {
    Screen->AddForm(this);
    // Set before the form's controls are made, which take it as their parent's.
    if (!Screen->FFormFontFace.empty() && AOwner && AOwner == Screen->FFormFontOwner)
      Font()->SetName(Screen->FFormFontFace);
  }
}

TCustomForm::~TCustomForm() {
  // Marked as destroying before `OnDestroy` runs. An exception from the handler goes to
  // `HandleException`, because a destructor must not let it escape.
  FComponentState |= csDestroying;
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  }
  if (FMenu) {
    // The menu's back-pointer is cleared so the menu never reaches a dead form.
    FMenu->FForm = nullptr;
    if (FHandle) ::SetMenu(FHandle, nullptr);
    FMenu = nullptr;
  }
  if (Screen) Screen->RemoveForm(this);
  if (Application) {
    if (Application->FMainForm == this) Application->FMainForm = nullptr;
    auto& r = Application->FReleased;
    // Dropped from the release queue so `ReleaseForms` cannot delete it a second time.
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
  }
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // The style is assigned, not OR-ed, which discards the inherited child-window bits so the form
  // is a top-level window.
  Params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  Params.ExStyle = WS_EX_CONTROLPARENT;
  Params.WndParent = nullptr;
  // Secondary forms are owned by the main form's window, so Windows keeps them above it and
  // minimizes them with it.
  if (Application && Application->MainForm() && Application->MainForm() != this &&
      Application->MainForm()->HandleAllocated())
    Params.WndParent = Application->MainForm()->Handle();
  FormStyles(Params.Style, Params.ExStyle);
  if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
  // `CW_USEDEFAULT` lets the system choose where the window goes.
  if (FPosition == poDefault || FPosition == poDefaultPosOnly) Params.X = Params.Y = CW_USEDEFAULT;
  Params.WinClassName = Widen(FWindowClassName);
  // Clearing the system class makes the form register its own window class, named after
  // `FWindowClassName`.
  Params.SysClassName.clear();
  Params.WindowClassStyle = CS_DBLCLKS;
}

void TCustomForm::FormStyles(DWORD& Style, DWORD& ExStyle) const {
  switch (FBorderStyle) {
    case bsNone: Style |= WS_POPUP; break;
    case bsSingle: Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      Style |= WS_POPUP | WS_CAPTION;
      ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
    case bsToolWindow:
      Style |= WS_CAPTION;
      ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      Style |= WS_CAPTION | WS_THICKFRAME;
      ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (FBorderStyle != bsNone) {
    if (FBorderIcons & biSystemMenu) Style |= WS_SYSMENU;
    // Dialogs and tool windows never get minimize or maximize boxes, whatever `BorderIcons` says.
    bool minMax = FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin;
    if (minMax && (FBorderIcons & biMinimize)) Style |= WS_MINIMIZEBOX;
    if (minMax && (FBorderIcons & biMaximize)) Style |= WS_MAXIMIZEBOX;
    // The context-help button is asked for only when no minimize or maximize box is present, or
    // for dialogs, since Windows does not show it beside those boxes.
    if ((FBorderIcons & biHelp) && (FBorderStyle == bsDialog || !(FBorderIcons & (biMinimize | biMaximize))))
      ExStyle |= WS_EX_CONTEXTHELP;
  }
}

TRect TCustomForm::ClientRect() {
  // With no window yet, the client size is worked out from the frame the styles would give. For
  // example, if the frame adds 16 pixels across, a width of 320 gives a client width of 304; sizes
  // smaller than the frame clamp to 0.
  if (FHandle) return TCustomControl::ClientRect();
  DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS, ex = WS_EX_CONTROLPARENT;
  FormStyles(style, ex);
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, style, FMenu != nullptr, ex);
  return Rect(0, 0, std::max<int>(FWidth - (r.right - r.left), 0), std::max<int>(FHeight - (r.bottom - r.top), 0));
}

void TCustomForm::CreateWnd() {
  TCustomControl::CreateWnd();
  // The menu and icon can only be attached once the window exists. The form's own icon wins, and
  // the application's icon is the fallback.
  if (FMenu) ::SetMenu(FHandle, FMenu->Handle());
  HICON icon = FIcon.Handle() ? FIcon.Handle() : (Application ? Application->Icon()->Handle() : nullptr);
  if (icon) SendMessageW(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Reached through the `FreeNotification` set in `SetMenu` when the menu is destroyed; the stale
  // pointer is dropped and the bar detached.
  if (AComponent == FMenu) {
    if (FHandle) ::SetMenu(FHandle, nullptr);
    FMenu = nullptr;
  }
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // Border styles are applied only when the window is created, so the window has to be rebuilt.
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  if (Value == FBorderIcons) return;
  FBorderIcons = Value;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (Value == FFormStyle) return;
  FFormStyle = Value;
  // Topmost can be changed on a live window without rebuilding it.
  if (FHandle)
    SetWindowPos(FHandle, Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TWindowState TCustomForm::WindowState() {
  // A visible window reports its real state. Otherwise the stored value is returned, which
  // `SetVisible` uses at the next show.
  if (FHandle && IsWindowVisible(FHandle)) {
    if (IsIconic(FHandle)) return wsMinimized;
    if (IsZoomed(FHandle)) return wsMaximized;
    return wsNormal;
  }
  return FWindowState;
}

void TCustomForm::SetWindowState(TWindowState Value) {
  FWindowState = Value;
  if (FHandle && IsWindowVisible(FHandle))
    ShowWindow(FHandle, Value == wsMinimized ? SW_MINIMIZE : Value == wsMaximized ? SW_MAXIMIZE : SW_RESTORE);
}

void TCustomForm::SetMenu(TMainMenu* Value) {
  if (Value == FMenu) return;
  // The old menu is unlinked before the new one is attached, so at most one menu points back at
  // this form.
  if (FMenu) {
    FMenu->FForm = nullptr;
    if (FHandle) ::SetMenu(FHandle, nullptr);
  }
  FMenu = Value;
  if (Value) {
    Value->FForm = this;
    Value->FreeNotification(this);
    if (FHandle) ::SetMenu(FHandle, Value->Handle());
  }
  // Forces the menu bar to redraw after the change.
  if (FHandle) DrawMenuBar(FHandle);
}

void TCustomForm::SetActiveControl(TWinControl* Value) { FocusControl(Value); }

void TCustomForm::FocusControl(TWinControl* Control) {
  FActiveControl = Control;
  // The control is recorded even when it can't take focus yet; `SetVisible` and `WM_ACTIVATE`
  // focus it later.
  if (Control && FHandle && IsWindowVisible(FHandle) && Control->CanFocus()) ::SetFocus(Control->Handle());
}

void TCustomForm::FocusChanged(TWinControl* Control) { FActiveControl = Control; }

// Moves the form according to `Position` just before it is shown. Positions other than the
// centring ones keep `FLeft` and `FTop`.
void TCustomForm::PlaceOnShow() {
  int x = FLeft, y = FTop;
  TCustomForm* center = nullptr;
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
      // Example: with a screen 1920 wide and a form 320 wide, x = (1920 − 320) / 2 = 800.
      x = (GetSystemMetrics(SM_CXSCREEN) - FWidth) / 2;
      y = (GetSystemMetrics(SM_CYSCREEN) - FHeight) / 2;
      break;
    case poMainFormCenter:
    case poOwnerFormCenter:
      center = Application ? Application->MainForm() : nullptr;
      if (FPosition == poOwnerFormCenter)
        if (auto* o = dynamic_cast<TCustomForm*>(Owner())) center = o;
      // Falls back to the screen centre when the chosen form is this one or has no window.
      if (center && center != this && center->HandleAllocated()) {
        x = center->Left() + (center->Width() - FWidth) / 2;
        y = center->Top() + (center->Height() - FHeight) / 2;
      } else {
        x = (GetSystemMetrics(SM_CXSCREEN) - FWidth) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - FHeight) / 2;
      }
      break;
    default:
      return;
  }
  // Negative coordinates, from a form larger than the screen or its centring form, are clamped to
  // 0.
  SetBounds(std::max(x, 0), std::max(y, 0), FWidth, FHeight);
}

void TCustomForm::SetVisible(bool Value) {
  if (Value) {
    // Whether the form was already showing is read before `FVisible` changes, so a second `Show`
    // does not fire `OnShow` again.
    bool showing = FHandle && IsWindowVisible(FHandle);
    FVisible = true;
    if (showing) return;
    HandleNeeded();
    PlaceOnShow();
    DoShow();
    // An `OnShow` handler may have hidden the form again; in that case it stays hidden.
    if (!FVisible) return;
    // The stored window state chooses how the window first appears.
    int cmd = FWindowState == wsMaximized ? SW_SHOWMAXIMIZED : FWindowState == wsMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    ShowWindow(FHandle, cmd);
    if (FActiveControl && FActiveControl->CanFocus()) ::SetFocus(FActiveControl->Handle());
  } else {
    bool wasShowing = FHandle && IsWindowVisible(FHandle);
    FVisible = false;
    if (!wasShowing) return;
    DoHide();
    ShowWindow(FHandle, SW_HIDE);
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::BringToFront() {
  if (!FHandle) return;
  // A minimized window is restored first, because raising an icon alone would not make it visible.
  if (IsIconic(FHandle)) ShowWindow(FHandle, SW_RESTORE);
  SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(FHandle);
}

namespace {
// Carries the window to skip and collects every window this pass disabled, so that exactly those
// are re-enabled later.
struct TDisabledWindows {
  HWND Keep;
  std::vector<HWND> List;
};
BOOL CALLBACK DisableWindowProc(HWND Window, LPARAM Data) {
  auto* d = reinterpret_cast<TDisabledWindows*>(Data);
  // Windows that were already hidden or disabled are left alone and stay that way after the modal
  // loop.
  if (Window != d->Keep && IsWindowVisible(Window) && IsWindowEnabled(Window)) {
    d->List.push_back(Window);
    EnableWindow(Window, FALSE);
  }
  // Returning `TRUE` keeps the enumeration going through all windows of the thread.
  return TRUE;
}
}  // namespace

int TCustomForm::ShowModal() {
  // A form that is already modal or already visible is refused.
  if (FModal || (FHandle && IsWindowVisible(FHandle))) throw Exception("Cannot make a visible window modal");
  // Mouse capture held by another window would otherwise keep steering input away from the modal
  // form.
  if (GetCapture()) ReleaseCapture();
  // Saved so that activation can be handed back when the form closes.
  HWND previous = GetActiveWindow();
  HandleNeeded();
  // A quit that arrives while the form is up ends it (mrCancel); one that
  // came before does not keep the form from running.
  bool terminatedBefore = Application->Terminated();
  FModal = true;
  FModalResult = mrNone;
  TDisabledWindows disabled{FHandle, {}};
  // Every other visible, enabled window of the thread is disabled for the lifetime of the loop.
  EnumThreadWindows(GetCurrentThreadId(), DisableWindowProc, reinterpret_cast<LPARAM>(&disabled));
  // Re-enables only windows that still exist, because some may have been destroyed while the form
  // was up.
  auto restore = [&] {
    for (HWND w : disabled.List)
      if (IsWindow(w)) EnableWindow(w, TRUE);
    FModal = false;
  };
  try {
    Show();
    for (;;) {
      Application->HandleMessage();
      // A quit that arrives during the loop is treated as Cancel. `terminatedBefore` keeps an
      // earlier quit from ending a modal form at once.
      if (Application->Terminated() && !terminatedBefore && FModalResult == mrNone) FModalResult = mrCancel;
      if (FModalResult != mrNone) {
        TCloseAction action = caHide;
        // Setting `ModalResult` only asks to close: `OnCloseQuery` can veto, and so can `OnClose`
        // by choosing `caNone`. Either veto clears the result and the loop goes on.
        if (CloseQuery()) {
          DoClose(action);
          if (action == caNone) FModalResult = mrNone;
        } else {
          FModalResult = mrNone;
        }
        if (FModalResult != mrNone) {
          // `caFree` only queues the form for `ReleaseForms`; it is not deleted here.
          if (action == caFree) Release();
          break;
        }
      }
    }
  } catch (...) {
    // Windows are re-enabled and the form hidden even when a handler throws, so the application is
    // not left locked.
    restore();
    Hide();
    throw;
  }
  restore();
  // The earlier active window is re-activated before hiding, so focus goes back there rather than
  // to a window the system picks.
  if (previous && IsWindow(previous)) SetActiveWindow(previous);
  Hide();
  return FModalResult;
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::Close() {
  // A modal form only sets `mrCancel` here; the `ShowModal` loop then runs the close query and
  // `OnClose`.
  if (FModal) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form hides it and ends the application, whatever the close action.
  if (Application && Application->MainForm() == this) {
    Hide();
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::Release() {
  if (!Application) return;
  auto& r = Application->FReleased;
  // Queued at most once.
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
  // The empty posted message wakes `Idle` out of `WaitMessage`, so `ProcessMessage` runs
  // `ReleaseForms` soon.
  PostMessageW(Application->Handle(), WM_NULL, 0, 0);
}

void TCustomForm::DoCreate() {
  // `OnCreate` fires only once per form, however often `FormCreated` is called.
  if (FCreated) return;
  FCreated = true;
  if (OnCreate) OnCreate(this);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

TButton* TCustomForm::DefaultButton() {
  std::vector<TButton*> buttons;
  CollectButtons(this, buttons);
  for (TButton* b : buttons)
    if (b->Default() && Usable(b)) return b;
  return nullptr;
}

TButton* TCustomForm::CancelButton() {
  std::vector<TButton*> buttons;
  CollectButtons(this, buttons);
  for (TButton* b : buttons)
    if (b->Cancel() && Usable(b)) return b;
  return nullptr;
}

bool TCustomForm::DialogKey(WORD Key, TShiftState Shift) {
  HWND focus = GetFocus();
  switch (Key) {
    case VK_TAB: {
      // Ctrl+Tab and Alt+Tab are left to the control or the system.
      if (Shift & (ssCtrl | ssAlt)) return false;
      HWND next = GetNextDlgTabItem(FHandle, focus, (Shift & ssShift) ? TRUE : FALSE);
      if (next) ::SetFocus(next);
      return next != nullptr;
    }
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      HWND next = GetNextDlgGroupItem(FHandle, focus, (Key == VK_LEFT || Key == VK_UP) ? TRUE : FALSE);
      // `GetNextDlgGroupItem` returns the focused window itself when its group has no other
      // member; that case is not treated as handled.
      if (!next || next == focus) return false;
      ::SetFocus(next);
      return true;
    }
    case VK_RETURN: {
      // Enter clicks the focused button first, then the default button. Only after that is it
      // offered to controls through `CM_DIALOGKEY`.
      if (auto* b = dynamic_cast<TButton*>(FindControl(focus))) {
        b->Click();
        return true;
      }
      if (TButton* b = DefaultButton()) {
        b->Click();
        return true;
      }
      return OfferDialogKey(this, Key, Shift);
    }
    case VK_ESCAPE:
      if (TButton* b = CancelButton()) {
        b->Click();
        return true;
      }
      return OfferDialogKey(this, Key, Shift);
    default:
      return false;
  }
}

namespace {
bool OfferDialogChar(TWinControl* Parent, char Key) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    // Cast through `unsigned char` so that bytes above 127 reach `WPARAM` as 128–255 rather than
    // sign-extended values.
    if (c->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(Key), 0) == 1) return true;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && OfferDialogChar(w, Key)) return true;
  }
  return false;
}
}  // namespace

bool TCustomForm::DialogChar(char Key) { return OfferDialogChar(this, Key); }

namespace {
void TellSysColorChange(TWinControl* Parent) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    c->Perform(CM_SYSCOLORCHANGE, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(c)) TellSysColorChange(w);
  }
}
}  // namespace

void TCustomForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CLOSE:
      // Routed through `Close` so that `OnCloseQuery` and `OnClose` apply. Returning here skips
      // the default handler, which would destroy the window.
      Close();
      Message.Result = 0;
      return;
    case WM_ACTIVATE:
      if (LOWORD(Message.WParam) != WA_INACTIVE) {
        FActive = true;
        if (Screen) Screen->SetActiveForm(this);
        Activate();
        // A nonzero high word means the form is being activated while minimized; focus is not
        // moved then.
        if (FActiveControl && FActiveControl->CanFocus() && !HIWORD(Message.WParam)) {
          ::SetFocus(FActiveControl->Handle());
          Message.Result = 0;
          return;
        }
        DefaultHandler(Message);
        // If the default handling left focus on the frame itself, it moves to the first tab stop.
        if (GetFocus() == FHandle) {
          HWND first = GetNextDlgTabItem(FHandle, nullptr, FALSE);
          if (first && first != FHandle) ::SetFocus(first);
        }
        return;
      }
      FActive = false;
      Deactivate();
      break;
    case WM_ACTIVATEAPP:
      if (Application) Application->SetActive(Message.WParam != 0);
      break;
    case WM_SYSCOLORCHANGE:
      // Only top-level windows hear of it; controls that cache pictures made
      // from those colours are told here.
      TellSysColorChange(this);
      break;
    // Only top-level windows hear of palette changes either.
    case WM_QUERYNEWPALETTE:
      Message.Result = PaletteChanged(true) ? 1 : 0;
      return;
    case WM_PALETTECHANGED:
      // A palette change caused by this window is ignored, so its own realization does not trigger
      // another round.
      if (reinterpret_cast<HWND>(Message.WParam) != FHandle) PaletteChanged(false);
      Message.Result = 0;
      return;
    case WM_GETMINMAXINFO: {
      // The system fills in its limits first. Each positive constraint then overrides one of them,
      // and 0 means no limit.
      DefaultHandler(Message);
      auto* mmi = reinterpret_cast<MINMAXINFO*>(Message.LParam);
      if (Constraints.MinWidth > 0) mmi->ptMinTrackSize.x = Constraints.MinWidth;
      if (Constraints.MinHeight > 0) mmi->ptMinTrackSize.y = Constraints.MinHeight;
      if (Constraints.MaxWidth > 0) mmi->ptMaxTrackSize.x = Constraints.MaxWidth;
      if (Constraints.MaxHeight > 0) mmi->ptMaxTrackSize.y = Constraints.MaxHeight;
      Message.Result = 0;
      return;
    }
    case WM_SIZE:
      // Keeps `FWindowState` in step with user actions, so `WindowState()` reports the last state
      // once the window is hidden.
      if (Message.WParam == SIZE_MINIMIZED)
        FWindowState = wsMinimized;
      else if (Message.WParam == SIZE_MAXIMIZED)
        FWindowState = wsMaximized;
      else if (Message.WParam == SIZE_RESTORED)
        FWindowState = wsNormal;
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(Message);
}

// ---- TScreen -------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() {
  for (auto& [id, cursor] : FCursors)
    if (id > 0 && cursor) DestroyCursor(cursor);
}

void TScreen::SetFormFontFace(const std::string& Face, const TComponent* Owner) {
  // Read by the `TCustomForm` constructor: only forms created with this exact owner take the face.
  FFormFontFace = Face;
  FFormFontOwner = Owner;
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

int TScreen::PixelsPerInch() const {
  HDC dc = GetDC(nullptr);
  // Vertical logical pixels per inch of the screen device context.
  int v = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return v;
}

void TScreen::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  if (Value != crDefault) {
    ::SetCursor(Cursors(Value));
  } else {
    // Moving the pointer to where it already is makes Windows send `WM_SETCURSOR`, so the window
    // under it puts back its own cursor.
    POINT p;
    GetCursorPos(&p);
    SetCursorPos(p.x, p.y);
  }
}

// Looks an index up in the table, then falls back to the matching stock system cursor. Unknown
// indices get the arrow.
HCURSOR TScreen::Cursors(TCursor Index) {
  auto it = FCursors.find(Index);
  if (it != FCursors.end()) return it->second;
  LPCSTR id = nullptr;
  switch (Index) {
    case crNone: return nullptr;
    case crDefault:
    case crArrow:
    case crDrag:
    case crMultiDrag: id = IDC_ARROW; break;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS:
    case crVSplit: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE:
    case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass:
    case crSQLWait: id = IDC_WAIT; break;
    case crNoDrop:
    case crNo: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    default: id = IDC_ARROW; break;
  }
  // The `IDC_*` values are resource ordinals, so only their low word is passed to the wide loader.
  HCURSOR c = LoadCursorW(nullptr, MAKEINTRESOURCEW(LOWORD(reinterpret_cast<ULONG_PTR>(id))));
  // Only indices of 0 or below are cached. A positive index missing from the table gets the stock
  // arrow each time, uncached.
  if (Index <= 0) FCursors[Index] = c;
  return c;
}

void TScreen::SetCursors(TCursor Index, HCURSOR Handle) {
  auto it = FCursors.find(Index);
  // Replacing a positive-index cursor destroys the old handle unless it is the same one. A null
  // handle destroys the old cursor and removes the entry.
  if (it != FCursors.end() && Index > 0 && it->second && it->second != Handle) DestroyCursor(it->second);
  if (Handle)
    FCursors[Index] = Handle;
  else
    FCursors.erase(Index);
}

void TScreen::AddForm(TCustomForm* Form) { FForms.push_back(Form); }

void TScreen::RemoveForm(TCustomForm* Form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
  if (FActiveForm == Form) FActiveForm = nullptr;
}

void TScreen::SetActiveForm(TCustomForm* Form) {
  if (Form == FActiveForm) return;
  FActiveForm = Form;
  if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* Control) {
  if (Control == FActiveControl) return;
  FActiveControl = Control;
  if (OnActiveControlChange) OnActiveControlChange(this);
}

// Clears every pointer to a control being destroyed, in the screen and in each registered form, so
// none is left dangling.
void TScreen::ControlDestroyed(TControl* Control) {
  if (FActiveControl == Control) FActiveControl = nullptr;
  if (FActiveForm == Control) FActiveForm = nullptr;
  for (TCustomForm* f : FForms)
    if (f->FActiveControl == Control) f->FActiveControl = nullptr;
}

// ---- TApplication --------------------------------------------------------

LRESULT CALLBACK AppWndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Only one window of this class is served; any other falls through to the default procedure.
  if (!Application || (Application->FHandle && Application->FHandle != Window))
    return DefWindowProcW(Window, Msg, WParam, LParam);
  // Messages arrive during `CreateWindowExW`, before it returns, so the handle is bound from the
  // first one.
  if (!Application->FHandle) Application->FHandle = Window;
  TMessage m{Msg, WParam, LParam, 0};
  try {
    Application->AppWndProcMessage(m);
  } catch (...) {
    // Exceptions are caught here because they must not unwind through the system's
    // window-procedure call.
    Application->HandleException(Application);
  }
  return m.Result;
}

namespace {
bool gInstalledPromptHook = false;
bool gInstalledProcessHook = false;
}  // namespace

TApplication::TApplication() : TComponent(nullptr) {
  // The default title is the executable's file name without its extension.
  FTitle = ChangeFileExt(ExtractFileName(ExeName()), "");
  // Each hook is installed only if none is set yet. The flags record which ones this object owns,
  // so the destructor clears only those.
  if (!PromptHook()) {
    PromptHook() = [](const std::string& Text, const std::string& Caption, int Buttons) {
      return Application ? Application->MessageBox(Text, Caption, Buttons) : DefaultPrompt(Text, Caption, Buttons);
    };
    gInstalledPromptHook = true;
  }
  if (!ProcessMessagesHook()) {
    ProcessMessagesHook() = [] {
      if (Application) Application->ProcessMessages();
    };
    gInstalledProcessHook = true;
  }
}

TApplication::~TApplication() {
  FComponentState |= csDestroying;
  if (gInstalledPromptHook) PromptHook() = nullptr;
  if (gInstalledProcessHook) ProcessMessagesHook() = nullptr;
  // Forms still queued are only dropped from the queue here, not deleted.
  FReleased.clear();
  DestroyComponents();
  if (FHandle) {
    HWND h = FHandle;
    FHandle = nullptr;
    DestroyWindow(h);
  }
}

HWND TApplication::Handle() {
  // `FHandleCreated` makes creation a single attempt: a failed `CreateWindowExW` is not retried on
  // the next call.
  if (!FHandle && !FHandleCreated) {
    FHandleCreated = true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = AppWndProc;
    wc.hInstance = ModuleInstance();
    wc.lpszClassName = L"TApplication";
    RegisterClassExW(&wc);
    FHandle = CreateWindowExW(0, L"TApplication", Widen(FTitle).c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                              nullptr, nullptr, ModuleInstance(), nullptr);
  }
  return FHandle;
}

void TApplication::SetTitle(const std::string& Value) {
  FTitle = Value;
  if (FHandle) SetWindowTextW(FHandle, Widen(Value).c_str());
}

std::string TApplication::ExeName() const {
  wchar_t buf[MAX_PATH * 2];
  // `n` counts the characters written, so the string stops there instead of at the end of the
  // buffer.
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 2);
  return Narrow(buf, static_cast<int>(n));
}

void TApplication::FormCreated(TCustomForm* Form) {
  // The first form reported becomes the main form. `FreeNotification` lets `Notification` clear it
  // when that form is destroyed.
  if (!FMainForm) {
    FMainForm = Form;
    Form->FreeNotification(this);
  }
  Form->DoCreate();
}

bool TApplication::HelpCommand(WORD Command, LPARAM Data) {
  bool CallHelp = true;
  bool Result = false;
  // `OnHelp` can clear `CallHelp` to keep WinHelp from running. When WinHelp does run, its result
  // replaces the handler's.
  if (OnHelp) Result = OnHelp(Command, Data, CallHelp);
  if (CallHelp && !HelpFile.empty()) {
    HWND Owner = FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : Handle();
    Result = WinHelpA(Owner, HelpFile.c_str(), Command, static_cast<ULONG_PTR>(Data)) != FALSE;
  }
  return Result;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::AppWndProcMessage(TMessage& Message) {
  // Iterates a copy so a hook can add or remove hooks while it runs. The first hook that returns
  // true ends the handling.
  auto hooks = FWindowHooks;
  for (auto& h : hooks)
    if (h.second(Message)) return;
  switch (Message.Msg) {
    case WM_COMMAND:
      // A zero `lParam` marks a command from a menu rather than from a control.
      if (Message.LParam == 0)
        if (TMenuItem* item = FindMenuItemByCommand(LOWORD(Message.WParam))) {
          item->Click();
          return;
        }
      break;
    case WM_INITMENUPOPUP:
      MenuInitPopup(reinterpret_cast<HMENU>(Message.WParam));
      break;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      if (MenuOwnerDraw(Message)) return;
      break;
    case WM_ACTIVATEAPP:
      SetActive(Message.WParam != 0);
      break;
    case WM_CLOSE:
      if (FMainForm) FMainForm->Close();
      Message.Result = 0;
      return;
    case WM_QUERYENDSESSION:
      // Answering 1 allows the session to end.
      Message.Result = 1;
      return;
    default:
      break;
  }
  Message.Result = DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

int TApplication::HookMainWindow(TWindowHookFunc Hook) {
  // Ids only increase, so an id is never handed out again after `UnhookMainWindow`.
  int id = FNextHookId++;
  FWindowHooks.emplace_back(id, std::move(Hook));
  return id;
}

void TApplication::UnhookMainWindow(int Id) {
  FWindowHooks.erase(std::remove_if(FWindowHooks.begin(), FWindowHooks.end(), [Id](auto& h) { return h.first == Id; }),
                     FWindowHooks.end());
}

void TApplication::Run() {
  FTerminated = false;
  // The application window is made before the main form is shown, because secondary forms and help
  // use it as their owner.
  Handle();
  if (FMainForm && ShowMainForm) FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

// Asynchronous: `FTerminated` is set only when `ProcessMessage` removes the posted `WM_QUIT`.
void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::ProcessMessages() {
  MSG m;
  // Drains the queue without ever waiting.
  while (ProcessMessage(m)) {
  }
}

void TApplication::HandleMessage() {
  MSG m;
  // With the queue empty, `Idle` runs, which may block until the next message.
  if (!ProcessMessage(m)) Idle(m);
}

void TApplication::Idle(const MSG&) {
  // `OnIdle` can set `done` to false to skip the wait and be called again straight away.
  bool done = true;
  if (OnIdle) {
    try {
      OnIdle(this, done);
    } catch (...) {
      HandleException(this);
    }
  }
  ReleaseForms();
  if (done) WaitMessage();
}

void TApplication::ReleaseForms() {
  while (!FReleased.empty()) {
    TCustomForm* f = FReleased.back();
    // Each form is popped before deletion, so the destructor's own removal from `FReleased` finds
    // nothing. Forms queued during deletion are picked up by the same loop.
    FReleased.pop_back();
    delete f;
  }
}

bool TApplication::IsKeyMsg(MSG& Msg) {
  if (Msg.message == WM_SYSCHAR || Msg.message == WM_CHAR) return IsDialogChar(Msg);
  if (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN) return false;
  TWinControl* control = nullptr;
  // Walks up from the target window until it reaches a window the framework knows, such as the
  // owner of a native child.
  for (HWND w = Msg.hwnd; w && !control; w = GetParent(w)) control = TWinControl::FindControl(w);
  if (!control) return false;
  TCustomForm* form = GetParentForm(control);
  WORD key = static_cast<WORD>(Msg.wParam);
  TShiftState shift = KeyboardShiftState();
  // A key that matches the form's menu shortcut is reported as handled, so it is not dispatched to
  // the control.
  if (form && form->Menu() && form->Menu()->IsShortCut(ShortCut(key, shift))) return true;
  if (!form || Msg.message != WM_KEYDOWN) return false;
  UINT mask = 0;
  switch (key) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN:
    case VK_ESCAPE: mask = DLGC_WANTALLKEYS; break;
    default: return false;
  }
  MSG copy = Msg;
  LRESULT code = SendMessageW(Msg.hwnd, WM_GETDLGCODE, Msg.wParam, reinterpret_cast<LPARAM>(&copy));
  // A control that asks, through `WM_GETDLGCODE`, for this kind of key receives it instead of
  // dialog navigation.
  if (code & mask) return false;
  if (key == VK_RETURN && (code & DLGC_WANTMESSAGE)) return false;
  try {
    return form->DialogKey(key, shift);
  } catch (...) {
    // An exception from dialog handling is reported, and the key is still treated as consumed.
    HandleException(form);
    return true;
  }
}

bool TApplication::IsDialogChar(MSG& Msg) {
  // Alt+key anywhere, or a plain key in a control that takes no characters
  // (a button), as the system's dialogs treat accelerators.
  if (Msg.message == WM_CHAR) {
    MSG copy = Msg;
    const LRESULT code = SendMessageW(Msg.hwnd, WM_GETDLGCODE, Msg.wParam, reinterpret_cast<LPARAM>(&copy));
    if (!(code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON)) ||
        (code & DLGC_WANTCHARS))
      return false;
  }
  wchar_t wc = static_cast<wchar_t>(Msg.wParam);
  char ch = 0;
  BOOL lossy = FALSE;
  // Control characters, and characters that don't convert to exactly one ANSI byte without loss,
  // are not offered as accelerators.
  if (wc < L' ' || WideCharToMultiByte(CP_ACP, 0, &wc, 1, &ch, 1, nullptr, &lossy) != 1 || lossy) return false;
  TWinControl* control = nullptr;
  for (HWND w = Msg.hwnd; w && !control; w = GetParent(w)) control = TWinControl::FindControl(w);
  TCustomForm* form = control ? GetParentForm(control) : nullptr;
  if (!form) return false;
  try {
    return form->DialogChar(ch);
  } catch (...) {
    HandleException(form);
    return true;
  }
}

bool TApplication::ProcessMessage(MSG& Msg) {
  if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    // `WM_QUIT` is consumed and counts as a processed message. The loops check `FTerminated` to
    // stop.
    FTerminated = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) {
    try {
      OnMessage(Msg, handled);
    } catch (...) {
      HandleException(this);
      handled = true;
    }
  }
  // A message marked handled by `OnMessage`, or consumed by `IsKeyMsg`, is neither translated nor
  // dispatched.
  if (!handled && !IsKeyMsg(Msg)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
  // Runs after every message, so a form released by a handler is deleted before the next message
  // is read.
  ReleaseForms();
  return true;
}

void TApplication::HandleException(TObject* Sender) {
  try {
    // Must be called inside a `catch` block: the rethrow is how the current exception is
    // identified. `EAbort` is silent, and exceptions thrown by the handler are swallowed.
    throw;
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    try {
      if (OnException)
        OnException(Sender, e);
      else
        ShowException(e);
    } catch (...) {
    }
  } catch (...) {
    try {
      Exception e("Unknown exception");
      if (OnException)
        OnException(Sender, e);
      else
        ShowException(e);
    } catch (...) {
    }
  }
}

void TApplication::ShowException(const std::exception& E) {
  std::string msg = E.what();
  while (!msg.empty() && static_cast<unsigned char>(msg.back()) <= ' ') msg.pop_back();
  if (!msg.empty() && msg.back() > '.') msg += '.';
  Prompt(msg, FTitle, pbOK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  // The box is owned by the active window, so it is modal to that window.
  HWND owner = GetActiveWindow();
  return MessageBoxW(owner, WidenShown(Text).c_str(), Widen(Caption).c_str(), static_cast<UINT>(Flags));
}

std::vector<std::wstring> WideCommandLineArgs() {
  std::vector<std::wstring> args;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return args;
  // Index 0, the program path, is skipped; `ParamStr(0)` uses `ExeName` instead.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  LocalFree(argv);
  return args;
}

// When set, it replaces `GetShortPathNameW` in `ShortAnsiName`.
std::function<std::wstring(const std::wstring& Path)> ShortPathNameSource;

bool ShortAnsiName(const std::wstring& Path, std::string& Out) {
  wchar_t full[MAX_PATH] = {};
  const DWORD n = GetFullPathNameW(Path.c_str(), MAX_PATH, full, nullptr);
  // A failed call or a path of `MAX_PATH` characters or more gives up.
  if (n == 0 || n >= MAX_PATH) return false;
  std::wstring wide;
  if (ShortPathNameSource) {
    wide = ShortPathNameSource(std::wstring(full, n));
  } else {
    wchar_t shortName[MAX_PATH] = {};
    const DWORD m = GetShortPathNameW(full, shortName, MAX_PATH);
    if (m == 0 || m >= MAX_PATH) return false;
    wide.assign(shortName, m);
  }
  // A volume without short names gives the long name back.
  const std::string ansi = Narrow(wide);
  // The short form counts only if it survives the round trip to ANSI unchanged.
  if (wide.empty() || Widen(ansi) != wide) return false;
  Out = ansi;
  return true;
}

std::string UncarriedAnsiForm(const std::wstring& Name) {
  if (Name.empty()) return {};
  // Characters the code page cannot carry are written as the default character "|" given here. The
  // first call only measures the length needed.
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Name.data(), int(Name.size()), nullptr, 0, "|",
                                    nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Name.data(), int(Name.size()), out.data(), n, "|", nullptr);
  return out;
}

// Tries, in order, the plain ANSI conversion, the short path name, and the short folder plus the
// unchanged mask, accepting each only when it converts back exactly; otherwise it returns the
// lossy form.
std::string AnsiArgument(const std::wstring& Arg) {
  const std::string ansi = Narrow(Arg);
  if (Widen(ansi) == Arg) return ansi;
  std::string shortName;
  if (ShortAnsiName(Arg, shortName)) return shortName;
  // A mask names no file: its folder is shortened and the mask kept.
  const size_t slash = Arg.find_last_of(L"\\/:");
  // Example: for "C:\Čapek\*.txt" the last separator precedes "*.txt", which holds a wildcard, so
  // "C:\Čapek\" is shortened and "*.txt" appended.
  if (slash != std::wstring::npos && Arg.find_first_of(L"*?", slash) != std::wstring::npos) {
    const std::wstring mask = Arg.substr(slash + 1);
    const std::string ansiMask = Narrow(mask);
    if (Widen(ansiMask) == mask && ShortAnsiName(Arg.substr(0, slash + 1), shortName)) {
      // Ensures a separator between the shortened folder and the mask.
      if (!shortName.empty() && shortName.back() != '\\') shortName += '\\';
      return shortName + ansiMask;
    }
  }
  // No ANSI form names it exactly: the nearest one ("Capek.zip" for
  // "Čapek.zip") may be another file.
  return UncarriedAnsiForm(Arg);
}

int TApplication::ParamCount() {
  // A list given to `SetParams` replaces the real command line for both the count and `ParamStr`.
  if (FParamsSet) return static_cast<int>(FParams.size());
  return static_cast<int>(WideCommandLineArgs().size());
}

std::string TApplication::ParamStr(int Index) {
  if (Index == 0) return ExeName();
  if (Index < 0) return std::string();
  // Parameters are numbered from 1, so `Index` 1 reads `FParams[0]`. Any index past the end gives
  // an empty string.
  if (FParamsSet) return Index <= static_cast<int>(FParams.size()) ? FParams[static_cast<size_t>(Index - 1)] : std::string();
  const std::vector<std::wstring> args = WideCommandLineArgs();
  return Index <= static_cast<int>(args.size()) ? AnsiArgument(args[static_cast<size_t>(Index - 1)]) : std::string();
}

void TApplication::SetParams(const std::vector<std::string>& Params) {
  FParams = Params;
  FParamsSet = true;
}

void TApplication::Minimize() {
  if (FMainForm && FMainForm->HandleAllocated()) ShowWindow(FMainForm->Handle(), SW_MINIMIZE);
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  if (FMainForm && FMainForm->HandleAllocated()) ShowWindow(FMainForm->Handle(), SW_RESTORE);
  if (OnRestore) OnRestore(this);
}

void TApplication::BringToFront() {
  // The screen's active form is preferred, then the main form.
  TCustomForm* f = Screen && Screen->ActiveForm() ? Screen->ActiveForm() : FMainForm;
  if (f && f->HandleAllocated()) f->BringToFront();
}

void TApplication::SetActive(bool Value) {
  // The events fire only on a real change, so repeated `WM_ACTIVATEAPP` messages raise nothing.
  if (Value == FActive) return;
  FActive = Value;
  if (Value) {
    if (OnActivate) OnActivate(this);
  } else {
    if (OnDeactivate) OnDeactivate(this);
  }
}

void TApplication::SetHint(const std::string& Value) {
  // `OnHint` fires only when the text actually changes.
  if (Value == FHint) return;
  FHint = Value;
  if (OnHint) OnHint(this);
}
