// TPropsStorage on its own, over an in-memory store: each property kind
// written and read back, and the edge cases of lists, collections, sets and
// references to components of other forms.
#include "controls/views/propsstorage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "framework/core/os.h"
#include "framework/ui/stdctrls.h"
#include "views_fixture.h"

namespace {

// Sections of named values, with a log of what the storage asked for.
struct TMemoryStore {
  // Maps a section name to idents and values, as written through OnWriteString.
  std::map<std::string, std::map<std::string, std::string>> Sections;
  // Erased sections in order, so tests can check the last one.
  std::vector<std::string> Erased;
  // Every read as "Section/Ident", including reads that fall back to the default.
  std::vector<std::string> Reads;

  void Bind(TPropsStorage& S) {
    // A read returns the stored value or, when the section or ident is missing, the default the
    // storage passed.
    S.OnReadString = [this](const std::string& Sec, const std::string& Ident, const std::string& Default) {
      Reads.push_back(Sec + "/" + Ident);
      auto s = Sections.find(Sec);
      if (s == Sections.end()) return Default;
      auto v = s->second.find(Ident);
      return v == s->second.end() ? Default : v->second;
    };
    S.OnWriteString = [this](const std::string& Sec, const std::string& Ident, const std::string& Value) {
      Sections[Sec][Ident] = Value;
    };
    // Erasing logs the name and drops the whole section.
    S.OnEraseSection = [this](const std::string& Sec) {
      Erased.push_back(Sec);
      Sections.erase(Sec);
    };
  }
  bool Has(const std::string& Sec, const std::string& Ident) const {
    auto s = Sections.find(Sec);
    return s != Sections.end() && s->second.count(Ident);
  }
  std::string Value(const std::string& Sec, const std::string& Ident) const {
    return Has(Sec, Ident) ? Sections.at(Sec).at(Ident) : "<none>";
  }
};

// Collection item with a caption and a width, registered below as string and int properties.
class TColumn : public TCollectionItem {
 public:
  std::string Caption;
  int Width = 0;
  std::string GetCaption() const { return Caption; }
  void SetCaption(const std::string& V) { Caption = V; }
  int GetWidth() const { return Width; }
  void SetWidth(int V) { Width = V; }
};

// A component with one property of every kind the storage knows.
class TSample : public TComponent {
 public:
  // The collection gets a factory, so each added item is a TColumn; Lines starts with two lines
  // for the list tests.
  explicit TSample(TComponent* AOwner) : TComponent(AOwner), FColumns([] { return std::make_unique<TColumn>(); }) {
    FLines.Add("kept 1");
    FLines.Add("kept 2");
  }
  float Ratio = 0;
  double Scale = 0;
  std::string Note;
  uint32_t Options = 0;
  TComponent* Link = nullptr;
  float GetRatio() const { return Ratio; }
  void SetRatio(float V) { Ratio = V; }
  double GetScale() const { return Scale; }
  void SetScale(double V) { Scale = V; }
  uint32_t GetOptions() const { return Options; }
  void SetOptions(uint32_t V) { Options = V; }
  TStrings* Lines() { return &FLines; }
  TCollection* Columns() { return &FColumns; }

 private:
  TStringList FLines;
  TCollection FColumns;
};

TPropInfo PropVariantNote() {
  TPropInfo p;
  p.Name = "Note";
  p.Kind = TPropKind::Variant;
  p.Get = [](TPersistent* o) { return dynamic_cast<TSample*>(o)->Note; };
  p.Set = [](TPersistent* o, const std::string& v) { dynamic_cast<TSample*>(o)->Note = v; };
  return p;
}

TPropInfo PropLink() {
  TPropInfo p;
  p.Name = "Link";
  p.Kind = TPropKind::Class;
  p.GetObject = [](TPersistent* o) -> TPersistent* { return dynamic_cast<TSample*>(o)->Link; };
  p.SetObject = [](TPersistent* o, TPersistent* v) { dynamic_cast<TSample*>(o)->Link = dynamic_cast<TComponent*>(v); };
  return p;
}

// Registration is global and happens once, however many tests call this.
void RegisterSample() {
  static bool done = false;
  if (done) return;
  done = true;
  // Options names its bits in order: soFirst is bit 0, soSecond bit 1, soThird bit 2.
  RegisterProperties<TSample>(
      "TSample", {PropFloat<TSample>("Ratio", &TSample::GetRatio, &TSample::SetRatio),
                  PropFloat<TSample>("Scale", &TSample::GetScale, &TSample::SetScale), PropVariantNote(),
                  PropSet<TSample, uint32_t>("Options", &TSample::GetOptions, &TSample::SetOptions,
                                             {"soFirst", "soSecond", "soThird"}),
                  PropObject<TSample>("Lines", &TSample::Lines), PropObject<TSample>("Columns", &TSample::Columns),
                  PropLink()});
  RegisterProperties<TColumn>("TColumn", {PropString<TColumn>("Caption", &TColumn::GetCaption, &TColumn::SetCaption),
                                          PropInt<TColumn>("Width", &TColumn::GetWidth, &TColumn::SetWidth)});
}

class PropsStorageTest : public ::testing::Test {
 protected:
  // Keys are Prefix plus property name in Section, as in "Sample_Ratio" under "Form"; lists and
  // collections use subsections such as "Form.Sample_Lines".
  void SetUp() override {
    RegisterSample();
    Owner.SetName("MainForm");
    Sample = new TSample(&Owner);
    Sample->SetName("Sample");
    Storage.AObject = Sample;
    Storage.Owner = &Owner;
    Storage.Prefix = "Sample_";
    Storage.Section = "Form";
    Store.Bind(Storage);
  }
  // GetPropInfo must find the name, since the result is dereferenced without a check.
  void Save(const std::string& Name) { Storage.StoreAnyProperty(*GetPropInfo(Sample, Name)); }
  void Load(const std::string& Name) { Storage.LoadAnyProperty(*GetPropInfo(Sample, Name)); }
  TComponent Owner{nullptr};
  TSample* Sample = nullptr;
  TPropsStorage Storage;
  TMemoryStore Store;
};

// Sets this thread's locale while it lives; the separator is read from it.
class TThreadLocale {
 public:
  // The previous locale is saved before switching and restored in the destructor.
  explicit TThreadLocale(LANGID Lang) : FSaved(GetThreadLocale()) {
    SetThreadLocale(MAKELCID(Lang, SORT_DEFAULT));
  }
  ~TThreadLocale() { SetThreadLocale(FSaved); }

 private:
  LCID FSaved;
};

TEST_F(PropsStorageTest, FloatsAreStoredWithAPointAndReadOnEitherSystem) {
  {
    TThreadLocale german(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
    ASSERT_EQ(LocaleDecimalSeparator(), ',');
    Sample->Ratio = 0.1f;
    Sample->Scale = -1234.5;
    EXPECT_EQ(GetPropValue(Sample, "Scale"), "-1234,5") << "the property's own text follows the locale";
    // Stored text uses a point, whatever the locale.
    Save("Ratio");
    Save("Scale");
    EXPECT_EQ(Store.Value("Form", "Sample_Ratio"), "0.1") << "single precision: 7 digits";
    EXPECT_EQ(Store.Value("Form", "Sample_Scale"), "-1234.5");
    Sample->Ratio = 0;
    Sample->Scale = 0;
    // The values were cleared first, so the load is seen to set them.
    Load("Ratio");
    Load("Scale");
    EXPECT_FLOAT_EQ(Sample->Ratio, 0.1f);
    EXPECT_DOUBLE_EQ(Sample->Scale, -1234.5);
  }
  {
    TThreadLocale english(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_EQ(LocaleDecimalSeparator(), '.');
    Sample->Scale = 0;
    // The value written under the German locale is read back under the English one.
    Load("Scale");
    EXPECT_DOUBLE_EQ(Sample->Scale, -1234.5) << "written under ',' and read under '.'";
    Sample->Scale = 2.5e-7;
    // Small values are written in exponent form: 2.5e-7 becomes "2.5E-07".
    Save("Scale");
  }
  TThreadLocale german(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
  EXPECT_EQ(Store.Value("Form", "Sample_Scale"), "2.5E-07");
  Sample->Scale = 0;
  Load("Scale");
  EXPECT_DOUBLE_EQ(Sample->Scale, 2.5e-7);
  // A stored text that is no number leaves the value.
  Store.Sections["Form"]["Sample_Scale"] = "1.5x";
  // "1.5x" does not parse as a whole, so Scale keeps 2.5e-7.
  Load("Scale");
  EXPECT_DOUBLE_EQ(Sample->Scale, 2.5e-7);
}

TEST_F(PropsStorageTest, VariantIsItsTextAndAnEmptyOneIsNeitherWrittenNorRead) {
  Sample->Note = "  forty two ";
  Save("Note");
  // The text is trimmed on saving: "  forty two " becomes "forty two".
  EXPECT_EQ(Store.Value("Form", "Sample_Note"), "forty two");
  Sample->Note = "x";
  Load("Note");
  EXPECT_EQ(Sample->Note, "forty two");

  Store.Sections.clear();
  Sample->Note = "";
  // With an empty note nothing is written, not even an empty value.
  Save("Note");
  EXPECT_FALSE(Store.Has("Form", "Sample_Note"));
  Store.Sections["Form"]["Sample_Note"] = "stored";
  Store.Reads.clear();
  // The current value is empty, so "stored" is not taken over.
  Load("Note");
  EXPECT_TRUE(Store.Reads.empty()) << "an empty default is set without reading";
  EXPECT_EQ(Sample->Note, "");
}

TEST_F(PropsStorageTest, EmptySetIsWrittenAsBracketsAndReadBackEmpty) {
  Sample->Options = 0b101;
  // Set bits come out as their names in brackets: 0b101 gives soFirst and soThird.
  Save("Options");
  EXPECT_EQ(Store.Value("Form", "Sample_Options"), "[soFirst,soThird]");
  Sample->Options = 0;
  Save("Options");
  EXPECT_EQ(Store.Value("Form", "Sample_Options"), "[]");
  Sample->Options = 0b010;
  // Loading "[]" clears every bit, 0b010 included.
  Load("Options");
  EXPECT_EQ(Sample->Options, 0u);
  Store.Sections["Form"]["Sample_Options"] = "[ soThird , unknown soSecond]";
  // Spaces around names are dropped and unknown names skipped: soThird (4) plus soSecond (2) gives
  // 0b110.
  Load("Options");
  EXPECT_EQ(Sample->Options, 0b110u);
}

TEST_F(PropsStorageTest, EmptiedStringListErasesItsSectionAndKeepsLinesOnReading) {
  // A list goes to its own section, "Form.Sample_Lines", with a Count key and zero-based ItemN
  // keys.
  Save("Lines");
  EXPECT_EQ(Store.Value("Form.Sample_Lines", "Count"), "2");
  EXPECT_EQ(Store.Value("Form.Sample_Lines", "Item1"), "kept 2");
  Sample->Lines()->Clear();
  Save("Lines");
  EXPECT_EQ(Store.Erased.back(), "Form.Sample_Lines");
  EXPECT_FALSE(Store.Has("Form.Sample_Lines", "Count")) << "no Count for an empty list";
  Sample->Lines()->Add("current");
  // With no Count in the store, the current lines are left as they are.
  Load("Lines");
  ASSERT_EQ(Sample->Lines()->Count(), 1);
  EXPECT_EQ(Sample->Lines()->Strings(0), "current");
}

TEST_F(PropsStorageTest, CollectionIsRefilledInOneUpdate) {
  for (auto [caption, width] : {std::pair{"Name", 120}, std::pair{"Size", 60}}) {
    auto* c = dynamic_cast<TColumn*>(Sample->Columns()->Add());
    c->Caption = caption;
    c->Width = width;
  }
  Store.Sections["Form.Sample_Columns"]["Stale"] = "gone";
  // Items are written as ItemN_Property in the collection's section, and the stale key shows that
  // the section was erased before writing.
  Save("Columns");
  EXPECT_EQ(Store.Value("Form", "Columns.Count"), "2") << "the count stands in the component's section";
  EXPECT_FALSE(Store.Has("Form.Sample_Columns", "Stale")) << "the section is erased first";
  EXPECT_EQ(Store.Value("Form.Sample_Columns", "Item0_Caption"), "Name");
  EXPECT_EQ(Store.Value("Form.Sample_Columns", "Item1_Width"), "60");

  int updates = 0;
  Sample->Columns()->OnUpdate = [&](TCollection*, TCollectionItem*) { updates++; };
  // Another count: cleared and refilled with new items.
  Sample->Columns()->Clear();
  Sample->Columns()->Add();
  updates = 0;
  // The stored count, 2, differs from the current 1, so the items are cleared and rebuilt inside
  // one update, which fires OnUpdate once.
  Load("Columns");
  EXPECT_EQ(updates, 1);
  ASSERT_EQ(Sample->Columns()->Count(), 2);
  auto* second = dynamic_cast<TColumn*>(Sample->Columns()->Items(1));
  EXPECT_EQ(dynamic_cast<TColumn*>(Sample->Columns()->Items(0))->Caption, "Name");
  EXPECT_EQ(second->Width, 60);

  // The same count: the items stay and take the values.
  second->Width = 1;
  // With matching counts, the existing item objects are reused and only their values reloaded.
  Load("Columns");
  EXPECT_EQ(Sample->Columns()->Items(1), second);
  EXPECT_EQ(second->Width, 60);

  // A count edited out of reason keeps the items.
  Store.Sections["Form"]["Columns.Count"] = "-3";
  // A negative count changes nothing, while 0 empties the collection.
  Load("Columns");
  EXPECT_EQ(Sample->Columns()->Count(), 2);
  Store.Sections["Form"]["Columns.Count"] = "0";
  Load("Columns");
  EXPECT_EQ(Sample->Columns()->Count(), 0);
}

using PropsStorageFormsTest = ViewsTest;

TEST_F(PropsStorageFormsTest, ReferenceToAnotherFormsComponentGoesThroughItsName) {
  RegisterSample();
  // main owns the sample and Local; the other form has no owner and holds Target.
  TForm* main = MakeForm(200, 100);
  main->SetName("StoreMain");
  auto other = std::make_unique<TForm>(nullptr, "TStoreOtherForm");
  other->SetName("StoreOther");
  auto* target = new TButton(other.get());
  target->SetName("Target");
  auto* sample = new TSample(main);
  sample->SetName("Sample");
  auto* local = new TButton(main);
  local->SetName("Local");

  TPropsStorage storage;
  TMemoryStore store;
  store.Bind(storage);
  storage.AObject = sample;
  storage.Owner = main;
  storage.Prefix = "Sample_";
  storage.Section = "Form";
  const TPropInfo& link = *GetPropInfo(sample, "Link");
  // A component of another form is written as "FormName.ComponentName", one of the owner as its
  // bare name, and null as "(null)".
  const std::vector<std::pair<TComponent*, std::string>> cases = {
      {target, "StoreOther.Target"}, {local, "Local"}, {nullptr, "(null)"}};
  for (const auto& [value, text] : cases) {
    sample->Link = value;
    storage.StoreAnyProperty(link);
    EXPECT_EQ(store.Value("Form", "Sample_Link"), text);
    // Link is set to something else before each load, so the check proves the load set it.
    sample->Link = value ? nullptr : local;
    storage.LoadAnyProperty(link);
    EXPECT_EQ(sample->Link, value) << text;
  }
  // The form name is known but the component is not.
  store.Sections["Form"]["Sample_Link"] = "StoreOther.Missing";
  sample->Link = local;
  storage.LoadAnyProperty(link);
  EXPECT_EQ(sample->Link, nullptr) << "a name the form does not have sets none";
}

}  // namespace
