#include "database/master_index.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "database/record.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/status_log.h"
#include "foundation/text.h"

namespace pantrela {

void AppendIndexEntry(std::string& image, uint8_t flags, uint8_t kind, int64_t recordId, int64_t chapterKey,
                      int64_t fileOffset, std::string_view title) {
  title = title.substr(0, kTitleWriteMax);
  // The fixed part is put together first and appended in one piece: a
  // clean-up appends one entry for each of many thousand records.
  uint8_t fixed[kEntTitle];
  fixed[kEntLength] = uint8_t(kEntryFixed + title.size());
  fixed[kEntFlags] = flags;
  fixed[kEntKind] = kind;
  fixed[kEntReserved] = 0;
  PutLE64(fixed + kEntRecordId, uint64_t(recordId));
  PutLE64(fixed + kEntChapterKey, uint64_t(chapterKey));
  PutLE64(fixed + kEntFileOffset, uint64_t(fileOffset));
  image.append(reinterpret_cast<const char*>(fixed), sizeof fixed);
  image.append(title);
  image.push_back(0);
}

bool IndexImageIsWalkable(const ByteImage& image) {
  size_t off = 0;
  const size_t n = image.size();
  while (off < n) {
    size_t len = image.Get8(off);
    if (len < kEntryFixed || len > n - off) return false;
    off += len;
  }
  return true;
}

std::vector<uint32_t> IndexEntryOffsets(const ByteImage& image) {
  std::vector<uint32_t> out;
  size_t off = 0;
  while (off < image.size()) {
    size_t len = image.Get8(off);
    if (len < kEntryFixed) break;
    out.push_back(uint32_t(off));
    off += len;
  }
  return out;
}

namespace {

struct FoldTable {
  uint8_t t[256];
  constexpr FoldTable() : t() {
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(textops::UpperAsciiChar(char(i)));
  }
};
constexpr FoldTable kFold;

// The 8 hex digits of the key prefix, packed big-endian so that integer
// order equals the order of the digit texts.
uint64_t PrefixOf(int64_t chapterKey) {
  static const char* hex = "0123456789ABCDEF";
  uint32_t v = chapterKey <= kReservedKeyMax ? uint32_t(chapterKey) : 0xFFFFFFFFu;
  uint64_t packed = 0;
  for (int i = 7; i >= 0; --i) packed = (packed << 8) | uint8_t(hex[(v >> (i * 4)) & 15]);
  return packed;
}

}  // namespace

int CompareFolded(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = kFold.t[uint8_t(a[i])], y = kFold.t[uint8_t(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SortsBefore(int64_t keyA, std::string_view titleA, int64_t keyB, std::string_view titleB) {
  const uint64_t a = PrefixOf(keyA), b = PrefixOf(keyB);
  return a != b ? a < b : CompareFolded(titleA, titleB) < 0;
}

std::string SortKeyOf(const EntryView& e) {
  uint64_t p = PrefixOf(e.chapterKey());
  std::string key;
  for (int i = 7; i >= 0; --i) key.push_back(char((p >> (i * 8)) & 0xFF));
  key.append(e.title());
  return key;
}

namespace {

// One entry to sort: its prefix as the number its digits spell (same order
// as the digit texts), then its folded title: the first 16 bytes as two
// big-endian numbers, zeros after a shorter title, and the rest at `tail`.
// Most comparisons end at the numbers. Equal keys go by position.
struct SortItem {
  uint32_t prefix, position;
  uint64_t head[2];
  const char* tail;
  uint32_t length;
};

bool ItemBefore(const SortItem& a, const SortItem& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
  if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
  // The first MIN(16, shorter length) bytes are equal.
  const uint32_t common = std::min(a.length, b.length);
  if (common > 16)
    if (const int c = std::memcmp(a.tail, b.tail, common - 16)) return c < 0;
  if (a.length != b.length) return a.length < b.length;
  return a.position < b.position;
}

// The items of the whole entries in `entries`, numbered from `first`; the
// folded title bytes beyond the first 16 go to `folded`, which the items
// point into.
void BuildItems(std::string_view entries, uint32_t first, std::vector<SortItem>& items, std::string& folded) {
  // Room for every title byte, so that the pointers stay valid.
  folded.reserve(folded.size() + entries.size());
  for (size_t off = 0; off + kEntryFixed <= entries.size();) {
    const size_t len = uint8_t(entries[off]);
    if (len < kEntryFixed || len > entries.size() - off) break;
    const std::string_view title = entries.substr(off + kEntTitle, len - kEntryFixed);
    const int64_t key = int64_t(GetLE64(reinterpret_cast<const uint8_t*>(entries.data() + off + kEntChapterKey)));
    SortItem it{key <= kReservedKeyMax ? uint32_t(key) : 0xFFFFFFFFu, first++, {0, 0},
                folded.data() + folded.size(), uint32_t(title.size())};
    for (size_t i = 0; i < 16; ++i)
      it.head[i / 8] = (it.head[i / 8] << 8) | (i < title.size() ? kFold.t[uint8_t(title[i])] : 0);
    if (title.size() > 16)
      for (char c : title.substr(16)) folded.push_back(char(kFold.t[uint8_t(c)]));
    items.push_back(it);
    off += len;
  }
}

std::vector<SortItem> Merged(const std::vector<SortItem>& a, const std::vector<SortItem>& b) {
  std::vector<SortItem> out(a.size() + b.size());
  std::merge(a.begin(), a.end(), b.begin(), b.end(), out.begin(), ItemBefore);
  return out;
}

std::vector<uint32_t> Positions(const std::vector<SortItem>& items) {
  std::vector<uint32_t> out;
  out.reserve(items.size());
  for (const SortItem& it : items) out.push_back(it.position);
  return out;
}

}  // namespace

std::vector<uint32_t> SortedEntryOrder(const ByteImage& image) {
  std::vector<SortItem> items;
  std::string folded;
  items.reserve(image.size() / 40);
  BuildItems(image.view(), 0, items, folded);
  // A large index is sorted in two halves at once, on two cores, and then
  // merged: no two items are equal (ties go by position), so the order is
  // the one a single sort gives.
  constexpr size_t kTwoHalvesFrom = 16384;
  bool sorted = false;
  if (items.size() >= kTwoHalvesFrom) {
    const auto middle = items.begin() + std::ptrdiff_t(items.size() / 2);
    try {
      std::thread firstHalf([&] { std::sort(items.begin(), middle, ItemBefore); });
      std::sort(middle, items.end(), ItemBefore);
      firstHalf.join();
      std::inplace_merge(items.begin(), middle, items.end(), ItemBefore);
      sorted = true;
    } catch (const std::system_error&) {
    }
  }
  if (!sorted) std::sort(items.begin(), items.end(), ItemBefore);
  return Positions(items);
}

// Entries waiting to be sorted, as image bytes, numbered from `first`.
struct EntrySorter::Run {
  std::string entries;
  uint32_t first = 0, count = 0;
};

// Sorted entries of one or more runs (`runs` of them), and the folded
// title bytes they point into, each text where it was first put.
struct EntrySorter::Block {
  std::vector<SortItem> items;
  std::vector<std::unique_ptr<std::string>> folded;
  size_t runs = 1;
};

EntrySorter::EntrySorter() = default;

EntrySorter::~EntrySorter() {
  if (!helper_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  helper_.join();
}

void EntrySorter::AddEntries(std::string_view entries) {
  for (size_t off = 0; off + kEntryFixed <= entries.size();) {
    const size_t len = uint8_t(entries[off]);
    if (len < kEntryFixed || len > entries.size() - off) break;
    if (!filling_) {
      filling_ = std::make_unique<Run>();
      filling_->first = added_;
    }
    filling_->entries.append(entries.data() + off, len);
    ++added_;
    if (++filling_->count == kRunEntries) Hand(true);
    off += len;
  }
}

// The run being filled goes to be sorted: to the second thread when
// `helped` (which starts it with the first run), else to the queue.
void EntrySorter::Hand(bool helped) {
  if (!filling_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(filling_));
  }
  if (helped && !helper_.joinable() && !noHelper_) {
    try {
      helper_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
          wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
          if (queue_.empty()) return;
          std::unique_ptr<Run> run = std::move(queue_.front());
          queue_.pop_front();
          lock.unlock();
          Sort(*run);
          lock.lock();
        }
      });
    } catch (const std::system_error&) {
      noHelper_ = true;
    }
  }
  wake_.notify_one();
}

// Sorts a run and adds it to the blocks, merging the last two while they
// hold as many runs each. Runs come here in the order they were added.
void EntrySorter::Sort(Run& run) {
  Block block;
  block.folded.push_back(std::make_unique<std::string>());
  block.items.reserve(run.count);
  BuildItems(run.entries, run.first, block.items, *block.folded.back());
  std::sort(block.items.begin(), block.items.end(), ItemBefore);
  blocks_.push_back(std::move(block));
  while (blocks_.size() >= 2 && blocks_[blocks_.size() - 2].runs == blocks_.back().runs) Collapse();
}

// Merges the last two blocks into one.
void EntrySorter::Collapse() {
  Block last = std::move(blocks_.back());
  blocks_.pop_back();
  Block& before = blocks_.back();
  before.items = Merged(before.items, last.items);
  for (auto& f : last.folded) before.folded.push_back(std::move(f));
  before.runs += last.runs;
}

std::vector<uint32_t> EntrySorter::Finish() {
  Hand(false);
  if (helper_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    helper_.join();
  }
  // Without a second thread the runs are sorted here.
  for (; !queue_.empty(); queue_.pop_front()) Sort(*queue_.front());
  while (blocks_.size() >= 2) Collapse();
  return blocks_.empty() ? std::vector<uint32_t>() : Positions(blocks_.back().items);
}

std::vector<uint32_t> SortedEntryOffsets(const ByteImage& image) {
  std::vector<uint32_t> out = IndexEntryOffsets(image);
  const std::vector<uint32_t> offsets = out;
  const std::vector<uint32_t> order = SortedEntryOrder(image);
  for (size_t i = 0; i < order.size(); ++i) out[i] = offsets[order[i]];
  return out;
}

std::string SortedIndexImage(const ByteImage& image) {
  std::string out;
  out.reserve(image.size());
  const char* base = reinterpret_cast<const char*>(image.data());
  for (uint32_t off : SortedEntryOffsets(image)) out.append(base + off, image.Get8(off));
  return out;
}

RawRecordResult LoadRawRecord(File& file, uint64_t fileSize, uint64_t offset, std::string& buffer,
                              const StatusLog& log) {
  if (offset + kRecordHeaderSize > fileSize || offset > fileSize) {
    log.Log("Load Record: End of File Reached");
    return kRawEndOfFile;
  }
  uint8_t header[kRecordHeaderSize];
  file.Seek(offset);
  if (file.Read(header, kRecordHeaderSize) != int64_t(kRecordHeaderSize)) {
    log.Log("Load Record: End of File Reached");
    return kRawEndOfFile;
  }
  buffer.assign(reinterpret_cast<const char*>(header), kRecordHeaderSize);
  if (!HasRecordMagic(header)) return kRawNotRecord;
  uint64_t length = GetLE32(header);
  if (offset + length > fileSize) {
    log.Log("Load Record: End of File Before Finishing Record (" + Thousands(int64_t(offset)) + " - " +
            Thousands(int64_t(length)) + " - " + Thousands(int64_t(fileSize)) + ")");
    return kRawEndOfFile;
  }
  if (length <= kRecordHeaderSize) {
    log.Log("Load Record: Record Size Too Small (" + Spaced(int64_t(length)) + ")");
    return kRawNotRecord;
  }
  if (header[kHdrKind] == kKindDeleted) return kRawDeleted;
  buffer.resize(length);
  file.Read(buffer.data() + kRecordHeaderSize, int64_t(length - kRecordHeaderSize));
  return kRawLoaded;
}

FileWindow::FileWindow(int fd, uint64_t fileSize, size_t windowSize)
    : fd_(fd), size_(fileSize), windowSize_(windowSize) {}

const uint8_t* FileWindow::Get(uint64_t offset, size_t count) {
  if (offset > size_ || count > size_ - offset) return nullptr;
  if (Holds(offset, count)) return buf_.data() + (offset - start_);
  size_t want = std::max(windowSize_, count);
  want = size_t(std::min<uint64_t>(want, size_ - offset));
  if (buf_.size() < want) buf_.resize(want);
  size_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd_, buf_.data() + got, want - got, off_t(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    if (n <= 0) break;
    got += size_t(n);
  }
  start_ = offset;
  have_ = got;
  if (got < count) return nullptr;
  return buf_.data();
}

uint64_t FileWindow::FindMagic(uint64_t from) {
  static const char magic[4] = {'Q', 'X', 'R', 'S'};
  while (from + 4 <= size_) {
    size_t span = size_t(std::min<uint64_t>(windowSize_, size_ - from));
    const uint8_t* p = Get(from, span);
    if (!p) return size_;
    const void* hit = ::memmem(p, span, magic, 4);
    if (hit) return from + uint64_t(static_cast<const uint8_t*>(hit) - p);
    if (span < 4 || from + span >= size_) break;
    from += span - 3;
  }
  return size_;
}

}  // namespace pantrela
