/*
 * A date entry field: an edit that accepts only digits and a few control keys, with up to three
 * speed buttons (clear, calendar popup, validate) laid over its right edge, and a panel that pairs
 * two such fields as a from/to range. Typed text is turned into FDate by ReadText, on exit and
 * before the popup opens; text that does not parse is shown in ColorError. The buttons never take
 * the focus themselves: FButtonFocus indexes into TabButtons(), the edit draws a focus rectangle
 * on that button after each paint, and Tab steps along them. Option bits decide which buttons
 * exist, and the popup's OnHide writes the chosen date back.
 */
#include "controls/views/dateedit.h"

#include "controls/views/viewutils.h"
#include "framework/ui/forms.h"

// The clear and popup buttons are made here before SetOptions runs. SetOptions reads FBtnPopup and
// deletes the clear button again when doCanClear is not set.
TDateEditX::TDateEditX(TComponent* AOwner)
    : TCustomEdit(AOwner),
      FFormat(LocaleShortDateFormat()),
      FColorCalendar(std::make_unique<TCalendarColors>()),
      FDayNames(std::make_unique<TDayName>()),
      FMonthNames(std::make_unique<TMonthName>()),
      FShortCuts(std::make_unique<TButtonsShortCut>()) {
  FTabStop = true;
  SetBounds(Left(), Top(), 100, 21);
  FBtnClear = MakeButton("BtnClear", "BTNCLEAR", 2, [this] { ClearClick(); });
  FBtnPopup = MakeButton("BtnPopup", "BTNPOPUP", 2, [this] { PopupClick(); });
  FPopup = new TDtCalPopX(this);
  FPopup->Anchor = this;
  FPopup->OnHide = [this](TObject*) { PopupHidden(); };
  SetOptions(FOptions);
}

// Once OnHide is cleared, hiding the popup no longer calls PopupHidden on this edit.
TDateEditX::~TDateEditX() { FPopup->OnHide = nullptr; }

// Glyph names a bitmap in the program's resources, and Glyphs is how many images its strip holds.
// The new button takes the current button style and border style.
TSpeedButton* TDateEditX::MakeButton(const std::string& Name, const char* Glyph, int Glyphs,
                                     std::function<void()> OnPress) {
  auto* b = new TSpeedButton(this);
  b->SetName(Name);
  b->SetParentFont(false);  // the error colour is the text's, not the buttons'
  b->SetParent(this);
  try {
    TBitmap bmp;
    bmp.LoadFromResourceName(GetModuleHandleW(nullptr), Glyph);
    b->SetGlyph(&bmp);
    b->SetNumGlyphs(Glyphs);
  } catch (const Exception&) {
    // A program without the bitmaps still gets usable buttons.
    b->SetCaption(Name == "BtnClear" ? "x" : Name == "BtnPopup" ? "v" : "ok");
  }
  b->OnClick = [OnPress](TObject*) { OnPress(); };
  b->SetStyle(FButtonStyle);
  b->SetFlat(FButtonBorderStyle == bsNone);
  return b;
}

void TDateEditX::StyleButtons() {
  // A null pointer means that button is not present under the current options.
  for (TSpeedButton* b : {FBtnValidate, FBtnPopup, FBtnClear}) {
    if (!b) continue;
    b->SetStyle(FButtonStyle);
    b->SetFlat(FButtonBorderStyle == bsNone);
  }
}

void TDateEditX::SetButtonStyle(TButtonStyle Value) {
  if (Value == FButtonStyle) return;
  FButtonStyle = Value;
  StyleButtons();
}

void TDateEditX::SetButtonBorderStyle(TBorderStyle Value) {
  if (Value == FButtonBorderStyle) return;
  FButtonBorderStyle = Value;
  StyleButtons();
}

void TDateEditX::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | ES_MULTILINE;
}

void TDateEditX::CreateWnd() {
  TCustomEdit::CreateWnd();
  // A new window has no text, so the text is rebuilt from FDate. The text rectangle can only be
  // set once the handle exists.
  SetDate(FDate);
  LayoutButtons();
}

void TDateEditX::SetShortDateFormat(const TShortDateFormat& Value) {
  FFormat = Value;
  SetDate(FDate);
}

// Any date set from code counts as valid, and the text is rewritten in FFormat.
void TDateEditX::SetDate(TDateTime Value) {
  FDate = Value;
  SetValid(true);
  SetText(DateEditText(FFormat, Value));
}

void TDateEditX::SetValid(bool Value) {
  FValid = Value;
  Font()->SetColor(Value ? clWindowText : ColorError);
}

// Each option is one bit, indexed by its enum value. The button focus is reset because the set of
// tab buttons may change. The popup button always exists and is only enabled or disabled, while
// the clear and validate buttons are made or deleted.
void TDateEditX::SetOptions(TDateOptions Value) {
  FOptions = Value;
  SetButtonFocus(-1);
  FBtnPopup->SetEnabled((Value & (1u << doCanPopup)) != 0 && Enabled());
  if ((Value & (1u << doCanClear)) && !FBtnClear) FBtnClear = MakeButton("BtnClear", "BTNCLEAR", 2, [this] { ClearClick(); });
  if (!(Value & (1u << doCanClear)) && FBtnClear) {
    delete FBtnClear;
    FBtnClear = nullptr;
  }
  if ((Value & (1u << doCanValidate)) && !FBtnValidate)
    FBtnValidate = MakeButton("BtnValidate", "BTNVALIDATE", 1, [this] { ValidateClick(); });
  if (!(Value & (1u << doCanValidate)) && FBtnValidate) {
    delete FBtnValidate;
    FBtnValidate = nullptr;
  }
  LayoutButtons();
}

void TDateEditX::SetButtonDateStyle(TDateBtnStyle Value) {
  FButtonDateStyle = Value;
  TBitmap bmp;
  if (Value == btsDropDown) {
    LoadComboArrowGlyph(bmp);
    FBtnPopup->SetGlyph(&bmp);
    FBtnPopup->SetNumGlyphs(1);
    FBtnPopup->SetCaption("");
    return;
  }
  try {
    bmp.LoadFromResourceName(GetModuleHandleW(nullptr), "BTNPOPUP");
    FBtnPopup->SetGlyph(&bmp);
    FBtnPopup->SetNumGlyphs(2);
  } catch (const Exception&) {
    FBtnPopup->SetCaption("v");
  }
}

void TDateEditX::LayoutButtons() {
  // Before the handle exists, the client area is estimated as the window size less 4 for the
  // border. The buttons are h + 2 wide and are placed from the right in the order validate, popup,
  // clear. Example: a 96x17 client gives w = 19, with validate at 77, popup at 58, clear at 39,
  // and a text rectangle 37 wide.
  const int h = HandleAllocated() ? ClientHeight() : Height() - 4;
  const int w = h + 2;
  int right = HandleAllocated() ? ClientWidth() : Width() - 4;
  for (TSpeedButton* b : {FBtnValidate, FBtnPopup, FBtnClear}) {
    if (!b) continue;
    right -= w;
    b->SetBounds(right, 0, w, h);
  }
  if (HandleAllocated()) {
    // EM_SETRECTNP narrows the text area without a redraw, so typed text stays clear of the
    // buttons.
    RECT r{0, 0, right - 2, h + 1};
    SendMessageW(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  }
}

void TDateEditX::Resize() {
  TCustomEdit::Resize();
  LayoutButtons();
}

void TDateEditX::EnabledChanged() {
  TCustomEdit::EnabledChanged();
  for (TSpeedButton* b : {FBtnValidate, FBtnClear}) if (b) b->SetEnabled(Enabled());
  // The popup button also needs doCanPopup.
  FBtnPopup->SetEnabled(Enabled() && (FOptions & (1u << doCanPopup)));
}

// The list runs left to right (clear, popup, validate), the reverse of the layout order. It is
// empty without doButtonTabStop or while disabled. FButtonFocus indexes this list, and -1 means
// the text itself.
std::vector<TSpeedButton*> TDateEditX::TabButtons() const {
  std::vector<TSpeedButton*> out;
  if (!(FOptions & (1u << doButtonTabStop)) || !FEnabled) return out;
  for (TSpeedButton* b : {FBtnClear, FBtnPopup, FBtnValidate})
    if (b && b->Enabled() && b->Visible()) out.push_back(b);
  return out;
}

TSpeedButton* TDateEditX::FocusedButton() const {
  const std::vector<TSpeedButton*> buttons = TabButtons();
  // An index outside the list, including -1, gives no button.
  return FButtonFocus >= 0 && FButtonFocus < int(buttons.size()) ? buttons[size_t(FButtonFocus)] : nullptr;
}

void TDateEditX::SetButtonFocus(int Index) {
  if (Index == FButtonFocus) return;
  // The buttons have no window to take the focus: the edit keeps it and
  // marks the button the keyboard is on.
  for (TSpeedButton* b : TabButtons()) b->Invalidate();
  FButtonFocus = Index;
  if (HandleAllocated()) {
    // Clearing the selection stops the text from looking active while a button holds the keyboard.
    // The full invalidate leads to a WM_PAINT, which redraws the new mark.
    if (Index >= 0) SendMessageW(Handle(), EM_SETSEL, WPARAM(-1), 0);
    InvalidateRect(Handle(), nullptr, TRUE);
  }
}

void TDateEditX::DrawButtonFocus() {
  TSpeedButton* b = FocusedButton();
  if (!b || !HandleAllocated() || GetFocus() != Handle()) return;
  HDC dc = GetDC(Handle());
  // The rectangle is inset 2 pixels inside the button. Black text on a white background gives
  // DrawFocusRect its dotted pattern.
  RECT r{b->Left() + 2, b->Top() + 2, b->Left() + b->Width() - 2, b->Top() + b->Height() - 2};
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  DrawFocusRect(dc, &r);
  ReleaseDC(Handle(), dc);
}

// Tab moves one step. Example with 3 buttons: from -1 forward goes to 0 (clear); from 0 back goes
// to -1 and selects the text; from 2 forward, or from -1 back, leaves the control through the
// form's tab order.
void TDateEditX::TabFromButtons(bool Back) {
  const int count = int(TabButtons().size());
  const int next = FButtonFocus + (Back ? -1 : 1);
  if (next >= -1 && next < count && !(Back && FButtonFocus < 0)) {
    SetButtonFocus(next);
    if (next < 0) SelectAll();
    return;
  }
  SetButtonFocus(-1);
  TCustomForm* form = GetParentForm();
  if (!form || !form->HandleAllocated()) return;
  if (HWND to = GetNextDlgTabItem(form->Handle(), Handle(), Back ? TRUE : FALSE); to && to != Handle()) ::SetFocus(to);
}

void TDateEditX::KeyPress(char& Key) {
  // While a button has the keyboard, typed characters are dropped.
  if (FButtonFocus >= 0) {
    Key = 0;
    return;
  }
  // Only digits, Backspace, Enter and Escape reach the edit.
  if (!((Key >= '0' && Key <= '9') || Key == '\b' || Key == '\r' || Key == 27)) Key = 0;
  TCustomEdit::KeyPress(Key);
}

void TDateEditX::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      TCustomEdit::Dispatch(Message);
      // Asking for Tab keeps the dialog manager from moving the focus while buttons can still be
      // reached. Asking for all keys on Enter lets a focused button act instead of the form's
      // default button.
      if (!TabButtons().empty()) Message.Result |= DLGC_WANTTAB;
      if (FButtonFocus >= 0 && Message.WParam == VK_RETURN) Message.Result |= DLGC_WANTALLKEYS;
      return;
    case WM_PAINT:
      TCustomEdit::Dispatch(Message);
      DrawButtonFocus();
      return;
    case WM_KILLFOCUS:
      // After resetting the button focus, the message goes on to the base handler below.
      SetButtonFocus(-1);
      break;
    case WM_SETFOCUS: {
      TCustomEdit::Dispatch(Message);
      // Shift+Tab from the control after this one comes back to the last
      // button, as Tab leaves from it.
      const std::vector<TSpeedButton*> buttons = TabButtons();
      TCustomForm* form = GetParentForm();
      // For WM_SETFOCUS, WParam is the window that lost the focus.
      HWND from = reinterpret_cast<HWND>(Message.WParam);
      // If the focus came from the control after this one while Shift is held, the arrival is a
      // Shift+Tab, so the last button gets the focus.
      if (!buttons.empty() && from && form && form->HandleAllocated() && GetKeyState(VK_SHIFT) < 0 &&
          GetNextDlgTabItem(form->Handle(), Handle(), FALSE) == from)
        SetButtonFocus(int(buttons.size()) - 1);
      return;
    }
    default:
      break;
  }
  // The edit is multi-line only so that its text rectangle can be set: Enter
  // must not break the line.
  if (Message.Msg == WM_CHAR && (Message.WParam == '\r' || Message.WParam == '\n')) {
    // Enter goes through the key filter and the base KeyPress but never reaches the edit's own
    // window procedure, so no line break is inserted.
    char key = '\r';
    KeyPress(key);
    return;
  }
  TCustomEdit::Dispatch(Message);
}

void TDateEditX::KeyDown(WORD& Key, TShiftState Shift) {
  const bool alt = (Shift & ssAlt) != 0, ctrl = (Shift & ssCtrl) != 0;
  // Shortcuts need Alt when KeyAlt is set, otherwise Ctrl when KeyCtrl is set, otherwise any
  // modifier state.
  const bool shiftOk = FShortCuts->KeyAlt() ? alt : FShortCuts->KeyCtrl() ? ctrl : true;
  if (Key == VK_TAB && !(Shift & (ssAlt | ssCtrl)) && !TabButtons().empty()) {
    TabFromButtons((Shift & ssShift) != 0);
    Key = 0;
    return;
  }
  if (TSpeedButton* b = FocusedButton(); b && (Key == VK_SPACE || Key == VK_RETURN)) {
    Key = 0;
    if (b == FBtnClear) ClearClick();
    else if (b == FBtnPopup) PopupClick();
    else ValidateClick();
    return;
  }
  if (shiftOk && Enabled() && Key != 0) {
    // A shortcut fires only if its button exists. The key still goes to the base handler
    // afterwards.
    if (Key == FShortCuts->BtnClear && FBtnClear) ClearClick();
    else if (Key == FShortCuts->BtnPopup && FBtnPopup) PopupClick();
    else if (Key == FShortCuts->BtnValidate && FBtnValidate) ValidateClick();
  }
  TCustomEdit::KeyDown(Key, Shift);
}

void TDateEditX::DoEnter() {
  // For a masked field that holds a formatted date, the text is rewritten in the edit format
  // before typing starts.
  if ((FOptions & (1u << doIsMasked)) && Text().find(FFormat.Separator) != std::string::npos && FDate != 0)
    SetText(FormatDateText({EditDateFormat(FFormat), FFormat.Separator}, FDate));
  if (HandleAllocated()) SelectAll();
  TCustomEdit::DoEnter();
}

void TDateEditX::ReadText() {
  const std::string text = Text();
  // Text that contains the separator is left as it is and not parsed.
  if (text.find(FFormat.Separator) != std::string::npos) return;
  if (text.empty()) {
    // With doEmptyAsToday, an empty field keeps the previous FDate.
    if (!(FOptions & (1u << doEmptyAsToday))) FDate = 0;
    SetValid(true);
    return;
  }
  const std::string expanded = ExpandTypedDate(FFormat, text);
  // Without doIsMasked the text is not parsed and FDate stays as it was.
  if (!(FOptions & (1u << doIsMasked))) return;
  TDateTime d;
  if (!TryParseDateText(FFormat, expanded, d)) {
    SetValid(false);
    // The error colour is set before the throw, so callers that catch the error still leave the
    // field marked.
    throw EConvertError("'" + expanded + "' is not a valid date");
  }
  SetDate(d);
}

void TDateEditX::DoExit() {
  try {
    ReadText();
  } catch (const EConvertError& e) {
    // The field keeps its text, shown in the error colour.
    SetValid(false);
    Prompt(e.Message(), "", pbOK);
    // With doFocusOnError, the focus goes back so the user must correct the text.
    if ((FOptions & (1u << doFocusOnError)) && CanFocus()) SetFocus();
  }
  TCustomEdit::DoExit();
}

void TDateEditX::ClearClick() {
  // OnValidateClick runs after FDate is zeroed but before the text is cleared.
  FDate = 0;
  if (OnValidateClick) OnValidateClick(this);
  SetValid(true);
  SetText("");
  if (HandleAllocated() && CanFocus()) SetFocus();
}

void TDateEditX::ValidateClick() {
  if (OnValidateClick) OnValidateClick(this);
}

void TDateEditX::PopupClick() {
  // A second press while the calendar shows closes it.
  if (FPopup->Visible()) {
    FPopup->Hide();
    return;
  }
  if (OnAfterClick) OnAfterClick(this);
  try {
    ReadText();
  } catch (const EConvertError&) {
    SetValid(false);
  }
  TCalendarX* cal = FPopup->CalendarX();
  cal->SetFont(Font());
  cal->Font()->SetColor(clWindowText);
  cal->SetColors(FColorCalendar.get());
  cal->DayNames()->Assign(FDayNames.get());
  cal->MonthNames()->Assign(FMonthNames.get());
  cal->SetStartOfWeek(FStartOfWeek);
  TDateTime d;
  // The calendar opens on today if the field is empty or doPopupToday is set, otherwise on the
  // typed date. If that text does not parse, the calendar keeps the date it had.
  if (Text().empty() || (FOptions & (1u << doPopupToday)))
    cal->SetDate(::Date());
  else if (TryParseDateText(FFormat, Text(), d))
    cal->SetDate(d);
  FPopup->FormShow();
  if (FOptions & (1u << doIsModal)) {
    FPopup->ShowModal();
  } else {
    FPopup->Show();
    if (cal->CanFocus()) cal->SetFocus();
  }
}

void TDateEditX::PopupHidden() {
  // A cancelled popup leaves FDate and the text untouched. OnValidateClick still fires, with the
  // popup as sender.
  if (!FPopup->Cancelled()) SetDate(FPopup->CalendarX()->Date());
  if (OnValidateClick) OnValidateClick(FPopup);
  if (HandleAllocated() && CanFocus()) SetFocus();
}

// ---- from-to panel ----------------------------------------------------------------

TDateFromToX::TDateFromToX(TComponent* AOwner) : TCustomPanel(AOwner) {
  // Both fields start on today's date, and their OnChange events are forwarded as OnChangeFrom and
  // OnChangeTo.
  SetParentFont(true);
  FLabelFrom = new TLabel(this);
  FLabelFrom->SetName("LabelFrom");
  FLabelFrom->SetParent(this);
  FLabelFrom->SetCaption("Du");
  FEditFrom = new TDateEditX(this);
  FEditFrom->SetName("EditFrom");
  FEditFrom->SetParent(this);
  FLabelTo = new TLabel(this);
  FLabelTo->SetName("LabelTo");
  FLabelTo->SetParent(this);
  FLabelTo->SetCaption("Au");
  FEditTo = new TDateEditX(this);
  FEditTo->SetName("EditTo");
  FEditTo->SetParent(this);
  FEditFrom->SetDate(::Date());
  FEditTo->SetDate(::Date());
  FEditFrom->OnChange = [this](TObject* Sender) {
    if (OnChangeFrom) OnChangeFrom(Sender);
  };
  FEditTo->OnChange = [this](TObject* Sender) {
    if (OnChangeTo) OnChangeTo(Sender);
  };
  SetCaption("");
  Layout();
}

// Horizontal places label, edit, label, edit in one row with 8-pixel gaps. Vertical stacks them,
// with the edits indented to 16. The panel is then sized to the last edit plus an 8-pixel margin.
void TDateFromToX::Layout() {
  if (FOrientation == oHorizontal) {
    FLabelFrom->SetBounds(8, 8, FLabelFrom->Width(), FLabelFrom->Height());
    FEditFrom->SetBounds(FLabelFrom->Left() + FLabelFrom->Width() + 8, 8, FEditFrom->Width(), FEditFrom->Height());
    FLabelTo->SetBounds(FEditFrom->Left() + FEditFrom->Width() + 8, 8, FLabelTo->Width(), FLabelTo->Height());
    FEditTo->SetBounds(FLabelTo->Left() + FLabelTo->Width() + 8, 8, FEditTo->Width(), FEditTo->Height());
  } else {
    FLabelFrom->SetBounds(8, 8, FLabelFrom->Width(), FLabelFrom->Height());
    FEditFrom->SetBounds(16, FLabelFrom->Top() + FLabelFrom->Height() + 8, FEditFrom->Width(), FEditFrom->Height());
    FLabelTo->SetBounds(8, FEditFrom->Top() + FEditFrom->Height() + 8, FLabelTo->Width(), FLabelTo->Height());
    FEditTo->SetBounds(16, FLabelTo->Top() + FLabelTo->Height() + 8, FEditTo->Width(), FEditTo->Height());
  }
  SetBounds(Left(), Top(), FEditTo->Left() + FEditTo->Width() + 8, FEditTo->Top() + FEditTo->Height() + 8);
}

void TDateFromToX::SetDateFrom(TDateTime Value) {
  FEditFrom->SetDate(Value);
  // UpdateWindow repaints the panel now instead of waiting for the next paint.
  if (HandleAllocated()) UpdateWindow(Handle());
}

void TDateFromToX::SetDateTo(TDateTime Value) {
  FEditTo->SetDate(Value);
  if (HandleAllocated()) UpdateWindow(Handle());
}

void TDateFromToX::SetTextFrom(const std::string& Value) {
  FLabelFrom->SetCaption(Value);
  // A new caption can change the label's width, so everything after it is moved.
  Layout();
}

void TDateFromToX::SetTextTo(const std::string& Value) {
  FLabelTo->SetCaption(Value);
  Layout();
}

void TDateFromToX::SetPanelOrientation(TOrientation Value) {
  FOrientation = Value;
  Layout();
}

void TDateFromToX::SetOptions(TDateOptions Value) {
  FEditFrom->SetOptions(Value);
  FEditTo->SetOptions(Value);
}

void TDateFromToX::SetShortDateFormat(const TShortDateFormat& Value) {
  FEditFrom->SetShortDateFormat(Value);
  FEditTo->SetShortDateFormat(Value);
}

void TDateFromToX::EnabledChanged() {
  TCustomPanel::EnabledChanged();
  FEditFrom->SetEnabled(Enabled());
  FEditTo->SetEnabled(Enabled());
}

void TDateFromToX::SetButtonBorderStyle(TBorderStyle Value) {
  for (TDateEditX* e : {FEditFrom, FEditTo}) e->SetButtonBorderStyle(Value);
}

void TDateFromToX::SetButtonDateStyle(TDateBtnStyle Value) {
  for (TDateEditX* e : {FEditFrom, FEditTo}) e->SetButtonDateStyle(Value);
}

void TDateFromToX::SetButtonStyle(TButtonStyle Value) {
  for (TDateEditX* e : {FEditFrom, FEditTo}) e->SetButtonStyle(Value);
}

void TDateFromToX::SetColorCalendar(TCalendarColors* Value) {
  for (TDateEditX* e : {FEditFrom, FEditTo}) e->SetColorCalendar(Value);
  Layout();
}

void TDateFromToX::SetColorError(TColor Value) {
  // The new colour shows the next time a field's validity is set.
  for (TDateEditX* e : {FEditFrom, FEditTo}) e->ColorError = Value;
}

void TDateFromToX::SetDayNames(TDayName* Value) {
  for (TDateEditX* e : {FEditFrom, FEditTo}) e->DayNames()->Assign(Value);
}

void TDateFromToX::SetMonthNames(TMonthName* Value) {
  for (TDateEditX* e : {FEditFrom, FEditTo}) e->MonthNames()->Assign(Value);
}

void TDateFromToX::SetShortCuts(TButtonsShortCut* Value) {
  for (TDateEditX* e : {FEditFrom, FEditTo}) e->ShortCuts()->Assign(Value);
}

void TDateFromToX::SetStartOfWeek(int Value) {
  for (TDateEditX* e : {FEditFrom, FEditTo}) e->SetStartOfWeek(Value);
}
