// TRenameFForm ("Rename"): renames the first selected entry of a Zip
// archive.
#pragma once
#include <string>

#include "controls/commands/editx.h"
#include "framework/ui/forms.h"
#include "framework/ui/stdctrls.h"

// New names are UTF-8, every character as the user typed it.
// True when another entry of the archive in the row's folder is named
// NewName as Windows takes names (case, trailing dots and blanks ignored),
// whether the list shows it or not, a folder of that name included. Such a
// name is refused.
bool EntryNameTaken(int Row, const std::string& NewName);
// True when Name is no plain file name: it holds a folder or drive part
// ("a\\b", "..\\x", "c:x") or is "." or "..". A rename to it would move the
// file elsewhere or store a new folder.
bool NameHoldsPath(const std::string& Name);
// True when Name holds a character no Windows file name may hold ("?",
// "*", "<", ">", "|", the double quote, a control character): the entry
// could not be extracted.
bool NameHoldsReserved(const std::string& Name);
// The box that refuses a name with a folder part.
void RefusePathName(const std::string& Name);
// The one check of a new name for the entry of FileTable[Row], for the
// list's in-place rename and the Rename window alike: a name with a folder
// part or a reserved character, or one another entry has, is refused with
// its box. True when refused.
bool RenameRefused(int Row, const std::string& NewName);
// Renames the entry of FileTable[Row] in the open Zip archive to NewName
// (a file name in the entry's folder). The entry is named by its real
// name, as every other command names it, so that no other entry of its
// ANSI form goes with it. 0, or the Zip component's code; on 0 the row
// takes the new name.
int RenameRowEntry(int Row, const std::string& NewName);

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
