/*
 * Fuzz target for Msgz headers: reads the archive header from the input bytes, then hands FuzzWalk
 * a callback that reads the entry at each position, reports its NextPos, and aborts unless
 * MsgzEntryPath ends with the stored FileName.
 */
#include <string>

#include "archive/formats/msgz/msgz_format.h"
#include "fuzz/headers_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemorySource src(data, size);
  int err = 0;
  MsgzArchiveHeader a;
  if (!ReadMsgzArchiveHeader(src, 0, a, err) || !a.HasEntries) return 0;
  FuzzWalk(a.FirstEntryPos, [&](uint64_t pos, uint64_t& next) {
    MsgzEntry h;
    if (!ReadMsgzEntry(src, pos, h, err)) return false;
    // The folder only goes before the stored name.
    const std::string path = MsgzEntryPath(a, h);
    // The size test comes first so the compare never starts before the path's beginning.
    if (path.size() < h.FileName.size() || path.compare(path.size() - h.FileName.size(), h.FileName.size(), h.FileName))
      std::abort();
    next = h.NextPos;
    return true;
  });
  return 0;
}
