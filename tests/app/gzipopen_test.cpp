// A plain .gz of tens of MB opens from its header and trailer: the window
// lists it at once without decoding the data, and the data is read where it
// is read anyway (Test), with the window answering while it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/operation.h"
#include "dialogs/msgform.h"
#include "framework/core/sysutils.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// Sends a window one message after another from a second thread for as long
// as it lives; Seen runs on the window's thread for each that it takes.
class TPinger {
 public:
  TPinger(HWND Wnd, std::function<void()> Seen) : FWnd(Wnd) {
    FMsg = RegisterWindowMessageA("MorvTestPing");
    FSeen = std::move(Seen);
    FOld = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
    FThread = std::thread([this] {
      while (!FStop) {
        DWORD_PTR result = 0;
        // Bounded only to see the stop flag: a message not taken in time
        // stays for the window to take.
        SendMessageTimeoutW(FWnd, FMsg, 0, 0, SMTO_NORMAL, 200, &result);
      }
    });
  }
  ~TPinger() {
    FStop = true;
    FThread.join();
    Application->ProcessMessages();
    SetWindowLongPtrW(FWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOld));
    FSeen = nullptr;
  }

 private:
  static LRESULT CALLBACK Proc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == FMsg) {
      if (FSeen) FSeen();
      return 1;
    }
    return CallWindowProcW(FOld, Wnd, Msg, W, L);
  }
  static inline UINT FMsg = 0;
  static inline WNDPROC FOld = nullptr;
  static inline std::function<void()> FSeen;
  HWND FWnd;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

class GzipOpenTest : public TMainFormFixture {};

// The trailer states one byte more than the data holds: only a decode can
// tell. Opening lists the stated size and says nothing; Test reads the data,
// with the window taking messages while its bar moves, and finds the fault.
TEST_F(GzipOpenTest, ALargeGzipOpensFromItsTrailerAndIsReadWhereTestReadsIt) {
  std::string size;
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && seq 1 15000000 | gzip -1 > big.gz && python3 -c \"import struct\n"
                    "f = open('big.gz', 'r+b')\nf.seek(-4, 2)\nn = struct.unpack('<I', f.read(4))[0] + 1\n"
                    "f.seek(-4, 2)\nf.write(struct.pack('<I', n))\nprint(n)\"",
                    &size),
            0);
  size = Trim(size);
  const std::string archive = FDir + "\\big.gz";
  {
    TBoxes boxes(mrOk);
    Open(archive);
    Application->ProcessMessages();
    EXPECT_EQ(boxes.Texts.size(), 0u) << boxes.All();
  }
  ASSERT_EQ(FileCount, 1);
  EXPECT_EQ(FileTable[0].Name, "big");
  EXPECT_EQ(FileTable[0].SizeText, size);

  int midRead = 0;
  {
    TBoxes boxes(mrOk);
    TPinger pinger(HWND(Form->Handle()), [&] {
      const int at = Form->ProgressBar1->Position();
      if (Form->OperationRunning() && at > 0 && at < Form->ProgressBar1->Max()) ++midRead;
    });
    Form->TestClick(nullptr);
    Application->ProcessMessages();
  }
  EXPECT_GT(midRead, 0) << "the window took no message while Test read the data";
  const std::string log = OperationLog()->Text();
  EXPECT_NE(log.find(" error(s) found in the archive: big.gz"), std::string::npos) << log;
  MsgForm()->Close();
  Application->ProcessMessages();
}

}  // namespace
