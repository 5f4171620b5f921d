/*
 * Saves and loads component property values as text through the OnReadString, OnWriteString and
 * OnEraseSection callbacks, grouped by section and item names. Plain values are written directly.
 * Component references become "Owner.Name" text. String lists and collections go into sub-sections
 * named after the property. Other object values recurse through a nested storage that shares the
 * callbacks and Owner. A stored-props list of "Component.Property" lines selects what
 * SaveStoredProps and LoadStoredProps process.
 */
#include "controls/views/propsstorage.h"

#include <algorithm>
#include <map>

#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "framework/ui/forms.h"

namespace {

// Name matching ignores case; a null owner or an empty name finds nothing.
TComponent* FindOwned(TComponent* Owner, const std::string& Name) {
  if (!Owner || Name.empty()) return nullptr;
  for (int i = 0; i < Owner->ComponentCount(); ++i)
    if (SameText(Owner->Components(i)->Name(), Name)) return Owner->Components(i);
  return nullptr;
}

// Strings and characters are written even when empty: empty is a value.
bool AlwaysWritten(TPropKind Kind) { return Kind == TPropKind::String || Kind == TPropKind::Char; }

std::string ClassNameWithoutT(const TComponent* C) {
  std::string n = C->ClassName();
  return !n.empty() && (n[0] == 'T' || n[0] == 't') ? n.substr(1) : n;
}

}  // namespace

std::string TPropsStorage::ReadString(const std::string& ASection, const std::string& Item,
                                      const std::string& Default) {
  // Without OnReadString the result is an empty string, not Default.
  return OnReadString ? OnReadString(ASection, Item, Default) : std::string();
}

void TPropsStorage::WriteString(const std::string& ASection, const std::string& Item, const std::string& Value) {
  if (OnWriteString) OnWriteString(ASection, Item, Value);
}

void TPropsStorage::EraseSection(const std::string& ASection) {
  if (OnEraseSection) OnEraseSection(ASection);
}

// The copy shares the callbacks and Owner but has its own object, prefix and section, so nested
// values can be named apart from the outer ones.
TPropsStorage TPropsStorage::Nested(TPersistent* Object, const std::string& APrefix,
                                    const std::string& ASection) const {
  TPropsStorage s;
  s.AObject = Object;
  s.Owner = Owner;
  s.Prefix = APrefix;
  s.Section = ASection;
  s.OnReadString = OnReadString;
  s.OnWriteString = OnWriteString;
  s.OnEraseSection = OnEraseSection;
  return s;
}

std::string TPropsStorage::ComponentText(TPersistent* Value) const {
  auto* c = dynamic_cast<TComponent*>(Value);
  if (!c) return "(null)";
  TComponent* owner = c->Owner();
  // Components owned by Owner, or by nothing, are stored by bare name. Others are qualified, for
  // example "MainForm.Edit1", or by the owner's class name without the leading T when the owner
  // has no name.
  if (!owner || owner == Owner) return c->Name();
  return (owner->Name().empty() ? ClassNameWithoutT(owner) : owner->Name()) + "." + c->Name();
}

TComponent* TPropsStorage::FindComponentText(const std::string& Text) const {
  if (SameText(Text, "(null)") || Text.empty()) return nullptr;
  const size_t dot = Text.find('.');
  if (dot == std::string::npos) return FindOwned(Owner, Text);
  const std::string ownerName = Text.substr(0, dot);
  // The part before the first dot is matched against open forms' names; an unmatched owner yields
  // null.
  for (int i = 0; Screen && i < Screen->FormCount(); ++i)
    if (SameText(Screen->Forms(i)->Name(), ownerName)) return FindOwned(Screen->Forms(i), Text.substr(dot + 1));
  return nullptr;
}

void TPropsStorage::StoreObject(TPersistent* Object, const std::string& Name) {
  if (auto* list = dynamic_cast<TStrings*>(Object)) {
    const std::string section = Section + "." + GetItemName(Name);
    // The section is erased first, so a list that shrank leaves no stale ItemN keys. Example: two
    // lines write Count=2, Item0 and Item1.
    EraseSection(section);
    if (list->Count() > 0) WriteString(section, "Count", IntToStr(list->Count()));
    for (int i = 0; i < list->Count(); ++i) WriteString(section, "Item" + IntToStr(i), list->Strings(i));
    return;
  }
  if (auto* items = dynamic_cast<TCollection*>(Object)) {
    StoreCollection(items, Name);
    return;
  }
  TPropsStorage nested = Nested(Object, GetItemName(Name), Section);
  for (const TPropInfo* p : GetPropList(Object)) nested.StoreAnyProperty(*p);
}

void TPropsStorage::StoreCollection(TCollection* Items, const std::string& Name) {
  const std::string section = Section + "." + GetItemName(Name);
  EraseSection(section);
  // The count goes beside the component's other values, under the bare
  // property name.
  WriteString(Section, Name + ".Count", IntToStr(Items->Count()));
  for (int i = 0; i < Items->Count(); ++i) {
    TPropsStorage nested = Nested(Items->Items(i), "Item" + IntToStr(i) + "_", section);
    for (const TPropInfo* p : GetPropList(Items->Items(i))) nested.StoreAnyProperty(*p);
  }
}

void TPropsStorage::LoadCollection(TCollection* Items, const std::string& Name) {
  const std::string section = Section + "." + GetItemName(Name);
  // A missing count defaults to the current size, so existing items are kept and only their
  // properties are reloaded.
  int n = StrToIntDef(Trim(ReadString(Section, Name + ".Count", IntToStr(Items->Count()))), Items->Count());
  // Stored values may have been edited by hand: a count no collection of
  // settings reaches leaves the items as they are.
  if (n < 0 || n > 65536) n = Items->Count();
  Items->BeginUpdate();
  try {
    if (n != Items->Count()) {
      // On a size change the items are rebuilt from scratch, and every property is then read into
      // new items.
      Items->Clear();
      for (int i = 0; i < n; ++i) Items->Add();
    }
    for (int i = 0; i < Items->Count(); ++i) {
      TPropsStorage nested = Nested(Items->Items(i), "Item" + IntToStr(i) + "_", section);
      for (const TPropInfo* p : GetPropList(Items->Items(i))) nested.LoadAnyProperty(*p);
    }
  } catch (...) {
    // EndUpdate runs on both paths, so an exception doesn't leave the collection locked in update
    // mode.
    Items->EndUpdate();
    throw;
  }
  Items->EndUpdate();
}

void TPropsStorage::LoadObject(TPersistent* Object, const std::string& Name) {
  if (auto* list = dynamic_cast<TStrings*>(Object)) {
    const std::string section = Section + "." + GetItemName(Name);
    const int n = StrToIntDef(Trim(ReadString(section, "Count", "0")), 0);
    // A missing or zero count leaves the list unchanged rather than clearing it.
    if (n <= 0) return;
    TStringList lines;
    for (int i = 0; i < n; ++i) lines.Add(ReadString(section, "Item" + IntToStr(i), ""));
    list->Assign(&lines);
    return;
  }
  if (auto* items = dynamic_cast<TCollection*>(Object)) {
    LoadCollection(items, Name);
    return;
  }
  TPropsStorage nested = Nested(Object, GetItemName(Name), Section);
  for (const TPropInfo* p : GetPropList(Object)) nested.LoadAnyProperty(*p);
}

void TPropsStorage::StoreAnyProperty(const TPropInfo& Prop) {
  if (!AObject) return;
  if (Prop.Kind == TPropKind::Class) {
    TPersistent* value = Prop.GetObject ? Prop.GetObject(AObject) : nullptr;
    // A settable class property is a reference and is stored as text. A read-only one owns its
    // object, and that object's values are stored.
    if (Prop.SetObject) {
      WriteString(Section, GetItemName(Prop.Name), ComponentText(value));
    } else if (value) {
      StoreObject(value, Prop.Name);
    }
    return;
  }
  if (!Prop.Get) return;
  std::string text = Trim(Prop.Get(AObject));
  // Empty values of other kinds are not written, so on load they keep the current value as
  // default.
  if (text.empty() && !AlwaysWritten(Prop.Kind)) return;
  // Stored numbers read the same on every system, whatever its separator.
  if (Prop.Kind == TPropKind::Float) std::replace(text.begin(), text.end(), LocaleDecimalSeparator(), '.');
  WriteString(Section, GetItemName(Prop.Name), text);
}

void TPropsStorage::LoadAnyProperty(const TPropInfo& Prop) {
  if (!AObject) return;
  if (Prop.Kind == TPropKind::Class) {
    TPersistent* value = Prop.GetObject ? Prop.GetObject(AObject) : nullptr;
    if (Prop.SetObject) {
      const std::string text = Trim(ReadString(Section, GetItemName(Prop.Name), ComponentText(value)));
      // Unknown or "(null)" text sets the reference to null.
      Prop.SetObject(AObject, FindComponentText(text));
    } else if (value) {
      LoadObject(value, Prop.Name);
    }
    return;
  }
  if (!Prop.Get || !Prop.Set) return;
  // The current value, normalized to '.', serves as the default, so a missing key writes the same
  // value back.
  std::string current = Trim(Prop.Get(AObject));
  if (Prop.Kind == TPropKind::Float) std::replace(current.begin(), current.end(), LocaleDecimalSeparator(), '.');
  // A value with nothing to show as default is set from the empty text.
  std::string text = current.empty() && !AlwaysWritten(Prop.Kind)
                         ? std::string()
                         : Trim(ReadString(Section, GetItemName(Prop.Name), current));
  // Converts back to the local separator. Example: stored "1.5" becomes "1,5" where the separator
  // is a comma.
  if (Prop.Kind == TPropKind::Float) std::replace(text.begin(), text.end(), '.', LocaleDecimalSeparator());
  // A character needs one; an unknown enumeration name leaves the value.
  if (Prop.Kind == TPropKind::Char && text.empty()) return;
  if (Prop.Kind == TPropKind::Enumeration &&
      std::none_of(Prop.Names.begin(), Prop.Names.end(), [&](const std::string& N) { return SameText(N, text); }))
    return;
  Prop.Set(AObject, text);
}

void TPropsStorage::StoreProperties(const std::vector<std::string>& Names) {
  for (const std::string& n : Names)
    if (const TPropInfo* p = GetPropInfo(AObject, n)) StoreAnyProperty(*p);
}

void TPropsStorage::LoadProperties(const std::vector<std::string>& Names) {
  for (const std::string& n : Names)
    if (const TPropInfo* p = GetPropInfo(AObject, n)) LoadAnyProperty(*p);
}

// Splits at the first dot. Example: "Edit1.Font.Size" gives "Edit1" and "Font.Size". Both parts
// must be non-empty.
bool ParseStoredProp(const std::string& Line, std::string& Component, std::string& Property) {
  const size_t dot = Line.find('.');
  if (dot == std::string::npos) return false;
  Component = Trim(Line.substr(0, dot));
  Property = Trim(Line.substr(dot + 1));
  return !Component.empty() && !Property.empty();
}

void RefreshStoredPropList(TComponent* Owner, TStrings* StoredProps, bool FromForm) {
  // Walks backwards, so deleting a line doesn't shift lines not yet visited.
  for (int i = StoredProps->Count() - 1; i >= 0; --i) {
    std::string component, property;
    if (!ParseStoredProp(StoredProps->Strings(i), component, property)) {
      StoredProps->Delete(i);
      continue;
    }
    if (FromForm) {
      // The owner's own name refers to the owner. Lines naming components that can't be found are
      // removed.
      TComponent* c = SameText(component, Owner->Name()) ? Owner : FindOwned(Owner, component);
      if (c) StoredProps->SetObjects(i, c);
      else StoredProps->Delete(i);
    } else if (auto* c = dynamic_cast<TComponent*>(StoredProps->Objects(i))) {
      // Rewrites the line from the attached component's current name, so the list follows renamed
      // components.
      StoredProps->SetStrings(i, c->Name() + "." + property);
    } else {
      StoredProps->Delete(i);
    }
  }
}

namespace {

void WalkStoredProps(TPropsStorage& Storage, TComponent* Owner, TStrings* StoredProps, bool Save) {
  // The lines are resolved to components each time, so lines for deleted components drop out
  // before any values are read or written.
  RefreshStoredPropList(Owner, StoredProps, true);
  // Owner decides which references are stored by bare name.
  Storage.Owner = Owner;
  for (int i = 0; i < StoredProps->Count(); ++i) {
    std::string component, property;
    auto* c = dynamic_cast<TComponent*>(StoredProps->Objects(i));
    if (!c || !ParseStoredProp(StoredProps->Strings(i), component, property)) continue;
    Storage.AObject = c;
    // Values of a component's properties are named after it.
    Storage.Prefix = c->Name() + "_";
    const TPropInfo* p = GetPropInfo(c, property);
    if (!p) continue;
    if (Save) Storage.StoreAnyProperty(*p);
    else Storage.LoadAnyProperty(*p);
  }
}

}  // namespace

void SaveStoredProps(TPropsStorage& Storage, TComponent* Owner, TStrings* StoredProps) {
  WalkStoredProps(Storage, Owner, StoredProps, true);
}

void LoadStoredProps(TPropsStorage& Storage, TComponent* Owner, TStrings* StoredProps) {
  WalkStoredProps(Storage, Owner, StoredProps, false);
}
