// pantrela-cli copy, move and delete on the starter recipes.
#include <gtest/gtest.h>

#include <string>

#include "app/cli_run.h"
#include "support/temp_dir.h"

namespace pantrela::testing {
namespace {

// copy leaves the original in its chapter and adds a copy to the target. move empties the source
// chapter, and delete by chapter removes only the copies made.
TEST(CliRecipes, CopyMoveAndDeleteByTitleAndByChapter) {
  TempDir dir;
  const std::string data = "--data-dir " + dir.path() + " ";
  std::string out;
  // Two titles in one copy give the plural count in the summary line.
  ASSERT_EQ(RunCli(data + "copy --to Desserts 'Buttermilk Pancakes' 'Tomato Lentil Soup'", &out), 0) << out;
  EXPECT_EQ(out, "2 recipes copied to \"Desserts\"\n");
  ASSERT_EQ(RunCli(data + "list --chapter Desserts", &out, false), 0);
  // list prints title, tab and chapter on each line, so the chapter shows which of the two
  // pancakes matched.
  EXPECT_NE(out.find("Buttermilk Pancakes\tDesserts"), std::string::npos) << out;
  ASSERT_EQ(RunCli(data + "list --chapter Breakfast", &out, false), 0);
  EXPECT_NE(out.find("Buttermilk Pancakes\tBreakfast"), std::string::npos) << out;

  // --chapter Soups selects every recipe of that chapter, here one, so the summary uses the
  // singular.
  ASSERT_EQ(RunCli(data + "move --to Salads --chapter Soups", &out), 0) << out;
  EXPECT_EQ(out, "1 recipe moved to \"Salads\"\n");
  ASSERT_EQ(RunCli(data + "list --chapter Soups", &out, false), 0);
  EXPECT_EQ(out, "");

  // Given ahead of the subcommand, --yes still answers the delete question, and the run ends with
  // status 0.
  ASSERT_EQ(RunCli(data + "--yes delete --chapter Desserts", &out, false), 0);
  ASSERT_EQ(RunCli(data + "list --chapter Desserts", &out, false), 0);
  EXPECT_EQ(out, "");
  ASSERT_EQ(RunCli(data + "list", &out, false), 0);
  // The Breakfast original of the copied pancakes survives the delete of Desserts.
  EXPECT_NE(out.find("Buttermilk Pancakes\tBreakfast"), std::string::npos) << out;
}

// Every failing command is checked against the listing taken first, which must come out unchanged.
TEST(CliRecipes, UnknownNamesAndBadArgumentsChangeNothing) {
  TempDir dir;
  const std::string data = "--data-dir " + dir.path() + " ";
  std::string before, out;
  ASSERT_EQ(RunCli(data + "list", &before, false), 0);
  // An unknown target chapter and an unknown title are refusals with status 1, each named in a
  // single line.
  EXPECT_EQ(RunCli(data + "copy --to Nowhere 'Buttermilk Pancakes'", &out), 1);
  EXPECT_EQ(out, "pantrela-cli: no chapter named \"Nowhere\"\n");
  EXPECT_EQ(RunCli(data + "move --to Desserts 'No Such Dish'", &out), 1);
  EXPECT_EQ(out, "pantrela-cli: no recipe titled \"No Such Dish\"\n");
  // 'All Recipes' is not accepted as a move target, so this is a refusal with status 1.
  EXPECT_EQ(RunCli(data + "move --to 'All Recipes' 'Buttermilk Pancakes'", &out), 1);
  // copy without --to, delete with both a chapter and titles, and delete with neither are argument
  // errors with status 2.
  EXPECT_EQ(RunCli(data + "copy 'Buttermilk Pancakes'", &out), 2);
  EXPECT_EQ(RunCli(data + "delete --chapter Soups 'Buttermilk Pancakes'", &out), 2);
  EXPECT_EQ(RunCli(data + "delete", &out), 2);
  ASSERT_EQ(RunCli(data + "list", &out, false), 0);
  EXPECT_EQ(out, before);
}

// duplicates pairs a kept recipe with a later copy of the same title; --delete removes only the
// marked copy.
TEST(CliRecipes, DuplicatesListsThePairsAndDeletesTheMarkedOnes) {
  TempDir dir;
  const std::string data = "--data-dir " + dir.path() + " ";
  std::string out;
  ASSERT_EQ(RunCli(data + "duplicates", &out), 0);
  EXPECT_EQ(out, "No Duplicate Recipes Were Found\n");
  ASSERT_EQ(RunCli(data + "copy --to Desserts 'Buttermilk Pancakes'", &out), 0) << out;
  ASSERT_EQ(RunCli(data + "duplicates", &out, false), 0);
  // In text form each pair is one line: the kept title, a tab, the marked title.
  EXPECT_EQ(out, "Buttermilk Pancakes\tButtermilk Pancakes\n");
  ASSERT_EQ(RunCli(data + "duplicates --json", &out, false), 0);
  // rfind from position 0 can only match at the start, so this checks that the JSON begins with
  // the pair; the offsets that follow are left unchecked.
  EXPECT_EQ(out.rfind("[\n{\"kept\": \"Buttermilk Pancakes\", \"marked\": \"Buttermilk Pancakes\", \"kept_offset\": ", 0),
            0u)
      << out;
  // An unknown option stops the run with status 2 before anything is deleted, so the next run
  // still finds the pair.
  EXPECT_EQ(RunCli(data + "duplicates --delete --bogus", &out), 2);
  ASSERT_EQ(RunCli(data + "duplicates --delete", &out), 0);
  EXPECT_EQ(out, "Buttermilk Pancakes\tButtermilk Pancakes\n1 recipe deleted\n");
  // The later copy (in Desserts) went; the collection is clean.
  ASSERT_EQ(RunCli(data + "list", &out, false), 0);
  EXPECT_NE(out.find("Buttermilk Pancakes\tBreakfast"), std::string::npos) << out;
  EXPECT_EQ(out.find("Buttermilk Pancakes\tDesserts"), std::string::npos) << out;
  ASSERT_EQ(RunCli(data + "duplicates --json", &out, false), 0);
  EXPECT_EQ(out, "[]\n");
}

}  // namespace
}  // namespace pantrela::testing
