// States a test waits for before it asserts that something did not happen
// (or before a screenshot): a check made after a fixed pause passes on a
// machine too slow for the thing to have happened yet.
#pragma once
#include <windows.h>

#include <algorithm>
#include <vector>

namespace morvtest {

// Ticks of a timer of this thread, counted as its messages run (any loop
// that dispatches them). A watched timer of the same or a shorter interval,
// still running, would have ticked by the time this one has ticked twice.
class TTicks {
 public:
  explicit TTicks(UINT Ms) {
    Live().push_back(this);
    FId = SetTimer(nullptr, 0, Ms, &TTicks::Tick);
  }
  ~TTicks() {
    KillTimer(nullptr, FId);
    Live().erase(std::find(Live().begin(), Live().end(), this));
  }
  TTicks(const TTicks&) = delete;
  TTicks& operator=(const TTicks&) = delete;
  int Count() const { return FCount; }

 private:
  static std::vector<TTicks*>& Live() {
    static std::vector<TTicks*> Timers;
    return Timers;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR Id, DWORD) {
    for (TTicks* T : Live())
      if (T->FId == Id) ++T->FCount;
  }
  UINT_PTR FId = 0;
  int FCount = 0;
};

inline BOOL CALLBACK FindUnpainted(HWND Child, LPARAM Param) {
  if (!GetUpdateRect(Child, nullptr, FALSE)) return TRUE;
  *reinterpret_cast<bool*>(Param) = false;
  return FALSE;
}

// True when Wnd and every window inside it have painted what was asked of
// them (no region waits for WM_PAINT).
inline bool Painted(HWND Wnd) {
  bool All = !GetUpdateRect(Wnd, nullptr, FALSE);
  if (All) EnumChildWindows(Wnd, FindUnpainted, reinterpret_cast<LPARAM>(&All));
  return All;
}

}  // namespace morvtest
