// TAsciview: the internal text viewer, a read-only plain-text rich edit under
// a docked toolbar (smaller and larger font, copy, the font face), keeping
// its place and its font between runs.
#pragma once
#include <string>

#include "framework/ui/forms.h"
#include "framework/ui/richedit.h"

class TDockX;
class TToolbarX;
class TToolbarButtonX;
class TFontComboBoxX;
class TFormStorage;

class TAsciview : public TForm {
 public:
  explicit TAsciview(TComponent* AOwner);
  // Shows File with the caption "View: " + EntryName.
  // RealName (UTF-8, may be empty) is the entry's name where ANSI cannot
  // hold it; the title shows it.
  void ShowFile(const std::string& File, const std::string& EntryName, const std::string& RealName = "");
  void LargerFont();
  void SmallerFont();
  void CopyText();

  TRichEdit* ViewPort = nullptr;
  TDockX* Dock = nullptr;
  TToolbarX* Toolbar = nullptr;
  TToolbarButtonX *SmallerButt = nullptr, *LargerButt = nullptr, *CopyButt = nullptr;
  TFontComboBoxX* FontBox = nullptr;
  TFormStorage* FormStorage1 = nullptr;

 private:
  std::string FFile, FEntry, FRealEntry;
};
