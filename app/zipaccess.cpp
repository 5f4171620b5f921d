#include "app/zipaccess.h"

#include <windows.h>

#include <algorithm>
#include <set>

#include "app/entrytable.h"
#include "app/sfxbuilder.h"
#include "archive/core/arcerrors.h"
#include "archive/core/sfxsettings.h"
#include "archive/core/ziprecords.h"
#include "framework/core/os.h"
#include "framework/core/streams.h"
#include "framework/core/sysutils.h"
#include "zipbridge/zipbridge.h"

namespace {

struct TFileStamp {
  std::string Name;
  uint64_t Size = 0;
  uint64_t Written = 0;
  bool Valid = false;
  bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const std::string& Name) {
  TFileStamp s;
  s.Name = Name;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(Name.c_str(), GetFileExInfoStandard, &data)) return s;
  s.Size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  s.Written = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  s.Valid = true;
  return s;
}

// What the one Zip component of the main window read last.
TFileStamp LastRead;
TZipBridge* LastZip = nullptr;

}  // namespace

std::string ZipDllFolder;

TZipBridge* CreateZipBridge(TComponent* Owner, std::function<void(int, const std::string&)> OnMessage,
                            const std::string& Name) {
  auto* zip = new TZipBridge(Owner);
  zip->SetName(Name);
  if (ZipDllFolder.empty()) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    zip->SetDLLDirectory(ExtractFilePath(path));
  } else {
    zip->SetDLLDirectory(ZipDllFolder);
  }
  if (OnMessage)
    zip->OnMessage = [OnMessage](TObject*, int ErrCode, const std::string& Message) { OnMessage(ErrCode, Message); };
  // A new ".exe" archive is one of the program's own self-extractors.
  zip->NewSfxBuilder = [](TZipBridge& Zip) { return BuildSfxArchive(Zip, Zip.ZipFileName()); };
  return zip;
}

void SetZipArchive(TZipBridge* Zip, const std::string& Name) {
  Zip->SetZipFileName(Name);
  LastRead = StampOf(Name);
  LastZip = Zip;
}

void RefreshZipArchive(TZipBridge* Zip, const std::string& Name) {
  const TFileStamp now = StampOf(Name);
  if (Zip == LastZip && now.Valid && now == LastRead && Zip->ZipFileName() == Name) return;
  SetZipArchive(Zip, Name);
}

int ZipEntryCount(TZipBridge* Zip) { return Zip->Count(); }

bool ZipReadFailed(TZipBridge* Zip) { return Zip->ZipFileName().empty(); }

std::string ZipErrorText(TZipBridge* Zip) { return Zip->Message; }

bool ZipUnattended(TZipBridge* Zip) { return Zip->Unattended; }

bool ZipSpanned(TZipBridge* Zip) { return Zip->Spanned(); }

bool FillFromZip(TZipBridge* Zip, TEntryFill& Fill, const std::function<void()>& Step) {
  const int n = Zip->Count();
  const auto& entries = Zip->ZipContents();
  for (int i = 0; i < n; ++i) {
    const ZipDirEntry& e = *entries[size_t(i)];
    const uint32_t dos = (uint32_t(e.ModifDate) << 16) | e.ModifTime;
    if (!Fill.AddZipEntry(e.FileName, e.ComprSize, e.UncomprSize, dos, e.Encrypted, e.FileNameUtf8)) return false;
    if (Step) Step();
  }
  return true;
}

std::string ZipArchiveName(TZipBridge* Zip) { return Zip->ZipFileName(); }

bool ZipEmptyArchive(TZipBridge* Zip) { return Zip->EmptyArchive(); }

std::string ZipArchiveComment(TZipBridge* Zip) { return Zip->ZipComment(); }

int WriteSfxImage(TZipBridge* Zip, const std::string& StubFile, THandle Out, std::string& Reason) {
  TSfxSettings Settings = Zip->SfxSettings();
  Settings.Magic = "KRX";
  const std::vector<uint8_t> Record = Settings.Build();
  Zip->SFXPath = StubFile;
  std::vector<uint8_t> Stub;
  try {
    TFileStream F(StubFile, fmOpenRead | fmShareDenyWrite);
    Stub.resize(size_t(F.Size()));
    if (Stub.empty() || F.Read(Stub.data(), int32_t(Stub.size())) != int32_t(Stub.size())) return sfxSourceFailed;
  } catch (const Exception&) {
    return sfxSourceFailed;
  }
  // Readers of self-extractors (the stub itself, the lister) find the
  // archive through the offset in the stub's string 1.
  const int64_t StubSize = int64_t(Stub.size());
  StampSfxArchiveOffset(Stub, StubSize + int64_t(Record.size()));
  int Result = sfxDone;
  for (const std::vector<uint8_t>* Part : {const_cast<const std::vector<uint8_t>*>(&Stub), &Record})
    if (Result == sfxDone && FileWrite(Out, Part->data(), int32_t(Part->size())) != int32_t(Part->size()))
      Result = sfxShortWrite;
  int64_t ZipSize = -1;
  if (Result == sfxDone && Zip->EmptyArchive()) {
    TZipEndRecord End;
    End.CentralDirOffset = uint32_t(StubSize + int64_t(Record.size()));
    uint8_t Bytes[TZipEndRecord::Size];
    End.Write(Bytes);
    if (FileWrite(Out, Bytes, int32_t(sizeof Bytes)) == int32_t(sizeof Bytes)) ZipSize = TZipEndRecord::Size;
    else Result = sfxShortWrite;
  } else if (Result == sfxDone) {
    try {
      ZipSize = Zip->AppendShiftedArchive(Out, StubSize + int64_t(Record.size()));
    } catch (const EZipBridge& E) {
      Result = E.ResId == zmWriteOutput || E.ResId == zmWriteEnd || E.ResId == zmWriteCentral ? sfxShortWrite
                                                                                            : sfxSourceFailed;
      Reason = E.Message();
    }
    Zip->CloseZipFile();
  }
  const int64_t Size = FileSeek(Out, 0, soFromEnd);
  if (Result == sfxDone && (StubSize <= 0 || ZipSize < 0 || Size != StubSize + ZipSize + int64_t(Record.size())))
    Result = sfxSizeMismatch;
  return Result;
}

bool ExtractZip(TZipBridge* Zip, const TZipExtractJob& Job) {
  SetZipArchive(Zip, Job.Archive);
  if (ZipReadFailed(Zip)) return false;
  Zip->ExtrBaseDir = Job.BaseDir;
  Zip->FSpecArgs()->Clear();
  for (const std::string& s : Job.Specs) Zip->FSpecArgs()->Add(s);
  Zip->ExtrOptions = 0;
  if (Job.DirNames) Zip->ExtrOptions |= ExtrOpts(1u << ExtrDirNames);
  if (Job.Overwrite) Zip->ExtrOptions |= ExtrOpts(1u << ExtrOverWrite);
  if (Job.SkipOlder) Zip->ExtrOptions |= ExtrOpts(1u << ExtrUpdate);
  // The component's own handlers come back afterwards.
  const auto savedProgress = Zip->OnProgress;
  const auto savedMessage = Zip->OnMessage;
  const auto savedCrc = Zip->OnCRC32Error;
  const auto savedOverwrite = Zip->OnExtractOverwrite;
  const auto savedSkipped = Zip->OnExtractSkipped;
  // The library names a failed entry last, by its skip report; the error
  // text before it is the reason. A text that no entry claims is passed on
  // as a message.
  std::string pending, crcFile;
  int pendingCode = 0;
  auto flush = [&] {
    if (!pending.empty() && Job.Message) Job.Message(pendingCode, pending);
    pending.clear();
  };
  // Whether a file stands where the entry of real name Real goes: one that
  // stood there before its entry began is never replaced by a failed entry.
  const auto targetExists = [&Job](const std::string& Real) {
    const std::string name = Job.DirNames ? Real : Real.substr(Real.find_last_of("\\/") + 1);
    return !name.empty() && GetFileSize64Utf8(AnsiToUtf8(IncludeTrailingBackslash(Job.BaseDir)) + name) >= 0;
  };
  // The entry begun last (its real name), and whether a file stood where it
  // goes. Without Overwrite the library asks about a file in the way before
  // it begins the entry, and may make the entry's new file at once: the
  // question tells that one stood there.
  std::string started;
  bool startedOverFile = false, asked = false;
  Zip->OnProgress = [&](TObject*, ProgressType Type, const std::string& Name, int64_t Size) {
    if (Type == ptNewFile) {
      started = Zip->ReportUtf8;
      startedOverFile = Job.Overwrite ? targetExists(started) : asked;
      asked = false;
    }
    if (Type == ptNewFile && Job.Failed) {
      flush();
      crcFile.clear();
    }
    if (Job.Progress && Type <= ptEndOfBatch) Job.Progress(int(Type), Name, Size);
  };
  Zip->OnMessage = [&](TObject*, int Code, const std::string& Text) {
    if (Code != 0 && Job.Failed) {
      flush();
      pending = Text;
      pendingCode = Code;
      return;
    }
    if (Job.Message) Job.Message(Code, Text);
  };
  // The library names the entry by its ANSI form, which several entries may
  // share and which may have lost characters; its real name comes beside it.
  const auto shown = [Zip](const std::string& File) {
    return TShownName::FromUtf8(Zip->ReportUtf8.empty() ? AnsiToUtf8(File) : Zip->ReportUtf8);
  };
  // Whether the file of the entry now reported stood there before the entry
  // began (the library may have made it since).
  const auto stoodThere = [&](const std::string& Real) {
    return Real == started ? startedOverFile : targetExists(Real);
  };
  Zip->OnCRC32Error = [&](TObject*, const std::string& File, uint32_t, uint32_t, bool& DoExtract) {
    DoExtract = Job.ExtractBadCrc ? Job.ExtractBadCrc(shown(File)) : false;
    crcFile = File;
    // A damaged entry kept is written only where no file stood: the library
    // replaces a file only by a sound entry.
    const bool before = stoodThere(Zip->ReportUtf8);
    if (DoExtract && !before) {
      if (Job.KeptBadCrc) Job.KeptBadCrc(File, shown(File));
    } else if (Job.Failed) {
      Job.Failed(File, shown(File), "CRC error", before);
    }
  };
  Zip->OnExtractOverwrite = [&Job, &asked, Zip](TObject*, const std::string& File, bool, bool& DoOverwrite) {
    asked = true;
    if (Job.OverwriteFile)
      DoOverwrite = Job.OverwriteFile(File, Zip->OverwriteFileUtf8.empty() ? AnsiToUtf8(File) : Zip->OverwriteFileUtf8);
  };
  if (Job.Skipped || Job.Failed)
    Zip->OnExtractSkipped = [&](TObject*, const std::string& File, UnZipSkipTypes Type, int ExtError) {
      asked = false;
      if (Job.Skipped)
        Job.Skipped(shown(File), Type == stBadPassword && Zip->PasswordRefused ? ZipSkipPasswordRefused : int(Type));
      if (!Job.Failed) return;
      // A refused overwrite and an older entry are the user's choice.
      const bool failed = Type == stUnsafeName || Type == stBadPassword || Type == stBadEntry ||
                          (Type == stFileExists && ExtError != 0);
      if (!failed || SameText(File, crcFile)) {
        crcFile.clear();
        return;
      }
      std::string reason = pending;
      pending.clear();
      // "Bad compressed data (3): a\\b.txt" names the entry again.
      const size_t colon = reason.rfind(": ");
      if (colon != std::string::npos) {
        const std::string tail = reason.substr(colon + 2);
        if (File.size() >= tail.size() && SameText(File.substr(File.size() - tail.size()), tail))
          reason.erase(colon);
      }
      if (reason.empty())
        reason = Type == stUnsafeName    ? "Unsafe name: it would be written outside the folder or onto a device"
                 : Type == stBadPassword && Zip->PasswordRefused ? "Skipped: no password was given"
                 : Type == stBadPassword ? "No password, or a wrong one"
                 : Type == stFileExists  ? "Another entry of the archive was extracted to the same file"
                                         : "Damaged entry";
      Job.Failed(File, shown(File), reason, stoodThere(Zip->ReportUtf8));
      started.clear();
    };
  Zip->Extract();
  flush();
  Zip->OnProgress = savedProgress;
  Zip->OnMessage = savedMessage;
  Zip->OnCRC32Error = savedCrc;
  Zip->OnExtractOverwrite = savedOverwrite;
  Zip->OnExtractSkipped = savedSkipped;
  return true;
}

void CancelZip(TZipBridge* Zip, bool Value) { Zip->Cancel = Value; }

bool ZipCancelled(TZipBridge* Zip) { return Zip->Cancel; }

std::vector<std::string> ZipFileNames(TZipBridge* Zip) {
  std::vector<std::string> names;
  for (const auto& e : Zip->ZipContents()) {
    std::string n = e->FileName;
    std::replace(n.begin(), n.end(), '/', '\\');
    if (!n.empty() && n.back() != '\\') names.push_back(n);
  }
  return names;
}

std::vector<std::string> ZipRealNames(TZipBridge* Zip) {
  std::vector<std::string> names;
  for (const auto& e : Zip->ZipContents()) {
    std::string n = e->FileNameUtf8.empty() ? AnsiToUtf8(e->FileName) : e->FileNameUtf8;
    std::replace(n.begin(), n.end(), '/', '\\');
    names.push_back(std::move(n));
  }
  return names;
}

int64_t ZipBytesBelow(TZipBridge* Zip, const std::string& Folder) {
  const std::string key = AnsiLowerCase(Folder);
  int64_t total = 0;
  for (const auto& e : Zip->ZipContents()) {
    std::string n = e->FileName;
    std::replace(n.begin(), n.end(), '/', '\\');
    if (!n.empty() && (n.back() == '\\' || n.back() == '/')) continue;
    if (AnsiLowerCase(n).compare(0, key.size(), key) == 0) total += int64_t(e->UncomprSize);
  }
  return total;
}

void SetZipPassword(TZipBridge* Zip, const std::string& Value) { Zip->SetPassword(Value); }

static_assert(zaDirNames == 1u << AddDirNames && zaRecurseDirs == 1u << AddRecurseDirs && zaMove == 1u << AddMove &&
              zaFreshen == 1u << AddFreshen && zaUpdate == 1u << AddUpdate && zaHiddenFiles == 1u << AddHiddenFiles &&
              zaEncrypt == 1u << AddEncrypt && zaDiskSpan == 1u << AddDiskSpan &&
              zaDiskSpanErase == 1u << AddDiskSpanErase);

int ConvertSfxFile(TZipBridge* Zip, const std::string& Name) {
  SetZipArchive(Zip, Name);
  return Zip->ConvertSfxToZip();
}

bool ZipIsSpanned(TZipBridge* Zip, const std::string& Name) {
  Zip->AddOptions = 0;
  Zip->KeepFreeOnDisk1 = 0;
  Zip->MaxVolumeSize = 0;
  Zip->MinFreeVolumeSize = 0;
  SetZipArchive(Zip, Name);
  return Zip->Spanned();
}

int WriteSpanned(TZipBridge* Zip, const std::string& In, const std::string& Out, int VolumeSize) {
  Zip->AddOptions |= AddOpts(1u << AddDiskSpan);
  Zip->MaxVolumeSize = VolumeSize;
  Zip->MinFreeVolumeSize = VolumeSize;
  Zip->KeepFreeOnDisk1 = 0;
  return Zip->WriteSpannedSet(In, Out);
}

int ReadSpanned(TZipBridge* Zip, const std::string& In, std::string& Out) { return Zip->ReadSpannedSet(In, Out); }

void SetSfxChoice(TZipBridge* Zip, const TSfxChoice& Choice) {
  Zip->SFXCaption = Choice.Caption;
  Zip->SFXDefaultDir = Choice.DefaultDir;
  Zip->SFXCommandLine = Choice.CommandLine;
  Zip->SFXOptions = SetOf(SFXAskFiles, SFXCheckSize);
  // An earlier archive's message never goes into this one's.
  Zip->SFXMessage = Choice.Message.size() >= 2 ? Choice.Message : std::string();
  if (Choice.AutoRun) Zip->SFXOptions |= SFXOpts(1u << SFXAutoRun);
  if (Choice.HideOverwriteBox) Zip->SFXOptions |= SFXOpts(1u << SFXHideOverWriteBox);
  if (!Choice.SuccessMessage) Zip->SFXOptions |= SFXOpts(1u << SFXNoSuccessMsg);
  static const OvrOpts Modes[3] = {OvrConfirm, OvrAlways, OvrNever};
  Zip->SFXOverWriteMode = Modes[Choice.OverwriteMode < 0 || Choice.OverwriteMode > 2 ? 0 : Choice.OverwriteMode];
}

namespace {

// The component's messages go to Handler for one operation; its own handler
// comes back afterwards.
struct TScopedMessages {
  TScopedMessages(TZipBridge* Zip, const std::function<void(int, const std::string&)>& Handler)
      : FZip(Zip), FSaved(Zip->OnMessage) {
    Zip->OnMessage = [&Handler](TObject*, int Code, const std::string& Text) {
      if (Handler) Handler(Code, Text);
    };
  }
  ~TScopedMessages() { FZip->OnMessage = FSaved; }
  TZipBridge* FZip;
  TMessageEvent FSaved;
};

}  // namespace

int DeleteZipEntries(TZipBridge* Zip, const std::vector<std::string>& Specs,
                     const std::function<void(int, const std::string&)>& OnMessage) {
  Zip->FSpecArgs()->Clear();
  for (const std::string& s : Specs) Zip->FSpecArgs()->Add(s);
  TScopedMessages messages(Zip, OnMessage);
  Zip->Delete();
  Zip->FSpecArgs()->Clear();
  const int deleted = Zip->SuccessCnt;
  // The stamp of what was read follows the rewritten file.
  SetZipArchive(Zip, Zip->ZipFileName());
  return deleted;
}

namespace {
// The Zip component's reason for the last rename it refused.
std::string LastRenameFailure;
}  // namespace

std::string RenameZipEntryFailedText(int Code) {
  std::string text = "Error " + std::to_string(Code) + " occurred renaming the Zip entries";
  if (!LastRenameFailure.empty()) text += ":\r" + LastRenameFailure;
  return text;
}

int RenameZipEntry(TZipBridge* Zip, const std::string& OldName, const std::string& NewName, int32_t DosDate) {
  std::vector<ZipRenameRec> list(1);
  list[0].OldName = OldName;
  list[0].NewName = NewName;
  list[0].DateTime = DosDate;
  Zip->ErrCode = 0;
  Zip->Message.clear();
  Zip->RenameEntries(list, 0);
  const int code = Zip->ErrCode;
  LastRenameFailure = code ? Zip->Message : std::string();
  SetZipArchive(Zip, Zip->ZipFileName());
  return code;
}

int AddToZip(TZipBridge* Zip, const TZipAddJob& Job) {
  Zip->TempDir = Job.TempDir;
  SetZipArchive(Zip, Job.Archive);
  Zip->AddOptions = Job.Options;
  Zip->AddCompLevel = Job.Level;
  if (Job.Options & zaDiskSpan) {
    Zip->MaxVolumeSize = Job.MaxVolumeSize;
    Zip->MinFreeVolumeSize = Job.MinFreeVolumeSize;
    Zip->KeepFreeOnDisk1 = Job.KeepFreeOnDisk1;
  }
  Zip->FSpecArgs()->Clear();
  for (const std::string& s : Job.Specs) Zip->FSpecArgs()->Add(s);
  const auto oldProgress = Zip->OnProgress;
  const auto oldMessage = Zip->OnMessage;
  if (Job.Progress)
    Zip->OnProgress = [&Job](TObject*, ProgressType Type, const std::string& Name, int64_t Size) {
      if (Type <= ptEndOfBatch) Job.Progress(int(Type), Name, Size);
    };
  // Writing the volumes reports a failure that ends it (a disk that cannot
  // be formatted, has no room, takes no label) with code 0, as it reports
  // its progress: the failure, the message the component keeps as its error,
  // reaches the job with its own code, so that it is told as an error. A
  // cancel by the user is not one.
  const bool spanned = Job.Options & (zaDiskSpan | zaDiskSpanErase);
  if (Job.Message)
    Zip->OnMessage = [&Job, Zip, spanned](TObject*, int Code, const std::string& Text) {
      if (Code == 0 && spanned && Zip->ErrCode != 0 && Zip->ErrCode != zmUserCancel && Text == Zip->Message)
        Code = Zip->ErrCode;
      Job.Message(Code, Text);
    };
  Zip->ErrCode = 0;
  Zip->Add();
  Zip->OnProgress = oldProgress;
  Zip->OnMessage = oldMessage;
  Zip->FSpecArgs()->Clear();
  return Zip->SuccessCnt;
}

bool AskZipPassword(TZipBridge* Zip, const std::string& Title, std::string& Text) {
  return Zip->ShowPasswordDlg(Title, "&Password:", Text);
}

std::string GetZipPassword(TZipBridge* Zip) { return Zip->Password(); }
bool WriteZipComment(TZipBridge* Zip, const std::string& Comment) {
  Zip->ErrCode = 0;
  Zip->SetZipComment(Comment);
  const bool ok = Zip->ErrCode == 0;
  SetZipArchive(Zip, Zip->ZipFileName());
  return ok;
}

int TestZipEntries(TZipBridge* Zip, const std::function<void(int, const std::string&)>& OnMessage) {
  Zip->FSpecArgs()->Clear();
  Zip->FSpecArgs()->Add("*.*");
  Zip->ExtrOptions = ExtrOpts(1u << ExtrTest);
  const auto savedMessage = Zip->OnMessage;
  const auto savedCrc = Zip->OnCRC32Error;
  const auto savedSkipped = Zip->OnExtractSkipped;
  // The library tells an entry's error before the skip report that names
  // the entry failed: the error is that entry's. One that no failed entry
  // claims (by its name, or as the last one told before the failure) is an
  // error of its own.
  std::set<std::string> failed;
  std::vector<std::string> pending;
  int unclaimed = 0;
  const auto names = [](const std::string& Text, const std::string& File) {
    return !File.empty() && Text.size() > File.size() + 2 && SameText(Text.substr(Text.size() - File.size()), File) &&
           Text.compare(Text.size() - File.size() - 2, 2, ": ") == 0;
  };
  // The log names entries as the list does, by their real characters and
  // as themselves (spelt for the window), not by an ANSI form that may be
  // another entry's.
  const auto shown = [Zip](const std::string& Text) {
    return Zip->ReportUtf8.empty() ? Text : Utf8ToAnsiSpelled(Zip->ReportUtf8);
  };
  Zip->OnMessage = [&](TObject*, int Code, const std::string& Text) {
    if (Code != 0) pending.push_back(Text);
    if (OnMessage) OnMessage(Code, shown(Text));
  };
  const auto savedProgress = Zip->OnProgress;
  Zip->OnProgress = [&](TObject* Sender, ProgressType Type, const std::string& Name, int64_t Size) {
    // A new entry: what was told and names another entry stays unclaimed.
    if (Type == ptNewFile) {
      const auto other = std::stable_partition(pending.begin(), pending.end(),
                                               [&](const std::string& Text) { return names(Text, Name); });
      unclaimed += int(pending.end() - other);
      pending.erase(other, pending.end());
    }
    if (savedProgress) savedProgress(Sender, Type, Name, Size);
  };
  Zip->OnCRC32Error = [&](TObject*, const std::string& File, uint32_t, uint32_t, bool& DoExtract) {
    DoExtract = false;
    failed.insert(Zip->ReportUtf8);
    if (OnMessage) OnMessage(0, ArcMessage(errCrcCheck) + ": " + shown(File));
  };
  Zip->OnExtractSkipped = [&](TObject* Sender, const std::string& File, UnZipSkipTypes Type, int ExtError) {
    if (savedSkipped) savedSkipped(Sender, File, Type, ExtError);
    if (Type == stUnsafeName || Type == stBadPassword || Type == stBadEntry || (Type == stFileExists && ExtError != 0)) {
      failed.insert(Zip->ReportUtf8);
      pending.clear();
    }
  };
  const auto restore = [&] {
    Zip->ExtrOptions = 0;
    Zip->OnMessage = savedMessage;
    Zip->OnProgress = savedProgress;
    Zip->OnCRC32Error = savedCrc;
    Zip->OnExtractSkipped = savedSkipped;
  };
  Zip->SuccessCnt = 0;
  try {
    Zip->Extract();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // Files that did not pass and were never named failed as well.
  int failedFiles = 0;
  for (const std::string& f : failed)
    if (f.empty() || f.back() != '\\') ++failedFiles;
  const int silent = std::max(ZipFileEntryCount(Zip) - Zip->SuccessCnt - failedFiles, 0);
  return int(failed.size()) + unclaimed + int(pending.size()) + silent;
}

bool ZipHasEncrypted(TZipBridge* Zip) {
  for (const auto& e : Zip->ZipContents())
    if (e->Encrypted) return true;
  return false;
}

int ZipFileEntryCount(TZipBridge* Zip) {
  int n = 0;
  for (const auto& e : Zip->ZipContents())
    if (!e->FileName.empty() && e->FileName.back() != '/' && e->FileName.back() != '\\') ++n;
  return n;
}

std::string ZipUnlistedText(TZipBridge* Zip) {
  std::string names;
  for (const auto& e : Zip->ZipContents())
    if ((e->FileName.empty() || e->FileName.back() == '\\') &&
        ZipEntryHoldsData(e->ComprMethod, e->Flag, e->ComprSize, e->UncomprSize, e->CRC32))
      names += (names.empty() ? "\"" : ", \"") +
               Utf8ToAnsiSpelled(e->FileNameUtf8.empty() ? AnsiToUtf8(e->FileName) : e->FileNameUtf8) + "\"";
  return names.empty() ? names : "Bad entry (" + std::string(ZipFolderDataText) + "), not listed: " + names;
}

void SetZipPasswordReqCount(TZipBridge* Zip, int Count) { Zip->SetPasswordReqCount(uint32_t(std::max(Count, 1))); }

void SetZipSkipped(TZipBridge* Zip, std::function<void(const TShownName& File, int SkipType)> OnSkipped) {
  Zip->OnExtractSkipped = [OnSkipped, Zip](TObject*, const std::string& File, UnZipSkipTypes Type, int) {
    if (OnSkipped)
      OnSkipped(TShownName::FromUtf8(Zip->ReportUtf8.empty() ? AnsiToUtf8(File) : Zip->ReportUtf8),
                Type == stBadPassword && Zip->PasswordRefused ? ZipSkipPasswordRefused : int(Type));
  };
}

void SetZipAppWindow(void* Window) { TZipBridge::AppWindow() = Window; }

void SetZipPasswordRetry(TZipBridge* Zip, int Count, std::function<void(std::string& NewPassword)> OnWrong) {
  SetZipPasswordReqCount(Zip, Count);
  Zip->OnPasswordError = [OnWrong](TObject*, std::string& NewPassword, const std::string&, uint32_t&) {
    NewPassword.clear();
    if (OnWrong) OnWrong(NewPassword);
  };
}

std::string AskZipExtractPassword(TZipBridge* Zip, const std::string& Entry) {
  std::string answer;
  Zip->AskExtractPassword(answer, Entry);
  return answer;
}

void SetSpanning(TZipAddJob& Job, int Choice, int MaxSize, int FreeSize) {
  if (Choice != 0 && Choice != 1) return;
  Job.Options |= zaDiskSpan;
  if (Choice != 1) return;
  Job.MaxVolumeSize = Job.MinFreeVolumeSize = std::max(MaxSize, 0);
  Job.KeepFreeOnDisk1 = std::max(FreeSize, 0);
}
