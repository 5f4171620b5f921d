// Renaming entries and folders: the archive is copied into a temporary one
// with new names (and dates) in the local and central headers, and the copy
// takes the archive's place once it is complete.
#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include "archive/core/arcutil.h"
#include "archive/core/bytes.h"
#include "archive/formats/zip/zipdir.h"
#include "framework/core/os.h"
#include "framework/core/streams.h"
#include "framework/core/sysutils.h"
#include "framework/core/tempfailure.h"
#include "zipbridge/finally.h"
#include "zipbridge/hourglass.h"
#include "zipbridge/zipbridge.h"

namespace {

constexpr int32_t CopyBlock = 65536;

struct TRenameItem {
  std::string OldName;  // real name (UTF-8), "\" separators
  std::string NewName;  // real name (UTF-8), "\" separators
  int32_t DateTime = 0;
  bool Folder = false;
};

void SetDosDateTime(uint16_t& Time, uint16_t& Date, int32_t DateTime) {
  Time = uint16_t(uint32_t(DateTime) & 0xFFFF);
  Date = uint16_t(uint32_t(DateTime) >> 16);
}

// A new name (UTF-8, "\" separators, a folder's ending in "\") that no file
// extracted below a folder could have: one with a drive or a stream, one
// that starts at the root or climbs out, a device, a character Windows
// refuses, or a part of nothing but dots and blanks.
bool UnsafeNewName(const std::string& Name, bool Folder) {
  if (Name.empty() || Name[0] == '\\') return true;
  for (const char C : Name)
    if (uint8_t(C) < 32 || std::string_view("<>:\"|?*").find(C) != std::string_view::npos) return true;
  const std::string Body = Folder ? Name.substr(0, Name.size() - 1) : Name;
  for (size_t Start = 0; Start <= Body.size();) {
    size_t End = Body.find('\\', Start);
    if (End == std::string::npos) End = Body.size();
    const std::string Part = Body.substr(Start, End - Start);
    if (IsDotNamePart(Part) || IsReservedDeviceName(Part, true)) return true;
    Start = End + 1;
  }
  return false;
}

// The extra field without its Unicode path sub-fields: a renamed entry's
// name is its own, stored under the UTF-8 flag where its code page lacks it.
std::string WithoutUnicodePath(std::string_view Extra) {
  std::string R;
  size_t Pos = 0;
  while (Pos + 4 <= Extra.size()) {
    const uint16_t Id = GetLE16(reinterpret_cast<const uint8_t*>(Extra.data()) + Pos);
    const size_t Len = GetLE16(reinterpret_cast<const uint8_t*>(Extra.data()) + Pos + 2);
    if (Pos + 4 + Len > Extra.size()) break;
    if (Id != ZipExtraUnicodePath) R.append(Extra.substr(Pos, 4 + Len));
    Pos += 4 + Len;
  }
  R.append(Extra.substr(Pos));
  return R;
}

// One key for the names the system takes as one file.
std::string NameKey(const std::string& Real) {
  std::string N = Real;
  while (!N.empty() && N.back() == '\\') N.pop_back();
  return FileNameKey(N, true);
}

}  // namespace

void TZipBridge::RenameEntries(const std::vector<ZipRenameRec>& RenameList, int32_t DateTime) {
  FZipBusy = true;
  THourglass Wait;
  std::string Temp;
  bool Done = false;
  std::unique_ptr<TFileStream> In;
  TFinally Cleanup{[&] {
    In.reset();
    if (!Done && !Temp.empty()) DeleteFile(Temp);
    FZipBusy = false;
  }};

  try {
    std::vector<TRenameItem> Items;
    for (const ZipRenameRec& R : RenameList) {
      TRenameItem It;
      It.OldName = SlashToBackslash(R.OldName);
      It.NewName = SlashToBackslash(R.NewName);
      It.DateTime = R.DateTime;
      It.Folder = !It.OldName.empty() && It.OldName.back() == '\\';
      if (It.Folder) {
        if (It.NewName.empty() || It.NewName.back() != '\\') It.NewName += '\\';
      }
      if (It.NewName.empty() || It.NewName == "\\" || (!It.Folder && It.NewName.back() == '\\'))
        throw EZipBridge(zmRenameEmpty);
      if (UnsafeNewName(It.NewName, It.Folder))
        throw EZipBridge(zmRenameUnsafe, ZipMsgText(zmRenameUnsafe) + ": " + Utf8ToAnsiSpelled(It.NewName));
      Items.push_back(std::move(It));
    }

    if (FZipFileName.empty() || !FileExists(FZipFileName)) throw EZipBridge(zmInputMissing);
    // Beside the archive, as Delete makes its copy, so that the finished
    // copy takes the archive's place by a rename on the same volume; the
    // file made for it is written, never a name that may be another's.
    const std::string Dir =
        TempDir.empty() ? ExtractFilePath(ExpandFileName(FZipFileName)) : IncludeTrailingBackslash(TempDir);
    Temp = MakeTempFileName(Dir, "zip");
    if (Temp.empty()) throw EZipBridge(zmTempFile, TempFileFailure(Dir));

    ZipEndOfCentral EOC;
    FindEndOfCentralDir(EOC, true);
    CloseZipFile();
    if (EOC.DiskNumber != 0) throw EZipBridge(zmRenameSpanned);
    const int FileDate = FileAge(FZipFileName);
    try {
      In = std::make_unique<TFileStream>(FZipFileName, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
      throw EZipBridge(zmCannotOpen);
    }
    TZipDirectory Zip;
    std::string Why;
    if (!ReadZipDirectory(*In, Zip, Why)) throw EZipBridge(zmReadCentral, ZipMsgText(zmReadCentral) + ": " + Why);
    // Entries are picked by the names they bear now, read the one way the
    // list reads them: an archive renamed by another program since it was
    // listed has no entry of the old name, and nothing is renamed in its
    // place.
    std::vector<TZipEntryName> Names;
    Names.reserve(Zip.Items.size());
    for (const TZipDirItem& It : Zip.Items) Names.push_back(ZipEntryName(It.Name, It.Central.Flags, It.Extra));

    TFileStream Out(Temp, fmCreate);
    auto Write = [&Out](const void* P, size_t N, int Code) {
      if (N > 0 && Out.Write(P, int32_t(N)) != int32_t(N)) throw EZipBridge(Code);
    };
    auto Copy = [&](int64_t Count, int Code, bool Report) {
      std::vector<uint8_t> Buf(size_t(std::min<int64_t>(std::max<int64_t>(Count, 1), CopyBlock)));
      while (Count > 0) {
        int32_t Part = int32_t(std::min<int64_t>(Count, int64_t(Buf.size())));
        if (In->Read(Buf.data(), Part) != Part) throw EZipBridge(Code);
        Write(Buf.data(), size_t(Part), Code);
        Count -= Part;
        if (Report && OnProgress) OnProgress(this, ptProgress, "", Part);
      }
    };

    In->SetPosition(0);
    Copy(Zip.StubSize, zmSfxHeaderCopy, false);

    int64_t Total = 0;
    for (const TZipDirItem& It : Zip.Items)
      Total += It.Central.NameLength + int64_t(It.Central.PackedSize) + It.Central.ExtraLength;
    if (OnProgress) {
      OnProgress(this, ptTotalFiles, "", int64_t(Zip.Items.size()));
      OnProgress(this, ptTotalSize, "", Total);
    }

    // New name (raw, "/" separators), its real characters, flags, date-time
    // and local offset per entry.
    struct TOut {
      std::string Name;
      std::string Real;
      bool Renamed = false;
      uint16_t Flags = 0;
      int32_t DateTime = 0;
      int64_t Offset = 0;
      std::string Log;
    };
    std::vector<TOut> Outs(Zip.Items.size());
    std::vector<int> FileMatches(Items.size(), 0);
    bool Renamed = false;
    for (size_t i = 0; i < Zip.Items.size(); i++) {
      const TZipDirItem& It = Zip.Items[i];
      TOut& O = Outs[i];
      O.Name = It.Name;
      O.Real = Names[i].Real;
      O.Flags = It.Central.Flags;
      O.DateTime = DateTime;
      const std::string& Real = Names[i].Real;
      // The log draws names spelt beyond ANSI in their own characters.
      O.Log = ZipMsgText(zmProcessing) + Utf8ToAnsiSpelled(Real);
      // By the real name as it stands: names of one ANSI form, or of one
      // name in another case, are other entries. Files match whole names;
      // only a folder request renames by prefix.
      for (size_t r = 0; r < Items.size(); r++) {
        const TRenameItem& R = Items[r];
        const bool Match = R.Folder ? Real.compare(0, R.OldName.size(), R.OldName) == 0 : Real == R.OldName;
        if (!Match) continue;
        if (!R.Folder && ++FileMatches[r] > 1)
          throw EZipBridge(zmRenameAmbiguous, ZipMsgText(zmRenameAmbiguous) + ": " + Utf8ToAnsiSpelled(R.OldName));
        Renamed = true;
        const std::string NewReal = R.NewName + Real.substr(R.Folder ? R.OldName.size() : Real.size());
        O.Log = ZipMsgText(zmProcessing) + Utf8ToAnsiSpelled(Real) + ZipMsgText(zmRenamedTo) + Utf8ToAnsiSpelled(NewReal);
        if (R.DateTime != 0) O.DateTime = R.DateTime;
        O.Name = It.Name;
        O.Real = Real;
        O.Flags = It.Central.Flags;
        O.Renamed = false;
        if (NewReal == Real) continue;
        O.Real = NewReal;
        O.Renamed = true;
        // Every reader here reads a name without the UTF-8 flag in the OEM
        // code page; peers do so for names from DOS and Windows hosts only.
        // So the OEM form is written where such a host's entry holds it,
        // else UTF-8 under the flag that says so: never another name.
        const int Host = It.Central.VersionMadeBy >> 8;
        const bool OemHost = Host == 0 || Host == 6 || Host == 11;
        std::string Oem;
        if (!(O.Flags & zgUtf8) && Utf8ToOem(NewReal, Oem) && (OemHost || Oem == NewReal)) {
          O.Name = BackslashToSlash(Oem);
        } else {
          O.Name = BackslashToSlash(NewReal);
          O.Flags |= zgUtf8;
        }
      }
      if (O.Name.size() > 0xFFFF) throw EZipBridge(zmWriteOutput);
    }
    // A request that names no entry is told, not passed over as done.
    if (!Renamed) throw EZipBridge(zmNothingToRename);
    // A new name the archive holds already would leave two entries of one
    // name, one of which no extraction can give back.
    std::unordered_map<std::string, size_t> Keys;
    for (size_t i = 0; i < Outs.size(); i++) {
      auto [At, New] = Keys.try_emplace(NameKey(Outs[i].Real), i);
      if (New) continue;
      if (Outs[i].Renamed || Outs[At->second].Renamed)
        throw EZipBridge(zmRenameTaken, ZipMsgText(zmRenameTaken) + ": " + Utf8ToAnsiSpelled(Outs[i].Real));
    }
    for (size_t i = 0; i < Zip.Items.size(); i++) {
      const TZipDirItem& It = Zip.Items[i];
      TOut& O = Outs[i];
      const std::string& Shown = Names[i].Ansi;
      if (OnMessage) OnMessage(this, 0, O.Log);

      TZipLocalHeader L;
      uint8_t Rec[TZipLocalHeader::Size];
      In->SetPosition(It.LocalPos);
      if (In->Read(Rec, sizeof Rec) != int32_t(sizeof Rec)) throw EZipBridge(zmReadLocal);
      ByteReader LR(Rec, sizeof Rec);
      if (!L.Read(LR) || !L.Valid()) throw EZipBridge(zmLocalSignature);
      In->SetPosition(It.LocalPos + int64_t(sizeof Rec) + L.NameLength);
      if (O.DateTime != 0) SetDosDateTime(L.Time, L.Date, O.DateTime);
      L.Flags = uint16_t((L.Flags & ~zgUtf8) | (O.Flags & zgUtf8));
      L.NameLength = uint16_t(O.Name.size());
      O.Offset = Out.Position();
      if (O.Offset > 0xFFFFFFFFLL) throw EZipBridge(zmWriteOutput);
      if (OnProgress)
        OnProgress(this, ptNewFile, Shown, It.Central.NameLength + int64_t(It.Central.PackedSize) + It.Central.ExtraLength);
      int64_t Rest = It.LocalSize - int64_t(sizeof Rec) - It.LocalNameLength;
      std::string LocalExtra;
      if (O.Renamed) {
        LocalExtra.resize(L.ExtraLength);
        if (In->Read(LocalExtra.data(), int32_t(LocalExtra.size())) != int32_t(LocalExtra.size()))
          throw EZipBridge(zmCopyData);
        Rest -= L.ExtraLength;
        LocalExtra = WithoutUnicodePath(LocalExtra);
        L.ExtraLength = uint16_t(LocalExtra.size());
      }
      L.Write(Rec);
      Write(Rec, sizeof Rec, zmWriteOutput);
      Write(O.Name.data(), O.Name.size(), zmWriteOutput);
      Write(LocalExtra.data(), LocalExtra.size(), zmWriteOutput);
      Copy(Rest, zmCopyData, true);
    }

    const int64_t CentralStart = Out.Position();
    for (size_t i = 0; i < Zip.Items.size(); i++) {
      TZipCentralHeader C = Zip.Items[i].Central;
      const std::string Extra = Outs[i].Renamed ? WithoutUnicodePath(Zip.Items[i].Extra) : Zip.Items[i].Extra;
      C.ExtraLength = uint16_t(Extra.size());
      if (Outs[i].DateTime != 0) SetDosDateTime(C.Time, C.Date, Outs[i].DateTime);
      C.Flags = Outs[i].Flags;
      C.NameLength = uint16_t(Outs[i].Name.size());
      C.LocalHeaderOffset = uint32_t(Outs[i].Offset);
      C.DiskNumberStart = 0;
      uint8_t Rec[TZipCentralHeader::Size];
      C.Write(Rec);
      Write(Rec, sizeof Rec, zmWriteCentral);
      Write(Outs[i].Name.data(), Outs[i].Name.size(), zmWriteCentral);
      Write(Extra.data(), Extra.size(), zmCopyCentralExtra);
      Write(Zip.Items[i].Comment.data(), Zip.Items[i].Comment.size(), zmCopyCentralExtra);
    }
    const int64_t CentralEnd = Out.Position();
    if (CentralEnd > 0xFFFFFFFFLL) throw EZipBridge(zmWriteOutput);
    TZipEndRecord End = Zip.End;
    End.CentralDirSize = uint32_t(CentralEnd - CentralStart);
    End.CentralDirOffset = uint32_t(CentralStart);
    End.CommentLength = uint16_t(Zip.Comment.size());
    uint8_t Rec[TZipEndRecord::Size];
    End.Write(Rec);
    Write(Rec, sizeof Rec, zmWriteEnd);
    Write(Zip.Comment.data(), Zip.Comment.size(), zmCopyComment);
    if (OnProgress) OnProgress(this, ptEndOfBatch, "", 0);
    In.reset();
    if (FileDate != -1) FileSetDate(Out.Handle(), FileDate);
  } catch (const EZipBridge& E) {
    ShowExceptionError(E);
    return;
  } catch (const std::bad_alloc&) {
    SetZipError(zmNoMemory);
    return;
  } catch (const std::exception& E) {
    SetZipError(zmUnknownCopyError, E.what());
    return;
  }
  // Only now, with the copy complete and closed, does it replace the archive.
  if (!MoveFileReplace(Temp, FZipFileName)) {
    SetZipError(zmCreateOutput);
    return;
  }
  Done = true;
  List();
}
