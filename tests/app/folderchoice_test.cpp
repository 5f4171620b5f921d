// Choosing folders where the main window offers it: the favourites options
// through the Select Folder window, the disk browser through its folder
// tree combo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/diskbrowser.h"
#include "app/favorites.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "dialogs/favoriteform.h"
#include "dialogs/favoroptform.h"
#include "dialogs/seldirform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class FolderChoiceTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    FSavedFavorites = FavoriteFolders;
    FSavedCount = FavoriteCount;
    FSavedDirs = {SelDir1, SelDir2, SelDir3, SelDir4, SelDir5};
  }
  void TearDown() override {
    if (!IsSkipped()) {
      FavoriteFolders = FSavedFavorites;
      FavoriteCount = FSavedCount;
      SelDir1 = FSavedDirs[0], SelDir2 = FSavedDirs[1], SelDir3 = FSavedDirs[2];
      SelDir4 = FSavedDirs[3], SelDir5 = FSavedDirs[4];
    }
    TMainFormFixture::TearDown();
  }
  std::vector<std::string> FSavedFavorites, FSavedDirs;
  int32_t FSavedCount = 0;
};

// "Add a folder to list" asks in the Select Folder window over the options
// window; a folder typed twice in another letter case is kept once, and a
// cancelled choice adds nothing.
TEST_F(FolderChoiceTest, FavouritesAddAFolderUsesTheSelectFolderWindow) {
  ASSERT_EQ(RunPeer("mkdir -p '" + FHost + "/Fav/Deep'"), 0);
  FavoriteFolders.clear();
  FavoriteCount = 0;
  TFavorOptForm* o = OpenFavouriteOptions();
  TFavoriteForm* f = Form->FavoriteForm;
  ASSERT_TRUE(o->Visible());
  EXPECT_EQ(SelectFolderResult, "-1");

  auto choose = [&](const std::string& Folder, bool Escape) {
    bool seen = false;
    {
      UiDriver::TModalAnswerer answer;
      answer.Then([&](HWND, TCustomForm* F) {
        auto* d = dynamic_cast<TSelDirForm*>(F);
        if (!d) return false;
        seen = true;
        EXPECT_EQ(d->Caption(), "Select Folder");
        EXPECT_EQ(d->Label1->Caption(), "&Select Folder");
        EXPECT_FALSE(o->Enabled());
        if (Escape) {
          UiDriver::PressKey(d->Destination, VK_ESCAPE);
          return true;
        }
        UiDriver::SetValue(d->Destination, Folder);
        UiDriver::Click(d->OKButt);
        return true;
      });
      UiDriver::Click(o->Button3);
      Application->ProcessMessages();
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(o->Enabled());
  };
  choose(FDir + "\\Fav\\Deep", false);
  ASSERT_EQ(FavoriteCount, 1);
  EXPECT_EQ(FavoriteFolders[0], FDir + "\\Fav\\Deep\\");
  EXPECT_EQ(o->DirList->Items()->Count(), 1);
  EXPECT_EQ(o->DirList->Items()->Item(0)->Caption(), FDir + "\\Fav\\Deep");
  choose(AnsiUpperCase(FDir + "\\Fav\\Deep\\"), false);
  EXPECT_EQ(FavoriteCount, 1);
  choose("", true);
  EXPECT_EQ(SelectFolderResult, "-1");
  EXPECT_EQ(FavoriteCount, 1);
  // A folder that is not there yet is made, as the chooser makes it.
  choose(FDir + "\\Fav\\New", false);
  EXPECT_TRUE(DirectoryExists(FDir + "\\Fav\\New"));
  ASSERT_EQ(FavoriteCount, 2);
  EXPECT_EQ(FavoriteFolders[1], FDir + "\\Fav\\New\\");
  UiDriver::Click(o->Button1);
  Application->ProcessMessages();
  f->Close();
  Application->ProcessMessages();
}

// The disk browser's folder tree combo stands on the folder bar above it
// and names the browser's folder; F4 in the browser or the combo drops its
// tree, Escape in either closes it, and a folder chosen in the tree is the
// one the browser shows.
TEST_F(FolderChoiceTest, DiskBrowserTreeComboDropsWithF4AndClosesWithEscape) {
  ASSERT_EQ(RunPeer("mkdir -p '" + FHost + "/Fav/Deep'"), 0);
  ASSERT_TRUE(Form->ArchiveList->Visible());
  TCustomEdit* combo = Form->DirTreeCombo;
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->Visible());
  EXPECT_EQ(combo->Parent(), Form->FolderBar);
  EXPECT_EQ(DiskBrowserTreeCombo(Form->ArchiveList), combo);
  TCustomTreeView* tree = DiskBrowserTreeOf(combo);
  ASSERT_NE(tree, nullptr);
  TWinControl* browser = Form->ArchiveList;
  // The open tree selects the node under the pointer: keep it off the tree.
  SetCursorPos(0, 0);
  SetDiskBrowserDirectory(Form->ArchiveList, FDir + "\\Fav");
  EXPECT_EQ(combo->Text(), "Fav");

  // Escape in the combo closes its tree, never the bar it stands on.
  const HWND bar = Form->FolderBar->Handle();
  const struct {
    TWinControl *Drop, *Close;
  } cases[] = {{browser, combo}, {combo, browser}, {browser, browser}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Drop->Name() + " then " + c.Close->Name());
    c.Drop->SetFocus();
    UiDriver::PressKey(c.Drop, VK_F4);
    EXPECT_TRUE(DiskBrowserTreeDropped(combo));
    EXPECT_TRUE(tree->Visible());
    EXPECT_TRUE(combo->Focused());
    UiDriver::PressKey(c.Close, VK_ESCAPE);
    EXPECT_FALSE(DiskBrowserTreeDropped(combo));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(IsWindow(bar));
    EXPECT_EQ(tree->Selected() ? tree->Selected()->Text() : "", "Fav");
  }

  // Down to the first sub-folder of the open folder, Enter takes it.
  UiDriver::PressKey(combo, VK_F4);
  ASSERT_TRUE(DiskBrowserTreeDropped(combo));
  UiDriver::PressKey(combo, VK_DOWN);
  ASSERT_NE(tree->Selected(), nullptr);
  EXPECT_EQ(tree->Selected()->Text(), "Deep");
  UiDriver::PressKey(combo, VK_RETURN);
  EXPECT_FALSE(DiskBrowserTreeDropped(combo));
  EXPECT_EQ(combo->Text(), "Deep");
  EXPECT_TRUE(SameText(DiskBrowserDirectory(Form->ArchiveList), FDir + "\\Fav\\Deep\\"))
      << DiskBrowserDirectory(Form->ArchiveList);
  // An open archive hides the browser and its combo with it.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo a > a.txt && zip -q c.zip a.txt"), 0);
  Open(FDir + "\\c.zip");
  EXPECT_FALSE(combo->Visible());
}

}  // namespace
