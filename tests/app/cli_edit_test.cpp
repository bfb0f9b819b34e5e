// pantrela-cli add, edit and resize on the starter recipes.
#include <gtest/gtest.h>

#include <string>

#include "app/cli_run.h"
#include "foundation/file.h"
#include "support/temp_dir.h"

namespace pantrela::testing {
namespace {

// Builds a recipe from a file and from standard input, then resizes and edits it, reading it back
// as JSON after each step.
TEST(CliEdit, AddEditAndResizeSaveAsTheEditorDoes) {
  TempDir dir;
  // Every command in this test runs against the same temporary data folder.
  const std::string data = "--data-dir " + dir.path() + " ";
  std::string out;
  ASSERT_EQ(RunCli(data + "add-chapter 'Test Kitchen'", &out), 0) << out;
  // A file written on Linux: UTF-8 and LF line ends.
  ASSERT_TRUE(WriteFileAtomic(dir / "ing.txt", "1 cup cr\xC3\xA8me fra\xC3\xAE" "che\n3 leeks\n"));
  ASSERT_TRUE(WriteFileAtomic(dir / "dir.txt", "Simmer.\n"));
  // The spaces around the title are dropped, since show finds the recipe as 'Leek Soup';
  // --directions - reads the text from the shell redirect.
  ASSERT_EQ(RunCli(data + "add --chapter 'Test Kitchen' --title '  Leek Soup ' --servings 4 --ingredients " + dir / "ing.txt" +
                       " --directions - < " + dir / "dir.txt",
                   &out),
            0)
      << out;
  ASSERT_EQ(RunCli(data + "show --json 'Leek Soup'", &out, false), 0);
  // Each ingredient line becomes one JSON string, its bytes kept and its LF end removed.
  EXPECT_NE(out.find("[\"1 cup cr\xC3\xA8me fra\xC3\xAE" "che\", \"3 leeks\"]"), std::string::npos) << out;
  EXPECT_NE(out.find("\"servings\": 4"), std::string::npos) << out;
  EXPECT_NE(out.find("\"directions\": \"Simmer.\""), std::string::npos) << out;

  // Going from 4 to 8 servings doubles each leading amount, and the unit follows the number: 1 cup
  // becomes 2 cups, 3 leeks becomes 6 leeks.
  ASSERT_EQ(RunCli(data + "resize 'Leek Soup' 8", &out), 0) << out;
  // 300 servings comes back as 255 in the next check, so an oversized count is capped rather than
  // refused.
  ASSERT_EQ(RunCli(data + "edit 'Leek Soup' --title 'Leek and Potato Soup' --servings 300", &out), 0) << out;
  ASSERT_EQ(RunCli(data + "show --json 'Leek and Potato Soup'", &out, false), 0);
  EXPECT_NE(out.find("[\"2 cups cr\xC3\xA8me fra\xC3\xAE" "che\", \"6 leeks\"]"), std::string::npos) << out;
  EXPECT_NE(out.find("\"servings\": 255"), std::string::npos) << out;
  // One version listed: the edits replaced the old ones.
  ASSERT_EQ(RunCli(data + "list --chapter 'Test Kitchen'", &out, false), 0);
  // find and rfind agree only when "Soup" occurs exactly once in the listing.
  EXPECT_EQ(out.find("Soup"), out.rfind("Soup")) << out;
}

// Each refused command must give its expected exit status and message, and none of them may add a
// recipe.
TEST(CliEdit, RefusalsSayWhyAndExitWithOne) {
  TempDir dir;
  const std::string data = "--data-dir " + dir.path() + " ";
  std::string out;
  ASSERT_EQ(RunCli(data + "add-chapter Notes", &out), 0) << out;
  ASSERT_TRUE(WriteFileAtomic(dir / "dir.txt", "Keep cool."));
  // --info makes an information text, which the resize cases below must refuse.
  ASSERT_EQ(RunCli(data + "add --info --chapter Notes --title 'About Test Kitchen' --directions " + dir / "dir.txt", &out), 0)
      << out;
  // Status 1 is a refusal the program explains; status 2 is an argument error, such as a negative
  // count or an add without --title.
  const struct {
    const char* args;
    int status;
    const char* says;
  } cases[] = {
      {"add --chapter 'All Recipes' --title Pie", 1, "Please select a chapter for this recipe!"},
      {"add --chapter Notes --title '   '", 1, "Please enter a title for this recipe!"},
      {"resize 'About Test Kitchen' 4", 1, "Information text cannot be resized"},
      {"resize 'About Test Kitchen' 4 --from 0", 1, "Information text cannot be resized"},
      {"resize 'Nothing Like It' 4", 1, "Nothing Like It"},
      {"edit 'About Test Kitchen' --servings -2", 2, "negative"},
      {"add --chapter Notes", 2, "usage"},
  };
  for (const auto& c : cases) {
    // The arguments and the full output are printed on failure, so a wrong status shows which case
    // it was.
    EXPECT_EQ(RunCli(data + c.args, &out), c.status) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
  }
  ASSERT_EQ(RunCli(data + "list --chapter Notes", &out, false), 0);
  // The Pie refused in the first case must not have been stored under Notes either.
  EXPECT_EQ(out.find("Pie"), std::string::npos) << out;
}

}  // namespace
}  // namespace pantrela::testing
