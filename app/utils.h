// Small routines shared by the main window and the dialogs: lower-casing,
// thousands separators, wildcard matching of entry names, the program's own
// paths and the help opener.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/shownname.h"

#include "framework/ui/dialogs.h"

// Lower-cased with the system's code-page aware rules.
std::string LowerCaseStr(const std::string& S);
// "1234567" -> "1,234,567" with the system's thousands separator.
std::string InsertThousandSeparators(const std::string& S);
// '?' is any one character, '*' a run of characters; a trailing '*' needs at
// least one character ("ab*" does not match "ab").
bool MatchWildcard(const std::string& Name, const std::string& Mask, bool IgnoreCase);
// The same for a name and a typed mask in UTF-8, character by character and
// case ignored: a name's real characters are compared, never its ANSI form
// ("тест.txt" is no match for "____.txt").
bool MatchWildcardUtf8(const std::string& Name, const std::string& Mask);

// Full path of the running program file, and its folder with a trailing "\",
// in their long forms: a start by the short 8.3 name gives the same.
std::string ProgramFileName();
std::string ProgramFolder();
// The long form of an existing path; the path as given when it has none or
// when ANSI cannot spell it.
std::string LongPathName(const std::string& Path);
// The long form of an existing path in UTF-8, every character as the
// volume stores it; the path as given when it has none.
std::string LongPathNameUtf8(const std::string& Path);
// A file's path (ANSI, perhaps short or lossy) as a box names it: its long
// name by the characters the volume stores.
TShownName ShownPath(const std::string& Path);
// The program file as the system names this process's module; set, it is
// asked instead (tests stand for a start by another form of the name).
extern std::function<std::string()> ModuleFileNameSource;
// The Windows folder without a trailing "\".
std::string WindowsFolder();
// Expands %NAME% environment references (a "User Shell Folders" value).
std::string ExpandEnvStrings(const std::string& S);

// Every message box of the application core goes through here; the main
// window points it at its AppMessageBox. Unset, the framework's MessageDlg
// shows the text.
extern std::function<int(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons)> AppMessageBoxHandler;
int ShowAppMessage(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

// The parameter text handed to the help viewer: the program folder's
// MORV.CHM, with "::/" + Topic when a topic is given.
std::string HelpParameters(const std::string& Topic);
// Opens MORV.CHM at a topic page (empty: its start page) with the program
// the shell has registered for it.
void OpenHelpTopic(const std::string& Topic);

// Deletes Folder with everything below it: files get normal attributes
// first. A drive root ("c:\") is refused. A junction or symbolic link met on
// the way is removed as a link where the system allows that, and left alone
// where it does not, but never entered: nothing outside Folder is touched.
// True when Folder is gone.
bool DeleteFolderTree(const std::string& Folder);

// Bytes of every file below Folder, any attributes; links to folders are
// not followed, as they may lead back up.
int64_t FolderBytes(const std::string& Folder, int Depth = 0);

// The drives the Explorer policy "NoDrives" hides, bit 0 for A:.
uint32_t HiddenDrives();
// Whether the policy value Hidden hides the drive of Letter; a negative
// value hides every drive.
bool DriveHidden(uint32_t Hidden, char Letter);
// The drives a folder browser lists, 'a' to 'z': those with a root of a
// known type that the policy Hidden does not hide.
struct TListedDrive {
  char Letter;
  std::string Root;  // "c:\"
  unsigned Type;     // GetDriveType's answer
};
std::vector<TListedDrive> ListedDrives(uint32_t Hidden);

// What a file that could not be read as an archive is called by its
// extension ("ARJ", "GZIP", ...); '' for the Zip family and for names of no
// archive type.
std::string ArchiveKindOf(const std::string& Name);
// The error text for Name that no reader could open: it names the type the
// extension promises, and the Zip format only where that is the one.
std::string UnreadableArchiveText(const std::string& Name);
// The error text for a Zip file whose directory could not be read, with the
// Zip component's Reason: what usually leaves a file so, as the other
// types' texts say it.
std::string UnreadableZipText(const std::string& Reason);
