// An archive of more entries than the window's list holds.
#include <gtest/gtest.h>

#include <string>

#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "app/utils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

using ManyEntriesWindowTest = TMainFormFixture;

// ManyEntries empty files f1 ... f70001 in a TAR made by tar, and the same
// TAR gzipped as a .tgz, in Host; empty when a peer is missing.
std::string ManyEntriesTar(const std::string& Dir, const std::string& Host, bool Gzipped) {
  const std::string name = Gzipped ? "many.tgz" : "many.tar";
  if (RunPeer("cd '" + Host + "' && rm -rf tarsrc && mkdir tarsrc && cd tarsrc && seq -f 'f%.0f' 1 " +
              std::to_string(ManyEntries) + " > ../names && xargs touch < ../names && tar cf ../many.tar -T ../names" +
              " && cd .. && rm -rf tarsrc" + (Gzipped ? " && gzip -c many.tar > many.tgz" : "")) != 0)
    return {};
  return Dir + "\\" + name;
}

// 70,001 entries, counted by Info-ZIP in its Zip64 end record, or walked in
// a TAR (also inside a .tgz): the window refuses the archive in one box that
// names it as the user knows it and says how many it holds, as any archive
// it cannot open, and lists nothing of it, in either display style. The
// folder view shows one folder at a time, a single row for a folder of them
// all, yet takes no more of an archive than the whole list does. The
// archive open before stays open and listed under its title, and a later
// start that handed the archive over learns that it was not opened (its
// exit code is 1).
TEST_F(ManyEntriesWindowTest, ArchiveBeyondTheListIsRefusedSayingHowManyItHoldsInEitherStyle) {
  const std::string expected = "This archive holds " + InsertThousandSeparators(std::to_string(ManyEntries)) +
                               " entries; Quillon 2000 lists at most " +
                               InsertThousandSeparators(std::to_string(MaxFileCount)) + ".";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && seq 1 100 > a.txt && seq 1 200 > b.txt && zip -q small.zip a.txt b.txt"), 0);
  const std::string small = FDir + "\\small.zip";
  const struct {
    const char* What;
    std::string Many;
  } archives[] = {
      {"Zip, entries at the root", ManyEntriesZip("")},
      {"Zip, entries in a folder", ManyEntriesZip("many")},
      {"TAR", ManyEntriesTar(FDir, FHost, false)},
      {"TGZ", ManyEntriesTar(FDir, FHost, true)},
  };
  for (const auto& a : archives) {
    SCOPED_TRACE(a.What);
    const std::string& Many = a.Many;
    ASSERT_FALSE(Many.empty());
    for (const bool explorer : {false, true}) {
      SCOPED_TRACE(explorer ? "Explorer style" : "Classic style");
      Form->SetExplorerStyle(explorer);
      const struct {
        bool HandedOver, Another;
      } cases[] = {{false, false}, {false, true}, {true, true}};
      for (const auto& c : cases) {
        SCOPED_TRACE(c.HandedOver ? "handed over by a later start" : "opened in the window");
        SCOPED_TRACE(c.Another ? "another archive open" : "no archive open");
        Form->CloseArchiveClick(nullptr);
        if (c.Another) Open(small);
        TBoxes boxes(mrOk);
        if (c.HandedOver) {
          // The reply 0 is what makes the start that sent the line end with 1.
          const ATOM line = GlobalAddAtomA(("\"" + Many + "\"").c_str());
          EXPECT_EQ(SendMessageW(Form->Handle(), WM_INSTANCECOMMANDLINE, line, 0), 0);
          GlobalDeleteAtom(line);
        } else if (Form->OpenArchiveFile(Many)) {
          Form->FillFileList();
        }
        Application->ProcessMessages();
        ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
        EXPECT_EQ(boxes.Texts[0], Many + "\r\r" + expected);
        EXPECT_EQ(ArchiveName, c.Another ? small : "");
        EXPECT_EQ(Form->Caption(), c.Another ? "Quillon 2000 - small.zip" : "Quillon 2000");
        EXPECT_EQ(FileCount, c.Another ? 2 : 0);
        EXPECT_EQ(SendMessageW(Form->FileList->Handle(), LVM_GETITEMCOUNT, 0, 0), c.Another ? 2 : 0);
      }
    }
  }
}

}  // namespace
