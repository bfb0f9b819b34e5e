// The walk over title, ingredients and directions, the case of a
// replacement, the dictionary word form and the misspelled-word line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/context.h"
#include "foundation/file.h"
#include "spellcheck/walk.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace pantrela::testing {
namespace {

using spell::SpellDictionary;
using spell::StringField;

// The pairs are sorted by plain byte order before they are appended, so the lookup sees them in
// order without a save; for lower-case words and apostrophes this matches the upper-cased order.
SpellDictionary Dictionary(std::vector<std::pair<std::string, std::string>> entries) {
  std::sort(entries.begin(), entries.end());
  SpellDictionary d;
  for (const auto& [w, r] : entries) d.Append(w, r);
  return d;
}

// One walk's record: its events, and the three texts as the walk left them.
struct Walked {
  std::vector<std::string> events;  // "stop WORD" or "replaced OLD NEW", in walk order
  std::string title, ingredients, directions;
};

// Walks the three texts to the end, answering every stop with "Next".
Walked Walk(SpellDictionary& d, const std::string& title, const std::string& ingredients,
            const std::string& directions, bool info = false) {
  AppContext ctx;
  // The fields start as copies of the texts, and the walk edits them in place through the pointers
  // below.
  StringField f[3] = {StringField(title), StringField(ingredients), StringField(directions)};
  spell::SpellWalk walk;
  walk.fields = {&f[0], &f[1], &f[2]};
  walk.info = info;
  Walked out;
  // Every replacement the walk makes without stopping is recorded here, old word first.
  walk.onReplace = [&](const std::string& old, const std::string& now) {
    out.events.push_back("replaced " + old + " " + now);
  };
  walk.Start();
  // Each true result is a stop with the misspelled word selected, and calling again goes on from
  // it, the same as answering "Next". The cap of 100 events ends a walk that never finishes.
  while (spell::FindNextMisspelled(ctx, d, walk)) {
    out.events.push_back("stop " + walk.Current().Selected());
    if (out.events.size() > 100) break;
  }
  // At the end every field has its caret at 0 and no selection.
  for (const StringField& field : f) {
    EXPECT_EQ(field.caret, 0);
    EXPECT_EQ(field.selStart, field.selEnd);
  }
  EXPECT_TRUE(walk.finished);
  out.title = f[0].text;
  out.ingredients = f[1].text;
  out.directions = f[2].text;
  return out;
}

TEST(SpellWalk, WordsAreCutAndTrimmedAsWritten) {
  // "Stir" and "Don't" match lower-case entries, so the lookup ignores case.
  SpellDictionary d = Dictionary({{"stir", ""}, {"well", ""}, {"don't", ""}, {"teh", "the"}, {"cup", ""}});
  // A trailing dot is trimmed but an inner one is kept ("e.g"), three dots between words split
  // them, carriage returns and a trailing comma end words, and the last case keeps its final byte,
  // which is above 127, as part of the word and stops on it.
  const struct {
    const char* text;
    std::vector<std::string> events;
  } cases[] = {
      {"Stir well... then", {"stop then"}},
      {"stir...well", {}},                     // the word ends before the second dot
      {"Use e.g. cumin", {"stop Use", "stop e.g", "stop cumin"}},
      {"don't stir", {}},
      {"\"Don't\" (stir)", {}},                 // quote marks and brackets trimmed
      {"won't", {"stop won't"}},
      {"a 2 12 1/2 350F", {"stop 350F"}},       // short words and words without a letter skipped
      {"cup\rcup\r\rstir,", {}},
      {"", {}},
      {"   ", {}},
      {"caf\xe9", {"stop caf\xe9"}},
  };
  // Each text goes into the directions field, with the title and the ingredients empty.
  for (const auto& c : cases) EXPECT_EQ(Walk(d, "", "", c.text).events, c.events) << c.text;
}

TEST(SpellWalk, CorrectionsReplaceInTheWordsCaseWithoutStopping) {
  // Words with a replacement are changed in place and reported through onReplace, never as stops.
  // "Soup" is the only stop, because "Add" is an entry and "2" is skipped.
  SpellDictionary d = Dictionary({{"teh", "the"}, {"tomatos", "tomatoes"}, {"add", ""}});
  const Walked w = Walk(d, "Teh Soup", "2 tomatos, TOMATOS", "Add teh TEH Teh tEH.");
  // The replacement follows the word's case: all lower stays lower, all upper gives upper, and any
  // other mix gives a capital first letter, as "tEH" becoming "The" shows.
  EXPECT_EQ(w.events, (std::vector<std::string>{"replaced Teh The", "stop Soup", "replaced tomatos tomatoes",
                                                "replaced TOMATOS TOMATOES", "replaced teh the", "replaced TEH THE",
                                                "replaced Teh The", "replaced tEH The"}));
  EXPECT_EQ(w.title, "The Soup");
  EXPECT_EQ(w.ingredients, "2 tomatoes, TOMATOES");
  EXPECT_EQ(w.directions, "Add the THE The The.");
}

TEST(SpellWalk, AnInformationTextGoesFromTheTitleToTheDirections) {
  SpellDictionary d;
  // With info set the ingredients field is skipped, so "zzkk" is never stopped; with an empty
  // dictionary every other word is.
  EXPECT_EQ(Walk(d, "Notes", "zzkk", "qqrr", true).events, (std::vector<std::string>{"stop Notes", "stop qqrr"}));
  EXPECT_EQ(Walk(d, "Notes", "zzkk", "qqrr", false).events,
            (std::vector<std::string>{"stop Notes", "stop zzkk", "stop qqrr"}));
}

TEST(SpellWalk, StopsSelectTheWordAndNextGoesOnFromTheCaret) {
  AppContext ctx;
  SpellDictionary d = Dictionary({{"bake", ""}});
  StringField title, ingredients, directions("bake tartt well");
  spell::SpellWalk walk;
  walk.fields = {&title, &ingredients, &directions};
  walk.Start();
  ASSERT_TRUE(spell::FindNextMisspelled(ctx, d, walk));
  // The stop is in field 2 with "tartt" selected at bytes 5 to 10, and the caret at 11, one past
  // the space after the word.
  EXPECT_EQ(walk.field, 2);
  EXPECT_EQ(directions.selStart, 5);
  EXPECT_EQ(directions.selEnd, 10);
  EXPECT_EQ(directions.caret, 11);
  // The user corrects by hand; the walk goes on after the corrected word.
  directions.ReplaceSelection("tart");
  // The selection is put back on the corrected word before the next call.
  directions.SetSelection(5, 9);
  ASSERT_TRUE(spell::FindNextMisspelled(ctx, d, walk));
  EXPECT_EQ(directions.Selected(), "well");
  // After the last word the walk reports no stop and is finished, and later calls keep returning
  // false.
  EXPECT_FALSE(spell::FindNextMisspelled(ctx, d, walk));
  EXPECT_TRUE(walk.finished);
  EXPECT_FALSE(spell::FindNextMisspelled(ctx, d, walk));
  // With quit set, a fresh walk returns no stop, even though "tart" and "well" are not entries.
  ctx.quit = 1;
  walk.Start();
  EXPECT_FALSE(spell::FindNextMisspelled(ctx, d, walk));
}

TEST(SpellWalk, ReplaceTakesTheCaseOfTheSelection) {
  // Once sorted, "thyme" is entry 0 and "tomatos" entry 1; current picks the entry each case uses.
  SpellDictionary d = Dictionary({{"tomatos", "tomatoes"}, {"thyme", ""}});
  const struct {
    const char* selected;
    int entry;
    const char* result;
  } cases[] = {
      {"tomatos", 1, "tomatoes"}, {"Tomatos", 1, "Tomatoes"}, {"TOMATOS", 1, "TOMATOES"},
      {"toMatos", 1, "Tomatoes"}, {"Tyme", 0, "Thyme"},        {"12", 0, "THYME"},
  };
  // The brackets check that only the selection is replaced. "Tyme" uses entry 0, which has no
  // replacement, so the entry's own word is used, in the selection's case. "12" has no lower-case
  // letter, so it gets upper case. After each replace the selection covers the new word and the
  // caret sits at its end.
  for (const auto& c : cases) {
    StringField f(std::string("[") + c.selected + "]");
    f.SetSelection(1, 1 + int(std::string(c.selected).size()));
    d.current = c.entry;
    spell::ReplaceWithEntry(d, f);
    EXPECT_EQ(f.text, std::string("[") + c.result + "]") << c.selected;
    EXPECT_EQ(f.Selected(), c.result) << c.selected;
    EXPECT_EQ(f.caret, 1 + int(std::string(c.result).size())) << c.selected;
  }
  // With an empty dictionary the text is left as it was.
  SpellDictionary none;
  StringField f("word");
  f.SetSelection(0, 4);
  spell::ReplaceWithEntry(none, f);
  EXPECT_EQ(f.text, "word");
}

TEST(EditDictionaryWord, ErrorLinesUntilAValidWordOrCancel) {
  TempDir dir;
  AppContext ctx;
  ctx.SetFolders(dir.path(), dir.path());
  ScriptedDialogs dialogs;
  // The word and the replacement come back trimmed and lower-cased, and a replacement equal to the
  // word is dropped. A rejected word reopens the form with kBadCharacters or kTooShort after the
  // caption, until a valid word is given or the form is cancelled.
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> answers;
    std::vector<int> buttons;
    int result;
    std::vector<std::string> messages;
    std::string word, replacement;
  } cases[] = {
      {"saved", {{"  Basil ", " BASIL "}}, {1}, 0, {"Add"}, "basil", ""},
      {"correction", {{"Teh", "The"}}, {1}, 0, {"Add"}, "teh", "the"},
      {"cancel", {{"basil", ""}}, {2}, 1, {"Add"}, "ab", ""},
      {"bad then short then fine",
       {{"bas1l", ""}, {"b", ""}, {"bay", ""}},
       {1, 1, 1},
       0,
       {"Add", std::string("Add") + spell::kBadCharacters, std::string("Add") + spell::kTooShort},
       "bay",
       ""},
      {"bad then cancel", {{"two words", ""}, {"x", ""}}, {1, 2}, 1, {"Add", std::string("Add") + spell::kBadCharacters},
       "two words", ""},
  };
  // Answers and button presses are queued in order; button 1 accepts the form and 2 cancels it, as
  // the results 0 and 1 show.
  for (const auto& c : cases) {
    dialogs.shown.clear();
    for (const auto& a : c.answers) dialogs.formAnswers.push_back(a);
    for (int b : c.buttons) dialogs.buttons.push_back(b);
    DeleteFile(ctx.files.statusLog);
    // "ab" is the word the form opens with.
    std::string word = "ab", replacement;
    EXPECT_EQ(spell::EditDictionaryWord(ctx, dialogs, "Add", word, replacement), c.result) << c.what;
    std::vector<std::string> messages;
    for (const Shown& s : dialogs.shown) {
      messages.push_back(s.text);
      EXPECT_EQ(s.kind, "form");
      EXPECT_EQ(s.buttons, "Watch For|Replace With");
    }
    EXPECT_EQ(messages, c.messages) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(word, c.word) << c.what;
      EXPECT_EQ(replacement, c.replacement) << c.what;
    }
    // Every case expects the same two status-log lines, whatever the answers were.
    EXPECT_EQ(ReadBytes(ctx.files.statusLog), "ab - 1 - 97\r\nab - 2 - 98\r\n") << c.what;
    dialogs.formAnswers.clear();
    dialogs.buttons.clear();
  }
}

TEST(MisspelledWordLine, AWindowOfSixtyBytesAroundTheWord) {
  const std::string longText = std::string(100, 'x') + " tartt " + std::string(100, 'y');
  const struct {
    std::string text;
    int start, end;
    std::string window;
    int from, to;
  } cases[] = {
      {"Bake\rthe tartt well", 9, 14, "Bake the tartt well", 9, 14},
      {longText, 101, 106, std::string(26, 'x') + " tartt " + std::string(27, 'y'), 27, 32},
      {"tartt " + std::string(80, 'z'), 0, 5, "tartt " + std::string(54, 'z'), 0, 5},
      {std::string(80, 'z') + " tartt", 81, 86, std::string(26, 'z') + " tartt", 27, 32},
  };
  // The window starts 27 bytes before the word (26 'x' and a space in the long case) and runs to
  // 60 bytes or to the end of the text. The long case gives 27 + 5 + 28 = 60, a word at the start
  // gives 6 + 54 = 60, and a word at the end gives only 27 + 5 = 32, because the window is not
  // moved back to fill the space. A carriage return shows as a space, and wordFrom and wordTo are
  // offsets into the window.
  for (const auto& c : cases) {
    StringField f(c.text);
    f.SetSelection(c.start, c.end);
    const spell::WordWindow w = spell::MisspelledWordWindow(f);
    EXPECT_EQ(w.text, c.window) << c.text;
    EXPECT_EQ(w.wordFrom, c.from) << c.text;
    EXPECT_EQ(w.wordTo, c.to) << c.text;
  }
}

}  // namespace
}  // namespace pantrela::testing
