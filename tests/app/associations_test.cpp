// The class-registry table of the program's file type and of the archive
// extensions after each setting, read back with the registry calls. The
// prefix's own keys are put back after every test.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/associations.h"
#include "app/settings.h"
#include "app/utils.h"
#include "framework/ui/winapi.h"
#include "tests/app/classes_fixture.h"

namespace {

using namespace classes;

class AssociationTest : public ::testing::Test {
 protected:
  void SetUp() override { SavedSettings = {AssociatedArchives, AssociateWithZipFiles, CheckForZipAssociation}; }
  void TearDown() override {
    AssociatedArchives = SavedSettings.Associated;
    AssociateWithZipFiles = SavedSettings.With;
    CheckForZipAssociation = SavedSettings.Check;
  }
  // Runs the first activation's work; the number of offers made.
  int Run(bool Job, const std::function<void()>& Answer = nullptr) {
    int Offers = 0;
    RunAssociationSteps(Job, [&] {
      Offers++;
      if (Answer) Answer();
    });
    return Offers;
  }

  TClassesBackup Classes;
  struct {
    std::string Associated;
    uint8_t With, Check;
  } SavedSettings;
};

TEST_F(AssociationTest, FreshSystemGetsTheFileTypeAndTheOffer) {
  AssociatedArchives = "11111111111111";
  AssociateWithZipFiles = 0;
  CheckForZipAssociation = 0;
  EXPECT_EQ(Run(false), 1);

  const std::string Program = ProgramFileName();
  EXPECT_EQ(Default("Quillon"), "Quillon file");
  EXPECT_EQ(Default("Quillon\\DefaultIcon"), ProgramFolder() + "MORV.ICO");
  EXPECT_EQ(Default("Quillon\\Shell"), "Open");
  EXPECT_EQ(Default("Quillon\\Shell\\Open\\command"), "\"" + Program + "\" \"%1\"");
  // Every extension's key was opened (created empty); none points anywhere.
  for (const TAssociatedExtension& E : AssociatedExtensions) {
    EXPECT_TRUE(KeyExists(E.Ext)) << E.Ext;
    EXPECT_NE(Default(E.Ext), "Quillon") << E.Ext;
  }
  EXPECT_FALSE(KeyExists(".zip\\ShellNew"));

  // A job never shows the question; "Never display" (1) neither.
  EXPECT_EQ(Run(true), 0);
  CheckForZipAssociation = 1;
  EXPECT_EQ(Run(false), 0);
}

TEST_F(AssociationTest, AnswerYesAssociatesTheChosenExtensionsOnly) {
  SetDefault(".rar", "WinRAR");
  SetDefault(".cab", "CABFolder");
  AssociatedArchives = "10000000000000";
  AssociateWithZipFiles = 0;
  CheckForZipAssociation = 0;
  EXPECT_EQ(Run(false, [] { AssociateWithZipFiles = 1; }), 1);

  EXPECT_EQ(Default(".zip"), "Quillon");
  EXPECT_EQ(Default(".rar"), "WinRAR") << "a \"0\" leaves the value as it was";
  EXPECT_EQ(Default(".cab"), "CABFolder");
  DWORD Type = 0;
  auto Data = Raw(".zip\\ShellNew", "Data", &Type);
  ASSERT_TRUE(Data);
  EXPECT_EQ(Type, DWORD(REG_BINARY));
  EXPECT_EQ(*Data, std::vector<BYTE>({0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Now associated: no more offers; every start writes again.
  EXPECT_EQ(Run(false), 0);
  SetDefault(".zip", "Other");
  EXPECT_EQ(Run(false), 1);
  EXPECT_EQ(Default(".zip"), "Quillon");
}

TEST_F(AssociationTest, ExistingNewMenuDataStaysAndLaterExtensionsGoToTheRoot) {
  HKEY K = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".zip\\ShellNew", 0, nullptr, 0, KEY_WRITE, nullptr, &K, nullptr),
            ERROR_SUCCESS);
  const char Mine[] = "FileName";
  RegSetValueExA(K, "NullFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(Mine), sizeof Mine);
  RegCloseKey(K);
  AssociatedArchives = "11111111111111";
  AssociateWithZipFiles = 1;
  CheckForZipAssociation = 1;
  EXPECT_EQ(Run(false), 0);

  EXPECT_FALSE(Raw(".zip\\ShellNew", "Data")) << "an existing New-menu entry is not rewritten";
  EXPECT_TRUE(Raw(".zip\\ShellNew", "NullFile"));
  EXPECT_FALSE(Raw(".zip\\ShellNew", ShellNewMarkName)) << "nor marked as ours";
  for (const TAssociatedExtension& E : AssociatedExtensions) EXPECT_EQ(Default(E.Ext), "Quillon") << E.Ext;
  EXPECT_FALSE(KeyExists(".zip\\.rar"));
}

// What Configuration shows and what its unticked boxes take away: only our
// own value, and a type counts as associated when all its extensions are.
TEST_F(AssociationTest, UntickedTypesLoseOnlyOurOwnValue) {
  AssociatedArchives = "11111111111111";
  AssociateWithZipFiles = 1;
  CheckForZipAssociation = 1;
  Run(false);
  SetDefault(".rar", "WinRAR");
  for (int Type = 1; Type <= 14; ++Type) EXPECT_EQ(TypeAssociated(Type), Type != 2) << Type;
  EXPECT_FALSE(TypeAssociated(15));

  RemoveAssociations("10000000000001");
  EXPECT_EQ(Default(".zip"), "Quillon");
  EXPECT_EQ(Default(".bh"), "Quillon");
  EXPECT_EQ(Default(".rar"), "WinRAR") << "another program's association stays";
  for (const char* Ext : {".gz", ".z", ".tgz", ".cab", ".uue"}) {
    EXPECT_TRUE(KeyExists(Ext)) << Ext;
    EXPECT_EQ(Default(Ext), std::nullopt) << Ext;
  }
  EXPECT_TRUE(Raw(".zip\\ShellNew", "Data"));
  EXPECT_TRUE(TypeAssociated(1));
  // One of GZ's three extensions alone does not make the type associated.
  SetDefault(".gz", "Quillon");
  EXPECT_FALSE(TypeAssociated(10));
}

// What an extension had before "Quillon" is kept beside it and given back
// when the type is unticked: another program's value, or none. A program
// that took the extension since is what the next association keeps.
TEST_F(AssociationTest, AssociatingKeepsTheEarlierValueAndUntickingGivesItBack) {
  SetDefault(".zip", "CompressedFolder");
  SetDefault(".rar", "WinRAR");
  SetDefault(".arj", "");
  AssociatedArchives = "11111111111111";
  AssociateWithZipFiles = 1;
  CheckForZipAssociation = 1;
  Run(false);
  const struct {
    const char* Ext;
    std::optional<std::string> Kept;
  } taken[] = {{".zip", "CompressedFolder"}, {".rar", "WinRAR"}, {".arj", ""}, {".lzh", std::nullopt}};
  for (const auto& t : taken) {
    EXPECT_EQ(Default(t.Ext), "Quillon") << t.Ext;
    const auto kept = Raw(t.Ext, EarlierValueName);
    EXPECT_EQ(kept.has_value(), t.Kept.has_value()) << t.Ext;
    if (kept && t.Kept) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept->data())), *t.Kept) << t.Ext;
    }
  }
  EXPECT_TRUE(Raw(".zip\\ShellNew", ShellNewMarkName)) << "the New-menu entry the program made is marked";

  // Once more at the next start: the kept values stay those of before.
  Run(false);
  const auto zipKept = Raw(".zip", EarlierValueName);
  ASSERT_TRUE(zipKept);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(zipKept->data())), "CompressedFolder");
  // Another program takes ".rar"; associating again keeps its value.
  SetDefault(".rar", "7-Zip.rar");
  Run(false);
  EXPECT_EQ(Default(".rar"), "Quillon");

  RemoveAssociations("00000000000000");
  const struct {
    const char* Ext;
    std::optional<std::string> Value;
  } given[] = {{".zip", "CompressedFolder"}, {".rar", "7-Zip.rar"}, {".arj", ""}, {".lzh", std::nullopt}};
  for (const auto& g : given) {
    EXPECT_EQ(Default(g.Ext), g.Value) << g.Ext;
    EXPECT_FALSE(Raw(g.Ext, EarlierValueName)) << g.Ext;
  }
  for (const TAssociatedExtension& E : AssociatedExtensions) EXPECT_FALSE(Raw(E.Ext, EarlierValueName)) << E.Ext;
}

TEST(AssociationSetting, PositionsOfTheSetting) {
  EXPECT_TRUE(WantsAssociation("10", 1));
  EXPECT_FALSE(WantsAssociation("10", 2));
  EXPECT_FALSE(WantsAssociation("1", 14)) << "a short setting wants nothing past its end";
  EXPECT_FALSE(WantsAssociation("1", 0));
}

}  // namespace
