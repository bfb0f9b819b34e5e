/*
 * Exercises the chapters of a recipe collection: the chapter and recipe lists, the planned-meals
 * view, and adding, renaming, deleting, pruning and finding chapters. Each test starts from four
 * user chapters: two with recipes, one empty, and one holding only an information record. These
 * are saved and reloaded so the lists come from the sorted index. Dialog answers are queued on the
 * scripted dialogs before each call, and later checks read what was shown.
 */
#include <gtest/gtest.h>

#include "db_fixture.h"

namespace pantrela::testing {
namespace {

class ChapterTest : public DbTest {
 protected:
  void SetUp() override {
    OpenCollection(db);
    soups = db.CreateChapter("Soups");
    breads = db.CreateChapter("Breads");
    empty = db.CreateChapter("Empty One");
    notes = db.CreateChapter("Notes Only");
    Add("Tomato Soup", soups);
    Add("Leek Soup", soups);
    Add("Rye Bread", breads);
    // Added with kind kKindInfo, so this chapter holds text but no recipe; RemoveEmptyChapters
    // must still keep it.
    Add("A note", notes, "", "Some text", kKindInfo);
    // Saving and then reloading makes the lists come from the written index, as they do after
    // opening a collection.
    db.SortAndSaveIndex();
    db.LoadMasterIndex();
    // Cleared so that each test sees only the dialogs its own calls raise.
    dialogs.shown.clear();
  }
  // Pairs the choice with a rebuild so that the recipe list matches the chosen chapter.
  void Choose(int64_t key) {
    db.ChooseChapter(key);
    db.BuildRecipeList();
  }
  int64_t soups = 0, breads = 0, empty = 0, notes = 0;
};

TEST_F(ChapterTest, ListsFollowTheCurrentChapterAndChecks) {
  // The four reserved chapters come first in fixed order, followed by the user chapters sorted by
  // name.
  EXPECT_EQ(ChapterNames(), (std::vector<std::string>{"All Recipes", "Search Results", "Recipes Selected For Meals",
                                                      "Recipes With Photos", "Breads", "Empty One", "Notes Only",
                                                      "Soups"}));
  Choose(kChapterAll);
  // All Recipes includes the information record among the sorted titles.
  EXPECT_EQ(RecipeTitles(), (std::vector<std::string>{"A note", "Leek Soup", "Rye Bread", "Tomato Soup"}));
  Choose(soups);
  EXPECT_EQ(RecipeTitles(), (std::vector<std::string>{"Leek Soup", "Tomato Soup"}));
  // Checking a second chapter in the check-box column shows both.
  for (uint32_t e : db.chapterList().entries)
    if (db.Entry(e).chapterKey() == breads) db.SetChecked(e, true);
  // Checking alone does not change the list; the rebuild picks up every checked chapter.
  db.BuildRecipeList();
  EXPECT_EQ(RecipeTitles(), (std::vector<std::string>{"Leek Soup", "Rye Bread", "Tomato Soup"}));
  EXPECT_TRUE(Logged("Build Recipe List:  3 recipes"));
  // Only the entry at the current position carries the selection mark.
  db.recipeList().current = 7;
  // A position of 7 with only 3 entries is clamped to the last index, 2.
  db.BuildRecipeList();
  EXPECT_EQ(db.recipeList().current, 2);
  int marked = 0;
  for (uint32_t e : db.recipeList().entries) marked += db.IsChecked(e);
  EXPECT_EQ(marked, 1);
  EXPECT_TRUE(db.IsChecked(db.recipeList().entries[2]));
  // The display cache is refilled with one slot per entry, each holding the same value.
  EXPECT_EQ(db.recipeList().displayCache, std::vector<uint32_t>(3, 0xFFFFFFFFu));
  Choose(kChapterMeals);
  // With no meal-plan source set, the planned view is empty.
  EXPECT_EQ(db.recipeList().count(), 0);
  EXPECT_EQ(db.ChapterDisplayName(breads), "Breads");
  // An unknown key gets a placeholder display name, while ChapterNameByKey returns an empty string
  // for it.
  EXPECT_EQ(db.ChapterDisplayName(123456), "* No Assigned Chapter");
  EXPECT_EQ(db.ChapterNameByKey(123456), "");
}

TEST_F(ChapterTest, MealPlanSourceFillsThePlannedView) {
  // Matches a single record ID. The loaded flag shows that the view asked the source to load
  // before filtering.
  struct Plan : MealPlanSource {
    int64_t id = 0;
    bool loaded = false;
    void EnsureLoaded() override { loaded = true; }
    bool IsPlanned(int64_t r) const override { return r == id; }
  } plan;
  for (uint32_t e : db.EntryOffsets())
    if (db.Entry(e).title() == "Rye Bread") plan.id = db.Entry(e).recordId();
  db.SetMealPlanSource(&plan);
  Choose(kChapterMeals);
  EXPECT_TRUE(plan.loaded);
  EXPECT_EQ(RecipeTitles(), std::vector<std::string>{"Rye Bread"});
}

TEST_F(ChapterTest, AddChapterCutsLongNamesAndMakesItCurrent) {
  // The name is padded with spaces on both sides; it is trimmed and then cut from 300 characters
  // to 220.
  dialogs.formAnswers.push_back({"  " + std::string(300, 'n') + "  "});
  db.AddChapter();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Enter New Chapter Title");
  EXPECT_EQ(dialogs.shown[0].buttons, "");
  EXPECT_EQ(db.ChapterNameByKey(db.CurrentChapterKey()), std::string(220, 'n'));
  // The new chapter becomes current, and it has no recipes.
  EXPECT_EQ(db.recipeList().count(), 0);
  // Cancel and an empty name change nothing.
  dialogs.formAnswers.push_back({"Other"});
  // Button 2 cancels the first form, and the next name is blank; neither adds a chapter, so the
  // count stays at 4 reserved plus 5.
  dialogs.buttons.push_back(2);
  db.AddChapter();
  dialogs.formAnswers.push_back({"   "});
  db.AddChapter();
  EXPECT_EQ(db.chapterList().count(), 9);
}

TEST_F(ChapterTest, RenameKeepsRecipesAndCurrency) {
  Choose(soups);
  dialogs.formAnswers.push_back({" Stews "});
  db.EditChapter();
  EXPECT_EQ(dialogs.shown[0].text, "Edit Chapter Title");
  EXPECT_EQ(dialogs.shown[0].items, std::vector<std::string>{"Soups"});
  EXPECT_EQ(db.CurrentChapterKey(), soups);
  EXPECT_EQ(db.ChapterNameByKey(soups), "Stews");
  EXPECT_EQ(RecipeTitles(), (std::vector<std::string>{"Leek Soup", "Tomato Soup"}));
  // 0 means not found. The lookup ignores case, as the reopened collection's "STEWS" lookup shows.
  EXPECT_EQ(db.FindChapterByName("soups"), 0);
  // After a restart the rename holds.
  Collection again(ctx);
  OpenCollection(again);
  EXPECT_EQ(again.FindChapterByName("STEWS"), soups);
  EXPECT_TRUE(dialogs.Messages().size() == 1);
}

TEST_F(ChapterTest, ReservedChaptersRefuseEditAndDelete) {
  std::string indexBefore = ReadBytes(ctx.files.index);
  std::string recipeBefore = ReadBytes(ctx.files.recipe);
  // Search Results is reserved, so both refusals are reported and both files keep their bytes.
  Choose(kChapterSearch);
  db.EditChapter();
  db.DeleteChapter();
  EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{
                                    "The top four chapters are reserved.||This chapter cannot be edited.",
                                    "The top four chapters are reserved.||This chapter cannot be deleted."}));
  EXPECT_EQ(ReadBytes(ctx.files.index), indexBefore);
  EXPECT_EQ(ReadBytes(ctx.files.recipe), recipeBefore);
}

TEST_F(ChapterTest, DeleteChapterDeletesItsRecipes) {
  Choose(soups);
  dialogs.buttons.push_back(1);
  db.DeleteChapter();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text,
            "You are about to delete the chapter||Soups||All recipes in this chapter will also be deleted.|Do you want "
            "to continue?");
  EXPECT_EQ(dialogs.shown[0].buttons, "OK|Cancel");
  // The chapter before the deleted one in the list becomes current.
  EXPECT_EQ(db.ChapterNameByKey(db.CurrentChapterKey()), "Notes Only");  // the one before it
  Choose(kChapterAll);
  EXPECT_EQ(RecipeTitles(), (std::vector<std::string>{"A note", "Rye Bread"}));
  EXPECT_EQ(db.FindChapterByName("Soups"), 0);
  Collection again(ctx);
  OpenCollection(again);
  EXPECT_EQ(again.recipeList().count(), 2);
}

TEST_F(ChapterTest, DeleteIsCancelledByDefault) {
  Choose(soups);
  db.DeleteChapter();  // no answer queued: Cancel is the default
  Choose(kChapterAll);
  EXPECT_EQ(db.recipeList().count(), 4);
}

TEST_F(ChapterTest, RemoveEmptyKeepsChapterWithOnlyAnInformationText) {
  // Button 1 is OK; Empty One goes, and All Recipes becomes current.
  dialogs.buttons.push_back(1);
  db.RemoveEmptyChapters();
  EXPECT_EQ(dialogs.shown[0].text,
            "You are about to delete all chapters|that do not contain recipes.||Do you wish to continue?");
  EXPECT_EQ(ChapterNames(), (std::vector<std::string>{"All Recipes", "Search Results", "Recipes Selected For Meals",
                                                      "Recipes With Photos", "Breads", "Notes Only", "Soups"}));
  EXPECT_EQ(db.CurrentChapterKey(), kChapterAll);
}

TEST_F(ChapterTest, FindChaptersChecksEveryMatch) {
  Add("Garlic Bread", db.CreateChapter("Breads Too"));
  db.SortAndSaveIndex();
  db.LoadMasterIndex();
  // Matching is trimmed and ignores case. Both Breads chapters are checked, the first becomes
  // current, and the list shows the recipes of both.
  dialogs.formAnswers.push_back({" BREAD "});
  db.FindChapters();
  EXPECT_EQ(dialogs.shown.back().text, "Find Chapters");
  EXPECT_EQ(db.ChapterNameByKey(db.CurrentChapterKey()), "Breads");
  EXPECT_EQ(RecipeTitles(), (std::vector<std::string>{"Garlic Bread", "Rye Bread"}));
  dialogs.formAnswers.push_back({"nothing like it"});
  db.FindChapters();
  // No match leaves All Recipes current with nothing checked.
  EXPECT_EQ(db.CurrentChapterKey(), kChapterAll);
  EXPECT_TRUE(db.CheckedChapterKeys().empty());
  // The space bar ends the search early.
  dialogs.formAnswers.push_back({"e"});
  // The stop point is set at the current poll count, so the search ends at its first poll before
  // any chapter is checked.
  dialogs.stopAfterPolls = dialogs.polls;
  db.FindChapters();
  EXPECT_TRUE(db.CheckedChapterKeys().empty());
}

TEST_F(ChapterTest, ChapterStateSurvivesAReload) {
  Choose(soups);
  for (uint32_t e : db.chapterList().entries)
    if (db.Entry(e).chapterKey() == breads) db.SetChecked(e, true);
  // Taken before the index is rebuilt and reloaded; restoring it brings back the current chapter
  // and the check on Breads, so the new recipe appears.
  ChapterState state = db.RememberChapterState();
  Add("New one", breads);
  db.SortAndSaveIndex();
  db.LoadMasterIndex();
  db.RestoreChapterState(state);
  db.BuildRecipeList();
  EXPECT_EQ(db.CurrentChapterKey(), soups);
  EXPECT_EQ(RecipeTitles(), (std::vector<std::string>{"Leek Soup", "New one", "Rye Bread", "Tomato Soup"}));
}

}  // namespace
}  // namespace pantrela::testing
