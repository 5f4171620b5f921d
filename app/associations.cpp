/*
 * Registers the program's file type under HKEY_CLASSES_ROOT and points archive extensions at it or
 * away from it, as the "Associated Archives" string chooses with a '1' at each extension's 1-based
 * position. Taking an extension saves its earlier default value under EarlierValueName, and giving
 * it back restores that value or deletes the default. Each function opens its own TRegistry. The
 * writing functions raise ERegistryException on a key that cannot be opened, and the two entry
 * functions near the end catch it. ApplyConfiguredAssociations runs register, write, then remove
 * in that order.
 */
#include "app/associations.h"

#include "app/mainform.h"
#include "app/settings.h"
#include "app/utils.h"
#include "framework/ui/registry.h"

namespace {

// Passing true makes OpenKey create a missing key, so callers of this helper can create extension
// keys as a side effect.
void OpenOrRaise(TRegistry& Reg, const std::string& Key) {
  if (!Reg.OpenKey(Key, true)) throw ERegistryException("Failed to open key " + Key);
}

TRegistry& ClassesRoot(TRegistry& Reg) {
  Reg.SetRootKey(HKEY_CLASSES_ROOT);
  return Reg;
}

// Only a string or expandable-string value counts, so a binary or numeric default value is treated
// as no text at all.
bool HoldsText(TRegistry& Reg, const std::string& Name) {
  const TRegDataType Type = Reg.GetDataType(Name);
  return Reg.ValueExists(Name) && (Type == rdString || Type == rdExpandString);
}

// True only when the open key's default value is text equal to FileTypeName.
bool PointsToUs(TRegistry& Reg) { return HoldsText(Reg, "") && Reg.ReadString("") == FileTypeName; }

// A value that is not there is no error; only a failed delete of an existing value raises.
void DeleteOrRaise(TRegistry& Reg, const std::string& Name, const char* Ext) {
  if (Reg.ValueExists(Name) && !Reg.DeleteValue(Name))
    throw ERegistryException(std::string("Failed to change the association of ") + Ext);
}

// The open extension key's value becomes "Quillon"; the value it replaces is
// kept beside it (a value of another program's that took the extension from
// us since replaces an older one).
void TakeExtension(TRegistry& Reg, const char* Ext) {
  // An extension that already points to us returns early, so the saved earlier value is never
  // overwritten with our own name.
  if (PointsToUs(Reg)) return;
  // With no text default there is nothing to keep, and a stale saved value is removed so that
  // giving the extension back deletes the default.
  if (HoldsText(Reg, "")) Reg.WriteString(EarlierValueName, Reg.ReadString(""));
  else DeleteOrRaise(Reg, EarlierValueName, Ext);
  Reg.WriteString("", FileTypeName);
}

// The open extension key gets back what it had before "Quillon".
void GiveBackExtension(TRegistry& Reg, const char* Ext) {
  if (PointsToUs(Reg)) {
    // When nothing was saved, the default is deleted, leaving the extension as it was before it
    // was taken.
    if (HoldsText(Reg, EarlierValueName)) Reg.WriteString("", Reg.ReadString(EarlierValueName));
    else DeleteOrRaise(Reg, "", Ext);
  }
  // The saved value goes in every case, even when another program has since taken the extension.
  DeleteOrRaise(Reg, EarlierValueName, Ext);
}

}  // namespace

bool WantsAssociation(const std::string& Associated, int Position) {
  // Example: with "101", position 1 gives true, position 2 gives false ('0'), and positions 0 or 4
  // fall outside the string and give false.
  return Position >= 1 && size_t(Position) <= Associated.size() && Associated[size_t(Position) - 1] == '1';
}

void RegisterFileType(const std::string& ProgramPath) {
  TRegistry Reg;
  ClassesRoot(Reg);
  const std::string Type = std::string("\\") + FileTypeName;
  OpenOrRaise(Reg, Type);
  Reg.WriteString("", "Quillon file");
  OpenOrRaise(Reg, Type + "\\DefaultIcon");
  // The icon file is looked for in the program's own folder.
  Reg.WriteString("", ExtractFilePath(ProgramPath) + "MORV.ICO");
  OpenOrRaise(Reg, Type + "\\Shell");
  // Open becomes the type's default verb, so a double click runs the command written below.
  Reg.WriteString("", "Open");
  OpenOrRaise(Reg, Type + "\\Shell\\Open\\command");
  // Quoted: a program folder with blanks must not split the command.
  Reg.WriteString("", "\"" + ProgramPath + "\" \"%1\"");
  Reg.CloseKey();
}

bool AssociationMismatch(const std::string& Associated) {
  TRegistry Reg;
  ClassesRoot(Reg);
  bool Mismatch = false;
  for (const TAssociatedExtension& E : AssociatedExtensions) {
    OpenOrRaise(Reg, std::string("\\") + E.Ext);
    const std::string Value = Reg.ReadString("");
    Reg.CloseKey();
    // Every extension key is still visited, but only the wanted ones can raise the flag.
    if (Value != FileTypeName && WantsAssociation(Associated, E.Position)) Mismatch = true;
  }
  return Mismatch;
}

void WriteAssociations(const std::string& Associated) {
  TRegistry Reg;
  ClassesRoot(Reg);
  // This makes sure the type key exists even when RegisterFileType has not run.
  OpenOrRaise(Reg, std::string("\\") + FileTypeName);
  Reg.CloseKey();
  for (const TAssociatedExtension& E : AssociatedExtensions) {
    OpenOrRaise(Reg, std::string("\\") + E.Ext);
    if (WantsAssociation(Associated, E.Position)) TakeExtension(Reg, E.Ext);
    // The ShellNew data goes to ".zip" whether or not it is wanted, and only when it has no
    // ShellNew key yet, so an existing entry is never replaced.
    if (std::string(E.Ext) == ".zip" && !Reg.KeyExists("ShellNew")) {
      OpenOrRaise(Reg, "ShellNew");
      Reg.WriteBinaryData("Data", EmptyZipData, sizeof EmptyZipData);
      Reg.WriteString(ShellNewMarkName, FileTypeName);
    }
    Reg.CloseKey();
  }
}

bool TypeAssociated(int Position) {
  TRegistry Reg;
  ClassesRoot(Reg);
  bool Any = false;
  for (const TAssociatedExtension& E : AssociatedExtensions) {
    // A Position with no extensions leaves Any false, so the function answers false rather than
    // true.
    if (E.Position != Position) continue;
    Any = true;
    if (!Reg.OpenKeyReadOnly(std::string("\\") + E.Ext)) return false;
    const bool Ours = PointsToUs(Reg);
    Reg.CloseKey();
    if (!Ours) return false;
  }
  return Any;
}

void RemoveAssociations(const std::string& Associated) {
  TRegistry Reg;
  ClassesRoot(Reg);
  for (const TAssociatedExtension& E : AssociatedExtensions) {
    if (WantsAssociation(Associated, E.Position)) continue;
    // A missing extension key is skipped without being created.
    if (!Reg.OpenKey(std::string("\\") + E.Ext, false)) continue;
    // Only our own value goes: another program's association stays.
    GiveBackExtension(Reg, E.Ext);
    Reg.CloseKey();
  }
}

void ApplyConfiguredAssociations() {
  // Any ticked type switches the setting on; this line never switches it off.
  if (AssociatedArchives.find('1') != std::string::npos) AssociateWithZipFiles = 1;
  try {
    if (AssociateWithZipFiles == 1) {
      RegisterFileType(ProgramFileName());
      WriteAssociations(AssociatedArchives);
    }
    // Runs even with the setting off, so unticked extensions are let go either way.
    RemoveAssociations(AssociatedArchives);
  } catch (const Exception& E) {
    AppMessageBox("The archive types could not be associated with Quillon.\r" + std::string(E.what()), mtError,
                  mbOK);
  }
}

void RunAssociationSteps(bool StartedWithJob, const std::function<void()>& Offer) {
  try {
    RegisterFileType(ProgramFileName());
    // The offer is made only on a mismatch, with CheckForZipAssociation at 0, outside a
    // command-line job and with a callable Offer.
    if (AssociationMismatch(AssociatedArchives) && CheckForZipAssociation == 0 && !StartedWithJob && Offer) Offer();
  } catch (const Exception&) {
    return;
  }
  // Read only after Offer has run, because the dialog can change this setting.
  if (AssociateWithZipFiles != 1) return;
  try {
    WriteAssociations(AssociatedArchives);
  } catch (const Exception&) {
  }
}

bool InstalledBySetup() {
  TRegistry Reg;
  Reg.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!Reg.OpenKeyReadOnly("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillon")) return false;
  if (!HoldsText(Reg, "InstallLocation")) return false;
  const std::string Folder = Reg.ReadString("InstallLocation");
  // Either may be in its short 8.3 form: the long forms are compared.
  return !Folder.empty() && SameText(IncludeTrailingBackslash(LongPathName(Folder)), ProgramFolder());
}
