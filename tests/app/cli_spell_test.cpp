// pantrela-cli spell on a recipe with corrections and unknown words, with
// the starter dictionary.
#include <gtest/gtest.h>

#include <string>

#include "app/cli_run.h"
#include "support/temp_dir.h"

namespace pantrela::testing {
namespace {

// A recipe in the import format with CRLF line ends. Its title, ingredients and directions hold
// misspellings, plus a made-up word and an abbreviation that the spell walk stops on.
constexpr const char* kRecipe =
    "MMMMM----- Recipe via Meal-Master (tm) v8.05\r\n"
    "\r\n"
    "      Title: Teh Best Soup\r\n"
    " Categories: Soups\r\n"
    "      Yield: 4 servings\r\n"
    "\r\n"
    "      2    Tomatos, chopped\r\n"
    "      1 c  Qzxv beans\r\n"
    "\r\n"
    "  Simmer teh TOMATOS... Serve e.g. hot.\r\n"
    "\r\n"
    "MMMMM\r\n";

TEST(CliSpell, PrintsReplacementsAndStopsInWalkOrderAndSavesThem) {
  TempDir dir;
  const std::string data = "--data-dir " + dir.path() + " ";
  WriteBytes(dir / "soup.mmf", kRecipe);
  std::string out;
  ASSERT_EQ(RunCli(data + "import " + dir.path() + "soup.mmf", &out), 0) << out;
  ASSERT_EQ(RunCli(data + "spell 'Teh Best Soup'", &out, false), 0) << out;
  // Words are walked title first, then ingredients, then directions. A replacement keeps the case
  // of the word it replaces, so teh becomes the and TOMATOS becomes TOMATOES. The stop on e.g
  // leaves out the last period.
  const std::string walked =
      "replaced\tTeh\tThe\n"
      "replaced\tTomatos\tTomatoes\n"
      "stop\tQzxv\n"
      "replaced\tteh\tthe\n"
      "replaced\tTOMATOS\tTOMATOES\n"
      "stop\te.g\n";
  EXPECT_EQ(out, walked);
  // Without --save nothing changed.
  ASSERT_EQ(RunCli(data + "spell 'Teh Best Soup'", &out, false), 0);
  EXPECT_EQ(out, walked);

  // --save stores the four replacements, including the one in the title, so the recipe is then
  // found under its corrected title.
  ASSERT_EQ(RunCli(data + "spell --save 'Teh Best Soup'", &out), 0) << out;
  EXPECT_EQ(out, walked + "4 replacements saved\n");
  ASSERT_EQ(RunCli(data + "show 'The Best Soup'", &out, false), 0) << out;
  EXPECT_NE(out.find("Tomatoes, chopped"), std::string::npos) << out;
  EXPECT_NE(out.find("Simmer the TOMATOES... Serve e.g. hot."), std::string::npos) << out;
  EXPECT_EQ(RunCli(data + "show 'Teh Best Soup'", &out), 1);  // the old version is gone
  // A second pass over the saved recipe meets only the two stop words.
  ASSERT_EQ(RunCli(data + "spell 'The Best Soup'", &out, false), 0);
  EXPECT_EQ(out, "stop\tQzxv\nstop\te.g\n");
  ASSERT_EQ(RunCli(data + "spell --save 'The Best Soup'", &out), 0);
  // With nothing replaced, --save says so and writes nothing.
  EXPECT_EQ(out, "stop\tQzxv\nstop\te.g\nnothing replaced, nothing saved\n");
}

// An unknown title is a refusal with status 1; a missing title, an unknown option and two titles
// are argument errors with status 2.
TEST(CliSpell, UnknownTitleAndBadArguments) {
  TempDir dir;
  const std::string data = "--data-dir " + dir.path() + " ";
  std::string out;
  EXPECT_EQ(RunCli(data + "spell 'No Such Dish'", &out), 1);
  EXPECT_EQ(out, "pantrela-cli: no recipe titled \"No Such Dish\"\n");
  EXPECT_EQ(RunCli(data + "spell", &out), 2);
  EXPECT_EQ(RunCli(data + "spell --fast 'Buttermilk Pancakes'", &out), 2);
  EXPECT_EQ(RunCli(data + "spell 'Buttermilk Pancakes' 'Tomato Lentil Soup'", &out), 2);
}

}  // namespace
}  // namespace pantrela::testing
