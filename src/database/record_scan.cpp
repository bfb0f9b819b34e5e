/*
 * Walks a recipe file through a FileWindow one record at a time: Next starts just past the record
 * it gave last, or at 0 on the first call, and Resync jumps over damaged bytes to the next record
 * magic.
 */
#include "database/record_scan.h"

#include <cstring>

#include "foundation/numtext.h"
#include "foundation/status_log.h"

namespace pantrela {

uint64_t RecordScan::Resync(uint64_t from) {
  // Damaged bytes: the next candidate is the next record magic.
  const uint64_t magic = win_.FindMagic(from + 1 + 4);
  // The search starts five bytes past from, one byte beyond the damaged record's own magic at from
  // + 4, so the walk always moves forward; from 100 with a magic at 300 gives 296, and no magic
  // gives the file size.
  return magic >= win_.size() ? win_.size() : magic - 4;
}

bool RecordScan::Next() {
  const uint64_t size = win_.size();
  uint64_t off = started_ ? offset_ + length_ : 0;
  started_ = true;
  // Cleared first so that a call returning false leaves length() at 0.
  length_ = 0;
  for (;;) {
    offset_ = off;
    if (off + kRecordHeaderSize > size) {
      log_.Log("Load Record: End of File Reached");
      offset_ = size;
      return false;
    }
    const uint8_t* h = win_.Get(off, kRecordHeaderSize);
    if (!h || !HasRecordMagic(h)) {
      off = Resync(off);
      continue;
    }
    const uint64_t length = GetLE32(h);
    if (off + length > size) {
      log_.Log("Load Record: End of File Before Finishing Record (" + Thousands(int64_t(off)) + " - " +
               Thousands(int64_t(length)) + " - " + Thousands(int64_t(size)) + ")");
      // A damaged length must not hide the records after it.
      off = Resync(off);
      continue;
    }
    if (length <= kRecordHeaderSize) {
      log_.Log("Load Record: Record Size Too Small (" + Spaced(int64_t(length)) + ")");
      off = Resync(off);
      continue;
    }
    std::memcpy(header_, h, kRecordHeaderSize);
    length_ = length;
    return true;
  }
}

}  // namespace pantrela
