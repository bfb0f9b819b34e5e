// Build-time tool: the starter dictionary (z-spell54.dat) from the system
// word list and our own list of cooking words and automatic corrections.
//   pantrela-seed-spell WORDLIST OURS OUT
// Word-list lines are lower-cased; lines that are then not a valid
// dictionary word (a-z, ' and -, two characters or more) are left out. Our
// own lines are "word" or "word=replacement" and must all be valid; an entry
// of ours wins over the same word of the word list.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/file.h"
#include "foundation/text.h"
#include "spellcheck/dictionary.h"
#include "spellcheck/walk.h"

using namespace pantrela;

namespace {

bool ValidWord(const std::string& w) {
  return w.size() >= 2 && w.find_first_not_of(spell::kWordCharacters) == std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pantrela-seed-spell WORDLIST OURS OUT\n");
    return 2;
  }
  std::string list, ours;
  if (!ReadWholeFile(argv[1], list) || !ReadWholeFile(argv[2], ours)) {
    std::fprintf(stderr, "pantrela-seed-spell: cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> entries;
  int lineNo = 0;
  for (const std::string& line : Lines(ours)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    std::string word = line.substr(0, eq), replacement = eq == std::string::npos ? "" : line.substr(eq + 1);
    if (!ValidWord(word) || word.size() + replacement.size() > spell::kMaxEntryText) {
      std::fprintf(stderr, "%s:%d: not a dictionary entry: %s\n", argv[2], lineNo, line.c_str());
      return 1;
    }
    entries.emplace_back(std::move(word), std::move(replacement));
  }
  for (std::string word : Lines(list)) {
    textops::LowerAsciiInPlace(word);
    if (ValidWord(word)) entries.emplace_back(std::move(word), std::string());
  }
  // Ours come first, and a stable sort keeps them first among equal words.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return spell::CompareWords(a.first, b.first) < 0; });
  std::string image;
  const std::string* previous = nullptr;
  for (const auto& [word, replacement] : entries) {
    if (previous && *previous == word) continue;
    image += spell::EntryBytes(word, replacement);
    previous = &word;
  }
  if (!WriteFileAtomic(argv[3], image)) {
    std::fprintf(stderr, "pantrela-seed-spell: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
