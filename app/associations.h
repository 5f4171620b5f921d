// The program's file type in the class registry and the archive extensions
// that point to it, as the "Associated Archives" setting chooses, with the
// ".zip" entry of the shell's New menu.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "archive/core/readerformats.h"

inline constexpr const char* FileTypeName = "Quillon";

struct TAssociatedExtension {
  const char* Ext = nullptr;
  int Position = 0;  // 1-based character of "Associated Archives"
};
inline constexpr size_t AssociatedExtensionCount =
    size_t(std::ranges::count_if(ReaderFormats, [](const TReaderFormat& F) { return F.Association > 0; }));
inline constexpr std::array<TAssociatedExtension, AssociatedExtensionCount> AssociatedExtensions = [] {
  std::array<TAssociatedExtension, AssociatedExtensionCount> a{};
  size_t i = 0;
  for (const TReaderFormat& F : ReaderFormats)
    if (F.Association > 0) a[i++] = {F.Ext, F.Association};
  return a;
}();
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
