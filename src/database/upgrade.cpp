/*
 * Converts the old recipe file into the current one with two walks over the same bytes.
 * OldChapterNumbers collects the chapter records' old numbers, which UpgradeRecipeFile pairs with
 * fresh keys. WalkOldRecipeFile then hands each readable record to a callback that builds a new
 * record with fresh IDs and its chapter's new key, buffers the bytes and writes them to a
 * temporary file. Both walks read through OldFileBytes and report to OldWalkStep, so they run
 * alike over a file window or memory, and the step shows progress or stops the walk.
 */
#include "database/upgrade.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "database/collection.h"
#include "database/photo_store.h"
#include "database/record.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/progress.h"

namespace pantrela {

namespace {

constexpr size_t kOldTitleMax = 255;

struct OldHeader {
  uint64_t length;
  bool magic;
  uint8_t kind;
  uint64_t t, i, d, p;
  uint16_t chapter;
  uint8_t servings;
  // A header is sound only when its length equals the 40 header bytes plus the four field lengths:
  // T, I, D and P of 5, 100, 200 and 0 need a length of 345.
  bool LengthAddsUp() const { return length == kOldHeaderSize + t + i + d + p; }
};

OldHeader ReadOldHeader(const uint8_t* h) {
  OldHeader o;
  o.length = GetLE32(h);
  o.magic = HasRecordMagic(h);
  o.kind = h[8];
  o.t = h[9];
  o.i = GetLE32(h + 10);
  o.d = GetLE32(h + 14);
  o.p = GetLE32(h + 18);
  o.chapter = GetLE16(h + 30);
  o.servings = h[32];
  return o;
}

// Takes at most max of the n bytes at p; callers still step by the full n, so cutting one field
// does not shift the next.
std::string Text(const uint8_t* p, uint64_t n, size_t max) {
  return std::string(reinterpret_cast<const char*>(p), size_t(std::min<uint64_t>(n, max)));
}

}  // namespace

std::vector<uint16_t> OldChapterNumbers(const OldFileBytes& bytes, uint64_t size, const OldWalkStep& step) {
  std::vector<uint16_t> out;
  uint64_t p = 0;
  while (p < size) {
    if (step && step(p, size)) break;
    if (size - p < kOldHeaderSize) break;
    const uint8_t* h = bytes(p, kOldHeaderSize);
    if (!h) break;
    const OldHeader o = ReadOldHeader(h);
    // Every branch moves p forward, by 16000, 40, one byte or a whole length of at least 40, so
    // the walk always ends.
    if (!o.magic) p += kOldResyncSpan;
    else if (o.kind == 255) p += kOldHeaderSize;
    else if (!o.LengthAddsUp()) p += 1;
    else {
      // Each chapter record adds its number, duplicates included.
      if (o.kind == kKindChapter) out.push_back(o.chapter);
      p += o.length;
    }
  }
  return out;
}

void WalkOldRecipeFile(const OldFileBytes& bytes, uint64_t size, const std::function<void(OldRecipeRecord&&)>& fn,
                       const OldWalkStep& step) {
  static const char kMagic[4] = {'Q', 'X', 'R', 'S'};
  uint64_t p = 0;
  while (p < size) {
    if (step && step(p, size)) break;
    if (size - p < kOldHeaderSize) break;
    const uint8_t* h = bytes(p, kOldHeaderSize);
    if (!h) break;
    const OldHeader o = ReadOldHeader(h);
    if (!o.magic) {
      // The record that owns the next magic starts four bytes before it.
      const size_t span = size_t(std::min<uint64_t>(kOldResyncSpan, size - p));
      const uint8_t* s = bytes(p, span);
      // A magic in the first four bytes of the file has no record before it.
      size_t from = p < 4 ? 4 - size_t(p) : 0;
      // memmem searches the next 16000 bytes, or what is left of the file; with no magic there the
      // walk steps over the whole span.
      const void* hit = s && from < span ? ::memmem(s + from, span - from, kMagic, 4) : nullptr;
      if (!hit) {
        p += kOldResyncSpan;
        continue;
      }
      // The owner of a magic in this header's first four bytes starts up to
      // four bytes back; its header is read next and moves on by at least
      // 36 bytes, so the walk always gets further.
      p = p + uint64_t(static_cast<const uint8_t*>(hit) - s) - 4;
      continue;
    }
    // Unlike the chapter pass, a length that does not add up skips a whole header here rather than
    // one byte.
    if (o.kind == 255 || !o.LengthAddsUp()) {
      p += kOldHeaderSize;
      continue;
    }
    if (o.kind > kKindChapter) {
      p += o.length;
      continue;
    }
    // A record cut off by the end of the file: nothing more can be read.
    if (o.length > size - p) break;
    const uint8_t* body = bytes(p + kOldHeaderSize, size_t(o.length - kOldHeaderSize));
    // The body follows the 40-byte header; a null result is accepted only for an empty body.
    if (!body && o.length > kOldHeaderSize) break;
    OldRecipeRecord r;
    r.kind = o.kind;
    r.chapter = o.chapter;
    r.servings = o.servings;
    // Fields lie back to back as title, ingredients, directions, photo; the title and both long
    // texts are cut, the photo never is.
    r.title = Text(body, o.t, kOldTitleMax);
    r.ingredients = Text(body + o.t, o.i, kLongTextMax);
    r.directions = Text(body + o.t + o.i, o.d, kLongTextMax);
    r.photo = Text(body + o.t + o.i + o.d, o.p, size_t(o.p));
    fn(std::move(r));
    p += o.length;
  }
}

std::vector<uint16_t> OldChapterNumbers(std::string_view file) {
  MemoryBytes m{file};
  return OldChapterNumbers([&](uint64_t at, size_t n) { return m.Get(at, n); }, file.size());
}

void WalkOldRecipeFile(std::string_view file, const std::function<void(OldRecipeRecord&&)>& fn) {
  MemoryBytes m{file};
  WalkOldRecipeFile([&](uint64_t at, size_t n) { return m.Get(at, n); }, file.size(), fn);
}

bool UpgradeRecipeFile(Collection& db) {
  AppContext& ctx = db.ctx();
  const FileTable& f = ctx.files;
  // Nothing to convert when the new file already exists or the old one cannot be read; both count
  // as success.
  if (Exists(f.recipe) || !UnreadableReason(f.recipe34).empty()) return true;
  Dialogs& dialogs = db.dialogs();
  dialogs.Message("Your recipe database needs to be upgraded.|This may take several minutes.", "OK", 1);
  BusyScope busy(ctx);

  File in = File::Open(OpenMode::Read, f.recipe34);
  const uint64_t size = in.Size();
  FileWindow window(in.fd(), size, 4u << 20);
  auto bytes = [&](uint64_t at, size_t n) { return window.Get(at, n); };

  // First pass: a fresh key for every old chapter number (the first record
  // of a number wins the lookup).
  std::vector<std::pair<uint16_t, int64_t>> table;
  {
    ProgressScope progress(ctx);
    for (uint16_t number : OldChapterNumbers(bytes, size, [&](uint64_t p, uint64_t s) {
           progress.Update("Building Chapter Table", "", double(p), double(std::max<uint64_t>(1, s)));
           progress.LetEventsThrough();
           return false;
         }))
      table.emplace_back(number, ctx.ids.Make());
  }
  // One key shared by all recipes whose chapter number no chapter record carried.
  const int64_t fallback = ctx.ids.Make();
  auto keyOf = [&](uint16_t number) {
    for (const auto& [n, key] : table)
      if (n == number) return key;
    return fallback;
  };

  // The new file under a temporary name (a killed run's one is removed at
  // the next start), renamed over the target once it is whole and synced.
  const std::string temp = f.recipe + ".tmp" + std::to_string(::getpid());
  File out = File::CreateFresh(temp);
  // When the temporary file could not be made, ok starts false and error holds the open's error;
  // the walk's step then stops it before any record.
  bool ok = out.valid();
  int error = out.lastError();
  std::string pending;
  // Writes only while ok holds and always empties pending, so after a failed write later records
  // are dropped and error keeps the first failure.
  auto flush = [&] {
    if (ok && !pending.empty() && !out.WriteAll(pending)) {
      ok = false;
      error = out.lastError();
    }
    pending.clear();
  };
  int64_t converted = 0;
  {
    ProgressScope progress(ctx);
    WalkOldRecipeFile(
        bytes, size,
        [&](OldRecipeRecord&& old) {
          if (!ok) return;
          CurrentRecord rec;
          rec.title = std::move(old.title);
          // An information text's only text is in the old ingredients slot and moves to
          // directions.
          if (old.kind == kKindInfo) {
            rec.directions = std::move(old.ingredients);
          } else {
            rec.ingredients = std::move(old.ingredients);
            rec.directions = std::move(old.directions);
          }
          rec.photo = std::move(old.photo);
          // Photos whose first two bytes are B and M are converted before storage.
          if (rec.photo.size() >= 2 && rec.photo[0] == 'B' && rec.photo[1] == 'M')
            ConvertBmpPhotoForStorage(ctx, dialogs, rec.photo);
          rec.setRecordId(ctx.ids.Make());
          rec.setChapterKey(keyOf(old.chapter));
          rec.setKind(old.kind);
          rec.setServings(old.servings);
          // Each record takes two fresh values from ctx.ids, one set as its record ID and one
          // passed to BuildRecordBytes.
          pending += BuildRecordBytes(rec, ctx.ids.Make());
          ++converted;
          // Bytes are buffered and written in pieces of about 4 MiB.
          if (pending.size() >= (4u << 20)) flush();
        },
        [&](uint64_t p, uint64_t s) {
          progress.Update("Converting Recipes", "", double(std::min<uint64_t>(p, s)), double(std::max<uint64_t>(1, s)));
          progress.LetEventsThrough();
          // Returning !ok stops the walk once a write has failed.
          return !ok;
        });
  }
  // The last partial buffer is written before the sync.
  flush();
  if (ok && !out.Sync()) {
    ok = false;
    error = out.lastError();
  }
  out.Close();
  in.Close();
  // The rename comes only after the data are synced and both files closed, so the target name
  // appears only once the new file is whole.
  if (ok && FileLayerCalls().rename(temp.c_str(), f.recipe.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    DeleteFile(temp);
    ReportWriteFailure(ctx, f.recipe, error);
    return false;
  }
  // The folder is synced so that the rename itself reaches the disk.
  SyncFolderOf(f.recipe);
  ctx.Log("Upgrade Recipe File: " + Spaced(converted) + " records, " + Spaced(int64_t(table.size())) + " chapters");
  // The result is that of building the index from the new file.
  return db.BuildIndexFromRecipeFile();
}

}  // namespace pantrela
