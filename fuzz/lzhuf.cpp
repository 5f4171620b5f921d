// The "-lh1-" decoder, one codec object for all runs as an extractor keeps
// it: the first two bytes give the unpacked size. Short input may end the
// output early, but never past the size asked for; whatever came out must
// then survive a round trip through the encoder and the decoder again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/codecs/lzhuf.h"
#include "codecs_fuzz_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TLzhufCodec codec;
  if (size < 2) return 0;
  const uint32_t unpacked = uint32_t(data[0]) | uint32_t(data[1]) << 8;
  std::vector<uint8_t> decoded(unpacked);
  TFuzzIO io(data + 2, size - 2, decoded.data(), decoded.size());
  if (codec.Decode(io, size - 2, unpacked) != io.Total || io.Total > unpacked) __builtin_trap();
  decoded.resize(size_t(io.Total));

  TFuzzInput in(decoded.data(), decoded.size(), 4096);
  const TLzhEncodeResult r = codec.Encode(in, decoded.size());
  if (r.Unpackable) return 0;
  if (r.InputBytes != decoded.size() || r.OutputBytes != in.Out.size()) __builtin_trap();
  TFuzzRoundTrip back(in.Out);
  if (codec.Decode(back, in.Out.size(), decoded.size()) != decoded.size() || back.Out != decoded) __builtin_trap();
  return 0;
}
