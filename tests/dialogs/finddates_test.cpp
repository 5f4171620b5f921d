// The find window's date range: English labels and names, the colour of a
// valid date, its options, and a layout that keeps both fields in view.
#include <gtest/gtest.h>

#include "controls/views/dateedit.h"
#include "dialogs/findform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"

namespace {

TEST(FindDatesTest, TheDateRangeIsSetUpInEnglishAndFitsItsPage) {
  if (!UiDriver::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
  TFindForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  TDateFromToX* range = d.DateRange;
  EXPECT_EQ(range->TextFrom(), "Between");
  EXPECT_EQ(range->TextTo(), "and");
  EXPECT_EQ(range->MonthNames()->Name(1), "January");
  EXPECT_EQ(range->MonthNames()->Name(12), "December");
  EXPECT_EQ(range->DayNames()->Name(1), "Mo");
  EXPECT_EQ(range->DayNames()->Name(7), "Su");
  EXPECT_EQ(range->ColorCalendar()->ColorValid, clBlue);
  EXPECT_EQ(range->Options(), TDateOptions((1u << doButtonTabStop) | (1u << doCanClear) | (1u << doCanPopup) |
                                           (1u << doFocusOnError) | (1u << doIsMasked)));
  // Shown, the range runs from an empty field to today.
  EXPECT_EQ(range->DateFrom(), 0);
  EXPECT_EQ(range->EditFrom()->Text(), "");
  EXPECT_EQ(range->DateTo(), Date());
  d.PageControl1->SetActivePage(d.DatePage);
  Application->ProcessMessages();
  EXPECT_LE(range->Left() + range->Width(), d.DatePage->ClientWidth());
  EXPECT_LE(range->Top() + range->Height(), d.DatePage->ClientHeight());
  // A dialog: no minimise or maximise box.
  const LONG style = GetWindowLongA(d.Handle(), GWL_STYLE);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  d.Close();
}

// The control with the keyboard focus gets the key, through the message
// loop as from a keyboard.
void Press(WORD Key, TShiftState Shift = 0) {
  TWinControl* c = TWinControl::FindControl(GetFocus());
  ASSERT_NE(c, nullptr);
  UiDriver::PressKey(c, Key, Shift);
}

TEST(FindDatesTest, KeyboardReachesTheCalendarAndClearButtons) {
  if (!UiDriver::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
  TFindForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  d.PageControl1->SetActivePage(d.DatePage);
  UiDriver::Click(d.FindDates);
  d.FindDates->SetFocus();
  Application->ProcessMessages();
  TDateEditX* from = d.DateRange->EditFrom();
  TDateEditX* to = d.DateRange->EditTo();
  Press(VK_TAB);
  ASSERT_EQ(GetFocus(), from->Handle());
  EXPECT_EQ(from->FocusedButton(), nullptr);
  // Tab stops on the clear button, then on the calendar button.
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), from->Handle());
  EXPECT_EQ(from->FocusedButton(), from->ClearButton());
  Press(VK_TAB);
  ASSERT_EQ(from->FocusedButton(), from->PopupButton());
  // Enter opens the calendar, which takes the keys; Enter there takes its day.
  Press(VK_RETURN);
  ASSERT_TRUE(from->PopupForm()->Visible());
  EXPECT_TRUE(d.Visible());
  Press(VK_RETURN);
  EXPECT_FALSE(from->PopupForm()->Visible());
  EXPECT_EQ(from->Date(), Date());
  EXPECT_EQ(GetFocus(), from->Handle());
  EXPECT_NE(from->Text(), "");
  // Space on the clear button empties the field.
  Press(VK_TAB);
  ASSERT_EQ(from->FocusedButton(), from->ClearButton());
  Press(VK_SPACE);
  EXPECT_EQ(from->Date(), 0);
  EXPECT_EQ(from->Text(), "");
  EXPECT_TRUE(d.Visible());
  // Past the last button the "to" field; Shift+Tab goes back to "from",
  // on its last button, then through its buttons to its text.
  Press(VK_TAB);
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), to->Handle());
  EXPECT_EQ(from->FocusedButton(), nullptr);
  Press(VK_TAB, ssShift);
  EXPECT_EQ(GetFocus(), from->Handle());
  EXPECT_EQ(from->FocusedButton(), from->PopupButton());
  Press(VK_TAB, ssShift);
  EXPECT_EQ(from->FocusedButton(), from->ClearButton());
  Press(VK_TAB, ssShift);
  EXPECT_EQ(GetFocus(), from->Handle());
  EXPECT_EQ(from->FocusedButton(), nullptr);
  d.Close();
}

}  // namespace
