// The Options screen driven headless: its groups and explanation texts, the
// preferences it sets (written at once), and the backup and restore through
// the folder browser and the message boxes.
#include "ui/options_screen.h"

#include "backup/local_backup.h"
#include "foundation/file.h"
#include "support/fake_vendor.h"
#include "ui_harness.h"

namespace pantrela::ui::testing {
namespace {

// Each test queues lambdas in steps and then calls Run; a click and the check of what it opened
// sit in separate steps, because the events a step pushes are only seen on the screen by the step
// after it.
class OptionsScreenTest : public UiTest {
 protected:
  // Clicks the first control showing this caption; false when none does.
  bool ClickCaption(const std::string& caption) {
    // The scan stops at the kIdEnd entry that closes the control table, and skips decorations so a
    // label whose text equals a button caption is never clicked instead of the button.
    for (const widgets::Control& c : Gui().table) {
      if (c.id == widgets::kIdEnd) break;
      if (c.caption == caption && c.id != widgets::kIdDecoration) {
        // Clicks the centre of the control's rectangle; for x1 = 100 and x2 = 180 the click lands
        // at x = 140.
        PushClick((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
        return true;
      }
    }
    // Callers wrap this in EXPECT_TRUE, so a missing button fails the test instead of the step
    // pushing nothing and the later steps running against the wrong screen.
    return false;
  }
  std::string Caption(int id) {
    const widgets::Control* c = Gui().ById(id);
    // An empty caption for an unknown id makes the comparisons fail rather than dereference a null
    // control.
    return c ? c->caption : "";
  }
  // Reads the settings file, not ctx.settings, so every check built on it proves the preference
  // was written to disk as soon as it was chosen.
  Settings Saved() {
    Settings s;
    ReadSettings(s, ctx.files.settings, ctx.workArea);
    return s;
  }
  // Only queues the tab click, so it runs inside Run after Open has built the screen, ahead of the
  // steps pushed after it.
  void OpenOptions() { steps.push_back([&] { PushClick(CX(kScreenOptions), CY(kScreenOptions)); }); }
};

TEST_F(OptionsScreenTest, ShowsTheGroupsAndSetsThePreferences) {
  WriteSmallCollection();
  Open();
  bool shown = false;
  std::string online, meal, measures, sizeBox;
  int mealCode = -1, format = -1, size = 0, fontHeight = 0;
  OpenOptions();
  steps.push_back([&] {
    shown = Shows("Cloud Backup:") && Shows("File Backup:") && Shows("Miscellaneous:") &&
            Shows(" - Upload your recipes to the cloud.") &&
            Shows(" - Restore recipes you previously uploaded to the cloud.") &&
            Shows(" - Save your recipes to another drive or folder, or to run Pantrela from a flash drive.") &&
            Shows(" - Restore your recipes from an earlier backup, or from an older version.") &&
            Shows(" - Repair database errors, remove deleted recipes, and rebuild the index.") &&
            Shows("Cleanup") && Shows("Default Meal>") && Shows("Measurements") && Shows("Screen Font") &&
            Shows("Size:") && Caption(kIdOptFontName) == "Arial" && Caption(kIdOptFontSize) == "20";
    // Matched by prefix because the rest of the line is the recipes login address, compared with
    // VendorAddressesFromEnvironment after Run.
    for (const widgets::Control& c : Gui().table)
      if (c.caption.rfind("After backing up", 0) == 0) online = c.caption;
    // Default Meal>: the third meal time of the menu.
    PushClick(CX(kIdOptMealTime), CY(kIdOptMealTime));
  });
  steps.push_back([&] {
    PushKey(SDLK_DOWN);
    PushKey(SDLK_DOWN);
    PushKey(SDLK_DOWN);
    PushKey(SDLK_RETURN, KMOD_NONE, "\r");
  });
  // The expected explanation line is built from MealTimeName(MealTimeCode(2)), so the test follows
  // whatever name that code has rather than a fixed word.
  steps.push_back([&] {
    mealCode = Saved().meal_time;
    meal = Shows(" - Default time for new meals: " + MealTimeName(MealTimeCode(2))) ? "shown" : "missing";
    PushClick(CX(kIdOptMeasurements), CY(kIdOptMeasurements));
  });
  steps.push_back([&] {
    // One Down in the measurement dialog, then OK; the checks after it expect ingredient_format 1
    // and the "Abbreviated Measures" explanation.
    PushKey(SDLK_DOWN);
    EXPECT_TRUE(ClickCaption("OK"));
  });
  steps.push_back([&] {
    format = Saved().ingredient_format;
    measures = Shows(" - Format to use for ingredient measurements: Abbreviated Measures") ? "shown" : "missing";
    PushClick(CX(kIdOptFontSize), CY(kIdOptFontSize));
  });
  steps.push_back([&] {
    // 16, 18, 20, 22: the fourth entry.
    for (int i = 0; i < 4; ++i) PushKey(SDLK_DOWN);
    PushKey(SDLK_RETURN, KMOD_NONE, "\r");
  });
  // The same size is checked three ways: the stored setting, the size box caption, and the height
  // of the loaded screen font, which shows the font was reloaded and not only recorded.
  steps.push_back([&] {
    size = Saved().screen_font_size;
    sizeBox = Caption(kIdOptFontSize);
    fontHeight = Gui().fonts[widgets::kFontScreen].height;
    PushClick(CX(kIdOptScreenFont), CY(kIdOptScreenFont));
  });
  steps.push_back([&] { PushKey(SDLK_RETURN, KMOD_NONE, "\r"); });  // OK: back to Arial 20
  std::string cleanup;
  steps.push_back([&] { PushClick(CX(kIdOptCleanup), CY(kIdOptCleanup)); });
  // The completion message is found by scanning captions; Return dismisses it so Run can end.
  steps.push_back([&] {
    for (const widgets::Control& c : Gui().table)
      if (c.caption == "Cleanup Completed") cleanup = c.caption;
    PushKey(SDLK_RETURN, KMOD_NONE, "\r");
  });
  Run();
  EXPECT_EQ(cleanup, "Cleanup Completed");
  EXPECT_TRUE(shown);
  EXPECT_EQ(online, "After backing up, you can view your recipes online at: " +
                        VendorAddressesFromEnvironment().recipesLogin);
  EXPECT_EQ(mealCode, MealTimeCode(2));
  EXPECT_EQ(meal, "shown");
  EXPECT_EQ(format, 1);
  EXPECT_EQ(measures, "shown");
  EXPECT_EQ(size, 22);
  EXPECT_EQ(sizeBox, "22");
  EXPECT_EQ(fontHeight, 22);
  // The font dialog's OK rewrote both name and size, so the 22 chosen earlier is replaced by 20 on
  // disk.
  EXPECT_EQ(Saved().screen_font, "Arial");
  EXPECT_EQ(Saved().screen_font_size, 20);
}

TEST_F(OptionsScreenTest, BackupAndRestoreThroughTheBrowser) {
  WriteSmallCollection();
  // The folder path ends in a slash because the checks below append "Pantrela/" and file names to
  // it directly.
  const std::string stick = dir / "stick/";
  CreateFolders(stick);
  // Set before Open so the folder browser of the backup opens at this folder.
  ctx.settings.backup_path = stick;
  Open();
  std::vector<std::string> before;
  OpenOptions();
  steps.push_back([&] {
    before = Titles();
    PushClick(CX(kIdOptBackup), CY(kIdOptBackup));
  });
  steps.push_back([&] { EXPECT_TRUE(ClickCaption("OK")); });            // the browser at backup_path
  steps.push_back([&] { PushKey(SDLK_RETURN, KMOD_NONE, "\r"); });      // "Backup Completed"
  steps.push_back([&] {
    EXPECT_TRUE(Exists(stick + "Pantrela/Recipe860.dat"));
    // After the backup, backup_path points at the Pantrela subfolder, which is where the browser
    // of the restore opens.
    EXPECT_EQ(ctx.settings.backup_path, stick + "Pantrela/");
    // A recipe more in the collection, which the restore takes away again.
    WriteBytes(ctx.files.recipe, ReadBytes(ctx.files.recipe) + GenRecord(15, 1001, 0, {{1, "Extra"}}));
    // Deleting the index before LoadMasterIndex keeps the old index from hiding the appended
    // record, so the collection really holds one recipe more than the backup.
    DeleteFile(ctx.files.index);
    Db().LoadMasterIndex();
    PushClick(CX(kIdOptRestore), CY(kIdOptRestore));
  });
  steps.push_back([&] { EXPECT_TRUE(ClickCaption("Browse")); });
  steps.push_back([&] { EXPECT_TRUE(ClickCaption("OK")); });            // the browser at the backup
  steps.push_back([&] { PushKey(SDLK_RETURN, KMOD_NONE, "\r"); });      // "Restore Completed"
  // An empty last step lets the Return pushed for "Restore Completed" be handled before Run stops.
  steps.push_back([&] {});
  Run();
  // Same titles as before the extra record and the list back at its first entry; the staging
  // folder used during the restore must be gone.
  EXPECT_EQ(Titles(), before);
  EXPECT_EQ(Db().recipeList().current, 0);
  EXPECT_FALSE(Exists(RestoreStagingFolder(ctx.files)));
}

}  // namespace
}  // namespace pantrela::ui::testing

namespace pantrela::ui::testing {
namespace {

// Cloud Restore from the Options screen against a stand-in server: the
// question, the login form prefilled from the stored account, the download;
// afterwards the lists start at the top of the restored collection and the
// meal calendar holds the restored meals.
TEST_F(OptionsScreenTest, CloudRestoreReplacesTheCollectionAndReloadsTheMeals) {
  WriteSmallCollection();
  // 200 bytes, the size the list reply gives for this file, with fixed bytes at both ends and
  // "Flour" at offset 90; the test later compares the written grocery file byte for byte.
  std::string grocery(200, '\0');
  grocery.replace(0, 2, "GS");
  grocery.replace(90, 5, "Flour");
  grocery.replace(198, 2, "GE");
  // The meal's recipeId is the same value as the C- line of the downloaded record, which is what
  // IsPlanned checks after the restore.
  EventRecord meal;
  meal.id = 0x3F50000000000777;
  meal.year = 2031;
  meal.month = 5;
  meal.day = 2;
  meal.kind = kEventMeal;
  meal.recipeId = 0x3F50000000000123;
  meal.title = "Cloud Pie";
  const std::string record =
      "A-0000000000000000\r\nB-0000000000000001\r\nC-3F50000000000123\r\nD-00000000000003E9\r\nE-0\r\n"
      "G-Cloud Pie\r\nH-4\r\nI-2 cups apples\r\n##\r\n";
  // Routes each request by a substring: the file list names four files with sizes, each download
  // returns its body, and any other request gets an empty success reply.
  pantrela::testing::FakeVendor server([&](const std::string& req) {
    using pantrela::testing::FakeVendor;
    if (req.find("list-files.php") != std::string::npos)
      return FakeVendor::Ok("success\r\nrecords.rcp - 10\r\nchapters.dat - 10\r\nGrocery747.dat - 200\r\n"
                            "Event860.dat - 100\r\n");
    if (req.find("/records.rcp") != std::string::npos) return FakeVendor::Ok(record);
    if (req.find("/chapters.dat") != std::string::npos) return FakeVendor::Ok("3E9\tBreads\r\n");
    if (req.find("/Grocery747.dat") != std::string::npos) return FakeVendor::Ok(grocery);
    if (req.find("/Event860.dat") != std::string::npos) return FakeVendor::Ok(meal.Bytes());
    return FakeVendor::Ok("");
  });
  // Points the program at the local server for this test; the variable is set to a fixed address
  // again after Run.
  setenv("PANTRELA_VENDOR_URL", ("http://" + server.host() + "/").c_str(), 1);
  // With a stored account the login form comes prefilled, so one OK submits it.
  ctx.settings.cloud_user = "cook1";
  ctx.settings.cloud_password = "secret1";
  Open();
  std::string question;
  OpenOptions();
  steps.push_back([&] { PushClick(CX(kIdOptCloudRestore), CY(kIdOptCloudRestore)); });
  steps.push_back([&] {
    for (const widgets::Control& c : Gui().table)
      if (c.caption.rfind("Restoring a backup", 0) == 0) question = c.caption;
    EXPECT_TRUE(ClickCaption("OK"));
  });
  steps.push_back([&] { EXPECT_TRUE(ClickCaption("OK")); });        // the login form, prefilled
  steps.push_back([&] { PushKey(SDLK_RETURN, KMOD_NONE, "\r"); });  // "Restore Completed Successfully"
  steps.push_back([&] {});
  Run();
  setenv("PANTRELA_VENDOR_URL", "https://vendor.example/", 1);
  EXPECT_EQ(question, "Restoring a backup will overwrite your current recipe collection!");
  EXPECT_EQ(Titles(), std::vector<std::string>{"Cloud Pie"});
  EXPECT_EQ(Db().recipeList().current, 0);
  EXPECT_EQ(ReadBytes(ctx.files.grocery), grocery);
  // ASSERT stops before Event(0) is read when the calendar is not holding exactly one meal.
  ASSERT_EQ(program->screens->calendar.count(), 1u);
  EXPECT_EQ(program->screens->calendar.Event(0).title, "Cloud Pie");
  EXPECT_TRUE(program->screens->calendar.IsPlanned(0x3F50000000000123));
}

}  // namespace
}  // namespace pantrela::ui::testing
