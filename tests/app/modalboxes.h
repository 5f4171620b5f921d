// Answers the program's message boxes in tests.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "framework/ui/dialogs.h"
#include "framework/ui/testdriver.h"

namespace morvtest {

// Answers every message box with Result and keeps the texts; another modal
// window is left to the test.
struct TBoxes {
  explicit TBoxes(int Result = mrOk, int Count = 12) {
    for (int i = 0; i < Count; ++i)
      Answer.Then([this, Result](HWND, TCustomForm* F) {
        auto* message = F ? dynamic_cast<TLabel*>(UiDriver::FindComponent(F, "Message")) : nullptr;
        if (!message) return false;
        Texts.push_back(message->Caption());
        Shown.push_back(MessageDialogText(F));
        F->SetModalResult(Result);
        return true;
      });
  }
  // The boxes whose text holds Part.
  int Count(const std::string& Part) const {
    return int(std::count_if(Texts.begin(), Texts.end(),
                             [&](const std::string& t) { return t.find(Part) != std::string::npos; }));
  }
  bool Saw(const std::string& Part) const { return Count(Part) > 0; }
  // Every text, each followed by "|", for a failure's message.
  std::string All() const {
    std::string all;
    for (const std::string& t : Texts) all += t + "|";
    return all;
  }
  // Whether a box showed Part (UTF-8) in the characters it was drawn with.
  bool Showed(const std::string& Part) const {
    return std::any_of(Shown.begin(), Shown.end(), [&](const std::string& t) { return t.find(Part) != std::string::npos; });
  }
  UiDriver::TModalAnswerer Answer;
  std::vector<std::string> Texts;
  // The same texts as drawn, in UTF-8 (names in their own characters).
  std::vector<std::string> Shown;
};

}  // namespace morvtest
