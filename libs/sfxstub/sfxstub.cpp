// The program at the front of a self-extractor (SFXSTUB.BIN and MORVSE.DAT):
// it finds the Zip archive appended to itself and the settings block just
// before it, shows the block's caption and message with the folder to
// extract to, and extracts with the archive library. Exit code 0 when every file came out sound, 1
// after errors (or a failed size check), 2 when the user cancelled.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/core/sfxsettings.h"
#include "archive/core/ziprecords.h"
#include "archive/formats/zip/unzip.h"
#include "framework/core/streams.h"

namespace {

enum : int { idFolder = 100, idMessage = 101, idFolderLabel = 102, idFiles = 103, idFilesLabel = 104 };
constexpr const char* WindowClass = "MorvSfxStub";

std::string OwnPath() {
  char Buf[MAX_PATH] = {};
  DWORD N = GetModuleFileNameA(nullptr, Buf, MAX_PATH);
  return std::string(Buf, N < MAX_PATH ? N : 0);
}

constexpr const char* DefaultCaption = "Self-extracting Archive";

// What the program finds behind itself: the settings block that ends where
// the archive begins (before the first local header, which the central
// directory names), the entries' names, and whether the file is exactly as
// long as the archive says it is.
struct TSelf {
  TSfxSettings Settings;
  std::vector<std::string> Names;
  bool SizeMatches = false;
};

TSelf ReadSelf(const std::string& Self) {
  TSelf R;
  TSfxSettings& S = R.Settings;
  S.Caption = DefaultCaption;
  try {
    TFileStream F(Self, fmOpenRead | fmShareDenyWrite);
    const int64_t Size = F.Size();
    TZipLocation Loc = FindZipEndRecord(F, 65535);
    int64_t Start = Size;
    bool Whole = false;
    if (Loc.EndFound()) {
      int64_t Pos = int64_t(Loc.End.CentralDirOffset);
      Start = Pos;
      uint64_t i = 0;
      for (; i < Loc.End.EntriesTotal && Pos < Loc.EndOffset; i++) {
        TZipCentralHeader H;
        if (!ReadZipRecordAt(F, Pos, H) || !H.Valid()) break;
        if (H.LocalHeaderOffset >= Loc.End.CentralDirOffset) break;
        Start = std::min<int64_t>(Start, H.LocalHeaderOffset);
        std::string Name(H.NameLength, '\0');
        if (F.Seek(Pos + int64_t(TZipCentralHeader::Size), soFromBeginning) != Pos + int64_t(TZipCentralHeader::Size) ||
            (H.NameLength > 0 && F.Read(Name.data(), H.NameLength) != H.NameLength))
          break;
        if (!Name.empty() && Name.back() != '/' && Name.back() != '\\') R.Names.push_back(Name);
        Pos += int64_t(TZipCentralHeader::Size) + H.NameLength + H.ExtraLength + H.CommentLength;
      }
      // Every header read, the directory runs up to the end record (or the
      // Zip64 one), and nothing stands after the end record's comment.
      const int64_t DirEnd = Loc.End.Zip64Pos >= 0 ? Loc.End.Zip64Pos : Loc.EndOffset;
      Whole = i == Loc.End.EntriesTotal && Pos == DirEnd &&
              Loc.EndOffset + int64_t(TZipEndRecord::Size) + Loc.End.CommentLength == Size;
    }
    R.SizeMatches = Whole;
    // The program in front is this stub: a few hundred KB at most. Without a
    // directory the block is still found where the stub's image ends.
    Start = std::min<int64_t>(Start, int64_t(16) << 20);
    if (Start <= 0 || Start > Size) return R;
    std::vector<uint8_t> Front(static_cast<size_t>(Start));
    if (F.Seek(0, soFromBeginning) != 0 || F.Read(Front.data(), int32_t(Start)) != int32_t(Start)) return R;
    TSfxSettings Found;
    if (Found.FindInFront(Front.data(), Front.size())) S = Found;
  } catch (const std::exception&) {
  }
  // A window without a title would not say what it is.
  if (S.Caption.empty()) S.Caption = DefaultCaption;
  return R;
}

// "%temp%" and the like name the user's folders, not folders of that name.
std::string ExpandFolder(const std::string& Folder) {
  if (Folder.find('%') == std::string::npos) return Folder;
  char Buf[MAX_PATH * 2] = {};
  DWORD N = ExpandEnvironmentStringsA(Folder.c_str(), Buf, sizeof Buf);
  return N > 0 && N <= sizeof Buf ? std::string(Buf) : Folder;
}

struct TState {
  HWND Window = nullptr;
  int Answer = 0;  // IDOK or IDCANCEL once chosen
};
TState State;

LRESULT CALLBACK WindowProc(HWND W, UINT Msg, WPARAM WP, LPARAM LP) {
  switch (Msg) {
    case WM_COMMAND:
      if (LOWORD(WP) == IDOK && GetDlgItem(W, idFiles) && SendMessageA(GetDlgItem(W, idFiles), LB_GETSELCOUNT, 0, 0) <= 0) {
        MessageBoxA(W, "Select the files to extract.", "", MB_OK | MB_ICONINFORMATION);
        return 0;
      }
      if (LOWORD(WP) == IDOK || LOWORD(WP) == IDCANCEL) {
        State.Answer = LOWORD(WP);
        return 0;
      }
      break;
    case WM_CLOSE: State.Answer = IDCANCEL; return 0;
  }
  return DefWindowProcA(W, Msg, WP, LP);
}

HWND Control(HWND Parent, const char* Class, const char* Text, DWORD Style, int X, int Y, int W, int H, int Id) {
  HWND C = CreateWindowExA(Class == std::string("EDIT") ? WS_EX_CLIENTEDGE : 0, Class, Text,
                           WS_CHILD | WS_VISIBLE | Style, X, Y, W, H, Parent, reinterpret_cast<HMENU>(INT_PTR(Id)),
                           GetModuleHandleA(nullptr), nullptr);
  SendMessageA(C, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  return C;
}

// Shows the caption, the message and the folder, and with Names the list of
// files to choose from (all chosen at first); false when cancelled. Chosen
// holds the names left chosen.
bool AskFolder(const TSfxSettings& S, std::string& Folder, const std::vector<std::string>* Names,
               std::vector<std::string>& Chosen) {
  HINSTANCE Inst = GetModuleHandleA(nullptr);
  WNDCLASSA C = {};
  C.lpfnWndProc = WindowProc;
  C.hInstance = Inst;
  C.hIcon = LoadIconA(Inst, MAKEINTRESOURCEA(1));
  C.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  C.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  C.lpszClassName = WindowClass;
  RegisterClassA(&C);
  const int ListHeight = Names ? 150 : 0;
  RECT R = {0, 0, 420, 190 + ListHeight};
  DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  AdjustWindowRect(&R, Style, FALSE);
  HWND W = CreateWindowExA(WS_EX_DLGMODALFRAME, WindowClass, S.Caption.c_str(), Style, CW_USEDEFAULT, CW_USEDEFAULT,
                           R.right - R.left, R.bottom - R.top, nullptr, nullptr, Inst, nullptr);
  if (!W) return false;
  State.Window = W;
  Control(W, "STATIC", S.Message.c_str(), SS_LEFT, 12, 10, 396, 80, idMessage);
  HWND List = nullptr;
  if (Names) {
    Control(W, "STATIC", "Files to extract:", SS_LEFT, 12, 96, 396, 16, idFilesLabel);
    List = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT, 12,
                           114, 396, 126, W, reinterpret_cast<HMENU>(INT_PTR(idFiles)), Inst, nullptr);
    SendMessageA(List, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    for (const std::string& N : *Names) SendMessageA(List, LB_ADDSTRING, 0, LPARAM(N.c_str()));
    SendMessageA(List, LB_SELITEMRANGEEX, 0, LPARAM(Names->size()) - 1);
  }
  Control(W, "STATIC", "Extract to:", SS_LEFT, 12, 98 + ListHeight, 396, 16, idFolderLabel);
  HWND Edit = Control(W, "EDIT", Folder.c_str(), ES_AUTOHSCROLL | WS_TABSTOP, 12, 116 + ListHeight, 396, 22, idFolder);
  Control(W, "BUTTON", "Extract", BS_DEFPUSHBUTTON | WS_TABSTOP, 226, 152 + ListHeight, 88, 26, IDOK);
  Control(W, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 320, 152 + ListHeight, 88, 26, IDCANCEL);
  ShowWindow(W, SW_SHOWNORMAL);
  SetForegroundWindow(W);
  SetFocus(Edit);
  MSG M;
  while (State.Answer == 0 && GetMessageA(&M, nullptr, 0, 0) > 0)
    if (!IsDialogMessageA(W, &M)) {
      TranslateMessage(&M);
      DispatchMessageA(&M);
    }
  char Buf[MAX_PATH] = {};
  GetWindowTextA(Edit, Buf, MAX_PATH);
  Folder = Buf;
  if (List)
    for (size_t i = 0; i < Names->size(); i++)
      if (SendMessageA(List, LB_GETSEL, WPARAM(i), 0) > 0) Chosen.push_back((*Names)[i]);
  // The window stays while the files come out: the questions and the
  // result stand over it instead of behind some other program's window.
  EnableWindow(W, FALSE);
  return State.Answer == IDOK;
}

int Ask(const std::string& Text, const std::string& Caption, UINT Type) {
  if (State.Window) SetForegroundWindow(State.Window);
  return MessageBoxA(State.Window, Text.c_str(), Caption.c_str(), Type | MB_SETFOREGROUND);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string Self = OwnPath();
  const TSelf Found = ReadSelf(Self);
  const TSfxSettings& S = Found.Settings;
  // A download cut short (or grown) would give a part of the files, or
  // none, without saying why.
  if (!(S.Flags & sfNoCheckSize) && !Found.SizeMatches) {
    MessageBoxA(nullptr,
                "This self-extracting archive is damaged or incomplete: its size does not match its contents.\n\n"
                "Nothing was extracted.",
                S.Caption.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return 1;
  }

  char Cur[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, Cur);
  std::string Folder = S.DefaultDir.empty() ? std::string(Cur) : ExpandFolder(S.DefaultDir);
  const bool AskFiles = (S.Flags & sfAskFiles) && !Found.Names.empty();
  std::vector<std::string> Chosen;
  if (!AskFolder(S, Folder, AskFiles ? &Found.Names : nullptr, Chosen)) return 2;
  if (Folder.empty()) Folder = Cur;
  ForceDirectories(Folder);

  TUnZIP Z(nullptr);
  int Errors = 0;
  Z.OnError = [&](TObject*, const std::string&, const std::string&, const std::string&, int) { Errors++; };
  Z.OnEnd = [&](TObject*, const std::string&, bool Pass) { Errors += Pass ? 0 : 1; };
  if (S.Flags & (sfOverwriteAlways | sfOverwriteNever)) {
    Z.ConfirmOverwrites = false;
    Z.OverwriteMode = (S.Flags & sfOverwriteAlways) ? TOverwriteMode::omOverwrite : TOverwriteMode::omSkip;
  } else if (S.Flags & sfHideOverwriteBox) {
    Z.ConfirmOverwrites = false;
    Z.OverwriteMode = TOverwriteMode::omOverwrite;
  } else {
    Z.OnFileExists = [&](TObject*, const std::string& FN, TDateTime, TOverwriteMode& Mode) {
      Mode = Ask(FN + "\n\nexists already. Overwrite it?", S.Caption, MB_YESNO | MB_ICONQUESTION) == IDYES
                 ? TOverwriteMode::omOverwrite
                 : TOverwriteMode::omSkip;
    };
  }
  Z.SetArchiveFile(Self);
  Z.SetExtractDir(Folder);
  if (!AskFiles) Z.FileSpec()->Add("*.*");
  for (std::string N : Chosen) {
    std::replace(N.begin(), N.end(), '/', '\\');
    Z.FileSpec()->Add(N);
  }
  int Done = Z.Extract();
  if (!Z.IsExtractableType()) Errors++;

  if (!(S.Flags & sfNoSuccessMsg) || Errors > 0) {
    std::string Text = std::to_string(Done) + " file(s) extracted to " + Folder;
    if (Errors > 0) Text += "\n" + std::to_string(Errors) + " error(s)";
    Ask(Text, S.Caption, Errors > 0 ? MB_ICONWARNING : MB_ICONINFORMATION);
  }

  if (!S.CommandLine.empty() && Errors == 0 &&
      ((S.Flags & sfAutoRun) ||
       ((S.Flags & sfAskCmdLine) && Ask("Run " + S.CommandLine + "?", S.Caption, MB_YESNO) == IDYES))) {
    STARTUPINFOA Si = {};
    Si.cb = sizeof Si;
    PROCESS_INFORMATION Pi = {};
    std::string Cmd = S.CommandLine;
    if (CreateProcessA(nullptr, Cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, Folder.c_str(), &Si, &Pi)) {
      CloseHandle(Pi.hThread);
      CloseHandle(Pi.hProcess);
    }
  }
  if (State.Window) DestroyWindow(State.Window);
  return Errors > 0 ? 1 : 0;
}
