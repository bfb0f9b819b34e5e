/*
 * Moves word by word through up to three text fields. It stops at the first word the dictionary
 * lacks and rewrites in place any word whose entry carries a replacement. SpellWalk holds which
 * field is current, and each field's own caret marks how far the walk has got. Start must
 * therefore run first, and each later FindNextMisspelled resumes where the last one stopped. The
 * other functions replace the selected word in the selection's case, collect a new dictionary
 * entry from a form, and cut the context line around the stopped word.
 */
#include "spellcheck/walk.h"

#include <algorithm>

#include "foundation/context.h"
#include "foundation/dialogs.h"
#include "foundation/text.h"

namespace pantrela::spell {

using textops::Lower1252;
using textops::Upper1252;

// The selection ends may come in either order or out of range, so both are ordered and clamped: a
// selection of 3..10 on a 6-byte text yields bytes 3 to 5.
std::string SpellField::Selected() const {
  const int lo = std::clamp(std::min(SelStart(), SelEnd()), 0, int(Text().size()));
  const int hi = std::clamp(std::max(SelStart(), SelEnd()), 0, int(Text().size()));
  return Text().substr(size_t(lo), size_t(hi - lo));
}

// Afterwards the caret and an empty selection sit just past the inserted text: replacing 4..9 by
// "cat" leaves all three at 7.
int StringField::ReplaceSelection(std::string_view t) {
  const int lo = std::clamp(std::min(selStart, selEnd), 0, int(text.size()));
  const int hi = std::clamp(std::max(selStart, selEnd), 0, int(text.size()));
  text.replace(size_t(lo), size_t(hi - lo), t);
  caret = selStart = selEnd = lo + int(t.size());
  return int(t.size());
}

void SpellWalk::Start() {
  for (SpellField* f : fields) {
    f->SetCaret(0);
    f->SetSelection(0, 0);
  }
  field = 0;
  finished = false;
}

bool IsNonLetter(unsigned char c) {
  return (c <= 47 && c != 39) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 127);
}

// Each pass takes one word from the caret and moves the caret past it before judging it, so a word
// that was skipped, replaced or reported is not read again on the next call.
bool FindNextMisspelled(AppContext& ctx, SpellDictionary& d, SpellWalk& walk) {
  while (!walk.finished && !ctx.Quitting()) {
    SpellField& f = walk.Current();
    const std::string& text = f.Text();
    const int length = int(text.size());
    int p = f.Caret();
    if (p >= length) {
      f.SetCaret(0);
      f.SetSelection(0, 0);
      // Leaving field 2 ends the walk. With info set, field 0 jumps straight to field 2.
      if (walk.field == 2) {
        walk.finished = true;
        break;
      }
      walk.field = walk.field == 0 && walk.info ? 2 : walk.field + 1;
      continue;
    }
    p = std::max(p, 0);
    // The word runs to a space, a CR or the second of two dots.
    int end = p;
    while (end < length) {
      const char c = text[size_t(end)];
      if (c == ' ' || c == '\r' || (c == '.' && end > 0 && text[size_t(end - 1)] == '.')) break;
      ++end;
    }
    // The caret skips the delimiter. At the end of the text it stays at length, which makes the
    // next pass switch fields.
    f.SetCaret(end < length ? end + 1 : length);
    int start = p;
    while (start < end - 1 && IsNonLetter(uint8_t(text[size_t(start)]))) ++start;
    while (end > start && IsNonLetter(uint8_t(text[size_t(end - 1)]))) --end;
    // Leading non-letters are stripped while keeping at least one byte, and trailing ones down to
    // nothing: "(eggs)," selects "eggs".
    f.SetSelection(start, end);
    // Pieces under two bytes are not checked, and the caret has already moved past them.
    if (end - start < 2) continue;
    const std::string_view word = std::string_view(text).substr(size_t(start), size_t(end - start));
    // A piece with no ASCII letter, such as "1/2", is passed over.
    if (std::none_of(word.begin(), word.end(), [](char c) { return textops::IsAsciiLetter(uint8_t(c)); })) continue;
    const int found = LookupWord(d, word);
    if (found < 0) return true;
    if (d.Replacement(found).empty()) continue;
    // The word is copied because it views the field's text, which the replacement rewrites.
    const std::string old(word);
    ReplaceWithEntry(d, f);
    if (walk.onReplace) walk.onReplace(old, f.Selected());
  }
  return false;
}

// A byte with no case counts as both upper and lower, so "IT'S" is upper, "it's" is lower and
// "Eggs" is mixed.
std::string InCaseOf(std::string_view like, std::string_view text) {
  bool upper = true, lower = true;
  for (char c : like) {
    upper = upper && Upper1252(uint8_t(c)) == uint8_t(c);
    lower = lower && Lower1252(uint8_t(c)) == uint8_t(c);
  }
  std::string out(text);
  for (char& c : out) c = char(upper ? Upper1252(uint8_t(c)) : Lower1252(uint8_t(c)));
  if (!upper && !lower && !out.empty()) out[0] = char(Upper1252(uint8_t(out[0])));
  return out;
}

void ReplaceWithEntry(SpellDictionary& d, SpellField& field) {
  if (d.current < 0 || d.current >= d.count()) return;
  const std::string_view entry = d.Replacement(d.current).empty() ? d.Word(d.current) : d.Replacement(d.current);
  const std::string text = InCaseOf(field.Selected(), entry);
  // The start is taken before the replacement moves the caret. The insert is then reselected so
  // the caller can read it with Selected.
  const int from = std::clamp(std::min(field.SelStart(), field.SelEnd()), 0, int(field.Text().size()));
  field.SetCaret(from);
  const int put = field.ReplaceSelection(text);
  field.SetCaret(from + put);
  field.SetSelection(from, from + put);
}

namespace {

std::string Cleaned(const std::string& s) {
  std::string out(textops::TrimSpaces(s));
  for (char& c : out) c = char(Lower1252(uint8_t(c)));
  return out;
}

}  // namespace

int EditDictionaryWord(AppContext& ctx, Dialogs& dialogs, const std::string& title, std::string& word,
                       std::string& replacement) {
  for (size_t i = 0; i < word.size(); ++i)
    ctx.Log(word + " - " + std::to_string(i + 1) + " - " + std::to_string(int(uint8_t(word[i]))));
  std::string error;
  int result = 1;
  while (!ctx.Quitting()) {
    result = 0;
    std::vector<FormField> fields(2);
    fields[0].text = word;
    fields[1].text = replacement;
    // The error is appended to the title, so a refused entry comes back with its reason. Any
    // button but 1 (Save) cancels.
    const int button = dialogs.Form(title + error, "Watch For|Replace With", 1, "Save|Cancel", 130, fields);
    if (button != 1) return 1;
    fields.resize(2);
    word = Cleaned(fields[0].text);
    replacement = Cleaned(fields[1].text);
    // A replacement equal to its word says nothing, so it is dropped.
    if (replacement == word) replacement.clear();
    if (word.find_first_not_of(kWordCharacters) != std::string::npos) {
      result = 2;
      error = kBadCharacters;
    } else if (word.size() < 2) {
      result = 1;
      error = kTooShort;
    } else {
      return 0;
    }
  }
  // Leaving because the program quits always answers non-zero, like a cancel.
  return result == 0 ? 1 : result;
}

// The window starts half the spare room before the word. A 10-byte word at offset 100 leaves 50
// spare, so the window covers 75..135 and the word lies at 25..35.
WordWindow MisspelledWordWindow(const SpellField& field) {
  const std::string& text = field.Text();
  const int length = int(text.size());
  const int start = std::clamp(std::min(field.SelStart(), field.SelEnd()), 0, length);
  const int wordLength = std::clamp(std::max(field.SelStart(), field.SelEnd()), 0, length) - start;
  const int pad = std::max(0, 60 - wordLength);
  const int from = std::max(0, start - pad / 2);
  const int count = std::max(0, std::min(60, length - from));
  WordWindow w;
  w.text = text.substr(size_t(from), size_t(count));
  std::replace(w.text.begin(), w.text.end(), '\r', ' ');
  w.wordFrom = std::min(start - from, count);
  w.wordTo = std::min(start - from + wordLength, count);
  return w;
}

}  // namespace pantrela::spell
