// Clean-up ("Updating Records"): compaction of the recipe file into index
// order and repair of record IDs that occur twice.
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <thread>

#include "database/collection.h"
#include "database/journal.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/progress.h"

namespace pantrela {

namespace {

void SyncFolderOf(const std::string& path) {
  std::string folder = path.substr(0, path.rfind('/') + 1);
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool ReadAt(File& f, char* target, size_t count, uint64_t at) {
  size_t got = 0;
  while (got < count) {
    ssize_t n = ::pread(f.fd(), target + got, count - got, off_t(at + got));
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

// A file mapped for reading, handed to the kernel only: bytes this process
// read itself would stop it with a signal when the file shrinks meanwhile,
// a write from the mapping fails with EFAULT instead.
class Mapping {
 public:
  Mapping(int fd, uint64_t size) : size_(size) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  }
  ~Mapping() {
    if (base_) ::munmap(base_, size_);
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  bool valid() const { return base_ != nullptr; }
  void* at(uint64_t offset) const { return base_ + offset; }
  // Maps the whole file into the page tables in one go: far cheaper than
  // the faults a gather of records in another order would take one by one.
  // Only a hint; a file cut short meanwhile makes it stop early.
  void Populate() const {
#ifdef MADV_POPULATE_READ
    ::madvise(base_, size_, MADV_POPULATE_READ);
#endif
  }

 private:
  char* base_ = nullptr;
  uint64_t size_;
};

// Writes the pieces one after the other at `at`, as few calls as the
// system allows; false with errno set when a write failed. With a test's
// write call in place each piece goes through it.
bool WritePiecesAt(int fd, std::vector<iovec>& pieces, uint64_t at) {
  const bool system = FileLayerCalls().pwrite == SystemFileCalls().pwrite;
  iovec* iov = pieces.data();
  size_t count = pieces.size();
  while (count > 0) {
    const ssize_t n = system ? ::pwritev(fd, iov, int(std::min<size_t>(count, IOV_MAX)), off_t(at))
                             : FileLayerCalls().pwrite(fd, iov->iov_base, iov->iov_len, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    at += uint64_t(n);
    size_t left = size_t(n);
    while (count > 0 && left >= iov->iov_len) {
      left -= iov->iov_len;
      ++iov;
      --count;
    }
    if (left) {
      iov->iov_base = static_cast<char*>(iov->iov_base) + left;
      iov->iov_len -= left;
    }
  }
  return true;
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// True when the duplicate repair would find work in these record IDs: a
// value equal to the one before it, the first compared with 0.
bool HasDuplicateIds(std::vector<int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == (i ? ids[i - 1] : 0)) return true;
  return false;
}

bool WriteId(File& f, uint64_t recordOffset, int64_t id) {
  uint8_t bytes[8];
  PutLE64(bytes, uint64_t(id));
  f.Seek(recordOffset + kHdrRecordId);
  return f.Write(bytes, 8) == 8;
}

}  // namespace

bool Collection::CleanUp() {
  if (!BuildIndexFromRecipeFile()) return false;
  if (index_.size() < 28 || !Exists(ctx_.files.recipe)) return true;
  BusyScope busy(ctx_);
  ProgressScope progress(ctx_);

  File in = File::Open(OpenMode::Read, ctx_.files.recipe);
  // A compaction file left behind (or a link in its place) is removed, so
  // the new one is a file of our own.
  DeleteFile(ctx_.files.compaction);
  File out = File::Open(OpenMode::Write, ctx_.files.compaction);
  const uint64_t size = in.Size();
  std::string pending;
  uint64_t outPos = 0;
  bool ok = out.valid();
  std::string failedPath = ctx_.files.compaction;
  int error = out.lastError();
  auto flush = [&] {
    if (ok && !pending.empty() && !out.WriteAll(pending)) {
      ok = false;
      error = out.lastError();
    }
    pending.clear();
  };

  // The new image keeps the reserved chapters and the copied entries, in
  // the same order; entries whose records are not copied go with them, so
  // no entry is left pointing into the old file.
  std::string image;
  image.reserve(index_.size());
  const double total = double(index_.size());
  for (uint32_t off : EntryOffsets()) {
    if (progress.LetEventsThrough()) break;
    progress.Update("Updating Records", "", double(off), total);
    EntryView e = Entry(off);
    if (e.kind() < kKindDeleted && e.chapterKey() > kReservedKeyMax) {
      // Records are read straight into the output buffer: the index order
      // jumps around the old file, so a read-ahead window would be wasted.
      const uint64_t at = uint64_t(e.fileOffset());
      const size_t start = pending.size();
      pending.resize(start + kRecordHeaderSize);
      if (!ReadAt(in, &pending[start], kRecordHeaderSize, at)) {
        pending.resize(start);
        continue;
      }
      const uint64_t length = GetLE32(reinterpret_cast<const uint8_t*>(&pending[start]));
      bool whole = length >= kRecordHeaderSize && at + length <= size;
      if (whole) {
        pending.resize(start + size_t(length));
        whole = ReadAt(in, &pending[start + kRecordHeaderSize], size_t(length) - kRecordHeaderSize,
                       at + kRecordHeaderSize);
      }
      if (!whole) {
        pending.resize(start);
        continue;
      }
      PutLE64(reinterpret_cast<uint8_t*>(&pending[start + kHdrWriteStamp]), uint64_t(ctx_.ids.Make()));
      SetEntryFileOffset(off, int64_t(outPos));
      outPos += length;
      image.append(reinterpret_cast<const char*>(index_.data()) + off, e.length());
      if (pending.size() >= (4u << 20)) flush();
    } else if (e.kind() == kKindChapter && e.chapterKey() >= kChapterAll && e.chapterKey() <= kChapterPhotos &&
               e.fileOffset() == 0) {
      image.append(reinterpret_cast<const char*>(index_.data()) + off, e.length());
    }
  }
  // Closing the program abandons the clean-up: nothing is renamed or saved.
  const bool abandoned = progress.stopped();
  if (abandoned) ok = false;
  flush();
  if (ok && !out.Sync()) {
    ok = false;
    error = out.lastError();
  }
  in.Close();
  out.Close();
  // The journal tells the next start that the index may not match the
  // recipe file from here until the clean-up ends.
  if (ok && !StartJournal(ctx_.files.journal, kJournalCleanUp, size)) {
    ok = false;
    error = errno;
    failedPath = ctx_.files.journal;
  }
  if (ok && FileLayerCalls().rename(ctx_.files.compaction.c_str(), ctx_.files.recipe.c_str()) != 0) {
    ok = false;
    error = errno;
    failedPath = ctx_.files.recipe;
    DeleteFile(ctx_.files.journal);
  }

  bool saved = ok;
  if (ok) {
    // The compacted file is in place before the index that points into it
    // is saved; a crash in between is caught by the journal.
    SyncFolderOf(ctx_.files.recipe);
    index_ = ByteImage(image);
    saved = SaveIndex();
  } else {
    // The old recipe file and the index built from it stay as they are.
    DeleteFile(ctx_.files.compaction);
    ReloadSavedIndex();
  }
  BuildChapterList();
  BuildRecipeList();
  progress.Close();
  if (!ok && !abandoned) ReportWriteFailure(ctx_, failedPath, error);
  const int repaired = saved ? RepairDuplicateRecordIds() : 0;
  if (saved && repaired >= 0) DeleteFile(ctx_.files.journal);
  return ok && saved && repaired >= 0;
}

Collection::TakenFile Collection::CleanUpFrom(const std::string& source) {
  TakenFile r;
  auto fail = [&r](TakenFile::Outcome outcome, int error, const std::string& path = {}) {
    r.outcome = outcome;
    r.error = error;
    r.path = path;
    return r;
  };
  auto bad = [&r](const char* why) {
    r.outcome = TakenFile::kNotRecipes;
    r.why = why;
    return r;
  };
  auto closing = [&] { return fail(TakenFile::kWriteFailed, ECANCELED, ctx_.files.recipe); };
  BusyScope busy(ctx_);
  ProgressScope progress(ctx_);
  Descriptor in{FileLayerCalls().open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0)};
  struct stat st;
  if (in.fd < 0) return fail(TakenFile::kUnreadable, errno);
  if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(TakenFile::kUnreadable, 0);
  const uint64_t size = uint64_t(st.st_size);
  if (size == 0) return bad("is empty");
  const Mapping mapped(in.fd, size);
  if (!mapped.valid()) return fail(TakenFile::kNotMappable, errno);
  // The mapping is filled in on the second core while this one checks the
  // file; the thread is joined before the mapping goes, on every path.
  struct Joined {
    std::thread t;
    ~Joined() {
      if (t.joinable()) t.join();
    }
  } populating{std::thread([&mapped] { mapped.Populate(); })};

  // The index as a build from the file makes it, read in the same pass that
  // checks the file is whole: records from offset 0 to its end, none cut
  // short. The lengths of the indexed records go beside it.
  std::string image;
  image.reserve(8000);
  for (int i = 0; i < 4; ++i)
    AppendIndexEntry(image, 0, kKindChapter, ctx_.ids.Make(), i + 1, 0, kReservedChapterNames[i]);
  std::vector<uint64_t> recordFrom;
  std::vector<uint32_t> recordLengths;
  std::string headers;
  // A backup of a collection cleaned up before holds its records in index
  // order already; the sort is then left out.
  bool sorted = true;
  int64_t lastKey = 4;
  std::string lastTitle = kReservedChapterNames[3];
  {
    FileWindow win(in.fd, size, 4u << 20);
    std::string title;
    uint64_t p = 0;
    for (uint32_t n = 0; p < size; ++n) {
      if (n % 256 == 0 && progress.LetEventsThrough()) return closing();
      progress.Update("Building Recipe Index", "", double(p), double(size));
      const uint8_t* h = win.Get(p, kRecordHeaderSize);
      if (!h && win.error()) return fail(TakenFile::kUnreadable, win.error());
      if (!h || !HasRecordMagic(h)) return bad(p == 0 ? "is not a recipe file" : "is damaged");
      const uint64_t length = GetLE32(h);
      if (length < kMinRecordSize) return bad("is damaged");
      if (length > size - p) return bad("is cut short");
      uint8_t header[kRecordHeaderSize];
      std::memcpy(header, h, kRecordHeaderSize);
      const uint8_t kind = h[kHdrKind];
      const int64_t id = int64_t(GetLE64(h + kHdrRecordId)), key = int64_t(GetLE64(h + kHdrChapterKey));
      if (kind != kKindDeleted) {
        title.clear();
        uint8_t flags = 0;
        RecordFieldCursor field(win, p + kRecordHeaderSize, p + length);
        while (field.Next()) {
          if (field.type() == kFieldTitle) title.assign(field.data().substr(0, kTitleWriteMax));
          else if (field.type() == kFieldPhoto) flags |= kFlagPhoto;
        }
        recordFrom.push_back(p);
        recordLengths.push_back(uint32_t(length));
        headers.append(reinterpret_cast<const char*>(header), kRecordHeaderSize);
        AppendIndexEntry(image, flags, kind, id, key, int64_t(p), title);
        if (sorted) {
          sorted = !SortsBefore(key, title, lastKey, lastTitle);
          lastKey = key;
          lastTitle.swap(title);
        }
      }
      p += length;
    }
    if (win.error()) return fail(TakenFile::kUnreadable, win.error());
  }
  // Sorted, with the lists built on it as a build from the file leaves
  // them: the clean-up copies the entries with the flags the lists set.
  // `order` gives each sorted entry's position in the image as built: the
  // four reserved chapters, then one entry for each record listed above.
  std::vector<uint32_t> order;
  if (sorted) {
    order.resize(4 + recordFrom.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    index_ = ByteImage(image);
  } else {
    const ByteImage built(image);
    order = SortedEntryOrder(built);
    const std::vector<uint32_t> at = IndexEntryOffsets(built);
    std::string sortedImage;
    sortedImage.reserve(image.size());
    for (uint32_t position : order) sortedImage.append(image, at[position], built.Get8(at[position]));
    index_ = ByteImage(sortedImage);
  }
  BuildChapterList();
  BuildRecipeList();

  // The live records in index order, each with a new write stamp, written
  // one after the other: each write hands the kernel a batch of records,
  // their headers from the first pass with the stamp put in, their bodies
  // straight from the mapped source.
  DeleteFile(ctx_.files.recipe);
  File out = File::Open(OpenMode::Write, ctx_.files.recipe);
  if (!out.valid()) return fail(TakenFile::kWriteFailed, out.lastError(), ctx_.files.recipe);
  constexpr size_t kBatchRecords = 512, kBatchBytes = 8u << 20;
  std::string heads;
  heads.reserve(kBatchRecords * kRecordHeaderSize);
  std::vector<iovec> pieces;
  size_t batchBytes = 0;
  uint64_t written = 0;
  auto writeBatch = [&]() -> bool {
    for (size_t i = 0; i < pieces.size(); i += 2) pieces[i].iov_base = &heads[i / 2 * kRecordHeaderSize];
    if (!WritePiecesAt(out.fd(), pieces, written)) {
      // The kernel could not read the mapped source: a read error, or the
      // file shrank meanwhile.
      if (errno == EFAULT) fail(TakenFile::kUnreadable, EIO);
      else fail(TakenFile::kWriteFailed, errno, ctx_.files.recipe);
      return false;
    }
    // The disk starts on this batch while the next is put together; the
    // sync at the end then has little left to wait for.
    ::sync_file_range(out.fd(), off_t(written), off_t(batchBytes), SYNC_FILE_RANGE_WRITE);
    written += batchBytes;
    heads.clear();
    pieces.clear();
    batchBytes = 0;
    return true;
  };

  std::string compacted;
  compacted.reserve(index_.size());
  std::vector<int64_t> ids;
  const double total = double(index_.size());
  uint64_t outPos = 0;
  const std::vector<uint32_t> sortedOffsets = EntryOffsets();
  for (uint32_t n = 0; n < sortedOffsets.size(); ++n) {
    const uint32_t off = sortedOffsets[n];
    if ((n + 1) % 256 == 0 && progress.LetEventsThrough()) return closing();
    progress.Update("Updating Records", "", double(off), total);
    const EntryView e = Entry(off);
    const char* bytes = reinterpret_cast<const char*>(index_.data()) + off;
    if (e.kind() < kKindDeleted && e.chapterKey() > kReservedKeyMax && order[n] >= 4) {
      const size_t record = order[n] - 4;
      const uint32_t length = recordLengths[record];
      if (!pieces.empty() && (pieces.size() >= 2 * kBatchRecords || batchBytes + length > kBatchBytes) &&
          !writeBatch())
        return r;
      const size_t h = heads.size();
      heads.append(headers, record * kRecordHeaderSize, kRecordHeaderSize);
      PutLE64(reinterpret_cast<uint8_t*>(&heads[h + kHdrWriteStamp]), uint64_t(ctx_.ids.Make()));
      pieces.push_back({nullptr, kRecordHeaderSize});
      pieces.push_back({mapped.at(uint64_t(e.fileOffset()) + kRecordHeaderSize), length - kRecordHeaderSize});
      batchBytes += length;
      const size_t at = compacted.size();
      compacted.append(bytes, e.length());
      PutLE64(reinterpret_cast<uint8_t*>(&compacted[at + kEntFileOffset]), outPos);
      outPos += length;
      if (e.kind() == kKindRecipe || e.kind() == kKindInfo) ids.push_back(e.recordId());
    } else if (e.kind() == kKindChapter && e.chapterKey() >= kChapterAll && e.chapterKey() <= kChapterPhotos &&
               e.fileOffset() == 0) {
      compacted.append(bytes, e.length());
    }
  }
  if (!pieces.empty() && !writeBatch()) return r;
  // A source changed in place meanwhile may have given other bytes than
  // the first pass saw.
  struct stat now;
  if (::fstat(in.fd, &now) != 0 || now.st_size != st.st_size || now.st_mtim.tv_sec != st.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
    return bad("changed while it was being read");
  if (!out.Sync()) return fail(TakenFile::kWriteFailed, out.lastError(), ctx_.files.recipe);
  out.Close();

  // The index goes after the file it points into is on disk.
  index_ = ByteImage(compacted);
  if (!WriteFileAtomic(ctx_.files.index, compacted)) return fail(TakenFile::kWriteFailed, errno, ctx_.files.index);
  BuildChapterList();
  BuildRecipeList();
  progress.Close();
  if (HasDuplicateIds(std::move(ids)) && RepairDuplicateRecordIds() < 0)
    return fail(TakenFile::kWriteFailed, lastError_, ctx_.files.recipe);
  return r;
}

int Collection::RepairDuplicateRecordIds() {
  if (!Exists(ctx_.files.recipe)) return 0;
  ProgressScope progress(ctx_);
  progress.Update("Building Record ID List", "", 0, 1);

  struct Item {
    int64_t id;
    uint64_t offset;
  };
  std::vector<Item> list;
  int count = 0;
  int failed = 0;
  {
    File f = File::Open(OpenMode::Update, ctx_.files.recipe);
    const uint64_t size = f.Size();
    FileWindow win(f.fd(), size);
    uint64_t off = 0;
    while (off + kRecordHeaderSize <= size && !progress.LetEventsThrough()) {
      const uint8_t* h = win.Get(off, kRecordHeaderSize);
      if (!h) break;
      const uint64_t length = GetLE32(h);
      // A length below the header cannot be stepped over: the walk ends.
      if (length < kRecordHeaderSize) break;
      uint8_t header[kRecordHeaderSize];
      std::memcpy(header, h, kRecordHeaderSize);
      const uint8_t kind = h[kHdrKind];
      if (HasRecordMagic(h) && (kind == kKindRecipe || kind == kKindInfo))
        list.push_back({int64_t(GetLE64(h + kHdrRecordId)), off});
      off += length;
    }

    // A list cut short by closing the program is not checked.
    if (progress.stopped()) list.clear();
    progress.Update("Sorting Record ID List", "", double(list.size()), double(list.size()));
    std::stable_sort(list.begin(), list.end(), [](const Item& a, const Item& b) { return a.id < b.id; });

    // Each value equal to the one before it is a duplicate; the records of
    // one value are renumbered in file order, the last keeps its ID. The
    // previous value starts at 0, so a recipe without an ID gets one.
    int64_t prev = 0;
    size_t groupStart = 0, renumbered = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      progress.Update("Checking for duplicate record ID's", "", double(i), double(list.size()));
      if (i == 0 || list[i].id != list[i - 1].id) {
        groupStart = i;
        renumbered = 0;
      }
      if (list[i].id == prev) {
        ++count;
        if (!WriteId(f, list[groupStart + renumbered].offset, ctx_.ids.Make())) {
          failed = f.lastError();
          break;
        }
        ++renumbered;
      }
      prev = list[i].id;
    }
    if (count > 0 && !failed && !f.Sync()) failed = f.lastError();
  }
  progress.Close();
  if (failed) {
    // The index is built from the file as it is, renumbered or not.
    lastError_ = failed;
    ReportWriteFailure(ctx_, ctx_.files.recipe, failed);
    BuildIndexFromRecipeFile();
    return -1;
  }
  if (count > 0) {
    ctx_.Log("ERROR: " + Plain(count) + " Duplicate RID's");
    if (!BuildIndexFromRecipeFile()) return -1;
  }
  return count;
}

void Collection::GiveRecordNewId(int64_t value) {
  if (!Exists(ctx_.files.recipe)) return;
  File f = File::Open(OpenMode::Update, ctx_.files.recipe);
  const uint64_t size = f.Size();
  uint64_t off = 0;
  while (off + kRecordHeaderSize <= size && !ctx_.Quitting()) {
    uint8_t h[kRecordHeaderSize];
    f.Seek(off);
    if (f.Read(h, kRecordHeaderSize) != int64_t(kRecordHeaderSize)) break;
    const uint64_t length = GetLE32(h);
    if (HasRecordMagic(h) && int64_t(GetLE64(h + kHdrRecordId)) == value) {
      if (!WriteId(f, off, ctx_.ids.Make()) || !f.Sync()) ReportWriteFailure(ctx_, ctx_.files.recipe, f.lastError());
      return;
    }
    if (length < kRecordHeaderSize) break;
    off += length;
  }
}

}  // namespace pantrela
