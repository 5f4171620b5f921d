/*
 * Implements the library's popup menus. TPopupMenuXForm is a borderless, topmost window that never
 * takes activation. It lays out one row per visible child of a TMenuItem, or per position of a
 * Windows HMENU, into Rows. It paints those rows into an off-screen bitmap, then copies the bitmap
 * to the window. It opens by growing its size step by step through posted WM_MX_ANIMATE messages.
 * Submenus are further forms chained through FChild and ParentForm, with the Rows table shared by
 * hit testing, painting, keys and choosing. TCustomPopupMenuX owns the root form: Popup points it
 * at the menu's items and calls ShowMenu, which must run Prepare and MeasureItems before any
 * sizing or painting.
 */
#include "controls/commands/mxpopup.h"

#include <algorithm>
#include <cstdlib>

#include "controls/commands/core/menurandom.h"
#include "controls/commands/mxbuttons.h"
#include "controls/commands/mxmenubar.h"
#include "controls/commands/mxstdcmds.h"
#include "controls/commands/toolwindow.h"
#include "framework/ui/comctrls.h"

// Hover time, in milliseconds, before the row under the pointer opens its submenu. It is shared by
// every form and read at construction and on each mouse move. ExpandDelay is how long the pointer
// must rest on the expand strip before hidden items unfold.
unsigned TPopupMenuXForm::SubmenuDelay = 250;
unsigned TPopupMenuXForm::ExpandDelay = 2000;

namespace {
// The last mouse position any menu window saw, in screen coordinates.
TPoint LastMouse{-10000, -10000};

// Reads one HMENU entry by position (the TRUE argument) and returns its text, at most 255
// characters. It also fills any of the id, state and separator outputs that are given. On failure
// it returns an empty string and leaves the outputs untouched, so callers set them to 0 or false
// first.
std::string SystemItemText(HMENU Menu, int Position, UINT* Id = nullptr, UINT* StateOut = nullptr,
                           bool* Separator = nullptr) {
  char buf[256] = {};
  MENUITEMINFOA mi{};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
  mi.dwTypeData = buf;
  mi.cch = sizeof buf - 1;
  if (!GetMenuItemInfoA(Menu, static_cast<UINT>(Position), TRUE, &mi)) return "";
  if (Id) *Id = mi.wID;
  if (StateOut) *StateOut = mi.fState;
  if (Separator) *Separator = (mi.fType & MFT_SEPARATOR) != 0;
  return buf;
}

// Maps a system command id to a glyph key for the bitmap cache. The low four bits of SC_ values
// are masked because Windows reserves them. Any other command gives nullptr, and its row is drawn
// without a glyph.
const char* SystemBitmapKey(UINT Id) {
  switch (Id & 0xFFF0) {
    case SC_RESTORE: return "SYSTEMRESTORE";
    case SC_MOVE: return "SYSTEMMOVE";
    case SC_SIZE: return "SYSTEMSIZE";
    case SC_MINIMIZE: return "SYSTEMMINIMIZE";
    case SC_MAXIMIZE: return "SYSTEMMAXIMIZE";
    case SC_CLOSE: return "SYSTEMCLOSE";
    default: return nullptr;
  }
}
}  // namespace

// Starts hidden and owns both timers (this is their owner), so the destructor doesn't free them.
// The form registers with the message hook and the menu control list here and leaves both in the
// destructor.
TPopupMenuXForm::TPopupMenuXForm(TComponent* AOwner) : TCustomForm(AOwner, "TPopupMenuXForm") {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetVisible(false);
  Buffer = std::make_unique<TBitmap>();
  BackBuffer = std::make_unique<TBitmap>();
  Options = std::make_unique<T_MX_Options>();
  SubmenuTimer = new TTimer(this);
  SubmenuTimer->SetEnabled(false);
  SubmenuTimer->SetInterval(SubmenuDelay);
  SubmenuTimer->OnTimer = [this](TObject*) { SubmenuTimerFired(); };
  ExpandTimer = new TTimer(this);
  ExpandTimer->SetEnabled(false);
  ExpandTimer->SetInterval(ExpandDelay);
  ExpandTimer->OnTimer = [this](TObject*) { ExpandTimerFired(); };
  InstallMessageHook();
  AddMenuControl(this);
}

// Unregisters before anything else goes, so no routed message reaches a half-destroyed form.
// Resetting FChild destroys the whole chain below. FMenuFont is the font Prepare made.
TPopupMenuXForm::~TPopupMenuXForm() {
  RemoveMenuControl(this);
  RemoveMessageHook();
  FChild.reset();
  FDeadChild.reset();
  if (FMenuFont) DeleteObject(FMenuFont);
}

void TPopupMenuXForm::CreateParams(TCreateParams& Params) {
  TCustomForm::CreateParams(Params);
  // Style is replaced, not extended, so there is no caption or frame. WS_EX_NOACTIVATE keeps focus
  // in the owner form, and WS_EX_TOOLWINDOW keeps the menu off the taskbar. The main form becomes
  // the owner only once its handle exists.
  Params.Style = WS_POPUP | WS_CLIPSIBLINGS;
  Params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  if (Application && Application->MainForm() && Application->MainForm()->HandleAllocated())
    Params.WndParent = Application->MainForm()->Handle();
}

// Builds a new font handle from the LOGFONT that Font describes and gives it to the form. The same
// font then goes to the window canvas and to the buffer canvas, so measuring (done on the buffer)
// and drawing use one face.
void TPopupMenuXForm::ApplyFont(HFONT Font) {
  LOGFONTA lf{};
  GetObjectA(Font, sizeof lf, &lf);
  TCustomForm::Font()->SetHandle(CreateFontIndirectA(&lf));
  Canvas()->Font()->Assign(TCustomForm::Font());
  Buffer->Canvas()->Font()->Assign(TCustomForm::Font());
}

// Resets the per-show state before each ShowMenu. Ctl3D comes from the popup menu, and the options
// are a fresh copy of the menu's options. Those are then overridden by the parent item's own
// options when it is a TMenuItemX that has them. fsShowHidden carries over because ShowHiddenItems
// unfolds by running ShowMenu, and so Prepare, again.
void TPopupMenuXForm::Prepare() {
  const bool hadHidden = State & fsShowHidden;
  State = (PopupMenu && PopupMenu->Ctl3D) ? fsCtl3D : 0;
  Options = std::make_unique<T_MX_Options>();
  if (PopupMenu) Options->Assign(PopupMenu->Options());
  if (hadHidden || (Options->Flags & mfHiddenIsVisible)) State |= fsShowHidden;
  if (ParentForm) Options->Title()->Visible = false;
  if (auto* x = dynamic_cast<TMenuItemX*>(Item); x && x->HasOwnOptions())
    if (auto* own = dynamic_cast<T_MX_BaseOptions*>(x->Options())) static_cast<T_MX_BaseOptions*>(Options.get())->Assign(own);
  // Only a root menu reads its animation from options; a submenu keeps the Animation that
  // OpenSubmenu copied from its parent.
  if (!ParentForm) Animation = Options->Animation;
  if (FMenuFont) DeleteObject(FMenuFont);
  FMenuFont = nullptr;
  // A non-system font is the menu's own Font, or its owner control's Font when ParentFont is set.
  // Otherwise the system menu font is made anew on each show; the previous one is freed above and
  // the last one in the destructor.
  if (PopupMenu && !PopupMenu->SystemFont()) {
    TFont* src = PopupMenu->Font();
    if (PopupMenu->ParentFont())
      if (auto* c = dynamic_cast<TControl*>(PopupMenu->Owner())) src = c->Font();
    TCustomForm::Font()->Assign(src);
    Canvas()->Font()->Assign(src);
    Buffer->Canvas()->Font()->Assign(src);
  } else {
    FMenuFont = CreateMenuFont();
    ApplyFont(FMenuFont);
  }
  // With the system font a row is the text height of "Hj" plus 5, so a 13-pixel text height gives
  // 18. With any other font it is the options' fixed ItemHeight.
  if (!PopupMenu || PopupMenu->SystemFont())
    RowHeight = Buffer->Canvas()->TextHeight("Hj") + 5;
  else
    RowHeight = Options->ItemHeight;
}

// Separators use SeparatorHeight, and embedded controls report their own height for the current
// row height. A hidden item shown through fsShowHidden is RowHeight + 2, which takes precedence
// over a control's height. A null item gets RowHeight.
int TPopupMenuXForm::ItemHeightOf(TMenuItem* It) {
  if (It && It->IsLine()) return Options->SeparatorHeight;
  int h = RowHeight;
  if (auto* x = dynamic_cast<TMenuItemX*>(It)) {
    if (x->Control() != ctlNone) h = x->GetControlHeight(RowHeight);
    if (x->Hidden() && (State & fsShowHidden)) h = RowHeight + 2;
  }
  return h;
}

// Rebuilds Rows from the top down, one per shown item. Each row is its height + 2 tall, followed
// by an ItemSpace gap. It tracks the widest caption and widest shortcut separately, and also the
// widest caption-plus-shortcut row. Hidden items are skipped and counted in HiddenCount unless
// fsShowHidden is set. Any hidden item sets fsHasHidden, which later adds the expand strip.
void TPopupMenuXForm::MeasureItems() {
  CaptionWidth = ShortCutWidth = ItemLeft = ItemWidth = 0;
  State &= ~fsHasHidden;
  Rows.clear();
  HiddenCount = 0;
  if (!Options) return;
  TCanvas* c = Buffer->Canvas();
  // Rows start below the top margin and border. A draggable menu reserves 9 more pixels for its
  // drag strip, which HitTest reports as -2.
  int y = Options->Margins()->Top + Border();
  ItemLeft = Border();
  if (Options->Draggable) y += 9;
  bool hiddenSeen = false;
  int widest = 0;
  // The item in Default draws in bold, so its width is measured bold and the style restored
  // afterwards. A button array is measured by its bitmap width less both margins, because the
  // margins are added to ItemWidth later. A "-" caption adds no width, and a shortcut adds a
  // 4-pixel gap. Example: caption 60 and shortcut 40 make this row 104 wide.
  auto addRow = [&](int Height, TMenuItem* It, int Pos, const std::string& Caption, const std::string& Short) {
    Rows.push_back(TRow{y, Height + 2, It, Pos});
    y += Height + 2 + Options->Margins()->ItemSpace;
    TFontStyles style = c->Font()->Style();
    if (It && It->Default()) c->Font()->SetStyle(style | fsBold);
    int cw = 0;
    auto* x = dynamic_cast<TMenuItemX*>(It);
    if (x && x->Control() == ctlButtonArray)
      cw = x->GetButtonArray()->Bitmap()->Width() - Options->Margins()->Left - Options->Margins()->Right;
    else if (Caption != "-")
      cw = c->TextWidth(StripAccelerators(Caption));
    int sw = Short.empty() ? 0 : c->TextWidth(Short);
    c->Font()->SetStyle(style);
    CaptionWidth = std::max(CaptionWidth, cw);
    ShortCutWidth = std::max(ShortCutWidth, sw);
    widest = std::max(widest, cw + sw + (sw ? 4 : 0));
  };
  // Child items are read only when there is no HMENU. Popup also clears Item when a handle is set.
  if (Item && !MenuHandle) {
    for (int i = 0; i < Item->Count(); ++i) {
      TMenuItem* it = Item->Items(i);
      if (!it->Visible()) continue;
      auto* x = dynamic_cast<TMenuItemX*>(it);
      if (x && x->Hidden()) {
        State |= fsHasHidden;
        if (!(State & fsShowHidden)) {
          ++HiddenCount;
          hiddenSeen = true;
          continue;
        }
      }
      // A separator that directly follows skipped hidden items at the very top is dropped, so the
      // folded menu doesn't begin with a line.
      if (it->IsLine() && hiddenSeen && Rows.empty()) continue;
      hiddenSeen = false;
      std::string text, shortCut;
      SplitCaption(it, it->Caption(), text, shortCut);
      addRow(ItemHeightOf(it), it, i, text, shortCut);
    }
  } else if (MenuHandle) {
    const int n = GetMenuItemCount(MenuHandle);
    // At most 256 system positions become rows.
    for (int p = 0; p < n && p < 256; ++p) {
      bool sep = false;
      std::string caption = SystemItemText(MenuHandle, p, nullptr, nullptr, &sep);
      size_t tab = caption.find('\t');
      // Text before the first tab is the caption; what follows is the shortcut, or empty when
      // there is no tab.
      std::string text = caption.substr(0, tab), shortCut = tab == std::string::npos ? "" : caption.substr(tab + 1);
      addRow(sep ? Options->SeparatorHeight : RowHeight, nullptr, p, sep ? "-" : text, shortCut);
    }
  }
  // With mfStandardAlign the shortcuts form a column: widest caption plus widest shortcut, plus 4.
  // Example: rows 80+10 and 50+40 give 80+40+4=124 aligned, but max(94, 94)=94 otherwise.
  if (Options->Flags & mfStandardAlign)
    ItemWidth = CaptionWidth + ShortCutWidth + (ShortCutWidth ? 4 : 0);
  else
    ItemWidth = widest;
  ItemWidth += Options->Margins()->Left + Options->Margins()->Right;
  // A left title moves the item column right; a right title is added in ContentWidth instead.
  if (!ParentForm && Options->Title()->Visible && Options->Title()->Align == atLeft)
    ItemLeft += Options->Title()->Width;
  // When every visible item is hidden, the menu would be empty. It therefore unfolds and measures
  // again; the recursion ends because fsShowHidden is now set. Clearing fsHasHidden afterwards
  // keeps the expand strip out.
  if (Rows.empty() && (State & fsHasHidden) && !(State & fsShowHidden)) {
    State |= fsShowHidden;
    MeasureItems();
    State &= ~fsHasHidden;
  }
}

// Bottom of the last row, or the top margin when there are no rows. The frame adds 1 pixel (2 with
// Ctl3D), and the folded expand strip adds 19, which HitTest and PaintRows place in the bottom 16
// pixels.
int TPopupMenuXForm::ContentHeight() {
  int bottom = Rows.empty() ? Options->Margins()->Top + Border() : Rows.back().Top + Rows.back().Height;
  bottom += (State & fsCtl3D) ? 2 : 1;
  if ((State & fsHasHidden) && !(State & fsShowHidden)) bottom += 19;
  return bottom;
}

// Item column plus 4, plus 2 for a flat frame or 3 for a raised one. A right title adds its width
// here; a left title is already part of ItemLeft.
int TPopupMenuXForm::ContentWidth() {
  int w = ItemLeft + ItemWidth + 4 + ((State & fsCtl3D) ? 3 : 2);
  if (!ParentForm && Options->Title()->Visible) {
    if (Options->Title()->Align == atRight) w += Options->Title()->Width;
  }
  return w;
}

// Throws EListError out of range. The rectangle spans only the item column, not the title or the
// frame.
TRect TPopupMenuXForm::GetItemRect(int Index) const {
  if (Index < 0 || Index >= RowCount()) throw EListError("Row index out of range");
  const TRow& r = Rows[static_cast<size_t>(Index)];
  return Rect(ItemLeft, r.Top, ItemLeft + ItemWidth, r.Top + r.Height);
}

int TPopupMenuXForm::GetRowHeight(int Index) const {
  TRect r = GetItemRect(Index);
  return r.bottom - r.top;
}

// Throws EMenuError for system rows as well, since they have no TMenuItem.
TMenuItem* TPopupMenuXForm::RowItem(int Index) const {
  if (Index < 0 || Index >= RowCount() || !Rows[static_cast<size_t>(Index)].Item)
    throw EMenuError("Menu item not found.");
  return Rows[static_cast<size_t>(Index)].Item;
}

// Returns a row index, or a code: -1 for nothing (above the top margin, on the title, between
// rows), -2 for the drag strip of a draggable menu, and -3 for the expand strip. A row is hit on Y
// alone within the client width, so the side margins still pick it.
int TPopupMenuXForm::HitTest(int X, int Y) {
  if (!Item && !MenuHandle) return -1;
  if (Y <= Options->Margins()->Top + Border() - 1) return -1;
  if (!ParentForm && Options->Title()->Visible) {
    if (Options->Title()->Align == atLeft && X <= Options->Title()->Width) return -1;
    if (Options->Title()->Align == atRight && X >= Buffer->Width() - Options->Title()->Width) return -1;
  }
  if (Options->Draggable && Y <= 11) return -2;
  for (int i = 0; i < RowCount(); ++i) {
    TRect r = GetItemRect(i);
    if (Y >= r.top && Y < r.bottom && X >= 0 && X < Width()) return i;
  }
  if ((State & fsHasHidden) && !(State & fsShowHidden) && X >= 3 && X < Width() - 3 && Y >= Height() - 16 &&
      Y < Height() - 3)
    return -3;
  return -1;
}

// Lays out the menu, works out its final rectangle inside the work area, then its starting
// animation rectangle. It shows the window at that start and runs the first animation step
// synchronously. It returns false, without showing, when pending mouse moves closed the chain
// first; Popup then hides the form.
bool TPopupMenuXForm::ShowMenu() {
  Prepare();
  HStep = VStep = 1;
  HiddenCount = 0;
  State |= fsAnimating;
  State &= ~fsClosing;
  RECT work{};
  // When the work area can't be read, the whole primary screen is used.
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    work = Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  MeasureItems();
  FullWidth = ContentWidth();
  FullHeight = ContentHeight();
  Buffer->SetSize(FullWidth, FullHeight);
  int left = Left(), top = Top();
  const bool hebrew = Options->Alignment == T_MX_Alignment::taHebrew;
  // A Hebrew menu grows leftwards: its given point becomes its right edge, clamped to the work
  // area's right side.
  if (hebrew) {
    State |= fsLeftwards;
    if (work.right < left) left = work.right;
  } else {
    State &= ~fsLeftwards;
    // The point given to Popup is the menu's right edge or middle when its
    // alignment says so (a drop-down from a toolbar on the right side).
    if (!ParentForm && PopupMenu && PopupMenu->Alignment() == paRight) left -= FullWidth;
    if (!ParentForm && PopupMenu && PopupMenu->Alignment() == paCenter) left -= FullWidth / 2;
    // When the menu would pass the work area's right edge, a submenu moves to its parent's left
    // edge, 6 pixels in, and is flagged to grow leftwards. A root menu is pushed left to end at
    // that edge.
    if (left + FullWidth > work.right) {
      if (ParentForm) {
        left = Animation == anVSlide ? ParentForm->Left() + 6 - FullWidth : ParentForm->Left() + 6;
        State |= fsLeftwards;
      } else {
        left = work.right - FullWidth;
      }
    }
    if (left < 1) left = 1;
  }
  State &= ~fsUpwards;
  // Opens upwards only when it doesn't fit below, fits above the point, and isn't sliding
  // horizontally. Example: top 700, height 200, bottom 768 opens upwards at 500, less the bar's
  // height when a menu bar dropped it. Otherwise an overflow is clamped to the work area's bottom.
  if (top + FullHeight > work.bottom && FullHeight <= top && Animation != anHSlide) {
    State |= fsUpwards;
    if (PopupMenu && dynamic_cast<TCustomMenuBarX*>(PopupMenu->PopupComponent()))
      top -= static_cast<TCustomMenuBarX*>(PopupMenu->PopupComponent())->Height();
    top -= FullHeight;
  } else if (top + FullHeight > work.bottom) {
    top = work.bottom - FullHeight;
  }
  if (top < 1) top = 1;
  AnimLeft = hebrew ? left - FullWidth : left;
  AnimTop = top;
  T_MX_Animation shown = Animation;
  // anRandom settles on one slide and stores it, so submenus copying Animation slide the same way.
  // anSmart shows this menu with a vertical slide but leaves horizontal slides for its submenus.
  // anPopup does the same with unfold.
  if (Animation == anRandom) shown = Animation = MenuRandom().NextBit() ? anVSlide : anHSlide;
  if (Animation == anSmart) shown = anVSlide, Animation = anHSlide;
  if (Animation == anPopup) shown = anUnfold, Animation = anHSlide;
  AnimWidth = FullWidth;
  AnimHeight = FullHeight;
  // Steps are a tenth of the width and a twentieth of the height, at least 3 each, with HStep
  // raised to VStep. Example: a 200x300 unfold gives HStep 20 and VStep 15. A vertical slide
  // starts at a third of the height less one step: 300/3-15 = 85.
  if (shown == anHSlide || shown == anUnfold) HStep = std::max(3, FullWidth / 10);
  if (shown == anVSlide || shown == anUnfold) VStep = std::max(3, FullHeight / 20);
  HStep = std::max(HStep, VStep);
  if (shown == anVSlide || shown == anUnfold) {
    AnimHeight = std::max(1, FullHeight / 3 - VStep);
    // Growing upwards, the start strip sits at the bottom of the final rectangle so that its
    // bottom edge stays fixed. Growing leftwards, the zero-width start likewise sits at the right
    // edge.
    if (State & fsUpwards) AnimTop += FullHeight - AnimHeight;
  }
  if (shown == anHSlide || shown == anUnfold) {
    AnimWidth = 0;
    if (State & fsLeftwards) AnimLeft += FullWidth;
  }
  if (shown == anNone) AnimWidth = FullWidth, AnimHeight = FullHeight;
  // Pending mouse moves can close the chain (fsClosing) before anything appears.
  ProcessMouseMoveMessages();
  if (State & fsClosing) {
    State &= ~fsAnimating;
    return false;
  }
  State |= fsWholeRepaint;
  HandleNeeded();
  FVisible = true;
  // The width is kept at least 1 because horizontal slides start at zero.
  SetWindowPos(Handle(), HWND_TOPMOST, AnimLeft, AnimTop, std::max(AnimWidth, 1), AnimHeight,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateBounds();
  Paint();
  HideCaretCounted();
  BuildToolTips();
  PlayMenuSound("MenuPopup");
  // Without animation the menu snaps to full size. Otherwise the first step runs at once, given
  // the current tick and a 7 ms delay; each step then posts the next.
  if (shown == anNone)
    FinishAnimation();
  else
    SendMessageA(Handle(), WM_MX_ANIMATE, GetTickCount(), 7);
  return true;
}

// Posted is the tick at which the step was queued, and Delay is the requested gap. Only a Delay in
// 1..99 sleeps, and only for the part the queue hasn't already spent. The next delay is 7 minus
// this step's duration: 3 ms gives 4. A step of 7 ms or more yields a value outside 1..99, so the
// next step runs at once.
void TPopupMenuXForm::AnimationStep(DWORD Posted, int Delay) {
  if (State & fsClosing) return;
  const DWORD spent = GetTickCount() - Posted;
  if (Delay >= 1 && Delay <= 99 && spent < DWORD(Delay)) Sleep(DWORD(Delay) - spent);
  // Stops once full size is reached, or when a single step would reach it on both axes.
  if ((AnimWidth >= FullWidth && AnimHeight >= FullHeight) ||
      (AnimWidth + HStep >= FullWidth && AnimHeight + VStep >= FullHeight)) {
    FinishAnimation();
    return;
  }
  StepTick = GetTickCount();
  if (AnimWidth < FullWidth) {
    AnimWidth = std::min(FullWidth, AnimWidth + HStep);
    // Growing leftwards or upwards moves the origin by the step so the far edge stays put.
    if (State & fsLeftwards) AnimLeft -= HStep;
  }
  if (AnimHeight < FullHeight) {
    AnimHeight = std::min(FullHeight, AnimHeight + VStep);
    if (State & fsUpwards) AnimTop -= VStep;
  }
  SetWindowPos(Handle(), HWND_TOPMOST, AnimLeft, AnimTop, std::max(AnimWidth, 1), AnimHeight,
               SWP_NOACTIVATE);
  UpdateBounds();
  Paint();
  // Mouse moves handled here can set fsClosing, which stops the next posted step at its first
  // line.
  ProcessMouseMoveMessages();
  ProcessPaintMessages();
  PostMessageA(Handle(), WM_MX_ANIMATE, GetTickCount(), static_cast<LPARAM>(StepTick - GetTickCount() + 7));
}

// Snaps to full size while keeping the fixed edge: the bottom for upward menus, the right for
// leftward ones. Example: AnimTop 520, AnimHeight 180, FullHeight 200 gives top 500. The submenu
// timer then starts its polling, but only when a PopupMenu is set.
void TPopupMenuXForm::FinishAnimation() {
  int left = AnimLeft, top = AnimTop;
  if (State & fsUpwards) top = AnimTop + AnimHeight - FullHeight;
  if (State & fsLeftwards) left = AnimLeft + AnimWidth - FullWidth;
  AnimLeft = left, AnimTop = top, AnimWidth = FullWidth, AnimHeight = FullHeight;
  SetWindowPos(Handle(), HWND_TOPMOST, left, top, FullWidth, FullHeight, SWP_NOACTIVATE);
  UpdateBounds();
  State |= fsWholeRepaint;
  Paint();
  State &= ~(fsAnimating | fsClosing);
  if (PopupMenu) SubmenuTimer->SetEnabled(true);
}

// Tips exist only when the menu shows hints and has no status bar. Each covers a client rectangle:
// the 11-pixel drag strip; each button-array cell up to the smaller of the cell and hint counts,
// skipping empty hints; each item with a hint; and the expand strip.
void TPopupMenuXForm::BuildToolTips() {
  ToolTips.reset();
  if (!PopupMenu || !PopupMenu->ShowHint() || PopupMenu->StatusBar()) return;
  ToolTips = std::make_unique<T_MX_ToolTipWindow>(this);
  if (Options->Draggable) ToolTips->AddTool(Rect(0, 0, Width(), 11), "Drag to make this menu float");
  for (int i = 0; i < RowCount(); ++i) {
    auto* x = dynamic_cast<TMenuItemX*>(Rows[size_t(i)].Item);
    if (!x) continue;
    if (x->Control() == ctlButtonArray) {
      T_MX_ButtonArrayOptions* a = x->GetButtonArray();
      if (!a->Bitmap()->Empty() && a->Rows > 0 && a->Columns > 0) {
        const int cells = std::min(a->CellCount(), a->Hints()->Count());
        for (int c = 0; c < cells; ++c)
          if (!a->Hints()->Strings(c).empty()) ToolTips->AddTool(a->CellRect(GetItemRect(i), c), a->Hints()->Strings(c));
      }
    }
    if (x->Hint().empty()) continue;
    ToolTips->AddTool(GetItemRect(i), x->Hint());
  }
  if ((State & fsHasHidden) && !(State & fsShowHidden))
    ToolTips->AddTool(Rect(3, Height() - 16, Width() - 3, Height() - 3), "Expand (Ctrl+Down)");
  ToolTips->Activate();
}

// Renders the rows into Buffer, then copies it straight onto the window. Validating the window
// drops any queued WM_PAINT for content already up to date. Nothing happens before the handle
// exists or while the buffer has no size.
void TPopupMenuXForm::Paint() {
  if (!HandleAllocated() || Buffer->Empty()) return;
  PaintRows();
  HDC dc = GetDC(Handle());
  BitBlt(dc, 0, 0, Buffer->Width(), Buffer->Height(), Buffer->Canvas()->Handle(), 0, 0, SRCCOPY);
  ReleaseDC(Handle(), dc);
  ValidateRect(Handle(), nullptr);
}

// Lays out the columns in the shared MenuItemRect, then redraws. On fsWholeRepaint it fills the
// background, picture, frame and title and redraws every row; otherwise it redraws only the
// current and previous selection. Clearing fsWholeRepaint at the end makes later calls incremental
// until ShowMenu or FinishAnimation set it again.
void TPopupMenuXForm::PaintRows() {
  TCanvas* c = Buffer->Canvas();
  T_MX_Options& o = *Options;
  T_MX_Colors& col = *o.Colors();
  const int border = Border(), w = Buffer->Width(), h = Buffer->Height();
  const bool title = !ParentForm && o.Title()->Visible;
  T_MX_MenuItemRect& r = MenuItemRect();
  r.Clear();
  int left = border, right = w - border;
  // A visible title narrows the drawing area from its own side by its width.
  if (title) (o.Title()->Align == atLeft ? left : right) += (o.Title()->Align == atLeft ? 1 : -1) * o.Title()->Width;
  const T_MX_Margins& m = *o.Margins();
  // Left to right: the caption follows the left margin, the shortcut ends at the right margin, the
  // glyph sits in the left margin and the arrow in the right one. Hebrew mirrors this, with the
  // shortcut first and the caption 10 pixels after it, the glyph at the right and the arrow at the
  // left border.
  if (o.Alignment != T_MX_Alignment::taHebrew) {
    r.CaptionLeft = left + m.Left;
    r.ShortCutLeft = right - m.Right - ShortCutWidth;
    r.GlyphLeft = left;
    r.GlyphWidth = m.Left - 3;
    r.ArrowWidth = m.Right - 4;
    r.ArrowLeft = right - r.ArrowWidth - 2;
  } else {
    r.ShortCutLeft = left + m.Left;
    r.CaptionLeft = r.ShortCutLeft + ShortCutWidth + 10;
    r.GlyphLeft = right - o.ItemHeight - 1;
    r.GlyphWidth = m.Left - 3;
    r.ArrowWidth = m.Left - 4;
    r.ArrowLeft = border;
  }
  r.CaptionWidth = CaptionWidth;
  r.ShortCutWidth = ShortCutWidth;
  const bool whole = State & fsWholeRepaint;
  const bool picture = !o.Background()->Empty();
  if (whole) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(col.Menu);
    c->FillRect(Rect(0, 0, w, h));
    // The picture is drawn only on whole repaints and copied to BackBuffer. An incremental repaint
    // restores a row's background from that copy before drawing the row over it.
    if (picture) {
      TBitmap* b = o.Background();
      switch (o.BackgroundDisplay) {
        case bdCenter: c->Draw((w - b->Width()) / 2, (h - b->Height()) / 2, b); break;
        case bdTile:
          for (int y = 0; y < h; y += std::max(1, b->Height()))
            for (int x = 0; x < w; x += std::max(1, b->Width())) c->Draw(x, y, b);
          break;
        case bdStretch: c->StretchDraw(Rect(border, border, w - border, h - border), b); break;
        default: c->Draw(border, border, b); break;
      }
      BackBuffer->SetSize(w, h);
      BitBlt(BackBuffer->Canvas()->Handle(), 0, 0, w, h, c->Handle(), 0, 0, SRCCOPY);
    }
    TRect all = Rect(0, 0, w, h);
    if (State & fsCtl3D) {
      DrawEdge(c->Handle(), &all, EDGE_RAISED, BF_RECT);
    } else {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(col.Border);
      c->FrameRect(all);
    }
    // The title draws under a clip equal to the bitmap's bounds, and the clip is removed so rows
    // draw unclipped.
    if (title) {
      HRGN clip = CreateRectRgn(0, 0, w, h);
      SelectClipRgn(c->Handle(), clip);
      o.Title()->Draw(c);
      SelectClipRgn(c->Handle(), nullptr);
      DeleteObject(clip);
    }
  }
  T_MX_DrawInfo info;
  info.Canvas = c;
  info.MenuHandle = MenuHandle;
  info.Options = Options.get();
  info.Alignment = o.Alignment;
  info.Rect = &r;
  info.WholeRepaint = whole;
  info.Images = PopupMenu ? PopupMenu->Images() : nullptr;
  // Drawers get the left-button state and the pointer in client coordinates, so button arrays can
  // show a hot or pressed cell.
  info.LeftButtonDown = MouseButtons & 1;
  POINT mouse;
  GetCursorPos(&mouse);
  ::ScreenToClient(Handle(), &mouse);
  info.Mouse = mouse;
  for (int i = 0; i < RowCount(); ++i) {
    if (!whole && i != ItemIndex && i != PrevItemIndex) continue;
    const TRow& row = Rows[size_t(i)];
    r.ItemLeft = ItemLeft;
    r.ItemRight = ItemLeft + ItemWidth;
    r.Top = row.Top;
    r.Height = row.Height;
    if (picture) {
      TRect rr = GetItemRect(i);
      BitBlt(c->Handle(), rr.left, rr.top, rr.right - rr.left, rr.bottom - rr.top, BackBuffer->Canvas()->Handle(),
             rr.left, rr.top, SRCCOPY);
    }
    T_MX_RowState s = 0;
    TMenuItem* it = row.Item;
    info.Item = it;
    info.Position = row.Position + (it ? 0 : HiddenCount);
    info.SystemText.clear();
    info.SystemBitmap = nullptr;
    if (i == ItemIndex) s |= rsSelected;
    if (picture) s |= rsBackground;
    if (title) s |= o.Title()->Align == atLeft ? rsTitleLeft : rsTitleRight;
    if (it) {
      if (it->Checked()) s |= rsChecked;
      if (!it->Enabled()) s |= rsDisabled;
      if (it->Default()) s |= rsDefault;
      if (it->RadioItem()) s |= rsRadio;
      auto* x = dynamic_cast<TMenuItemX*>(it);
      if (it->Count() > 0 || (x && x->AttachMenu())) s |= rsSubmenu;
      // True when row k exists and holds a hidden item. The flags it sets let the drawer join the
      // recessed look of adjacent shown-hidden rows.
      auto hiddenShown = [&](int k) {
        if (k < 0 || k >= RowCount()) return false;
        auto* y = dynamic_cast<TMenuItemX*>(Rows[size_t(k)].Item);
        return y && y->Hidden();
      };
      if ((State & fsShowHidden) && x && x->Hidden()) {
        s |= rsRecessed;
        if (hiddenShown(i - 1)) s |= rsRecessedAbove;
        if (hiddenShown(i + 1)) s |= rsRecessedBelow;
      }
      info.State = s;
      if (x && x->Control() != ctlNone)
        x->ControlOptions()->Draw(info);
      else
        DrawMenuItemX(info);
    } else {
      // System rows re-read text, state and id from the HMENU on each paint. Disabled or grayed
      // become rsDisabled, and the six window commands get a cached glyph.
      UINT id = 0, st = 0;
      bool sep = false;
      std::string text = SystemItemText(MenuHandle, row.Position, &id, &st, &sep);
      if (st & (MFS_DISABLED | MFS_GRAYED)) s |= rsDisabled;
      if (st & MFS_CHECKED) s |= rsChecked;
      info.SystemText = sep ? "-" : text;
      if (const char* key = SystemBitmapKey(id)) info.SystemBitmap = CacheBitmap(MenuItemCache().BitmapForCaption(key));
      info.State = s;
      DrawMenuItemX(info);
    }
  }
  if ((State & fsHasHidden) && !(State & fsShowHidden) && (whole || ItemIndex == -3 || PrevItemIndex == -3)) {
    TRect e = Rect(border, h - border - m.Bottom - 16, w - border, h - border - m.Bottom);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(col.Menu);
    c->FillRect(e);
    if (ItemIndex == -3) {
      FillDitheredRect(c, e);
      DrawEdge(c->Handle(), &e, (MouseButtons & 1) ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    // Two chevrons pointing down.
    const int cx = (e.left + e.right) / 2, cy = e.top + 4;
    c->Pen()->SetColor(col.MenuText);
    for (int k = 0; k < 2; ++k)
      for (int d = 0; d < 3; ++d) {
        c->MoveTo(cx - 3 + d, cy + k * 4 + d);
        c->LineTo(cx + 4 - d, cy + k * 4 + d);
      }
  }
  State &= ~fsWholeRepaint;
}

// Separators are not selectable; disabled rows are. The index is not range-checked, so callers
// keep it inside Rows.
bool TPopupMenuXForm::IsSelectable(int Index) const {
  const TRow& r = Rows[size_t(Index)];
  if (r.Item) return !r.Item->IsLine();
  bool sep = false;
  SystemItemText(MenuHandle, r.Position, nullptr, nullptr, &sep);
  return !sep;
}

// Moves the keyboard selection to NewIndex, then walks on in the direction of travel past
// unselectable rows. Before the first row it wraps to the last. Past the last row it unfolds
// hidden items when any are folded, and wraps to the first otherwise. Reaching the old index also
// stops the walk. Example: rows A, separator, B with A selected; Down skips to B, and Up from A
// wraps to B.
void TPopupMenuXForm::SetItemIndex(int NewIndex) {
  if (NewIndex == ItemIndex) return;
  const int old = ItemIndex;
  PrevItemIndex = old;
  State |= fsSelChanged;
  // Without a source or rows there is nothing to skip, so the index is stored as given.
  if ((!Item && !MenuHandle) || Rows.empty()) {
    ItemIndex = NewIndex;
    return;
  }
  const int n = RowCount();
  const bool up = NewIndex < old;
  int i = NewIndex;
  for (int guard = 0; guard <= n + 1; ++guard) {
    if (i < 0) i = n - 1;
    if (i >= n) {
      if ((State & fsHasHidden) && !(State & fsShowHidden)) {
        ExpandTimer->SetEnabled(false);
        ShowHiddenItems();
        return;
      }
      i = 0;
    }
    if (IsSelectable(i) || i == old) break;
    i += up ? -1 : 1;
  }
  ItemIndex = i;
  State |= fsKeyboard;
  Paint();
  if (ItemIndex >= 0 && Rows[size_t(ItemIndex)].Item) ShowMenuItemHint(Rows[size_t(ItemIndex)].Item);
}

// Unfolding re-runs ShowMenu, which measures, places and animates the window again. The old
// selection index is kept while it still fits the new row count, and counts against the new,
// longer row list.
void TPopupMenuXForm::ShowHiddenItems() {
  const int keep = ItemIndex;
  State |= fsShowHidden;
  ShowMenu();
  ItemIndex = keep < RowCount() ? keep : -1;
  Paint();
}

// True when the visible child shows Source's own children, or the item tree of the menu attached
// to Source. Submenus use this to avoid reopening what is already open.
bool TPopupMenuXForm::ShowsSource(TMenuItem* Source) const {
  if (!FChild || !FChild->Visible() || !Source) return false;
  if (FChild->Item == Source) return true;
  auto* x = dynamic_cast<TMenuItemX*>(Source);
  return x && x->AttachMenu() && FChild->Item == x->AttachMenu()->Items();
}

// The hidden child is parked in FDeadChild rather than destroyed, because a child's own Escape or
// Left handler calls this on its parent. Destroying it here would free the form whose method is
// still running. The parked form is freed when the next child opens or with this form.
void TPopupMenuXForm::CloseChild() {
  if (!FChild) return;
  FChild->HideMenu();
  FDeadChild = std::move(FChild);
}

// Opens a submenu for the selected row unless that row's submenu is already shown or the chain is
// closing; any other open child closes first. The source is the item's own children or its
// attached menu. An attached TCustomPopupMenuX gets an "(Empty)" placeholder, takes the item as
// its popup component and fires OnPopup. Disabled items and empty sources open nothing. The
// source's OnClick fires before the child appears.
void TPopupMenuXForm::OpenSubmenu(bool SelectFirst) {
  TMenuItem* it = ItemIndex >= 0 && ItemIndex < RowCount() ? Rows[size_t(ItemIndex)].Item : nullptr;
  if (it && ShowsSource(it)) return;
  if (State & fsClosing) return;
  CloseChild();
  FDeadChild.reset();
  if (!it || !it->Enabled()) return;
  TMenuItem* source = nullptr;
  TCustomPopupMenuX* menu = PopupMenu;
  auto* x = dynamic_cast<TMenuItemX*>(it);
  if (it->Count() > 0) {
    source = it;
  } else if (x && x->AttachMenu()) {
    auto* attached = x->AttachMenu();
    if (auto* am = dynamic_cast<TCustomPopupMenuX*>(attached)) {
      am->AddEmptyItem();
      menu = am;
    }
    attached->SetPopupComponent(it);
    if (attached->OnPopup) attached->OnPopup(attached);
    source = attached->Items();
  }
  if (!source || !source->Enabled() || source->Count() == 0) return;
  if (source->OnClick) source->OnClick(source);
  FChild = std::make_unique<TPopupMenuXForm>(nullptr);
  FChild->ParentForm = this;
  FChild->Item = source;
  FChild->ParentItemIndex = ItemIndex;
  FChild->Animation = Animation;
  FChild->PopupMenu = menu;
  if (SelectFirst) FChild->ItemIndex = 0;
  // The child opens 5 pixels inside this form's right edge (left edge for Hebrew) and 5 pixels
  // above the row; its own ShowMenu sizes it and moves it into the work area.
  const int x0 = Options->Alignment == T_MX_Alignment::taHebrew ? 5 : Width() - 5;
  TPoint p = ClientToScreen(Point(x0, Rows[size_t(ItemIndex)].Top - 5));
  FChild->SetBounds(p.x, p.y, 0, 0);
  FChild->ShowMenu();
  // Keyboard entry (Right, Enter) leaves the child with its first row selected.
  if (SelectFirst) FChild->SetItemIndex(0), FChild->ItemIndex = FChild->ItemIndex < 0 ? 0 : FChild->ItemIndex;
}

// Stops both timers, closes the child chain and drops the tooltips. It then hides the window at
// zero size without activating anything, and clears the selection.
void TPopupMenuXForm::HideMenu() {
  SubmenuTimer->SetEnabled(false);
  ExpandTimer->SetEnabled(false);
  CloseChild();
  ToolTips.reset();
  if (HandleAllocated()) {
    SetWindowPos(Handle(), nullptr, Left(), Top(), 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_HIDEWINDOW);
    UpdateBounds();
  }
  FVisible = false;
  ItemIndex = -1;
  ProcessPaintMessages();
}

// Runs as a repeating poll while the menu is visible. After a selection change it shows the hint
// for mouse selections, since SetItemIndex already did so for keys. It then opens the row's
// submenu; on a leaf OpenSubmenu just closes any open child. When the foreground window belongs to
// another process, every menu closes, since these windows never take activation themselves.
void TPopupMenuXForm::SubmenuTimerFired() {
  if (State & fsClosing) return;
  SubmenuTimer->SetEnabled(false);
  if (State & fsSelChanged) {
    State &= ~fsSelChanged;
    TMenuItem* it = ItemIndex >= 0 && ItemIndex < RowCount() ? Rows[size_t(ItemIndex)].Item : nullptr;
    if (it && !(State & fsKeyboard)) ShowMenuItemHint(it);
    if (!ShowsSource(it)) OpenSubmenu(false);
  }
  HWND fg = GetForegroundWindow();
  if (fg) {
    DWORD pid = 0;
    GetWindowThreadProcessId(fg, &pid);
    if (pid != GetCurrentProcessId()) {
      RestoreCaret();
      CloseAllMenus(true);
      return;
    }
  }
  if (!(State & fsClosing) && Visible()) SubmenuTimer->SetEnabled(true);
}

// Unfolds only when the pointer is still on the expand strip when the delay ends.
void TPopupMenuXForm::ExpandTimerFired() {
  ExpandTimer->SetEnabled(false);
  if (ItemIndex == -3) ShowHiddenItems();
}

// Ignored while animating, closing, or while a right-click child is open, so the parent's
// selection stays put. LastMouse is shared by all menu windows. A move of 2 pixels or less in
// screen coordinates, such as (100,100) to (102,99), changes nothing.
void TPopupMenuXForm::MouseMove(TShiftState Shift, int X, int Y) {
  if ((State & (fsAnimating | fsClosing | fsRightChild))) return;
  MouseButtons = uint8_t(((Shift & ssLeft) ? 1 : 0) | ((Shift & ssRight) ? 2 : 0));
  TPoint p = ClientToScreen(Point(X, Y));
  if (std::abs(p.x - LastMouse.x) <= 2 && std::abs(p.y - LastMouse.y) <= 2) return;
  LastMouse = p;
  FMouse = Point(X, Y);
  SubmenuTimer->SetEnabled(false);
  // Moving inside a child selects the parent row that opened it again, in case keys or the pointer
  // had moved the parent's selection away.
  if (ParentForm && ParentForm->ItemIndex != ParentItemIndex) {
    ParentForm->PrevItemIndex = ParentForm->ItemIndex;
    ParentForm->ItemIndex = ParentItemIndex;
    ParentForm->State |= fsSelChanged;
    ParentForm->State &= ~fsKeyboard;
    ParentForm->Paint();
  }
  const int hit = HitTest(X, Y);
  if (ToolTips) ToolTips->RelayMouseMove(Point(X, Y));
  // On the same row only a button array repaints, so its hot cell follows the pointer; its hint
  // changes when the hot cell does.
  if (hit == ItemIndex) {
    if (hit >= 0) {
      auto* x = dynamic_cast<TMenuItemX*>(Rows[size_t(hit)].Item);
      if (x && x->Control() == ctlButtonArray) {
        int before = x->GetButtonArray()->HotIndex;
        Paint();
        if (x->GetButtonArray()->HotIndex != before) ShowMenuItemHint(x);
      }
    }
  } else {
    SetMenuHintText("");
    PrevItemIndex = ItemIndex;
    ItemIndex = hit;
    State |= fsSelChanged;
    State &= ~fsKeyboard;
    Paint();
    if (hit >= 0 && Rows[size_t(hit)].Item) ShowMenuItemHint(Rows[size_t(hit)].Item);
    // Disabling and then enabling restarts the expand countdown from zero on each entry to the
    // strip.
    if (hit == -3) {
      ExpandTimer->SetInterval(ExpandDelay);
      ExpandTimer->SetEnabled(false);
      ExpandTimer->SetEnabled(true);
    }
  }
  // Each real move restarts the submenu delay, so a submenu opens only once the pointer has rested
  // SubmenuDelay ms.
  SubmenuTimer->SetInterval(SubmenuDelay);
  SubmenuTimer->SetEnabled(true);
}

void TPopupMenuXForm::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  (void)Y;
  (void)X;
  // The pressed Button is counted even when Shift doesn't include it.
  MouseButtons = uint8_t(((Shift & ssLeft) || Button == mbLeft ? 1 : 0) | ((Shift & ssRight) || Button == mbRight ? 2 : 0));
  State |= fsMouseInside;
  if (ToolTips) ToolTips->Deactivate();
  // A left press on the drag strip of a draggable menu closes every menu; any other left press
  // repaints so the row can draw pressed.
  if (Button == mbLeft && ItemIndex == -2 && Options->Draggable)
    CloseAllMenus(true);
  else if (Button == mbLeft)
    Paint();
}

// Moves the selection to the release point first. The expand strip unfolds at once. A right
// release on a TMenuItemX with its own popup menu opens that menu as a child at the pointer,
// flagged fsRightChild. It takes its options and animation from that menu when it is a
// TCustomPopupMenuX, and this menu's otherwise. Any other right release does nothing.
void TPopupMenuXForm::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (State & (fsAnimating | fsClosing)) return;
  MouseButtons = uint8_t(((Shift & ssLeft) ? 1 : 0) | ((Shift & ssRight) ? 2 : 0));
  State |= fsMouseInside;
  const int hit = HitTest(X, Y);
  if (hit != ItemIndex) {
    PrevItemIndex = ItemIndex;
    ItemIndex = hit;
    Paint();
  }
  if (hit == -3) {
    ExpandTimer->SetEnabled(false);
    ShowHiddenItems();
    return;
  }
  if (Button == mbRight) {
    auto* x = hit >= 0 ? dynamic_cast<TMenuItemX*>(Rows[size_t(hit)].Item) : nullptr;
    if (x && x->PopupMenu()) {
      State |= fsRightChild;
      CloseChild();
      FDeadChild.reset();
      T_MX_PopupMenu* pm = x->PopupMenu();
      if (pm->OnPopup) pm->OnPopup(pm);
      pm->SetPopupComponent(x);
      FChild = std::make_unique<TPopupMenuXForm>(nullptr);
      FChild->ParentForm = this;
      FChild->Item = pm->Items();
      FChild->ParentItemIndex = ItemIndex;
      auto* pmx = dynamic_cast<TCustomPopupMenuX*>(pm);
      FChild->PopupMenu = pmx ? pmx : PopupMenu;
      FChild->Animation = pmx ? pmx->Options()->Animation : Animation;
      TPoint p = ClientToScreen(Point(X, Y));
      FChild->SetBounds(p.x, p.y, 0, 0);
      FChild->ShowMenu();
    }
    return;
  }
  if (Button != mbLeft) return;
  // With a child visible, a left release switches submenus, or keeps the current one when it
  // already shows this row, instead of choosing.
  if (FChild && FChild->Visible()) {
    State &= ~fsRightChild;
    OpenSubmenu(false);
    return;
  }
  ChooseCurrent(false);
}

// System rows go to ChooseSystemRow; rows with children or an attached menu open it, with the
// first row selected when a key chose it. Disabled items and separators do nothing, and any other
// item runs ChooseItem.
void TPopupMenuXForm::ChooseCurrent(bool FromKeyboard) {
  if (ItemIndex < 0 || ItemIndex >= RowCount()) return;
  const TRow& row = Rows[size_t(ItemIndex)];
  if (!row.Item) {
    ChooseSystemRow(ItemIndex);
    return;
  }
  TMenuItem* it = row.Item;
  auto* x = dynamic_cast<TMenuItemX*>(it);
  if (it->Count() > 0 || (x && x->AttachMenu())) {
    OpenSubmenu(FromKeyboard);
    return;
  }
  if (!it->Enabled() || it->IsLine()) return;
  ChooseItem(it);
}

// OnCloseQuery can veto the close. The submenu timer stops first, so no submenu opens while the
// handler runs; on a veto the menu repaints and resumes its timer and tips.
bool TPopupMenuXForm::MayClose() {
  SubmenuTimer->SetEnabled(false);
  bool can = true;
  if (PopupMenu && PopupMenu->OnCloseQuery) PopupMenu->OnCloseQuery(PopupMenu, can);
  if (!can) {
    Paint();
    SubmenuTimer->SetEnabled(true);
    if (ToolTips) ToolTips->Activate();
  }
  return can;
}

// Finds the window that should stay active: the form of the popup component, or else of the menu's
// owner, or else the main form. A floating toolbar's host is replaced by the form it serves. An
// MDI child climbs through its MDI client to the frame, stopping when the client has no parent.
// The result is nullptr while the form has no handle.
HWND TPopupMenuXForm::OwnerFormWindow() const {
  TCustomForm* form = nullptr;
  if (PopupMenu) {
    for (TComponent* c : {PopupMenu->PopupComponent(), PopupMenu->Owner()}) {
      if (auto* f = dynamic_cast<TCustomForm*>(c))
        form = f;
      else if (auto* control = dynamic_cast<TControl*>(c))
        form = ::GetParentForm(control);
      if (form) break;
    }
  }
  // A floating toolbar's form is the hidden host it hangs in; its menus
  // belong to the form the toolbar serves.
  if (auto* host = dynamic_cast<TFloatingWindowParent*>(form); host && host->ParentForm()) form = host->ParentForm();
  if (!form && Application) form = Application->MainForm();
  if (!form || !form->HandleAllocated()) return nullptr;
  HWND h = form->Handle();
  while (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_MDICHILD) {
    HWND client = GetParent(h);
    if (!client || !GetParent(client)) break;
    h = GetParent(client);
  }
  return h;
}

// Re-reads the HMENU entry at the row's position plus HiddenCount, ignoring separators and
// disabled entries. After the close check it closes all menus and repaints the owner's caption as
// active. OnMenuCommand gets nullptr, since no TMenuItem is involved, and the command id is then
// posted to the owner.
void TPopupMenuXForm::ChooseSystemRow(int Index) {
  UINT id = 0, st = 0;
  bool sep = false;
  SystemItemText(MenuHandle, Rows[size_t(Index)].Position + HiddenCount, &id, &st, &sep);
  if (sep || (st & (MFS_DISABLED | MFS_GRAYED))) return;
  if (!MayClose()) return;
  TCustomPopupMenuX* menu = PopupMenu;
  HWND owner = MenuOwner;
  CloseAllMenus(true);
  if (owner) SendMessageA(owner, WM_NCACTIVATE, TRUE, 0);
  RestoreCaret();
  PlayMenuSound("MenuCommand");
  if (menu && menu->OnMenuCommand) menu->OnMenuCommand(nullptr);
  // System commands are WM_SYSCOMMAND; as WM_COMMAND the window would ignore them.
  if (owner) PostMessageA(owner, WM_SYSCOMMAND, id, 0);
}

// All menus close before anything runs, so handlers run with no menu on screen. A chosen hidden
// item is unhidden unless mfNoChangeHidden is set, together with any hidden separator directly
// before or after it. Next come OnMenuCommand, then a button array commits its hot cell as its
// selection, and last the item's Click.
void TPopupMenuXForm::ChooseItem(TMenuItem* It) {
  if (!MayClose()) return;
  TCustomPopupMenuX* menu = PopupMenu;
  CloseAllMenus(true);
  RestoreCaret();
  PlayMenuSound("MenuCommand");
  auto* x = dynamic_cast<TMenuItemX*>(It);
  if (x && x->Hidden() && !(Options->Flags & mfNoChangeHidden)) {
    x->Unhide();
    if (TMenuItem* p = x->Parent()) {
      const int at = p->IndexOf(x);
      for (int d : {-1, 1}) {
        int k = at + d;
        if (k < 0 || k >= p->Count()) continue;
        auto* s = dynamic_cast<TMenuItemX*>(p->Items(k));
        if (s && s->IsLine() && s->Hidden()) s->Unhide();
      }
    }
  }
  if (menu && menu->OnMenuCommand) menu->OnMenuCommand(It);
  if (x && x->Control() == ctlButtonArray) {
    auto* a = x->GetButtonArray();
    a->SetItemIndex(a->HotIndex);
  }
  It->Click();
}

// Returns true when the key was used; false leaves it to whoever routed it. Key-ups are never
// used. Alt or F10 as a system key closes every menu and puts the menu bar into keyboard mode.
// Left at the root and Right on a row without a submenu return false, so the key can move along
// the bar.
bool TPopupMenuXForm::HandleKey(UINT Msg, WPARAM Key) {
  if (Msg == WM_KEYUP || Msg == WM_SYSKEYUP) return false;
  if (ToolTips) ToolTips->Deactivate();
  if (Msg == WM_SYSKEYDOWN) {
    if (Key == VK_MENU || Key == VK_F10) {
      CloseAllMenus(true);
      if (MenuBar) MenuBar->SetKeyboardMode(true);
      RestoreCaret();
      return true;
    }
  }
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (Key) {
    case VK_UP:
      SubmenuTimer->SetEnabled(false);
      SetItemIndex(ItemIndex - 1);
      return true;
    case VK_DOWN:
      // Ctrl+Down unfolds hidden items instead of moving when any are folded.
      if (ctrl && (State & fsHasHidden) && !(State & fsShowHidden)) {
        ShowHiddenItems();
        return true;
      }
      SubmenuTimer->SetEnabled(false);
      SetItemIndex(ItemIndex + 1);
      return true;
    case VK_TAB:
      SubmenuTimer->SetEnabled(false);
      SetItemIndex(shift ? ItemIndex - 1 : ItemIndex + 1);
      return true;
    case VK_RETURN:
      // The command runs after the hook that routed the key has returned.
      PostMessageA(Handle(), WM_MX_CHOOSE, 1, 0);
      return true;
    case VK_ESCAPE:
      // In a submenu Escape closes only this level, through its parent; at the root it closes
      // everything.
      if (ParentForm) {
        ParentForm->CloseChild();
      } else {
        CloseAllMenus(true);
        RestoreCaret();
      }
      return true;
    case VK_LEFT:
      if (!ParentForm) return false;
      ParentForm->CloseChild();
      return true;
    case VK_RIGHT: {
      if (ItemIndex < 0 || ItemIndex >= RowCount()) return false;
      TMenuItem* it = Rows[size_t(ItemIndex)].Item;
      auto* x = dynamic_cast<TMenuItemX*>(it);
      if (!it || !it->Enabled() || !(it->Count() > 0 || (x && x->AttachMenu()))) return false;
      OpenSubmenu(true);
      return true;
    }
    case VK_F1: {
      TMenuItem* it = ItemIndex >= 0 && ItemIndex < RowCount() ? Rows[size_t(ItemIndex)].Item : nullptr;
      // Needs a help file and a nonzero help context on the selected row; the menus close before
      // help opens. Exactly one pending message is then removed, whatever its kind.
      if (!Application || Application->HelpFile.empty() || !it || it->HelpContext == 0) return false;
      const THelpContext context = it->HelpContext;
      CloseAllMenus(true);
      Application->HelpContext(context);
      // The key's follow-up goes with it; an ending program still ends.
      MSG pending;
      if (PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE) && pending.message == WM_QUIT)
        PostQuitMessage(static_cast<int>(pending.wParam));
      return true;
    }
    case VK_SHIFT:
    case VK_CONTROL:
      return false;
    default:
      break;
  }
  // Accelerators: the first row whose marked letter is the key.
  const char want = static_cast<char>(MapVirtualKeyA(static_cast<UINT>(Key), 2) & 0xFF);
  if (!want) return false;
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(want)));
  for (int i = 0; i < RowCount(); ++i) {
    const TRow& r = Rows[size_t(i)];
    std::string caption = r.Item ? r.Item->Caption() : SystemItemText(MenuHandle, r.Position);
    if (CaptionAccelerator(caption) != up) continue;
    UINT st = 0;
    // The first row with that letter decides: when it is disabled the key beeps and is used up,
    // even if a later row is enabled.
    bool enabled = r.Item ? r.Item->Enabled() : (SystemItemText(MenuHandle, r.Position, nullptr, &st), !(st & (MFS_DISABLED | MFS_GRAYED)));
    if (!enabled) {
      MessageBeep(0);
      return true;
    }
    PrevItemIndex = ItemIndex;
    ItemIndex = i;
    Paint();
    PostMessageA(Handle(), WM_MX_CHOOSE, 1, 0);
    return true;
  }
  // Any other character beeps but is still reported as used.
  MessageBeep(0);
  return true;
}

// WM_MX_ANIMATE carries the post tick and delay for the next step. WM_MX_CHOOSE runs the selected
// row unless the menu is hidden or closing. WM_MX_STOPTIMERS walks up to the root; WM_MX_CLOSING
// walks down the chain, ending animation so pending steps and timer ticks return at once.
void TPopupMenuXForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MX_ANIMATE:
      AnimationStep(static_cast<DWORD>(Message.WParam), static_cast<int>(Message.LParam));
      return;
    case WM_MX_CHOOSE:
      if (Visible() && !(State & fsClosing)) ChooseCurrent(Message.WParam != 0);
      return;
    case WM_MX_STOPTIMERS:
      for (TPopupMenuXForm* f = this; f; f = f->ParentForm) f->SubmenuTimer->SetEnabled(false);
      return;
    case WM_MX_CLOSING:
      for (TPopupMenuXForm* f = this; f; f = f->FChild.get()) f->State = T_MX_FormState((f->State | fsClosing) & ~fsAnimating);
      return;
    case WM_MX_HIDECHAIN:
      HideMenu();
      return;
    case WM_MOUSEACTIVATE:
      // The menu never takes the activation; its form does, so that a click
      // on a menu of an inactive form brings that form forward.
      Message.Result = MA_NOACTIVATE;
      if (HWND form = OwnerFormWindow(); form && GetActiveWindow() != form) SetActiveWindow(form);
      return;
    case WM_SETFOCUS:
      if (HWND form = OwnerFormWindow()) ::SetFocus(form);
      return;
    // Reporting the background as erased skips the erase; the buffer covers the whole client area.
    case WM_ERASEBKGND:
      Message.Result = 1;
      return;
    // Repaints copy the last rendered buffer without rendering it again.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(Handle(), &ps);
      if (!Buffer->Empty())
        BitBlt(ps.hdc, 0, 0, Buffer->Width(), Buffer->Height(), Buffer->Canvas()->Handle(), 0, 0, SRCCOPY);
      EndPaint(Handle(), &ps);
      return;
    }
    // Leaving the window forgets the buttons and clears the hint, except while animating or while
    // a right-click child is open; default handling still follows.
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
      MouseButtons = 0;
      if (!(State & (fsAnimating | fsRightChild))) SetMenuHintText("");
      break;
    default:
      break;
  }
  TCustomForm::Dispatch(Message);
}

// The root form is owned only through FForm, with no owner component.
TCustomPopupMenuX::TCustomPopupMenuX(TComponent* AOwner) : T_MX_PopupMenu(AOwner) {
  FForm = std::make_unique<TPopupMenuXForm>(nullptr);
}

TCustomPopupMenuX::~TCustomPopupMenuX() {
  // When this is the CurrentPopupMenu, the open chain closes before its form is destroyed.
  if (CurrentPopupMenu == this) CloseAllMenus(false);
  FForm.reset();
}

void TCustomPopupMenuX::SetStatusBar(TStatusBar* Value) {
  FStatusBar = Value;
  // FreeNotification makes Notification clear the pointer when the status bar is freed; SetImages
  // does the same for the image list.
  if (Value) Value->FreeNotification(this);
}

void TCustomPopupMenuX::SetImages(TCustomImageList* Value) {
  FImages = Value;
  if (Value) Value->FreeNotification(this);
}

// ParentFont and SystemFont exclude each other: setting one true clears the other, while setting
// one false leaves the other alone.
void TCustomPopupMenuX::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value) FSystemFont = false;
}

void TCustomPopupMenuX::SetSystemFont(bool Value) {
  FSystemFont = Value;
  if (Value) FParentFont = false;
}

void TCustomPopupMenuX::Notification(TComponent* AComponent, TOperation Operation) {
  T_MX_PopupMenu::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == FStatusBar) FStatusBar = nullptr;
}

void TCustomPopupMenuX::GetMenuSource(TMenuItem*& AItem, HMENU& Handle) {
  // ReplaceItem, when set, stands in for Items; a replacement HMENU takes precedence, since Popup
  // then clears the item.
  AItem = ReplaceItem ? ReplaceItem : Items();
  Handle = FReplaceHandle;
}

void TCustomPopupMenuX::AddEmptyItem() {
  // Only a menu with no items and no replacement gets the disabled "(Empty)" row, so it still
  // opens with one row. The row stays in Items, so it is added once.
  if (Items()->Count() > 0 || ReplaceItem || FReplaceHandle) return;
  auto* e = new TMenuItemX(this);
  e->SetCaption("(Empty)");
  e->SetEnabled(false);
  e->SetShortCutText("");
  Items()->Add(e);
}

// Checks the real window's visibility rather than the form's flag.
bool TCustomPopupMenuX::IsShowing() { return FForm && FForm->HandleAllocated() && IsWindowVisible(FForm->Handle()); }

TPopupMenuXForm* TCustomPopupMenuX::DeepestOpenForm() {
  TPopupMenuXForm* f = FForm.get();
  while (f && f->ChildForm() && f->ChildForm()->Visible()) f = f->ChildForm();
  return f;
}

// Sets the root's index directly, without skipping separators, and repaints only when showing.
void TCustomPopupMenuX::SelectFirst(bool Select) {
  FForm->ItemIndex = Select ? 0 : -1;
  if (IsShowing()) FForm->Repaint();
}

// Non-bar popups start folded again; menu-bar drops keep an unfolded state, since Prepare carries
// fsShowHidden over.
void TCustomPopupMenuX::ClearTrackFlags() { FForm->State &= ~fsShowHidden; }

// Closes any open menus, becomes current, fires DoPopup and adds the placeholder. It then points
// the root form at the source and owner window and places it at X, Y with zero size; ShowMenu
// works out the size and applies alignment and work-area limits. When ShowMenu fails, the form
// hides and CurrentPopupMenu is cleared if it is still this menu.
void TCustomPopupMenuX::Popup(int X, int Y) {
  CloseAllMenus(false);
  CurrentPopupMenu = this;
  DoPopup();
  AddEmptyItem();
  const bool fromBar = dynamic_cast<TCustomMenuBarX*>(PopupComponent()) != nullptr;
  if (!fromBar) ClearTrackFlags();
  TPopupMenuXForm* f = FForm.get();
  f->ParentForm = nullptr;
  GetMenuSource(f->Item, f->MenuHandle);
  if (f->MenuHandle) f->Item = nullptr;
  f->MenuOwner = FMenuOwner;
  // When a menu bar dropped this menu, the bar's SystemFont overwrites this menu's setting, and it
  // stays overwritten afterwards.
  if (fromBar) FSystemFont = static_cast<TCustomMenuBarX*>(PopupComponent())->SystemFont;
  f->PopupMenu = this;
  // Marking the selection changed makes the first timer tick treat the preselected row as new,
  // showing its hint and opening its submenu.
  f->State |= fsSelChanged;
  f->SetBounds(X, Y, 0, 0);
  if (!f->ShowMenu()) {
    f->HideMenu();
    if (CurrentPopupMenu == this) CurrentPopupMenu = nullptr;
  }
}
