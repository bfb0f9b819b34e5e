/*
 * Imports recipes from a number of text and binary export formats into a RecipeBuilder. Each
 * line-based format derives from LineFormat, which reads a file (Run) or text in memory (RunText),
 * trims each line in Feed and hands it to the subclass's Line state machine. In that machine
 * state_ 0 means no recipe is open, Begin opens one, and Store hands the gathered title, category
 * and servings to the builder and resets to 0. Each public Import function wraps its reading in a
 * ReaderRun, which drives progress and the cancel flag. Two importers instead walk fixed-size
 * binary records or keep a whole file as one recipe's ingredient text.
 */
#include "import/other_formats.h"

#include <algorithm>
#include <memory>

#include "foundation/context.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "import/line_reader.h"
#include "import/reader_support.h"
#include "import/recipe_builder.h"
#include "ingredients/ingredient_line.h"
#include "foundation/text.h"
#include "web/entities.h"

namespace pantrela {

// The input is taken as UTF-16 when it starts with FF FE (little-endian) or FE FF (big-endian). It
// is also taken as UTF-16 when there is no such mark but its first four bytes alternate non-zero
// and zero. In that case it is read as little-endian. Any other input is returned unchanged. The
// units are passed to MapClipboardUnicode. An odd last byte is dropped because each step needs two
// bytes.
std::string SingleByteText(std::string bytes) {
  bool le = bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE;
  const bool be = bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFE && (unsigned char)bytes[1] == 0xFF;
  size_t start = le || be ? 2 : 0;
  // Example: "A\0B\0" has no mark, so start stays 0 and le is set, which gives the units 'A' and
  // 'B'.
  if (!le && !be && bytes.size() >= 4 && bytes[0] != 0 && bytes[1] == 0 && bytes[2] != 0 && bytes[3] == 0) le = true;
  if (!le && !be) return bytes;
  std::u16string units;
  units.reserve((bytes.size() - start) / 2);
  for (size_t i = start; i + 1 < bytes.size(); i += 2) {
    const unsigned a = (unsigned char)bytes[i], b = (unsigned char)bytes[i + 1];
    // Little-endian takes the first byte as the low half: 41 00 gives 0x0041. Big-endian takes the
    // first byte as the high half: 00 41 gives 0x0041.
    const char16_t u = char16_t(le ? a | (b << 8) : (a << 8) | b);
    if (u == 0) continue;  // a stray NUL unit would end the text
    units += u;
  }
  return MapClipboardUnicode(units);
}

namespace {

// Both helpers return "" when there is no colon. They differ when there are several colons: for
// "Title: A: B" this one gives "A: B" and AfterLastColon gives "B".
std::string AfterFirstColon(const std::string& s) {
  size_t c = s.find(':');
  return c == std::string::npos ? std::string() : std::string(textops::TrimBlanks(std::string_view(s).substr(c + 1)));
}
std::string AfterLastColon(const std::string& s) {
  size_t c = s.rfind(':');
  return c == std::string::npos ? std::string() : std::string(textops::TrimBlanks(std::string_view(s).substr(c + 1)));
}
// Returns the trimmed text before the first comma, or the whole trimmed text when there is no
// comma. Example: "main dish, beef" gives "main dish".
std::string FirstCategory(const std::string& s) {
  return std::string(textops::TrimBlanks(std::string_view(s).substr(0, s.find(','))));
}
// False for an empty view, so an empty line never counts as a rule of stars or dashes.
bool OnlyOf(std::string_view s, char c) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [c](char x) { return x == c; });
}
std::string Titled(std::string s) {
  TitleCase(s);
  return s;
}

// The shape every line format shares: a state, the header values, and the
// ingredient and direction lines handed to the builder as they come.
class LineFormat {
 public:
  // The builder is held by reference and must outlive the format.
  explicit LineFormat(RecipeBuilder& b) : b_(b) {}
  virtual ~LineFormat() = default;

  // One line: raw as read, t trimmed, lt trimmed and lower-cased.
  virtual void Line(const std::string& raw, const std::string& t, const std::string& lt) = 0;
  // The end of the file (or a stop): a recipe in progress may be kept.
  virtual void End() {}

  // A missing file gives no progress and no End. Stop is checked before each line is read, so a
  // cancel ends the loop before the next line. End still runs afterwards, so a recipe in progress
  // can still be stored.
  void Run(const std::string& file, const char* caption, const std::string& label, int64_t& chapter,
           int64_t& recordId, bool& cancel) {
    if (!Exists(file)) return;
    LineReader in(file);
    ReaderRun run(b_, caption, label, chapter, recordId, cancel);
    Reset();
    std::string line;
    while (!run.Stop(in.position(), in.size()) && in.Next(line)) {
      ++lineNumber_;
      Feed(line);
    }
    End();
  }

  // Lines taken from text already in memory (split at CR, LF and `extra`).
  void RunText(const std::string& text, const char* caption, const std::string& label, int64_t& chapter,
               int64_t& recordId, bool& cancel, char extra = '\n') {
    // Progress here is measured in bytes of the text rather than file position.
    ReaderRun run(b_, caption, label, chapter, recordId, cancel);
    Reset();
    size_t pos = 0;
    while (pos < text.size() && !run.Stop(pos, text.size())) {
      size_t end = pos;
      while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != extra) ++end;
      ++lineNumber_;
      Feed(text.substr(pos, end - pos));
      // CR LF counts as one break, while a lone CR, LF or `extra` counts as one each. Example:
      // "a\r\nb" yields "a", then pos 3 yields "b". "a\r\rb" yields "a", "" and "b". A break at
      // the very end adds no empty last line, because the loop needs pos < size.
      pos = end + (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    End();
  }

 protected:
  // Only trailing spaces and tabs are taken off raw, so its first character stays where it was in
  // the file. AccuChefFormat relies on this for its field code.
  void Feed(const std::string& line) {
    std::string raw = line;
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t')) raw.pop_back();
    const std::string t(textops::TrimBlanks(raw));
    Line(raw, t, textops::LowerAscii(t));
    // This is set after Line, so during Line it tells whether the previous line was empty. Its
    // initial true makes the first line count as following an empty one.
    previousEmpty_ = t.empty();
  }

  // Clears only the shared header values and the builder's recipe; each subclass keeps and clears
  // its own extra fields.
  void Reset() {
    b_.ResetImportRecipe();
    title_.clear();
    category_.clear();
    servings_ = 0;
    state_ = 0;
  }
  // The entry position names the line that opened the recipe, for the builder's notes about it.
  void Begin() {
    Reset();
    state_ = 1;
    b_.SetEntryPosition("line " + Plain(lineNumber_));
  }
  void Ingredient(const std::string& t) { AddIngredientLine(b_, t); }
  // Example: "Sauce" is sent as "\rSauce:\r", a line of its own ending in a colon.
  void Heading(const std::string& text) { b_.AddIngredientText("\r" + text + ":\r"); }
  void Direction(const std::string& t) { b_.AddDirectionText(t); }
  // Each non-empty text is followed by an empty direction line so paragraphs stay apart; an empty
  // text adds nothing.
  void Paragraph(const std::string& t) {
    if (t.empty()) return;
    b_.AddDirectionText(t);
    b_.AddDirectionText("");
  }
  // Stores the recipe when it has a title (and a category when one is
  // required); otherwise notes why it was left out. Back to state 0.
  void Store(bool needCategory = false) {
    if (title_.empty()) {
      b_.NoteSkipped("the recipe has no title");
    } else if (needCategory && category_.empty()) {
      b_.NoteSkipped("the recipe has no category");
    } else {
      // The chapter the builder reports back is not used here; ReaderRun reads the builder's last
      // chapter when it ends.
      int64_t ch = 0;
      b_.StoreImportedRecipe("", title_, category_, servings_, ch);
    }
    // The recipe is reset after both a store and a skip, so state_ is 0 either way and the next
    // recipe starts empty.
    Reset();
  }

  RecipeBuilder& b_;
  std::string title_, category_;
  int servings_ = 0;
  // The meaning of each state above 0 belongs to the subclass; 0 always means waiting for the
  // start of a recipe.
  int state_ = 0;
  // Used only by OwnTextFormat to tell header fields from the same words in the text.
  bool previousEmpty_ = true;
  int64_t lineNumber_ = 0;
};

// Own text export: "<program> Chapter: <name>", the title underlined with
// "=", ingredient lines, ".", direction lines, an optional Base64 photo,
// "Servings: n" and the "Exported from" line.
class OwnTextFormat : public LineFormat {
 public:
  using LineFormat::LineFormat;
  // States: 1 waits for the title, 2 for the "=" underline, 3 reads ingredients until a lone ".",
  // 4 reads directions, and 5 gathers Base64 photo text. The opening line must contain the
  // program's name and "chapter:". The text after its first colon, title-cased, becomes the
  // category.
  void Line(const std::string&, const std::string& t, const std::string& lt) override {
    if (state_ == 0) {
      if (textops::Contains(lt, "pantrela") && textops::Contains(lt, "chapter:")) {
        Begin();
        category_ = Titled(AfterFirstColon(t));
      }
      return;
    }
    // "Photo: n" and "Servings: n" follow an empty line; the same words
    // inside the recipe's own text are text.
    const std::string value = AfterLastColon(t);
    const bool number = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    // Example: in the directions, "Servings: 4" after an empty line ends the recipe. Directly
    // after a direction line it is kept as text. "Servings: four" is never a field, since the
    // value must be all digits.
    const bool field = number && (state_ <= 2 || previousEmpty_ || state_ == 5);
    if (state_ >= 2 && field && textops::StartsWith(lt, "servings:")) {
      servings_ = ValInt(AfterLastColon(t));
      // Finish returns to state 0, so the end line that follows falls into the start check and is
      // ignored.
      Finish();
      return;
    }
    if (state_ >= 2 && textops::Contains(lt, "exported from pantrela")) {
      Finish();
      return;
    }
    if (state_ >= 2 && field && textops::StartsWith(lt, "photo:")) {
      // A negative or missing size becomes 0, so Finish decodes no photo.
      photoSize_ = size_t(std::max(0, ValInt(AfterLastColon(t))));
      photoText_.clear();
      state_ = 5;
      return;
    }
    switch (state_) {
      case 1:
        if (!t.empty()) {
          title_ = Titled(t);
          state_ = 2;
        }
        break;
      case 2:
        if (textops::StartsWith(t, "=")) state_ = 3;
        break;
      case 3:
        if (lt == ".") state_ = 4;
        else Ingredient(t);
        break;
      case 4:
        Direction(t);
        break;
      case 5:
        // Trimmed lines are joined without separators; DecodeBase64 skips any character outside
        // its alphabet anyway.
        photoText_ += t;
        break;
    }
  }
  void End() override {
    // A recipe that got as far as a title is kept even when the file ends without its end line.
    if (state_ >= 2) Finish();
  }

 private:
  void Finish() {
    // The stated size caps the decoded bytes, so extra padding or trailing text is cut off.
    if (photoSize_ > 0) b_.record().photo = DecodeBase64(photoText_, photoSize_);
    photoSize_ = 0;
    photoText_.clear();
    Store();
  }
  size_t photoSize_ = 0;
  std::string photoText_;
};

// From Scratch: "RECIPE BEGINS", "Title    :", "Serves   :", "KeyWords :",
// "Ingredients:", "Instructions:", "Notes:", "RECIPE ENDS".
class FromScratchFormat : public LineFormat {
 public:
  using LineFormat::LineFormat;
  // States: 1 waits for the title, 2 reads header fields, 3 reads ingredients, 4 directions and 5
  // notes.
  void Line(const std::string&, const std::string& t, const std::string& lt) override {
    if (textops::Contains(lt, "recipe begins")) {
      // A new begin line stores an open recipe only when it has a title. An untitled one is
      // dropped by Begin's reset without a note.
      if (state_ != 0 && !title_.empty()) Store();
      Begin();
      return;
    }
    if (state_ == 0) return;
    if (textops::Contains(lt, "recipe ends")) {
      Store();
      return;
    }
    // The label must be followed by two spaces, as in the padded "Title    :" header; a bare
    // "Title:" does not match.
    if (state_ == 1 && title_.empty() && textops::StartsWith(lt, "title  ")) {
      title_ = AfterFirstColon(t);
      state_ = 2;
    } else if (state_ == 2 && textops::StartsWith(lt, "keywords ")) {
      std::string c = FirstCategory(AfterFirstColon(t));
      // Only the first word of the first keyword is kept. Example: "KeyWords : main dish, beef"
      // gives "main dish", then "main", then "Main".
      category_ = Titled(c.substr(0, c.find(' ')));
    } else if (state_ == 2 && textops::StartsWith(lt, "serves ")) {
      servings_ = ValInt(AfterLastColon(t));
    } else if (state_ == 2 && textops::StartsWith(lt, "ingredients:")) {
      state_ = 3;
    } else if (state_ == 3 && textops::StartsWith(lt, "instructions:")) {
      state_ = 4;
    } else if (state_ == 3) {
      if (!t.empty()) Ingredient(t);
    } else if (state_ >= 4 && textops::StartsWith(lt, "notes:")) {
      // Notes become a paragraph of the directions when there are any.
      state_ = 5;
      // Any later "Notes:" line resets this flag, so a second notes block gets its own heading.
      notesStarted_ = false;
      // Text after the colon on the "Notes:" line itself is the first note.
      if (!AfterFirstColon(t).empty()) NoteLine(AfterFirstColon(t));
    } else if (state_ == 4) {
      Direction(t);
    } else if (state_ == 5 && !t.empty()) {
      NoteLine(t);
    }
  }
  void End() override {
    if (state_ >= 2) Store();
  }

 private:
  // The first note is preceded by an empty line, "Notes:" and another empty line, which sets the
  // notes apart from the directions.
  void NoteLine(const std::string& t) {
    if (!notesStarted_) {
      b_.AddDirectionText("");
      b_.AddDirectionText("Notes:");
      b_.AddDirectionText("");
      notesStarted_ = true;
    }
    Direction(t);
  }
  bool notesStarted_ = false;
};

// Cookbook Wizard: "Exported from Cookbook Wizard", "Recipe Name:",
// "Category:", "Servings:", "Ingredients:", "Instructions:", a rule of
// dashes at the end.
class CookbookWizardFormat : public LineFormat {
 public:
  using LineFormat::LineFormat;
  // States: 1 waits for "Recipe Name", 2 reads header fields, 3 reads ingredients and 4 reads
  // directions. The rule of dashes ends the recipe from any open state.
  void Line(const std::string&, const std::string& t, const std::string& lt) override {
    if (state_ == 0) {
      if (textops::Contains(lt, "exported from") && textops::Contains(lt, "cookbook wizard")) Begin();
      return;
    }
    if (textops::Contains(lt, "----------")) {
      Store();
      return;
    }
    if (state_ == 1 && title_.empty() && textops::StartsWith(lt, "recipe name")) {
      title_ = AfterFirstColon(t);
      state_ = 2;
    } else if (state_ == 2 && textops::StartsWith(lt, "category")) {
      // Only the first Category line counts, and only its first comma-separated entry.
      if (category_.empty()) category_ = FirstCategory(AfterFirstColon(t));
    } else if (state_ == 2 && textops::StartsWith(lt, "servings")) {
      servings_ = ValInt(AfterFirstColon(t));
    } else if (state_ == 2 && textops::StartsWith(lt, "ingredients:")) {
      state_ = 3;
    } else if (state_ == 3 && textops::StartsWith(lt, "instructions:")) {
      state_ = 4;
    } else if (state_ == 3) {
      if (!t.empty()) Ingredient(t);
    } else if (state_ == 4) {
      Direction(t);
    }
  }
  void End() override {
    if (state_ >= 2) Store();
  }
};

// Compu-Chef (DOS): a line of stars opens a recipe, the title stands
// between runs of stars, "Categories", "Number of servings", an
// "Ingredients ---" rule, the ingredient lines, an empty line, the
// directions, and "Recipe via Compu-Chef" at the end.
class CompuChefFormat : public LineFormat {
 public:
  using LineFormat::LineFormat;
  // The end line is tested before the state-0 check. When no recipe is open it is simply ignored.
  void Line(const std::string&, const std::string& t, const std::string& lt) override {
    if (textops::Contains(lt, "recipe via compu-chef")) {
      if (state_ != 0) Store();
      return;
    }
    if (state_ == 0) {
      if (OnlyOf(lt, '*')) Begin();
      return;
    }
    // The title line starts and ends with five stars but is not all stars. Example: "***** Apple
    // Pie *****" gives "Apple Pie". The stars are found in t, which has them at the same places as
    // lt.
    if (state_ == 1 && title_.empty() && textops::StartsWith(lt, "*****") && textops::EndsWith(lt, "*****") &&
        !OnlyOf(lt, '*')) {
      std::string s = t;
      s.erase(0, s.find_first_not_of('*'));
      s.erase(s.find_last_not_of('*') + 1);
      title_ = textops::TrimBlanks(s);
      state_ = 2;
    } else if (state_ == 2 && textops::StartsWith(lt, "categories")) {
      category_ = FirstCategory(AfterFirstColon(t));
      state_ = 3;
    } else if ((state_ == 2 || state_ == 3) && textops::Contains(lt, "number of servings")) {
      servings_ = ValInt(AfterFirstColon(t));
      state_ = 3;
    } else if ((state_ == 2 || state_ == 3) && textops::StartsWith(lt, "ingredients") &&
               textops::EndsWith(lt, "-----")) {
      state_ = 4;
    } else if (state_ == 4) {
      // The ingredients end at the first empty line after them, or at a
      // rule that heads the directions.
      if (textops::EndsWith(lt, "-----")) state_ = 5;
      else if (t.empty()) state_ = ingredientsSeen_ ? 5 : 4;
      else {
        Ingredient(t);
        ingredientsSeen_ = true;
      }
    } else if (state_ == 5) {
      Direction(t);
    }
    if (state_ <= 1) ingredientsSeen_ = false;
  }
  void End() override {
    if (state_ >= 2) Store();
  }

 private:
  bool ingredientsSeen_ = false;
};

// Big Oven: "-= Exported from BigOven =-", the title, header fields,
// "-= Ingredients =-" and "-= Instructions =-" (or ingredients after the
// first empty line of the header and directions after the next), and the
// "can be pasted into BigOven" line at the end.
class BigOvenFormat : public LineFormat {
 public:
  using LineFormat::LineFormat;
  // The start marker is tested before the section markers because it also begins with "-=". A
  // start marker while a recipe is open stores that recipe first.
  void Line(const std::string&, const std::string& t, const std::string& lt) override {
    if (textops::StartsWith(lt, "-=") && textops::Contains(lt, "exported") && textops::Contains(lt, "bigoven")) {
      if (state_ != 0) Store();
      Begin();
      return;
    }
    if (state_ == 0) return;
    if (textops::Contains(lt, "recipe can be pasted") && textops::Contains(lt, "bigoven")) {
      Store();
      return;
    }
    // Any other "-= ... =-" line is consumed; names outside the three direction words and
    // "ingredient" leave the state as it is.
    if (textops::StartsWith(lt, "-=") && textops::EndsWith(lt, "=-")) {
      if (textops::Contains(lt, "ingredient")) state_ = 4;
      else if (textops::Contains(lt, "instruction") || textops::Contains(lt, "direction") ||
               textops::Contains(lt, "method"))
        state_ = 5;
      return;
    }
    if (state_ == 1) {
      if (!t.empty() && title_.empty()) {
        title_ = t;
        state_ = 2;
      }
      return;
    }
    if ((state_ == 2 || state_ == 3) && textops::StartsWith(lt, "serving size")) {
      servings_ = ValInt(AfterFirstColon(t));
      state_ = 3;
    } else if ((state_ == 2 || state_ == 3) && textops::StartsWith(lt, "categories")) {
      category_ = FirstCategory(AfterFirstColon(t));
      state_ = 3;
    } else if (state_ == 2 || state_ == 3) {
      // Without section markers, the first empty line after a header field starts the ingredients.
      // Empty lines before any field are ignored.
      if (t.empty() && state_ == 3) state_ = 4;
    } else if (state_ == 4) {
      if (t.empty()) {
        // An empty line before any ingredient is skipped; after one it starts the directions.
        if (ingredientsSeen_) state_ = 5;
      } else {
        Ingredient(t);
        ingredientsSeen_ = true;
      }
    } else if (state_ == 5) {
      Direction(t);
    }
    if (state_ <= 1) ingredientsSeen_ = false;
  }
  void End() override {
    // Unlike the other formats this stores from state 1. A recipe with no title then gets Store's
    // skip note instead of vanishing.
    if (state_ >= 1) Store();
  }

 private:
  bool ingredientsSeen_ = false;
};

// Now You're Cooking and Recipe Processor: a start line, the title, the
// category, then the ingredient lines up to an empty line, then the
// directions up to the end line. A recipe needs a title and a category.
class TitleCategoryFormat : public LineFormat {
 public:
  // `processor` selects which start and end lines are recognised; everything else is shared.
  TitleCategoryFormat(RecipeBuilder& b, bool processor) : LineFormat(b), processor_(processor) {}
  void Line(const std::string&, const std::string& t, const std::string& lt) override {
    const bool start = processor_ ? textops::StartsWith(lt, "rpw") && textops::Contains(lt, "-----")
                                  : textops::StartsWith(lt, "@@@@@") && textops::Contains(lt, "now you're cooking");
    if (start) {
      // Store(true) requires both title and category, otherwise the recipe is noted as skipped.
      if (state_ != 0) Store(true);
      Begin();
      return;
    }
    if (state_ == 0) return;
    const bool end = processor_ ? textops::StartsWith(lt, "+++") : textops::Contains(lt, "exported from");
    if (end) {
      Store(true);
      return;
    }
    switch (state_) {
      case 1:
        if (!t.empty()) {
          title_ = Titled(t);
          state_ = 2;
        }
        break;
      case 2:
        if (!t.empty()) {
          category_ = Titled(FirstCategory(t));
          state_ = 3;
        }
        break;
      case 3:  // before the first ingredient
        if (t.empty()) break;
        state_ = 4;
        // The first non-empty line after the category is itself an ingredient, so it falls through
        // to be handled by case 4.
        [[fallthrough]];
      case 4:
        if (t.empty()) state_ = 5;
        else Ingredient(t);
        break;
      case 5:
        // Nutrition links and analyses are the program's own data.
        if (textops::StartsWith(lt, "nyc nutri")) break;
        if (textops::StartsWith(lt, "yield:") || textops::StartsWith(lt, "servings:"))
          servings_ = ValInt(AfterFirstColon(t));
        Direction(t);
        break;
    }
  }
  void End() override {
    if (state_ >= 2) Store(true);
  }

 private:
  bool processor_;
};

// AccuChef: every line starts with a one-letter field code: A title,
// B category, D servings, H amount and unit of an ingredient, I its item,
// K its preparation, J a direction, Z the end of the recipe.
class AccuChefFormat : public LineFormat {
 public:
  using LineFormat::LineFormat;
  // The field code is the first character of raw, so an indented line matches no code and is
  // ignored. The value is the rest of the line, trimmed.
  void Line(const std::string& raw, const std::string&, const std::string& lt) override {
    if (textops::StartsWith(lt, "*****") && textops::Contains(lt, "accuchef")) {
      // A new banner stores a titled recipe; an untitled one is dropped by Begin's reset.
      if (state_ != 0 && !title_.empty()) Finish();
      Begin();
      return;
    }
    if (state_ == 0 || raw.empty()) return;
    const char code = char(textops::Lower1252((unsigned char)raw[0]));
    const std::string value(textops::TrimBlanks(std::string_view(raw).substr(1)));
    switch (code) {
      case 'a':
        // The first A and B lines win; later ones in the same recipe are ignored.
        if (title_.empty()) title_ = value;
        break;
      case 'b':
        if (category_.empty()) category_ = FirstCategory(value);
        break;
      case 'd':
        servings_ = ValInt(value);
        break;
      case 'h':
        // Each H line starts a new ingredient, so the one gathered so far is finished first.
        EndIngredient();
        amount_ = value;
        open_ = true;
        break;
      case 'i':
        item_ = item_.empty() ? value : item_ + " " + value;
        open_ = true;
        break;
      case 'k':
        if (!value.empty()) prep_ = prep_.empty() ? value : prep_ + ", " + value;
        break;
      case 'j':
        // A direction finishes any pending ingredient first, so ingredient and direction order is
        // kept.
        EndIngredient();
        Paragraph(value);
        break;
      case 'z':
        if (textops::Contains(lt, "recipe definition")) Finish();
        break;
    }
  }
  void End() override {
    if (state_ != 0 && !title_.empty()) Finish();
  }

 private:
  // Builds "amount item, prep". Example: H "1 cup", I "flour" and K "sifted" give "1 cup flour,
  // sifted". A line ending in five dashes (not dashes only) becomes a heading with the dashes cut
  // off, so "Sauce -----" gives "Sauce".
  void EndIngredient() {
    if (!open_) return;
    std::string line(textops::TrimBlanks(amount_ + " " + item_));
    if (!prep_.empty()) line += ", " + prep_;
    const std::string l = textops::LowerAscii(line);
    if (textops::EndsWith(l, "-----") && !OnlyOf(l, '-')) {
      std::string h = line;
      h.erase(h.find_last_not_of('-') + 1);
      Heading(std::string(textops::TrimBlanks(h)));
    } else if (!line.empty()) {
      Ingredient(line);
    }
    amount_.clear();
    item_.clear();
    prep_.clear();
    open_ = false;
  }
  void Finish() {
    EndIngredient();
    Store();
  }
  std::string amount_, item_, prep_;
  bool open_ = false;
};

// Computer Cuisine Deluxe: "Recipe:", "Type:", "Style:", "Serves:",
// "Ingredients:", "Method:", "Recipe Source"/"Recipe Notes" lines, a line
// of ten dashes between recipes. Lines may end at CR, LF or a vertical tab.
class ComputerCuisineFormat : public LineFormat {
 public:
  using LineFormat::LineFormat;
  // States: 1 reads header fields, 3 ingredients and 4 the method. Header fields count only in
  // state 1, but the section lines switch from any open state.
  void Line(const std::string& raw, const std::string& t, const std::string& lt) override {
    if (textops::StartsWith(lt, "recipe:")) {
      if (state_ != 0) Store();
      Begin();
      // The title is t after the seven characters of "recipe:". Example: "Recipe: Pot Roast" gives
      // "Pot Roast".
      title_ = textops::TrimBlanks(std::string_view(t).substr(7));
      return;
    }
    if (state_ == 0) return;
    if (lt.size() >= 10 && OnlyOf(lt, '-')) {
      Store();
      return;
    }
    if (state_ == 1 && textops::StartsWith(lt, "type:")) {
      category_ = FirstCategory(AfterFirstColon(t));
    } else if (state_ == 1 && textops::StartsWith(lt, "style:")) {
      // Style is used only when no Type was read. A Type line that comes after Style still
      // replaces it, so Type wins in either order.
      if (category_.empty()) category_ = FirstCategory(AfterFirstColon(t));
    } else if (state_ == 1 && textops::StartsWith(lt, "serves:")) {
      servings_ = ValInt(AfterFirstColon(t));
    } else if (textops::StartsWith(lt, "ingredients:")) {
      state_ = 3;
    } else if (textops::StartsWith(lt, "method:")) {
      state_ = 4;
    } else if (state_ == 3) {
      if (!t.empty()) Ingredient(t);
    } else if (state_ == 4) {
      if (textops::StartsWith(lt, "recipe source") || textops::StartsWith(lt, "recipe notes")) {
        // A source or notes line is kept whole, after an empty line and ending in two CRs, only
        // when it has text after its colon.
        if (!AfterFirstColon(t).empty()) {
          b_.AddDirectionText("");
          b_.AddDirectionText(t + "\r\r");
        }
      } else {
        Direction(t);
      }
    }
    (void)raw;
  }
  void End() override {
    if (state_ != 0) Store();
  }
};

// Cookware Deluxe: the title on the first line, header fields
// ("Servings:", "Course:"), the ingredient lines (a line ending " ----" is
// a heading), the directions, and "Exported from Cookware Deluxe".
class CookwareDeluxeFormat : public LineFormat {
 public:
  using LineFormat::LineFormat;
  // States: 2 reads the header, 3 ingredients and 4 directions. The servings and course lines are
  // read in any open state.
  void Line(const std::string&, const std::string& t, const std::string& lt) override {
    if (textops::Contains(lt, "exported from cookware deluxe")) {
      if (state_ != 0) Store();
      return;
    }
    // The first non-empty line always opens a recipe as its title, so state 1 is never used here.
    if (state_ == 0) {
      if (!t.empty()) {
        Begin();
        title_ = t;
        state_ = 2;
      }
      return;
    }
    if (textops::StartsWith(lt, "servings:")) {
      servings_ = ValInt(AfterLastColon(t));
      fields_ = true;
      return;
    }
    if (textops::StartsWith(lt, "course:")) {
      category_ = FirstCategory(AfterFirstColon(t));
      fields_ = true;
      return;
    }
    if (state_ == 2) {
      // The header ends at a section name, or at the empty line after it.
      if (lt == "ingredients" || lt == "ingredients:") state_ = 3;
      else if (t.empty() && fields_) state_ = 3;
      else if (!t.empty() && t.find(':') == std::string::npos) {
        state_ = 3;
        Line3(t, lt);
      } else if (!t.empty()) fields_ = true;
      return;
    }
    if (state_ == 3) Line3(t, lt);
    else if (state_ == 4) Direction(t);
  }
  // Without its end line a recipe is kept when more than its first line
  // was read (any text would otherwise give a recipe of its first line).
  void End() override {
    if (state_ >= 3 || fields_) Store();
  }

 private:
  // A direction section name moves to the directions. So does the first empty line after an
  // ingredient. Example: "Dough ----" becomes the heading "Dough".
  void Line3(const std::string& t, const std::string& lt) {
    static const char* const kDirectionNames[] = {"directions", "directions:", "instructions", "instructions:",
                                                  "preparation", "preparation:", "method", "method:"};
    for (const char* n : kDirectionNames)
      if (lt == n) {
        state_ = 4;
        return;
      }
    if (t.empty()) {
      if (ingredientsSeen_) state_ = 4;
      return;
    }
    if (textops::EndsWith(t, " ----")) {
      Heading(std::string(textops::TrimBlanks(t.substr(0, t.size() - 5))));
      return;
    }
    Ingredient(t);
    ingredientsSeen_ = true;
  }
  bool fields_ = false;
  bool ingredientsSeen_ = false;
};

// Builds the format from the builder and any extra constructor arguments (the flag for
// TitleCategoryFormat), then runs it on the file.
template <class F, class... Args>
void RunLines(RecipeBuilder& b, const std::string& file, const char* caption, const std::string& label,
              int64_t& chapter, int64_t& recordId, bool& cancel, Args&&... args) {
  F format(b, std::forward<Args>(args)...);
  format.Run(file, caption, label, chapter, recordId, cancel);
}

// A one-byte length and the text after it, within `width` bytes.
std::string CountedText(std::string_view record, size_t offset, size_t width) {
  if (offset >= record.size()) return "";
  size_t n = std::min<size_t>((unsigned char)record[offset], width);
  n = std::min(n, record.size() - offset - 1);
  return std::string(record.substr(offset + 1, n));
}

// Every word with its first letter upper case and the rest lower case.
std::string WordsCapitalised(std::string s) {
  bool start = true;
  for (char& c : s) {
    const unsigned char u = (unsigned char)c;
    c = char(start ? textops::Upper1252(u) : textops::Lower1252(u));
    start = c == ' ';
  }
  return s;
}

// The recipe part of a record key: the key without its trailing letters.
std::string KeyBase(std::string key) {
  key = textops::TrimBlanks(key);
  while (!key.empty() && textops::IsAsciiLetter((unsigned char)key.back())) key.pop_back();
  return key;
}

}  // namespace

void ImportOwnText(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                   int64_t& recordId, bool& cancel) {
  RunLines<OwnTextFormat>(b, file, "Importing Pantrela Recipes", label, chapter, recordId, cancel);
}
void ImportFromScratch(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                       int64_t& recordId, bool& cancel) {
  RunLines<FromScratchFormat>(b, file, "Importing From Scratch Recipes", label, chapter, recordId, cancel);
}
void ImportCookbookWizard(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                          int64_t& recordId, bool& cancel) {
  RunLines<CookbookWizardFormat>(b, file, "Importing Cookbook Wizard Recipes", label, chapter, recordId, cancel);
}
void ImportCompuChef(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                     int64_t& recordId, bool& cancel) {
  RunLines<CompuChefFormat>(b, file, "Importing Compu-Chef Recipes", label, chapter, recordId, cancel);
}
void ImportBigOven(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                   int64_t& recordId, bool& cancel) {
  RunLines<BigOvenFormat>(b, file, "Importing Big Oven Recipes", label, chapter, recordId, cancel);
}
void ImportNowYoureCooking(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                           int64_t& recordId, bool& cancel) {
  // false selects the Now You're Cooking start and end lines.
  RunLines<TitleCategoryFormat>(b, file, "Importing Now You're Cooking Recipes", label, chapter, recordId, cancel,
                                false);
}
void ImportRecipeProcessor(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                           int64_t& recordId, bool& cancel) {
  RunLines<TitleCategoryFormat>(b, file, "Importing Recipe Processor Recipes", label, chapter, recordId, cancel,
                                true);
}
void ImportAccuChef(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                    int64_t& recordId, bool& cancel) {
  RunLines<AccuChefFormat>(b, file, "Importing AccuChef Recipes", label, chapter, recordId, cancel);
}

// The whole file is read so lines can also end at a vertical tab (0x0B).
void ImportComputerCuisine(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                           int64_t& recordId, bool& cancel) {
  std::string text;
  if (!ReadWholeFile(file, text)) return;
  ComputerCuisineFormat format(b);
  format.RunText(text, "Importing Computer Cuisine Recipes", label, chapter, recordId, cancel, '\x0b');
}

void ImportCookwareDeluxe(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                          int64_t& recordId, bool& cancel) {
  std::string text;
  if (!ReadWholeFile(file, text)) return;
  // A UTF-16 file is made single-byte before its lines are split.
  text = SingleByteText(std::move(text));
  CookwareDeluxeFormat format(b);
  format.RunText(text, "Importing Cookware Deluxe Recipes", label, chapter, recordId, cancel);
}

// Reads fixed-size records from kEdnaFirstRecord; a partial record at the end is not read.
// Consecutive records whose keys share a base make one recipe. Title, category and extra text come
// from the group's first record; every record adds its ingredient and direction slots. The extra
// text ends up as a final paragraph of the directions.
void ImportEdnasCookbook(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                         int64_t& recordId, bool& cancel) {
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return;
  ReaderRun run(b, "Importing Edna's Cookbook Recipes", label, chapter, recordId, cancel);
  std::string title, category, previousBase, extra;
  bool open = false;
  auto store = [&] {
    if (!open) return;
    if (!extra.empty()) {
      b.AddDirectionText("");
      b.AddDirectionText(extra);
    }
    int64_t ch = 0;
    b.StoreImportedRecipe("", title, category, 0, ch);
    b.ResetImportRecipe();
    open = false;
  };
  int64_t number = 0;
  for (size_t at = kEdnaFirstRecord; at + kEdnaRecordSize <= bytes.size(); at += kEdnaRecordSize) {
    if (run.Stop(at, bytes.size())) break;
    // The count includes the caption record, so the entry position is the record's place in the
    // file.
    ++number;
    const std::string_view rec(bytes.data() + at, kEdnaRecordSize);
    const std::string key = CountedText(rec, 2, 6);
    const std::string base = KeyBase(key);
    const std::string recTitle = WordsCapitalised(std::string(textops::TrimBlanks(CountedText(rec, 77, 40))));
    // The caption record is skipped before previousBase is updated, so it never joins or splits a
    // recipe.
    if (textops::LowerAscii(recTitle) == "name of recipe") continue;  // the record of field captions
    if (!open || base.empty() || base != previousBase) {
      store();
      // Needed for the first record, when store returns at once because no recipe is open.
      b.ResetImportRecipe();
      b.SetEntryPosition("record " + Plain(number));
      open = true;
      title = recTitle;
      category = WordsCapitalised(std::string(textops::TrimBlanks(CountedText(rec, 9, 16))));
      extra = textops::TrimBlanks(CountedText(rec, 26, 50));
    }
    previousBase = base;
    for (size_t i = 0; i < 12; ++i) {
      // Twelve 34-byte slots from offset 118, each a count byte and up to 33 characters,
      // lower-cased. They end at 526, where the direction slots begin.
      std::string line = textops::LowerAscii(textops::TrimBlanks(CountedText(rec, 118 + 34 * i, 33)));
      if (!line.empty()) AddIngredientLine(b, line);
    }
    for (size_t i = 0; i < 12; ++i) {
      // Twelve 71-byte slots from offset 526, each up to 70 characters. Lines are kept untrimmed,
      // but blank ones are skipped.
      const std::string line = CountedText(rec, 526 + 71 * i, 70);
      if (!textops::TrimBlanks(line).empty()) b.AddDirectionText(line);
    }
  }
  store();
}

// The whole file becomes one recipe whose ingredient text is the file's text. Its title is the
// file name without folder and extension, title-cased. Example: "/x/soup notes.txt" gives "soup
// notes" before TitleCase.
void ImportInformationText(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                           int64_t& recordId, bool& cancel) {
  if (!Exists(file)) return;
  ReaderRun run(b, "Import Information Text", label, chapter, recordId, cancel);
  std::string bytes;
  {
    File f = File::Open('i', file);
    // The read limit leaves room for a two-byte mark plus two bytes per unit, so a UTF-16 file can
    // still give the full 64990 characters.
    bytes = f.ReadBytes(int64_t(std::min<uint64_t>(f.Size(), 64990 * 2 + 2)));
  }
  bytes = SingleByteText(std::move(bytes));
  if (bytes.size() > 64990) bytes.resize(64990);
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    // LF and NUL are dropped and tabs become spaces, so only CR is left to break lines.
    if (c == '\n' || c == '\0') continue;
    text += c == '\t' ? ' ' : c;
  }
  size_t slash = file.find_last_of('/');
  std::string title = slash == std::string::npos ? file : file.substr(slash + 1);
  size_t dot = title.rfind('.');
  // dot > 0 keeps a name such as ".notes" whole instead of leaving an empty title.
  if (dot != std::string::npos && dot > 0) title.resize(dot);
  TitleCase(title);
  b.ResetImportRecipe();
  b.SetEntryPosition("the whole file");
  // A file that holds only blanks and CRs is noted as skipped rather than stored as an empty
  // recipe.
  if (textops::TrimBlanks(text).find_first_not_of('\r') == std::string::npos) {
    b.NoteSkipped("the file holds no text");
    return;
  }
  b.record().ingredients = std::move(text);
  int64_t ch = 0;
  b.StoreImportedRecipe("", title, "", 0, ch);
  // Position equal to size, so the progress shows the work as complete.
  run.Stop(1, 1);
}

}  // namespace pantrela
