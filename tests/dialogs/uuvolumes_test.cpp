// The UUencode window writing an open archive in volumes: the volume files,
// taken in order, give the archive back through uudecode and uudeview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainform.h"
#include "archive/formats/uue/uue_format.h"
#include "dialogs/uuencodeform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class UUVolumesTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    // Stored, so that the archive stays as large as its random data.
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src && cd src && head -c 250000 /dev/urandom > r.bin"
                      " && seq 1 2000 > s.txt && zip -q -0 ../t.zip r.bin s.txt"),
              0);
  }
};

// "100 kbytes" splits the archive into volumes .uue, .uu1, ... (.xxe, .xx1,
// ... for xxencode); the success box names the first.
TEST_F(UUVolumesTest, VolumesDecodeWithPeers) {
  TMissingPeers missing;
  const bool haveUudecode = missing.Have("uudecode"), haveUudeview = missing.Have("uudeview");
  Open(FDir + "\\t.zip");
  TUUEncodeForm d(nullptr);
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    d.Show();
    Application->ProcessMessages();
    UiDriver::SetValue(d.RadioGroup1, std::to_string(method));
    const std::string first = FDir + (method ? "\\t.xxe" : "\\t.uue");
    ASSERT_EQ(d.DestFile->Text(), first);
    d.SpanningMode->SetItemIndex(1);
    std::string box;
    {
      UiDriver::TModalAnswerer answer;
      answer.Then([&](HWND, TCustomForm* F) {
        auto* message = F ? dynamic_cast<TLabel*>(UiDriver::FindComponent(F, "Message")) : nullptr;
        if (!message) return false;
        box = message->Caption();
        F->SetModalResult(mrOk);
        return true;
      });
      UiDriver::Click(d.OKButton);
      Application->ProcessMessages();
    }
    EXPECT_EQ(box, "Archive encoded as " + first + ".");
    std::vector<std::string> volumes = {first};
    while (FileExists(UueVolumeName(first, int(volumes.size()), nvChangeExt)))
      volumes.push_back(UueVolumeName(first, int(volumes.size()), nvChangeExt));
    // 250 KB and more in volumes of 1,600 lines of 45 bytes.
    ASSERT_EQ(volumes.size(), 4u);
    std::string names;
    for (const std::string& v : volumes) names += " '" + ExtractFileName(v) + "'";
    std::string log;
    if (haveUudecode && method == 0) {
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && rm -rf dec && mkdir dec && cat" + names +
                            " | uudecode -o dec/t.zip && cmp dec/t.zip t.zip",
                        &log),
                0)
          << log;
    }
    if (haveUudeview) {
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && rm -rf uv && mkdir uv && uudeview -i -o -q -p uv" + names +
                            " && cmp uv/t.zip t.zip",
                        &log),
                0)
          << log;
    }
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

}  // namespace
