/*
 * Wraps the system's open and save file dialogs and builds message boxes as ordinary forms.
 * TOpenDialog::DoExecute converts Options and Filter into an OPENFILENAMEW, runs the system dialog
 * with a hook that centres it over its owner, and then reads the chosen names, filter index and
 * flags back into the component. CreateMessageDialog lays out an optional icon, a word-wrapped
 * message label and a centred row of buttons taken from kButtons. MessageDlg shows that form
 * modally, and MessageDialogText reads the message back out of such a form.
 */
#include "framework/ui/dialogs.h"

#include <algorithm>

#include "framework/ui/extctrls.h"
#include "framework/ui/stdctrls.h"

// Each option bit found in the table adds its OFN_ flag, and OFN_EXPLORER is added unless
// ofOldStyleDialog is set. For example, ofReadOnly|ofFileMustExist gives
// OFN_EXPLORER|OFN_READONLY|OFN_FILEMUSTEXIST; bits not in the table add nothing.
DWORD OpenOptionsToFlags(TOpenOptions Options) {
  struct TMap {
    TOpenOptions Option;
    DWORD Flag;
  };
  static const TMap map[] = {
      {ofReadOnly, OFN_READONLY}, {ofOverwritePrompt, OFN_OVERWRITEPROMPT}, {ofHideReadOnly, OFN_HIDEREADONLY},
      {ofNoChangeDir, OFN_NOCHANGEDIR}, {ofShowHelp, OFN_SHOWHELP}, {ofNoValidate, OFN_NOVALIDATE},
      {ofAllowMultiSelect, OFN_ALLOWMULTISELECT}, {ofPathMustExist, OFN_PATHMUSTEXIST},
      {ofFileMustExist, OFN_FILEMUSTEXIST}, {ofCreatePrompt, OFN_CREATEPROMPT}, {ofShareAware, OFN_SHAREAWARE},
      {ofNoReadOnlyReturn, OFN_NOREADONLYRETURN}, {ofNoTestFileCreate, OFN_NOTESTFILECREATE},
      {ofNoNetworkButton, OFN_NONETWORKBUTTON}, {ofNoLongNames, OFN_NOLONGNAMES},
      {ofNoDereferenceLinks, OFN_NODEREFERENCELINKS}, {ofEnableIncludeNotify, OFN_ENABLEINCLUDENOTIFY},
      {ofEnableSizing, OFN_ENABLESIZING},
  };
  DWORD flags = (Options & ofOldStyleDialog) ? 0 : OFN_EXPLORER;
  for (const auto& m : map)
    if (Options & m.Option) flags |= m.Flag;
  return flags;
}

// Every '|' becomes a NUL and two more NULs are appended, so "A|*.a" becomes "A\0*.a\0\0" and the
// list is double-NUL terminated even without a trailing '|'.
std::wstring FilterToWide(const std::string& Filter) {
  std::wstring w = Widen(Filter);
  for (wchar_t& c : w)
    if (c == L'|') c = L'\0';
  w.push_back(L'\0');
  w.push_back(L'\0');
  return w;
}

// Splits NUL-separated strings, stopping at an empty string or at Size. One part is a full path.
// Several parts are a directory followed by names, and the directory (through
// IncludeTrailingBackslash) is prefixed to each name. An empty buffer gives an empty vector.
std::vector<std::string> SplitMultiSelect(const wchar_t* Buffer, size_t Size) {
  std::vector<std::wstring> parts;
  size_t i = 0;
  while (i < Size && Buffer[i]) {
    size_t start = i;
    while (i < Size && Buffer[i]) ++i;
    parts.emplace_back(Buffer + start, i - start);
    // Steps over the NUL that ended this part.
    ++i;
  }
  std::vector<std::string> out;
  if (parts.size() == 1) {
    out.push_back(Narrow(parts[0]));
  } else if (parts.size() > 1) {
    std::string dir = IncludeTrailingBackslash(Narrow(parts[0]));
    for (size_t k = 1; k < parts.size(); ++k) out.push_back(dir + Narrow(parts[k]));
  }
  return out;
}

namespace {

// The file dialog is placed where the system likes (under Wine, the screen's
// corner); like the program's own dialogs it goes over the window it belongs
// to, kept on the screen.
void CentreOverOwner(HWND Dialog) {
  HWND owner = GetWindow(Dialog, GW_OWNER);
  RECT d, o, screen;
  if (!GetWindowRect(Dialog, &d)) return;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  // With no owner, a hidden owner, or an unreadable owner rectangle, the dialog is centred on the
  // work area instead.
  if (!owner || !IsWindowVisible(owner) || !GetWindowRect(owner, &o)) o = screen;
  const int w = d.right - d.left, h = d.bottom - d.top;
  int left = (o.left + o.right) / 2 - w / 2, top = (o.top + o.bottom) / 2 - h / 2;
  // Clamps into the work area: owner centre 1800, width 400 and work right 1920 give left 1600,
  // clamped to 1920-400=1520.
  left = std::max<int>(screen.left, std::min<int>(left, screen.right - w));
  top = std::max<int>(screen.top, std::min<int>(top, screen.bottom - h));
  SetWindowPos(Dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// An explorer-style hook receives a child dialog inside the file dialog, so GetParent gives the
// window to move once CDN_INITDONE arrives.
UINT_PTR CALLBACK FileDialogHook(HWND Dialog, UINT Msg, WPARAM, LPARAM LParam) {
  if (Msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(LParam)->code == CDN_INITDONE)
    CentreOverOwner(GetParent(Dialog));
  return 0;
}

// An old-style hook receives the dialog itself; returning TRUE from WM_INITDIALOG keeps the
// default focus.
UINT_PTR CALLBACK OldFileDialogHook(HWND Dialog, UINT Msg, WPARAM, LPARAM) {
  if (Msg == WM_INITDIALOG) {
    CentreOverOwner(Dialog);
    return TRUE;
  }
  return 0;
}

}  // namespace

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner), FFiles(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() { return DoExecute(false); }

bool TSaveDialog::Execute() { return DoExecute(true); }

bool TOpenDialog::DoExecute(bool Save) {
  // Multi-select needs room for a directory plus many names: 65536 wide characters, against
  // MAX_PATH*2 otherwise.
  const size_t size = (Options & ofAllowMultiSelect) ? 65536 : MAX_PATH * 2;
  std::vector<wchar_t> buffer(size, L'\0');
  std::wstring initial = Widen(FileName);
  // FileName preloads the selection, cut to size-1 characters so a terminating NUL always remains.
  std::copy_n(initial.begin(), std::min(initial.size(), size - 1), buffer.begin());
  // These wide strings live until the call returns, because ofn points into them.
  std::wstring filter = FilterToWide(Filter);
  std::wstring dir = Widen(InitialDir);
  std::wstring title = Widen(Title);
  std::wstring ext = Widen(DefaultExt);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : dir.c_str();
  ofn.lpstrTitle = Title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : ext.c_str();
  // The hook is always enabled so the dialog can be centred; which hook is used depends on whether
  // OFN_EXPLORER ended up set.
  ofn.Flags = OpenOptionsToFlags(Options) | OFN_ENABLEHOOK;
  ofn.lpfnHook = (ofn.Flags & OFN_EXPLORER) ? FileDialogHook : OldFileDialogHook;
  // OnShow and OnClose bracket the modal call and fire even when the user cancels.
  if (OnShow) OnShow(this);
  BOOL ok = Save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (OnClose) OnClose(this);
  // Files is cleared before the result is checked, so on cancel Files is empty while FileName
  // keeps its earlier value.
  FFiles->Clear();
  if (!ok) return false;
  // The system writes back the filter the user picked and the read-only and extension state, found
  // in Flags.
  FilterIndex = static_cast<int>(ofn.nFilterIndex);
  if (ofn.Flags & OFN_READONLY)
    Options |= ofReadOnly;
  else
    Options &= ~ofReadOnly;
  if (ofn.Flags & OFN_EXTENSIONDIFFERENT)
    Options |= ofExtensionDifferent;
  else
    Options &= ~ofExtensionDifferent;
  std::vector<std::string> names = (Options & ofAllowMultiSelect)
                                       ? SplitMultiSelect(buffer.data(), size)
                                       : std::vector<std::string>{Narrow(buffer.data())};
  for (const std::string& n : names) FFiles->Add(n);
  // With several files chosen, FileName becomes the first full path.
  FileName = names.empty() ? std::string() : names.front();
  return true;
}

namespace {

struct TButtonInfo {
  TMsgDlgButtons Button;
  const char* Name;
  const char* Caption;
  int Result;
};

// The table's order is the buttons' left-to-right order, and it decides which of Yes and OK is
// found first for the default.
const TButtonInfo kButtons[] = {
    {mbYes, "Yes", "&Yes", mrYes},           {mbNo, "No", "&No", mrNo},
    {mbOK, "OK", "OK", mrOk},                {mbCancel, "Cancel", "Cancel", mrCancel},
    {mbAbort, "Abort", "&Abort", mrAbort},   {mbRetry, "Retry", "&Retry", mrRetry},
    {mbIgnore, "Ignore", "&Ignore", mrIgnore}, {mbAll, "All", "&All", mrAll},
    {mbNoToAll, "NoToAll", "N&o to All", mrNoToAll}, {mbYesToAll, "YesToAll", "Yes to &All", mrYesToAll},
    {mbHelp, "Help", "&Help", mrNone},
};

}  // namespace

namespace {

// The message label of a box whose text, as shown, is not its ANSI text:
// drawn from its UTF-8 form.
class TRealTextLabel : public TLabel {
 public:
  TRealTextLabel(TComponent* AOwner, const std::string& Utf8) : TLabel(AOwner), Real(Utf8) {}
  const std::string Real;

 protected:
  void Paint() override {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    c->Brush()->SetStyle(bsClear);
    // Through the canvas first, so that it holds the label's font.
    TRect none = r;
    // A copy of r is used because DT_CALCRECT rewrites its rectangle; r stays the bounds for the
    // real drawing.
    c->DrawText(std::string(), none, DrawTextFlags() | DT_CALCRECT);
    const std::wstring w = WidenUtf8(Real);
    DrawTextW(c->Handle(), w.c_str(), static_cast<int>(w.size()), &r, DrawTextFlags());
  }
};

}  // namespace

// Components are scanned in order. A TRealTextLabel returns its UTF-8 text directly; otherwise the
// label named "Message" returns its caption converted from ANSI. A null dialog or no match gives
// an empty string.
std::string MessageDialogText(TCustomForm* Dialog) {
  for (int i = 0; Dialog && i < Dialog->ComponentCount(); ++i) {
    if (auto* real = dynamic_cast<TRealTextLabel*>(Dialog->Components(i))) return real->Real;
    if (auto* label = dynamic_cast<TLabel*>(Dialog->Components(i)); label && label->Name() == "Message")
      return AnsiToUtf8(label->Caption());
  }
  return std::string();
}

std::unique_ptr<TForm> CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  // Drawn from its UTF-8 form wherever that is not the ANSI text itself: a
  // character beyond ANSI, or a name spelt as holding text of a spelling.
  const std::string Shown = AnsiSpelledToUtf8(Msg);
  // RealMsg stays empty when the UTF-8 form equals the plain ANSI conversion; a plain TLabel then
  // suffices.
  const std::string RealMsg = Shown == AnsiToUtf8(Msg) ? std::string() : Shown;
  static const char* captions[] = {"Warning", "Error", "Information", "Confirmation", ""};
  static const LPCSTR icons[] = {IDI_EXCLAMATION, IDI_HAND, IDI_ASTERISK, IDI_QUESTION, nullptr};
  auto form = std::make_unique<TForm>(nullptr, "TMessageForm");
  form->SetBorderStyle(bsDialog);
  form->SetPosition(poScreenCenter);
  form->SetCaption(DlgType == mtCustom ? (Application ? Application->Title() : std::string()) : captions[DlgType]);
  const int margin = 10, spacing = 10, buttonWidth = 75, buttonHeight = 25, gap = 8;
  int textLeft = margin;
  int iconHeight = 0;
  if (icons[DlgType]) {
    auto* image = new TImage(form.get());
    image->SetName("Image");
    image->SetBounds(margin, margin, 32, 32);
    // LOWORD recovers the resource id from the LPCSTR IDI_ value for LoadIconW; CopyIcon gives the
    // image its own icon handle.
    image->Picture()->Icon()->SetHandle(
        CopyIcon(LoadIconW(nullptr, MAKEINTRESOURCEW(LOWORD(reinterpret_cast<ULONG_PTR>(icons[DlgType]))))));
    image->SetParent(form.get());
    textLeft = margin + 32 + spacing;
    iconHeight = 32;
  }
  auto* label = RealMsg.empty() ? new TLabel(form.get()) : new TRealTextLabel(form.get(), RealMsg);
  label->SetName("Message");
  label->SetWordWrap(true);
  label->SetAutoSize(false);
  // Measures the message in the form's font, wrapping at half the screen width but at least 200
  // pixels (960 on a 1920-wide screen). tr then gives the label's width and height.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, form->Font()->Handle());
  RECT tr{0, 0, std::max(GetSystemMetrics(SM_CXSCREEN) / 2, 200), 0};
  std::wstring wmsg = RealMsg.empty() ? Widen(Msg) : WidenUtf8(RealMsg);
  DrawTextW(dc, wmsg.c_str(), static_cast<int>(wmsg.size()), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Matches DT_NOPREFIX in the measurement, so an '&' in Msg is shown as typed.
  label->SetShowAccelChar(false);
  // The caption is the ANSI Msg even for TRealTextLabel, which paints from Real instead.
  label->SetCaption(Msg);
  label->SetBounds(textLeft, margin, tr.right, tr.bottom);
  label->SetParent(form.get());
  int count = 0;
  for (const auto& b : kButtons)
    if (Buttons & b.Button) ++count;
  // Three buttons need 3*75 + 2*8 = 241 pixels.
  int buttonsWidth = count * buttonWidth + std::max(count - 1, 0) * gap;
  int clientWidth = std::max<int>(textLeft + tr.right + margin, buttonsWidth + 2 * margin);
  int top = margin + std::max<int>(iconHeight, tr.bottom) + spacing;
  // Centres the row: a client width of 300 with 241 of buttons gives x = 29.
  int x = (clientWidth - buttonsWidth) / 2;
  bool haveDefault = false;
  std::vector<TButton*> buttons;
  for (const auto& b : kButtons) {
    if (!(Buttons & b.Button)) continue;
    auto* button = new TButton(form.get());
    buttons.push_back(button);
    button->SetName(b.Name);
    button->SetCaption(b.Caption);
    button->SetModalResult(b.Result);
    button->SetBounds(x, top, buttonWidth, buttonHeight);
    // Only the first Yes or OK in table order becomes the default button.
    if (!haveDefault && (b.Button == mbOK || b.Button == mbYes)) {
      button->SetDefault(true);
      haveDefault = true;
    }
    // A box whose only button is OK closes with Esc too, as the system's do.
    if (b.Button == mbCancel || (b.Button == mbNo && !(Buttons & mbCancel)) || Buttons == mbOK)
      button->SetCancel(true);
    button->SetParent(form.get());
    x += buttonWidth + gap;
  }
  form->SetClientWidth(clientWidth);
  form->SetClientHeight(top + buttonHeight + margin);
  // A button's marked letter answers the box as typed, as in the system's
  // boxes ("y" for Yes, "n" for No).
  form->SetKeyPreview(true);
  // With KeyPreview the form sees the key first, and setting Key to 0 keeps it from the focused
  // control.
  form->OnKeyPress = [buttons](TObject*, char& Key) {
    for (TButton* b : buttons)
      if (IsAccel(Key, b->Caption())) {
        Key = 0;
        b->Click();
        return;
      }
  };
  return form;
}

// The trailing help context is ignored. The form, freed when the function returns, yields the
// modal result of the button that closed it.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  auto form = CreateMessageDialog(Msg, DlgType, Buttons);
  return form->ShowModal();
}

// mtCustom makes the caption the application's title.
void ShowMessage(const std::string& Msg) { MessageDlg(Msg, mtCustom, mbOK); }
