// The find window's date range: English labels and names, the colour of a
// valid date, its options, and a layout that keeps both fields in view.
#include <gtest/gtest.h>

#include "controls/views/dateedit.h"
#include "dialogs/findform.h"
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
  d.PageControl1->SetActivePage(d.DatePage);
  Application->ProcessMessages();
  EXPECT_LE(range->Left() + range->Width(), d.DatePage->ClientWidth());
  EXPECT_LE(range->Top() + range->Height(), d.DatePage->ClientHeight());
  // A dialog: no minimise or maximise box.
  const LONG style = GetWindowLongA(d.Handle(), GWL_STYLE);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  d.Close();
}

}  // namespace
