/*
 * Checks the date text helpers: writing and reading a date in a short date format's field order
 * and separator, reading a date with a time, rejecting bad text, and placing two-digit years. It
 * also checks that a date read from typed text is written so it reads back the same, how typed
 * digits become edit text, and the month-grid arithmetic behind the calendar's keys.
 */
#include <gtest/gtest.h>

#include "controls/views/datetext.h"

TEST(DateText, FormatAndParseByOrder) {
  // The 07:05 time is dropped when the date is written, so each parse is compared with the bare
  // date.
  const TDateTime d = EncodeDate(1999, 12, 31) + EncodeTime(7, 5, 0, 0);
  struct Case {
    TShortDateFormat Format;
    const char* Text;
  } cases[] = {{{"mm/dd/yyyy", '/'}, "12/31/1999"}, {{"dd/mm/yyyy", '/'}, "31/12/1999"},
               {{"yyyy/mm/dd", '/'}, "1999/12/31"}, {{"d.m.yy", '.'}, "31.12.99"},
               {{"dd/mm/yyyy", '-'}, "31-12-1999"}};
  // The separator field is what gets written and read, not the character inside the pattern: the
  // last case's dd/mm/yyyy pattern with '-' gives 31-12-1999.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateText(c.Format, d), c.Text);
    TDateTime back = 0;
    ASSERT_TRUE(TryParseDateText(c.Format, c.Text, back)) << c.Text;
    EXPECT_EQ(back, EncodeDate(1999, 12, 31)) << c.Text;
  }
  EXPECT_EQ(FormatTimeText(d), "07:05");
  TDateTime v;
  // An empty format reads 01/02/2020 month first, as 2 January, and takes an hh:mm time after a
  // space.
  ASSERT_TRUE(TryParseDateTimeText({}, "01/02/2020 10:30", v));
  EXPECT_NEAR(v, EncodeDate(2020, 1, 2) + EncodeTime(10, 30, 0, 0), 1e-9);
  // Rejected in turn: month 13, 30 February, a missing year, trailing text, empty text, hour 25
  // and letters.
  const char* bad[] = {"13/01/2020", "02/30/2020", "1/2", "01/02/2020x", "", "01/02/2020 25:00", "aa/bb/cccc"};
  for (const char* b : bad) EXPECT_FALSE(TryParseDateTimeText({}, b, v)) << b;
  // Two-digit years fall into 1950..2049.
  ASSERT_TRUE(TryParseDateText({"mm/dd/yy", '/'}, "01/01/49", v));
  EXPECT_EQ(v, EncodeDate(2049, 1, 1));
  ASSERT_TRUE(TryParseDateText({"mm/dd/yy", '/'}, "01/01/50", v));
  EXPECT_EQ(v, EncodeDate(1950, 1, 1));
}

// Whatever date a text reads as, the text written for that date reads back
// as the same date: a two-letter year outside 1950..2049 is written in full.
TEST(DateText, WrittenDatesReadBackAsTheSameDate) {
  struct Case {
    TShortDateFormat Format;
    const char* Typed;
    const char* Written;
  } cases[] = {{{"yy-m-d", '-'}, "606-4-2", "0606-4-2"},
               {{"mm/dd/yy", '/'}, "12/31/1949", "12/31/1949"},
               {{"mm/dd/yy", '/'}, "01/01/2050", "01/01/2050"},
               {{"d.m.yy", '.'}, "1.2.49", "1.2.49"},
               {{"d.m.yy", '.'}, "1.2.1950", "1.2.50"},
               {{"yyyy/mm/dd", '/'}, "99/1/2", "1999/01/02"}};
  // 606-4-2 reads as year 606 and is written 0606, so it cannot read back as 2006. 99 under a
  // four-letter year reads as 1999. 1950 under a two-letter year is written as 50.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    TDateTime d = 0, back = -1;
    ASSERT_TRUE(TryParseDateText(c.Format, c.Typed, d));
    const std::string written = FormatDateText(c.Format, d);
    EXPECT_EQ(written, c.Written);
    ASSERT_TRUE(TryParseDateText(c.Format, written, back));
    EXPECT_EQ(back, d);
  }
  // The edit text also writes 1949 in full, since 49 would read back as 2049.
  EXPECT_EQ(DateEditText({"mm/dd/yy", '/'}, EncodeDate(1949, 3, 4)), "03/04/1949");
}

TEST(DateText, TypedDigitsAndEditText) {
  const TShortDateFormat mdy{"mm/dd/yyyy", '/'};
  // Separators are dropped and each field is widened, so d.M.yy becomes ddmmyyyy.
  EXPECT_EQ(EditDateFormat(mdy), "mmddyyyy");
  EXPECT_EQ(EditDateFormat({"d.M.yy", '.'}), "ddmmyyyy");
  EXPECT_EQ(WidenDateFormat("m/d/yy"), "mm/dd/yyyy");
  EXPECT_EQ(ExpandTypedDate(mdy, "12311999"), "12/31/1999");
  EXPECT_EQ(ExpandTypedDate({"yyyy/mm/dd", '/'}, "19991231"), "1999/12/31");
  // Six digits against a four-letter year leave a two-digit year, as in 31.12.99.
  EXPECT_EQ(ExpandTypedDate({"dd.mm.yyyy", '.'}, "311299"), "31.12.99");
  try {
    ExpandTypedDate(mdy, "12319");
    FAIL() << "five digits were taken";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Date trop courte");
  }
  const TShortDateFormat shortYear{"mm/dd/yy", '/'};
  // Date 0 gives empty text. With a two-letter year, 1999 keeps two digits while 2001 is written
  // in full, and m/d/yy still pads the month and day.
  EXPECT_EQ(DateEditText(shortYear, 0), "");
  EXPECT_EQ(DateEditText(shortYear, EncodeDate(1999, 3, 4)), "03/04/99");
  EXPECT_EQ(DateEditText(shortYear, EncodeDate(2001, 3, 4)), "03/04/2001");
  EXPECT_EQ(DateEditText({"m/d/yy", '/'}, EncodeDate(2001, 3, 4)), "03/04/2001");
  EXPECT_EQ(DateEditText({"yyyy-mm-dd", '-'}, EncodeDate(2001, 3, 4)), "2001-03-04");
}

TEST(DateText, CalendarArithmetic) {
  struct MonthCase {
    int Year, Month, Days, FirstCellMonday, FirstCellSunday;
  } months[] = {
      {2024, 1, 31, 1, 2},   // 1 January 2024 was a Monday
      {2023, 10, 31, 7, 1},  // 1 October 2023 was a Sunday
      {2024, 2, 29, 4, 5},   {2023, 2, 28, 3, 4}, {1900, 2, 28, 4, 5}, {2000, 2, 29, 2, 3},
  };
  // Cells count from 1. The last argument is the week's first day, 1 for Monday and 7 for Sunday.
  // January 2024 starts on a Monday, so day 1 sits in cell 1 of a Monday week and cell 2 of a
  // Sunday week. 1900 and 2000 check the century leap rule.
  for (const MonthCase& m : months) {
    EXPECT_EQ(DaysInMonth(m.Year, m.Month), m.Days) << m.Year << "-" << m.Month;
    EXPECT_EQ(FirstDayCell(m.Year, m.Month, 1), m.FirstCellMonday) << m.Year << "-" << m.Month;
    EXPECT_EQ(FirstDayCell(m.Year, m.Month, 7), m.FirstCellSunday) << m.Year << "-" << m.Month;
  }
  // Weekdays run from 1 for Monday to 7 for Sunday, so 30 December 1899, a Saturday, gives 6.
  EXPECT_EQ(DayOfWeekMondayFirst(EncodeDate(1899, 12, 30)), 6);
  EXPECT_EQ(DayOfWeekMondayFirst(EncodeDate(1800, 1, 1)), 3);  // a Wednesday, before day 0
  struct StepCase {
    TCalendarStep Step;
    int Year, Month, Days;
  } steps[] = {
      {csPageUp, 2024, 3, -29}, {csPageUp, 2023, 3, -28}, {csPageUp, 2024, 1, -31}, {csPageDown, 2024, 2, 29},
      {csYearBack, 2024, 1, -366}, {csYearBack, 2024, 3, -365}, {csYearForward, 2023, 6, 365},
  };
  // Page Up in March 2024 steps back 29 days, the length of February 2024. Page Down in February
  // 2024 steps forward the same 29.
  for (const StepCase& s : steps) EXPECT_EQ(CalendarStepDays(s.Step, s.Year, s.Month), s.Days);
  // Page Up from 31 March lands on 2 or 3 March.
  int y, m, d;
  // 31 March 2024 less 29 days is 2 March. February 2023 has 28 days, so 31 March 2023 gives 3
  // March.
  DecodeDate(EncodeDate(2024, 3, 31) + CalendarStepDays(csPageUp, 2024, 3), y, m, d);
  EXPECT_EQ(d, 2);
  DecodeDate(EncodeDate(2023, 3, 31) + CalendarStepDays(csPageUp, 2023, 3), y, m, d);
  EXPECT_EQ(d, 3);
}
