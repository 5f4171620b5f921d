#include "app/cmdline.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "framework/ui/forms.h"
#include "framework/ui/winapi.h"
#include <ole2.h>

#include <utility>

namespace {

// The window and the task bar show the program's own icon.
void SetProgramIcon(TMainForm* Form) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  for (auto [kind, size] : {std::pair{ICON_BIG, 32}, std::pair{ICON_SMALL, 16}}) {
    HANDLE icon = LoadImageA(self, "MAINICON", IMAGE_ICON, size, size, LR_SHARED);
    SendMessageA(Form->Handle(), WM_SETICON, kind, reinterpret_cast<LPARAM>(icon));
    SendMessageA(Application->Handle(), WM_SETICON, kind, reinterpret_cast<LPARAM>(icon));
  }
}

// Creates the main window "TMainForm" (its creation loads the settings) and
// the dialogs, then runs the message loop. Until the main window exists the
// program shows nothing.
int CreateMainWindowAndRun() {
  // Shell links, the shell's file dialogs and icons need COM on this thread.
  OleInitialize(nullptr);
  Application->SetTitle("Quillon");
  TMainForm* form = Application->CreateForm<TMainForm>();
  std::vector<std::string> params;
  for (int i = 1; i <= Application->ParamCount(); ++i) params.push_back(Application->ParamStr(i));
  int exitCode = 0;
  if (IsCommandLineJob(params)) {
    RunStartupStepsForJob();
    exitCode = RunCommandLineJob(form, params);
  } else {
    SetProgramIcon(form);
    BindStartupRoutine(form);
    form->Show();
    Application->Run();
  }
  // The window layer's function-local tables end before the static
  // Application does; the forms go first.
  Application->DestroyComponents();
  OleUninitialize();
  return exitCode;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (HandOverToRunningInstance()) return int(HandedOverExitCode);
  // Names relative to the folder the program was started in: the window
  // changes the current folder as it browses.
  const std::vector<std::wstring> args = WideCommandLineArgs();
  Application->SetParams(StartArguments(args));
  JobRealParams = FullStartArguments(args);
  return CreateMainWindowAndRun();
}
