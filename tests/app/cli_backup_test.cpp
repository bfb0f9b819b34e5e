// pantrela-cli backup, restore and search-backups on the starter recipes.
#include <gtest/gtest.h>

#include <string>

#include "app/cli_run.h"
#include "foundation/file.h"
#include "support/temp_dir.h"

namespace pantrela::testing {
namespace {

// Backs up one data folder into a third folder, then restores that backup into a second folder. It
// then checks that the restored collection lists the same and stores the same bytes as the source.
TEST(CliBackup, BackupRestoreAndSearch) {
  TempDir a, b, stick;
  std::string out, listA, listB;
  // Adding a meal to a alone makes its event file differ from b's, so the byte comparison after
  // the restore shows the file really was copied.
  ASSERT_EQ(RunCli("--data-dir " + a.path() + " meals add 2031-05-02 dinner 'Buttermilk Pancakes'", &out), 0) << out;
  ASSERT_EQ(RunCli("--data-dir " + a.path() + " list", &listA, false), 0);
  ASSERT_EQ(RunCli("--data-dir " + a.path() + " backup " + stick.path(), &out), 0) << out;
  EXPECT_NE(out.find("Backup Completed"), std::string::npos) << out;
  // The backup lands in a Pantrela subfolder of the target, and the program itself is copied there
  // with the data files.
  EXPECT_TRUE(Exists(stick / "Pantrela/Recipe860.dat"));
  EXPECT_TRUE(Exists(stick / "Pantrela/Event860.dat"));
  EXPECT_TRUE(Exists(stick / "Pantrela/pantrela-cli"));

  ASSERT_EQ(RunCli("--data-dir " + b.path() + " meals add 2031-06-01 lunch --note x", &out), 0) << out;
  const std::string meals = ReadBytes(b / "Event860.dat");
  // The question is answered with its default (Cancel) unless --yes.
  EXPECT_EQ(RunCli("--data-dir " + b.path() + " restore " + stick.path() + "Pantrela", &out), 1);
  EXPECT_NE(out.find("Restoring a backup will overwrite your current recipe collection!"), std::string::npos);
  // The restore that was answered with Cancel must leave b's event file byte for byte as it was.
  EXPECT_EQ(ReadBytes(b / "Event860.dat"), meals);
  ASSERT_EQ(RunCli("--data-dir " + b.path() + " restore " + stick.path() + "Pantrela --yes", &out), 0) << out;
  EXPECT_NE(out.find("Restore Completed"), std::string::npos) << out;
  ASSERT_EQ(RunCli("--data-dir " + b.path() + " list", &listB, false), 0);
  EXPECT_EQ(listA, listB);
  EXPECT_EQ(ReadBytes(b / "Event860.dat"), ReadBytes(a / "Event860.dat"));

  // A folder without recipe files.
  EXPECT_EQ(RunCli("--data-dir " + b.path() + " restore " + a.path() + "nowhere --yes", &out), 1);
  EXPECT_NE(out.find("Recipe files were not found at"), std::string::npos) << out;

  ASSERT_EQ(RunCli("--data-dir " + b.path() + " search-backups --json " + stick.path(), &out, false), 0);
  // search-backups finds exactly one backup and reports it as the Pantrela folder, with a trailing
  // slash, in a one-element JSON array.
  EXPECT_EQ(out, "[\"" + stick.path() + "Pantrela/\"]\n");
  // Without a target folder, backup is an argument error with status 2, distinct from the 1 of a
  // refused or failed operation.
  EXPECT_EQ(RunCli("--data-dir " + b.path() + " backup", &out), 2);
}

}  // namespace
}  // namespace pantrela::testing
