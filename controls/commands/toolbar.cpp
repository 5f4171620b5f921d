/*
 * Lays out a toolbar's child controls in a kept order and lets a floating toolbar be resized only
 * to sizes that snap to a wrapping of its items; separators draw etched lines and start a drag of
 * their toolbar. ControlListChange maintains FOrder, Items turns the visible children into item
 * records, and OrderControls hands them to OrderToolbarItems and, when allowed, moves the children
 * to the returned places. A floating resize must run BeginFloatResize, then FloatResizeStep for
 * each drag step, then EndFloatResize, which shares FSizes, FStartRect and FNewFloatRightX between
 * them. FFloatRightX, the wrap width, is also saved and restored as position data.
 */
#include "controls/commands/toolbar.h"

#include <algorithm>

TCustomToolbarX::TCustomToolbarX(TComponent* AOwner) : TCustomToolWindowX(AOwner) {}

void TCustomToolbarX::SetFloatRightX(int Value) {
  FFloatRightX = Value;
  if (!Docked()) ArrangeControls();
}

void TCustomToolbarX::ControlListChange(TControl* C, bool Inserting) {
  TCustomToolWindowX::ControlListChange(C, Inserting);
  // Erasing before appending keeps each control in FOrder only once, so a control inserted again
  // moves to the end.
  FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), C), FOrder.end());
  if (Inserting) FOrder.push_back(C);
}

void TCustomToolbarX::InitChildOrder() {
  // A toolbar on a vertical dock is ordered by Top, any other by Left; the stable sort keeps the
  // current order among equal coordinates.
  const bool Vertical = DockedTo() && DockedTo()->Vertical();
  std::stable_sort(FOrder.begin(), FOrder.end(), [Vertical](TControl* A, TControl* B) {
    return Vertical ? A->Top() < B->Top() : A->Left() < B->Left();
  });
}

std::vector<TToolbarItem> TCustomToolbarX::Items(std::vector<TControl*>& Controls) {
  std::vector<TToolbarItem> Out;
  for (TControl* C : FOrder) {
    if (!C->Visible()) continue;
    TToolbarItem It;
    if (auto* S = dynamic_cast<TToolbarSepX*>(C)) {
      It.Separator = true;
      It.Blank = S->Blank();
      It.SizeHorz = S->SizeHorz();
      It.SizeVert = S->SizeVert();
    }
    It.Width = C->Width();
    It.Height = C->Height();
    It.Left = C->Left();
    It.Top = C->Top();
    Controls.push_back(C);
    Out.push_back(It);
  }
  return Out;
}

static TLayoutOrientation OrientationOf(TDockType T) {
  return T == dtNotDocked ? loFloating : (T == dtLeftRight ? loVertical : loHorizontal);
}

int TCustomToolbarX::DockedThickness(TDockType Type) {
  std::vector<TControl*> C;
  return ToolbarThickness(Items(C), OrientationOf(Type));
}

SIZE TCustomToolbarX::OrderControls(bool CanMoveControls, TDockType Type, TDockX* DockingTo) {
  std::vector<TControl*> C;
  std::vector<TToolbarItem> It = Items(C);
  TLayoutOrientation O = OrientationOf(Type);
  int B = ToolbarThickness(It, O);
  // When laying out on the dock it already sits on, the thickness is at least the row's current
  // size, so the toolbar fills its row.
  int Row = (DockingTo && DockingTo == DockedTo()) ? std::max(GetRowSize(), B) : B;
  TToolbarLayout L = OrderToolbarItems(It, O, FFloatRightX, Row, CanMoveControls);
  if (CanMoveControls) {
    // Only a real layout updates FLines; a measuring call leaves the controls and the separator
    // lines as they were.
    FLines = L.Lines;
    for (size_t I = 0; I < C.size(); ++I) C[I]->SetBounds(It[I].Left, It[I].Top, It[I].Width, It[I].Height);
    Invalidate();
  }
  return {L.Width, L.Height};
}

// A missing value reads as 0, which FloatResizeStep also uses for the unwrapped layout.
void TCustomToolbarX::ReadPositionData(const TPositionReadInt& Read) { FFloatRightX = Read("FloatRightX", 0); }
void TCustomToolbarX::WritePositionData(const TPositionWriteInt& Write) { Write("FloatRightX", FFloatRightX); }

bool TCustomToolbarX::ChildControlTransparent(TControl* C) { return dynamic_cast<TToolbarSepX*>(C) != nullptr; }

void TCustomToolbarX::Paint() {
  TCustomToolWindowX::Paint();
  if (Docked()) return;
  HDC DC = Canvas()->Handle();
  int W = ClientWidth();
  for (const TSeparatorLine& L : FLines) {
    if (L.Blank) continue;
    // For a line at Y=30 in a client 100 wide, the shadow fills row 26 and the highlight row 27,
    // both from x=1 to x=98.
    RECT S{1, L.Y - 4, W - 1, L.Y - 3}, H{1, L.Y - 3, W - 1, L.Y - 2};
    FillRect(DC, &S, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(DC, &H, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  }
}

std::vector<TFloatSize> TCustomToolbarX::FloatSizes(bool SizingHeight) {
  std::vector<TControl*> C;
  // Adding the floating frame makes the offered sizes whole window sizes, comparable with the
  // window rectangle being dragged.
  SIZE Frame = AddNonClientSize({0, 0}, dtNotDocked);
  return FloatSizeList(Items(C), Frame.cx, Frame.cy, SizingHeight);
}

void TCustomToolbarX::BeginFloatResize(UINT HitTest) {
  FSizeEdge = HitTest;
  FSavedFloatRightX = FFloatRightX;
  FNewFloatRightX = FFloatRightX;
  const bool SizingHeight = HitTest == HTTOP || HitTest == HTBOTTOM;
  FSizes = FloatSizes(SizingHeight);
  RECT R;
  GetWindowRect(Handle(), &R);
  FStartRect = R;
  FLastSize = SizingHeight ? R.bottom - R.top : R.right - R.left;
  FLastGrowing = false;
  FMoved = false;
}

void TCustomToolbarX::FloatResizeStep(UINT HitTest, TRect& R) {
  const bool SizingHeight = HitTest == HTTOP || HitTest == HTBOTTOM;
  std::vector<int> Dim;
  for (const TFloatSize& S : FSizes) Dim.push_back(SizingHeight ? S.Height : S.Width);
  const int Current = SizingHeight ? FStartRect.bottom - FStartRect.top : FStartRect.right - FStartRect.left;
  int Proposed = SizingHeight ? R.bottom - R.top : R.right - R.left;
  bool Growing = Proposed > FLastSize;
  // The snap starts afresh before the first change of the rectangle and whenever the drag turns
  // from shrinking to growing or back.
  bool Reset = !FMoved || Growing != FLastGrowing;
  int Pick = SnapFloatSize(Dim, Current, Proposed, Reset, FloatDeadZone(Dim, Current));
  FLastGrowing = Growing;
  // The first entry whose sized dimension equals the snapped value supplies both width and height.
  size_t Index = static_cast<size_t>(std::find(Dim.begin(), Dim.end(), Pick) - Dim.begin());
  TFloatSize S = FSizes[Index];
  TRect Out = FStartRect;
  // The sized edge moves and the opposite one stays; the other dimension
  // (a toolbar wrapped into more lines grows downward) follows from the top-left.
  Out.right = Out.left + S.Width;
  Out.bottom = Out.top + S.Height;
  // With a start rectangle from left 100 to right 300 and a snapped width of 150, a left-edge drag
  // gives left 150 and keeps right at 300.
  if (HitTest == HTLEFT) {
    Out.left = FStartRect.right - S.Width;
    Out.right = FStartRect.right;
  } else if (HitTest == HTTOP) {
    Out.top = FStartRect.bottom - S.Height;
    Out.bottom = FStartRect.bottom;
  }
  // Which entry is the unwrapped one: the widest.
  int Widest = 0;
  for (const TFloatSize& F : FSizes) Widest = std::max(Widest, F.Width);
  // Any other entry stores its client width as the wrap limit: a 150-wide window with a frame
  // width of 3 gives 144.
  FNewFloatRightX = S.Width == Widest ? 0 : S.Width - 2 * FloatFrameWidth();
  FMoved = FMoved || Out.left != FStartRect.left || Out.top != FStartRect.top || Out.right != FStartRect.right ||
           Out.bottom != FStartRect.bottom;
  FLastSize = SizingHeight ? Out.bottom - Out.top : Out.right - Out.left;
  R = Out;
}

void TCustomToolbarX::EndFloatResize(bool Accepted) {
  // When declined, FFloatRightX is left as it was, so the layout does not change; FSizes is
  // emptied either way.
  if (Accepted) {
    FFloatRightX = FNewFloatRightX;
    ArrangeControls();
  }
  FSizes.clear();
}

TToolbarSepX::TToolbarSepX(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 6;
  FHeight = 6;
  // The press starts the toolbar's drag loop, which takes the capture.
  FControlStyle &= ~csCaptureMouse;
}

void TToolbarSepX::SetParent(TWinControl* AParent) {
  // A null parent is let through so the separator can be removed from its toolbar.
  if (AParent && !dynamic_cast<TCustomToolbarX*>(AParent))
    throw EInvalidOperation("TToolbarSepX can only be placed on a TToolbarX");
  TGraphicControl::SetParent(AParent);
}

void TToolbarSepX::SetBlank(bool Value) {
  FBlank = Value;
  Invalidate();
}

void TToolbarSepX::SetSizeHorz(int Value) {
  FSizeHorz = Value;
  // Separator sizes are copied into the layout items, so the toolbar lays itself out again.
  if (auto* T = dynamic_cast<TCustomToolbarX*>(Parent())) T->ArrangeControls();
}

void TToolbarSepX::SetSizeVert(int Value) {
  FSizeVert = Value;
  if (auto* T = dynamic_cast<TCustomToolbarX*>(Parent())) T->ArrangeControls();
}

void TToolbarSepX::Paint() {
  if (FBlank) return;
  auto* T = dynamic_cast<TCustomToolbarX*>(Parent());
  HDC DC = Canvas()->Handle();
  bool Vert = T && T->DockedTo() && T->DockedTo()->Vertical();
  if (Vert) {
    // On a vertical dock the line runs across: with a height of 6 the shadow is row 2 and the
    // highlight row 3.
    RECT S{0, FHeight / 2 - 1, FWidth, FHeight / 2}, H{0, FHeight / 2, FWidth, FHeight / 2 + 1};
    FillRect(DC, &S, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(DC, &H, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  } else {
    RECT S{FWidth / 2 - 1, 0, FWidth / 2, FHeight}, H{FWidth / 2, 0, FWidth / 2 + 1, FHeight};
    FillRect(DC, &S, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(DC, &H, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  }
}

void TToolbarSepX::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  // A press on a separator drags the toolbar.
  auto* T = dynamic_cast<TCustomToolbarX*>(Parent());
  // Only a single left-button press starts a drag.
  if (!T || Button != mbLeft || (Shift & ssDouble)) return;
  if (T->DockedTo() && !T->DockedTo()->AllowDrag()) return;
  RECT W;
  GetWindowRect(T->Handle(), &W);
  // The press is moved from separator to toolbar client coordinates and then to the screen, so
  // BeginMoving gets its offset from the toolbar window's top-left corner.
  POINT P{FLeft + X, FTop + Y};
  ::ClientToScreen(T->Handle(), &P);
  T->BeginMoving(P.x - W.left, P.y - W.top);
}
