// The spell-check walk: the words of a recipe's title, ingredients and
// directions in turn, stopping at each word the dictionary does not hold and
// replacing the words of its automatic corrections on the way; the commands
// that replace a word and that add or edit a dictionary entry.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "spellcheck/dictionary.h"

namespace pantrela {
struct AppContext;
class Dialogs;
}

namespace pantrela::spell {

inline constexpr const char* kNoMoreMisspelled = "No More Misspelled Words...";
inline constexpr const char* kBadCharacters = "||** No numbers, spaces, or punctuation|allowed in dictionary words **";
inline constexpr const char* kTooShort = "||** Dictionary words must be two or more letters **";
inline constexpr const char* kWordCharacters = "abcdefghijklmnopqrstuvwxyz'-";

// A text field the walk reads and changes through its caret and selection
// (byte offsets into its text).
class SpellField {
 public:
  virtual ~SpellField() = default;
  virtual const std::string& Text() const = 0;
  virtual int Caret() const = 0;
  virtual int SelStart() const = 0;
  virtual int SelEnd() const = 0;
  virtual void SetCaret(int caret) = 0;
  virtual void SetSelection(int start, int end) = 0;
  // Replaces the selection by `text` as typing would; the caret ends after
  // what went in. Answers how many bytes went in.
  virtual int ReplaceSelection(std::string_view text) = 0;

  bool HasSelection() const { return SelStart() != SelEnd(); }
  std::string Selected() const;
};

// A field over a plain string.
class StringField : public SpellField {
 public:
  std::string text;
  int caret = 0, selStart = 0, selEnd = 0;

  StringField() = default;
  explicit StringField(std::string t) : text(std::move(t)) {}
  const std::string& Text() const override { return text; }
  int Caret() const override { return caret; }
  int SelStart() const override { return selStart; }
  int SelEnd() const override { return selEnd; }
  void SetCaret(int c) override { caret = c; }
  void SetSelection(int start, int end) override {
    selStart = start;
    selEnd = end;
  }
  int ReplaceSelection(std::string_view t) override;
};

// Where the walk is: the three fields (title, ingredients, directions), the
// one it is in, and whether it has passed the last.
struct SpellWalk {
  std::array<SpellField*, 3> fields{};
  bool info = false;  // an information text: the title goes straight to the directions
  int field = 0;
  bool finished = false;
  // Told of every automatic replacement: the word as it was and what took
  // its place.
  std::function<void(const std::string& old, const std::string& replacement)> onReplace;

  SpellField& Current() const { return *fields[size_t(field)]; }
  // Carets to 0 and the walk back at the start of the title.
  void Start();
};

// True for the bytes that are not part of a word: 0-47 but the apostrophe,
// 58-64, 91-96 and 123-127.
bool IsNonLetter(unsigned char c);

// Walks from the caret of the current field to the next word the dictionary
// does not hold, which ends up selected; answers true then, false when the
// walk has finished (or the program is quitting).
bool FindNextMisspelled(AppContext& ctx, SpellDictionary& d, SpellWalk& walk);

// The current entry's replacement (or its word) over the selection, in the
// selection's case: all upper, all lower, or else a capital first letter.
// The inserted text ends up selected. Nothing happens without an entry.
void ReplaceWithEntry(SpellDictionary& d, SpellField& field);

// The text a replacement takes for the selected text `like`.
std::string InCaseOf(std::string_view like, std::string_view text);

// The "Watch For|Replace With" form until the user saves a valid entry
// (answer 0, word and replacement lower-cased and trimmed) or cancels
// (non-zero). Each character of the proposed word is logged first.
int EditDictionaryWord(AppContext& ctx, Dialogs& dialogs, const std::string& title, std::string& word,
                       std::string& replacement);

// The misspelled-word line: a window of up to 60 bytes of the field's text
// around the selected word, line breaks shown as spaces, and where the word
// lies in it.
struct WordWindow {
  std::string text;
  int wordFrom = 0, wordTo = 0;
};
WordWindow MisspelledWordWindow(const SpellField& field);

}  // namespace pantrela::spell
