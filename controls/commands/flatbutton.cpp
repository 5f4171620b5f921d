/*
 * Draws a push button flat and raises a 3-D border only while the cursor is over it. CreateParams
 * turns the native button into an owner-drawn one and remembers whether it started as the default
 * button. Dispatch sends the owner-draw notification to DrawItem and keeps the default flag
 * current from BM_SETSTYLE. The mouse, enabled-state and font handlers only schedule repaints.
 * FDrawnHot records what the last paint showed, so a repaint is requested only when the hot state
 * really changes.
 */
#include "controls/commands/flatbutton.h"

#include "framework/ui/winapi.h"

TFlatButton::TFlatButton(TComponent* AOwner) : TButton(AOwner) {
  // Seeds the size that CN_MEASUREITEM reports.
  FWidth = 75;
  FHeight = 23;
}

void TFlatButton::CreateParams(TCreateParams& Params) {
  TButton::CreateParams(Params);
  // Made default before its window existed, the button learns it only from
  // the style it is created with.
  FIsDefault = (Params.Style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  // An owner-drawn button gets no native painting, so every look below comes from DrawItem.
  Params.Style = (Params.Style & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW;
}

void TFlatButton::MouseEnter() {
  TButton::MouseEnter();
  // FDrawnHot comes from the last paint, so a repeated enter notice while the button already looks
  // hot costs no repaint.
  if (!FDrawnHot) Invalidate();
}

void TFlatButton::MouseLeave() {
  TButton::MouseLeave();
  if (FDrawnHot) Invalidate();
}

void TFlatButton::EnabledChanged() {
  TButton::EnabledChanged();
  Invalidate();
}

void TFlatButton::FontChanged() {
  TButton::FontChanged();
  Invalidate();
}

void TFlatButton::DrawItem(const DRAWITEMSTRUCT& DI) {
  HDC DC = DI.hDC;
  RECT R = DI.rcItem;
  POINT P;
  // Hot is worked out from the cursor's screen position at paint time, not from the enter and
  // leave notices, so any repaint shows the true hover state.
  GetCursorPos(&P);
  RECT Screen;
  GetWindowRect(FHandle, &Screen);
  const bool Hot = PtInRect(&Screen, P) != FALSE;
  const bool Focused = (DI.itemState & ODS_FOCUS) != 0;
  const bool Pressed = (DI.itemState & ODS_SELECTED) != 0;
  // MouseEnter and MouseLeave compare against this to decide whether a repaint is needed.
  FDrawnHot = Hot;
  // Pts must hold at least one point. GDI's LineTo leaves out the end pixel, which is why the
  // bottom edge ends at L - 1: that way column L is still drawn.
  auto Line = [DC](int Colour, std::initializer_list<POINT> Pts) {
    HPEN Pen = CreatePen(PS_SOLID, 1, GetSysColor(Colour));
    HGDIOBJ Old = SelectObject(DC, Pen);
    auto It = Pts.begin();
    MoveToEx(DC, It->x, It->y, nullptr);
    for (++It; It != Pts.end(); ++It) LineTo(DC, It->x, It->y);
    SelectObject(DC, Old);
    DeleteObject(Pen);
  };
  HBRUSH Face = GetSysColorBrush(COLOR_BTNFACE);
  // The black frame takes the outer pixel ring, and the face and bevel are drawn inside the
  // 1-pixel-smaller rectangle.
  if (FIsDefault || Focused) {
    FrameRect(DC, &R, GetSysColorBrush(COLOR_WINDOWTEXT));
    InflateRect(&R, -1, -1);
  }
  FillRect(DC, &R, Face);
  const int L = R.left, T = R.top, Rt = R.right, B = R.bottom;
  if (Hot) {
    // Hot bevel: a dark outer right and bottom edge, light top and left, and an inner shadow one
    // pixel in, which gives two pixels of depth on the lower right.
    Line(COLOR_WINDOWTEXT, {{Rt - 1, T}, {Rt - 1, B - 1}, {L - 1, B - 1}});
    Line(COLOR_BTNHIGHLIGHT, {{L, B - 2}, {L, T}, {Rt - 1, T}});
    Line(COLOR_BTNSHADOW, {{Rt - 2, T + 1}, {Rt - 2, B - 2}, {L, B - 2}});
  } else {
    Line(COLOR_BTNHIGHLIGHT, {{L, B - 2}, {L, T}, {Rt - 1, T}});
    Line(COLOR_BTNSHADOW, {{Rt - 1, T}, {Rt - 1, B - 1}, {L - 1, B - 1}});
  }
  // Pressed repaints the face over whichever bevel was drawn and swaps the colours, so light falls
  // on the lower right and the button looks sunk.
  if (Pressed) {
    FillRect(DC, &R, Face);
    Line(COLOR_BTNSHADOW, {{L, B - 2}, {L, T}, {Rt - 1, T}});
    Line(COLOR_BTNHIGHLIGHT, {{Rt - 1, T}, {Rt - 1, B - 1}, {L - 1, B - 1}});
  }
  // The dotted focus rectangle is drawn 3 pixels inside the bevel, and only when the button is
  // both default and focused.
  if (FIsDefault && Focused) {
    InflateRect(&R, -3, -3);
    DrawFocusRect(DC, &R);
  }
  // Moves the caption with the sunken face.
  if (Pressed) OffsetRect(&R, 1, 1);
  std::string C = Caption();
  const std::wstring W = Widen(C);
  HGDIOBJ OldFont = SelectObject(DC, FFont.Handle());
  SetBkMode(DC, TRANSPARENT);
  // Disabled text is embossed: a light copy at +1,+1 first, then the shadow-coloured text at the
  // normal place on top of it.
  if (!FEnabled && (DI.itemState & ODS_DISABLED)) {
    RECT H = R;
    OffsetRect(&H, 1, 1);
    SetTextColor(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(DC, W.c_str(), -1, &H, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(DC, GetSysColor(COLOR_BTNSHADOW));
  } else {
    SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
  }
  DrawTextW(DC, W.c_str(), -1, &R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(DC, OldFont);
}

void TFlatButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_DRAWITEM:
      // Result TRUE tells the parent the item was drawn.
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam));
      Message.Result = TRUE;
      return;
    case CN_MEASUREITEM: {
      auto* M = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
      M->itemWidth = static_cast<UINT>(FWidth);
      M->itemHeight = static_cast<UINT>(FHeight);
      Message.Result = TRUE;
      return;
    }
    case BM_SETSTYLE: {
      // The dialog makes the button default or not through its style: keep
      // the flag and stay owner-drawn.
      bool Def = (Message.WParam & BS_DEFPUSHBUTTON) != 0 || (Message.WParam & 0xF) == BS_DEFPUSHBUTTON;
      if (Def != FIsDefault) {
        FIsDefault = Def;
        Invalidate();
      }
      // Returning here keeps TButton::Dispatch from seeing the style change.
      Message.Result = 0;
      return;
    }
    // A fast second click becomes a plain button-down, so each click of a quick pair presses the
    // button.
    case WM_LBUTTONDBLCLK:
      Message.Msg = WM_LBUTTONDOWN;
      break;
    default:
      break;
  }
  TButton::Dispatch(Message);
}
