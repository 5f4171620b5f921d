/*
 * Drives a UI from tests by synthesizing Windows messages: clicks, keystrokes, typed text and
 * value setting on controls, plus lookup of components by name and a polling wait that pumps the
 * message loop. TPromptScript answers prompts routed through PromptHook from a scripted queue and
 * restores the previous hook when destroyed. TModalAnswerer registers a windowless timer in a
 * static map keyed by timer id. On each tick it finds the visible modal form or native dialog box
 * and runs the front queued step, popping it only when the step reports success, so steps run
 * strictly in the order queued.
 */
#include "framework/ui/testdriver.h"

#include <chrono>
#include <map>

#include "framework/ui/buttons.h"
#include "framework/ui/extctrls.h"
#include "tests/support/slowdown.h"

namespace UiDriver {

// The probe runs once and its result is cached in the static: 1 if a hidden 1x1 popup STATIC
// window could be created, 0 otherwise, and the probe window is destroyed at once.
bool DisplayAvailable() {
  static int available = -1;
  if (available < 0) {
    HWND h = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    available = h ? 1 : 0;
    if (h) DestroyWindow(h);
  }
  return available == 1;
}

// All direct children of Root are compared by name, case-insensitively, before any child is
// searched recursively, so a direct child wins over a deeper component with the same name; null
// Root or no match gives null.
TComponent* FindComponent(TComponent* Root, const std::string& Name) {
  if (!Root) return nullptr;
  for (int i = 0; i < Root->ComponentCount(); ++i) {
    TComponent* c = Root->Components(i);
    if (SameText(c->Name(), Name)) return c;
  }
  for (int i = 0; i < Root->ComponentCount(); ++i)
    if (TComponent* c = FindComponent(Root->Components(i), Name)) return c;
  return nullptr;
}

bool WaitFor(const std::function<bool()>& Done, long long TimeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  while (!Done()) {
    // The bound follows the machine's pace as it changes during the wait.
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(morvtest::Patient(TimeoutMs)))
      return Done();
    Application->ProcessMessages();
    // Sleeps at most 10 ms but wakes early on any queued input, so the loop neither spins nor
    // delays message handling.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// Non-button controls get a move, down and up at their centre; for a non-windowed control the
// point is shifted into the parent's client area, e.g. a 40x20 control at Left 100, Top 30 is
// clicked at (120, 40) on the parent.
void Click(TControl* Control) {
  if (auto* b = dynamic_cast<TButtonControl*>(Control)) {
    SendMessageW(b->Handle(), BM_CLICK, 0, 0);
    return;
  }
  int x = Control->Width() / 2, y = Control->Height() / 2;
  HWND target;
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    target = w->Handle();
  } else {
    if (!Control->Parent()) throw Exception("Control has no parent window");
    target = Control->Parent()->Handle();
    x += Control->Left();
    y += Control->Top();
  }
  SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Sends the item's command id to the form as if it were chosen from the menu; no menu is opened.
void ClickMenu(TCustomForm* Form, TMenuItem* Item) {
  SendMessageW(Form->Handle(), WM_COMMAND, MAKEWPARAM(Item->Command(), 0), 0);
}

namespace {
// lParam holds repeat count 1 and the scan code in bits 16 to 23; key-up messages also set bit 30
// (key was down) and bit 31 (transition). Posting means nothing is handled until the queue is
// pumped.
void PostKey(HWND Window, UINT Msg, WPARAM Key) {
  UINT scan = MapVirtualKeyW(static_cast<UINT>(Key), 0);
  LPARAM l = 1 | (static_cast<LPARAM>(scan) << 16);
  if (Msg == WM_KEYUP || Msg == WM_SYSKEYUP) l |= (1LL << 30) | (1LL << 31);
  PostMessageW(Window, Msg, Key, l);
}
}  // namespace

// Modifiers are marked down in the thread keyboard state so handlers reading key state see them,
// and Alt uses the SYSKEY messages. The posted keys are pumped before the saved state is restored,
// because restoring first would let handlers run without the modifiers.
void PressKey(TWinControl* Control, WORD Key, TShiftState Shift) {
  HWND h = Control->Handle();
  BYTE saved[256];
  GetKeyboardState(saved);
  BYTE state[256];
  memcpy(state, saved, sizeof state);
  if (Shift & ssShift) state[VK_SHIFT] |= 0x80;
  if (Shift & ssCtrl) state[VK_CONTROL] |= 0x80;
  if (Shift & ssAlt) state[VK_MENU] |= 0x80;
  SetKeyboardState(state);
  bool alt = (Shift & ssAlt) != 0;
  PostKey(h, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, Key);
  PostKey(h, alt ? WM_SYSKEYUP : WM_KEYUP, Key);
  Application->ProcessMessages();
  SetKeyboardState(saved);
}

void TypeText(TWinControl* Control, const std::string& Text) {
  HWND h = Control->Handle();
  std::wstring w = Widen(Text);
  for (wchar_t c : w) {
    SHORT vk = VkKeyScanW(c);
    // VkKeyScanW returns the key in the low byte and shift flags in the high byte, e.g. 0x0141 is
    // key 0x41 with Shift. Only characters needing no modifier or Shift alone are pressed as keys;
    // unmapped ones (-1) or ones needing Ctrl or Alt are posted as WM_CHAR.
    if (vk != -1 && !(HIBYTE(vk) & ~1)) {
      PressKey(Control, LOBYTE(vk), (HIBYTE(vk) & 1) ? ssShift : 0);
    } else {
      PostMessageW(h, WM_CHAR, c, 1);
      Application->ProcessMessages();
    }
  }
}

// Checkable controls treat "1" or any-case "True" as checked and anything else as unchecked. Lists
// and radio groups match item text first, then a numeric index, else -1. Speed buttons are clicked
// only when Down differs from the wanted state.
void SetValue(TControl* Control, const std::string& Value) {
  if (auto* c = dynamic_cast<TCheckBox*>(Control)) {
    c->SetChecked(Value == "1" || SameText(Value, "True"));
  } else if (auto* r = dynamic_cast<TRadioButton*>(Control)) {
    r->SetChecked(Value == "1" || SameText(Value, "True"));
  } else if (auto* l = dynamic_cast<TCustomListBox*>(Control)) {
    int i = l->Items()->IndexOf(Value);
    l->SetItemIndex(i >= 0 ? i : StrToIntDef(Value, -1));
  } else if (auto* g = dynamic_cast<TRadioGroup*>(Control)) {
    int i = g->Items()->IndexOf(Value);
    g->SetItemIndex(i >= 0 ? i : StrToIntDef(Value, -1));
  } else if (auto* s = dynamic_cast<TSpeedButton*>(Control)) {
    bool want = Value == "1" || SameText(Value, "True");
    if (s->Down() != want) Click(s);
  } else {
    Control->SetText(Value);
  }
}

// Each prompt is recorded, then answered with the next queued answer, or Default once the queue is
// empty; the installed hook captures this, so it relies on the destructor to restore the saved
// hook.
TPromptScript::TPromptScript(std::vector<int> Answers, int Default)
    : FSaved(PromptHook()), FAnswers(Answers.begin(), Answers.end()), FDefault(Default) {
  PromptHook() = [this](const std::string& Text, const std::string& Caption, int Buttons) {
    FPrompts.push_back(TRecord{Text, Caption, Buttons});
    if (FAnswers.empty()) return FDefault;
    int a = FAnswers.front();
    FAnswers.pop_front();
    return a;
  };
}

TPromptScript::~TPromptScript() { PromptHook() = FSaved; }

namespace {
// TimerProc receives only the timer id, so this map is how it finds the owning answerer.
std::map<UINT_PTR, TModalAnswerer*>& Answerers() {
  static std::map<UINT_PTR, TModalAnswerer*> a;
  return a;
}

// Stops the enumeration at the first visible window of class #32770, the standard dialog class,
// writing it through Data.
BOOL CALLBACK FindDialogProc(HWND Window, LPARAM Data) {
  wchar_t cls[32];
  GetClassNameW(Window, cls, 32);
  if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(Window)) {
    *reinterpret_cast<HWND*>(Data) = Window;
    return FALSE;
  }
  return TRUE;
}

struct TButtonSearch {
  std::wstring Want;
  HWND Found = nullptr;
};

std::wstring StripAmp(const std::wstring& S) {
  std::wstring r;
  for (wchar_t c : S)
    if (c != L'&') r += c;
  return r;
}

// Compares Button-class children by caption, ignoring case and & hotkey markers, so "&Yes" matches
// "Yes".
BOOL CALLBACK FindButtonProc(HWND Window, LPARAM Data) {
  auto* s = reinterpret_cast<TButtonSearch*>(Data);
  wchar_t cls[32];
  GetClassNameW(Window, cls, 32);
  if (_wcsicmp(cls, L"Button") != 0) return TRUE;
  wchar_t text[256];
  GetWindowTextW(Window, text, 256);
  if (_wcsicmp(StripAmp(text).c_str(), StripAmp(s->Want).c_str()) == 0) {
    s->Found = Window;
    return FALSE;
  }
  return TRUE;
}

// Appends the non-empty text of every Static child, separated by newlines.
BOOL CALLBACK CollectStaticProc(HWND Window, LPARAM Data) {
  wchar_t cls[32];
  GetClassNameW(Window, cls, 32);
  if (_wcsicmp(cls, L"Static") == 0) {
    std::string t = WindowText(Window);
    auto* out = reinterpret_cast<std::string*>(Data);
    if (!t.empty()) *out += (out->empty() ? "" : "\n") + t;
  }
  return TRUE;
}

// Scans forms from the highest index down and returns the first that is modal, has a handle and is
// visible.
TCustomForm* FindModalForm() {
  if (!Screen) return nullptr;
  for (int i = Screen->FormCount() - 1; i >= 0; --i) {
    TCustomForm* f = Screen->Forms(i);
    if (f->Modal() && f->HandleAllocated() && IsWindowVisible(f->Handle())) return f;
  }
  return nullptr;
}
}  // namespace

HWND FindDialogBox() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialogProc, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string WindowText(HWND Window) {
  int n = GetWindowTextLengthW(Window);
  // The buffer has room for the terminator; the resize uses the count actually copied, clamped at
  // zero, in case the text changed between calls.
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(Window, w.data(), n + 1);
  w.resize(static_cast<size_t>(std::max(n, 0)));
  return Narrow(w);
}

std::string DialogMessage(HWND Dialog) {
  std::string out;
  EnumChildWindows(Dialog, CollectStaticProc, reinterpret_cast<LPARAM>(&out));
  return out;
}

TModalAnswerer::TModalAnswerer(unsigned IntervalMs) {
  FTimer = SetTimer(nullptr, 0, IntervalMs, TimerProc);
  Answerers()[FTimer] = this;
}

TModalAnswerer::~TModalAnswerer() {
  KillTimer(nullptr, FTimer);
  Answerers().erase(FTimer);
}

void CALLBACK TModalAnswerer::TimerProc(HWND, UINT, UINT_PTR Id, DWORD) {
  auto it = Answerers().find(Id);
  if (it != Answerers().end()) it->second->Tick();
}

// Returning false while nothing matches leaves the step queued, so it is retried on the next tick.
void TModalAnswerer::PressButton(const std::string& NameOrCaption) {
  std::string want = NameOrCaption;
  Then([want](HWND Dialog, TCustomForm* Form) {
    if (Form) {
      std::vector<TButton*> buttons;
      std::function<void(TWinControl*)> walk = [&](TWinControl* p) {
        for (int i = 0; i < p->ControlCount(); ++i) {
          if (auto* b = dynamic_cast<TButton*>(p->Controls(i))) buttons.push_back(b);
          if (auto* w = dynamic_cast<TWinControl*>(p->Controls(i))) walk(w);
        }
      };
      walk(Form);
      for (TButton* b : buttons)
        if (SameText(b->Name(), want) || SameText(StripHotkey(b->Caption()), StripHotkey(want))) {
          PostMessageW(b->Handle(), BM_CLICK, 0, 0);
          return true;
        }
      return false;
    }
    TButtonSearch s{Widen(want)};
    EnumChildWindows(Dialog, FindButtonProc, reinterpret_cast<LPARAM>(&s));
    if (!s.Found) return false;
    // Native dialogs are notified as the button itself would do, with its control id and
    // BN_CLICKED.
    PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(s.Found), BN_CLICKED), reinterpret_cast<LPARAM>(s.Found));
    return true;
  });
}

void TModalAnswerer::Then(TStep Step, bool NeedsWindow) { FSteps.emplace_back(std::move(Step), NeedsWindow); }

// Needs no dialog, so it runs whenever a visible popup menu exists; Index 0 posts one down arrow
// then Enter.
void TModalAnswerer::ChooseMenuItem(int Index) {
  Then(
      [Index](HWND, TCustomForm*) {
        HWND menu = FindWindowW(L"#32768", nullptr);
        if (!menu || !IsWindowVisible(menu)) return false;
        for (int i = 0; i <= Index; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        return true;
      },
      false);
}

void TModalAnswerer::Tick() {
  // FBusy stops reentry, since a step may pump messages and the timer can fire again inside it.
  if (FBusy || FSteps.empty()) return;
  FBusy = true;
  TCustomForm* form = FindModalForm();
  HWND dialog = form ? form->Handle() : FindDialogBox();
  if (dialog || !FSteps.front().second) {
    // The caption or message is read before the step runs, since the step may close the window; it
    // is kept only when a window was found.
    std::string seen = form ? form->Caption() : dialog ? DialogMessage(dialog) : std::string();
    if (FSteps.front().first(dialog, form)) {
      if (dialog) FSeen.push_back(seen);
      FSteps.pop_front();
    }
  }
  FBusy = false;
}

}  // namespace UiDriver
