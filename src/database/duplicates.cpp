#include "database/duplicates.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "database/record_scan.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/progress.h"
#include "foundation/text.h"

namespace pantrela {

namespace {

constexpr size_t kPrintSpan = 140;
constexpr uint64_t kSmallestScanned = 80;

uint32_t Crc(std::string_view bytes) {
  return uint32_t(::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// Words of up to ten letters as numbers (a = 1 ... z = 26, base 27), so a
// word is looked up without comparing texts.
constexpr size_t kLongestStopWord = 10;

constexpr uint64_t PackedLetter(char c) { return uint64_t(c - 'a' + 1); }

struct StopWords {
  // An open-addressed table of the packed words (0 marks a free slot).
  static constexpr int kBits = 10;
  uint64_t slots[1 << kBits] = {};
  bool lengthAndFirst[kLongestStopWord + 1][26] = {};

  static size_t SlotOf(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits)); }
  StopWords() {
    static const char* const kWords[] = {
        "teaspoon", "tsp",     "ts",      "tablespoon", "tbsp",    "tb",     "cup",    "c",     "ounce", "oz",
        "pound",    "lb",      "package", "pkg",        "pk",      "large",  "lg",     "small", "sm",    "medium",
        "med",      "md",      "can",     "cn",         "chopped", "minced", "sliced", "slice", "sl",    "optional",
        "opt",      "gram",    "g",       "clove",      "cl",      "each",   "ea",     "or",    "to",    "the",
        "a",        "and",     "in",      "into",       "for",     "of",     "you",    "your",  "if",    "at"};
    for (const char* w : kWords) {
      uint64_t key = 0;
      size_t len = 0;
      for (; w[len]; ++len) key = key * 27 + PackedLetter(w[len]);
      size_t i = SlotOf(key);
      while (slots[i] != 0 && slots[i] != key) i = (i + 1) & ((1 << kBits) - 1);
      slots[i] = key;
      lengthAndFirst[len][size_t(w[0] - 'a')] = true;
    }
  }
  bool Has(uint64_t key, size_t len, char first) const {
    if (len > kLongestStopWord || !lengthAndFirst[len][size_t(first - 'a')]) return false;
    for (size_t i = SlotOf(key); slots[i] != 0; i = (i + 1) & ((1 << kBits) - 1))
      if (slots[i] == key) return true;
    return false;
  }
};

const StopWords& TheStopWords() {
  static const StopWords words;
  return words;
}

// What the normalising does with each byte.
enum ByteClass : uint8_t { kDrop, kSeparator, kVowel, kConsonant };
struct LetterTable {
  uint8_t kind[256];
  char lower[256];
  LetterTable() {
    for (int c = 0; c < 256; ++c) {
      const char l = textops::LowerAsciiChar(char(c));
      lower[c] = l;
      const bool letter = textops::IsAsciiLetter(uint8_t(c));
      const bool vowel = l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u' || l == 'y';
      kind[c] = c == ' ' || c == '\r' ? kSeparator : !letter ? kDrop : vowel ? kVowel : kConsonant;
    }
  }
};
const LetterTable kLetters;

// Appends the normalised form of `text` to `out`. The consonants of a word
// are written as its letters come and taken back when the word turns out
// to be skipped, or ends in the "s" that is dropped. Every letter is stored
// and the end moves on only for a consonant, so the loop does not branch on
// vowels (which no branch predictor guesses).
void AppendNormalised(std::string_view text, std::string& out) {
  const StopWords& stop = TheStopWords();
  const size_t base = out.size();
  out.resize(base + text.size());  // never more than the text
  char* const begin = out.data();
  char* w = begin + base;
  char* start = w;
  size_t len = 0;
  uint64_t key = 0;
  char first = 0, last = 0;
  const auto endWord = [&] {
    if (last == 's') {
      --w;
      if (len <= kLongestStopWord) key /= 27;
      --len;
    }
    if (len > 0 && stop.Has(key, len, first)) w = start;
    start = w;
    len = 0;
    key = 0;
  };
  for (const char ch : text) {
    const unsigned char u = static_cast<unsigned char>(ch);
    const uint8_t k = kLetters.kind[u];
    if (k == kDrop) continue;
    if (k == kSeparator) {
      if (len > 0) endWord();
      continue;
    }
    const char c = kLetters.lower[u];
    first = len == 0 ? c : first;
    last = c;
    key = len < kLongestStopWord ? key * 27 + PackedLetter(c) : key;
    ++len;
    *w = c;
    w += k == kConsonant;
  }
  if (len > 0) endWord();
  out.resize(size_t(w - begin));
}

}  // namespace

bool IsFingerprintStopWord(std::string_view word) {
  if (word.empty() || word.size() > kLongestStopWord) return false;
  uint64_t key = 0;
  for (char c : word) {
    if (c < 'a' || c > 'z') return false;
    key = key * 27 + PackedLetter(c);
  }
  return TheStopWords().Has(key, word.size(), word[0]);
}

std::string NormaliseForFingerprint(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2);
  AppendNormalised(text, out);
  return out;
}

Fingerprint FingerprintOfText(std::string_view t) {
  Fingerprint f;
  const size_t len = t.size();
  const size_t n = std::min(kPrintSpan, len);
  f.a = Crc(t.substr(0, n));
  f.b = Crc(t.substr(len - n));
  // 30% of the length, rounded (halves up), counted from 1.
  const size_t from = std::max<size_t>(1, (3 * len + 5) / 10) - 1;
  size_t p = std::string_view::npos;
  for (char letter : {'t', 'm', 's'}) {
    if (from < len) p = t.find(letter, from);
    if (p != std::string_view::npos) break;
  }
  f.c = p == std::string_view::npos ? 0 : Crc(t.substr(p, n));
  return f;
}

namespace {

// The fingerprint of a record's texts; `text` is working space.
bool FingerprintOfTexts(uint8_t kind, std::string_view ingredients, std::string_view directions, uint64_t photoSize,
                        uint64_t offset, std::string& text, Fingerprint& out) {
  if (kind != kKindRecipe && kind != kKindInfo) return false;
  if (ingredients.empty() && directions.empty()) return false;
  text.clear();
  if (kind == kKindRecipe) AppendNormalised(ingredients, text);
  AppendNormalised(directions, text);
  // A text with no letters left would agree with every other such text.
  if (text.empty()) return false;
  const uint64_t size = ingredients.size() + directions.size() + photoSize;
  if (size == 0) return false;
  out = FingerprintOfText(text);
  out.offset = offset;
  out.size = size;
  return true;
}

}  // namespace

bool FingerprintOfRecord(const CurrentRecord& rec, uint64_t offset, Fingerprint& out) {
  std::string text;
  return FingerprintOfTexts(rec.kind(), rec.ingredients, rec.directions, rec.photo.size(), offset, text, out);
}

bool FingerprintsAgree(const Fingerprint& x, const Fingerprint& y) {
  return int(x.a == y.a) + int(x.b == y.b) + int(x.c == y.c && x.c != 0) >= 2;
}

bool CollectFingerprints(AppContext& ctx, ProgressScope& progress, std::vector<Fingerprint>& out) {
  out.clear();
  if (!Exists(ctx.files.recipe)) return true;
  File file = File::Open(OpenMode::Read, ctx.files.recipe);
  if (!file.valid()) return true;
  const uint64_t size = file.Size();
  FileWindow win(file.fd(), size);
  RecordScan scan(win, ctx.log);
  std::string text;
  while (scan.Next()) {
    if (progress.Step(kCollectingStatistics, kPressSpaceToAbort, double(scan.offset()), double(size))) {
      out.clear();
      out.shrink_to_fit();
      return false;
    }
    const uint8_t kind = scan.kind();
    if (kind != kKindRecipe && kind != kKindInfo) continue;
    const uint8_t* bytes = win.Get(scan.offset(), size_t(scan.length()));
    if (!bytes) continue;
    // The fields as loading reads them (the last of a type counts, long
    // texts cut to 65000), looked at where they lie.
    MemoryBytes body{std::string_view(reinterpret_cast<const char*>(bytes) + kRecordHeaderSize,
                                      size_t(scan.length()) - kRecordHeaderSize)};
    RecordFieldCursor field(body, 0, body.bytes.size(), false);
    std::string_view ingredients, directions;
    uint64_t photoSize = 0;
    while (field.Next()) {
      switch (field.type()) {
        case kFieldIngredients: ingredients = field.data().substr(0, kLongTextMax); break;
        case kFieldDirections: directions = field.data().substr(0, kLongTextMax); break;
        case kFieldPhoto: photoSize = field.data().size(); break;
        default: break;
      }
    }
    Fingerprint f;
    if (FingerprintOfTexts(kind, ingredients, directions, photoSize, scan.offset(), text, f)) out.push_back(f);
  }
  progress.Update(kCollectingStatistics, kPressSpaceToAbort, double(size), double(size));
  return true;
}

namespace {

// Records grouped by one 64-bit key: the first member of each group, and
// from every member the next one in scan order.
struct Groups {
  std::unordered_map<uint64_t, uint32_t> head;
  std::vector<uint32_t> next;
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  explicit Groups(size_t n) : next(n, kNone) { head.reserve(n); }
  // Members are added from the last to the first, so each chain runs in
  // scan order.
  void AddFront(uint64_t key, uint32_t i) {
    auto [it, fresh] = head.try_emplace(key, i);
    if (!fresh) {
      next[i] = it->second;
      it->second = i;
    }
  }
};

uint64_t Key(uint32_t x, uint32_t y) { return (uint64_t(x) << 32) | y; }

}  // namespace

bool PairDuplicates(const std::vector<Fingerprint>& prints, std::vector<DuplicatePair>& pairs,
                    ProgressScope* progress) {
  pairs.clear();
  const size_t n = prints.size();
  // Two records agree when they share two of A, B and non-zero C, so they
  // share A and B, A and C, or B and C: one group per pair of values, and
  // each pair is taken from the first of those groups it falls into.
  Groups ab(n), ac(n), bc(n);
  for (size_t k = n; k-- > 0;) {
    const Fingerprint& f = prints[k];
    ab.AddFront(Key(f.a, f.b), uint32_t(k));
    if (f.c != 0) {
      ac.AddFront(Key(f.a, f.c), uint32_t(k));
      bc.AddFront(Key(f.b, f.c), uint32_t(k));
    }
  }
  std::vector<std::pair<uint32_t, uint32_t>> found;
  std::vector<uint32_t> later;
  int shownPercent = -1;
  std::string line2 = "0 duplicates";
  for (uint32_t i = 0; i < n; ++i) {
    if (progress) {
      const int percent = ProgressPercent(double(i), double(n));
      if (percent != shownPercent) {
        shownPercent = percent;
        line2 = Plain(int64_t(found.size())) + " duplicates";
      }
      if (progress->Step(kLocatingDuplicates, line2, double(i), double(n))) {
        pairs.clear();
        return false;
      }
    }
    const Fingerprint& x = prints[i];
    later.clear();
    for (uint32_t j = ab.next[i]; j != Groups::kNone; j = ab.next[j]) later.push_back(j);
    if (x.c != 0) {
      for (uint32_t j = ac.next[i]; j != Groups::kNone; j = ac.next[j])
        if (prints[j].b != x.b) later.push_back(j);
      for (uint32_t j = bc.next[i]; j != Groups::kNone; j = bc.next[j])
        if (prints[j].a != x.a) later.push_back(j);
    }
    std::sort(later.begin(), later.end());
    for (uint32_t j : later)
      if (FingerprintsAgree(x, prints[j])) found.emplace_back(i, j);
  }
  pairs.reserve(found.size());
  for (const auto& [i, j] : found) {
    const Fingerprint& l = prints[i];
    const Fingerprint& r = prints[j];
    DuplicatePair p;
    p.left = l.offset;
    p.right = r.offset;
    // The smaller one goes; of two as large, the later.
    p.markLeft = l.size < r.size;
    p.markRight = !p.markLeft;
    pairs.push_back(p);
  }
  if (progress) progress->Update(kLocatingDuplicates, Plain(int64_t(pairs.size())) + " duplicates", double(n), double(n));
  return true;
}

size_t CountMarkedRecords(const std::vector<DuplicatePair>& pairs) {
  std::vector<uint64_t> marked;
  for (const DuplicatePair& p : pairs) {
    if (p.markLeft) marked.push_back(p.left);
    if (p.markRight) marked.push_back(p.right);
  }
  std::sort(marked.begin(), marked.end());
  return size_t(std::unique(marked.begin(), marked.end()) - marked.begin());
}

CurrentRecord LoadDuplicateRecord(Collection& db, uint64_t offset) {
  // The current record is left as it was.
  CurrentRecord kept = std::move(db.current());
  db.LoadCurrent(offset);
  CurrentRecord out = std::move(db.current());
  db.current() = std::move(kept);
  return out;
}

bool DeleteMarkedDuplicates(Collection& db, const std::vector<DuplicatePair>& pairs) {
  std::vector<uint64_t> marked;
  for (const DuplicatePair& p : pairs) {
    if (p.markLeft) marked.push_back(p.left);
    if (p.markRight) marked.push_back(p.right);
  }
  std::sort(marked.begin(), marked.end());
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  if (marked.empty()) return true;

  auto entriesOf = [&](std::vector<uint32_t>& entries) {
    entries.clear();
    for (uint32_t e : db.EntryOffsets()) {
      const EntryView v = db.Entry(e);
      if ((v.kind() == kKindRecipe || v.kind() == kKindInfo) &&
          std::binary_search(marked.begin(), marked.end(), uint64_t(v.fileOffset())))
        entries.push_back(e);
    }
  };
  const ChapterState chapters = db.RememberChapterState();
  std::vector<uint32_t> entries;
  entriesOf(entries);
  if (entries.size() < marked.size()) {
    // A record the index does not list would come back with the clean-up's
    // rebuild: the index is built from the file first.
    if (!db.BuildIndexFromRecipeFile()) return false;
    entriesOf(entries);
  }
  // The marks are taken back by the collection when a write fails.
  if (!db.MarkEntriesDeleted(entries) || !db.SaveIndex()) {
    db.RestoreChapterState(chapters);
    db.BuildRecipeList();
    return false;
  }
  const bool cleaned = db.CleanUp();
  db.RestoreChapterState(chapters);
  db.BuildRecipeList();
  return cleaned;
}

DuplicateOutcome LocateDuplicateRecipes(Collection& db, const DuplicateReview& review) {
  AppContext& ctx = db.ctx();
  Dialogs& d = db.dialogs();
  File probe = File::Open(OpenMode::Read, ctx.files.recipe);
  const uint64_t fileSize = probe.valid() ? probe.Size() : 0;
  probe.Close();
  if (fileSize < kSmallestScanned) {
    d.Message(kRecipeFileEmpty, "OK", 1);
    return DuplicateOutcome::kEmptyFile;
  }
  std::vector<DuplicatePair> pairs;
  {
    ProgressScope progress(ctx);
    std::vector<Fingerprint> prints;
    if (!CollectFingerprints(ctx, progress, prints)) return DuplicateOutcome::kAbandoned;
    if (!PairDuplicates(prints, pairs, &progress)) return DuplicateOutcome::kAbandoned;
  }
  if (pairs.empty()) {
    d.Message(kNoDuplicatesFound, "OK", 1);
    return DuplicateOutcome::kNone;
  }
  if (review(pairs) <= 0 || CountMarkedRecords(pairs) == 0) return DuplicateOutcome::kKept;
  return DeleteMarkedDuplicates(db, pairs) ? DuplicateOutcome::kDeleted : DuplicateOutcome::kFailed;
}

}  // namespace pantrela
