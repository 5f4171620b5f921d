// Inflate with both bit-buffer widths: they must agree on output and error.
// The wide one runs on a decoder kept from input to input, as an extractor
// keeps it from entry to entry, so anything one input leaves behind shows.
// A third run decodes into a block the sink offers, of a size the input's
// last byte picks, and must agree with them too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "archive/codecs/codec_error.h"
#include "archive/codecs/inflate.h"
#include "codecs_fuzz_io.h"

namespace {

// Offers a block of the given size; a piece inside it must lie where the
// output has got to. The block is a heap array of its exact size, so that
// a store past it is seen.
class TFuzzBlockIO : public TFuzzIO, public TInflateTarget {
 public:
  TFuzzBlockIO(const uint8_t* data, size_t size, uint8_t* keep, size_t keepSize, size_t blockSize)
      : TFuzzIO(data, size, keep, keepSize), FBlock(new uint8_t[blockSize]), FBlockSize(blockSize) {}
  uint8_t* OutputBlock(size_t& size) override {
    size = FBlockSize;
    return FBlock.get();
  }
  void WriteUnpacked(const uint8_t* buf, size_t count) override {
    if (buf >= FBlock.get() && buf < FBlock.get() + FBlockSize &&
        (buf != FBlock.get() + Total || count > FBlockSize - Total))
      __builtin_trap();
    TFuzzIO::WriteUnpacked(buf, count);
  }

 private:
  std::unique_ptr<uint8_t[]> FBlock;
  size_t FBlockSize;
};

template <typename TBitBuf>
int Run(TFuzzIO& io, size_t size) {
  static TInflateDecoder kept;
  try {
    if constexpr (sizeof(TBitBuf) == 8)
      kept.DecodeWith<TBitBuf>(io, size);
    else
      inflate_detail::InflateWith<TBitBuf>(io, size);
  } catch (const ECodecError& e) {
    return e.Code;
  } catch (const TFuzzOutputLimit&) {
    return -1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kKeep = size_t(1) << 20;
  static uint8_t wideOut[kKeep], narrowOut[kKeep];
  TFuzzIO wide(data, size, wideOut, kKeep), narrow(data, size, narrowOut, kKeep);
  const int wideError = Run<uint64_t>(wide, size);
  const int narrowError = Run<uint32_t>(narrow, size);
  if (wideError != narrowError || wide.Total != narrow.Total ||
      std::memcmp(wideOut, narrowOut, size_t(std::min<uint64_t>(wide.Total, kKeep))) != 0)
    __builtin_trap();

  // Small blocks, blocks around the window's size and ones past the output.
  static const size_t kBlocks[] = {0, 1, 322, 323, 4096, 32767, 32768, 40000, 70000, 300000};
  static uint8_t blockOut[kKeep];
  const size_t blockSize = kBlocks[(size ? data[size - 1] : 0) % (sizeof kBlocks / sizeof *kBlocks)];
  TFuzzBlockIO block(data, size, blockOut, kKeep, blockSize);
  const int blockError = Run<uint64_t>(block, size);
  if (blockError != wideError || block.Total != wide.Total ||
      std::memcmp(wideOut, blockOut, size_t(std::min<uint64_t>(wide.Total, kKeep))) != 0)
    __builtin_trap();
  return 0;
}
