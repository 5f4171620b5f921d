#include "app/operation.h"

#include <algorithm>
#include <climits>
#include <deque>

#include "app/mainform.h"
#include "app/utils.h"
#include "dialogs/msgform.h"
#include "framework/ui/winapi.h"

int TByteProgress::MaxFor(int64_t TotalBytes) {
  const int64_t steps = std::max<int64_t>(TotalBytes, 0) / StepBytes + 1;
  return int(std::min<int64_t>(steps, INT_MAX));
}

int TByteProgress::Add(int64_t Bytes) {
  FPending += std::clamp<int64_t>(Bytes, 0, StepBytes);
  const int64_t steps = FPending / StepBytes;
  FPending %= StepBytes;
  return int(steps);
}

namespace {
bool CurrentlyBusy = false;
int OperationsOpen = 0;
}

bool BusyState() { return CurrentlyBusy && MainForm; }

void SetBusyState(bool Busy) {
  if (!MainForm) return;
  CurrentlyBusy = Busy;
  MainForm->ToolbarPanel->SetEnabled(!Busy);
  for (TMenuItem* m : {MainForm->File1, MainForm->Actions1}) m->SetEnabled(!Busy);
  // The list's pop-up menu holds Extract, Delete, View and the others too.
  MainForm->FileList->SetPopupMenu(
      Busy || ArchiveName.empty() ? nullptr : MainForm->EntryListPopup(SelectionStatusText(MainForm->SelectedRows())));
}

TOperationScope::TOperationScope(TMainForm* Form, int ProgressMax)
    : FForm(Form), FPanel1(Form->SPanel1->Caption()), FPanel2(Form->SPanel2->Caption()),
      FPanel2Visible(Form->SPanel2->Visible()) {
  ++OperationsOpen;
  Form->LedOn->SetLedOn(false);
  Form->LedOff->SetLedOn(true);
  Form->SPanel2->SetVisible(false);
  TProgressBar* bar = Form->ProgressBar1;
  bar->SetBounds(Form->SPanel2->Left(), Form->SPanel2->Top(), Form->SPanel2->Width(), Form->SPanel2->Height());
  bar->SetMin(0);
  bar->SetMax(std::max(ProgressMax, 1));
  bar->SetPosition(0);
  bar->SetStep(1);
  bar->SetVisible(true);
  Form->SPanel1->Repaint();
  bar->Repaint();
}

TOperationScope::TOperationScope(int ProgressMax) : TOperationScope(MainForm, ProgressMax) {}

TOperationScope::~TOperationScope() {
  --OperationsOpen;
  FForm->SPanel1->SetCaption(FPanel1);
  FForm->SPanel2->SetCaption(FPanel2);
  FForm->SPanel2->SetVisible(FPanel2Visible);
  FForm->ProgressBar1->SetVisible(false);
  FForm->LedOn->SetLedOn(true);
  FForm->LedOff->SetLedOn(false);
  if (MsgForm()->Visible()) FlushOperationLog();
}

void TOperationScope::AddBytes(int64_t Bytes) {
  const int steps = FBytes.Add(Bytes);
  if (steps > 0)
    FForm->ProgressBar1->SetPosition(std::min(FForm->ProgressBar1->Position() + steps, FForm->ProgressBar1->Max()));
}

void TOperationScope::ZipProgress(int Type, const std::string& NewFileText, int64_t Bytes) {
  AddBytes(Bytes);
  if (Type == 0 || Type == 2) {
    FShownText = Type == 0 ? NewFileText : std::string();
    FTextPending = true;
  }
  if (Type == 2)
    FRefresh.Restart();
  else if (!FRefresh.Due())
    return;
  if (FTextPending) FForm->SPanel1->SetCaption(FShownText);
  FTextPending = false;
  Application->ProcessMessages();
}

void TOperationScope::SetPercent(int Percent) { FForm->ProgressBar1->SetPosition(std::clamp(Percent, 0, 100)); }

namespace {

// Lines logged while the log window is hidden wait here: Wine's edit control
// spends milliseconds on each line put into it, and reading and writing its
// whole text for each line made a long job's log cost its square.
std::string PendingLog;
std::deque<std::string> RecentLines;
// What the memo held after the last addition, in characters.
size_t ShownLength = 0;

void AppendToMemo(const std::string& Text) {
  const HWND edit = MsgForm()->MessageMemo->Handle();
  // A memo holds about 32,000 characters unless told otherwise.
  SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  const LRESULT length = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
  SendMessageW(edit, EM_SETSEL, WPARAM(length), LPARAM(length));
  const std::wstring text = WidenShown(Text);
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  ShownLength = size_t(length) + text.size();
}

}  // namespace

void FlushOperationLog() {
  if (PendingLog.empty()) return;
  std::string text;
  text.swap(PendingLog);
  AppendToMemo(text);
  MsgForm()->ScrollToEnd();
}

TStrings* OperationLog() {
  FlushOperationLog();
  return MsgForm()->MessageMemo->Lines();
}

void ClearOperationLog() {
  PendingLog.clear();
  RecentLines.clear();
  OperationLog()->Clear();
}

void LogLine(const std::string& Line) {
  // Every line carries its own line break, so an empty line stays a line.
  PendingLog += Line;
  PendingLog += "\r\n";
  RecentLines.push_back(Line);
  if (RecentLines.size() > 32) RecentLines.pop_front();
  // During an operation a shown log follows the work a few times a second
  // rather than a line at a time; the end of the operation brings the rest.
  // Each addition costs the edit control time in step with all it holds, so
  // the pause between additions grows with it too (1 ms per 1,000
  // characters): a long log costs a bounded share of the work, not its square.
  static TIntervalGate flush(100);
  flush.SetInterval(uint32_t(100 + std::min<size_t>(ShownLength / 1000, 2000)));
  if (MsgForm()->Visible() && (OperationsOpen == 0 || flush.Due())) {
    flush.Restart();
    FlushOperationLog();
  }
}

void TellFolderNotMade(const TShownName& Folder) {
  const std::string Text = "Cannot extract to " + Folder + ": the folder does not exist and cannot be made.";
  LogLine(Text);
  ShowAppMessage(Text, mtError, mbOK);
}

std::string LastLogLines(size_t Count) {
  std::string text;
  for (size_t i = RecentLines.size() > Count ? RecentLines.size() - Count : 0; i < RecentLines.size(); ++i)
    text += (text.empty() ? "" : "\r") + RecentLines[i];
  return text;
}
