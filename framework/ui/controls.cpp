/*
 * Implements a control layer over Win32 windows. TControl keeps bounds, visibility, text, color
 * and font, and turns raw mouse messages into click and mouse events. TWinControl owns a real HWND
 * that is created lazily through Handle(). Its window classes all route through LayerWndProc,
 * which binds each window to its object with a window property; the control then dispatches
 * messages, reflects child notifications back to the child control, and forwards mouse messages to
 * windowless children under the cursor. Windowless children are painted by their parent into the
 * parent's DC through PaintControls. TWindowSubclass stacks message hooks on one window through a
 * shared TSubclassChain, and AllocateHWnd makes message-only windows that call back into a stored
 * handler.
 */
#include "framework/ui/controls.h"

#include <windowsx.h>

#include <algorithm>

#include "framework/core/sysutils.h"
#include "framework/ui/forms.h"
#include "framework/ui/menus.h"

namespace {

// Window property names: one holds the owning TWinControl pointer on each HWND, the other the
// TSubclassChain installed on it.
const wchar_t kControlProp[] = L"Morv.Control";
const wchar_t kChainProp[] = L"Morv.Subclass";

// Set by CreateWindowHandle only around CreateWindowExW, so the messages a new window receives
// before SetPropW can run are still bound to the control. It is thread_local because a window and
// its creation messages belong to the creating thread.
thread_local TWinControl* gCreationControl = nullptr;
// The control currently under the mouse across all windows; CM_MOUSEENTER and CM_MOUSELEAVE are
// sent when it changes. It is cleared when that control is destroyed or removed from its parent.
TControl* gMouseControl = nullptr;
// The window for which TrackMouseEvent leave tracking was last requested; reset on WM_MOUSELEAVE
// so the next move arms it again.
HWND gMouseWindow = nullptr;
// Next child-window ID handed out by the TWinControl constructor; it wraps back to 100 after
// passing 0xFFF0.
int gNextControlId = 100;

// For each registered layer class, the procedure that unhandled messages fall through to: the
// system class's own procedure when superclassing, otherwise DefWindowProcW.
struct TClassInfo {
  WNDPROC DefProc;
};
// Keyed by layer class name, so each class is registered once per process and reused by later
// CreateWnd calls.
std::map<std::wstring, TClassInfo>& Classes() {
  static std::map<std::wstring, TClassInfo> classes;
  return classes;
}
// Maps a class atom to its fallthrough procedure, for windows of a layer class that have no
// control bound.
std::map<ATOM, WNDPROC>& AtomProcs() {
  static std::map<ATOM, WNDPROC> procs;
  return procs;
}

// Double-clicks count as presses, so capture also starts on them.
bool IsMouseButtonDown(UINT Msg) {
  return Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN || Msg == WM_LBUTTONDBLCLK ||
         Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK;
}
bool IsMouseButtonUp(UINT Msg) { return Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP || Msg == WM_MBUTTONUP; }

}  // namespace

LRESULT CALLBACK LayerWndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);

// The executable's module handle, used as the instance for class registration and window creation.
HINSTANCE ModuleInstance() { return GetModuleHandleW(nullptr); }

// The lambda initialiser of a function-local static runs once, so common controls are initialised
// on the first CreateWnd only.
void InitCommonControlsOnce() {
  static bool done = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES |
                                              ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS |
                                              ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    return true;
  }();
  (void)done;
}

// Built from the MK_ flags that mouse messages carry in WParam. Alt is not among those flags, so
// it is read from the keyboard state, where a negative value means the key is down.
TShiftState MouseShiftState(WPARAM Keys) {
  TShiftState s = 0;
  if (Keys & MK_SHIFT) s |= ssShift;
  if (Keys & MK_CONTROL) s |= ssCtrl;
  if (Keys & MK_LBUTTON) s |= ssLeft;
  if (Keys & MK_RBUTTON) s |= ssRight;
  if (Keys & MK_MBUTTON) s |= ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

TShiftState KeyboardShiftState() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

// Routes exceptions caught at a window-procedure boundary to the application; without an
// Application the exception is dropped.
void HandleLayerException(TObject* Sender) {
  if (Application) Application->HandleException(Sender);
}

// ---- TControl ------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // Any font change not caused by copying the parent's font breaks the link to that font.
  // ParentFontChanged sets FUpdatingFromParent around its Assign so the link survives.
  FFont.OnChange = [this](TObject*) {
    if (!FUpdatingFromParent) FParentFont = false;
    FontChanged();
  };
}

// Marks the object as destroying first, so RemoveControl keeps the handle and the realign paths do
// nothing during teardown. Clearing the font callback stops it from running on a half-destroyed
// object.
TControl::~TControl() {
  FComponentState |= csDestroying;
  if (gMouseControl == this) gMouseControl = nullptr;
  if (Screen) Screen->ControlDestroyed(this);
  FFont.OnChange = nullptr;
  if (FParent) FParent->RemoveControl(this);
}

// Reparenting goes entirely through the old parent's RemoveControl and the new parent's
// InsertControl, which maintain FParent; passing nullptr only detaches.
void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw Exception("A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

// Negative sizes are clamped to 0. Both the old and the new rectangle are invalidated, so the area
// the control left is repainted too. Resize fires only when the size changes: moving (10,10,50,20)
// to (30,10,50,20) repaints but does not call Resize.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool resized = AWidth != FWidth || AHeight != FHeight;
  Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Invalidate();
  RequestAlign();
  if (resized) Resize();
}

// A windowless control's client area is its whole bounds, in its own coordinates.
TRect TControl::ClientRect() { return Rect(0, 0, FWidth, FHeight); }

// Adds the gap between outer and client size to the wanted client width; in the base class the two
// are equal, so this just sets the width.
void TControl::SetClientWidth(int Value) { SetWidth(FWidth - ClientWidth() + Value); }
void TControl::SetClientHeight(int Value) { SetHeight(FHeight - ClientHeight() + Value); }

// A windowed control converts through its HWND, which Handle() creates if needed. A windowless one
// adds its offset in the parent and asks the parent, recursing up to the first windowed ancestor.
// With no parent, the point comes back unchanged.
TPoint TControl::ClientToScreen(TPoint P) {
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    ::ClientToScreen(w->Handle(), &P);
    return P;
  }
  if (!FParent) return P;
  return FParent->ClientToScreen(Point(P.x + FLeft, P.y + FTop));
}

// Inverse of ClientToScreen: the parent converts to its own client coordinates, then this
// control's left and top are subtracted.
TPoint TControl::ScreenToClient(TPoint P) {
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    ::ScreenToClient(w->Handle(), &P);
    return P;
  }
  if (!FParent) return P;
  TPoint q = FParent->ScreenToClient(P);
  return Point(q.x - FLeft, q.y - FTop);
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent) FParent->Realign();
}

// Called after geometry changes. Only aligned controls affect their siblings' layout, so an alNone
// control never triggers a parent realign.
void TControl::RequestAlign() {
  if (FParent && FAlign != alNone && !Destroying()) FParent->Realign();
}

// The parent realigns because AlignControls skips hidden controls, so showing or hiding one
// changes the space its siblings get.
void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  VisibleChanged();
  if (FParent && FAlign != alNone) FParent->Realign();
}

// A windowless control has no window to hide, so its area on the parent is invalidated to draw or
// erase it.
void TControl::VisibleChanged() {
  if (FParent && FParent->HandleAllocated()) {
    TRect r = BoundsRect();
    InvalidateRect(FParent->Handle(), &r, TRUE);
  }
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  EnabledChanged();
}

std::string TControl::Text() { return FText; }

// Assigning the same value is ignored, so TextChanged fires only on real changes.
void TControl::SetText(const std::string& Value) {
  if (Value == FText) return;
  FText = Value;
  TextChanged();
}

// A direct color assignment breaks the link to the parent's color unless it comes from
// ParentColorChanged. The new color is then offered to each direct child, and every child still
// linked passes it further down through its own SetColor.
void TControl::SetColor(TColor Value) {
  if (!FUpdatingFromParent) FParentColor = false;
  if (Value == FColor) return;
  FColor = Value;
  ColorChanged();
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (int i = 0; i < w->ControlCount(); ++i) w->Controls(i)->ParentColorChanged();
}

// Turning the link on copies the parent's current color at once; turning it off keeps the present
// color.
void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  if (Value) ParentColorChanged();
}

// FUpdatingFromParent keeps SetColor from clearing FParentColor while the parent's value is
// copied.
void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent) return;
  FUpdatingFromParent = true;
  SetColor(FParent->Color());
  FUpdatingFromParent = false;
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

// Assign fires FFont.OnChange, which calls FontChanged; the flag keeps that callback from clearing
// FParentFont.
void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  FUpdatingFromParent = true;
  FFont.Assign(FParent->Font());
  FUpdatingFromParent = false;
}

// The base control only repaints for a new font; TWinControl also passes the font to its window
// and its children.
void TControl::FontChanged() { Invalidate(); }

// FreeNotification makes the menu notify this control when it is freed, so Notification can drop
// the pointer first.
void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (Value == FPopupMenu) return;
  FPopupMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// Runs a message synchronously through this control's own WndProc, without the window system. It
// serves windowless controls and the internal CM_ and CN_ messages.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

// A handler registered for a message replaces normal dispatch of that message completely. It is
// copied before the call so it stays alive if it replaces or removes itself.
void TControl::WndProc(TMessage& Message) {
  auto it = FMessageHandlers.find(Message.Msg);
  if (it != FMessageHandlers.end()) {
    TMessageHandler handler = it->second;
    handler(Message);
    return;
  }
  Dispatch(Message);
}

// An empty handler removes the entry; registering again for the same message replaces the earlier
// handler.
void TControl::SetMessageHandler(UINT Msg, TMessageHandler Handler) {
  if (Handler)
    FMessageHandlers[Msg] = std::move(Handler);
  else
    FMessageHandlers.erase(Msg);
}

// Base default for windowless controls: unhandled messages return 0.
void TControl::DefaultHandler(TMessage& Message) { Message.Result = 0; }

// Turns raw mouse messages into event methods. The coordinates are the signed LParam values in
// this control's client coordinates; a parent rebases them in IsControlMouseMsg before forwarding
// to a windowless child.
void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    // DefaultHandler runs before user code. A left press on a control with csClickEvents arms
    // FClicked; the matching left release then fires Click only if the pointer is still inside
    // ClientRect, so dragging off before release cancels the click.
    case WM_MBUTTONDBLCLK: {
      DefaultHandler(Message);
      TMouseButton b = (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK)   ? mbLeft
                       : (Message.Msg == WM_RBUTTONDOWN || Message.Msg == WM_RBUTTONDBLCLK) ? mbRight
                                                                                            : mbMiddle;
      bool dbl = Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDBLCLK || Message.Msg == WM_MBUTTONDBLCLK;
      TShiftState s = MouseShiftState(Message.WParam);
      if (dbl) s |= ssDouble;
      if (b == mbLeft && (FControlStyle & csClickEvents)) FClicked = true;
      // DblClick fires on the second press, before MouseDown for that press.
      if (dbl && b == mbLeft && (FControlStyle & csDoubleClicks)) DblClick();
      MouseDown(b, s, GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      return;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      DefaultHandler(Message);
      TMouseButton b = Message.Msg == WM_LBUTTONUP ? mbLeft : Message.Msg == WM_RBUTTONUP ? mbRight : mbMiddle;
      int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
      MouseUp(b, MouseShiftState(Message.WParam), x, y);
      if (b == mbLeft && FClicked) {
        FClicked = false;
        TRect r = ClientRect();
        POINT p{x, y};
        // For example, a 50x20 control released at (60, 5) fails PtInRect and does not click.
        if (PtInRect(&r, p)) Click();
      }
      return;
    }
    case WM_MOUSEMOVE:
      DefaultHandler(Message);
      MouseMove(MouseShiftState(Message.WParam), GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      return;
    // These two arrive through Perform from UpdateMouseControl.
    case CM_MOUSEENTER:
      MouseEnter();
      return;
    case CM_MOUSELEAVE:
      MouseLeave();
      return;
    default:
      DefaultHandler(Message);
  }
}

// A windowless control paints into its parent, so its bounds are invalidated on the parent window.
// csOpaque skips the background erase because the control covers its whole area. Nothing happens
// until the parent has a window.
void TControl::Invalidate() {
  if (!FParent || !FParent->HandleAllocated() || !FVisible) return;
  TRect r = BoundsRect();
  InvalidateRect(FParent->Handle(), &r, (FControlStyle & csOpaque) ? FALSE : TRUE);
}

// Update forces the pending paint now instead of waiting for the message queue.
void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::Update() {
  if (FParent && FParent->HandleAllocated()) UpdateWindow(FParent->Handle());
}

// FControls order is the z-order of windowless children: ControlAtPos searches from the back and
// PaintControls draws in list order, so the last entry is topmost. A windowed control also moves
// its HWND to the top of its siblings.
void TControl::BringToFront() {
  if (!FParent) return;
  auto& v = FParent->FControls;
  auto it = std::find(v.begin(), v.end(), this);
  if (it != v.end()) {
    v.erase(it);
    v.push_back(this);
  }
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    if (w->HandleAllocated()) SetWindowPos(w->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else {
    Invalidate();
  }
}

TCustomForm* TControl::GetParentForm() { return ::GetParentForm(this); }

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// Realizes this control's palette in the DC of the window it draws on, and invalidates the control
// if realization changed any entries. It returns true whenever the control is visible and has a
// palette, even when no window exists yet.
bool TControl::PaletteChanged(bool Foreground) {
  if (!FVisible) return false;
  HPALETTE Palette = GetPalette();
  if (!Palette) return false;
  // A graphic control draws on its parent's window.
  auto* Own = dynamic_cast<TWinControl*>(this);
  TWinControl* Holder = Own ? Own : FParent;
  if (Holder && Holder->HandleAllocated()) {
    HWND Wnd = Holder->Handle();
    HDC DC = GetDC(Wnd);
    // A true third argument to SelectPalette forces background mode; the old palette is put back
    // before the DC is released.
    HPALETTE Old = SelectPalette(DC, Palette, !Foreground);
    if (RealizePalette(DC) != 0) Invalidate();
    SelectPalette(DC, Old, TRUE);
    ReleaseDC(Wnd, DC);
  }
  return true;
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// ---- window procedure ----------------------------------------------------

LRESULT CALLBACK LayerWndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Normally the control comes from the window property. Before that property exists, the first
  // message for a window under creation takes the control from gCreationControl, which is then
  // cleared so only that one window is bound.
  auto* control = static_cast<TWinControl*>(GetPropW(Window, kControlProp));
  if (!control) {
    control = gCreationControl;
    if (control) {
      gCreationControl = nullptr;
      control->FHandle = Window;
      SetPropW(Window, kControlProp, control);
    } else {
      // A layer-class window with no bound control gets its class's original procedure, looked up
      // by atom, or DefWindowProcW.
      auto it = AtomProcs().find(static_cast<ATOM>(GetClassWord(Window, GCW_ATOM)));
      WNDPROC def = it != AtomProcs().end() ? it->second : DefWindowProcW;
      return CallWindowProcW(def, Window, Msg, WParam, LParam);
    }
  }
  TMessage m{Msg, WParam, LParam, 0};
  control->MainWndProc(m);
  // WM_NCDESTROY is the last message a window receives, so the property and the handle are dropped
  // after dispatch. The handle is cleared only if it still refers to this window, since a
  // recreated control may already own a new one.
  if (Msg == WM_NCDESTROY) {
    RemovePropW(Window, kControlProp);
    if (control->FHandle == Window) control->FHandle = nullptr;
  }
  return m.Result;
}

// Exceptions must not unwind through the system's callers of the window procedure, so they are
// caught here and handed to the application.
void TWinControl::MainWndProc(TMessage& Message) {
  try {
    WndProc(Message);
  } catch (...) {
    HandleLayerException(this);
  }
}

// Returns null for windows without the control property, i.e. those not bound by this layer.
TWinControl* TWinControl::FindControl(HWND Window) {
  if (!Window) return nullptr;
  return static_cast<TWinControl*>(GetPropW(Window, kControlProp));
}

// ---- TWinControl ---------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // Each windowed control gets the ID used as its child-window identifier at creation; IDs below
  // 100 are never handed out.
  FControlId = gNextControlId++;
  if (gNextControlId > 0xFFF0) gNextControlId = 100;
  FControlStyle |= csAcceptsControls;
}

// Children are deleted last-first, each removed from the list before delete so its own
// destructor's RemoveControl finds nothing. Subclasses are unbound from this control but not
// freed. The property is removed before DestroyWindow so messages sent during destruction no
// longer reach this object.
TWinControl::~TWinControl() {
  FComponentState |= csDestroying;
  while (!FControls.empty()) {
    TControl* child = FControls.back();
    RemoveControl(child);
    delete child;
  }
  for (TWindowSubclass* s : FSubclasses) s->FControl = nullptr;
  if (FHandle) {
    HWND h = FHandle;
    RemovePropW(h, kControlProp);
    FHandle = nullptr;
    DestroyWindow(h);
  }
  FSubclasses.clear();
  if (FBrush) DeleteObject(FBrush);
}

// Creates the window on first use, which first creates the parent's window. Reading Handle() can
// therefore throw or build a whole chain of windows.
HWND TWinControl::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

// Overrides change the style, class name or SysClassName; the base builds a clipped child at the
// stored bounds that is visible when FVisible is set. Reading FParent->Handle() here forces the
// parent's window to exist.
void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = FText;
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (FVisible) Params.Style |= WS_VISIBLE;
  if (!FEnabled) Params.Style |= WS_DISABLED;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  if (FControlStyle & csAcceptsControls) {
    Params.Style |= WS_CLIPCHILDREN;
    Params.ExStyle |= WS_EX_CONTROLPARENT;
  }
  Params.X = FLeft;
  Params.Y = FTop;
  Params.Width = FWidth;
  Params.Height = FHeight;
  if (FParent) Params.WndParent = FParent->Handle();
  Params.WinClassName = L"TWinControl";
}

// Child windows use FControlId as their identifier. gCreationControl is saved and restored, so a
// nested creation triggered inside CreateWindowExW does not lose the outer control. If the window
// procedure did not bind the handle during creation, it is bound here afterwards.
void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  HMENU id = (Params.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(FControlId)) : nullptr;
  std::wstring caption = Widen(Params.Caption);
  TWinControl* saved = gCreationControl;
  gCreationControl = this;
  HWND h = CreateWindowExW(Params.ExStyle, Params.WinClassName.c_str(), caption.c_str(), Params.Style, Params.X,
                           Params.Y, Params.Width, Params.Height, Params.WndParent, id, ModuleInstance(), nullptr);
  gCreationControl = saved;
  if (!h) throw Exception("Error creating window " + Narrow(Params.WinClassName) + " (" + IntToStr(GetLastError()) + ")");
  if (!FHandle) {
    FHandle = h;
    SetPropW(h, kControlProp, this);
  }
}

// Registers the layer class on first use. When SysClassName names an existing class, its class
// info is copied and its procedure becomes the fallthrough; otherwise a plain class with the
// standard arrow cursor is built. Every layer class uses LayerWndProc. After creation, the font is
// sent and the stored bounds are reread from the real window.
void TWinControl::CreateWnd() {
  InitCommonControlsOnce();
  TCreateParams p;
  CreateParams(p);
  if (!p.WndParent && (p.Style & WS_CHILD)) throw Exception("Control '" + Name() + "' has no parent window");
  auto& classes = Classes();
  auto it = classes.find(p.WinClassName);
  if (it == classes.end()) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    WNDPROC def = DefWindowProcW;
    if (!p.SysClassName.empty()) {
      // Looks among system classes first, then in this module.
      if (!GetClassInfoExW(nullptr, p.SysClassName.c_str(), &wc) &&
          !GetClassInfoExW(ModuleInstance(), p.SysClassName.c_str(), &wc))
        throw Exception("Window class " + Narrow(p.SysClassName) + " is not registered");
      def = wc.lpfnWndProc;
      // The copied class is registered as local to this module, so the global-class flag is
      // cleared.
      wc.style &= ~CS_GLOBALCLASS;
    } else {
      wc.style = p.WindowClassStyle;
      wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
      wc.hbrBackground = p.Background;
    }
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = LayerWndProc;
    wc.hInstance = ModuleInstance();
    wc.lpszClassName = p.WinClassName.c_str();
    wc.lpszMenuName = nullptr;
    ATOM atom = RegisterClassExW(&wc);
    // A class name that is already registered is tolerated; in that case no atom is recorded in
    // AtomProcs.
    if (!atom && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      throw Exception("Cannot register window class " + Narrow(p.WinClassName));
    if (atom) AtomProcs()[atom] = def;
    it = classes.emplace(p.WinClassName, TClassInfo{def}).first;
  }
  FDefWndProc = it->second.DefProc;
  // FCreating is true only while CreateWindowHandle runs, and it is reset on both the normal and
  // the exceptional path.
  FCreating = true;
  try {
    CreateWindowHandle(p);
  } catch (...) {
    FCreating = false;
    throw;
  }
  FCreating = false;
  SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), FALSE);
  UpdateBounds();
}

// The parent's window is made first. A parent's CreateHandle creates all its windowed children, so
// this control may already have a handle afterwards; the second check avoids a duplicate window.
// Then waiting subclasses are installed, windowed children are created from a copy of the list,
// and the layout is applied.
void TWinControl::CreateHandle() {
  if (FHandle) return;
  if (FParent && !FParent->HandleAllocated()) {
    FParent->CreateHandle();
    if (FHandle) return;
  }
  CreateWnd();
  for (TWindowSubclass* s : FSubclasses)
    if (!s->FWindow) s->Install(FHandle);
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->CreateHandle();
  Realign();
}

// The window text is saved into FText before destruction, so a recreated window gets the same
// caption through CreateParams.
void TWinControl::DestroyWnd() {
  if (!FHandle) return;
  FText = Text();
  HWND h = FHandle;
  DestroyWindow(h);
  FHandle = nullptr;
}

// Children are destroyed before their parent, the reverse of CreateHandle.
void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  DestroyWnd();
}

// Rebuilds the window. Focus and visibility are captured first because destroying the window loses
// both. FRecreating stays set for the whole rebuild and is also reset if creation throws.
void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  bool hadFocus = Focused();
  // A form shows itself after creation, not through its style: a shown
  // window must come back shown.
  const bool wasShown = IsWindowVisible(FHandle);
  FRecreating = true;
  try {
    DestroyHandle();
    CreateHandle();
  } catch (...) {
    FRecreating = false;
    throw;
  }
  FRecreating = false;
  if (wasShown && FHandle && !IsWindowVisible(FHandle)) ShowWindow(FHandle, SW_SHOWNA);
  if (hadFocus && FHandle) ::SetFocus(FHandle);
}

// Copies the real window rectangle back into the fields. For a child, the two screen corners are
// mapped into the parent's client coordinates, so the fields hold parent-relative bounds.
void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  RECT r;
  GetWindowRect(FHandle, &r);
  if (GetWindowLongW(FHandle, GWL_STYLE) & WS_CHILD) {
    HWND parent = GetParent(FHandle);
    if (parent) MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  }
  FLeft = r.left;
  FTop = r.top;
  FWidth = r.right - r.left;
  FHeight = r.bottom - r.top;
}

// Adding a control already parented here does nothing. The child inherits font and color if
// linked, gets a window at once when this control already has one, and triggers a realign if it is
// aligned.
void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl || AControl->FParent == this) return;
  FControls.push_back(AControl);
  AControl->FParent = this;
  ControlListChange(AControl, true);
  if (AControl->FParentFont) AControl->ParentFontChanged();
  if (AControl->FParentColor) AControl->ParentColorChanged();
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    if (FHandle) w->CreateHandle();
  } else {
    AControl->Invalidate();
  }
  if (AControl->FAlign != alNone) Realign();
}

// Unknown controls are ignored. Hover and capture pointers to the child are cleared so none stays
// stale. A child being destroyed keeps its handle here because its own destructor handles it, and
// a windowless child's area is invalidated so it disappears.
void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it == FControls.end()) return;
  ControlListChange(AControl, false);
  if (gMouseControl == AControl) gMouseControl = nullptr;
  if (FCaptureControl == AControl) FCaptureControl = nullptr;
  if (!(AControl->FComponentState & csDestroying))
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->DestroyHandle();
  if (FHandle && AControl->FVisible && !dynamic_cast<TWinControl*>(AControl)) {
    TRect r = AControl->BoundsRect();
    InvalidateRect(FHandle, &r, TRUE);
  }
  FControls.erase(std::find(FControls.begin(), FControls.end(), AControl));
  AControl->FParent = nullptr;
  if (AControl->FAlign != alNone && !Destroying()) Realign();
}

// Searches from the back of FControls, the topmost end, and returns the first visible child whose
// bounds contain P (given in this control's client coordinates). The child must also be enabled
// unless AllowDisabled is set. Windowed children can match; callers filter them out.
TControl* TWinControl::ControlAtPos(TPoint P, bool AllowDisabled) {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!c->FVisible || (!AllowDisabled && !c->FEnabled)) continue;
    TRect r = c->BoundsRect();
    if (PtInRect(&r, P)) return c;
  }
  return nullptr;
}

void TWinControl::AdjustClientRect(TRect&) {}

// Places aligned children in fixed passes (all top, then bottom, left, right, client), shrinking R
// as each is placed. In a 200x100 client, an alTop child of height 20 gets (0,0,200,20) and leaves
// R=(0,20,200,100); an alLeft child of width 50 then gets (0,20,50,80). Every alClient child
// receives the same remaining rectangle.
void TWinControl::AlignControls(TControl*, TRect& R) {
  static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign a : order) {
    for (TControl* c : std::vector<TControl*>(FControls)) {
      if (c->FAlign != a || !c->FVisible) continue;
      // Clamped so an over-full rectangle gives zero sizes rather than negative ones.
      int w = std::max<int>(R.right - R.left, 0), h = std::max<int>(R.bottom - R.top, 0);
      switch (a) {
        case alTop:
          c->SetBounds(R.left, R.top, w, c->FHeight);
          R.top += c->FHeight;
          break;
        case alBottom:
          c->SetBounds(R.left, R.bottom - c->FHeight, w, c->FHeight);
          R.bottom -= c->FHeight;
          break;
        case alLeft:
          c->SetBounds(R.left, R.top, c->FWidth, h);
          R.left += c->FWidth;
          break;
        case alRight:
          c->SetBounds(R.right - c->FWidth, R.top, c->FWidth, h);
          R.right -= c->FWidth;
          break;
        case alClient:
          c->SetBounds(R.left, R.top, w, h);
          break;
        default:
          break;
      }
    }
  }
}

// FAlignLevel acts as both lock and re-entrancy guard. Children's SetBounds call RequestAlign,
// which re-enters here, and those calls only mark a realign as pending. Nothing runs when no child
// is aligned.
void TWinControl::Realign() {
  if (FAlignLevel > 0) {
    FAlignPending = true;
    return;
  }
  if (Destroying()) return;
  bool any = false;
  for (TControl* c : FControls)
    if (c->FAlign != alNone) any = true;
  if (!any) return;
  ++FAlignLevel;
  TRect r = ClientRect();
  AdjustClientRect(r);
  AlignControls(nullptr, r);
  --FAlignLevel;
  FAlignPending = false;
}

// A realign deferred while the level was raised runs once the level returns to zero.
void TWinControl::EnableAlign() {
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && FAlignPending) Realign();
}

// With a window, the move goes through SetWindowPos, and the fields follow from the resulting
// WM_SIZE and WM_MOVE via UpdateBounds. Without one, the fields are set directly and the children
// realigned.
void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (FHandle) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    RequestAlign();
    return;
  }
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  Realign();
}

TRect TWinControl::ClientRect() {
  if (FHandle) {
    RECT r;
    GetClientRect(FHandle, &r);
    return r;
  }
  return TControl::ClientRect();
}

// With a window, the live text is returned, since the user may have edited it. The buffer holds
// the length plus the terminator and is trimmed to the count actually copied.
std::string TWinControl::Text() {
  if (!FHandle) return FText;
  int n = GetWindowTextLengthW(FHandle);
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(FHandle, w.data(), n + 1);
  w.resize(static_cast<size_t>(std::max(n, 0)));
  return Narrow(w);
}

// Compared against the live text, so an unchanged caption sends nothing; CM_TEXTCHANGED is
// performed before TextChanged.
void TWinControl::SetText(const std::string& Value) {
  if (Value == Text()) return;
  FText = Value;
  if (FHandle) SetWindowTextW(FHandle, Widen(Value).c_str());
  Perform(CM_TEXTCHANGED, 0, 0);
  TextChanged();
}

// Reads the text the same way but converts it with NarrowUtf8. Without a window, the stored FText
// (kept in the ANSI code page) is converted to UTF-8.
std::string TWinControl::TextUtf8() {
  if (!FHandle) return AnsiToUtf8(FText);
  int n = GetWindowTextLengthW(FHandle);
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(FHandle, w.data(), n + 1);
  w.resize(static_cast<size_t>(std::max(n, 0)));
  return NarrowUtf8(w.c_str());
}

// Forces the window to exist, because the text is written only through SetWindowTextW here; FText
// keeps an ANSI copy.
void TWinControl::SetTextUtf8(const std::string& Value) {
  HandleNeeded();
  if (Value == TextUtf8()) return;
  FText = Utf8ToAnsi(Value);
  SetWindowTextW(FHandle, WidenUtf8(Value).c_str());
  Perform(CM_TEXTCHANGED, 0, 0);
  TextChanged();
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, (FControlStyle & csOpaque) ? FALSE : TRUE);
}

// Realizes this control's palette first, then the children from topmost down. In the foreground,
// the first palette realized stops the walk; in the background, every child gets a turn.
bool TWinControl::PaletteChanged(bool Foreground) {
  if (!FVisible) return false;
  bool Result = TControl::PaletteChanged(Foreground);
  for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
    if (Foreground && Result) break;
    Result = (*It)->PaletteChanged(Foreground) || Result;
  }
  return Result;
}

// Returns false when no window exists instead of creating one.
bool TWinControl::Focused() { return FHandle && GetFocus() == FHandle; }

// A control can take focus only when it and every ancestor are visible and enabled.
bool TWinControl::CanFocus() {
  for (TControl* c = this; c; c = c->FParent)
    if (!c->FVisible || !c->FEnabled) return false;
  return true;
}

// Inside a form, focus is routed through the form so it can track its active control. A form
// itself, or a control with no form, focuses its own window, creating it if needed.
void TWinControl::SetFocus() {
  if (TCustomForm* f = GetParentForm(); f && f != this) {
    f->FocusControl(this);
    return;
  }
  ::SetFocus(Handle());
}

void TWinControl::SetTabStop(bool Value) {
  if (Value == FTabStop) return;
  FTabStop = Value;
  if (FHandle) {
    LONG s = GetWindowLongW(FHandle, GWL_STYLE);
    SetWindowLongW(FHandle, GWL_STYLE, Value ? (s | WS_TABSTOP) : (s & ~WS_TABSTOP));
  }
}

// The tab order is the index among windowed siblings only; windowless siblings are skipped.
// Returns -1 without a parent.
int TWinControl::TabOrder() const {
  if (!FParent) return -1;
  int i = 0;
  for (TControl* c : FParent->FControls) {
    if (c == this) return i;
    if (dynamic_cast<TWinControl*>(c)) ++i;
  }
  return -1;
}

// Reinserts this control before the windowed sibling now at index Value, or at the end if Value is
// past the last one. The window then goes in z-order after the last preceding windowed sibling
// that has a handle, or to the top. Example: [A, L, B, C] with A, B, C windowed, moving B to 0,
// gives [B, A, L, C].
void TWinControl::SetTabOrder(int Value) {
  if (!FParent) return;
  auto& v = FParent->FControls;
  v.erase(std::find(v.begin(), v.end(), this));
  int i = 0;
  auto pos = v.end();
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!dynamic_cast<TWinControl*>(*it)) continue;
    if (i == Value) {
      pos = it;
      break;
    }
    ++i;
  }
  pos = v.insert(pos, this);
  if (FHandle) {
    HWND after = HWND_TOP;
    for (auto it = v.begin(); it != pos; ++it)
      if (auto* w = dynamic_cast<TWinControl*>(*it); w && w->FHandle) after = w->FHandle;
    SetWindowPos(FHandle, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// Sends the new font to the window with redraw, then lets each child that follows the parent font
// copy it.
void TWinControl::FontChanged() {
  if (FHandle) {
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), TRUE);
    Invalidate();
  }
  for (TControl* c : FControls) c->ParentFontChanged();
}

void TWinControl::ColorChanged() {
  Invalidate();
}

void TWinControl::VisibleChanged() {
  if (FHandle) ShowWindow(FHandle, FVisible ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::EnabledChanged() {
  if (FHandle) EnableWindow(FHandle, FEnabled);
}

// The brush is cached and recreated only when the color changed since it was made; the old brush
// is deleted first and the last one in the destructor.
HBRUSH TWinControl::BrushHandle() {
  if (!FBrush || FBrushColor != FColor) {
    if (FBrush) DeleteObject(FBrush);
    FBrush = CreateSolidBrush(ColorToRGB(FColor));
    FBrushColor = FColor;
  }
  return FBrush;
}

// Fills the whole client area with the control color; returning true tells WM_ERASEBKGND that the
// background is erased.
bool TWinControl::EraseBackground(HDC DC) {
  RECT r;
  GetClientRect(FHandle, &r);
  ::FillRect(DC, &r, BrushHandle());
  return true;
}

// Draws windowless children in list order into the given DC, starting at First when it is set. For
// each child, the viewport origin shifts to its top-left and clipping narrows to its size, so it
// draws in its own coordinates. SaveDC and RestoreDC undo both changes, and children outside the
// update region are skipped.
void TWinControl::PaintControls(HDC DC, TControl* First) {
  bool started = First == nullptr;
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (!started) {
      started = c == First;
      if (!started) continue;
    }
    if (!c->FVisible || dynamic_cast<TWinControl*>(c)) continue;
    TRect r = c->BoundsRect();
    if (!RectVisible(DC, &r)) continue;
    int saved = SaveDC(DC);
    POINT org;
    GetViewportOrgEx(DC, &org);
    SetViewportOrgEx(DC, org.x + c->FLeft, org.y + c->FTop, nullptr);
    IntersectClipRect(DC, 0, 0, c->FWidth, c->FHeight);
    // WParam carries the DC, which TGraphicControl::Dispatch needs in order to paint.
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, saved);
  }
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// Parents receive notifications and owner-draw and color messages on behalf of child windows. The
// child is found from LParam or the message's struct; if it is a layer control other than this
// one, the message is performed on it as CN_BASE plus the original code, and its result goes back
// to the system. Menu owner-draw items are not reflected.
bool TWinControl::ReflectToChild(TMessage& Message) {
  HWND child = nullptr;
  switch (Message.Msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      child = reinterpret_cast<HWND>(Message.LParam);
      break;
    case WM_NOTIFY:
      child = reinterpret_cast<NMHDR*>(Message.LParam)->hwndFrom;
      break;
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
      if (d->CtlType == ODT_MENU) return false;
      child = d->hwndItem;
      break;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
      if (m->CtlType == ODT_MENU) return false;
      // WM_MEASUREITEM carries only the control ID, so the child is found by ID among this
      // window's children, using the distinct FControlId each windowed control was created with.
      child = GetDlgItem(FHandle, static_cast<int>(m->CtlID));
      break;
    }
    case WM_COMPAREITEM:
      child = reinterpret_cast<COMPAREITEMSTRUCT*>(Message.LParam)->hwndItem;
      break;
    case WM_DELETEITEM:
      child = reinterpret_cast<DELETEITEMSTRUCT*>(Message.LParam)->hwndItem;
      break;
    default:
      return false;
  }
  TWinControl* target = FindControl(child);
  if (!target || target == this) return false;
  Message.Result = target->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
  return true;
}

// For a reflected color message, the text and background colors are set on the child's DC and the
// cached brush is returned to paint the background.
void TWinControl::HandleCtlColor(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  SetTextColor(dc, ColorToRGB(FFont.Color()));
  SetBkColor(dc, ColorToRGB(FColor));
  Message.Result = reinterpret_cast<LRESULT>(BrushHandle());
}

// Reflected CN_ messages without a handler, and internal CM_ messages, are answered with 0 and
// never reach the system procedure. Everything else goes to the class's fallthrough procedure.
void TWinControl::DefaultHandler(TMessage& Message) {
  if (Message.Msg >= CN_BASE && Message.Msg < CN_BASE + 0x400) {
    switch (Message.Msg) {
      case CN_CTLCOLOREDIT:
      case CN_CTLCOLORLISTBOX:
      case CN_CTLCOLORBTN:
      case CN_CTLCOLORSTATIC:
        HandleCtlColor(Message);
        return;
      default:
        Message.Result = 0;
        return;
    }
  }
  if (Message.Msg >= CM_BASE && Message.Msg < CN_BASE) {
    Message.Result = 0;
    return;
  }
  if (FHandle && FDefWndProc)
    Message.Result = CallWindowProcW(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
  else
    Message.Result = 0;
}

// Sends leave to the old hover target before enter to the new one; the enter is skipped if the
// leave handler changed the target meanwhile. The application hint follows the new target.
void TWinControl::UpdateMouseControl(TControl* Target) {
  if (Target == gMouseControl) return;
  TControl* old = gMouseControl;
  gMouseControl = Target;
  if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (Target && gMouseControl == Target) {
    Target->Perform(CM_MOUSEENTER, 0, 0);
    if (Application) Application->SetHint(Target->Hint());
  }
}

// Delivers mouse messages to windowless children. The target is the captured child if any, else
// the topmost windowless child under the point. Each move updates the hover target (this control
// when no child is hit) and arms leave tracking. A press on a csCaptureMouse child captures the
// mouse, so its release comes back here even outside the window.
bool TWinControl::IsControlMouseMsg(TMessage& Message) {
  // WM_MOUSEFIRST through WM_MBUTTONDBLCLK covers the move message and the left, right and middle
  // button messages.
  if (Message.Msg < WM_MOUSEFIRST || Message.Msg > WM_MBUTTONDBLCLK) return false;
  POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  TControl* target = FCaptureControl;
  if (!target) {
    target = ControlAtPos(p);
    if (target && dynamic_cast<TWinControl*>(target)) target = nullptr;
  }
  if (Message.Msg == WM_MOUSEMOVE) {
    UpdateMouseControl(target ? target : this);
    if (gMouseWindow != FHandle || !target) {
      TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, FHandle, 0};
      TrackMouseEvent(&t);
      gMouseWindow = FHandle;
    }
  }
  if (!target) return false;
  if (IsMouseButtonDown(Message.Msg) && (target->FControlStyle & csCaptureMouse) && !FCaptureControl) {
    FCaptureControl = target;
    SetCapture(FHandle);
  }
  // Coordinates are rebased to the child: a click at (70,30) on a child at left 50, top 20 arrives
  // as (20,10).
  TMessage forward{Message.Msg, Message.WParam, MAKELPARAM(p.x - target->FLeft, p.y - target->FTop), 0};
  target->WndProc(forward);
  if (IsMouseButtonUp(Message.Msg) && FCaptureControl) {
    FCaptureControl = nullptr;
    if (GetCapture() == FHandle) ReleaseCapture();
  }
  Message.Result = forward.Result;
  return true;
}

// Message routing for windowed controls. Child-window messages are reflected first, menu commands
// and owner-draw reach menus, mouse input may go to windowless children, keys pass through form
// preview and the key events, and paint adds windowless children. Anything not consumed falls
// through to TControl::Dispatch and then DefaultHandler.
void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_COMMAND:
      if (ReflectToChild(Message)) return;
      // A WM_COMMAND with no control handle and notification code 0 is a menu command, so its ID
      // is looked up among menu items.
      if (Message.LParam == 0 && HIWORD(Message.WParam) == 0) {
        if (TMenuItem* item = FindMenuItemByCommand(LOWORD(Message.WParam))) {
          item->Click();
          Message.Result = 0;
          return;
        }
      }
      break;
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (ReflectToChild(Message)) return;
      // Menu owner-draw messages are never reflected, so menus get their turn here.
      if (Message.Msg == WM_DRAWITEM || Message.Msg == WM_MEASUREITEM) {
        if (MenuOwnerDraw(Message)) return;
      }
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      if (ReflectToChild(Message)) return;
      break;
    case WM_INITMENUPOPUP:
      MenuInitPopup(reinterpret_cast<HMENU>(Message.WParam));
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (IsControlMouseMsg(Message)) return;
      TControl::Dispatch(Message);
      return;
    // Leave tracking ends with this message, so the tracked window is forgotten. The hover target
    // is cleared only when it is this control or one of its windowless children.
    case WM_MOUSELEAVE:
      gMouseWindow = nullptr;
      if (gMouseControl == this || (gMouseControl && gMouseControl->FParent == this &&
                                    !dynamic_cast<TWinControl*>(gMouseControl)))
        UpdateMouseControl(nullptr);
      break;
    // The point arrives in screen coordinates, or as (-1,-1) for a keyboard request, in which case
    // the menu opens 4 pixels inside the window's top-left. The search starts at the windowless
    // child under the point and climbs toward the first auto-popup menu, stopping at the first
    // windowed ancestor above this control.
    case WM_CONTEXTMENU: {
      POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      TControl* target = this;
      if (p.x != -1 || p.y != -1) {
        POINT c = p;
        ::ScreenToClient(FHandle, &c);
        if (TControl* g = ControlAtPos(c); g && !dynamic_cast<TWinControl*>(g)) target = g;
      } else {
        RECT r;
        GetWindowRect(FHandle, &r);
        p = POINT{r.left + 4, r.top + 4};
      }
      for (TControl* t = target; t; t = t->FParent) {
        if (t->FPopupMenu && t->FPopupMenu->AutoPopup()) {
          t->FPopupMenu->SetPopupComponent(t);
          t->FPopupMenu->Popup(p.x, p.y);
          Message.Result = 0;
          return;
        }
        if (dynamic_cast<TWinControl*>(t) && t != target && t != this) break;
      }
      break;
    }
    // Over the client area, a screen-wide cursor other than crDefault wins. Otherwise, for this
    // window's own message, the cursor of the windowless child under the pointer (or of this
    // control) is used. Returning 1 ends cursor handling; falling through lets the default apply
    // the class cursor.
    case WM_SETCURSOR:
      if (LOWORD(Message.LParam) == HTCLIENT && Screen) {
        TCursor c = Screen->Cursor();
        if (c == crDefault && reinterpret_cast<HWND>(Message.WParam) == FHandle) {
          POINT p;
          GetCursorPos(&p);
          ::ScreenToClient(FHandle, &p);
          TControl* t = ControlAtPos(p);
          if (!t || dynamic_cast<TWinControl*>(t)) t = this;
          c = t->FCursor;
        }
        if (c != crDefault) {
          ::SetCursor(Screen->Cursors(c));
          Message.Result = 1;
          return;
        }
      }
      break;
    // The form is told first, so its active control is current before OnEnter runs.
    case WM_SETFOCUS:
      DefaultHandler(Message);
      if (TCustomForm* f = GetParentForm(); f && f != this) f->FocusChanged(this);
      if (Screen) Screen->SetActiveControl(this);
      DoEnter();
      return;
    case WM_KILLFOCUS:
      DefaultHandler(Message);
      DoExit();
      return;
    // With KeyPreview on, the form's handlers see the key first and can zero it; otherwise this
    // control's handlers run. A zeroed key ends the message here, and a changed key code continues
    // to default processing in WParam.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      WORD key = static_cast<WORD>(Message.WParam);
      TShiftState shift = KeyboardShiftState();
      bool down = Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN;
      TCustomForm* f = GetParentForm();
      if (f && f != this && f->KeyPreview()) {
        TWinControl* fw = f;
        if (down)
          fw->KeyDown(key, shift);
        else
          fw->KeyUp(key, shift);
      }
      if (key) {
        if (down)
          KeyDown(key, shift);
        else
          KeyUp(key, shift);
      }
      if (!key) {
        Message.Result = 0;
        return;
      }
      Message.WParam = key;
      break;
    }
    // The UTF-16 character is converted to a single ANSI byte for KeyPress. Characters without an
    // exact single-byte form skip the key events and are processed normally. A replaced key is
    // converted back to UTF-16 before default processing.
    case WM_CHAR: {
      wchar_t wc = static_cast<wchar_t>(Message.WParam);
      char ch = 0;
      BOOL lossy = FALSE;
      if (WideCharToMultiByte(CP_ACP, 0, &wc, 1, &ch, 1, nullptr, &lossy) != 1 || lossy) break;
      char key = ch;
      TCustomForm* f = GetParentForm();
      if (f && f != this && f->KeyPreview()) static_cast<TWinControl*>(f)->KeyPress(key);
      if (key) KeyPress(key);
      if (!key) {
        Message.Result = 0;
        return;
      }
      if (key != ch) {
        wchar_t out = 0;
        MultiByteToWideChar(CP_ACP, 0, &key, 1, &out, 1);
        Message.WParam = out;
      }
      break;
    }
    // The default runs first so the window has its new size; UpdateBounds then refreshes the
    // fields before the children are realigned and OnResize fires.
    case WM_SIZE:
      DefaultHandler(Message);
      UpdateBounds();
      Realign();
      Resize();
      return;
    case WM_MOVE:
      DefaultHandler(Message);
      UpdateBounds();
      return;
    // Painting is taken over only when visible windowless children exist; otherwise the default
    // paints alone. The DC is the one in WParam if given, else BeginPaint's. The window's own
    // content is painted first, then the windowless children on top.
    case WM_PAINT: {
      bool graphicChildren = false;
      for (TControl* c : FControls)
        if (c->FVisible && !dynamic_cast<TWinControl*>(c)) graphicChildren = true;
      if (!graphicChildren) break;
      PAINTSTRUCT ps;
      HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : BeginPaint(FHandle, &ps);
      WPARAM saved = Message.WParam;
      Message.WParam = reinterpret_cast<WPARAM>(dc);
      // A multi-line edit leaves its text rectangle as the clip region, which
      // would hide the controls drawn on it outside that rectangle.
      const int state = SaveDC(dc);
      DefaultHandler(Message);
      RestoreDC(dc, state);
      PaintControls(dc, nullptr);
      Message.WParam = saved;
      if (!saved) EndPaint(FHandle, &ps);
      Message.Result = 0;
      return;
    }
    case CM_TEXTCHANGED:
      Message.Result = 0;
      return;
    default:
      break;
  }
  TControl::Dispatch(Message);
}

// ---- TGraphicControl, TCustomControl ------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

TGraphicControl::~TGraphicControl() { FComponentState |= csDestroying; }

// A windowless control paints only when its parent passes a DC in WParam, as PaintControls does.
// The canvas borrows that DC for the Paint call alone and is detached again even if Paint throws.
void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT && Message.WParam) {
    FCanvas->SetHandle(reinterpret_cast<HDC>(Message.WParam));
    FCanvas->Font()->Assign(&FFont);
    try {
      Paint();
    } catch (...) {
      FCanvas->SetHandle(nullptr);
      throw;
    }
    FCanvas->SetHandle(nullptr);
    Message.Result = 0;
    return;
  }
  TControl::Dispatch(Message);
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl() { FComponentState |= csDestroying; }

// The canvas gets the DC, the control's font and its color; Paint draws, then windowless children
// are drawn on top. EndPaint runs only when this code called BeginPaint, on both the normal and
// the exceptional path.
void TCustomControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : BeginPaint(FHandle, &ps);
      FCanvas->SetHandle(dc);
      FCanvas->Font()->Assign(&FFont);
      FCanvas->Brush()->SetColor(FColor);
      try {
        Paint();
        FCanvas->SetHandle(nullptr);
        PaintControls(dc, nullptr);
      } catch (...) {
        FCanvas->SetHandle(nullptr);
        if (!Message.WParam) EndPaint(FHandle, &ps);
        throw;
      }
      if (!Message.WParam) EndPaint(FHandle, &ps);
      Message.Result = 0;
      return;
    }
    // The background is erased by EraseBackground in the control color rather than with the class
    // brush.
    case WM_ERASEBKGND:
      Message.Result = EraseBackground(reinterpret_cast<HDC>(Message.WParam)) ? 1 : 0;
      return;
    default:
      TWinControl::Dispatch(Message);
  }
}

// ---- subclassing ---------------------------------------------------------

struct TSubclassChain {
  HWND Window = nullptr;
  // The window procedure in place when the chain was installed; it runs after the first entry and
  // is restored when the chain goes.
  WNDPROC Prev = nullptr;
  // Subclasses in install order: the last one sees each message first, and CallNext walks toward
  // the front.
  std::vector<TWindowSubclass*> Entries;
  // Number of ChainProc calls in progress for this window; the chain is not freed while this is
  // above 0, because an outer call is still using it.
  int Depth = 0;
  // Set once the window is destroyed; the object then lives only until the outermost ChainProc
  // call returns.
  bool Dead = false;
  // The window is being destroyed: the chain goes, its subclasses stay bound
  // to their controls and are installed again on the next window.
  void WindowGone() {
    // Every entry is unbound before any is notified, and the loops run over a copy because a
    // handler may reinstall or detach subclasses.
    RemovePropW(Window, L"Morv.Subclass");
    SetWindowLongPtrW(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Prev));
    std::vector<TWindowSubclass*> entries = Entries;
    Entries.clear();
    Dead = true;
    for (TWindowSubclass* s : entries) s->FWindow = nullptr;
    for (TWindowSubclass* s : entries)
      if (s->OnWindowDestroyed) s->OnWindowDestroyed(s);
  }
};

static LRESULT CALLBACK ChainProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);

namespace {
TSubclassChain* ChainOf(HWND Window) { return static_cast<TSubclassChain*>(GetPropW(Window, kChainProp)); }

// Frees the chain once no ChainProc call is active. A dead chain is simply deleted. A live chain
// with no entries is unhooked only if ChainProc is still the window's current procedure, so a
// procedure installed after it keeps its link.
void ReleaseChainIfIdle(TSubclassChain* Chain) {
  if (Chain->Depth > 0) return;
  if (Chain->Dead) {
    delete Chain;
    return;
  }
  if (!Chain->Entries.empty()) return;
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Chain->Window, GWLP_WNDPROC)) != ChainProc) return;
  SetWindowLongPtrW(Chain->Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Chain->Prev));
  RemovePropW(Chain->Window, kChainProp);
  delete Chain;
}
}  // namespace

// Entry point for every chained window: the last entry handles the message, or the saved procedure
// if the chain is empty. Depth is raised around the call so nested messages cannot free the chain
// underneath. WM_NCDESTROY tears the chain down after passing through all entries.
static LRESULT CALLBACK ChainProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TSubclassChain* chain = ChainOf(Window);
  // A window still pointing here without a chain property gets default processing.
  if (!chain) return DefWindowProcW(Window, Msg, WParam, LParam);
  ++chain->Depth;
  LRESULT result = 0;
  try {
    if (chain->Entries.empty())
      result = CallWindowProcW(chain->Prev, Window, Msg, WParam, LParam);
    else
      result = chain->Entries.back()->SubclassProc(Msg, WParam, LParam);
  } catch (...) {
    HandleLayerException(nullptr);
  }
  --chain->Depth;
  if (Msg == WM_NCDESTROY && !chain->Dead) chain->WindowGone();
  ReleaseChainIfIdle(chain);
  return result;
}

TWindowSubclass::~TWindowSubclass() { Detach(); }

// Binding to a control keeps the subclass across window recreation, because CreateHandle installs
// it on each new window. If the window already exists, it is installed at once.
void TWindowSubclass::Attach(TWinControl* Control) {
  Detach();
  if (!Control) return;
  FControl = Control;
  Control->FSubclasses.push_back(this);
  if (Control->HandleAllocated()) Install(Control->FHandle);
}

// Binds to a bare window with no control, so it is not installed again after that window is
// destroyed.
void TWindowSubclass::Attach(HWND Window) {
  Detach();
  if (Window) Install(Window);
}

// Undoes both kinds of binding and does nothing when unbound.
void TWindowSubclass::Detach() {
  if (FControl) {
    auto& v = FControl->FSubclasses;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    FControl = nullptr;
  }
  if (FWindow) Uninstall();
}

// Invalid windows are ignored. The window's existing chain is reused, or a new one saves the
// current procedure and replaces it with ChainProc. The new entry goes last, so it sees messages
// before earlier entries.
void TWindowSubclass::Install(HWND Window) {
  if (!IsWindow(Window)) return;
  TSubclassChain* chain = ChainOf(Window);
  if (!chain) {
    chain = new TSubclassChain;
    chain->Window = Window;
    chain->Prev = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Window, GWLP_WNDPROC));
    SetPropW(Window, kChainProp, chain);
    SetWindowLongPtrW(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChainProc));
  }
  chain->Entries.push_back(this);
  FWindow = Window;
}

// The chain is unhooked or freed only if it is now empty and idle.
void TWindowSubclass::Uninstall() {
  HWND w = FWindow;
  FWindow = nullptr;
  TSubclassChain* chain = ChainOf(w);
  if (!chain) return;
  auto& v = chain->Entries;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  ReleaseChainIfIdle(chain);
}

// Without OnMessage, every message passes through unchanged.
LRESULT TWindowSubclass::SubclassProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (OnMessage) return OnMessage(this, Msg, WParam, LParam);
  return CallNext(Msg, WParam, LParam);
}

// Passes the message to the entry installed before this one, or to the saved procedure when this
// is the first entry or is no longer in the chain. Without a chain, the result is default
// processing, or 0 when unbound.
LRESULT TWindowSubclass::CallNext(UINT Msg, WPARAM WParam, LPARAM LParam) {
  HWND w = FWindow;
  TSubclassChain* chain = w ? ChainOf(w) : nullptr;
  if (!chain) return w ? DefWindowProcW(w, Msg, WParam, LParam) : 0;
  auto& v = chain->Entries;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end() || it == v.begin()) return CallWindowProcW(chain->Prev, w, Msg, WParam, LParam);
  return (*(it - 1))->SubclassProc(Msg, WParam, LParam);
}

// ---- utility windows -----------------------------------------------------

namespace {
// The handler for each utility window, keyed by its handle.
std::map<HWND, std::function<void(HWND, TMessage&)>>& UtilWindows() {
  static std::map<HWND, std::function<void(HWND, TMessage&)>> windows;
  return windows;
}

// Windows without a stored handler, including one still being created, get default processing. The
// handler is copied, so it survives DeallocateHWnd being called from inside it.
LRESULT CALLBACK UtilWndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto it = UtilWindows().find(Window);
  if (it == UtilWindows().end()) return DefWindowProcW(Window, Msg, WParam, LParam);
  auto handler = it->second;
  TMessage m{Msg, WParam, LParam, 0};
  try {
    handler(Window, m);
  } catch (...) {
    HandleLayerException(nullptr);
  }
  return m.Result;
}
}  // namespace

// Creates a message-only window (parent HWND_MESSAGE), which is never shown and only receives sent
// and posted messages; those go to Handler. The class is registered on the first call. The caller
// releases the window with DeallocateHWnd.
HWND AllocateHWnd(std::function<void(HWND Window, TMessage& Message)> Handler) {
  static bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = UtilWndProc;
    wc.hInstance = ModuleInstance();
    wc.lpszClassName = L"TPUtilWindow";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  HWND h = CreateWindowExW(0, L"TPUtilWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ModuleInstance(), nullptr);
  if (!h) throw Exception("Cannot create a utility window");
  UtilWindows()[h] = std::move(Handler);
  return h;
}

// The handler is removed before DestroyWindow, so destruction messages get default processing.
void DeallocateHWnd(HWND Window) {
  UtilWindows().erase(Window);
  if (Window) DestroyWindow(Window);
}
