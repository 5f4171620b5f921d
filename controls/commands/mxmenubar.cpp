/*
 * Provides a main menu that merges other menus by group index, and a custom-painted menu bar
 * control that lays out, draws and drives such a menu. The menu caches its bar items and clears
 * the cache in MenuChanged, and it tells the bar through MenuChangedNotice. That call posts a
 * message, so a burst of changes is handled once. The bar keeps a hot index and a TrackMode: 0 is
 * idle, 1 is mouse hover, and 2 is menu mode, set by DropDown or Alt. It opens every submenu in
 * one shared popup, FDropMenu. While an MDI child is maximised, the bar puts a system item first
 * and draws the child's caption buttons at its right edge.
 */
#include "controls/commands/mxmenubar.h"
#include "framework/ui/comctrls.h"

#include <algorithm>
#include <cstdlib>

#include "controls/commands/mxstdcmds.h"

namespace {

// Whether any item below Menu, at any depth, is hidden.
bool HasHiddenItems(TMenuItem* Menu) {
  // Recurses into every child, so items nested several levels down are found too.
  for (int i = 0; i < Menu->Count(); ++i) {
    auto* c = dynamic_cast<TMenuItemX*>(Menu->Items(i));
    if ((c && c->Hidden()) || HasHiddenItems(Menu->Items(i))) return true;
  }
  return false;
}

}  // namespace

// The menu's own entry is always first in FMenus, and Unmerge never removes it.
TCustomMainMenuX::TCustomMainMenuX(TComponent* AOwner) : TMainMenu(AOwner) { FMenus.push_back(this); }

TCustomMainMenuX::~TCustomMainMenuX() = default;

void TCustomMainMenuX::SetImages(TCustomImageList* Value) {
  FImages = Value;
  // Asks for a removal notice, so Notification can clear the pointer before the image list is
  // freed.
  if (Value) Value->FreeNotification(this);
  MenuChanged();
}

void TCustomMainMenuX::Notification(TComponent* AComponent, TOperation Operation) {
  TMainMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    FImages = nullptr;
    MenuChanged();
  }
}

// Adding a null menu or one already merged does nothing.
void TCustomMainMenuX::Merge(TMainMenu* Menu) {
  if (!Menu || std::find(FMenus.begin(), FMenus.end(), Menu) != FMenus.end()) return;
  FMenus.push_back(Menu);
  MenuChanged();
}

void TCustomMainMenuX::Unmerge(TMainMenu* Menu) {
  if (Menu == this) return;
  FMenus.erase(std::remove(FMenus.begin(), FMenus.end(), Menu), FMenus.end());
  MenuChanged();
}

// Groups are visited from 0 to 255, and FMenus is walked from the last merged menu back. For each
// group, the first menu found with any item in that group supplies all of its items. Example: if
// this menu and a merged child both have group 1 items, only the child's are shown.
void TCustomMainMenuX::RebuildItemList() {
  FBarItems.clear();
  for (int group = 0; group <= 255; ++group) {
    for (auto m = FMenus.rbegin(); m != FMenus.rend(); ++m) {
      TMenuItem* root = (*m)->Items();
      bool any = false;
      for (int i = 0; i < root->Count(); ++i)
        if (root->Items(i)->GroupIndex() == group) {
          FBarItems.push_back(root->Items(i));
          any = true;
        }
      if (any) break;
    }
  }
}

int TCustomMainMenuX::GetBarItemCount() {
  // An empty list means MenuChanged cleared it, so it is rebuilt on first use.
  if (FBarItems.empty()) RebuildItemList();
  return static_cast<int>(FBarItems.size());
}

TMenuItem* TCustomMainMenuX::GetBarItem(int Index) {
  if (Index < 0) return nullptr;
  if (FBarItems.empty()) RebuildItemList();
  if (Index >= static_cast<int>(FBarItems.size())) throw EMenuError("Menu index is out of bounds");
  return FBarItems[static_cast<size_t>(Index)];
}

void TCustomMainMenuX::MenuChanged() {
  TMainMenu::MenuChanged();
  FBarItems.clear();
  // Notice 3 sets bit 8, which makes the bar rebuild this list and lay itself out again.
  if (MenuBar && MenuBar->Menu() == this) MenuBar->MenuChangedNotice(3);
}

TCustomMenuBarX::TCustomMenuBarX(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = csClickEvents | csSetCaption | csOpaque | csDoubleClicks;
  SetBounds(0, 0, 50, 21);
  SetAlign(alTop);
  FParentFont = false;
  FBuffer = std::make_unique<TBitmap>();
  // The first bar created becomes the global MenuBar, and the destructor gives that role up.
  if (!MenuBar) MenuBar = this;
  FAutoShowTimer = new TTimer(this);
  FAutoShowTimer->SetEnabled(false);
  FAutoShowTimer->SetInterval(3000);
  // Fires 3 seconds after a drop-down whose source has hidden items. If the mouse still rests on
  // the same item in menu mode, it drops that item again with hidden items shown.
  FAutoShowTimer->OnTimer = [this](TObject*) {
    FAutoShowTimer->SetEnabled(false);
    if (TrackMode != 2 || FHotIndex < 0) return;
    POINT p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    if (ItemAt(p.x, p.y) == FHotIndex) DropDown(false, true);
  };
  // Stands for the maximised child's system menu. BarItems puts it first only while such a child
  // exists.
  FSystemItem = new TMenuItemX(this);
  FSystemItem->SetName("SystemItem");
  AddMenuControl(this);
}

TCustomMenuBarX::~TCustomMenuBarX() {
  RemoveMenuControl(this);
  if (FDropMenu && CurrentPopupMenu == FDropMenu) CloseAllMenus(false);
  if (FHooked) RemoveWindowHooks(), RemoveMessageHook();
  if (MenuBar == this) MenuBar = nullptr;
  if (FMenuFont) DeleteObject(FMenuFont);
}

void TCustomMenuBarX::Loaded() {
  TCustomControl::Loaded();
  if (!FMenu)
    if (auto* form = dynamic_cast<TCustomForm*>(Owner()); form && form->Menu()) SetMenu(form->Menu());
  // The bar draws the form's menu itself, so the menu is detached from the form.
  if (auto* form = dynamic_cast<TCustomForm*>(Owner()); form && form->Menu() == FMenu) form->SetMenu(nullptr);
  if (!FDropMenu) FDropMenu = new TCustomPopupMenuX(this);
  if (!FHooked) {
    InstallWindowHooks();
    // The bar routes keys through the thread's message hook even with no menu open.
    InstallMessageHook();
    FHooked = true;
  }
  // FDropOptions copies the bar's options with centred text and no margins, and Paint draws bar
  // items with it.
  FDropOptions.Assign(&FOptions);
  FDropOptions.Alignment = T_MX_Alignment::taCenter;
  T_MX_Margins* m = FDropOptions.Margins();
  m->Left = m->Top = m->Right = m->Bottom = 0;
  CheckActiveChild();
  UpdateSize();
  BuildToolTips();
}

namespace {

HWND MdiClientOf(TComponent* Owner) {
  auto* form = dynamic_cast<TCustomForm*>(Owner);
  if (!form || !form->HandleAllocated()) return nullptr;
  return FindWindowExA(form->Handle(), nullptr, "MDICLIENT", nullptr);
}

HWND ActiveChildOf(HWND Client, BOOL* Maximized) {
  if (!Client) return nullptr;
  return reinterpret_cast<HWND>(SendMessageA(Client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(Maximized)));
}

}  // namespace

// Returns null unless the active MDI child is both maximised and visible.
HWND TCustomMenuBarX::MaximizedChild() const {
  BOOL maximized = FALSE;
  HWND child = ActiveChildOf(MdiClientOf(Owner()), &maximized);
  return child && maximized && IsWindowVisible(child) ? child : nullptr;
}

HWND TCustomMenuBarX::ActiveMdiChild() const { return ActiveChildOf(MdiClientOf(Owner()), nullptr); }

bool TCustomMenuBarX::CheckActiveChild() {
  HWND child = MaximizedChild();
  if (child == FActiveChild) return false;
  FActiveChild = child;
  FPressedButton = 0;
  // The system item appears or disappears and moves every index, so open menus and hot state are
  // dropped. The return value tells callers to lay the bar out again.
  if (TrackMode != 0) {
    CloseAllMenus(false);
    ResetState();
  }
  return true;
}

int TCustomMenuBarX::ButtonSize() const { return GetSystemMetrics(SM_CYMENUSIZE) - 2; }

// Button 3 is close, 2 restore, and anything else minimise, each laid out right to left from the
// bar's right edge. Example: width 400 and size 16 give close 382..398, restore 364..380 and
// minimise 348..364, all with top 3 and bottom 17.
TRect TCustomMenuBarX::ButtonRect(int Button) {
  const int size = ButtonSize(), w = Width();
  TRect close = Rect(w - 2 - size, 3, w - 2, size + 1);
  if (Button == 3) return close;
  if (Button == 2) return Rect(close.left - 2 - size, 3, close.left - 2, size + 1);
  return Rect(close.left - 2 - 2 * size, 3, close.left - 2 - size, size + 1);
}

// Returns 3 for close, 2 for restore, 1 for minimise, or 0. The restore and minimise hits count
// only if the child has that box.
int TCustomMenuBarX::ButtonAt(int X, int Y) {
  if (!FActiveChild) return 0;
  const LONG style = GetWindowLongA(FActiveChild, GWL_STYLE);
  const int w = Width();
  const TRect close = Rect(w - 18, 4, w - 2, 18);
  const TRect restore = Rect(close.left - 18, 4, close.right - 18, 18);
  const TRect minimise = Rect(restore.left - 16, 4, restore.right - 16, 18);
  auto in = [X, Y](const TRect& r) { return X >= r.left && X < r.right && Y >= r.top && Y < r.bottom; };
  if (in(close)) return 3;
  if ((style & WS_MAXIMIZEBOX) && in(restore)) return 2;
  if ((style & WS_MINIMIZEBOX) && in(minimise)) return 1;
  return 0;
}

void TCustomMenuBarX::ChildCommand(WPARAM Command) {
  HWND child = FActiveChild;
  if (!child) return;
  SendMessageA(child, WM_SYSCOMMAND, Command, 0);
  // The command may have restored or closed the child, which changes the bar's layout.
  if (CheckActiveChild()) UpdateSize();
  Invalidate();
}

void TCustomMenuBarX::BuildToolTips() {
  FToolTips.reset();
  // Tool rectangles are fixed when they are added, so this runs again after each relayout.
  if (!ShowHint || FStatusBar || ComponentState() & csDesigning) return;
  FToolTips = std::make_unique<T_MX_ToolTipWindow>(this);
  auto items = BarItems();
  for (int i = 0; i < int(items.size()); ++i) {
    auto* x = dynamic_cast<TMenuItemX*>(items[size_t(i)]);
    const std::string hint = x ? x->Hint() : items[size_t(i)]->Hint();
    if (!hint.empty()) FToolTips->AddTool(ItemRect(i), hint);
  }
  FToolTips->Activate();
}

// Clears the hot index because the old index may not exist in the new menu.
void TCustomMenuBarX::SetMenu(TMainMenu* Value) {
  FMenu = Value;
  if (Value) Value->FreeNotification(this);
  FHotIndex = -1;
  UpdateSize();
  Invalidate();
}

void TCustomMenuBarX::TakeInsertedMenu() {
  TComponent* form = Owner();
  if (!form) return;
  // Walks from the last component back, so the owner's most recently added main menu wins.
  for (int i = form->ComponentCount() - 1; i >= 0; --i)
    if (auto* menu = dynamic_cast<TMainMenu*>(form->Components(i))) {
      if (auto* f = dynamic_cast<TCustomForm*>(form); f && f->Menu() == menu) f->SetMenu(nullptr);
      SetMenu(menu);
      return;
    }
}

void TCustomMenuBarX::SetStatusBar(TStatusBar* Value) {
  FStatusBar = Value;
  if (Value) Value->FreeNotification(this);
}

void TCustomMenuBarX::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opInsert) {
    // A component is inserted while it is still being made, before it is a
    // main menu: whether it is one is looked at when the notice arrives.
    if (!FMenu && AComponent != this && !(ComponentState() & csDestroying)) MenuChangedNotice(1);
    return;
  }
  // Any other operation here is a removal, so references to the component are dropped.
  if (AComponent == FMenu) FMenu = nullptr;
  if (AComponent == FDropMenu) FDropMenu = nullptr;
  if (AComponent == FStatusBar) FStatusBar = nullptr;
}

std::vector<TMenuItem*> TCustomMenuBarX::BarItems() {
  std::vector<TMenuItem*> out;
  if (!FMenu) return out;
  // The system item comes first, which is why Alt+minus in HandleKey drops index 0.
  if (FActiveChild) out.push_back(FSystemItem);
  if (auto* x = dynamic_cast<TCustomMainMenuX*>(FMenu)) {
    for (int i = 0; i < x->GetBarItemCount(); ++i)
      if (x->GetBarItem(i)->Visible()) out.push_back(x->GetBarItem(i));
  } else {
    for (int i = 0; i < FMenu->Items()->Count(); ++i)
      if (FMenu->Items()->Items(i)->Visible()) out.push_back(FMenu->Items()->Items(i));
  }
  return out;
}

void TCustomMenuBarX::EnsureFont() {
  // The menu font is created once and kept until a settings or font change deletes it. The canvas
  // gets its own copy on each call.
  if (SystemFont && !FMenuFont) FMenuFont = CreateMenuFont();
  TCanvas* c = FBuffer->Canvas();
  if (SystemFont) {
    LOGFONTA lf{};
    GetObjectA(FMenuFont, sizeof lf, &lf);
    c->Font()->SetHandle(CreateFontIndirectA(&lf));
  } else {
    c->Font()->Assign(Font());
  }
  if (FBuffer->Empty()) FBuffer->SetSize(1, 1);
}

// A bitmap glyph takes its width plus 4 pixels. Otherwise the image list width counts when the
// item has an image index. The system item and plain items get 0.
int TCustomMenuBarX::GlyphWidth(TMenuItem* Item) {
  auto* x = dynamic_cast<TMenuItemX*>(Item);
  if (!x || x == FSystemItem) return 0;
  if (HBITMAP g = x->Glyph()) {
    BITMAP bm{};
    GetObjectA(g, sizeof bm, &bm);
    return bm.bmWidth + 4;
  }
  auto* mx = dynamic_cast<TCustomMainMenuX*>(FMenu);
  if (mx && mx->Images() && x->ImageIndex() >= 0) return mx->Images()->Width();
  return 0;
}

int TCustomMenuBarX::CaptionWidth(TMenuItem* Item) {
  // The system item's cell is the child's icon and 4 pixels of space.
  if (Item == FSystemItem) return ButtonSize() + 4 - 12;
  const int glyph = GlyphWidth(Item);
  return FBuffer->Canvas()->TextWidth(StripAccelerators(Item->Caption())) + (glyph ? glyph + 2 : 0);
}

void TCustomMenuBarX::UpdateSize() {
  EnsureFont();
  int width = 0, height = 0;
  for (TMenuItem* it : BarItems()) {
    width += CaptionWidth(it) + 12;
    // "Hj" is added to the caption so the measured height covers both ascenders and descenders,
    // plus 6 pixels of padding.
    height = std::max(height, FBuffer->Canvas()->TextHeight(StripAccelerators(it->Caption()) + "Hj") + 6);
  }
  if (FActiveChild) {
    const int size = ButtonSize();
    width += 7;  // the icon's cell (size + 4) is counted above; it takes size + 11
    const LONG style = GetWindowLongA(FActiveChild, GWL_STYLE);
    if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) width += 2 * size + 2;
    if (style & WS_SYSMENU) width += size;
    height = std::max(height, size + 4);
  }
  // An empty bar still gets a 50x10 measuring buffer.
  if (width == 0) width = 50;
  if (height == 0) height = 10;
  FBuffer->SetSize(std::max(width, 1), height);
  EnsureFont();
  // The control only ever grows here and never shrinks.
  if (Height() < height) SetHeight(height);
}

// Each cell is its caption width plus 12 pixels, placed left to right and centred vertically at
// the buffer's height. Example: a height of 25 with a 19-pixel buffer gives top 3. An index out of
// range gives an empty rectangle.
TRect TCustomMenuBarX::ItemRect(int Index) {
  EnsureFont();
  auto items = BarItems();
  int x = 0;
  for (int i = 0; i < int(items.size()); ++i) {
    int w = CaptionWidth(items[size_t(i)]) + 12;
    if (i == Index) {
      int top = std::max(0, (Height() - FBuffer->Height()) / 2);
      return Rect(x, top, x + w, top + FBuffer->Height());
    }
    x += w;
  }
  return Rect(0, 0, 0, 0);
}

// Only X picks the item. Y must just fall inside the control.
int TCustomMenuBarX::ItemAt(int X, int Y) {
  if (Y < 0 || Y >= Height()) return -1;
  auto items = BarItems();
  for (int i = 0; i < int(items.size()); ++i) {
    TRect r = ItemRect(i);
    if (X >= r.left && X < r.right) return i;
  }
  return -1;
}

void TCustomMenuBarX::SetHot(int Index, uint8_t Mode) {
  FHotIndex = Index;
  TrackMode = Mode;
  Repaint();
}

void TCustomMenuBarX::ResetState() {
  FHotIndex = -1;
  TrackMode = 0;
  FPressedAgain = false;
  FSelectFirstOnDrop = false;
  FAutoShowTimer->SetEnabled(false);
  if (FDropMenu) FDropMenu->ClearTrackFlags();
  if (HandleAllocated()) Repaint();
}

void TCustomMenuBarX::CloseMenusAndRestoreCaret() {
  CloseAllMenus(true);
  RestoreCaret();
}

// The system item opens the child's system menu. Other items open their children, or the
// AttachMenu's items when they have none. Items with nothing to show do not drop down, and OnClick
// runs before the popup opens.
void TCustomMenuBarX::DropDown(bool SelectFirst, bool ShowHidden) {
  TMenuItem* it = HotItem();
  if (!it || !FDropMenu) return;
  auto* x = dynamic_cast<TMenuItemX*>(it);
  TMenuItem* source = it;
  const bool system = it == FSystemItem;
  if (system) {
    if (!FActiveChild || !GetSystemMenu(FActiveChild, FALSE)) return;
    source = nullptr;
  } else {
    if (x && x->AttachMenu() && it->Count() == 0) source = x->AttachMenu()->Items();
    if (source->Count() == 0) return;
    if (it->OnClick) it->OnClick(it);
  }
  // The index is saved because Popup resets the bar's state.
  const int hot = FHotIndex;
  FDropMenu->Options()->Assign(&FOptions);
  if (ShowHidden) FDropMenu->Options()->Flags |= mfHiddenIsVisible;
  FDropMenu->SetStatusBar(FStatusBar);
  FDropMenu->SetStatusBarIndex(StatusBarIndex);
  FDropMenu->SetShowHint(ShowHint);
  FDropMenu->SetSystemFont(SystemFont);
  FDropMenu->Font()->Assign(Font());
  FDropMenu->Ctl3D = Ctl3D;
  FDropMenu->OnMenuCommand = OnMenuCommand;
  FDropMenu->OnMenuClose = OnMenuClose;
  FDropMenu->OnCloseQuery = OnCloseQuery;
  if (auto* mx = dynamic_cast<TCustomMainMenuX*>(FMenu)) FDropMenu->SetImages(mx->Images());
  FDropMenu->SetPopupComponent(this);
  FDropMenu->ReplaceItem = source;
  if (system)
    FDropMenu->SetSystemMenu(GetSystemMenu(FActiveChild, FALSE), FActiveChild);
  else
    FDropMenu->SetSystemMenu(nullptr, nullptr);
  TRect r = ItemRect(hot);
  TPoint p = ClientToScreen(Point(r.left, r.bottom));
  FDropMenu->Popup(p.x, p.y);
  // Popup closed every menu first, which reset the bar.
  FHotIndex = hot;
  TrackMode = 2;
  // FSelectFirstOnDrop is set by Alt or WM_MX_SELECTFIRST, and this drop uses it up.
  if (SelectFirst || FSelectFirstOnDrop) {
    TPopupMenuXForm* f = FDropMenu->Form();
    f->ItemIndex = -1;
    f->SetItemIndex(0);
  }
  FSelectFirstOnDrop = false;
  // The timer starts only when hidden items exist, are not already shown, and auto-showing is not
  // turned off.
  if (!ShowHidden && !(FOptions.Flags & mfNoAutoShowHidden) && source && HasHiddenItems(source))
    FAutoShowTimer->SetEnabled(true);
  Repaint();
}

void TCustomMenuBarX::MouseMove(TShiftState Shift, int X, int Y) {
  (void)Shift;
  if (FToolTips) FToolTips->RelayMouseMove(Point(X, Y));
  if (!FMenu || !FActive) return;
  TPoint p = ClientToScreen(Point(X, Y));
  // Screen moves of 2 pixels or less are ignored.
  if (std::abs(p.x - FLastMouse.x) <= 2 && std::abs(p.y - FLastMouse.y) <= 2) return;
  FLastMouse = p;
  const int at = ItemAt(X, Y);
  // In menu mode, sliding onto another item while a menu is open drops that item's menu in its
  // place.
  if (TrackMode == 2) {
    if (at >= 0 && at != FHotIndex && IsMenuOpen()) {
      FHotIndex = at;
      DropDown(false, false);
    }
    return;
  }
  // Hover mode 1 follows the mouse, and leaving all items clears it. The hot item of menu mode 2
  // is not dropped when the mouse moves off.
  if (at >= 0 && at != FHotIndex)
    SetHot(at, 1);
  else if (at < 0 && TrackMode == 1)
    SetHot(-1, 0);
}

void TCustomMenuBarX::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != mbLeft) {
    CloseAllMenus(true);
    return;
  }
  const int at = ItemAt(X, Y);
  auto items = BarItems();
  TMenuItem* hit = at >= 0 ? items[size_t(at)] : nullptr;
  // Double-clicking the system item closes the child. Double-clicking an item with hidden items
  // opens it with them shown.
  if (Shift & ssDouble) {
    if (hit == FSystemItem) {
      CloseAllMenus(true);
      ChildCommand(SC_CLOSE);
      return;
    }
    if (hit && !(FOptions.Flags & mfNoAutoShowHidden) && HasHiddenItems(hit)) {
      FHotIndex = at;
      DropDown(false, true);
      return;
    }
  }
  // A caption button acts only on release. This just records and draws the pressed state.
  if (const int button = ButtonAt(X, Y)) {
    CloseAllMenus(true);
    FPressedButton = static_cast<uint8_t>(button);
    Repaint();
    return;
  }
  if (at < 0) return;
  // A second click on the item whose menu is open is finished in MouseUp, which closes the menu
  // and leaves the item hover-hot.
  if (at == FHotIndex && TrackMode == 2 && IsMenuOpen()) {
    FPressedAgain = true;
    return;
  }
  FHotIndex = at;
  DropDown(false, false);
}

void TCustomMenuBarX::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  (void)Button, (void)Shift;
  if (FPressedButton) {
    const int button = FPressedButton;
    FPressedButton = 0;
    Repaint();
    // Indexed by the button number that ButtonAt returns. The command runs only if the release
    // lands on the same button.
    static const WPARAM Commands[4] = {0, SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
    if (ButtonAt(X, Y) == button) ChildCommand(Commands[button]);
    return;
  }
  if (FPressedAgain) {
    FPressedAgain = false;
    CloseAllMenus(true);
    SetHot(ItemAt(X, Y), 1);
    return;
  }
  // A click on the bar beside its items in menu mode leaves the menus for
  // the document the user works in.
  if (TrackMode == 2 && ItemAt(X, Y) < 0) {
    CloseMenusAndRestoreCaret();
    ResetState();
    if (HWND child = ActiveMdiChild()) {
      SendMessageA(GetParent(child), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
      ::SetFocus(child);
    }
  }
}

TMenuItem* TCustomMenuBarX::FindShortCut(TShortCut Value) {
  std::vector<TMenu*> menus;
  if (auto* x = dynamic_cast<TCustomMainMenuX*>(FMenu))
    menus = x->Menus();
  else if (FMenu)
    menus.push_back(FMenu);
  const std::string text = ShortCutToText(Value);
  // Depth-first. An item that has children is searched but never matched itself. A leaf matches
  // its main shortcut or any entry in its shortcut text list.
  std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* m) -> TMenuItem* {
    for (int i = 0; i < m->Count(); ++i) {
      TMenuItem* c = m->Items(i);
      if (c->Count() > 0) {
        if (TMenuItem* f = find(c)) return f;
        continue;
      }
      auto* x = dynamic_cast<TMenuItemX*>(c);
      if (c->ShortCut() == Value || (x && ShortCutListHolds(x->ShortCutText(), text))) return c;
    }
    return nullptr;
  };
  for (TMenu* m : menus)
    if (TMenuItem* hit = find(m->Items())) return hit;
  return nullptr;
}

bool TCustomMenuBarX::ClickShortCut(TShortCut Value) {
  TMenuItem* hit = FindShortCut(Value);
  if (!hit) return false;
  // Every item on the path up to, but not including, the root must be enabled and visible, or the
  // shortcut is ignored.
  for (TMenuItem* p = hit; p && p->Parent(); p = p->Parent())
    if (!p->Enabled() || !p->Visible()) return false;
  CloseAllMenus(true);
  hit->Click();
  return true;
}

bool TCustomMenuBarX::HandleKey(UINT Msg, WPARAM Key, LPARAM LParam) {
  (void)LParam;
  if (!FMenu) return false;
  auto items = BarItems();
  const int n = static_cast<int>(items.size());
  // Example: pressing and releasing Alt alone sends WM_SYSKEYDOWN and then WM_SYSKEYUP. The down
  // is passed on, and the up makes the first item hot in menu mode without dropping it. A second
  // lone Alt leaves menu mode.
  if (Msg == WM_SYSKEYUP || (Msg == WM_KEYUP && (Key == VK_MENU || Key == VK_F10))) {
    // The letter taken with Alt is let go first, as a rule; only the menu
    // key's own release ends what its press began.
    if (Key != VK_MENU && Key != VK_F10) return false;
    const bool ignore = FIgnoreRelease;
    FIgnoreRelease = false;
    // After a letter the bar took, Alt's release (a plain key-up then) is the
    // bar's too: the window would take it for a lone Alt and start the
    // system's keyboard menu, a modal loop the bar's keys never end.
    if (ignore) return true;
    if (Msg == WM_KEYUP) return false;
    if (TrackMode == 0 && n > 0) {
      HideCaretCounted();
      FSelectFirstOnDrop = true;
      SetHot(0, 2);
    } else if (TrackMode != 0) {
      CloseMenusAndRestoreCaret();
      ResetState();
    }
    return true;
  }
  // Any Alt combination while in menu mode just leaves menu mode.
  if (Msg == WM_SYSKEYDOWN) {
    if (TrackMode == 2) {
      FIgnoreRelease = true;
      CloseMenusAndRestoreCaret();
      ResetState();
      return true;
    }
    if (Key == VK_MENU || Key == VK_F10) return false;
    // Alt+minus with a maximised child opens that child's system menu.
    if (Key == VK_SUBTRACT && FActiveChild) {
      FIgnoreRelease = true;
      FHotIndex = 0;
      TrackMode = 2;
      DropDown(true, false);
      return true;
    }
    // The key is turned into its character and matched without case against each caption's
    // accelerator letter. The first match opens with its first entry selected.
    const char want = static_cast<char>(MapVirtualKeyA(static_cast<UINT>(Key), 2) & 0xFF);
    if (want) {
      const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(want)));
      for (int i = 0; i < n; ++i) {
        if (CaptionAccelerator(items[size_t(i)]->Caption()) != up) continue;
        FIgnoreRelease = true;
        FHotIndex = i;
        TrackMode = 2;
        DropDown(true, false);
        return true;
      }
    }
  }
  if (Msg != WM_KEYDOWN && Msg != WM_SYSKEYDOWN) return false;
  if (TrackMode == 2 && Msg == WM_KEYDOWN) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (Key) {
      case VK_LEFT:
      case VK_RIGHT:
      case VK_TAB: {
        if (n == 0) return true;
        const bool back = Key == VK_LEFT || (Key == VK_TAB && shift);
        const bool dropped = IsMenuOpen();
        // Wraps both ways. Example: with 4 items and item 0 hot, Left gives (0 + 3) % 4 = 3, the
        // last item.
        const int next = ((FHotIndex < 0 ? 0 : FHotIndex) + (back ? n - 1 : 1)) % n;
        if (dropped) {
          FHotIndex = next;
          DropDown(true, false);
        } else {
          SetHot(next, 2);
        }
        return true;
      }
      case VK_RETURN:
      case VK_SPACE:
      case VK_DOWN:
        if (!IsMenuOpen()) DropDown(true, false);
        return true;
      case VK_ESCAPE:
        CloseMenusAndRestoreCaret();
        ResetState();
        return true;
      case VK_F1: {
        if (!Application || Application->HelpFile.empty()) break;
        TMenuItem* it = HotItem();
        if (it && it->HelpContext != 0) Application->HelpContext(it->HelpContext);
        return true;
      }
      default:
        break;
    }
  }
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0 || Msg == WM_SYSKEYDOWN;
  const bool fkey = Key >= VK_F1 && Key <= VK_F12;
  // Only keys pressed with Ctrl or Alt, or the keys F1 to F12, can be shortcuts. Modifier keys
  // alone never are.
  if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU || !(ctrl || alt || fkey)) return false;
  TShiftState shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (ctrl) shift |= ssCtrl;
  if (alt) shift |= ssAlt;
  const TShortCut sc = ::ShortCut(static_cast<WORD>(Key), shift);
  // The command runs after the hook that saw the key has returned.
  if (!HandleAllocated() || !FindShortCut(sc)) return false;
  PostMessageA(Handle(), WM_MX_CHOOSE, sc, 0);
  return true;
}

void TCustomMenuBarX::MenuChangedNotice(WPARAM What) {
  // Nothing is posted before the window exists.
  if (HandleAllocated()) PostMessageA(Handle(), WM_MX_MENUCHANGED, What, 0);
}

void TCustomMenuBarX::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MX_CHOOSE:
      ClickShortCut(static_cast<TShortCut>(Message.WParam));
      return;
    case WM_MX_MENUCHANGED: {
      // Only the last of several pending notices acts, for all of them.
      if (Message.WParam <= 3) FPendingChanges |= 1u << Message.WParam;
      MSG pending;
      if (PeekMessageA(&pending, Handle(), WM_MX_MENUCHANGED, WM_MX_MENUCHANGED, PM_NOREMOVE)) return;
      const unsigned changes = FPendingChanges;
      FPendingChanges = 0;
      if (!FMenu) TakeInsertedMenu();
      // What 0 to 3 set bits 1, 2, 4 and 8. Example: notices 1 and 3 leave 2 | 8 = 10, so the item
      // list is rebuilt and the bar is laid out again once.
      if (changes & 8)
        if (auto* x = dynamic_cast<TCustomMainMenuX*>(FMenu)) x->RebuildItemList();
      const bool childChanged = CheckActiveChild();
      const bool relayout = (changes & (2 | 8)) || childChanged;
      if (relayout) {
        UpdateSize();
        BuildToolTips();
      }
      Invalidate();
      return;
    }
    case WM_MX_ACTIVESTATE:
      // When inactive, the bar ignores mouse moves and Paint greys every caption.
      FActive = Message.WParam != 0;
      Invalidate();
      return;
    case WM_MX_SELECTFIRST:
      FSelectFirstOnDrop = true;
      return;
    case WM_SETTINGCHANGE:
    case WM_FONTCHANGE:
      // Deleting the cached font makes EnsureFont create it again with the new settings.
      if (FMenuFont) DeleteObject(FMenuFont);
      FMenuFont = nullptr;
      UpdateSize();
      Invalidate();
      break;
    case CM_MOUSELEAVE:
      // Only hover mode clears on leave, so an item opened in menu mode stays hot.
      if (TrackMode == 1) SetHot(-1, 0);
      break;
    case WM_WINDOWPOSCHANGED:
      // The caption buttons sit at the right edge, which moved.
      Invalidate();
      break;
    case WM_ERASEBKGND:
      // Paint covers every pixel from its buffer, so skipping the erase avoids flicker.
      Message.Result = 1;
      return;
    default:
      break;
  }
  TCustomControl::Dispatch(Message);
}

void TCustomMenuBarX::Paint() {
  EnsureFont();
  // Everything is drawn into an off-screen bitmap of the control's size and copied to the screen
  // in one blit.
  const int w = std::max(Width(), 1), h = std::max(Height(), 1);
  TBitmap buffer;
  buffer.SetSize(w, h);
  TCanvas* c = buffer.Canvas();
  c->Font()->Assign(FBuffer->Canvas()->Font());
  T_MX_Colors& col = *FDropOptions.Colors();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(col.Menu);
  c->FillRect(Rect(0, 0, w, h));
  auto items = BarItems();
  T_MX_MenuItemRect& r = MenuItemRect();
  T_MX_DrawInfo info;
  info.Canvas = c;
  info.Options = &FDropOptions;
  info.Alignment = T_MX_Alignment::taCenter;
  info.Rect = &r;
  info.WholeRepaint = true;
  if (auto* mx = dynamic_cast<TCustomMainMenuX*>(FMenu)) info.Images = mx->Images();
  T_MX_Colors saved;
  saved.Assign(&col);
  // The greyed text colour is put back after the loop, so the shared options are left unchanged.
  if (!FActive) col.MenuText = col.DisabledText;
  for (int i = 0; i < int(items.size()); ++i) {
    TMenuItem* it = items[size_t(i)];
    TRect cell = ItemRect(i);
    const bool hot = i == FHotIndex && TrackMode != 0;
    // With Ctl3D in menu mode, the hot item's contents move 1 pixel down and right under a sunken
    // edge. Without Ctl3D, the hot item is drawn as selected and framed in the border colour.
    const int shift = hot && Ctl3D && TrackMode == 2 ? 1 : 0;
    r.Clear();
    r.ItemLeft = cell.left + shift;
    r.ItemRight = cell.right + shift;
    r.Top = cell.top + shift;
    r.Height = cell.bottom - cell.top;
    if (it == FSystemItem) {
      const int size = ButtonSize();
      // The system item is only the child's icon, centred vertically.
      DrawMenuIcon(FActiveChild, c, size, cell.top + (cell.bottom - cell.top - size) / 2, cell.left);
      continue;
    }
    const int glyph = GlyphWidth(it);
    r.GlyphLeft = r.ItemLeft + 1;
    r.GlyphWidth = glyph;
    r.CaptionLeft = r.ItemLeft + glyph;
    r.CaptionWidth = r.ItemRight - r.CaptionLeft;
    info.Item = it;
    info.State = it->Enabled() ? 0 : rsDisabled;
    if (hot && !Ctl3D) info.State |= rsSelected;
    DrawMenuItemX(info);
    if (hot && Ctl3D) DrawEdge(c->Handle(), &cell, TrackMode == 2 ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    if (hot && !Ctl3D) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(col.Border);
      c->FrameRect(cell);
    }
  }
  col.Assign(&saved);
  if (FActiveChild) PaintCaptionButtons(c);
  BitBlt(Canvas()->Handle(), 0, 0, w, h, c->Handle(), 0, 0, SRCCOPY);
}

void TCustomMenuBarX::PaintCaptionButtons(TCanvas* C) {
  const LONG style = GetWindowLongA(FActiveChild, GWL_STYLE);
  const int size = ButtonSize();
  // A negative height asks GDI for that character height.
  HFONT marlett = CreateFontA(-(size - 4), 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Marlett");
  HDC dc = C->Handle();
  HGDIOBJ old = SelectObject(dc, marlett);
  SetBkMode(dc, TRANSPARENT);
  const bool boxes = style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  // Indexed by button number 1 to 3, as in ButtonRect.
  static const char Glyphs[4] = {0, '0', '2', 'r'};
  // A child with neither a minimise nor a maximise box shows only the close button.
  for (int b = boxes ? 1 : 3; b <= 3; ++b) {
    RECT r = ButtonRect(b);
    const bool pressed = FPressedButton == b;
    const bool can = b == 3 || (b == 2 ? (style & WS_MAXIMIZEBOX) : (style & WS_MINIMIZEBOX));
    DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : BDR_RAISEDOUTER | BDR_RAISEDINNER, BF_RECT | BF_SOFT | BF_MIDDLE);
    if (pressed) OffsetRect(&r, 1, 1);
    const char glyph[2] = {Glyphs[b], 0};
    if (!can) {
      // A command the child lacks is drawn embossed.
      RECT e = r;
      OffsetRect(&e, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextA(dc, glyph, 1, &e, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
      SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextA(dc, glyph, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  }
  SelectObject(dc, old);
  DeleteObject(marlett);
}
