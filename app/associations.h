// The program's file type in the class registry and the archive extensions
// that point to it, as the "Associated Archives" setting chooses, with the
// ".zip" entry of the shell's New menu.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

inline constexpr const char* FileTypeName = "Quillon";

struct TAssociatedExtension {
  const char* Ext;
  int Position;  // 1-based character of "Associated Archives"
};
inline constexpr TAssociatedExtension AssociatedExtensions[] = {
    {".zip", 1}, {".rar", 2}, {".ace", 7},  {".arc", 6},  {".arj", 4},  {".lzh", 5},
    {".lha", 5}, {".jar", 13}, {".bh", 14}, {".cab", 3},  {".zoo", 8},  {".tar", 9},
    {".gz", 10}, {".z", 10},  {".tgz", 10}, {".uue", 11}, {".xxe", 12},
};
// The end record of an empty Zip archive: what the New menu's ".zip" makes.
inline constexpr uint8_t EmptyZipData[22] = {0x50, 0x4B, 0x05, 0x06};
// Beside an extension's value "Quillon": the value it had before, given back
// when the extension is let go (and by the uninstaller). Without it there
// was none.
inline constexpr const char* EarlierValueName = "Before Quillon";
// In a New-menu key the program made: the mark that lets the uninstaller
// take it away, and only it.
inline constexpr const char* ShellNewMarkName = "MadeBy";

// Whether the setting wants an extension associated ("1" at its position).
bool WantsAssociation(const std::string& Associated, int Position);

// "Quillon" with its icon and its open command (the program quoted, then
// "%1" quoted). Raises on a registry failure.
void RegisterFileType(const std::string& ProgramPath);
// True when an extension the setting wants does not point to "Quillon".
// Opens every extension's key, creating missing ones empty. Raises on a
// registry failure.
bool AssociationMismatch(const std::string& Associated);
// Points every wanted extension at "Quillon", keeping the value it replaces,
// and gives ".zip" its New-menu data when it has none; other extensions stay
// as they are. Raises.
void WriteAssociations(const std::string& Associated);

// True when every extension of archive type Position (1 ZIP ... 14 BH)
// points to "Quillon"; reads only, creates nothing.
bool TypeAssociated(int Position);
// Takes "Quillon" away from the extensions whose character is '0': each gets
// back the value it had before (none when it had none); what other programs
// keep in the key stays. Raises.
void RemoveAssociations(const std::string& Associated);
// The Configuration dialog's choice: a type ticked there is wanted, so
// "Associate with Zip files" goes on when any is; the wanted extensions are
// written and the unticked ones that point to "Quillon" let go. A registry
// failure is told to the user.
void ApplyConfiguredAssociations();

// True for a copy that the setup program installed: the list of installed
// programs names this program's folder. Its setup made the Start-menu group.
bool InstalledBySetup();

// The association work of the first activation: register, check, offer
// (Offer shows the association dialog, which sets the settings; it is not
// called for a job), then write when "Associate with Zip files" is on. Any
// registry failure ends the work silently.
void RunAssociationSteps(bool StartedWithJob, const std::function<void()>& Offer);
