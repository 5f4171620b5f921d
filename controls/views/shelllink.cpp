/*
 * Writes and reads shortcut files through the shell's link object. Both create functions go
 * through WriteLink, which sets the target, description and, if asked, an icon from the program's
 * folder. It then saves the link to a temporary file in the link's own folder and moves that file
 * over the requested name. ResolveShellLink loads an existing link, resolves it without showing
 * any UI and reads the stored path back. Each interface pointer it obtains is released before the
 * function returns.
 */
#include "controls/views/shelllink.h"

#include <vector>

#include "framework/core/os.h"
#include "framework/ui/forms.h"
#include "framework/ui/winapi.h"
#include <objbase.h>
#include <shlobj.h>

namespace {

// Doubles the buffer until GetModuleFileNameW returns fewer characters than the buffer holds,
// because a return equal to the size means the path was cut short. The result keeps its final
// separator, so "C:\apps\x.exe" gives "C:\apps\". A path with no separator gives "".
std::string ProgramFolder() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n < buf.size()) {
      std::string path = Narrow(buf.data(), static_cast<int>(n));
      size_t slash = path.find_last_of("\\/:");
      return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    buf.resize(buf.size() * 2);
  }
}

bool WriteLink(const std::string& Target, const std::string& LinkFile, const std::string& Description,
               bool WithIcon) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return false;
  link->SetPath(Widen(Target).c_str());
  link->SetDescription(Widen(Description).c_str());
  if (WithIcon) link->SetIconLocation(Widen(ProgramFolder() + "morv.ico").c_str(), 0);
  // Saved under a new name beside the link, then moved over it: a link that
  // cannot be written leaves an older one of its name whole.
  const size_t slash = LinkFile.find_last_of("\\/");
  // The link's folder keeps its trailing slash. For a bare file name it is ".", so the temporary
  // file is made in the current folder, on the same volume as the link and ready for the move.
  const std::string folder = slash == std::string::npos ? std::string(".") : LinkFile.substr(0, slash + 1);
  char temp[MAX_PATH] = {};
  bool saved = false;
  IPersistFile* file = nullptr;
  // With a unique number of 0, GetTempFileNameA also creates the empty file. A non-empty temp
  // therefore means there is a file on disk to delete if a later step fails.
  if (GetTempFileNameA(folder.c_str(), "qln", 0, temp) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t name[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, temp, -1, name, MAX_PATH);
    // Forces a terminator in case the conversion filled the whole buffer.
    name[MAX_PATH - 1] = 0;
    saved = SUCCEEDED(file->Save(name, TRUE));
    file->Release();
  }
  link->Release();
  // The link is moved over the real name only after the save succeeded, so a failed save never
  // touches the existing link.
  if (saved) saved = MoveFileReplace(temp, LinkFile);
  if (!saved && temp[0]) DeleteFileA(temp);
  return saved;
}

}  // namespace

bool CreateShellLink(const std::string& Target, const std::string& LinkFile, const std::string& Description) {
  return WriteLink(Target, LinkFile, Description, false);
}

bool CreateShellLinkWithIcon(const std::string& Target, const std::string& LinkFile, const std::string& Description) {
  return WriteLink(Target, LinkFile, Description, true);
}

std::string ResolveShellLink(const std::string& LinkFile) {
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return "";
  std::string target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t name[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, LinkFile.c_str(), -1, name, MAX_PATH);
    name[MAX_PATH - 1] = 0;
    if (SUCCEEDED(file->Load(name, STGM_READ))) {
      // Resolve's outcome is not checked. GetPath then reads whatever path the link holds, whether
      // or not resolution found or updated it.
      HWND owner = Application && Application->MainForm() ? Application->MainForm()->Handle() : nullptr;
      link->Resolve(owner, SLR_ANY_MATCH | SLR_NO_UI);
      char path[MAX_PATH] = {};
      WIN32_FIND_DATAA fd;
      if (SUCCEEDED(link->GetPath(path, MAX_PATH, &fd, 0))) target = path;
    }
    file->Release();
  }
  link->Release();
  return target;
}
