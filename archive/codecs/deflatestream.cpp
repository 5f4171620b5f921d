/*
 * Binds the Deflate encoder to an archive writer. TCompStreamIO pulls input through the writer's
 * block reader, which keeps the CRC, and pushes output through its encrypting block writer,
 * updating the writer's counters and progress. DeflateStream sets BytesToRead first, because
 * ReadInput counts it down and stops at zero. MakeDeflatePreparer returns a callable around one
 * preparer, which reads each file whole into a reused buffer, takes its CRC-32 and compresses it
 * with plain output allowed.
 */
#include "archive/codecs/deflatestream.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "archive/core/crc.h"
#include "framework/core/os.h"

size_t TCompStreamIO::ReadInput(uint8_t* Buf, size_t Count) {
  if (FComp.BytesToRead <= 0 || Count == 0) return 0;
  // Capped by what is left of the entry: with 1000 bytes left and Count 4096, only 1000 are asked
  // for.
  const size_t Want = size_t(std::min<int64_t>(FComp.BytesToRead, int64_t(Count)));
  const size_t Got = FComp.ReadBlockProc(nullptr, FInput, Want, FCrcWidth, false, Buf);
  FComp.BytesToRead -= int64_t(Got);
  FComp.BytesRead += int64_t(Got);
  FComp.RunRemaining -= int64_t(Got);
  FComp.DoProgress(FComp.BytesRead, FComp.FileSize, FComp.RunRemaining, FComp.RunTotal);
  // A short read ends the input even when the file claimed to be longer.
  if (Got < Want) FComp.BytesToRead = 0;
  return Got;
}

void TCompStreamIO::WriteOutput(const uint8_t* Buf, size_t Count) {
  if (Count == 0) return;
  // The encoder may still need its buffer; the cipher works on a copy.
  FBuf.assign(Buf, Buf + Count);
  const size_t Put = FComp.WriteBlockEncryptProc(nullptr, FOutput, 1, Count, 0, FCipher, FBuf.data());
  // A short write goes to the writer's error path before PackedBytes is updated.
  if (Put != Count) FComp.RaiseWriteError();
  FComp.PackedBytes += int64_t(Count);
}

TDeflateResult DeflateStream(TCompBase& Component, TDeflateEncoder& Encoder, TStream* Input, TStream* Output,
                             int64_t Count, bool Cipher, bool AllowPlain) {
  // This must come before encoding, since ReadInput returns 0 once BytesToRead reaches 0.
  Component.BytesToRead = Count;
  TCompStreamIO Io(Component, Input, Output, Cipher);
  return Encoder.Encode(Io, Component.DeflateLevel(), AllowPlain);
}

namespace {

struct TDeflatePreparer {
  int Level;
  int64_t MaxSize;
  TDeflateEncoder Encoder;
  std::vector<uint8_t> Input;

  bool Prepare(const std::string& FileName, TPreparedEntry& E) {
    const THandle H = FileOpen(FileName, fmOpenRead | fmShareDenyWrite);
    if (H == InvalidHandle) return false;
    struct TClose {
      THandle H;
      ~TClose() { FileClose(H); }
    } Close{H};
    const int64_t Size = FileSeek(H, 0, 2);
    // Seeking to the end (origin 2) gives the size; files over MaxSize, or whose rewind fails, are
    // refused.
    if (Size < 0 || Size > MaxSize || FileSeek(H, 0, 0) != 0) return false;
    Input.resize(size_t(Size));
    size_t Got = 0;
    while (Got < Input.size()) {
      const int32_t N = FileRead(H, Input.data() + Got, int32_t(Input.size() - Got));
      // A failed or ended read stops the loop, so Read may be less than Size.
      if (N <= 0) break;
      Got += size_t(N);
    }
    E.Size = Size;
    // From the open file: asking by name again costs the writer a lookup.
    E.Age = FileGetDate(H);
    E.Read = int64_t(Got);
    E.Crc32 = 0xFFFFFFFFu;
    Crc32Block(Input.data(), Got, E.Crc32);
    E.Packed.clear();
    // An empty file is not encoded: Packed stays empty and Plain is left as it was.
    if (Size > 0) E.Plain = Encoder.EncodeBuffer(Input.data(), Got, Level, true, E.Packed).Plain;
    return true;
  }
};

}  // namespace

TPrepareFile MakeDeflatePreparer(int Level, int64_t MaxSize) {
  auto P = std::make_shared<TDeflatePreparer>();
  P->Level = Level;
  P->MaxSize = MaxSize;
  // Copies of the callable share this one preparer, with its encoder and input buffer.
  return [P](const std::string& FileName, TPreparedEntry& E) { return P->Prepare(FileName, E); };
}
