/*
 * Provides the standard controls: labels, single- and multi-line edits, push buttons, check boxes,
 * radio buttons, group boxes, list boxes and combo boxes, mostly as wrappers over the system's
 * window classes. Settings that live in the window styles are sent to the window when it exists
 * and otherwise kept in fields, and the ones fixed at creation call RecreateWnd. Notifications the
 * parent sends back arrive as CN_ messages and become Click, Change and DblClick calls.
 * TWindowStrings holds list and combo items in the window while there is one; DestroyWnd copies
 * them into FSaved and CreateWnd puts them back, so items and the selection survive a recreation.
 */
#include "framework/ui/stdctrls.h"

#include <algorithm>

#include "framework/ui/forms.h"

// ---- TLabel --------------------------------------------------------------

bool IsAccel(char Key, const std::string& Caption) {
  // Finds the first single '&' and compares the character after it; "&&" is a literal ampersand
  // and is stepped over. For example, with "Save && &Exit" and key 'e', the "&&" is skipped and
  // "&E" matches. A '&' in the last position has no letter after it and is ignored.
  for (size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return AnsiUpperCase(std::string(1, Caption[i + 1])) == AnsiUpperCase(std::string(1, Key));
  }
  return false;
}

bool FocusByAccel(char Key, const std::string& Caption, TWinControl* Target) {
  // Returns true only when the focus really moved: a missing target, a caption whose marked letter
  // differs, or a target that cannot take the focus all give false.
  if (!Target || !IsAccel(Key, Caption) || !Target->CanFocus()) return false;
  Target->SetFocus();
  return true;
}

void TLabel::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    // A disabled label, or one that shows '&' literally, does not answer its letter; a nonzero
    // result tells the form the character was handled.
    Message.Result = FEnabled && FShowAccelChar &&
                     FocusByAccel(static_cast<char>(Message.WParam), FText, FFocusControl);
    return;
  }
  TGraphicControl::Dispatch(Message);
}

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 65;
  FHeight = 17;
  // Labels start opaque; SetTransparent clears or restores this flag to match.
  FControlStyle |= csOpaque;
}

UINT TLabel::DrawTextFlags() const {
  // Vertical placement flags work only with single-line text, so a wrapped label always starts at
  // the top. For example, right-aligned, unwrapped and centred gives DT_RIGHT | DT_SINGLELINE |
  // DT_VCENTER | DT_EXPANDTABS. DT_NOPREFIX makes '&' print as itself.
  UINT f = FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
  f |= FWordWrap ? DT_WORDBREAK : DT_SINGLELINE;
  if (!FWordWrap) f |= FLayout == tlCenter ? DT_VCENTER : FLayout == tlBottom ? DT_BOTTOM : DT_TOP;
  if (!FShowAccelChar) f |= DT_NOPREFIX;
  return f | DT_EXPANDTABS;
}

void TLabel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  // A transparent label leaves the parent's pixels under it, and the clear brush keeps the text
  // from painting a background box.
  if (!FTransparent) {
    c->Brush()->SetColor(FColor);
    c->FillRect(r);
  }
  c->Brush()->SetStyle(bsClear);
  std::string text = FText.empty() ? std::string() : FText;
  if (!FEnabled) {
    c->Font()->SetColor(clGrayText);
  }
  c->DrawText(text, r, DrawTextFlags());
}

void TLabel::AdjustBounds() {
  if (!FAutoSize) return;
  // Measures on a screen DC with the label's font selected, so it works before any window or
  // canvas exists, and restores the old font before releasing the DC.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FFont.Handle());
  // With word wrap the width stays fixed and only the height grows; a width of 0 lets a single
  // line take as much room as it needs.
  RECT r{0, 0, FWordWrap ? FWidth : 0, 0};
  // An empty caption is measured as one space, so the label keeps the height of a line rather than
  // shrinking to nothing.
  std::wstring w = Widen(FText.empty() ? std::string(" ") : FText);
  DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r, DrawTextFlags() | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int x = FLeft;
  // A right-aligned label keeps its right edge. For example, left 100, width 65 and new text 40
  // wide gives x = 100 + 65 - 40 = 125.
  if (FAlignment == taRightJustify) x = FLeft + FWidth - r.right;
  SetBounds(x, FTop, r.right, r.bottom);
}

void TLabel::TextChanged() {
  AdjustBounds();
  Invalidate();
}

void TLabel::FontChanged() {
  AdjustBounds();
  Invalidate();
}

void TLabel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TLabel::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  AdjustBounds();
}

void TLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  if (Value)
    FControlStyle &= ~csOpaque;
  else
    FControlStyle |= csOpaque;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TLabel::SetShowAccelChar(bool Value) {
  if (Value == FShowAccelChar) return;
  FShowAccelChar = Value;
  // The '&' marks are measured as text only when they are shown, so switching this changes the
  // label's width.
  AdjustBounds();
  Invalidate();
}

// ---- TCustomEdit, TMemo --------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 121;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FControlStyle = csClickEvents | csSetCaption | csDoubleClicks;
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  // The edit only needs the password style here; the character itself is sent once the window
  // exists.
  if (FPasswordChar) Params.Style |= ES_PASSWORD;
  if (FReadOnly) Params.Style |= ES_READONLY;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
  Params.WinClassName = L"TEdit";
  Params.SysClassName = L"EDIT";
}

void TCustomEdit::CreateWnd() {
  // While the flag is set, EN_CHANGE notifications raised during creation are not passed to
  // Change. If creation throws, the flag is cleared first so later edits still report changes.
  FInSetText = true;
  try {
    TWinControl::CreateWnd();
  } catch (...) {
    FInSetText = false;
    throw;
  }
  FInSetText = false;
  // The stored length limit, password character and modified flag are pushed into the new window,
  // so they survive RecreateWnd.
  SendMessageW(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
  if (FPasswordChar) SendMessageW(FHandle, EM_SETPASSWORDCHAR, static_cast<WPARAM>(static_cast<unsigned char>(FPasswordChar)), 0);
  SendMessageW(FHandle, EM_SETMODIFY, FModified, 0);
}

void TCustomEdit::DestroyWnd() {
  // Reads the window's modified flag before the window goes, so CreateWnd can restore it.
  if (FHandle) FModified = SendMessageW(FHandle, EM_GETMODIFY, 0, 0) != 0;
  TWinControl::DestroyWnd();
}

void TCustomEdit::SetText(const std::string& Value) {
  // Setting the same text does nothing and raises no OnChange. Otherwise the EN_CHANGE from the
  // window is suppressed and Change is called once here, so a change made in code gives exactly
  // one OnChange.
  if (Value == Text()) return;
  FInSetText = true;
  try {
    TWinControl::SetText(Value);
  } catch (...) {
    FInSetText = false;
    throw;
  }
  FInSetText = false;
  Change();
}

void TCustomEdit::SetMaxLength(int Value) {
  // Negative limits become 0.
  FMaxLength = std::max(Value, 0);
  if (FHandle) SendMessageW(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomEdit::SetPasswordChar(char Value) {
  if (Value == FPasswordChar) return;
  FPasswordChar = Value;
  if (FHandle) {
    // The value goes through unsigned char so a character above 127 is not sign-extended into a
    // large WPARAM; repainting shows the new mask at once.
    SendMessageW(FHandle, EM_SETPASSWORDCHAR, static_cast<WPARAM>(static_cast<unsigned char>(Value)), 0);
    Invalidate();
  }
}

void TCustomEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  if (FHandle) SendMessageW(FHandle, EM_SETREADONLY, Value, 0);
}

bool TCustomEdit::Modified() {
  // While the window exists it alone knows about typing, so the window's flag is used; otherwise
  // the flag saved by DestroyWnd or SetModified is returned.
  if (FHandle) return SendMessageW(FHandle, EM_GETMODIFY, 0, 0) != 0;
  return FModified;
}

void TCustomEdit::SetModified(bool Value) {
  FModified = Value;
  if (FHandle) SendMessageW(FHandle, EM_SETMODIFY, Value, 0);
}

int TCustomEdit::SelStart() {
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // EM_GETSEL fills both ends; the start is the caret or the first selected character.
  return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int Value) { SendMessageW(Handle(), EM_SETSEL, Value, Value); }

int TCustomEdit::SelLength() {
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int Value) {
  // Keeps the current start and moves the end to start + Value.
  int start = SelStart();
  SendMessageW(Handle(), EM_SETSEL, start, start + Value);
}

std::string TCustomEdit::SelText() {
  std::string t = Text();
  int s = SelStart(), l = SelLength();
  // A start beyond the text gives an empty string; substr shortens a length that runs past the
  // end.
  if (s < 0 || s > static_cast<int>(t.size())) return std::string();
  return t.substr(static_cast<size_t>(s), static_cast<size_t>(l));
}

void TCustomEdit::SetSelText(const std::string& Value) {
  // TRUE lets the user undo the replacement.
  SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Widen(Value).c_str()));
}

// An end of -1 selects all the text.
void TCustomEdit::SelectAll() { SendMessageW(Handle(), EM_SETSEL, 0, -1); }

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    // Edits reflected back from the parent call Change, except while SetText or CreateWnd hold
    // FInSetText.
    if (HIWORD(Message.WParam) == EN_CHANGE && !FInSetText) Change();
    Message.Result = 0;
    return;
  }
  TWinControl::Dispatch(Message);
}

namespace {

// Lines of a memo: the window text split at CRLF, rebuilt on every change.
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TMemo* Memo) : FMemo(Memo) {}
  // Every member re-reads the memo's whole text and splits it, so nothing is cached and counts
  // always match the window.
  int Count() const override { return static_cast<int>(Lines().size()); }
  void Insert(int Index, const std::string& S) override {
    auto l = Lines();
    // Index may equal the count, which appends a line.
    if (Index < 0 || Index > static_cast<int>(l.size())) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    l.insert(l.begin() + Index, S);
    // Each change rebuilds the full text and writes it back through the memo's SetText, so
    // OnChange fires once per edit that changes the text.
    Store(l);
  }
  void Delete(int Index) override {
    auto l = Lines();
    CheckIndex(Index, l);
    l.erase(l.begin() + Index);
    Store(l);
  }
  void Clear() override { FMemo->SetText(""); }
  std::string Text() const override { return FMemo->Text(); }
  void SetText(const std::string& Value) override { FMemo->SetText(Value); }

 protected:
  std::string Get(int Index) const override {
    auto l = Lines();
    CheckIndex(Index, l);
    return l[static_cast<size_t>(Index)];
  }
  void Put(int Index, const std::string& S) override {
    auto l = Lines();
    CheckIndex(Index, l);
    l[static_cast<size_t>(Index)] = S;
    Store(l);
  }

 private:
  static void CheckIndex(int Index, const std::vector<std::string>& L) {
    if (Index < 0 || Index >= static_cast<int>(L.size()))
      throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  }
  std::vector<std::string> Lines() const {
    // Splits at CRLF. For example, "a\r\n\r\nb" gives {"a", "", "b"}, "a\r\n" gives just {"a"}
    // because the loop ends when start reaches the end, and "" gives no lines.
    std::vector<std::string> out;
    std::string t = FMemo->Text();
    size_t start = 0;
    while (start < t.size()) {
      size_t e = t.find("\r\n", start);
      if (e == std::string::npos) {
        out.push_back(t.substr(start));
        break;
      }
      out.push_back(t.substr(start, e - start));
      start = e + 2;
    }
    return out;
  }
  void Store(const std::vector<std::string>& L) {
    // Joins with CRLF between lines and none after the last.
    std::string t;
    for (size_t i = 0; i < L.size(); ++i) {
      if (i) t += "\r\n";
      t += L[i];
    }
    FMemo->SetText(t);
  }
  TMemo* FMemo;
};

}  // namespace

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this)) {
  FWidth = 185;
  FHeight = 89;
}

TMemo::~TMemo() = default;

void TMemo::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  Params.Style |= ES_MULTILINE;
  // The base edit style turns on horizontal auto-scroll; it is removed and added back only when
  // lines must not wrap. A multi-line edit without it wraps text at the window's edge, so word
  // wrap stays on only when WordWrap is set and no horizontal scroll bar is asked for.
  Params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
  if (!FWordWrap || FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= ES_AUTOHSCROLL;
  if (FWantReturns) Params.Style |= ES_WANTRETURN;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  Params.WinClassName = L"TMemo";
}

void TMemo::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // The edit's own answer comes first; then Tab is given back to the dialog unless WantTabs is
    // set, and Enter reaches the form's default button unless WantReturns is set.
    TCustomEdit::Dispatch(Message);
    if (!FWantTabs) Message.Result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
    if (!FWantReturns) Message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
    return;
  }
  TCustomEdit::Dispatch(Message);
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  // Scroll bars, wrapping and return handling are window styles fixed at creation, so each of
  // these setters rebuilds the window.
  RecreateWnd();
}

void TMemo::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  RecreateWnd();
}

void TMemo::SetWantReturns(bool Value) {
  if (Value == FWantReturns) return;
  FWantReturns = Value;
  RecreateWnd();
}

// ---- buttons -------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  FTabStop = true;
  FControlStyle = csSetCaption | csDoubleClicks;
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
  FColor = clBtnFace;
}

void TButton::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  Params.Style |= FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  // Buttons hold no child controls, so the clipping and control-parent bits that the base
  // parameters may carry are removed.
  Params.Style &= ~static_cast<DWORD>(WS_CLIPCHILDREN);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CONTROLPARENT);
  Params.WinClassName = L"TButton";
  Params.SysClassName = L"BUTTON";
}

void TButton::SetDefault(bool Value) {
  if (Value == FDefault) return;
  FDefault = Value;
  // BM_SETSTYLE with TRUE also repaints, so the default button's heavy frame appears or disappears
  // at once.
  if (FHandle) SendMessageW(FHandle, BM_SETSTYLE, Value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
  // The parent form's modal result is set before the base Click runs the button's OnClick.
  if (FModalResult != 0)
    if (TCustomForm* f = GetParentForm()) f->SetModalResult(FModalResult);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& Message) {
  // Its marked letter presses it (Alt with the letter, or the letter alone
  // while a button has the focus), as in the system's dialogs.
  if (Message.Msg == CM_DIALOGCHAR) {
    Message.Result = IsAccel(static_cast<char>(Message.WParam), Caption()) && CanFocus() ? 1 : 0;
    if (Message.Result) Click();
    return;
  }
  if (Message.Msg == CN_COMMAND) {
    // The button's own click, reflected from the parent, becomes Click.
    if (HIWORD(Message.WParam) == BN_CLICKED) Click();
    Message.Result = 0;
    return;
  }
  TButtonControl::Dispatch(Message);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 97;
  FHeight = 17;
}

void TCheckBox::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  // A non-automatic three-state button does not change its own check; Toggle below decides the
  // next state and sends it.
  Params.Style |= BS_3STATE;
  if (FAlignment == taLeftText) Params.Style |= BS_LEFTTEXT;
  Params.Style &= ~static_cast<DWORD>(WS_CLIPCHILDREN);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CONTROLPARENT);
  Params.WinClassName = L"TCheckBox";
  Params.SysClassName = L"BUTTON";
}

void TCheckBox::CreateWnd() {
  TButtonControl::CreateWnd();
  // The stored state's numeric value is sent as the check value, so the window matches FState
  // after every recreation.
  SendMessageW(FHandle, BM_SETCHECK, static_cast<WPARAM>(FState), 0);
}

void TCheckBox::SetState(TCheckBoxState Value) {
  if (Value == FState) return;
  FState = Value;
  if (FHandle) SendMessageW(FHandle, BM_SETCHECK, static_cast<WPARAM>(Value), 0);
  // Click runs on every real change of state, including changes made in code.
  Click();
}

void TCheckBox::SetAlignment(TLeftRight Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  RecreateWnd();
}

void TCheckBox::Toggle() {
  switch (FState) {
    // With AllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it, unchecked
    // and checked alternate.
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCheckBox::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    WORD code = HIWORD(Message.WParam);
    if (code == BN_CLICKED) Toggle();
    if (code == BN_DOUBLECLICKED) DblClick();
    Message.Result = 0;
    return;
  }
  TButtonControl::Dispatch(Message);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 113;
  FHeight = 17;
}

void TRadioButton::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  // A plain radio button does not check itself or clear its group; SetChecked does both.
  Params.Style |= BS_RADIOBUTTON;
  if (FAlignment == taLeftText) Params.Style |= BS_LEFTTEXT;
  Params.Style &= ~static_cast<DWORD>(WS_CLIPCHILDREN);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CONTROLPARENT);
  Params.WinClassName = L"TRadioButton";
  Params.SysClassName = L"BUTTON";
}

void TRadioButton::CreateWnd() {
  TButtonControl::CreateWnd();
  SendMessageW(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  if (FHandle) SendMessageW(FHandle, BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
  // Checking clears every other TRadioButton with the same parent; unchecking just clears this one
  // and raises no Click.
  if (Value) {
    if (FParent)
      for (int i = 0; i < FParent->ControlCount(); ++i)
        if (auto* r = dynamic_cast<TRadioButton*>(FParent->Controls(i)); r && r != this) r->SetChecked(false);
    Click();
  }
}

void TRadioButton::SetAlignment(TLeftRight Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  RecreateWnd();
}

void TRadioButton::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    WORD code = HIWORD(Message.WParam);
    if (code == BN_CLICKED) SetChecked(true);
    if (code == BN_DOUBLECLICKED) DblClick();
    Message.Result = 0;
    return;
  }
  TButtonControl::Dispatch(Message);
}

// ---- TGroupBox -----------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 185;
  FHeight = 105;
  FColor = clBtnFace;
}

void TGroupBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.WinClassName = L"TGroupBox";
}

void TGroupBox::AdjustClientRect(TRect& Rect) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FFont.Handle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Moves the client area below one line of caption text and insets every side by 2. For example,
  // a text height of 16 turns 0,0,185,105 into 2,18,183,103.
  Rect.top += tm.tmHeight;
  InflateRect(&Rect, -2, -2);
}

void TGroupBox::Paint() {
  TCanvas* c = Canvas();
  int h = c->TextHeight("0");
  TRect r = ClientRect();
  // The frame starts half a text line down, so the caption line runs through its middle.
  r.top += h / 2;
  DrawEdge(c->Handle(), &r, EDGE_ETCHED, BF_RECT);
  std::string caption = FText;
  if (!caption.empty()) {
    TRect t = Rect(8, 0, 8, h);
    // The DT_CALCRECT call only measures, sizing t to the caption from x = 8; the second call
    // draws the caption there with the brush set to the control's color.
    c->DrawText(caption, t, DT_SINGLELINE | DT_CALCRECT);
    c->Brush()->SetColor(FColor);
    c->DrawText(caption, t, DT_SINGLELINE);
  }
}

// ---- TWindowStrings ------------------------------------------------------

TWindowStrings::TWindowStrings(TWinControl* Control, const TMessages& Messages) : FControl(Control), FMsg(Messages) {}

// With a window every member goes through the message table in FMsg; without one it uses FSaved.
bool TWindowStrings::Live() const { return FControl->HandleAllocated(); }

int TWindowStrings::Count() const {
  if (!Live()) return FSaved.Count();
  return static_cast<int>(SendMessageW(FControl->Handle(), FMsg.GetCount, 0, 0));
}

void TWindowStrings::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

std::string TWindowStrings::Get(int Index) const {
  // Without a window FSaved does its own index check.
  if (!Live()) return FSaved[Index];
  CheckIndex(Index);
  HWND h = FControl->Handle();
  LRESULT len = SendMessageW(h, FMsg.GetTextLen, static_cast<WPARAM>(Index), 0);
  if (len < 0) return std::string();
  // One extra character leaves room for the terminator the control writes; the string is then cut
  // to the count actually copied.
  std::wstring w(static_cast<size_t>(len) + 1, L'\0');
  len = SendMessageW(h, FMsg.GetText, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(w.data()));
  w.resize(static_cast<size_t>(std::max<LRESULT>(len, 0)));
  return Narrow(w);
}

void TWindowStrings::Put(int Index, const std::string& S) {
  // There is no message to replace an item's text, so the item is deleted and inserted again at
  // the same index, with its object carried across.
  TObject* o = GetObject(Index);
  Delete(Index);
  Insert(Index, S);
  PutObject(Index, o);
}

TObject* TWindowStrings::GetObject(int Index) const {
  if (!Live()) return FSaved.Objects(Index);
  CheckIndex(Index);
  // The item's data value holds the TObject pointer stored by PutObject.
  return reinterpret_cast<TObject*>(SendMessageW(FControl->Handle(), FMsg.GetItemData, static_cast<WPARAM>(Index), 0));
}

void TWindowStrings::PutObject(int Index, TObject* AObject) {
  if (!Live()) {
    FSaved.SetObjects(Index, AObject);
    return;
  }
  CheckIndex(Index);
  SendMessageW(FControl->Handle(), FMsg.SetItemData, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(AObject));
}

int TWindowStrings::Add(const std::string& S) {
  if (!Live()) {
    // Mimics a sorted window without one: the new item goes after every item that compares equal
    // or lower, ignoring case, so equal items keep the order they were added in. For example,
    // adding "Banana" to {"apple", "cherry"} returns 1.
    if (Sorted) {
      int i = 0;
      while (i < FSaved.Count() && AnsiCompareText(FSaved[i], S) <= 0) ++i;
      FSaved.Insert(i, S);
      return i;
    }
    return FSaved.Add(S);
  }
  std::wstring w = Widen(S);
  // A sorting window places the item itself, and the index returned is where it landed; a negative
  // result is an error or lack of space.
  LRESULT r = SendMessageW(FControl->Handle(), FMsg.AddString, 0, reinterpret_cast<LPARAM>(w.c_str()));
  if (r < 0) throw EOutOfMemory("Out of memory adding a list item");
  return static_cast<int>(r);
}

void TWindowStrings::Insert(int Index, const std::string& S) {
  if (!Live()) {
    FSaved.Insert(Index, S);
    return;
  }
  // Index may equal the count, which appends.
  if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  std::wstring w = Widen(S);
  LRESULT r = SendMessageW(FControl->Handle(), FMsg.InsertString, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(w.c_str()));
  if (r < 0) throw EOutOfMemory("Out of memory adding a list item");
}

void TWindowStrings::Delete(int Index) {
  if (!Live()) {
    FSaved.Delete(Index);
    return;
  }
  CheckIndex(Index);
  SendMessageW(FControl->Handle(), FMsg.DeleteString, static_cast<WPARAM>(Index), 0);
}

void TWindowStrings::Clear() {
  if (!Live()) {
    FSaved.Clear();
    return;
  }
  SendMessageW(FControl->Handle(), FMsg.ResetContent, 0, 0);
}

int TWindowStrings::IndexOf(const std::string& S) const {
  // Compares case-insensitively and returns the first match; with a window each Get is a round
  // trip to the control.
  for (int i = 0, n = Count(); i < n; ++i)
    if (AnsiCompareText(Get(i), S) == 0) return i;
  return -1;
}

void TWindowStrings::SetUpdateState(bool Updating) {
  if (Live()) {
    // Turns painting off for a batch of changes; when painting is turned back on, the whole
    // control is invalidated so it shows the result.
    SendMessageW(FControl->Handle(), WM_SETREDRAW, Updating ? FALSE : TRUE, 0);
    if (!Updating) InvalidateRect(FControl->Handle(), nullptr, TRUE);
  }
}

void TWindowStrings::SaveFromWindow() {
  if (!Live()) return;
  // Clears FSaved first, then copies each item's text and object out of the window while it still
  // exists.
  FSaved.Clear();
  int n = Count();
  for (int i = 0; i < n; ++i) FSaved.AddObject(Get(i), GetObject(i));
}

void TWindowStrings::LoadIntoWindow() {
  if (!Live()) return;
  HWND h = FControl->Handle();
  // Items go in with AddString, so a sorting window reorders them, and each object is attached at
  // the index the window reports; FSaved is then emptied so only the window holds the items.
  SendMessageW(h, FMsg.ResetContent, 0, 0);
  for (int i = 0; i < FSaved.Count(); ++i) {
    std::wstring w = Widen(FSaved[i]);
    LRESULT r = SendMessageW(h, FMsg.AddString, 0, reinterpret_cast<LPARAM>(w.c_str()));
    if (r >= 0) SendMessageW(h, FMsg.SetItemData, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(FSaved.Objects(i)));
  }
  FSaved.Clear();
}

// ---- TCustomListBox ------------------------------------------------------

namespace {
// Listed in the order of TMessages' fields, which is how TWindowStrings finds the list box
// messages and the combo box equivalents below.
const TWindowStrings::TMessages kListBoxMessages{LB_GETCOUNT,     LB_GETTEXT,     LB_GETTEXTLEN,
                                                 LB_ADDSTRING,    LB_INSERTSTRING, LB_DELETESTRING,
                                                 LB_RESETCONTENT, LB_GETITEMDATA,  LB_SETITEMDATA};
const TWindowStrings::TMessages kComboBoxMessages{CB_GETCOUNT,     CB_GETLBTEXT,   CB_GETLBTEXTLEN,
                                                  CB_ADDSTRING,    CB_INSERTSTRING, CB_DELETESTRING,
                                                  CB_RESETCONTENT, CB_GETITEMDATA,  CB_SETITEMDATA};

void DefaultDrawText(TCanvas* Canvas, const std::string& Text, TRect Rect) {
  // Fills with the current brush, indents by 2 pixels, and draws the text over that fill on one
  // vertically centred line with '&' shown as itself.
  Canvas->FillRect(Rect);
  Rect.left += 2;
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->DrawText(Text, Rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}
}  // namespace

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TWindowStrings>(this, kListBoxMessages)) {
  FWidth = 121;
  FHeight = 97;
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FControlStyle = csSetCaption | csDoubleClicks;
}

// The flag is set before FItems and the base classes are destroyed.
TCustomListBox::~TCustomListBox() { FComponentState |= csDestroying; }

void TCustomListBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // LBS_NOTIFY makes the window send the selection and double-click notices handled in Dispatch;
  // LBS_HASSTRINGS keeps text in owner-drawn lists, so TWindowStrings can still read it.
  Params.Style |= LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
  Params.Style &= ~static_cast<DWORD>(WS_CLIPCHILDREN);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CONTROLPARENT);
  if (FSorted) Params.Style |= LBS_SORT;
  if (FMultiSelect) Params.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (FStyle == lbOwnerDrawFixed) Params.Style |= LBS_OWNERDRAWFIXED;
  if (FStyle == lbOwnerDrawVariable) Params.Style |= LBS_OWNERDRAWVARIABLE;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
  Params.WinClassName = L"TListBox";
  Params.SysClassName = L"LISTBOX";
}

void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  // Items go in first, because the selection messages after it need the items to exist.
  FItems->LoadIntoWindow();
  if (FStyle == lbOwnerDrawFixed) SendMessageW(FHandle, LB_SETITEMHEIGHT, 0, FItemHeight);
  if (FMultiSelect) {
    for (int i : FSavedSelection) SendMessageW(FHandle, LB_SETSEL, TRUE, i);
    if (FSavedIndex >= 0) SendMessageW(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(FSavedIndex), FALSE);
  } else if (FSavedIndex >= 0) {
    SendMessageW(FHandle, LB_SETCURSEL, static_cast<WPARAM>(FSavedIndex), 0);
  }
  // Clearing the saved state makes ItemIndex and Selected read the window from now on.
  FSavedSelection.clear();
  FSavedIndex = -1;
}

void TCustomListBox::DestroyWnd() {
  if (FHandle) {
    // Saved before the items are copied out, while the window can still answer.
    FSavedIndex = ItemIndex();
    FSavedSelection.clear();
    if (FMultiSelect)
      for (int i = 0, n = FItems->Count(); i < n; ++i)
        if (Selected(i)) FSavedSelection.push_back(i);
    FItems->SaveFromWindow();
  }
  TWinControl::DestroyWnd();
}

int TCustomListBox::ItemIndex() {
  if (!FHandle) return FSavedIndex;
  // In multi-select lists the index is the caret (focused) item, not a selected one.
  if (FMultiSelect) return static_cast<int>(SendMessageW(FHandle, LB_GETCARETINDEX, 0, 0));
  return static_cast<int>(SendMessageW(FHandle, LB_GETCURSEL, 0, 0));
}

void TCustomListBox::SetItemIndex(int Value) {
  // Out-of-range values become -1. For example, with 3 items, 5 clears the selection.
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  // Setting the current index again does nothing and raises no Click.
  if (Value == ItemIndex()) return;
  if (!FHandle) {
    FSavedIndex = Value;
  } else if (FMultiSelect) {
    SendMessageW(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(Value), FALSE);
  } else {
    SendMessageW(FHandle, LB_SETCURSEL, static_cast<WPARAM>(Value), 0);
  }
  // Changes made in code also call Click.
  Click();
}

void TCustomListBox::SetMultiSelect(bool Value) {
  if (Value == FMultiSelect) return;
  FMultiSelect = Value;
  RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool Value) {
  if (Value == FExtendedSelect) return;
  FExtendedSelect = Value;
  RecreateWnd();
}

bool TCustomListBox::Selected(int Index) {
  if (!FHandle) {
    // Without a window the answer comes from the selection saved by DestroyWnd, or from
    // FSavedIndex in single-select lists.
    if (FMultiSelect)
      return std::find(FSavedSelection.begin(), FSavedSelection.end(), Index) != FSavedSelection.end();
    return Index == FSavedIndex;
  }
  LRESULT r = SendMessageW(FHandle, LB_GETSEL, static_cast<WPARAM>(Index), 0);
  if (r == LB_ERR) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return r > 0;
}

void TCustomListBox::SetSelected(int Index, bool Value) {
  if (FMultiSelect) {
    if (SendMessageW(Handle(), LB_SETSEL, Value, Index) == LB_ERR)
      throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  } else if (Value) {
    SetItemIndex(Index);
  } else if (ItemIndex() == Index) {
    SetItemIndex(-1);
  }
}

int TCustomListBox::SelCount() {
  // -1 means the list is not multi-select.
  if (!FMultiSelect) return -1;
  return static_cast<int>(SendMessageW(Handle(), LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  FItems->Sorted = Value;
  RecreateWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  RecreateWnd();
}

int TCustomListBox::ItemHeight() {
  // A standard list reports its own row height; owner-drawn lists use the stored value.
  if (FHandle && FStyle == lbStandard) return static_cast<int>(SendMessageW(FHandle, LB_GETITEMHEIGHT, 0, 0));
  return FItemHeight;
}

void TCustomListBox::SetItemHeight(int Value) {
  // Zero or negative heights are ignored.
  if (Value <= 0) return;
  FItemHeight = Value;
  if (FHandle && FStyle == lbOwnerDrawFixed) {
    SendMessageW(FHandle, LB_SETITEMHEIGHT, 0, Value);
    Invalidate();
  }
}

int TCustomListBox::TopIndex() { return static_cast<int>(SendMessageW(Handle(), LB_GETTOPINDEX, 0, 0)); }

void TCustomListBox::SetTopIndex(int Value) { SendMessageW(Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(Value), 0); }

int TCustomListBox::ItemAtPos(TPoint P, bool Existing) {
  LRESULT r = SendMessageW(Handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(P.x, P.y));
  // The low word holds the nearest item and a nonzero high word means the point lies outside the
  // items; then the result is -1 when only existing items count, or the item count, an index just
  // past the end.
  int index = LOWORD(r);
  bool outside = HIWORD(r) != 0;
  if (outside && Existing) return -1;
  if (outside) return FItems->Count();
  return index;
}

TRect TCustomListBox::ItemRect(int Index) {
  RECT r{};
  SendMessageW(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
  return r;
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // A handler replaces all default painting, including the background fill.
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas.FillRect(Rect);
  if (Index >= 0 && Index < FItems->Count()) DefaultDrawText(&FCanvas, FItems->Strings(Index), Rect);
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND:
      switch (HIWORD(Message.WParam)) {
        case LBN_SELCHANGE: Click(); break;
        case LBN_DBLCLK: DblClick(); break;
        default: break;
      }
      Message.Result = 0;
      return;
    case CN_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
      TOwnerDrawState state = static_cast<TOwnerDrawState>(d->itemState);
      // The canvas borrows the item's DC only for this message, with the control's font and either
      // the normal or the highlight colors.
      FCanvas.SetHandle(d->hDC);
      FCanvas.Font()->Assign(&FFont);
      FCanvas.Brush()->SetColor(FColor);
      if (state & odSelected) {
        FCanvas.Brush()->SetColor(clHighlight);
        FCanvas.Font()->SetColor(clHighlightText);
      }
      int index = static_cast<int>(d->itemID);
      // An item ID of -1, an empty list with the focus, maps to index -1, which the default
      // drawing skips apart from the fill.
      if (d->itemID == static_cast<UINT>(-1)) index = -1;
      try {
        DrawItem(index, d->rcItem, state);
        if (state & odFocused) DrawFocusRect(d->hDC, &d->rcItem);
      } catch (...) {
        // The DC is detached on both paths, so the canvas never keeps a handle the system reuses
        // after the message.
        FCanvas.SetHandle(nullptr);
        throw;
      }
      FCanvas.SetHandle(nullptr);
      Message.Result = TRUE;
      return;
    }
    case CN_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
      int h = FItemHeight;
      // Each item's height starts at FItemHeight; only variable owner-draw lists ask MeasureItem
      // to change it.
      if (FStyle == lbOwnerDrawVariable) MeasureItem(static_cast<int>(m->itemID), h);
      m->itemHeight = static_cast<UINT>(h);
      Message.Result = TRUE;
      return;
    }
    default:
      TWinControl::Dispatch(Message);
  }
}

// ---- TCustomComboBox -----------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TWindowStrings>(this, kComboBoxMessages)) {
  FWidth = 145;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FControlStyle = csSetCaption | csDoubleClicks;
}

TCustomComboBox::~TCustomComboBox() { FComponentState |= csDestroying; }

void TCustomComboBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Style |= WS_VSCROLL | CBS_AUTOHSCROLL | CBS_HASSTRINGS;
  Params.Style &= ~static_cast<DWORD>(WS_CLIPCHILDREN);
  switch (FStyle) {
    case csDropDown: Params.Style |= CBS_DROPDOWN; break;
    case csSimple: Params.Style |= CBS_SIMPLE; break;
    case csDropDownList: Params.Style |= CBS_DROPDOWNLIST; break;
    case csOwnerDrawFixed: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case csOwnerDrawVariable: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
  }
  if (FSorted) Params.Style |= CBS_SORT;
  // A drop-down combo's window height includes its list. For example, height 21, item height 16
  // and a drop-down count of 8 give 21 + 128 + 2 = 151; counts below 1 count as 1.
  if (FStyle != csSimple) Params.Height = FHeight + FItemHeight * std::max(FDropDownCount, 1) + 2;
  Params.WinClassName = L"TComboBox";
  Params.SysClassName = L"COMBOBOX";
}

void TCustomComboBox::CreateWnd() {
  // The text is taken before the base creates the window. It is put back only after the items and
  // selection, because selecting an item replaces the edit text; list-only styles show the
  // selected item instead.
  std::string text = FText;
  TWinControl::CreateWnd();
  FItems->LoadIntoWindow();
  if (FMaxLength) SendMessageW(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
  if (FSavedIndex >= 0) SendMessageW(FHandle, CB_SETCURSEL, static_cast<WPARAM>(FSavedIndex), 0);
  if (FStyle == csDropDown || FStyle == csSimple) SetWindowTextW(FHandle, Widen(text).c_str());
  FSavedIndex = -1;
}

void TCustomComboBox::DestroyWnd() {
  if (FHandle) {
    FSavedIndex = ItemIndex();
    FItems->SaveFromWindow();
  }
  TWinControl::DestroyWnd();
}

void TCustomComboBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (FHandle && FStyle != csSimple) {
    // FHeight keeps the visible height, while the window gets the list's height added as in
    // CreateParams.
    FHeight = AHeight;
    SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight + FItemHeight * std::max(FDropDownCount, 1) + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

int TCustomComboBox::ItemIndex() {
  if (!FHandle) return FSavedIndex;
  return static_cast<int>(SendMessageW(FHandle, CB_GETCURSEL, 0, 0));
}

void TCustomComboBox::SetItemIndex(int Value) {
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  if (Value == ItemIndex()) return;
  if (FHandle)
    SendMessageW(FHandle, CB_SETCURSEL, static_cast<WPARAM>(Value), 0);
  else {
    FSavedIndex = Value;
    // Without a window the text follows the chosen item, so both agree once the window is created.
    FText = Value >= 0 ? FItems->Strings(Value) : std::string();
  }
  // Change then Click, the same order as a selection made by the user.
  Change();
  Click();
}

void TCustomComboBox::SetText(const std::string& Value) {
  // List-only styles cannot hold free text: the text selects the item that matches it, ignoring
  // case, and text with no match clears the selection.
  if (FStyle != csDropDown && FStyle != csSimple) {
    int i = FItems->IndexOf(Value);
    SetItemIndex(i);
    return;
  }
  if (Value == Text()) return;
  TWinControl::SetText(Value);
  Change();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  RecreateWnd();
}

void TCustomComboBox::SetMaxLength(int Value) {
  FMaxLength = std::max(Value, 0);
  if (FHandle) SendMessageW(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomComboBox::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  FItems->Sorted = Value;
  RecreateWnd();
}

// False when there is no window.
bool TCustomComboBox::DroppedDown() { return FHandle && SendMessageW(FHandle, CB_GETDROPPEDSTATE, 0, 0) != 0; }

void TCustomComboBox::SetDroppedDown(bool Value) { SendMessageW(Handle(), CB_SHOWDROPDOWN, Value, 0); }

void TCustomComboBox::Clear() {
  FItems->Clear();
  // Editable styles also lose their text; list-only styles show nothing once no item is selected.
  if (FStyle == csDropDown || FStyle == csSimple) TWinControl::SetText("");
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas.FillRect(Rect);
  if (Index >= 0 && Index < FItems->Count()) DefaultDrawText(&FCanvas, FItems->Strings(Index), Rect);
}

void TCustomComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND:
      switch (HIWORD(Message.WParam)) {
        case CBN_EDITCHANGE: Change(); break;
        case CBN_SELCHANGE:
          // A selection from the list reports Change before Click, matching SetItemIndex.
          Change();
          Click();
          break;
        case CBN_DROPDOWN:
          if (OnDropDown) OnDropDown(this);
          break;
        case CBN_SETFOCUS:
          // The parent form is told this combo has the focus before the control's own DoEnter
          // runs.
          if (TCustomForm* f = GetParentForm()) f->FocusControl(this);
          DoEnter();
          break;
        case CBN_KILLFOCUS: DoExit(); break;
        case CBN_DBLCLK: DblClick(); break;
        default: break;
      }
      Message.Result = 0;
      return;
    case CN_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
      TOwnerDrawState state = static_cast<TOwnerDrawState>(d->itemState);
      FCanvas.SetHandle(d->hDC);
      FCanvas.Font()->Assign(&FFont);
      FCanvas.Brush()->SetColor(FColor);
      if (state & odSelected) {
        FCanvas.Brush()->SetColor(clHighlight);
        FCanvas.Font()->SetColor(clHighlightText);
      }
      // An item ID of -1 becomes index -1, which the default drawing skips apart from the fill.
      int index = d->itemID == static_cast<UINT>(-1) ? -1 : static_cast<int>(d->itemID);
      try {
        DrawItem(index, d->rcItem, state);
        if (state & odFocused) DrawFocusRect(d->hDC, &d->rcItem);
      } catch (...) {
        FCanvas.SetHandle(nullptr);
        throw;
      }
      FCanvas.SetHandle(nullptr);
      Message.Result = TRUE;
      return;
    }
    case CN_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
      int h = FItemHeight;
      // Unlike the list box, this calls OnMeasureItem directly and only for variable owner-draw;
      // otherwise every item gets FItemHeight.
      if (FStyle == csOwnerDrawVariable && OnMeasureItem) OnMeasureItem(this, static_cast<int>(m->itemID), h);
      m->itemHeight = static_cast<UINT>(h);
      Message.Result = TRUE;
      return;
    }
    default:
      TWinControl::Dispatch(Message);
  }
}
