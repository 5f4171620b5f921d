// The entry list in the View menu's Large Icons, List and Details styles:
// every row lies below the column header (or the header is gone) and each
// icon is drawn whole on the screen. A screenshot of each style is written
// to screenshots/ for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// The pixels of a screen rectangle, row by row.
struct TPixels {
  int W = 0, H = 0;
  std::vector<COLORREF> P;
  COLORREF At(int X, int Y) const { return P[size_t(Y) * size_t(W) + size_t(X)]; }
};

TPixels Grab(HDC Source, int X, int Y, int W, int H) {
  TPixels out;
  out.W = W;
  out.H = H;
  HDC mem = CreateCompatibleDC(Source);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = W;
  bi.bmiHeader.biHeight = -H;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(Source, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, W, H, Source, X, Y, SRCCOPY);
  GdiFlush();
  const auto* p = static_cast<const uint32_t*>(bits);
  for (int i = 0; i < W * H; ++i) out.P.push_back(p[i] & 0xFFFFFF);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  return out;
}

// Image Index of List drawn on Background, as the list view draws it.
TPixels IconPicture(HIMAGELIST List, int Index, COLORREF Background) {
  int w = 0, h = 0;
  ImageList_GetIconSize(List, &w, &h);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  HBRUSH brush = CreateSolidBrush(Background);
  RECT r = {0, 0, w, h};
  FillRect(mem, &r, brush);
  DeleteObject(brush);
  ImageList_Draw(List, Index, mem, 0, 0, ILD_NORMAL);
  TPixels out = Grab(mem, 0, 0, w, h);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return out;
}

bool Near(COLORREF A, COLORREF B) {
  for (int s : {0, 8, 16})
    if (std::abs(int((A >> s) & 0xFF) - int((B >> s) & 0xFF)) > 8) return false;
  return true;
}

// Whether Icon appears whole inside Area.
bool Contains(const TPixels& Area, const TPixels& Icon) {
  for (int y = 0; y + Icon.H <= Area.H; ++y)
    for (int x = 0; x + Icon.W <= Area.W; ++x) {
      bool same = true;
      for (int iy = 0; iy < Icon.H && same; ++iy)
        for (int ix = 0; ix < Icon.W && same; ++ix) same = Near(Area.At(x + ix, y + iy), Icon.At(ix, iy));
      if (same) return true;
    }
  return false;
}

class ListViewsTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    FSavedStyle = ViewStyle;
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src && cd src && for n in a b c d e f; do seq 1 300 > $n.txt; "
                      "done && echo x > g.exe && echo y > h.bat && zip -q ../t.zip *"),
              0);
    Form->SetBounds(40, 40, 640, 420);
    Open(FDir + "\\t.zip");
    SetForegroundWindow(Form->Handle());
    Application->ProcessMessages();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      ViewStyle = FSavedStyle;
    }
    TMainFormFixture::TearDown();
  }
  uint8_t FSavedStyle = 3;
};

struct TStyle {
  int Index;  // of the View menu's style items
  const char* Name;
  int ImageList;
  bool Header;
};

// Rows below the header (when shown) and every icon in view drawn whole.
void CheckEntryList(TMainForm* F, const TStyle& S, const std::string& Shot) {
  HWND list = F->FileList->Handle();
  F->SetRowSelected(-1, false);
  RedrawWindow(F->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Application->ProcessMessages();
  SaveScreenshot(F, "entrylist-" + Shot);

  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const bool headerShown = header && IsWindowVisible(header);
  EXPECT_EQ(headerShown, S.Header);
  int headerBottom = 0;
  if (headerShown) {
    RECT h;
    GetWindowRect(header, &h);
    MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&h), 2);
    headerBottom = h.bottom;
  }
  // Nothing of the window lies over the list.
  RECT lr;
  GetWindowRect(list, &lr);
  for (POINT p : {POINT{lr.left + 8, lr.top + 8}, POINT{(lr.left + lr.right) / 2, lr.top + 8}}) {
    HWND at = WindowFromPoint(p);
    EXPECT_TRUE(at == list || at == header || IsChild(list, at)) << "a window over the list's top";
  }
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, S.ImageList, 0));
  ASSERT_NE(images, nullptr);
  const COLORREF background = COLORREF(SendMessageW(list, LVM_GETBKCOLOR, 0, 0));
  RECT client;
  GetClientRect(list, &client);
  HDC screen = GetDC(nullptr);
  int checked = 0;
  for (int row = 0; row < FileCount; ++row) {
    SCOPED_TRACE(row);
    RECT bounds = {};
    bounds.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), LPARAM(&bounds)));
    RECT icon = {};
    icon.left = LVIR_ICON;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), LPARAM(&icon)));
    if (icon.bottom > client.bottom || icon.right > client.right || icon.top < 0 || icon.left < 0) continue;
    EXPECT_GE(bounds.top, headerBottom);
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&item)));
    POINT at = {icon.left, icon.top};
    ClientToScreen(list, &at);
    const TPixels area = Grab(screen, at.x, at.y, icon.right - icon.left, icon.bottom - icon.top);
    EXPECT_TRUE(Contains(area, IconPicture(images, item.iImage, background)))
        << "icon at " << icon.left << "," << icon.top << " - " << icon.right << "," << icon.bottom << " image "
        << item.iImage;
    ++checked;
  }
  ReleaseDC(nullptr, screen);
  EXPECT_GT(checked, 0);
}

// Pixels of the list's client area that lie outside every row and differ
// from the background: what an earlier style left painted.
int StalePixels(TMainForm* F) {
  HWND list = F->FileList->Handle();
  UpdateWindow(list);
  Application->ProcessMessages();
  RECT client;
  GetClientRect(list, &client);
  std::vector<RECT> rows;
  for (int row = 0; row < FileCount; ++row) {
    RECT bounds = {};
    bounds.left = LVIR_BOUNDS;
    if (SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), LPARAM(&bounds))) rows.push_back(bounds);
  }
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  if (header && IsWindowVisible(header)) {
    RECT h;
    GetWindowRect(header, &h);
    MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&h), 2);
    rows.push_back(h);
  }
  const COLORREF background = COLORREF(SendMessageW(list, LVM_GETBKCOLOR, 0, 0));
  POINT at = {0, 0};
  ClientToScreen(list, &at);
  HDC screen = GetDC(nullptr);
  const TPixels area = Grab(screen, at.x, at.y, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  int stale = 0;
  for (int y = 0; y < area.H; ++y)
    for (int x = 0; x < area.W; ++x) {
      const POINT p = {x, y};
      bool inRow = false;
      for (const RECT& r : rows) inRow = inRow || PtInRect(&r, p);
      if (!inRow && !Near(area.At(x, y), background)) ++stale;
    }
  return stale;
}

const TStyle LargeIcons = {0, "largeicons", LVSIL_NORMAL, false}, List = {1, "list", LVSIL_SMALL, false},
             Details = {2, "details", LVSIL_SMALL, true};

// Each style chosen from the View menu after Details, as a user switches:
// nothing of the style before stays painted beside the rows.
TEST_F(ListViewsTest, RowsAndIconsAreDrawnWhole) {
  ASSERT_EQ(FileCount, 8);
  for (const TStyle& s : {LargeIcons, List, Details, LargeIcons}) {
    SCOPED_TRACE(s.Name);
    Form->StyleItems[s.Index]->Click();
    EXPECT_EQ(StalePixels(Form.get()), 0) << "left painted by the style before";
    CheckEntryList(Form.get(), s, s.Name);
  }
}

// A style chosen before an archive of many entries is opened, in the
// classic and the Explorer style, in a large window.
TEST_F(ListViewsTest, StyleChosenBeforeOpening) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p many/sub && cd many && for n in $(seq 1 60); do echo $n > f$n.txt; "
                    "done && echo s > sub/s.dat && zip -q -r ../many.zip ."),
            0);
  Form->SetBounds(0, 0, 1000, 720);
  for (bool explorer : {false, true}) {
    for (const TStyle& s : {LargeIcons, List}) {
      SCOPED_TRACE(std::string(s.Name) + (explorer ? " explorer" : " classic"));
      Form->CloseArchiveClick(nullptr);
      Form->SetExplorerStyle(explorer);
      Form->StyleItems[2]->Click();
      Form->StyleItems[s.Index]->Click();
      Open(FDir + "\\many.zip");
      Application->ProcessMessages();
      CheckEntryList(Form.get(), s, std::string(s.Name) + (explorer ? "-explorer" : "-classic"));
    }
  }
}

}  // namespace
