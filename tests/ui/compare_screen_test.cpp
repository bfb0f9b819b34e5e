// The duplicate recipe comparison screen: opened from the recipe menu, and
// run on its own over the pairs of a small collection, driven by clicks and
// keys.
#include "ui/compare_screen.h"

#include "database/duplicates.h"
#include "ui_harness.h"

namespace pantrela::ui::testing {
namespace {

class CompareTest : public UiTest {
 protected:
  // Two pairs: Rye with a copy as large (its photo makes up for the spaces
  // Rye has more), Stew (60 ingredient lines) with a copy one byte smaller;
  // and Bagels on its own. The start-up's rebuild puts the file in title
  // order, which is the order of the pairs.
  void WriteDuplicates() {
    std::string stew;
    for (int i = 1; i <= 60; ++i) stew += std::to_string(i) + " cups beef stock, part " + char('a' + i % 26) + "\r";
    const std::string brown = "Brown the beef and simmer it slowly for hours.";
    std::string f = GenRecord(0, 1001, 2, {{1, "Breads"}}) + GenRecord(0, 1003, 2, {{1, "Soups"}});
    f += GenRecord(11, 1003, 0, {{1, "Stew"}, {2, stew}, {3, brown}});
    f += GenRecord(12, 1001, 0, {{1, "Rye"}, {2, "3 cups rye flour"}, {3, "Knead, rise and bake.     "}});
    f += GenRecord(13, 1003, 0, {{1, "Stew copy"}, {2, stew.substr(0, stew.size() - 1)}, {3, brown}});
    f += GenRecord(14, 1001, 0,
                   {{1, "Rye again"}, {2, "3 CUPS RYE FLOUR"}, {3, "Knead, rise and bake."}, {5, "PHOTO"}});
    f += GenRecord(15, 1001, 0, {{1, "Bagels"}, {2, "flour"}, {3, "Boil, then bake."}});
    WriteBytes(ctx.files.recipe, f);
  }
  void Step(std::function<void()> f) { steps.push_back(std::move(f)); }
  void Click(int id) {
    Step([this, id] { PushClick(CX(id), CY(id)); });
  }
  void Key(SDL_Keycode k) {
    Step([k] { PushKey(k); });
  }
  std::string Counter() {
    const widgets::Control* c = Gui().ById(kIdCompareCounter);
    return c ? c->caption : "";
  }
};

TEST_F(CompareTest, FromTheRecipeMenuPairsAreMarkedAndTheMarkedOnesDeleted) {
  WriteDuplicates();
  Open();
  Step([&] { PushClick(CX(kIdRecipesMenu), CY(kIdRecipesMenu)); });
  for (int i = 0; i < 6; ++i) Key(SDLK_DOWN);  // "Locate duplicate recipes"
  Key(SDLK_RETURN);
  int screen = 0;
  std::string first, second;
  bool captionShown = false, asked = false;
  Step([&] {
    screen = ctx.screen;
    first = Counter();
    captionShown = Shows(kCompareCaption);
    PushClick(CX(kIdMarkRight), CY(kIdMarkRight));  // Rye again: unmarked
  });
  Click(kIdMarkLeft);  // Rye: marked
  Key(SDLK_RIGHT);
  Step([&] {
    second = Counter();
    PushKey(SDLK_LEFT);
  });
  Click(kIdDeleteMarked);
  Step([&] {
    asked = Shows("the 2 selected recipes?");
    PushKey(SDLK_RETURN);
  });
  Run();
  EXPECT_EQ(screen, kScreenCompare);
  EXPECT_TRUE(captionShown);
  EXPECT_EQ(first, "Pair 1 of 2");
  EXPECT_EQ(second, "Pair 2 of 2");
  EXPECT_TRUE(asked);
  EXPECT_EQ(ctx.screen, kScreenRecipes);
  // Rye (marked by hand) and Stew copy (the smaller one) are gone.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Bagels", "Rye again", "Stew"}));
}

TEST_F(CompareTest, KeysWheelArrowsAndBarScrollAndNothingMarkedDeletesNothing) {
  WriteDuplicates();
  Open();
  const std::string before = ReadBytes(ctx.files.recipe);
  CompareScreen screen(*program->screens);
  std::vector<int> tops;
  int rows = 0, visible = 0;
  bool bandDrawn = false, noneTold = false, unmarkAsked = false;
  auto top = [&](std::function<void()> next) {
    Step([&, next] {
      tops.push_back(screen.firstRow());
      next();
    });
  };
  Step([&] {
    // The right record (the copy of Rye) is marked: its column shows the band.
    const widgets::Control* list = Gui().ById(kIdCompareList);
    const int x = (list->x1 + 3 * list->x2) / 4, y = (list->y1 + list->y2) / 2;
    bandDrawn = Gui().canvas.PixelAt(x - 220, y - 22) == int(widgets::Rgb(190, 0, 0));
    PushKey(SDLK_RIGHT);  // Stew, which scrolls
  });
  Step([&] {
    rows = int(screen.Column(false).size());
    visible = screen.VisibleRows();
    PushKey(SDLK_END);
  });
  top([] { PushKey(SDLK_HOME); });
  top([] { PushKey(SDLK_PAGEDOWN); });
  top([] { PushKey(SDLK_UP); });
  top([&] {
    PushMove(CX(kIdCompareList), CY(kIdCompareList));
    PushWheel(-1);
  });
  top([&] { PushClick(CX(kIdCompareDown), CY(kIdCompareDown)); });
  top([&] {
    // A press low on the bar, beside the thumb: the thumb jumps there.
    const widgets::Control* bar = Gui().ById(kIdCompareBar);
    PushMove(CX(kIdCompareBar), bar->y2 - 2);
    PushButton(true, CX(kIdCompareBar), bar->y2 - 2);
  });
  Step([&] { PushButton(false, CX(kIdCompareBar), Gui().ById(kIdCompareBar)->y2 - 2); });
  top([&] { PushClick(CX(kIdUnmarkAll), CY(kIdUnmarkAll)); });
  Step([&] {
    unmarkAsked = Shows("remove marks from all duplicates?");
    PushKey(SDLK_RETURN);
  });
  Click(kIdDeleteMarked);
  Step([&] {
    noneTold = Shows(kNoneMarked);
    PushKey(SDLK_RETURN);
  });
  Key(SDLK_ESCAPE);
  const DuplicateOutcome outcome = LocateDuplicateRecipes(Db(), [&](std::vector<DuplicatePair>& pairs) {
    EXPECT_EQ(pairs.size(), 2u);
    return screen.Run(pairs);
  });
  EXPECT_EQ(outcome, DuplicateOutcome::kKept);
  EXPECT_TRUE(bandDrawn);
  ASSERT_GT(rows, visible + 6) << "the columns must scroll";
  const int last = rows - visible;
  const int page = visible;
  EXPECT_EQ(tops, (std::vector<int>{last, 0, page, page - 1, page + 2, page + 3, last}));
  EXPECT_TRUE(unmarkAsked);
  EXPECT_TRUE(noneTold);
  EXPECT_EQ(ReadBytes(ctx.files.recipe), before);
}

TEST_F(CompareTest, OneRecipeFindsNoDuplicates) {
  WriteBytes(ctx.files.recipe, GenRecord(0, 1001, 2, {{1, "Breads"}}) +
                                   GenRecord(11, 1001, 0, {{1, "Rye"}, {2, "rye flour"}, {3, "Bake."}}));
  Open();
  bool told = false;
  Step([&] { PushClick(CX(kIdRecipesMenu), CY(kIdRecipesMenu)); });
  for (int i = 0; i < 6; ++i) Key(SDLK_DOWN);
  Key(SDLK_RETURN);
  Step([&] {
    told = Shows(kNoDuplicatesFound);
    PushKey(SDLK_RETURN);
  });
  Run();
  EXPECT_TRUE(told);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Rye"}));
}

}  // namespace
}  // namespace pantrela::ui::testing
