// Every dialog as its command opens it: no caption text cut off, no
// minimise or maximise box on a dialog, and placed over the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "controls/commands/linkedit.h"
#include "controls/views/placement.h"
#include "dialogs/addform.h"
#include "dialogs/asciview.h"
#include "dialogs/checkoutform.h"
#include "dialogs/configform.h"
#include "dialogs/spanform.h"
#include "dialogs/viewform.h"
#include "framework/ui/registry.h"
#include "framework/ui/stdctrls.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

namespace morvtest {
namespace {

// Each '&' that has a character after it is dropped and that character is kept, so "&&" turns into
// a literal "&" and "A&&B" gives "A&B"; a trailing '&' is kept as it is.
std::string WithoutAccel(const std::string& S) {
  std::string out;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '&' && i + 1 < S.size()) ++i;
    out += S[i];
  }
  return out;
}

// The size Text takes in Font as drawn on Window's screen: the larger of
// what DrawText reserves for it and the pixels it really covers, which under
// Wine can run a few pixels past the reserved width. Width 0 is one line.
SIZE TextSize(HWND Window, HFONT Font, const std::string& Text, int Width) {
  HDC screen = GetDC(Window);
  HDC dc = CreateCompatibleDC(screen);
  // A wrapped text gets its wrap width plus 64 px of canvas to catch overhang past the width. A
  // single line gets a 2000 px wide canvas, and its reserved width comes from DT_CALCRECT, so it
  // is not limited by the canvas.
  const int w = Width ? Width + 64 : 2000, h = 400;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so row y starts at px[y * w], as the scan below
  // assumes.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  HGDIOBJ oldFont = SelectObject(dc, Font);
  // The canvas starts all white, so any pixel that is not white afterwards was drawn by the text.
  PatBlt(dc, 0, 0, w, h, WHITENESS);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  const std::wstring text = Widen(Text);
  const UINT flags = DT_NOPREFIX | DT_EXPANDTABS | (Width ? DT_WORDBREAK : DT_SINGLELINE);
  RECT calc{0, 0, Width, 0};
  // With DT_CALCRECT, DrawTextW only measures and widens or deepens calc. Nothing is drawn until
  // the next call.
  DrawTextW(dc, text.c_str(), int(text.size()), &calc, flags | DT_CALCRECT);
  RECT r{0, 0, Width ? Width : w, h};
  DrawTextW(dc, text.c_str(), int(text.size()), &r, flags);
  // GDI may batch the drawing; it has to be flushed before the DIB bits are read.
  GdiFlush();
  int right = 0, bottom = 0;
  const auto* px = static_cast<const uint32_t*>(bits);
  // The rightmost and lowest non-white pixels give the covered extent. The index gets +1, so ink
  // in column 99 means a width of 100.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((px[y * w + x] & 0xFFFFFF) != 0xFFFFFF) {
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(Window, screen);
  return SIZE{std::max<LONG>(calc.right, right), std::max<LONG>(calc.bottom, bottom)};
}

// The labels, check boxes, radio buttons and group captions of Form whose
// text does not fit the control or runs past its parent's client area.
std::vector<std::string> ClippedTexts(TCustomForm* Form) {
  std::vector<std::string> out;
  // Check boxes and radio buttons need room for their glyph plus a 4 px gap before the caption.
  const int box = GetSystemMetrics(SM_CXMENUCHECK) + 4;
  for (int i = 0; i < Form->ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(Form->Components(i));
    // Only visible controls that have a parent are measured, since room is taken from the parent's
    // client area.
    if (!c || !c->Visible() || !c->Parent()) continue;
    std::string text;
    int room = 0, extra = 0;
    bool wrap = false;
    if (auto* l = dynamic_cast<TLabel*>(c)) {
      // A label with ShowAccelChar off draws '&' literally, so its caption is measured unchanged.
      text = l->ShowAccelChar() ? WithoutAccel(l->Caption()) : l->Caption();
      // A caption with a line break counts as wrapped even without WordWrap, since one line cannot
      // show it.
      wrap = l->WordWrap() || text.find_first_of("\r\n") != std::string::npos;
    } else if (dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c)) {
      text = WithoutAccel(c->Caption());
      extra = box;
    } else if (dynamic_cast<TGroupBox*>(c)) {
      text = WithoutAccel(c->Caption());
      // A group box caption is inset from the frame's left edge, so 16 px is added to the width it
      // needs.
      extra = 16;
    } else {
      continue;
    }
    if (text.empty()) continue;
    // Room is the smaller of the control's width and the part of the parent left of its right
    // edge. A control 200 wide at Left 300 in a client width of 450 gets 150.
    room = std::min(c->Width(), c->Parent()->ClientWidth() - c->Left());
    // On the window it is drawn on, with the font it is drawn with.
    auto* win = dynamic_cast<TWinControl*>(c);
    // Windowed controls are measured on their own handle with the font they report through
    // WM_GETFONT. Labels have no window of their own, so they use the parent's handle and their
    // Font.
    HWND where = win ? win->Handle() : c->Parent()->Handle();
    HFONT font = win ? reinterpret_cast<HFONT>(SendMessageW(where, WM_GETFONT, 0, 0)) : c->Font()->Handle();
    // WM_GETFONT returns 0 when the control uses the system font; the control's Font is measured
    // then.
    if (!font) font = c->Font()->Handle();
    // The one-line size is always measured, because the message reports it even for wrapped texts.
    const SIZE one = TextSize(where, font, text, 0);
    bool clipped;
    if (wrap) {
      const SIZE s = TextSize(where, font, text, room);
      clipped = s.cy > c->Height() || s.cx > room;
    } else {
      // A group box caption sits on the frame, so its height is not checked. Other controls may be
      // 1 px shorter than the text, so a 14 px text fits in 13 but a 15 px one does not.
      clipped = one.cx + extra > room || (dynamic_cast<TGroupBox*>(c) == nullptr && one.cy > c->Height() + 1);
    }
    if (clipped)
      out.push_back(c->Name() + " \"" + text + "\" needs " + std::to_string(one.cx + extra) + "x" +
                    std::to_string(one.cy) + ", has " + std::to_string(room) + "x" + std::to_string(c->Height()));
  }
  return out;
}

// How far a window's centre is from the main window's, after keeping it on
// the work area as the placement does.
int OffCentre(HWND Window, HWND Owner) {
  // The expected position centres the window over the owner and then clamps it between 0 and the
  // work area's right or bottom edge minus the window's size. For an owner from 150 to 790 and a
  // window 300 wide, left is 320. The result is the larger of the two axis differences in pixels.
  RECT d, o, screen;
  GetWindowRect(Window, &d);
  GetWindowRect(Owner, &o);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  const int w = d.right - d.left, h = d.bottom - d.top;
  int left = (o.left + o.right) / 2 - w / 2, top = (o.top + o.bottom) / 2 - h / 2;
  left = std::max<int>(0, std::min<int>(left, screen.right - w));
  top = std::max<int>(0, std::min<int>(top, screen.bottom - h));
  return std::max(std::abs(d.left - left), std::abs(d.top - top));
}

// One dialog command with flags that choose which checks the test applies to it.
struct TLayoutCase {
  const char* Name;
  // Runs the command; returns the window it opened when it is not modal.
  std::function<TCustomForm*(TMainForm*)> Open;
  bool CheckTexts, CheckBoxes, CheckCentred;
};

// Registry keys named after three forms are deleted under the default key before setup and after
// teardown, so each run starts without what an earlier run stored there.
class DialogLayoutTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    for (const char* k : {"TCommentForm", "TAsciview", "TMsgForm"})
      TRegistry().DeleteKey("\\" + DefaultRegistryKey() + "\\" + k);
    TMainFormFixture::SetUp();
  }
  void TearDown() override {
    TMainFormFixture::TearDown();
    for (const char* k : {"TCommentForm", "TAsciview", "TMsgForm"})
      TRegistry().DeleteKey("\\" + DefaultRegistryKey() + "\\" + k);
  }
};

TEST_F(DialogLayoutTest, TextsFitNoMinMaxBoxesAndPlacedOverTheWindow) {
  // A zip with one 300-line text file is built on the peer host and opened, so commands that need
  // an open archive have one.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && seq 1 300 > a.txt && zip -q t.zip a.txt && rm a.txt"), 0);
  Open(FDir + "\\t.zip");
  // The main window away from the screen's corner, so that a dialog left at
  // the corner shows.
  Form->SetBounds(150, 120, 640, 460);
  Application->ProcessMessages();
  // These globals are restored after the loop, so later tests see the values they had before.
  const uint8_t savedShow = ShowViewDialog, savedMode = LastViewMode;
  ShowViewDialog = 0;
  LastViewMode = 1;
  // Commands that show a modal window return null; their window is inspected by the answerer below
  // while it is open.
  auto none = [](TMainForm*) -> TCustomForm* { return nullptr; };
  const std::vector<TLayoutCase> cases = {
      {"Add", [](TMainForm* F) -> TCustomForm* { F->AddButtonClick(nullptr); return F->AddForm; }, true, false, true},
      {"Extract", [](TMainForm* F) -> TCustomForm* { F->ExtractButtonClick(nullptr); return F->ExtractForm; },
       true, true, true},
      {"Configuration", [](TMainForm* F) -> TCustomForm* { F->ConfigurationClick(nullptr); return F->ConfigurationForm; },
       true, false, true},
      {"CheckOut", [](TMainForm* F) -> TCustomForm* { F->CheckoutFClick(nullptr); return F->CheckOutForm; },
       true, false, true},
      {"About", [none](TMainForm* F) { F->AboutClick(nullptr); return none(F); }, true, false, true},
      {"Read disk span", [none](TMainForm* F) { F->ReadDiskSpanClick(nullptr); return none(F); }, true, false, true},
      {"Write disk span", [none](TMainForm* F) { F->WriteDiskSpanClick(nullptr); return none(F); }, true, false, true},
      {"Comment", [none](TMainForm* F) { F->CommentClick(nullptr); return none(F); }, true, true, true},
      {"Find", [none](TMainForm* F) { F->FindFiles2Click(nullptr); return none(F); }, true, true, true},
      {"View Last Output", [none](TMainForm* F) { F->ViewLastOutputClick(nullptr); return none(F); }, true, true,
       true},
      {"UUencode", [none](TMainForm* F) { F->UUencode->Click(); return none(F); }, true, true, true},
      {"Converter", [none](TMainForm* F) { F->Archiveconverter1Click(nullptr); return none(F); }, true, true, true},
      {"Open", [none](TMainForm* F) { F->OpenArchiveClick(nullptr); return none(F); }, false, false, true},
      {"Save As", [none](TMainForm* F) { F->NewButtonClick(nullptr); return none(F); }, false, false, true},
      {"Text viewer", [](TMainForm* F) -> TCustomForm* {
         // Only row 0, the single file in the archive, is selected before viewing.
         F->SetRowSelected(-1, false);
         F->SetRowSelected(0, true);
         F->ViewClick(nullptr);
         return F->ViewForm ? F->ViewForm->Asciview : nullptr;
       },
       true, false, true},
  };
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> clipped;
    LONG style = 0;
    // off starts at -1 and seen at false. If no window is inspected, ASSERT_TRUE(seen) fails
    // rather than checking stale values.
    int off = -1;
    bool seen = false;
    auto inspect = [&](HWND Window, TCustomForm* Dialog) {
      seen = true;
      style = GetWindowLongW(Window, GWL_STYLE);
      off = OffCentre(Window, Form->Handle());
      // Texts are only checked on form windows, because ClippedTexts walks a form's components. A
      // plain system dialog has none.
      if (Dialog && c.CheckTexts) {
        clipped = ClippedTexts(Dialog);
      }
      SaveWindowShot(Window, LocalPath(std::string(MORV_BINARY_DIR) + "/screenshots/layout-" + c.Name + ".bmp"));
    };
    // The answerer handles the modal window the command opens. A form is inspected and closed with
    // mrCancel. Any other dialog, such as a file or message box, is sent IDCANCEL.
    UiDriver::TModalAnswerer answer;
    answer.Then([&](HWND Dialog, TCustomForm* F) {
      if (F) {
        inspect(F->Handle(), F);
        F->SetModalResult(mrCancel);
      } else {
        inspect(Dialog, nullptr);
        PostMessageW(Dialog, WM_COMMAND, IDCANCEL, 0);
      }
      return true;
    });
    RunPeer("mkdir -p '" + std::string(MORV_BINARY_DIR) + "/screenshots'");
    // For modal commands, Open only returns after the answerer has cancelled the window.
    TCustomForm* shown = c.Open(Form.get());
    Application->ProcessMessages();
    // A non-modal window must already be visible. It is inspected here and closed before the next
    // case.
    if (shown) {
      ASSERT_TRUE(shown->Visible());
      inspect(shown->Handle(), shown);
      shown->Close();
      Application->ProcessMessages();
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(clipped, std::vector<std::string>{});
    if (c.CheckBoxes) {
      EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    }
    if (c.CheckCentred) {
      EXPECT_LE(off, 2);
    }
    // The main window must be enabled again after each dialog closes; a modal left open would keep
    // it disabled.
    EXPECT_TRUE(Form->Enabled());
  }
  ShowViewDialog = savedShow;
  LastViewMode = savedMode;
}

// The spanning windows' archive fields are link edits: the button inside
// each browses for its archive with its own title.
TEST_F(DialogLayoutTest, SpanArchiveFieldsBrowseThroughTheirButton) {
  for (bool write : {false, true}) {
    // Both the read form and the write form derived from it are checked. Their titles are indexed
    // [write][i], with FromArc as i = 0 and ToArc as i = 1.
    std::unique_ptr<TReadSpanForm> d(write ? new TWriteSpanForm(Application) : new TReadSpanForm(Application));
    d->Show();
    Application->ProcessMessages();
    const char* const titles[2][2] = {{"Locate spanned archive...", "Where to put converted archive..."},
                                      {"Locate single archive...", "Where to put spanned archive(s)..."}};
    int i = 0;
    for (TLinkEditX* e : {d->FromArc, d->ToArc}) {
      SCOPED_TRACE(e->Name());
      ASSERT_TRUE(e->ButtonVisible());
      EXPECT_EQ(e->Button()->Parent(), e);
      // The button is a child of the edit and must start right of where the edit's text ends, so
      // typed text is not covered.
      EXPECT_LT(e->EditRight(), e->Button()->Left());
      std::string title;
      UiDriver::TModalAnswerer answer;
      // The browse dialog's caption is recorded, then the dialog is cancelled so the click
      // returns.
      answer.Then([&](HWND Dialog, TCustomForm*) {
        title = UiDriver::WindowText(Dialog);
        PostMessageW(Dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
      });
      UiDriver::Click(e->Button());
      Application->ProcessMessages();
      EXPECT_EQ(title, titles[write][i++]);
    }
    d->Close();
    Application->ProcessMessages();
  }
}

}  // namespace
}  // namespace morvtest
