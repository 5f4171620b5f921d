/*
 * Keeps a tree view of the desktop, drives and folders and fills it lazily. Rebuild clears the
 * tree and adds Desktop, My Computer and the drives. Fill lists a folder's subfolders into a node
 * and looks one level further into each child only to mark whether it can expand. Expanding fills
 * a node when it opens. FFolders maps nodes to paths, and free helpers create each folder along a
 * path and keep a recent-folders list in string slots.
 */
#include "dialogs/foldertree.h"

#include <algorithm>
#include <vector>

#include "app/appstate.h"
#include "app/utils.h"
#include "framework/core/sysutils.h"
#include "framework/ui/registry.h"

TDriveTree::TDriveTree(TTreeView* Tree, bool ShellDriveNames, size_t MaxSubfolders)
    : FTree(Tree), FShellDriveNames(ShellDriveNames), FMaxSubfolders(MaxSubfolders) {}

// The Desktop node is never filled from disk, so it keeps only My Computer; nodes with no mapped
// path are ignored.
void TDriveTree::Expanding(TTreeNode* Node) {
  const std::string folder = NodeFolder(Node);
  if (!folder.empty() && Node != FDesktopNode) Fill(IncludeTrailingBackslash(folder), Node, 1);
}

void TDriveTree::Rebuild() {
  FTree->Items()->Clear();
  FFolders.clear();
  FDesktopNode = FTree->Items()->Add(nullptr, "Desktop");
  FDesktopNode->SetImageIndex(34);
  FDesktopNode->SetSelectedIndex(34);
  TRegistry reg;
  // When the Shell Folders key cannot be opened, Desktop gets no path.
  if (reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"))
    FFolders[FDesktopNode] = reg.ReadString("Desktop");
  FComputerNode = FTree->Items()->AddChild(FDesktopNode, "My Computer");
  if (MainWindow()) FTree->SetImages(SystemSmallImages());
  FDesktopNode->SetExpanded(true);
  // An empty folder asks Fill for the drive list rather than a directory listing.
  Fill("", FComputerNode, 1);
  FComputerNode->SetExpanded(true);
}

void TDriveTree::Fill(const std::string& Folder, TTreeNode* Node, int Level) {
  if (Folder.empty()) {
    for (const auto& [letter, root, type] : ListedDrives(HiddenDrives())) {
      SHFILEINFOA info = {};
      SHGetFileInfoA(root.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
      // With no shell name, the label is built from the letter; subtracting 32 turns 'c' into 'C',
      // so the letter is taken to be lower case.
      std::string name = info.szDisplayName;
      // "Local Disk (C:)" is shown "(C:) Local Disk " unless the shell's name is asked for.
      if (name.empty()) name = "(" + std::string(1, char(letter - 32)) + ":) ";
      else if (!FShellDriveNames && name.size() >= 4)
        name = name.substr(name.size() - 4) + " " + name.substr(0, name.size() - 4);
      TTreeNode* n = FTree->Items()->AddChild(Node, name);
      n->SetImageIndex(info.iIcon);
      n->SetSelectedIndex(info.iIcon);
      // Every drive gets an expand button without being read, so no drive is touched until it is
      // opened.
      n->SetHasChildren(true);
      FFolders[n] = root;
    }
    return;
  }
  // Level 1 adds a node's children and level 2 only checks whether a child has subfolders; deeper
  // levels are never read here.
  if (Level > 2) return;
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((Folder + "*.*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string n = fd.cFileName;
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && n != "." && n != "..") names.push_back(n);
    } while (names.size() < FMaxSubfolders && FindNextFileA(h, &fd));
    FindClose(h);
  }
  if (Level == 2) {
    // A child is marked expandable only if it has subfolders; its own children are added when it
    // is expanded.
    if (!names.empty()) Node->SetHasChildren(true);
    return;
  }
  // A node marked as having no children, or one already filled, is left alone, so repeated
  // Expanding calls add no duplicates.
  if (!Node->HasChildren() || Node->Count() > 0) return;
  // The sort ignores case by comparing lowercased names.
  std::sort(names.begin(), names.end(),
            [](const std::string& A, const std::string& B) { return AnsiLowerCase(A) < AnsiLowerCase(B); });
  for (const std::string& n : names) {
    SHFILEINFOA info = {};
    SHGetFileInfoA((Folder + n).c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    TTreeNode* child = FTree->Items()->AddChild(Node, n);
    child->SetImageIndex(info.iIcon);
    child->SetSelectedIndex(info.iIcon == 3 ? 4 : info.iIcon);
    FFolders[child] = Folder + n;
    Fill(Folder + n + "\\", child, 2);
  }
}

// Nodes without a path give an empty string, which Expanding and OpenPath treat as no folder.
std::string TDriveTree::NodeFolder(TTreeNode* Node) const {
  auto it = FFolders.find(Node);
  return it == FFolders.end() ? std::string() : it->second;
}

void TDriveTree::OpenPath(std::string text) {
  Rebuild();
  text = IncludeTrailingBackslash(text);
  // The trailing backslash is kept only for a drive root of three characters. "C:\\Data\\Old"
  // becomes "c:\\data\\old", and the walk then tries "c:\\", "c:\\data" and finally the whole
  // path.
  if (text.size() > 3) text.pop_back();
  const std::string want = AnsiLowerCase(text);
  // Opens the tree along the path; a prefix no node stands for ends the walk.
  TTreeNode* parent = FComputerNode;
  for (size_t p = want.find('\\'); parent; p = want.find('\\', p + 1)) {
    std::string prefix = p == std::string::npos ? want : want.substr(0, p + 1);
    if (prefix.size() > 3 && prefix.back() == '\\') prefix.pop_back();
    TTreeNode* next = nullptr;
    // Comparisons ignore case and trailing backslashes; if several children match, the last one
    // wins.
    for (int i = 0; i < parent->Count(); ++i)
      if (AnsiLowerCase(ExcludeTrailingBackslash(NodeFolder(parent->Item(i)))) ==
          AnsiLowerCase(ExcludeTrailingBackslash(prefix)))
        next = parent->Item(i);
    if (!next) break;
    if (AnsiLowerCase(ExcludeTrailingBackslash(NodeFolder(next))) == AnsiLowerCase(ExcludeTrailingBackslash(want))) {
      next->SetExpanded(true);
      FTree->SetSelected(next);
      break;
    }
    // Each node found on the way is opened before the walk descends to the next prefix.
    next->SetExpanded(true);
    parent = next;
    if (p == std::string::npos) break;
  }
}

// Creates each folder up to the last backslash, skipping parts of two characters or fewer such as
// "C:". "C:\\a\\b\\" creates C:\\a and C:\\a\\b, while "C:\\a\\b" creates only C:\\a.
void CreateFolderChain(const std::string& Path) {
  for (size_t p = Path.find('\\'); p != std::string::npos; p = Path.find('\\', p + 1)) {
    const std::string part = Path.substr(0, p);
    if (part.size() > 2 && !DirectoryExists(part)) CreateDir(part);
  }
}

// Moves the lowercased Folder to the front and removes an earlier copy; empty slots are dropped
// and the list is padded back to the slot count, so the oldest entry falls off. Slots {"x","y",""}
// with "Y" become {"y","x",""}.
void RememberFolder(std::initializer_list<std::string*> Slots, const std::string& Folder) {
  const std::string d = AnsiLowerCase(Folder);
  std::vector<std::string> list;
  for (std::string* s : Slots)
    if (!s->empty()) list.push_back(*s);
  auto it = std::find(list.begin(), list.end(), d);
  if (it != list.end()) list.erase(it);
  list.insert(list.begin(), d);
  list.resize(Slots.size());
  size_t i = 0;
  for (std::string* s : Slots) *s = list[i++];
}
