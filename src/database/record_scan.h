// A walk over the records of the recipe file in file order, as the index
// build and the duplicate search read it: each step gives the next whole
// record; damaged bytes (no magic, a length too small or running past the
// end) are logged and stepped over to the next record magic, so one bad
// record never hides the records after it.
#pragma once

#include <cstdint>

#include "database/master_index.h"
#include "database/record.h"

namespace pantrela {

class RecordScan {
 public:
  RecordScan(FileWindow& window, const StatusLog& log) : win_(window), log_(log) {}

  // Moves to the next whole record; false at the end of the file ("Load
  // Record: End of File Reached" is logged).
  bool Next();
  // Where the walk stands: the offset of the record Next() gave, or of the
  // bytes it looks at next.
  uint64_t position() const { return offset_; }
  // The record Next() gave: its offset, length and a copy of its header.
  uint64_t offset() const { return offset_; }
  uint64_t length() const { return length_; }
  const uint8_t* header() const { return header_; }
  uint8_t kind() const { return header_[kHdrKind]; }

 private:
  uint64_t Resync(uint64_t from);

  FileWindow& win_;
  const StatusLog& log_;
  uint64_t offset_ = 0;
  uint64_t length_ = 0;
  bool started_ = false;
  uint8_t header_[kRecordHeaderSize] = {};
};

}  // namespace pantrela
