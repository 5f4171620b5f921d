// The main window's status lights and its entry list's columns, seen as a
// user sees them: the lights' pixels around an operation, and the columns a
// user dragged and widened coming back when the window starts again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/operation.h"
#include "framework/ui/registry.h"
#include "tests/app/mainform_fixture.h"

using namespace morvtest;

namespace {

// Pixels of colour C inside Led, as the status line shows them.
int LedPixels(TMainForm* F, TControl* Led, TColor C) {
  F->StatusLine->Update();
  const COLORREF want = COLORREF(ColorToRGB(C));
  HDC dc = GetDC(F->StatusLine->Handle());
  int n = 0;
  for (int y = Led->Top(); y < Led->Top() + Led->Height(); ++y)
    for (int x = Led->Left(); x < Led->Left() + Led->Width(); ++x) n += GetPixel(dc, x, y) == want;
  ReleaseDC(F->StatusLine->Handle(), dc);
  return n;
}

class StatusLightsTest : public TMainFormFixture {};

TEST_F(StatusLightsTest, GreenWhenReadyRedWhileAnOperationRuns) {
  auto* ready = dynamic_cast<TAdvLed*>(UiDriver::FindComponent(Form.get(), "LedOn"));
  auto* busy = dynamic_cast<TAdvLed*>(UiDriver::FindComponent(Form.get(), "LedOff"));
  ASSERT_TRUE(ready && busy);
  EXPECT_EQ(ready->Width(), TAdvLed::LedSize);
  EXPECT_EQ(ready->Parent(), Form->StatusLine);
  // Each light shows in one colour only: lit or dark, never both.
  auto expectLights = [&](bool Busy, const char* When) {
    EXPECT_EQ(LedPixels(Form.get(), ready, clLime) > 20, !Busy) << When;
    EXPECT_EQ(LedPixels(Form.get(), ready, clGreen) > 20, Busy) << When;
    EXPECT_EQ(LedPixels(Form.get(), busy, clRed) > 20, Busy) << When;
    EXPECT_EQ(LedPixels(Form.get(), busy, clMaroon) > 20, !Busy) << When;
  };
  expectLights(false, "before");
  {
    TOperationScope op(Form.get(), 10);
    EXPECT_TRUE(busy->LedOn());
    EXPECT_FALSE(ready->LedOn());
    expectLights(true, "during");
    const std::string dir = std::string(MORV_BINARY_DIR) + "/screenshots";
    RunPeer("mkdir -p '" + dir + "'");
    SaveWindowShot(Form->StatusLine->Handle(), LocalPath(dir + "/statusbar-busy.bmp"));
  }
  expectLights(false, "after");
  // Every switch is counted by the light itself.
  EXPECT_GE(busy->NumSwitch(), 2);
}

// The header's point for a mouse message: X inside item Item's rectangle
// (Where 0 = its left edge, 1 = its right edge), halfway down.
LPARAM HeaderPoint(HWND Header, int Item, double Where, int Shift = 0) {
  RECT r = {};
  SendMessageW(Header, HDM_GETITEMRECT, WPARAM(Item), LPARAM(&r));
  const int x = r.left + int((r.right - r.left) * Where) + Shift;
  return MAKELPARAM(x, (r.top + r.bottom) / 2);
}

// A press, moves and a release on the header, as a user's mouse gives them.
void DragOnHeader(HWND Header, LPARAM From, LPARAM To) {
  SendMessageW(Header, WM_MOUSEMOVE, 0, From);
  SendMessageW(Header, WM_LBUTTONDOWN, MK_LBUTTON, From);
  const int x0 = short(LOWORD(From)), x1 = short(LOWORD(To)), y = short(HIWORD(From));
  for (int i = 1; i <= 8; ++i)
    SendMessageW(Header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + (x1 - x0) * i / 8, y));
  SendMessageW(Header, WM_LBUTTONUP, 0, To);
  Application->ProcessMessages();
}

std::vector<int> ColumnOrder(TMainForm* F) {
  std::vector<int> order(6, -1);
  SendMessageW(F->FileList->Handle(), LVM_GETCOLUMNORDERARRAY, 6, LPARAM(order.data()));
  return order;
}

std::vector<int> ColumnWidths(TMainForm* F) {
  std::vector<int> widths;
  // The last column fills what the window leaves; the others are the user's.
  for (int i = 0; i < 5; ++i) widths.push_back(F->FileList->Columns()->Items(i)->Width());
  return widths;
}

class ListColumnsTest : public TMainFormFixture {
 protected:
  void Restart() {
    Form.reset();
    Application->ProcessMessages();
    Form.reset(new TMainForm(Application));
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    TMainFormFixture::TearDown();
    TRegistry().DeleteKey("\\Software\\MORV\\Columns");
  }
};

TEST_F(ListColumnsTest, DraggedOrderAndWidthsComeBackDamagedOnesAreIgnored) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo one > a.txt && echo two > b.txt && zip -q c.zip a.txt b.txt"), 0);
  Open(FDir + "\\c.zip");
  const std::vector<int> identity = {0, 1, 2, 3, 4, 5};
  const std::vector<int> defaults = ColumnWidths(Form.get());
  ASSERT_EQ(ColumnOrder(Form.get()), identity);
  const HWND header = HWND(SendMessageW(Form->FileList->Handle(), LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  // "Name" dragged over "Size"; "Modified" widened by its right divider.
  DragOnHeader(header, HeaderPoint(header, 0, 0.5), HeaderPoint(header, 2, 0.6));
  const std::vector<int> dragged = ColumnOrder(Form.get());
  EXPECT_NE(dragged, identity);
  EXPECT_EQ(dragged[0], 1);
  DragOnHeader(header, HeaderPoint(header, 1, 1.0, -1), HeaderPoint(header, 1, 1.0, 39));
  const std::vector<int> widened = ColumnWidths(Form.get());
  EXPECT_EQ(widened[1], defaults[1] + 40);

  Restart();
  EXPECT_EQ(ColumnOrder(Form.get()), dragged);
  EXPECT_EQ(ColumnWidths(Form.get()), widened);
  {
    TRegIniFile reg("Software\\MORV");
    std::string order;
    for (int i : dragged) order += (order.empty() ? "" : ",") + std::to_string(i);
    EXPECT_EQ(reg.ReadString("Columns", "Order", ""), order);
  }

  // A stored order that repeats a column, and widths that are not numbers,
  // leave the columns as a first start shows them.
  Form.reset();
  Application->ProcessMessages();
  {
    TRegIniFile reg("Software\\MORV");
    reg.WriteString("Columns", "Order", "0,0,1,2,3,4");
    reg.WriteString("Columns", "Sizes", "wide,90,,");
  }
  Form.reset(new TMainForm(Application));
  Form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(ColumnOrder(Form.get()), identity);
  EXPECT_EQ(ColumnWidths(Form.get()), defaults);
}

}  // namespace
