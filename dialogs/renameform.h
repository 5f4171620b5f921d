// TRenameFForm ("Rename"): renames the first selected entry of a Zip
// archive.
#pragma once
#include <string>

#include "controls/commands/editx.h"
#include "framework/ui/forms.h"
#include "framework/ui/stdctrls.h"

// True when an entry other than FileTable[Row] is named NewName (case
// ignored): such a name is refused.
bool EntryNameTaken(int Row, const std::string& NewName);
// True when Name is no plain file name: it holds a folder or drive part
// ("a\\b", "..\\x", "c:x") or is "." or "..". A rename to it would move the
// file elsewhere or store a new folder.
bool NameHoldsPath(const std::string& Name);
// The box that refuses such a name.
void RefusePathName(const std::string& Name);

class TRenameFForm : public TForm {
 public:
  explicit TRenameFForm(TComponent* AOwner);

  void OKClick(TObject* Sender);

  TEditX* FileName = nullptr;
  TButton *OKButton = nullptr, *CancelButton = nullptr;

 private:
  void FormShow();
  int FRow = -1;
};
