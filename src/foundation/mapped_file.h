// A file mapped for reading, and reads of it that cannot stop the program.
//
// A read of mapped bytes the file no longer holds (another program cut it
// short) or the device cannot give (an unreadable sector, a memory stick
// pulled out) raises SIGBUS, which would end the program. Reads made through
// MappedFile::Read end in a false return instead. The kernel reading the
// mapping on our behalf (a write from it) fails with EFAULT instead.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace pantrela {

// The system calls a mapping makes; tests put failing ones in their place.
struct MapCalls {
  void* (*mmap)(void* at, size_t length, int protection, int flags, int fd, off_t offset);
  int (*madvise)(void* at, size_t length, int advice);
};
// The table in use.
MapCalls& MapLayerCalls();
// The system's own calls.
const MapCalls& SystemMapCalls();

class MappedFile {
 public:
  // Maps `size` bytes of `fd` from its start, read only and shared; valid()
  // is false when that fails (errno tells why).
  MappedFile(int fd, uint64_t size);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Takes the mapping down now rather than when the object goes; nothing
  // may read it afterwards.
  void Unmap();

  bool valid() const { return base_ != nullptr; }
  uint64_t size() const { return size_; }
  const uint8_t* data() const { return base_; }
  void* at(uint64_t offset) const { return base_ + offset; }

  // Maps `length` bytes from `offset` (a multiple of the page size) into
  // the page tables in one go: far cheaper than the faults of reads taken
  // one by one. Only a hint: false when the kernel cannot (or the file was
  // cut short meanwhile); the reads then take their faults as they go.
  bool Populate(uint64_t offset, uint64_t length) const;

  // Runs `read()`, which reads the mapped bytes. True when it returned;
  // false when a read of the mapping raised SIGBUS, which ends `read` there.
  // `read` must hold nothing that needs destroying while it reads the
  // mapping (no strings, no containers): it is left without unwinding.
  template <class Reader>
  bool Read(Reader& read) const {
    return RunGuarded([](void* r) { (*static_cast<Reader*>(r))(); }, &read);
  }

 private:
  bool RunGuarded(void (*read)(void*), void* arg) const;

  uint8_t* base_ = nullptr;
  uint64_t size_;
};

}  // namespace pantrela
