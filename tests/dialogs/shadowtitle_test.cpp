// The about box's title is a shadow label: its caption in the font colour
// over a copy in the shadow colour, moved down and right.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "dialogs/aboutform.h"
#include "framework/ui/menus.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

struct TInk {
  int Count = 0, Right = INT_MIN, Bottom = INT_MIN;
  void Add(int X, int Y) {
    ++Count;
    Right = std::max(Right, X);
    Bottom = std::max(Bottom, Y);
  }
};

class ShadowTitleTest : public TMainFormFixture {};

TEST_F(ShadowTitleTest, AboutBoxTitleIsDrawnOverItsShadow) {
  bool seen = false;
  UiDriver::TModalAnswerer answer;
  answer.Then([&](HWND, TCustomForm* F) {
    auto* a = dynamic_cast<TAboutForm*>(F);
    if (!a) return false;
    seen = true;
    TShadowLabel* title = a->ProductLabel;
    EXPECT_EQ(title->Caption(), "Quillon 2000");
    EXPECT_EQ(UiDriver::FindComponent(a, "ProductLabel"), title);
    a->Update();
    const COLORREF text = COLORREF(ColorToRGB(title->Font()->Color()));
    const COLORREF shadow = COLORREF(ColorToRGB(title->ShadowColor()));
    EXPECT_NE(text, shadow);
    TInk ink, shade;
    HDC dc = GetDC(a->Handle());
    for (int y = title->Top(); y < title->Top() + title->Height(); ++y)
      for (int x = title->Left(); x < title->Left() + title->Width(); ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (c == text) ink.Add(x, y);
        if (c == shadow) shade.Add(x, y);
      }
    ReleaseDC(a->Handle(), dc);
    SaveScreenshot(a, "about-title");
    // Both copies show, the shadow reaching past the text's right and
    // bottom edges by its offset.
    EXPECT_GT(ink.Count, 40);
    EXPECT_GT(shade.Count, 20);
    EXPECT_EQ(shade.Right - ink.Right, title->ShadowSize());
    EXPECT_EQ(shade.Bottom - ink.Bottom, title->ShadowSize());
    a->Close();
    return true;
  });
  UiDriver::Find<TMenuItem>(Form.get(), "About1")->Click();
  Application->ProcessMessages();
  EXPECT_TRUE(seen);
}

}  // namespace
