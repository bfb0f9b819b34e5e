#include "ui/recipe_view.h"

#include "database/editing.h"
#include "database/master_index.h"
#include "ui_harness.h"

namespace pantrela::ui::testing {
namespace {

TEST(GrocerySearchWord, TrimsToLettersAndDropsThePlural) {
  const std::pair<const char*, const char*> cases[] = {
      {"tomatoes", "tomato"}, {"(Potatoes),", "Potato"}, {"eggs;", "egg"},       {"half-and-half", "half and half"},
      {"1/2", ""},             {"flour", "flour"},        {"\"leeks\"", "leek"},
  };
  for (const auto& [word, want] : cases) EXPECT_EQ(GrocerySearchWord(word), want) << word;
}

class RecipeViewTest : public UiTest {
 protected:
  std::string CurrentTitle() { return Db().current().title; }
  void ClickId(int id) { PushClick(CX(id), CY(id)); }
};

TEST_F(RecipeViewTest, EnterOpensTheViewArrowsStepAndEnterGoesBack) {
  WriteSmallCollection();
  Open();
  std::vector<std::string> seen;
  int screenInView = 0;
  steps = {
      [&] { PushKey(SDLK_RETURN); },
      [&] {
        screenInView = ctx.screen;
        seen.push_back(CurrentTitle());
        PushKey(SDLK_RIGHT);
      },
      [&] {
        seen.push_back(CurrentTitle());
        ClickId(kIdViewPrevious);
      },
      [&] {
        seen.push_back(CurrentTitle());
        PushKey(SDLK_LEFT);  // already the first: stays
      },
      [&] {
        seen.push_back(CurrentTitle());
        PushKey(SDLK_RETURN);
      },
      [&] { EXPECT_EQ(ctx.screen, kScreenRecipes); },
  };
  Run();
  EXPECT_EQ(screenInView, kScreenRecipe);
  EXPECT_EQ(seen, (std::vector<std::string>{"Angel Cake", "Bagels", "Angel Cake", "Angel Cake"}));
}

TEST_F(RecipeViewTest, AnEditSavedInTheEditorIsTheCurrentRecipeAfterwards) {
  WriteSmallCollection();
  Open();
  int64_t id = 0;
  steps = {
      [&] { PushKey(SDLK_RETURN); },
      [&] {
        id = Db().current().recordId();
        ClickId(kIdViewEdit);
      },
      [&] {
        EXPECT_EQ(ctx.screen, 9);
        PushKey(SDLK_END);
        PushText(" Deluxe");
      },
      [&] { ClickId(158); },  // Save
      [&] {
        EXPECT_EQ(ctx.screen, kScreenRecipe);
        EXPECT_EQ(CurrentTitle(), "Angel Cake Deluxe");
      },
  };
  Run();
  // Saved from "All Recipes", the recipe's own chapter is shown afterwards.
  EXPECT_EQ(Db().ChapterNameByKey(Db().CurrentChapterKey()), "Cakes");
  EXPECT_EQ(Titles(), std::vector<std::string>{"Angel Cake Deluxe"});
  EXPECT_EQ(Db().recipeList().current, 0);
  EXPECT_EQ(Db().Entry(Db().recipeList().entries[0]).recordId(), id);
}

TEST_F(RecipeViewTest, ANewRecipeInAllRecipesIsRefusedUntilItHasAChapter) {
  WriteSmallCollection();
  Open();
  bool refused = false;
  steps = {
      [&] { AddRecord(*program->screens, kKindRecipe); },
      [&] { PushText("Leek Soup"); },
      [&] { ClickId(158); },
      [&] {
        refused = Shows("Please select a chapter for this recipe!");
        PushKey(SDLK_RETURN);
      },
      [&] { ClickId(159); },  // Cancel
  };
  Run();
  EXPECT_TRUE(refused);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Angel Cake", "Bagels", "Minestrone", "Rye"}));
}

TEST_F(RecipeViewTest, AnEmptyChapterShowsItsNoticeAndRefusesCommands) {
  WriteSmallCollection();
  Open();
  bool notice = false;
  steps = {
      [&] {
        Db().ChooseChapter(Db().CreateChapter("Drinks"));
        Db().BuildRecipeList();
        ClickId(kScreenRecipe);  // the "Recipe" tab
      },
      [&] { ClickId(kIdViewFind); },
      [&] {
        notice = Shows("There are no recipes in this chapter");
        PushKey(SDLK_RETURN);
      },
  };
  Run();
  EXPECT_TRUE(notice);
}

// Find scrolls just far enough to show the first line holding the text
// (any case) or says there is none; Delete asks first, Enter on the
// question cancels it and nothing else, and after OK the next recipe takes
// the deleted one's place in the list.
TEST_F(RecipeViewTest, FindAndDelete) {
  std::string directions;
  for (int i = 0; i < 120; ++i) directions += "Step " + std::to_string(i) + ": stir.\r";
  directions += "Garnish with PARSLEY.";
  WriteBytes(ctx.files.recipe, GenRecord(0, 1001, 2, {{1, "Soups"}}) +
                                   GenRecord(11, 1001, 0, {{1, "A Long Soup"}, {3, directions}}) +
                                   GenRecord(12, 1001, 0, {{1, "Barley Soup"}}) +
                                   GenRecord(13, 1001, 0, {{1, "Corn Soup"}}));
  Open();
  auto view = [&] { return program->screens->recipeView; };
  int found = -1, lineY = 0, lineH = 0, pane = 0;
  bool noMatch = false, asked = false, askedAgain = false;
  std::vector<std::string> afterCancel;
  steps = {
      [&] { PushKey(SDLK_RETURN); },
      [&] { ClickId(kIdViewFind); },
      [&] {
        PushText("parsley");
        PushKey(SDLK_RETURN);
      },
      [&] {
        found = view()->scroll();
        for (const ViewLine& l : view()->lines())
          if (l.text.find("PARSLEY") != std::string::npos) {
            lineY = l.y;
            lineH = l.height;
          }
        const widgets::Control* c = Gui().ById(kIdViewPane);
        pane = c ? c->y2 - c->y1 : 0;
        ClickId(kIdViewFind);
      },
      [&] {
        PushText("saffron");
        PushKey(SDLK_RETURN);
      },
      [&] {
        noMatch = Shows("No match found for") && Shows("saffron");
        PushKey(SDLK_RETURN);
      },
      [&] { PushKey(SDLK_RIGHT); },  // Barley Soup
      [&] { PushKey(SDLK_DELETE); },
      [&] {
        asked = Shows(kConfirmDeleteRecipe);
        PushKey(SDLK_RETURN);  // Cancel, the default: the view stays
      },
      [&] {
        afterCancel = Titles();
        ClickId(kIdViewDelete);
      },
      [&] {
        askedAgain = Shows(kConfirmDeleteRecipe);
        ClickId(widgets::kIdButtonBase);  // OK
      },
      [&] {},  // the click's release
  };
  Run();
  // The matching line is the last one shown: scrolled just enough.
  EXPECT_GT(found, 0);
  EXPECT_EQ(found, lineY + lineH - pane);
  EXPECT_TRUE(noMatch);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(askedAgain);
  EXPECT_EQ(afterCancel, (std::vector<std::string>{"A Long Soup", "Barley Soup", "Corn Soup"}));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A Long Soup", "Corn Soup"}));
  EXPECT_EQ(Db().recipeList().current, 1);
  EXPECT_EQ(CurrentTitle(), "Corn Soup");
}

// The editor's servings button takes MIN(255, value) and 0 hides the
// servings line; a chapter chosen in the editor is shown afterwards with the
// recipe current.
TEST_F(RecipeViewTest, ServingsAndChapterFromTheEditor) {
  WriteSmallCollection();
  Open();
  auto servesShown = [&] {
    RecipeView v(*program->screens);
    v.Load(false);
    v.BuildLines();
    for (const ViewLine& l : v.lines())
      if (l.kind == ViewLine::kServes) return l.text;
    return std::string();
  };
  std::string shown300, shown0;
  steps = {
      [&] { PushKey(SDLK_RETURN); },  // Angel Cake, in Cakes
      [&] { ClickId(kIdViewEdit); },
      [&] { ClickId(157); },  // "Serves 4"
      [&] {
        PushText("300");
        PushKey(SDLK_RETURN);
      },
      [&] { ClickId(143); },  // the chapter chooser
      [&] {
        PushText("B");  // Breads
        PushKey(SDLK_RETURN);
      },
      [&] { ClickId(158); },  // Save
      [&] {
        shown300 = servesShown();
        ClickId(kIdViewEdit);
      },
      [&] { ClickId(157); },
      [&] {
        PushText("0");
        PushKey(SDLK_RETURN);
      },
      [&] { ClickId(158); },
      [&] { shown0 = servesShown(); },
  };
  Run();
  EXPECT_EQ(shown300, "Serves 255");
  EXPECT_EQ(shown0, "");
  EXPECT_EQ(Db().ChapterNameByKey(Db().CurrentChapterKey()), "Breads");
  EXPECT_EQ(CheckedChapters(), std::vector<std::string>{"Breads"});
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Angel Cake", "Bagels", "Rye"}));
  EXPECT_EQ(CurrentTitle(), "Angel Cake");
  EXPECT_EQ(Db().recipeList().current, 0);
}

// Resize in the view stores the resized recipe as a new version, so it is
// still resized when the view loads it again from the file.
TEST_F(RecipeViewTest, ResizeStoresTheResizedRecipe) {
  WriteBytes(ctx.files.recipe, GenRecord(0, 1001, 2, {{1, "Breads"}}) +
                                   GenRecord(11, 1001, 0, {{1, "Bagels"}, {2, "1 cup flour\r3 eggs"}}) +
                                   GenRecord(12, 1001, 0, {{1, "Rye"}}));
  Open();
  steps = {
      [&] { PushKey(SDLK_RETURN); },
      [&] { ClickId(kIdViewResize); },
      [&] {
        PushKey(SDLK_TAB);
        PushText("8");
        PushKey(SDLK_RETURN);
      },
      [&] { PushKey(SDLK_RIGHT); },
      [&] { PushKey(SDLK_LEFT); },
  };
  Run();
  ASSERT_EQ(Titles(), (std::vector<std::string>{"Bagels", "Rye"}));
  const EntryView e = Db().Entry(Db().recipeList().entries[0]);
  EXPECT_EQ(e.recordId(), 11);
  Db().LoadCurrent(uint64_t(e.fileOffset()));
  EXPECT_EQ(Db().current().servings(), 8);
  EXPECT_EQ(Db().current().ingredients, "2 cups flour\r6 eggs\r");
}

// The pane's bar and arrows, and the held arrow buttons: the thumb dragged to
// the bottom shows the end as End does, a held scroll arrow keeps scrolling,
// a held "next" arrow keeps stepping after a pause.
TEST_F(RecipeViewTest, ThumbDragHeldArrowsAndHeldSteps) {
  std::string directions;
  for (int i = 0; i < 150; ++i) directions += "Step " + std::to_string(i) + ": stir.\r";
  std::string f = GenRecord(0, 1001, 2, {{1, "Soups"}});
  f += GenRecord(11, 1001, 0, {{1, "A Long Soup"}, {3, directions}});
  for (int i = 0; i < 30; ++i) f += GenRecord(20 + i, 1001, 0, {{1, "Soup " + std::to_string(100 + i)}});
  WriteBytes(ctx.files.recipe, f);
  Open();
  auto view = [&] { return program->screens->recipeView; };
  // Runs while the left button is held; the button comes up from a timer.
  std::function<void()> waitUp = [&] {
    if (Gui().Input().heldButton) steps.push_front(waitUp);
  };
  auto releaseLater = [](int ms, int x, int y) {
    static int where[2];
    where[0] = x;
    where[1] = y;
    SDL_AddTimer(Uint32(ms), [](Uint32, void*) -> Uint32 {
      PushButton(false, where[0], where[1]);
      return 0;
    }, nullptr);
  };
  int dragged = -1, atEnd = -2, afterHeld = 0, stepsHeld = 0;
  steps = {
      [&] { PushKey(SDLK_RETURN); },
      [&] {
        ASSERT_NE(view(), nullptr);
        const widgets::Control* bar = Gui().ById(kIdViewBar);
        ASSERT_NE(bar, nullptr);
        const int x = (bar->x1 + bar->x2) / 2;
        PushMove(x, bar->y1 + 4);
        PushButton(true, x, bar->y1 + 4);
        PushMove(x, bar->y2 + 60);
        PushButton(false, x, bar->y2 + 60);
      },
      [&] {
        dragged = view()->scroll();
        PushKey(SDLK_END);
      },
      [&] {
        atEnd = view()->scroll();
        PushKey(SDLK_HOME);
      },
      [&] {
        PushMove(CX(kIdViewDown), CY(kIdViewDown));
        PushButton(true, CX(kIdViewDown), CY(kIdViewDown));
        releaseLater(300, CX(kIdViewDown), CY(kIdViewDown));
      },
      waitUp,
      [&] {
        afterHeld = view()->scroll();
        PushMove(CX(kIdViewNext), CY(kIdViewNext));
        PushButton(true, CX(kIdViewNext), CY(kIdViewNext));
        releaseLater(900, CX(kIdViewNext), CY(kIdViewNext));
      },
      waitUp,
      [&] { stepsHeld = Db().recipeList().current; },
  };
  Run();
  EXPECT_GT(dragged, 0);
  EXPECT_EQ(dragged, atEnd);
  EXPECT_GT(afterHeld, 3 * Gui().fonts.fieldHeight);
  EXPECT_GE(stepsHeld, 2);  // more than the press's own step
  EXPECT_LT(stepsHeld, 12);
}

}  // namespace
}  // namespace pantrela::ui::testing
