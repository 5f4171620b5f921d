// Watches the test's thread for a message box that nobody answers.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "framework/ui/dialogs.h"
#include "framework/ui/forms.h"
#include "framework/ui/testdriver.h"
#include "tests/support/slowdown.h"

namespace morvtest {

// A message box nobody answers holds the test, and every test after it,
// until the program's time limit. One left up for BoundMs (scaled to this
// machine) fails the running test with its text and is closed, and the run
// goes on. A timer of the test's thread sees it from inside the box's loop.
// Every test of this program runs under one (boxwatch.cpp).
class TUnansweredBoxWatch {
 public:
  explicit TUnansweredBoxWatch(long long BoundMs = 180000)
      : FBound(Patient(BoundMs)), FEarlier(Current()), FTimer(SetTimer(nullptr, 0, 250, Tick)) {
    Current() = this;
  }
  ~TUnansweredBoxWatch() {
    KillTimer(nullptr, FTimer);
    Current() = FEarlier;
  }
  TUnansweredBoxWatch(const TUnansweredBoxWatch&) = delete;
  TUnansweredBoxWatch& operator=(const TUnansweredBoxWatch&) = delete;

 private:
  static TUnansweredBoxWatch*& Current() {
    static TUnansweredBoxWatch* current = nullptr;
    return current;
  }
  static bool IsBox(HWND W) {
    char name[32] = {};
    GetClassNameA(W, name, sizeof name);
    return IsWindowVisible(W) && (strcmp(name, "TMessageForm") == 0 || strcmp(name, "#32770") == 0);
  }
  static BOOL CALLBACK FindBox(HWND W, LPARAM Found) {
    if (!IsBox(W)) return TRUE;
    *reinterpret_cast<HWND*>(Found) = W;
    return FALSE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR Id, DWORD) {
    // Only the innermost watch acts; an outer one resumes when it ends.
    if (TUnansweredBoxWatch* w = Current(); w && w->FTimer == Id) w->Check();
  }
  void Check() {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (box != FBox) {
      FBox = box;
      FSince = std::chrono::steady_clock::now();
      return;
    }
    if (!box || std::chrono::steady_clock::now() - FSince < std::chrono::milliseconds(FBound)) return;
    std::string text;
    for (int i = 0; Screen && i < Screen->FormCount(); ++i)
      if (Screen->Forms(i)->HandleAllocated() && Screen->Forms(i)->Handle() == box)
        text = MessageDialogText(Screen->Forms(i));
    if (text.empty()) text = UiDriver::WindowText(box) + ": " + UiDriver::DialogMessage(box);
    ADD_FAILURE() << "a box nobody answered, closed after " << FBound / 1000 << " s: " << text;
    FBox = nullptr;
    char name[32] = {};
    GetClassNameA(box, name, sizeof name);
    if (strcmp(name, "#32770") == 0) EndDialog(box, IDCANCEL);
    else PostMessageW(box, WM_CLOSE, 0, 0);
  }
  long long FBound;
  TUnansweredBoxWatch* FEarlier;
  UINT_PTR FTimer;
  HWND FBox = nullptr;
  std::chrono::steady_clock::time_point FSince;
};

}  // namespace morvtest
