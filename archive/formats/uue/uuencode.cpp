/*
 * Turns one input file into uuencoded or xxencoded text, optionally split into volumes of a chosen
 * size. CompressArchive settles whether an existing or read-only output may be written, raises the
 * events and runs Encode. Encode reads the input in blocks, cuts it into 45-byte lines for
 * DataLine and buffers the text through the writer's block callbacks. The header goes only to the
 * first volume and the trailer only to the last.
 */
#include "archive/formats/uue/uuencode.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "archive/core/arcutil.h"
#include "archive/formats/uue/uue_format.h"
#include "framework/core/os.h"

namespace {

constexpr size_t kBlock = 32768;
constexpr size_t kLineBytes = 45;
constexpr int kHeaderLines = 3;  // what the first volume's header counts for
const char kVersion[] = "2.5213";
const char kLibrary[] = "Morv archive library, https://morv.invalid/";

// N must stay below 64, because the count character is Alpha[N]; bytes past N in the last group
// count as zero, so 45 UU bytes give 'M' plus 60 characters and 2 bytes give a count character
// plus 4.
std::string DataLine(const char* Alpha, const uint8_t* P, size_t N) {
  std::string S(1, Alpha[N]);
  for (size_t i = 0; i < N; i += 3) {
    const unsigned B0 = P[i], B1 = i + 1 < N ? P[i + 1] : 0, B2 = i + 2 < N ? P[i + 2] : 0;
    S += Alpha[B0 >> 2];
    S += Alpha[((B0 << 4) | (B1 >> 4)) & 63];
    S += Alpha[((B1 << 2) | (B2 >> 6)) & 63];
    S += Alpha[B2 & 63];
  }
  return S;
}

}  // namespace

TUUEncode::TUUEncode(TComponent* AOwner) : TCompBase(AOwner) {
  SetWriterDefaultExt(".UUE");
  SetWriterArcType(atUue);
  SetCompressMethod(TCompressMethod::cmUUEncode);
  FArcType = atUue;
}

void TUUEncode::Loaded() {
  TCompBase::Loaded();
  SetCompressMethod(TCompressMethod::cmUUEncode);
}

// The argument is ignored, so the type stays atUue.
void TUUEncode::SetArcType(TArcType) { FArcType = atUue; }

void TUUEncode::SetOutFilename(const std::string& Value) {
  if (Value == ".") {
    FOutFilename.clear();
    return;
  }
  FOutFilename = Value;
  if (!Value.empty() && ExtractFileExt(Value).empty()) FOutFilename += DefaultExt();
}

void TUUEncode::CompressArchive() {
  if (FOutFilename.empty()) RaiseError(ArchiveFile(), errBadFileName, "OutFile");
  if (FileExists(FOutFilename)) {
    if (OnFileExists) {
      Timer().Pause();
      OnFileExists(this, FOutFilename, FileDateToDateTimeDef(FileAge(FOutFilename)), OverwriteMode);
      Timer().Resume();
    }
    // omSkip returns without encoding or raising OnEnd.
    if (OverwriteMode == TOverwriteMode::omSkip) return;
    const int Attr = FileGetAttr(FOutFilename);
    if (Attr != -1 && (Attr & faReadOnly)) {
      bool WriteToFile = false;
      if (OnNonWriteableArchive) {
        Timer().Pause();
        OnNonWriteableArchive(this, FOutFilename, WriteToFile);
        Timer().Resume();
      }
      if (!WriteToFile) return;
      OutFileName = FOutFilename;
      if (FileSetAttr(FOutFilename, Attr & ~faReadOnly) != 0) RaiseWriteError();
    }
  }
  if (OnActivate) OnActivate(this);
  if (OnElapsedTime) Timer().Start();
  try {
    Encode();
  } catch (const EArcCancelled&) {
    if (OnDeactivate) OnDeactivate(this);
    if (OnElapsedTime) OnElapsedTime(this, Timer().Stop());
    return;
  }
  CountFileAdded();
  if (OnEnd) {
    Timer().Pause();
    OnEnd(this, FOutFilename, true);
    Timer().Resume();
  }
  if (OnDeactivate) OnDeactivate(this);
  if (OnElapsedTime) OnElapsedTime(this, Timer().Stop());
}

void TUUEncode::Encode() {
  const bool XX = CompressMethod() == TCompressMethod::cmXXEncode;
  SetWriterDefaultExt(XX ? ".XXE" : ".UUE");
  const char* Alpha = XX ? UueXXAlphabet : UueUUAlphabet;
  const std::string Input = ArchiveFile();
  std::unique_ptr<TStream> In = OpenInputFile(Input);
  if (!In) RaiseError(Input, errOpenFile);
  const int64_t Size = In->Size();
  RunTotal = RunRemaining = Size;
  StartEntry(Size);
  const int InputDate = FileAge(Input);
  const std::string StoredName = ExtractFileName(Input);

  // Each volume replaces an old file of its name only once the whole set is
  // written; what a failed run wrote goes with its outputs.
  std::vector<std::unique_ptr<TSafeOutput>> Volumes;
  std::unique_ptr<TStream> Out;
  std::string Buf;
  // Create is handed to TSafeOutput::Open and sets Out, which Flush writes through; a stream that
  // cannot be created makes Open raise errOpenFile.
  auto Open = [&](const std::string& Name) {
    const auto Create = [&Out](const std::string& Path, bool New) {
      try {
        Out = std::make_unique<TFileStream>(Path, New ? fmCreateNew : fmCreate);
      } catch (const Exception&) {
        return false;
      }
      return true;
    };
    Volumes.push_back(std::make_unique<TSafeOutput>());
    if (!Volumes.back()->Open(Name, false, Create)) RaiseError(Name, errOpenFile);
    OutFileName = Name;
  };
  auto Flush = [&] {
    if (Buf.empty()) return;
    if (WriteBlockEncryptProc(nullptr, Out.get(), 0, Buf.size(), 0, false, reinterpret_cast<uint8_t*>(Buf.data())) !=
        Buf.size())
      RaiseWriteError();
    Buf.clear();
  };
  auto Line = [&](const std::string& S) {
    // Buf is written out before a line and its CRLF would push it past kBlock.
    if (Buf.size() + S.size() + 2 > kBlock) Flush();
    Buf += S;
    Buf += "\r\n";
  };
  auto Close = [&] {
    Flush();
    Out.reset();
    if (DateAttribute == TDateAttribute::daFileDate && InputDate != -1) FileSetDate(Volumes.back()->Path(), InputDate);
  };

  // A full line of 61 characters plus CRLF is 63 bytes, and 16 of them make 1008 bytes, so each KB
  // gives 16 lines. Lines starts at 3, so with KBytesPerVolume 10 the first volume holds 157 data
  // lines and each later volume holds 160.
  const int VolumeLines = KBytesPerVolume > 0 ? KBytesPerVolume * 16 : 0;
  int Lines = kHeaderLines;
  int Number = 0;
  auto PutData = [&](const uint8_t* P, size_t N) {
    if (VolumeLines && Lines >= VolumeLines) {
      Close();
      ++Number;
      Open(UueVolumeName(FOutFilename, Number, nvChangeExt));
      // Data lines only: the volumes joined in order are one encoded file for
      // uudecode, and uudeview takes them as the parts of one file. A "begin"
      // line here would open another file in both.
      Lines = 0;
    }
    Line(DataLine(Alpha, P, N));
    ++Lines;
  };

  Open(FOutFilename);
  Line(std::string(XX ? "XXEncode " : "UUEncode ") + kVersion + " (" + kLibrary + ")");
  Line("");
  if (WriteTableToFile) {
    Line("table");
    Line(std::string(Alpha, 32));
    Line(std::string(Alpha + 32, 32));
  }
  Line("begin 644 " + StoredName);

  // Fewer than 45 bytes are ever held between reads, so kBlock fresh bytes always fit behind them.
  std::vector<uint8_t> Data(kBlock + kLineBytes);
  size_t Held = 0;  // bytes of a line not yet written, at the front
  for (;;) {
    if (Cancel) throw EArcCancelled();
    const size_t Got = ReadBlockProc(nullptr, In.get(), kBlock, 0, false, Data.data() + Held);
    Held += Got;
    size_t At = 0;
    // Line boundaries do not depend on how much each read returns, because the rest of a read
    // moves to the front.
    for (; Held - At >= kLineBytes; At += kLineBytes) PutData(Data.data() + At, kLineBytes);
    std::copy(Data.begin() + At, Data.begin() + Held, Data.begin());
    Held -= At;
    BytesRead += int64_t(Got);
    RunRemaining -= int64_t(Got);
    DoProgress(BytesRead, Size, RunRemaining, RunTotal);
    if (Got == 0) break;
  }
  // The 1 to 44 bytes left become a short last line whose count character tells how many bytes are
  // real.
  if (Held) PutData(Data.data(), Held);

  Line(std::string(1, Alpha[0]));
  Line("end");
  Line(std::to_string(BytesRead) + " bytes");
  if (Number) Line("encoded into " + std::to_string(Number) + " file(s)");
  Close();
  // Commit runs only after every volume is closed, and the first failure raises errWriteFile.
  for (auto& V : Volumes)
    if (!V->Commit()) RaiseError(V->Target(), errWriteFile);
}
