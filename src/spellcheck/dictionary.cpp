/*
 * Holds the user dictionary as its file's raw bytes plus a list of entry offsets, and carries out
 * the list screen's commands on it. Loading walks the length-prefixed entries and stops at the
 * first damaged one; adding and editing append bytes and blank the old word. Each command then
 * sorts the offsets, rewrites the file without blank or repeated words, reloads it and moves the
 * highlight.
 */
#include "spellcheck/dictionary.h"

#include <algorithm>
#include <cerrno>

#include "foundation/context.h"
#include "foundation/file.h"
#include "foundation/text.h"
#include "widgets/list_widgets.h"

namespace pantrela::spell {

using textops::Lower1252;
using textops::Upper1252;

std::string_view SpellDictionary::Word(int i) const {
  if (i < 0 || i >= count()) return {};
  const size_t at = entries[size_t(i)];
  // An entry at offset 10 holding [7][3]egg[1]s gives the 3 bytes from 12; its replacement length
  // sits at 15 and the replacement at 16.
  return std::string_view(data).substr(at + 2, uint8_t(data[at + 1]));
}

std::string_view SpellDictionary::Replacement(int i) const {
  if (i < 0 || i >= count()) return {};
  const size_t at = entries[size_t(i)];
  const size_t lengthAt = at + 2 + uint8_t(data[at + 1]);
  return std::string_view(data).substr(lengthAt + 1, uint8_t(data[lengthAt]));
}

std::string EntryBytes(std::string_view word, std::string_view replacement) {
  // The word is cut first and the replacement gets what room is left, so the entry length 3 + 252
  // = 255 still fits its byte.
  word = word.substr(0, std::min(word.size(), kMaxEntryText));
  replacement = replacement.substr(0, std::min(replacement.size(), kMaxEntryText - word.size()));
  std::string bytes;
  bytes.reserve(3 + word.size() + replacement.size());
  bytes += char(3 + word.size() + replacement.size());
  bytes += char(word.size());
  bytes += word;
  bytes += char(replacement.size());
  bytes += replacement;
  return bytes;
}

void SpellDictionary::Append(std::string_view word, std::string_view replacement) {
  entries.push_back(uint32_t(data.size()));
  data += EntryBytes(word, replacement);
}

void SpellDictionary::Forget(int i) {
  if (i < 0 || i >= count()) return;
  // The entry length still steps over the old bytes; only the word's length
  // byte changes, and the replacement length moves to just after it.
  const size_t at = entries[size_t(i)];
  data[at + 1] = 0;
  data[at + 2] = 0;
}

void SpellDictionary::ShowCurrent() {
  current = std::clamp(current, 0, std::max(0, count() - 1));
  rows = std::max(1, rows);
  top = widgets::ScrollToShow(top, current, current + 1, rows);
  // Clamped after scrolling so top never passes count - rows: 4 entries and 10 rows keep top at 0.
  top = std::clamp(top, 0, std::max(0, count() - rows));
}

int CompareWords(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = Upper1252(uint8_t(a[i])), y = Upper1252(uint8_t(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool LoadDictionary(AppContext& ctx, SpellDictionary& d) {
  d.data.clear();
  d.entries.clear();
  d.current = d.top = 0;
  const std::string& path = ctx.files.dictionary;
  if (path.empty() || !Exists(path)) return true;
  File f = File::Open(OpenMode::Read, path);
  if (!f.valid()) {
    ctx.Log("Spell54.dat cannot be read");
    return false;
  }
  d.data = f.ReadBytes(int64_t(f.Size()));
  f.Close();
  size_t at = 0;
  while (at < d.data.size()) {
    const size_t length = uint8_t(d.data[at]);
    // A length under 3 cannot hold the three length bytes; this also ends the walk at a length of
    // 0, which would never advance.
    bool whole = length >= 3 && at + length <= d.data.size();
    if (whole) {
      const size_t wordLength = uint8_t(d.data[at + 1]);
      // With entry length 7 and word length 3, the replacement length byte must hold exactly 1.
      whole = 3 + wordLength <= length && 3 + wordLength + uint8_t(d.data[at + 2 + wordLength]) == length;
    }
    if (!whole) {
      ctx.Log("Spell54.dat damaged at byte " + std::to_string(at) + ": " + std::to_string(d.entries.size()) +
              " entries loaded");
      // Cut off so later appends follow the last sound entry and the next save leaves the damage
      // out.
      d.data.resize(at);
      break;
    }
    d.entries.push_back(uint32_t(at));
    at += length;
  }
  return true;
}

void SortEntries(SpellDictionary& d) {
  std::vector<uint32_t>& e = d.entries;
  auto word = [&d](uint32_t at) { return std::string_view(d.data).substr(at + 2, uint8_t(d.data[at + 1])); };
  for (size_t i = 1; i < e.size(); ++i) {
    const std::string_view w = word(e[i]);
    if (CompareWords(word(e[i - 1]), w) <= 0) continue;
    // Searches the sorted prefix; hi only moves to entries above w. For apple, egg, fig and w =
    // bean: mid 1 sends hi to 1, mid becomes 0 and the loop stops; apple is below bean, so bean
    // goes to 1.
    size_t lo = 0, hi = i - 1, mid = lo + (hi - lo) / 2;
    while (lo != mid) {
      if (CompareWords(w, word(e[mid])) >= 0)
        lo = mid;
      else
        hi = mid;
      mid = lo + (hi - lo) / 2;
    }
    const size_t to = CompareWords(word(e[mid]), w) < 0 ? mid + 1 : mid;
    const uint32_t moving = e[i];
    std::move_backward(e.begin() + std::ptrdiff_t(to), e.begin() + std::ptrdiff_t(i),
                       e.begin() + std::ptrdiff_t(i) + 1);
    e[to] = moving;
  }
}

bool SaveDictionary(AppContext& ctx, SpellDictionary& d) {
  SortEntries(d);
  std::string bytes;
  bytes.reserve(d.data.size());
  std::string_view previous;
  bool first = true;
  for (int i = 0; i < d.count(); ++i) {
    const std::string_view w = d.Word(i);
    // Drops blanked entries and a word equal byte for byte to the one written last; words
    // differing only in letter case are both kept.
    if (w.empty() || (!first && w == previous)) continue;
    const size_t at = d.entries[size_t(i)];
    bytes.append(d.data, at, uint8_t(d.data[at]));
    previous = w;
    first = false;
  }
  const bool written = WriteFileAtomic(ctx.files.dictionary, bytes);
  if (!written) ReportWriteFailure(ctx, ctx.files.dictionary, errno);
  // Reloading drops blanked entries from memory and renumbers the entries in file order, so an
  // index taken before the save no longer holds.
  LoadDictionary(ctx, d);
  return written;
}

int LookupWord(SpellDictionary& d, std::string_view word) {
  if (word.empty() || d.count() == 0) return -1;
  std::string key(word);
  for (char& c : key) c = char(Lower1252(uint8_t(c)));
  // key < the lower-cased word of entry i, as unsigned bytes
  auto below = [&](int i) {
    const std::string_view w = d.Word(i);
    const size_t n = std::min(w.size(), key.size());
    for (size_t k = 0; k < n; ++k) {
      const int x = uint8_t(key[k]), y = Lower1252(uint8_t(w[k]));
      if (x != y) return x < y;
    }
    return key.size() < w.size();
  };
  auto equal = [&](int i) {
    const std::string_view w = d.Word(i);
    if (w.size() != key.size()) return false;
    for (size_t k = 0; k < key.size(); ++k)
      if (uint8_t(key[k]) != Lower1252(uint8_t(w[k]))) return false;
    return true;
  };
  // Narrows lo .. hi until they are at most one apart, then tests both ends; the loop runs once
  // even for one entry, leaving lo = hi = 0.
  int lo = 0, hi = d.count() - 1;
  do {
    const int mid = lo + (hi - lo) / 2;
    if (below(mid))
      hi = mid;
    else
      lo = mid;
  } while (hi - lo >= 2);
  int result = -1;
  if (equal(hi))
    result = hi;
  else if (equal(lo))
    result = lo;
  // A missing word leaves the highlight on hi, the upper end of the final span.
  d.current = result >= 0 ? result : hi;
  d.ShowCurrent();
  return result;
}

bool AddEntry(AppContext& ctx, SpellDictionary& d, std::string_view word, std::string_view replacement) {
  const std::string w(word);
  d.Append(word, replacement);
  const bool saved = SaveDictionary(ctx, d);
  // Searched after the save because the reload renumbers the entries; this makes the new entry
  // current.
  LookupWord(d, w);
  return saved;
}

bool EditEntry(AppContext& ctx, SpellDictionary& d, int i, std::string_view word, std::string_view replacement) {
  if (i < 0 || i >= d.count()) return false;
  const std::string w(word);
  // Saved because LookupWord below may scroll the list.
  const int top = d.top;
  d.Forget(i);
  d.Append(word, replacement);
  const bool saved = SaveDictionary(ctx, d);
  LookupWord(d, w);
  // Back to the earlier scroll position when the new entry is visible there.
  if (d.current >= top && d.current < top + d.rows) d.top = std::min(top, std::max(0, d.count() - d.rows));
  d.ShowCurrent();
  return saved;
}

bool DeleteEntry(AppContext& ctx, SpellDictionary& d, int i) {
  if (i < 0 || i >= d.count()) return false;
  const int top = d.top;
  d.Forget(i);
  const bool saved = SaveDictionary(ctx, d);
  // The next entry has moved into index i; ShowCurrent takes current back to the last entry when i
  // was the last.
  d.current = i;
  d.top = top;
  d.ShowCurrent();
  return saved;
}

}  // namespace pantrela::spell
