// The spell-check screen opened from the editor: the stop on a word and its
// line, Replace from a list row, Correct, Next, Add, the end of the walk and
// Stop back into the editor; the dictionary list's keys, right click and
// Delete.
#include "ui/spell_check.h"

#include "foundation/file.h"
#include "support/scripted_dialogs.h"
#include "ui/recipe_view.h"
#include "ui_harness.h"

namespace pantrela::ui::testing {
namespace {

using pantrela::testing::ScriptedDialogs;

std::string Entry(const std::string& word, const std::string& replacement = "") {
  return std::string(1, char(3 + word.size() + replacement.size())) + char(word.size()) + word +
         char(replacement.size()) + replacement;
}

class SpellScreenTest : public UiTest {
 protected:
  void ClickId(int id, int button = SDL_BUTTON_LEFT) { PushClick(CX(id), CY(id), button); }
  // Centre of a row of the dictionary list (0 = the first visible row).
  void ClickRow(int row, int button = SDL_BUTTON_LEFT) {
    const widgets::Control* c = Gui().ById(kIdSpellList);
    ASSERT_NE(c, nullptr);
    const int rh = std::max(8, Gui().fonts.fieldHeight);
    PushClick((c->x1 + c->x2) / 2, c->y1 + 1 + row * rh + rh / 2, button);
  }
  std::string Caption(int id) {
    const widgets::Control* c = Gui().ById(id);
    return c ? c->caption : "?";
  }
  void OpenWithRecipe(const std::string& title, const std::string& ingredients, const std::string& directions,
                      const std::string& dictionary) {
    WriteBytes(ctx.files.recipe, GenRecord(0, 1001, 2, {{1, "Breads"}}) +
                                     GenRecord(11, 1001, 0, {{1, title}, {2, ingredients}, {3, directions}}));
    WriteBytes(ctx.files.dictionary, dictionary);
    Open();
    ctx.SetDialogs(&dialogs);
  }
  ScriptedDialogs dialogs;
};

TEST_F(SpellScreenTest, WalksStopsReplacesCorrectsAddsAndStopsBackInTheEditor) {
  OpenWithRecipe("Teh Bread", "2 cups flour\r1 egg yolke", "Mix teh flour. Bake well.",
                 Entry("bake") + Entry("bread") + Entry("cups") + Entry("egg") + Entry("flour") + Entry("mix") +
                     Entry("teh", "the") + Entry("yolk") + Entry("yolks"));
  int screen = 0;
  std::string firstCount, atEnd;
  steps = {
      [&] { EditCurrentRecipe(*program->screens); },
      [&] { ClickId(155); },  // "Spell Check"
      [&] {
        // "Teh" became "The" on the way; the walk stops on "yolke", and the
        // list is at its nearest entry.
        screen = ctx.screen;
        firstCount = Caption(kIdSpellCount);
        ClickRow(8);  // "yolks"
      },
      [&] { ClickRow(8); },  // the current row again: Replace
      [&] {
        dialogs.formAnswers.push_back({"welll"});
        ClickId(kIdSpellNext);  // on to "well"
      },
      [&] { ClickId(kIdSpellCorrect); },  // "well" -> "welll" by hand, not in the dictionary
      [&] {
        dialogs.formAnswers.push_back({"Welll", ""});
        ClickId(kIdSpellAdd);
      },
      [&] { ClickId(kIdSpellNext); },
      [&] {
        atEnd = Caption(kIdSpellCount);
        ClickId(kIdSpellStop);
      },
      [&] { ClickId(158); },  // the editor's "Save"
  };
  Run();
  EXPECT_EQ(screen, 12);
  EXPECT_EQ(firstCount, "9 Words In Dictionary");
  EXPECT_EQ(atEnd, "10 Words In Dictionary");
  std::vector<std::string> shown;
  for (const auto& s : dialogs.shown) shown.push_back(s.kind + ": " + s.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"form: Correct Misspelled Word|Word will not be added to dictionary",
                                             "form: Add Dictionary Word"}));
  EXPECT_EQ(dialogs.shown[0].items, std::vector<std::string>{"well"});
  EXPECT_EQ(dialogs.shown[1].items, (std::vector<std::string>{"welll", ""}));
  // The dictionary file has the new word in its place.
  EXPECT_EQ(ReadBytes(ctx.files.dictionary), Entry("bake") + Entry("bread") + Entry("cups") + Entry("egg") +
                                                 Entry("flour") + Entry("mix") + Entry("teh", "the") +
                                                 Entry("welll") + Entry("yolk") + Entry("yolks"));
  ASSERT_EQ(Titles(), std::vector<std::string>{"The Bread"});
  Db().LoadCurrent(uint64_t(Db().Entry(Db().recipeList().entries[0]).fileOffset()));
  EXPECT_EQ(Db().current().ingredients, "2 cups flour\r1 egg yolks");
  EXPECT_EQ(Db().current().directions, "Mix the flour. Bake welll.");
}

TEST_F(SpellScreenTest, TheWordLineAndTheEndOfTheWalk) {
  OpenWithRecipe("Bread", "", "x", Entry("bread"));
  std::vector<std::string> lines;
  EditorAreas areas;
  CurrentRecord r;
  r.title = "Rye Bread";
  r.directions = "Knead\rthe dough.";
  FillEditorAreas(r, areas);
  steps = {
      [&] { RunSpellCheck(*program->screens, areas, false); },
      [&] {
        lines.push_back(areas[0].Selected());
        ClickId(kIdSpellNext);
      },
      [&] {
        lines.push_back(areas[2].Selected());
        PushKey(SDLK_n, KMOD_NONE, "n");  // the button's letter
      },
      [&] {
        lines.push_back(areas[2].Selected());
        ClickId(kIdSpellNext);
      },
      [&] {
        lines.push_back(areas[2].Selected());
        ClickId(kIdSpellNext);
      },
      [&] {
        lines.push_back(std::to_string(areas[0].caret + areas[2].caret));
        // Nothing selected: no word to correct.
        ClickId(kIdSpellCorrect);
      },
      [&] { ClickId(kIdSpellStop); },
  };
  Run();
  EXPECT_EQ(lines, (std::vector<std::string>{"Rye", "Knead", "the", "dough", "0"}));
  ASSERT_EQ(dialogs.Messages(), std::vector<std::string>{kNoWordToCorrect});
}

TEST_F(SpellScreenTest, ListKeysRightClickEditAndDeleteKeepCurrentInRange) {
  std::string words;
  for (char c = 'a'; c <= 'o'; ++c) words += Entry(std::string(2, c));  // aa .. oo
  OpenWithRecipe("Bread", "", "x", words);
  EditorAreas areas;
  FillEditorAreas(CurrentRecord{}, areas);
  std::string afterEdit;
  steps = {
      [&] { RunSpellCheck(*program->screens, areas, false); },
      [&] { PushKey(SDLK_END); },
      [&] {
        dialogs.buttons.push_back(1);  // OK
        PushKey(SDLK_DELETE);  // the last entry, "oo"
      },
      [&] { PushKey(SDLK_HOME); },
      [&] {
        dialogs.formAnswers.push_back({"ab", "about"});
        ClickRow(1, SDL_BUTTON_RIGHT);  // "bb": edited to "ab" -> "about"
      },
      [&] {
        afterEdit = Caption(kIdSpellCount);
        PushKey(SDLK_DOWN);
      },
      [&] { PushKey(SDLK_DOWN); },
      [&] {
        dialogs.buttons.push_back(2);  // Cancel
        ClickId(kIdSpellDelete);
      },
      [&] { ClickId(kIdSpellDown); },  // the list one row down: "ab" is the first row shown
      [&] { ClickRow(0); },
      [&] {
        dialogs.buttons.push_back(2);
        PushKey(SDLK_DELETE);
      },
      [&] { ClickId(kIdSpellStop); },
  };
  Run();
  std::vector<std::string> shown;
  for (const auto& s : dialogs.shown) shown.push_back(s.kind + ": " + s.text);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "message: Are you sure you want to delete|oo|from the spell check dictionary?",
                       "form: Edit Dictionary Word",
                       "message: Are you sure you want to delete|dd|from the spell check dictionary?",
                       "message: Are you sure you want to delete|ab|from the spell check dictionary?",
                   }));
  EXPECT_EQ(afterEdit, "14 Words In Dictionary");
  std::string expected = Entry("aa") + Entry("ab", "about");
  for (char c = 'c'; c <= 'n'; ++c) expected += Entry(std::string(2, c));
  EXPECT_EQ(ReadBytes(ctx.files.dictionary), expected);
}

// A press on an arrow that is released after a few repeat ticks (a slow
// click, or a loaded machine delivering the ticks first) moves one row.
TEST_F(SpellScreenTest, AShortPressOnAnArrowStepsOneRow) {
  std::string words;
  for (char c = 'a'; c <= 'o'; ++c) words += Entry(std::string(2, c));
  OpenWithRecipe("Bread", "", "x", words);
  EditorAreas areas;
  FillEditorAreas(CurrentRecord{}, areas);
  steps = {
      [&] { RunSpellCheck(*program->screens, areas, false); },
      [&] { PushButton(true, CX(kIdSpellDown), CY(kIdSpellDown)); },
      [&] {
        SDL_Delay(200);
        PushButton(false, CX(kIdSpellDown), CY(kIdSpellDown));
      },
      [&] { ClickRow(0); },
      [&] {
        dialogs.buttons.push_back(2);  // Cancel
        PushKey(SDLK_DELETE);
      },
      [&] { ClickId(kIdSpellStop); },
  };
  Run();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Are you sure you want to delete|bb|from the spell check dictionary?");
}

}  // namespace
}  // namespace pantrela::ui::testing
