/*
 * Paints and keeps state for two kinds of menu item: a single push button, and a grid of picture
 * cells cut from one bitmap. Each Draw first fills the row in the menu colour through FillRow and
 * then draws on top of it. Pressing a button or choosing a cell releases the item's group
 * siblings, as radio items do, and then calls RefreshMenuControls. CellAt and CellRect use the
 * same 2-pixel left and 1-pixel top inset and the same cell size, so hit-testing and drawing
 * agree.
 */
#include "controls/commands/mxbuttons.h"

#include "controls/commands/mxutils.h"

namespace {
// The row in the menu colour; returns its rectangle.
TRect FillRow(T_MX_DrawInfo& I) {
  TRect row = I.Rect->GetItemRect();
  I.Canvas->Brush()->SetStyle(bsSolid);
  I.Canvas->Brush()->SetColor(I.Options->Colors()->Menu);
  I.Canvas->FillRect(row);
  return row;
}
}  // namespace

void T_MX_ButtonOptions::SetDown(bool Value) {
  // Only pressing releases siblings. Letting go is ignored unless AllowAllUp is set, so a group
  // without it keeps one button down.
  if (Value) FItem->ReleaseGroupSiblings();
  if (AllowAllUp || Value) FDown = Value;
  RefreshMenuControls();
}

void T_MX_ButtonOptions::Draw(T_MX_DrawInfo& I) {
  TCanvas* C = I.Canvas;
  T_MX_Colors& col = *I.Options->Colors();
  const TRect row = FillRow(I);
  TRect face = row;
  // The face sits 2 pixels in from each side and 1 from the top, and 3 pixels up from the bottom.
  InflateRect(&face, -2, -1);
  face.bottom -= 2;
  const bool selected = I.State & rsSelected;
  // Sunken and dithered while the mouse holds the selected button down, or while it is down and
  // not hovered. A hovered button that is down shows a plain sunken edge, and a hovered button
  // that is up shows a raised one.
  if ((selected && I.LeftButtonDown) || (FDown && !selected)) {
    FillDitheredRect(C, face);
    DrawEdge(C->Handle(), &face, EDGE_SUNKEN, BF_RECT);
  } else if (selected) {
    DrawEdge(C->Handle(), &face, FDown ? EDGE_SUNKEN : BDR_RAISEDINNER, BF_RECT);
  }
  if (BorderFrame) {
    TRect f = face;
    InflateRect(&f, -5, -3);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(f);
  }
  C->Font()->SetColor(col.MenuText);
  C->Brush()->SetStyle(bsClear);
  C->DrawText(FItem->Caption(), face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void T_MX_ButtonArrayOptions::SetItemIndex(int Value) {
  if (Value != -1) FItem->ReleaseGroupSiblings();
  // HotIndex receives the index being replaced.
  HotIndex = FItemIndex;
  FItemIndex = Value;
  RefreshMenuControls();
}

int T_MX_ButtonArrayOptions::CellAt(const TRect& R, int X, int Y) const {
  // Example: a 96x32 bitmap with 3 columns and 2 rows gives 32x16 cells. A point 40,20 past the
  // inset is cell 1*3+1 = 4, which becomes -1 when Count is 4.
  if (FBitmap.Empty() || Columns <= 0 || Rows <= 0) return -1;
  const int cw = FBitmap.Width() / Columns, ch = FBitmap.Height() / Rows;
  if (cw <= 0 || ch <= 0) return -1;
  const int x = X - (R.left + 2), y = Y - (R.top + 1);
  if (x < 0 || y < 0 || x >= cw * Columns || y >= ch * Rows) return -1;
  const int cell = (y / ch) * Columns + x / cw;
  return cell < CellCount() ? cell : -1;
}

TRect T_MX_ButtonArrayOptions::CellRect(const TRect& R, int Index) const {
  // Columns and Rows must be positive. Draw checks this before calling it.
  const int cw = FBitmap.Width() / Columns, ch = FBitmap.Height() / Rows;
  return Bounds(R.left + 2 + (Index % Columns) * cw, R.top + 1 + (Index / Columns) * ch, cw, ch);
}

void T_MX_ButtonArrayOptions::Draw(T_MX_DrawInfo& I) {
  TCanvas* C = I.Canvas;
  const TRect row = FillRow(I);
  if (FBitmap.Empty() || Columns <= 0 || Rows <= 0) return;
  // The bitmap's top-left pixel colour is drawn as transparent.
  DrawBitmapTransparent(C, row.left + 2, row.top + 1, FBitmap.Handle(), ColorToRGB(FBitmap.Canvas()->Pixels(0, 0)));
  auto cellRect = [&](int i) { return CellRect(row, i); };
  if (FItemIndex >= 0) {
    TRect r = cellRect(FItemIndex);
    DrawEdge(C->Handle(), &r, BDR_SUNKENOUTER, BF_RECT);
  }
  // The cell under the mouse is found only while the row is selected. Drawing it also records it
  // in HotIndex.
  const int hot = (I.State & rsSelected) ? CellAt(row, I.Mouse.x, I.Mouse.y) : -1;
  if (hot >= 0) {
    TRect r = cellRect(hot);
    DrawEdge(C->Handle(), &r, I.LeftButtonDown ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_RECT);
    HotIndex = hot;
  }
}
