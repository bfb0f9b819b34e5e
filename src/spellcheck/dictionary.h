// The user dictionary "Spell54.dat": a plain sequence of entries, each
// [entry length][word length][word][replacement length][replacement], the
// entry length counting its own byte, written in the order of the upper-cased
// words. An entry with a replacement is an automatic correction.
//
// In memory the file's bytes are kept as they are; entries added while the
// dictionary is open are appended, and a deleted or replaced entry keeps its
// place with an empty word until the next save drops it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pantrela {
struct AppContext;
}

namespace pantrela::spell {

// Rows the dictionary list shows at most.
inline constexpr int kMaxRows = 10;
// Word plus replacement of one entry.
inline constexpr size_t kMaxEntryText = 252;

struct SpellDictionary {
  std::string data;
  std::vector<uint32_t> entries;  // offsets into data, in dictionary order after a save
  int current = 0;                // the highlighted entry
  int top = 0;                    // first visible row
  int rows = kMaxRows;            // visible rows

  int count() const { return int(entries.size()); }
  std::string_view Word(int i) const;
  std::string_view Replacement(int i) const;
  // Appends an entry at the end of data and its offset to the list; a text
  // longer than an entry holds loses the end of its replacement, then of its
  // word.
  void Append(std::string_view word, std::string_view replacement);
  // Empties the word of entry i (dropped at the next save).
  void Forget(int i);
  // Keeps current within 0 .. count - 1 and scrolls it into view.
  void ShowCurrent();
};

// The bytes of one entry as the file holds it (texts cut as Append does).
std::string EntryBytes(std::string_view word, std::string_view replacement);
// Dictionary order: the words upper-cased, compared as unsigned bytes.
int CompareWords(std::string_view a, std::string_view b);

// Reads "Spell54.dat" (a missing file is an empty dictionary) and builds the
// offset list; current and top go to 0. The walk ends at an entry length of
// 0, an entry running past the end of the file or an entry whose lengths do
// not add up: the entries before it are kept and the damage is logged.
// False when the file exists but cannot be read (the dictionary is empty).
bool LoadDictionary(AppContext& ctx, SpellDictionary& d);

// Sorts the offsets, writes the file (a temporary file, synced and renamed
// over the old one) without empty words and without a word equal to the one
// written just before it, and loads it again. A failed write is reported
// and logged, the old file stays and is loaded again; answers false then.
bool SaveDictionary(AppContext& ctx, SpellDictionary& d);

// The sort step of SaveDictionary on its own: a binary insertion of each
// entry that is out of order.
void SortEntries(SpellDictionary& d);

// Binary search for the lower-cased word: the entry index or -1. Current
// moves to the entry found, or to the nearest one, and is scrolled into view.
int LookupWord(SpellDictionary& d, std::string_view word);

// The screen's dictionary commands, each saved at once (false when the save
// failed; the dictionary is then what the old file holds).
// "Add": the entry goes in and becomes current.
bool AddEntry(AppContext& ctx, SpellDictionary& d, std::string_view word, std::string_view replacement);
// "Edit": entry i gives way to the edited entry, which becomes current; the
// list keeps its first visible row where it can.
bool EditEntry(AppContext& ctx, SpellDictionary& d, int i, std::string_view word, std::string_view replacement);
// "Delete": entry i goes; current stays at its place, or on the new last
// entry when it was the last.
bool DeleteEntry(AppContext& ctx, SpellDictionary& d, int i);

}  // namespace pantrela::spell
