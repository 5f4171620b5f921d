// A .tgz cut short (a broken download) opened in the window: the entries
// its TAR still holds are listed, one box says that it ends early, and
// Extract writes the entries that came whole, as the peer recovers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/entrytable.h"
#include "app/mainform.h"
#include "framework/core/sysutils.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

class CutArchiveTest : public TMainFormFixture {};

TEST_F(CutArchiveTest, ACutTgzListsAndExtractsItsWholeEntries) {
  // Incompressible files of known bytes, so that the cut falls inside the
  // seventh file's data.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir src && python3 -c \"import random\n"
                    "random.seed(7)\n"
                    "for i in range(10): open('src/f%d.bin' % i, 'wb').write(random.randbytes(20000 + 1000 * i))\" && "
                    "tar czf src.tgz -C src f0.bin f1.bin f2.bin f3.bin f4.bin f5.bin f6.bin f7.bin f8.bin f9.bin && "
                    "s=$(stat -c %s src.tgz) && head -c $((s * 6 / 10)) src.tgz > trunc_src.tgz"),
            0);
  // What the peer reads of it: the entries whose headers are there, the
  // last of them cut.
  std::string listed;
  RunPeer("cd '" + FHost + "' && tar tzf trunc_src.tgz 2>/dev/null", &listed);
  const std::vector<std::string> names = Lines(listed);
  ASSERT_EQ(names.size(), 7u) << listed;

  TBoxes boxes(mrOk);
  Open(FDir + "\\trunc_src.tgz");
  EXPECT_EQ(Form->Caption(), "Quillon 2000 - trunc_src.tgz");
  std::vector<std::string> rows;
  for (const TFile& f : FileTable) rows.push_back(f.Name);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, names);
  ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
  EXPECT_EQ(boxes.Texts[0], FDir + "\\trunc_src.tgz\r\rUnexpected end of file: the archive ends inside the data of " +
                                names.back() + ".\rThe list shows the entries that could be read.");
  // Listed again, it is not said again.
  Form->RefreshClick(nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(boxes.Texts.size(), 1u) << boxes.All();

  ExtractAllTo(Form.get(), FDir + "\\out");
  std::set<std::string> whole(names.begin(), names.end() - 1);
  std::string found;
  RunPeer("cd '" + FHost + "/out' && ls", &found);
  const std::vector<std::string> written = Lines(found);
  EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), whole);
  for (const std::string& n : whole) EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp src/" + n + " out/" + n), 0) << n;
  // The cut entry is the one that failed.
  EXPECT_TRUE(boxes.Texts.size() > 1) << boxes.All();
}

}  // namespace
