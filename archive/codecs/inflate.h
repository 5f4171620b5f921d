// Deflate (RFC 1951) decoder for Zip method 8 and gzip members.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/codecs/codec_io.h"
#include "archive/codecs/codec_memory.h"

// A sink that gathers an entry's output in one block of memory may offer the
// block: the decoder then writes the output there itself and keeps its
// history there, saving the copy out of its own window. WriteUnpacked is
// called as before, with a pointer into the block where the piece already
// lies (the sink has nothing to copy then), or into the decoder's window for
// output that did not fit. The block is the decoder's until the stream ends:
// it reads its history back from there, and may overwrite bytes past the
// output written so far.
class TInflateTarget {
 public:
  virtual ~TInflateTarget() = default;
  // The block and its size, asked once per stream before any output; a
  // block of a few hundred bytes or less, or none (nullptr), is not used.
  virtual uint8_t* OutputBlock(size_t& size) = 0;
};

// Decodes one raw Deflate stream, reading at most packedSize bytes, until its
// last block ends, and returns the bytes the stream took: it reads ahead, so
// whatever follows the stream starts there. Output reaches io in pieces of
// 32,768 bytes, the last piece shorter and never empty. Raises ECodecError:
// kErrUnexpectedEnd when the input ends before the stream does (all that was
// decoded before has been written: it is real data); kErrBadBlock for block
// type 3, a stored length whose complement does not match, or bad data in a
// fixed-code block; kErrIncompleteCodeSet for code lengths that form no
// usable code and for bad data in a dynamic-code block. Bad data is told
// only from bits of the input, so it is never taken for a cut.
uint64_t Inflate(TCodecIO& io, uint64_t packedSize);

// The same with its window and tables kept from entry to entry.
class TInflateDecoder {
 public:
  TInflateDecoder();
  ~TInflateDecoder();
  uint64_t Decode(TCodecIO& io, uint64_t packedSize);
  // The same with a bit buffer of the given width (Decode takes the
  // machine word's), for tests and benchmarks of the 32-bit form.
  template <typename TBitBuf>
  uint64_t DecodeWith(TCodecIO& io, uint64_t packedSize);

 private:
  TCodecMemory<struct TInflateMemory> FMemory;
};

namespace inflate_detail {
// The bit buffer is a machine word; both widths are instantiated so that the
// 32-bit form, which the product runs, is also tested on 64-bit hosts.
// baseline keeps to the hot loop built for every x86 processor where the
// one built for BMI2 would run, so that tests cover both.
template <typename TBitBuf>
uint64_t InflateWith(TCodecIO& io, uint64_t packedSize, bool baseline = false);
}  // namespace inflate_detail
