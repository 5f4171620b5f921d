/*
 * Selects main-list rows by name mask, date range and size. TFindForm gathers the choices from
 * three tab pages into a TFindCriteria through Criteria. OKClick tests every FileTable row with
 * FindMatches and hands the matching indices to SelectMainListRows before closing. FormShow resets
 * all fields each time the window opens. UpdateEnabled keeps the date and size inputs enabled only
 * while their radio button is checked.
 */
#include "dialogs/findform.h"

#include <optional>

#include "app/entryextract.h"
#include "app/entrytable.h"
#include "app/toolactions.h"
#include "app/utils.h"
#include "controls/views/dateedit.h"
#include "dialogs/controltable.h"

namespace {

// The digits of Text without the characters in Skip; nothing when anything
// else is left or the value does not fit.
std::optional<int64_t> NumberOf(const std::string& Text, const std::string& Skip) {
  std::string digits;
  for (char c : Text) {
    if (Skip.find(c) != std::string::npos) continue;
    if (c < '0' || c > '9') return std::nullopt;
    digits += c;
  }
  // Eighteen digits always fit in int64_t, so longer texts count as no number rather than
  // overflowing stoll; "1,234,567" with Skip ",." gives 1234567, and "12a" gives nothing.
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  return std::stoll(digits);
}

// Packs a day into a comparable integer with no time of day: year 1999, month 12, day 31 gives
// 19991231.
int DayKey(TDateTime D) {
  int y, m, d;
  DecodeDate(D, y, m, d);
  return y * 10000 + m * 100 + d;
}

}  // namespace

bool FindMatches(const TFile& F, const TFindCriteria& C) {
  // By the characters the row shows: "____.txt" is no mask for "тест.txt".
  if (!MatchWildcardUtf8(ShownRowName(F), C.Mask)) return false;
  // A stored file date that cannot be converted excludes the row instead of aborting the search.
  if (C.UseDate) {
    TDateTime date;
    try {
      date = FileDateToDateTime(F.FileDate);
    } catch (const std::exception&) {
      return false;
    }
    const int key = DayKey(date);
    // The range includes the From day and excludes the To day: keys 19990101 to 19990105 match
    // days 1 through 4.
    if (key < DayKey(C.DateFrom) || key >= DayKey(C.DateTo)) return false;
  }
  if (C.UseSize) {
    // The row's size may carry ',' or '.' separators and the typed limit may carry spaces; any
    // other character, or no digits at all, on either side makes the row fail.
    const auto size = NumberOf(F.SizeText, ",.");
    const auto limit = NumberOf(C.SizeText, " ");
    if (!size || !limit) return false;
    // SizeMode is the combo index: 0 is at most, 1 is at least, and any other value, including -1
    // for no selection, is an exact match.
    switch (C.SizeMode) {
      case 0: return *size <= *limit;
      case 1: return *size >= *limit;
      default: return *size == *limit;
    }
  }
  return true;
}

TFindForm::TFindForm(TComponent* AOwner) : TForm(AOwner, "TFindForm") {
  SetName("FindForm");
  SetCaption("Find file(s)");
  SetBounds(0, 0, 440, 220);
  SetKeyPreview(true);
  SetBorderStyle(bsDialog);
  PageControl1 = new TPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetParent(this);
  PageControl1->SetBounds(8, 8, 330, 170);
  // Creates a tab sheet owned by the form and attached to PageControl1.
  auto page = [this](const char* Name, const char* Caption) {
    auto* p = new TTabSheet(this);
    p->SetName(Name);
    p->SetCaption(Caption);
    p->SetPageControl(PageControl1);
    return p;
  };
  ScopePage = page("ScopePage", "Scope");
  DatePage = page("DatePage", "Date");
  SizePage = page("SizePage", "Size");
  // The last field of a row names the tab page the control sits on; rows without it are placed on
  // the form itself.
  BuildControlTable(this, {
      {"ftypeL", TControlKind::Label, "File &type:", 10, 14, 80, 14, "ScopePage"},
      {"ftype", TControlKind::EditX, "*.*", 10, 32, 270, 21, "ScopePage"},
      {"AllDates", TControlKind::Radio, "&All Dates", 10, 10, 200, 18, "DatePage"},
      {"FindDates", TControlKind::Radio, "&Find Files created or modified ", 10, 32, 260, 18, "DatePage"},
      {"AllSizes", TControlKind::Radio, "&All sizes", 10, 10, 200, 18, "SizePage"},
      {"FindSizes", TControlKind::Radio, "&Find  file size in the range", 10, 32, 260, 18, "SizePage"},
      {"SizeMode", TControlKind::Combo, "", 26, 58, 110, 21, "SizePage"},
      {"SelSize", TControlKind::EditX, "", 142, 58, 90, 21, "SizePage"},
      {"BytesL", TControlKind::Label, "bytes", 238, 61, 40, 14, "SizePage"},
      {"OKButton", TControlKind::DefaultButton, "OK", 350, 30, 75, 25},
      {"CancelButton", TControlKind::CancelButton, "Cancel", 350, 60, 75, 25},
  });
  ftype = Ctl<TEditX>(this, "ftype");
  AllDates = Ctl<TRadioButton>(this, "AllDates");
  FindDates = Ctl<TRadioButton>(this, "FindDates");
  AllSizes = Ctl<TRadioButton>(this, "AllSizes");
  FindSizes = Ctl<TRadioButton>(this, "FindSizes");
  SizeMode = Ctl<TComboBox>(this, "SizeMode");
  SizeMode->SetStyle(csDropDownList);
  // The item order must stay as it is, because FindMatches reads the index as 0 for at most, 1 for
  // at least and 2 for exact.
  for (const char* s : {"Below (<=)", "Above (>=)", "Exact (=)"}) SizeMode->Items()->Add(s);
  SelSize = Ctl<TEditX>(this, "SelSize");
  OKButton = Ctl<TButton>(this, "OKButton");
  CancelButton = Ctl<TButton>(this, "CancelButton");
  DateRange = new TDateFromToX(this);
  DateRange->SetName("DateRange");
  DateRange->SetParent(DatePage);
  DateRange->SetBounds(10, 56, 300, 40);
  DateRange->SetTextFrom("Between");
  DateRange->SetTextTo("and");
  // The calendar speaks English whatever the user's locale.
  static const char* const Days[7] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
  static const char* const Months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
  TDayName days;
  // Index 1 gets Monday and index 7 Sunday, following the order of the Days table.
  for (int d = 1; d <= 7; ++d) days.SetName(d, Days[d - 1]);
  DateRange->SetDayNames(&days);
  TMonthName months;
  for (int m = 1; m <= 12; ++m) months.SetName(m, Months[m - 1]);
  DateRange->SetMonthNames(&months);
  TCalendarColors colors;
  // Starts from the control's current colours, so only ColorValid changes.
  colors.Assign(DateRange->ColorCalendar());
  colors.ColorValid = clBlue;
  DateRange->SetColorCalendar(&colors);
  // The options form a bit set, with each flag shifted into its own bit position.
  DateRange->SetOptions((1u << doButtonTabStop) | (1u << doCanClear) | (1u << doCanPopup) | (1u << doFocusOnError) |
                        (1u << doIsMasked));

  OnShow = [this](TObject*) { FormShow(); };
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == 27) Close();
  };
  // Each radio click re-runs UpdateEnabled so the inputs follow the choice.
  for (TRadioButton* r : {AllDates, FindDates, AllSizes, FindSizes})
    r->OnClick = [this](TObject*) { UpdateEnabled(); };
  OKButton->OnClick = [this](TObject* S) { OKClick(S); };
  CancelButton->OnClick = [this](TObject*) { Close(); };
}

void TFindForm::FormShow() {
  CentreOnMainWindow(this);
  // Every show starts from the defaults: the Scope page, mask "*.*", all dates, all sizes and the
  // first size mode; earlier choices are not kept.
  PageControl1->SetActivePage(ScopePage);
  ftype->SetText("*.*");
  AllDates->SetChecked(true);
  // An empty "from" field: every entry up to today until the user picks a day.
  DateRange->SetDateFrom(0);
  DateRange->SetDateTo(Date());
  SizeMode->SetItemIndex(0);
  AllSizes->SetChecked(true);
  UpdateEnabled();
  if (ftype->CanFocus()) ftype->SetFocus();
}

void TFindForm::UpdateEnabled() {
  DateRange->SetEnabled(FindDates->Checked());
  SelSize->SetEnabled(FindSizes->Checked());
  SizeMode->SetEnabled(FindSizes->Checked());
}

// A preset range made before the window is shown is replaced by FormShow, which sets From to 0 and
// To to today.
void TFindForm::SetDateRange(TDateTime From, TDateTime To) {
  DateRange->SetDateFrom(From);
  DateRange->SetDateTo(To);
}

// Follows FindDates through UpdateEnabled.
bool TFindForm::DateRangeEnabled() { return DateRange->Enabled(); }

// DateFrom and DateTo are read even when UseDate is false; FindMatches ignores them then, and does
// the same for SizeText when UseSize is false.
TFindCriteria TFindForm::Criteria() {
  TFindCriteria c;
  c.Mask = ftype->TextUtf8();
  c.UseDate = FindDates->Checked();
  c.DateFrom = DateRange->DateFrom();
  c.DateTo = DateRange->DateTo();
  c.UseSize = FindSizes->Checked();
  c.SizeText = SelSize->Text();
  c.SizeMode = SizeMode->ItemIndex();
  return c;
}

void TFindForm::OKClick(TObject*) {
  const TFindCriteria c = Criteria();
  std::vector<int> rows;
  for (int r = 0; r < int(FileTable.size()); ++r)
    if (FindMatches(FileTable[size_t(r)], c)) rows.push_back(r);
  SelectMainListRows(rows);
  Close();
}
