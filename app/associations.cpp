#include "app/associations.h"

#include "app/mainform.h"
#include "app/settings.h"
#include "app/utils.h"
#include "framework/ui/registry.h"

namespace {

void OpenOrRaise(TRegistry& Reg, const std::string& Key) {
  if (!Reg.OpenKey(Key, true)) throw ERegistryException("Failed to open key " + Key);
}

TRegistry& ClassesRoot(TRegistry& Reg) {
  Reg.SetRootKey(HKEY_CLASSES_ROOT);
  return Reg;
}

}  // namespace

bool WantsAssociation(const std::string& Associated, int Position) {
  return Position >= 1 && size_t(Position) <= Associated.size() && Associated[size_t(Position) - 1] == '1';
}

void RegisterFileType(const std::string& ProgramPath) {
  TRegistry Reg;
  ClassesRoot(Reg);
  const std::string Type = std::string("\\") + FileTypeName;
  OpenOrRaise(Reg, Type);
  Reg.WriteString("", "Quillon file");
  OpenOrRaise(Reg, Type + "\\DefaultIcon");
  Reg.WriteString("", ExtractFilePath(ProgramPath) + "MORV.ICO");
  OpenOrRaise(Reg, Type + "\\Shell");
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
    if (Value != FileTypeName && WantsAssociation(Associated, E.Position)) Mismatch = true;
  }
  return Mismatch;
}

void WriteAssociations(const std::string& Associated) {
  TRegistry Reg;
  ClassesRoot(Reg);
  OpenOrRaise(Reg, std::string("\\") + FileTypeName);
  Reg.CloseKey();
  for (const TAssociatedExtension& E : AssociatedExtensions) {
    OpenOrRaise(Reg, std::string("\\") + E.Ext);
    if (WantsAssociation(Associated, E.Position)) Reg.WriteString("", FileTypeName);
    if (std::string(E.Ext) == ".zip" && !Reg.KeyExists("ShellNew")) {
      OpenOrRaise(Reg, "ShellNew");
      Reg.WriteBinaryData("Data", EmptyZipData, sizeof EmptyZipData);
    }
    Reg.CloseKey();
  }
}

bool TypeAssociated(int Position) {
  TRegistry Reg;
  ClassesRoot(Reg);
  bool Any = false;
  for (const TAssociatedExtension& E : AssociatedExtensions) {
    if (E.Position != Position) continue;
    Any = true;
    if (!Reg.OpenKeyReadOnly(std::string("\\") + E.Ext)) return false;
    bool Ours = false;
    try {
      Ours = Reg.ReadString("") == FileTypeName;
    } catch (const Exception&) {
      // Not a text: not ours either.
    }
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
    if (!Reg.OpenKey(std::string("\\") + E.Ext, false)) continue;
    // Only our own value goes: another program's association stays.
    if (Reg.GetDataType("") == rdString && Reg.ReadString("") == FileTypeName && !Reg.DeleteValue(""))
      throw ERegistryException(std::string("Failed to remove the association of ") + E.Ext);
    Reg.CloseKey();
  }
}

void ApplyConfiguredAssociations() {
  if (AssociatedArchives.find('1') != std::string::npos) AssociateWithZipFiles = 1;
  try {
    if (AssociateWithZipFiles == 1) {
      RegisterFileType(ProgramFileName());
      WriteAssociations(AssociatedArchives);
    }
    RemoveAssociations(AssociatedArchives);
  } catch (const Exception& E) {
    AppMessageBox("The archive types could not be associated with Quillon.\r" + std::string(E.what()), mtError,
                  mbOK);
  }
}

void RunAssociationSteps(bool StartedWithJob, const std::function<void()>& Offer) {
  try {
    RegisterFileType(ProgramFileName());
    if (AssociationMismatch(AssociatedArchives) && CheckForZipAssociation == 0 && !StartedWithJob && Offer) Offer();
  } catch (const Exception&) {
    return;
  }
  if (AssociateWithZipFiles != 1) return;
  try {
    WriteAssociations(AssociatedArchives);
  } catch (const Exception&) {
  }
}
