// Clean-up ("Updating Records"): compaction of the recipe file into index
// order and repair of record IDs that occur twice.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "database/collection.h"
#include "database/journal.h"
#include "foundation/file.h"
#include "foundation/mapped_file.h"
#include "foundation/numtext.h"
#include "foundation/progress.h"

namespace pantrela {

namespace {

bool ReadAt(File& f, char* target, size_t count, uint64_t at) {
  size_t got = 0;
  while (got < count) {
    ssize_t n = ::pread(f.fd(), target + got, count - got, off_t(at + got));
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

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

// A second thread that waits under `mutex` for work its owner hands it.
// When it cannot be started, running() is false and the owner does the
// work itself.
struct HelperThread {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;

  template <class Work>
  void Start(Work work) {
    try {
      thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
    }
  }
  bool running() const { return thread.joinable(); }
  // Ends the thread after the work in hand; `drop` runs under the lock
  // first, to give up what was not begun.
  template <class Drop>
  void Stop(Drop drop) {
    if (!running()) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
      drop();
    }
    wake.notify_one();
    thread.join();
  }
};

// Starts the disk on each written range from a second thread, so the
// thread that copies does not also do the file system's share of the
// writing; the sync at the end then has little left to wait for. Ranges
// not started when it stops are left to that sync.
class Flusher {
 public:
  explicit Flusher(int fd) : fd_(fd) {
    helper_.Start([this] { Run(); });
  }
  ~Flusher() { Stop(); }
  Flusher(const Flusher&) = delete;
  Flusher& operator=(const Flusher&) = delete;

  void Written(uint64_t at, uint64_t count) {
    if (!helper_.running()) {
      ::sync_file_range(fd_, off_t(at), off_t(count), SYNC_FILE_RANGE_WRITE);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(helper_.mutex);
      ranges_.push_back({at, count});
    }
    helper_.wake.notify_one();
  }
  void Stop() {
    helper_.Stop([] {});
  }

 private:
  void Run() {
    std::vector<std::pair<uint64_t, uint64_t>> taken;
    std::unique_lock<std::mutex> lock(helper_.mutex);
    for (;;) {
      helper_.wake.wait(lock, [this] { return helper_.stop || !ranges_.empty(); });
      if (helper_.stop) return;
      taken.swap(ranges_);
      lock.unlock();
      for (const auto& [at, count] : taken) ::sync_file_range(fd_, off_t(at), off_t(count), SYNC_FILE_RANGE_WRITE);
      taken.clear();
      lock.lock();
    }
  }

  int fd_;
  std::vector<std::pair<uint64_t, uint64_t>> ranges_;
  HelperThread helper_;
};

// Fills a mapping in on a second thread, a stretch at a time from its
// start, so that the reads which follow find it there. It stops early when
// the system cannot do it, and when the object goes, which waits for the
// stretch in hand only (a source found bad at its start is not read whole
// first). Declared after the mapping: the thread ends before it goes.
class FillingIn {
 public:
  explicit FillingIn(const MappedFile& file) {
    try {
      thread_ = std::thread([this, &file] { Run(file); });
    } catch (const std::system_error&) {
      // The reads then map the file in as they go.
    }
  }
  ~FillingIn() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  FillingIn(const FillingIn&) = delete;
  FillingIn& operator=(const FillingIn&) = delete;

 private:
  void Run(const MappedFile& file) {
    constexpr uint64_t kStretch = 16u << 20;
    for (uint64_t at = 0; at < file.size(); at += kStretch)
      if (!file.Populate(at, std::min(kStretch, file.size() - at)) || stop_) return;
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs `work` on a second thread, or right here when none can be started;
// the end of the object waits for it.
class InBackground {
 public:
  template <class Work>
  explicit InBackground(Work work) {
    try {
      thread_ = std::thread(work);
    } catch (const std::system_error&) {
      work();
    }
  }
  ~InBackground() {
    if (thread_.joinable()) thread_.join();
  }
  InBackground(const InBackground&) = delete;
  InBackground& operator=(const InBackground&) = delete;

 private:
  std::thread thread_;
};

// A batch of records for WritePiecesAt: header, body, header, body..., the
// headers in `heads`.
struct Batch {
  std::string heads;
  std::vector<iovec> pieces;
  uint64_t at = 0, bytes = 0;
};

// Writes the batches handed to it in order on a second thread, so the
// thread that hands them over goes on reading and checking the source
// meanwhile. Each written batch goes to the flusher.
class BatchWriter {
 public:
  BatchWriter(int fd, Flusher& flusher) : fd_(fd), flusher_(flusher) {
    helper_.Start([this] { Run(); });
  }
  ~BatchWriter() { Stop(); }
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // False once a write failed; error() then gives its errno. The batches
  // are numbered from 1 in the order they are handed over.
  bool Put(Batch&& batch) {
    std::unique_lock<std::mutex> lock(helper_.mutex);
    if (error_) return false;
    ++put_;
    if (!helper_.running()) {
      lock.unlock();
      const bool ok = Write(batch);
      const int error = ok ? 0 : errno ? errno : EIO;
      lock.lock();
      error_ = error;
      done_ = put_;
      return ok;
    }
    queue_.push_back(std::move(batch));
    helper_.wake.notify_one();
    return true;
  }
  // The number of the last batch handed over.
  uint64_t last() {
    std::lock_guard<std::mutex> lock(helper_.mutex);
    return put_;
  }
  // Waits until the batches up to number `n` are written (the memory they
  // point into may then change); false when one failed.
  bool WaitFor(uint64_t n) {
    std::unique_lock<std::mutex> lock(helper_.mutex);
    written_.wait(lock, [this, n] { return done_ >= n || error_ || !helper_.running(); });
    return !error_;
  }
  bool Wait() { return WaitFor(last()); }
  int error() {
    std::lock_guard<std::mutex> lock(helper_.mutex);
    return error_;
  }
  // Ends the thread after the batch it is writing; the others are dropped.
  void Stop() {
    helper_.Stop([this] { queue_.clear(); });
  }

 private:
  bool Write(Batch& b) {
    for (size_t i = 0; i < b.pieces.size(); i += 2) b.pieces[i].iov_base = &b.heads[i / 2 * kRecordHeaderSize];
    if (!WritePiecesAt(fd_, b.pieces, b.at)) return false;
    flusher_.Written(b.at, b.bytes);
    return true;
  }
  void Run() {
    std::unique_lock<std::mutex> lock(helper_.mutex);
    for (;;) {
      helper_.wake.wait(lock, [this] { return helper_.stop || !queue_.empty(); });
      if (helper_.stop) return;
      Batch b = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      const bool ok = Write(b);
      const int error = ok ? 0 : errno ? errno : EIO;
      lock.lock();
      ++done_;
      if (!ok && !error_) {
        error_ = error;
        queue_.clear();
      }
      written_.notify_all();
    }
  }

  int fd_;
  Flusher& flusher_;
  std::condition_variable written_;
  std::deque<Batch> queue_;
  uint64_t put_ = 0, done_ = 0;
  int error_ = 0;
  HelperThread helper_;
};

// True for a record the clean-up writes: live, in a chapter of the user's.
bool Kept(uint8_t kind, int64_t chapterKey) { return kind < kKindDeleted && chapterKey > kReservedKeyMax; }

// True when the duplicate repair would find work in these record IDs: a
// value equal to the one before it, the first compared with 0.
bool HasDuplicateIds(std::vector<int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == (i ? ids[i - 1] : 0)) return true;
  return false;
}

// What the check pass takes from one record of the mapped source. Plain
// data, as the scan that fills it may be left at any read of the mapping.
struct ScannedRecord {
  uint64_t at;
  uint8_t header[kRecordHeaderSize];
  uint8_t flags;
  uint8_t titleLength;
  char title[kTitleWriteMax];
};
static_assert(kTitleWriteMax <= 255, "a title length fits a byte");

// The mapped source's bytes, for the walk over a record's fields.
struct MappedBytes {
  const uint8_t* base;
  uint64_t size;
  const uint8_t* Get(uint64_t offset, size_t count) const {
    return offset <= size && count <= size - offset ? base + offset : nullptr;
  }
};

// Scans the records of the mapped source from `at` on: each that is not
// deleted goes to `out`, with its header, title and flags. Ends after
// `visits` records, at the end of the file, or at a record that is not
// whole (`why` then says what is wrong with the one at `at`). Run through
// MappedFile::Read: it holds nothing that needs destroying.
struct RecordScan {
  MappedBytes file;
  uint64_t at;
  ScannedRecord* out;
  size_t room, visits;
  size_t scanned = 0;
  const char* why = nullptr;

  void operator()() {
    for (size_t visited = 0; visited < visits && at < file.size && scanned < room; ++visited) {
      const uint8_t* h = file.Get(at, kRecordHeaderSize);
      if (!h || !HasRecordMagic(h)) {
        why = at == 0 ? "is not a recipe file" : "is damaged";
        return;
      }
      const uint64_t length = GetLE32(h);
      if (length < kMinRecordSize) {
        why = "is damaged";
        return;
      }
      if (length > file.size - at) {
        why = "is cut short";
        return;
      }
      if (h[kHdrKind] != kKindDeleted) {
        ScannedRecord& s = out[scanned++];
        s.at = at;
        std::memcpy(s.header, h, kRecordHeaderSize);
        s.flags = 0;
        s.titleLength = 0;
        RecordFieldCursor field(file, at + kRecordHeaderSize, at + length);
        while (field.Next()) {
          if (field.type() == kFieldTitle) {
            const std::string_view title = field.data().substr(0, kTitleWriteMax);
            std::memcpy(s.title, title.data(), title.size());
            s.titleLength = uint8_t(title.size());
          } else if (field.type() == kFieldPhoto) {
            s.flags |= kFlagPhoto;
          }
        }
      }
      at += length;
    }
  }
};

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
  MappedFile mapped(in.fd, size);
  if (!mapped.valid()) return fail(TakenFile::kNotMappable, errno);
  // The records are checked and written straight from the mapping, filled
  // in on the second core while this one checks the file.
  FillingIn fillingIn(mapped);
  // True when another program cut the source short since it was opened:
  // the mapping then reads as zeros to the end of the last page, and faults
  // beyond it.
  auto shrank = [&] {
    struct stat now;
    return ::fstat(in.fd, &now) == 0 && uint64_t(now.st_size) < size;
  };
  auto changed = [&] { return bad("changed while it was being read"); };
  // A read of the mapping the system stopped, here or in a write from it.
  auto unreadable = [&] { return shrank() ? changed() : fail(TakenFile::kUnreadable, EIO); };

  // The staged recipe file, and the batches written to it: each write hands
  // the kernel a batch of records, their headers with a new write stamp put
  // in, their bodies straight from the mapped source.
  DeleteFile(ctx_.files.recipe);
  File out = File::Open(OpenMode::Write, ctx_.files.recipe);
  if (!out.valid()) return fail(TakenFile::kWriteFailed, out.lastError(), ctx_.files.recipe);
  Flusher flusher(out.fd());
  // Declared after the mapping its batches point into: on every path the
  // writer stops before it goes.
  BatchWriter writer(out.fd(), flusher);
  constexpr size_t kBatchRecords = 512, kBatchBytes = 8u << 20;
  Batch batch;
  uint64_t written = 0;
  auto writeFailed = [&] {
    const int error = writer.error();
    // The kernel could not read the mapped source.
    if (error == EFAULT) unreadable();
    else fail(TakenFile::kWriteFailed, error, ctx_.files.recipe);
    return false;
  };
  // Hands the batch to the writer.
  auto writeBatch = [&]() -> bool {
    if (batch.pieces.empty()) return true;
    batch.at = written;
    written += batch.bytes;
    const bool put = writer.Put(std::move(batch));
    batch = Batch();
    return put || writeFailed();
  };
  // Hands the batch over and waits until all are written.
  auto settle = [&]() -> bool { return writeBatch() && (writer.Wait() || writeFailed()); };
  // Adds a record to the batch, its header (`header`) stamped anew, its
  // body from the mapping; a full batch is handed over first.
  auto addRecord = [&](const char* header, uint64_t at, uint32_t length) -> bool {
    if (!batch.pieces.empty() &&
        (batch.pieces.size() >= 2 * kBatchRecords || batch.bytes + length > kBatchBytes) && !writeBatch())
      return false;
    if (batch.heads.empty()) batch.heads.reserve(kBatchRecords * kRecordHeaderSize);
    const size_t h = batch.heads.size();
    batch.heads.append(header, kRecordHeaderSize);
    PutLE64(reinterpret_cast<uint8_t*>(&batch.heads[h + kHdrWriteStamp]), uint64_t(ctx_.ids.Make()));
    batch.pieces.push_back({nullptr, kRecordHeaderSize});
    batch.pieces.push_back({mapped.at(at + kRecordHeaderSize), length - kRecordHeaderSize});
    batch.bytes += length;
    return true;
  };

  // The index as a build from the file makes it, read in the same pass that
  // checks the file is whole: records from offset 0 to its end, none cut
  // short. The lengths of the indexed records go beside it.
  std::string image;
  image.reserve(8000);
  for (int i = 0; i < 4; ++i)
    AppendIndexEntry(image, 0, kKindChapter, ctx_.ids.Make(), i + 1, 0, kReservedChapterNames[i]);
  std::vector<uint32_t> recordLengths;
  std::string headers;
  // A backup of a collection cleaned up before holds its records in index
  // order already: the sort is then left out, and the records are written
  // in this same pass. `streamed` lists the records written so far, until
  // one is found out of order.
  bool sorted = true;
  int64_t lastKey = 4;
  std::string lastTitle = kReservedChapterNames[3];
  std::vector<uint32_t> streamed;
  // Once the records are found out of order, the entries go to the sorter
  // as the scan goes on, which sorts them meanwhile on the second core.
  EntrySorter sorter;
  size_t sorterHas = 0;
  {
    constexpr size_t kScanVisits = 256;
    std::vector<ScannedRecord> scanned(kScanVisits);
    std::string title;
    bool roomMade = false;
    for (uint64_t p = 0; p < size;) {
      if (progress.LetEventsThrough()) return closing();
      RecordScan scan{{mapped.data(), size}, p, scanned.data(), scanned.size(), kScanVisits};
      if (!mapped.Read(scan)) return unreadable();
      progress.Update("Building Recipe Index", "", double(p), double(size));
      for (size_t i = 0; i < scan.scanned; ++i) {
        const ScannedRecord& s = scanned[i];
        const uint8_t* h = s.header;
        const uint32_t length = GetLE32(h);
        const uint8_t kind = h[kHdrKind];
        const int64_t id = int64_t(GetLE64(h + kHdrRecordId)), key = int64_t(GetLE64(h + kHdrChapterKey));
        title.assign(s.title, s.titleLength);
        const uint32_t record = uint32_t(recordLengths.size());
        recordLengths.push_back(length);
        headers.append(reinterpret_cast<const char*>(h), kRecordHeaderSize);
        AppendIndexEntry(image, s.flags, kind, id, key, int64_t(s.at), title);
        if (sorted) {
          sorted = !SortsBefore(key, title, lastKey, lastTitle);
          lastKey = key;
          lastTitle.swap(title);
          if (sorted && Kept(kind, key)) {
            if (!addRecord(reinterpret_cast<const char*>(h), s.at, length)) return r;
            streamed.push_back(record);
          }
        }
      }
      if (!sorted) {
        sorter.AddEntries(std::string_view(image).substr(sorterHas));
        sorterHas = image.size();
      }
      if (scan.why) return shrank() ? changed() : bad(scan.why);
      p = scan.at;
      // Once a sixteenth of the file is read, the lists get room for the
      // whole file at the same rate, with some to spare: grown by doubling
      // they would be copied each time into memory the system first clears.
      if (!roomMade && p >= size / 16 && p < size) {
        roomMade = true;
        const double scale = 1.25 * double(size) / double(p);
        try {
          recordLengths.reserve(size_t(double(recordLengths.size()) * scale));
          headers.reserve(size_t(double(headers.size()) * scale));
          image.reserve(size_t(double(image.size()) * scale));
        } catch (const std::exception&) {
          // The lists grow as they go.
        }
      }
    }
    // The records streamed so far go to the writer, which writes them while
    // the index is sorted.
    if (!writeBatch()) return r;
  }
  // `order` gives each sorted entry's position in the image as built: the
  // four reserved chapters, then one entry for each record listed above;
  // `at` where each of those entries begins in it.
  ByteImage built(image);
  std::vector<uint32_t> order;
  if (sorted) {
    order.resize(4 + recordLengths.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  } else {
    order = sorter.Finish();
  }
  const std::vector<uint32_t> at = IndexEntryOffsets(built);
  // The loops below read entries in sorted order, spread over the whole
  // image: those this many steps ahead are fetched meanwhile.
  constexpr size_t kAhead = 16;

  // The live records in index order, one after the other, handed to the
  // writer as soon as the order is known: the index image and its lists
  // are built while they are written. Those written already while the
  // source was read stay where they are as long as they begin the sorted
  // order; from the first record that differs, the rest are written
  // (again) from the mapped source.
  {
    const double total = double(order.size());
    uint64_t outPos = 0;
    size_t inPlace = 0;
    bool keeping = true;
    for (uint32_t n = 0; n < order.size(); ++n) {
      if ((n + 1) % 256 == 0 && progress.LetEventsThrough()) return closing();
      progress.Update("Updating Records", "", double(n), total);
      if (n + kAhead < order.size()) {
        const uint32_t ahead = order[n + kAhead];
        __builtin_prefetch(built.data() + at[ahead]);
        if (ahead >= 4) __builtin_prefetch(&headers[(ahead - 4) * kRecordHeaderSize]);
      }
      const EntryView e{&built, at[order[n]]};
      if (!Kept(e.kind(), e.chapterKey()) || order[n] < 4) continue;
      const size_t record = order[n] - 4;
      const uint32_t length = recordLengths[record];
      if (keeping && inPlace < streamed.size() && streamed[inPlace] == record) {
        ++inPlace;
      } else {
        if (keeping) {
          keeping = false;
          written = outPos;
        }
        if (!addRecord(&headers[record * kRecordHeaderSize], uint64_t(e.fileOffset()), length)) return r;
      }
      outPos += length;
    }
    if (!writeBatch()) return r;
  }

  // Sorted, with the lists built on it as a build from the file leaves
  // them: the clean-up copies the entries with the flags the lists set.
  if (sorted) {
    index_ = std::move(built);
  } else {
    index_ = ByteImage(image.size());
    uint8_t* to = index_.data();
    for (size_t n = 0; n < order.size(); ++n) {
      if (n + kAhead < order.size()) __builtin_prefetch(built.data() + at[order[n + kAhead]]);
      const uint32_t position = order[n];
      const size_t length = built.Get8(at[position]);
      std::memcpy(to, built.data() + at[position], length);
      to += length;
    }
    index_.bytes().resize(size_t(to - index_.data()));
  }
  BuildChapterList();
  BuildRecipeList();

  // The index of the records as written: the entries copied with their new
  // offsets, the reserved chapters without records kept as they are.
  std::string compacted;
  compacted.reserve(index_.size());
  std::vector<int64_t> ids;
  uint64_t outPos = 0;
  const std::vector<uint32_t> sortedOffsets = EntryOffsets();
  for (uint32_t n = 0; n < sortedOffsets.size(); ++n) {
    const uint32_t off = sortedOffsets[n];
    const EntryView e = Entry(off);
    const char* bytes = reinterpret_cast<const char*>(index_.data()) + off;
    if (Kept(e.kind(), e.chapterKey()) && order[n] >= 4) {
      const size_t place = compacted.size();
      compacted.append(bytes, e.length());
      PutLE64(reinterpret_cast<uint8_t*>(&compacted[place + kEntFileOffset]), outPos);
      outPos += recordLengths[order[n] - 4];
      if (e.kind() == kKindRecipe || e.kind() == kKindInfo) ids.push_back(e.recordId());
    } else if (e.kind() == kKindChapter && e.chapterKey() >= kChapterAll && e.chapterKey() <= kChapterPhotos &&
               e.fileOffset() == 0) {
      compacted.append(bytes, e.length());
    }
  }
  // The index file is written now, while the records still are, and takes
  // its name once they are on disk.
  PendingFile indexFile;
  if (!indexFile.Write(ctx_.files.index, compacted)) return fail(TakenFile::kWriteFailed, errno, ctx_.files.index);
  // The collection in memory takes the new index, and its record IDs are
  // checked, while the writer finishes.
  index_ = ByteImage(compacted);
  BuildChapterList();
  BuildRecipeList();
  const bool duplicates = HasDuplicateIds(std::move(ids));
  if (!settle()) return r;
  writer.Stop();
  // Nothing reads the mapping any more. Taking a large one down takes a
  // while: it goes on a second thread while the file is synced and the
  // index saved.
  fillingIn.Stop();
  const InBackground unmapping([&mapped] { mapped.Unmap(); });
  // A source changed in place meanwhile may have given other bytes than
  // the first pass saw.
  struct stat now;
  if (::fstat(in.fd, &now) != 0 || now.st_size != st.st_size || now.st_mtim.tv_sec != st.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
    return changed();
  flusher.Stop();
  if (!out.Sync()) return fail(TakenFile::kWriteFailed, out.lastError(), ctx_.files.recipe);
  out.Close();

  // The index goes in place after the file it points into is on disk.
  if (!indexFile.Commit()) return fail(TakenFile::kWriteFailed, errno, ctx_.files.index);
  progress.Close();
  if (duplicates && RepairDuplicateRecordIds() < 0)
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
