/*
 * Tests the view helper routines: integer min and max, rectangle width and height, string
 * replacement, word counting and extraction over a delimiter set, banded gradient fills,
 * ellipsizing text to a pixel width, and the screen's cursor table. The gradient and ellipsis
 * tests draw into an off-screen bitmap, so that pixel colours and text widths can be read back.
 * The cursor test uses the ViewsTest fixture. It compares the screen's cursors with those loaded
 * from the running module's own resources.
 */
#include "controls/views/viewutils.h"

#include <gtest/gtest.h>

#include "views_fixture.h"

TEST(ViewUtils, IntegerAndRectangleRoutines) {
  EXPECT_EQ(IntMax(-3, 2), 2);
  EXPECT_EQ(IntMin(-3, 2), -3);
  // Left, top, right, bottom: the width is 35 - 10 = 25 and the height is 27 - 20 = 7.
  TRect r = Rect(10, 20, 35, 27);
  EXPECT_EQ(RectWidth(r), 25);
  EXPECT_EQ(RectHeight(r), 7);
}

TEST(ViewUtils, ReplaceAllDoesNotRescanInsertedText) {
  // Each "a" becomes "aa" exactly once, so the inserted text is never searched again and the loop
  // ends.
  EXPECT_EQ(ReplaceAllStr("banana", "a", "aa"), "baanaanaa");
  // The match at 0 is replaced and the scan resumes after it at index 2. The lone last "a" stays,
  // giving "a" + "a".
  EXPECT_EQ(ReplaceAllStr("aaa", "aa", "a"), "aa");
  // An empty pattern leaves the text unchanged instead of matching everywhere.
  EXPECT_EQ(ReplaceAllStr("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAllStr("", "a", "b"), "");
}

TEST(ViewUtils, WordRoutines) {
  const std::string delims = " ,()";
  // Runs of delimiters separate words, so the brackets and the ", " leave only Alice and Bob.
  EXPECT_EQ(CountWords("(Alice, Bob)", delims), 2);
  EXPECT_EQ(ExtractNthWord(2, "(Alice, Bob)", delims), "Bob");
  // Leading, trailing and doubled delimiters produce no empty words.
  EXPECT_EQ(ExtractNthWord(1, ",,one,,", ","), "one");
  // Word indices start at 1; 0 or a number past the last word gives an empty string.
  EXPECT_EQ(ExtractNthWord(3, "a b", " "), "");
  EXPECT_EQ(ExtractNthWord(0, "a b", " "), "");
  EXPECT_EQ(CountWords("   ", " "), 0);
}

TEST(ViewUtils, GradientUsesOneBandPerPixelWhenNarrow) {
  TBitmap bmp;
  bmp.SetSize(10, 4);
  // The bands run along x here, and 64 requested colours exceed the 10 pixels, so there is one
  // band per pixel.
  GradientFillRect(bmp.Canvas(), Rect(0, 0, 10, 4), clBlack, RGB(90, 0, 0), 2, 64);
  // 10 bands of 1 pixel from black to red 90: red = MulDiv(i, 90, 9).
  for (int x = 0; x < 10; ++x) EXPECT_EQ(bmp.Canvas()->Pixels(x, 1), RGB(x * 10, 0, 0)) << x;
}

TEST(ViewUtils, GradientRemainderAndDirections) {
  TBitmap bmp;
  bmp.SetSize(4, 7);
  // Height 7 in 2 bands of 3 pixels, the last pixel takes the end colour.
  GradientFillRect(bmp.Canvas(), Rect(0, 0, 4, 7), clRed, clBlue, 0, 2);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 0), static_cast<TColor>(clRed));
  // Row 3 is the first row of the second band, 7 / 2 = 3 rows per band.
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 3), static_cast<TColor>(clBlue));
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 6), static_cast<TColor>(clBlue));
  // Bottom to top runs from the end colour; the remainder takes the begin colour.
  GradientFillRect(bmp.Canvas(), Rect(0, 0, 4, 7), clRed, clBlue, 1, 2);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 0), static_cast<TColor>(clBlue));
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 6), static_cast<TColor>(clRed));
  // Fewer than two colours fill with the begin colour alone.
  GradientFillRect(bmp.Canvas(), Rect(0, 0, 4, 7), clLime, clBlue, 0, 1);
  // The far corner shows that the whole rectangle gets the single colour.
  EXPECT_EQ(bmp.Canvas()->Pixels(3, 6), static_cast<TColor>(clLime));
}

TEST(ViewUtils, EllipsizeText) {
  TBitmap bmp;
  bmp.SetSize(8, 8);
  TCanvas* c = bmp.Canvas();
  EXPECT_EQ(EllipsizeText("Short", c, 1000), "Short");
  // The budget allows the prefix "A rather" plus the ellipsis, so the result must be a cut prefix
  // ending in "...".
  std::string s = EllipsizeText("A rather long file name.txt", c, c->TextWidth("A rather") + c->TextWidth("..."));
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s.substr(s.size() - 3), "...");
  EXPECT_LE(c->TextWidth(s), c->TextWidth("A rather") + c->TextWidth("..."));
  // A limit too narrow for any character still returns the bare ellipsis, even though it is wider
  // than 1 pixel.
  EXPECT_EQ(EllipsizeText("Wide text", c, 1), "...");
}

TEST_F(ViewsTest, CursorsAndActiveWindow) {
  // The two custom cursors must differ from the arrow and from each other.
  EXPECT_NE(Screen->Cursors(crHandCursor), Screen->Cursors(crArrow));
  EXPECT_NE(Screen->Cursors(crDragCursor), Screen->Cursors(crArrow));
  EXPECT_NE(Screen->Cursors(crHandCursor), Screen->Cursors(crDragCursor));
  // Both are the program's named cursor resources, with their hot spots.
  const struct {
    TCursor Id;
    const char* Resource;
    DWORD HotX, HotY;
  } cursors[] = {{crHandCursor, "MV_HANDCUR", 6, 0}, {crDragCursor, "MV_DRAGCUR", 0, 0}};
  for (const auto& c : cursors) {
    SCOPED_TRACE(c.Resource);
    // A null module handle means the executable's own resources. LoadCursor returns the shared
    // handle, so it can equal the one in the screen's table.
    HCURSOR res = LoadCursorA(GetModuleHandleA(nullptr), c.Resource);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(Screen->Cursors(c.Id), res);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(res, &info));
    // fIcon false marks the resource as a cursor, whose hot spot fields are meaningful.
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, c.HotX);
    EXPECT_EQ(info.yHotspot, c.HotY);
    // GetIconInfo creates copies of the mask and colour bitmaps, which the caller must delete.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  }
  TForm* f = MakeForm();
  f->Show();
  SetActiveWindow(f->Handle());
  Application->ProcessMessages();
  // The window manager may refuse activation, so the check runs only when the form really became
  // active.
  if (GetActiveWindow() == f->Handle()) {
    EXPECT_TRUE(ActiveWindowInThread());
  }
}
