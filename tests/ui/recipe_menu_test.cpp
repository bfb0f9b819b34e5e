// The index screen's recipe menu and "Delete", driven by clicks and keys.
#include "ui/ui_harness.h"

namespace pantrela::ui::testing {
namespace {

// The right click lands on Bagels, a row that is already checked, so the menu should act on both
// checked recipes rather than re-check the clicked one. Moving them into Soups, which already
// holds Minestrone, leaves those three titles there.
TEST_F(UiTest, RightClickOnACheckedRecipeMovesTheCheckedOnesThroughTheMenu) {
  WriteSmallCollection();
  Open();
  // All Recipes: Angel Cake, Bagels, Minestrone, Rye.
  std::vector<bool> checksAtMenu;
  steps.push_back([&] { PushKey(SDLK_HOME); });
  // From Home on Angel Cake, Shift+Down extends the checks over the second row.
  steps.push_back([&] { PushKey(SDLK_DOWN, KMOD_LSHIFT); });  // Angel Cake and Bagels
  steps.push_back([&] {
    // The Shift from the previous key is cleared so that the right click is not read as a Shift
    // click.
    SDL_SetModState(KMOD_NONE);
    PushClick(RowX(false, false), RowY(false, 1), SDL_BUTTON_RIGHT);
  });
  // Read in the step after the click, while the menu is open, to show that the right click left
  // the two checks as they were.
  steps.push_back([&] { checksAtMenu = RecipeChecks(); });
  // Each Down is its own step. Five Downs walk the menu to its move entry.
  for (int i = 0; i < 5; ++i) steps.push_back([&] { PushKey(SDLK_DOWN); });  // "Move recipes ..."
  steps.push_back([&] { PushKey(SDLK_RETURN); });
  for (int i = 0; i < 3; ++i) steps.push_back([&] { PushKey(SDLK_DOWN); });  // Soups
  steps.push_back([&] { PushKey(SDLK_RETURN); });
  Run();
  EXPECT_EQ(checksAtMenu, (std::vector<bool>{true, true, false, false}));
  // Soups is listed through the database after Run, so this check does not depend on what the
  // screen last showed.
  Db().ChooseChapter(Db().FindChapterByName("soups"));
  Db().BuildRecipeList();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Angel Cake", "Bagels", "Minestrone"}));
}

// Delete with only the current recipe first asks, and Cancel there keeps all four. Then Bagels'
// box is added to Angel Cake's check, and the Delete button followed by Return removes both.
TEST_F(UiTest, TheDeleteKeyAndButtonDeleteTheCheckedRecipesAfterTheQuestion) {
  WriteSmallCollection();
  Open();
  std::vector<std::string> afterCancel;
  steps.push_back([&] { PushKey(SDLK_HOME); });
  steps.push_back([&] { PushKey(SDLK_DELETE); });
  steps.push_back([&] {
    // Cancel is found by caption in the control table and clicked at its centre.
    for (const auto& c : Gui().table)
      if (c.caption == "Cancel") PushClick((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
  });
  steps.push_back([&] { afterCancel = Titles(); });
  steps.push_back([&] { ClickRow(false, 1, true); });  // the check box of Bagels
  std::vector<bool> before;
  steps.push_back([&] { before = RecipeChecks(); });
  steps.push_back([&] { PushClick(CX(kIdDelete), CY(kIdDelete)); });
  // Here Return answers the question with deletion, as the final titles show.
  steps.push_back([&] { PushKey(SDLK_RETURN); });
  Run();
  EXPECT_EQ(afterCancel.size(), 4u);
  EXPECT_EQ(before, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Minestrone", "Rye"}));
  // After the deletion the row that takes the first place, Minestrone, is the checked one.
  EXPECT_EQ(RecipeChecks(), (std::vector<bool>{true, false}));
}

TEST_F(UiTest, DeletingKeepsTheRecipeListWhereItWasScrolled) {
  // Four hundred generated recipes give a list long enough to scroll.
  WriteBytes(ctx.files.recipe, pantrela::testing::GenerateRecipeFile(400, 3));
  Open();
  int scrollBefore = -1;
  std::string deleted;
  steps.push_back([&] {
    // The pointer is moved over the list first so that the wheel scrolls the recipe list.
    PushMove(RowX(false, false), RowY(false, 2));
    PushWheel(-1);
  });
  steps.push_back([&] { PushWheel(-1); });
  steps.push_back([&] { ClickRow(false, 10); });
  steps.push_back([&] {
    scrollBefore = Index().View(false).scroll;
    deleted = Titles()[10];
    PushKey(SDLK_DELETE);
  });
  steps.push_back([&] { PushKey(SDLK_RETURN); });
  Run();
  // Two wheel notches come to six rows in all.
  EXPECT_EQ(scrollBefore, 6 * Index().itemHeight());
  EXPECT_EQ(Index().View(false).scroll, scrollBefore);
  EXPECT_EQ(Titles().size(), 399u);
  EXPECT_NE(Titles()[10], deleted);
  // The current index stays at 10, which now holds the recipe that followed the deleted one.
  EXPECT_EQ(Db().recipeList().current, 10);
}

}  // namespace
}  // namespace pantrela::ui::testing
