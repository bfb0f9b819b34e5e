// Local backup to a folder, restore from one (also of the previous
// generation's files), the search for backups, and what a restore does with
// bad backups, a full disk, links in the data folder and an interruption.
#include "backup/local_backup.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "calendar/events.h"
#include "database/collection.h"
#include "database/db_fixture.h"
#include "database/upgrade.h"
#include "foundation/file.h"
#include "support/file_faults.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace pantrela {
namespace {

using testing::FileFault;
using testing::LE;
using testing::RawOldRecord;
using testing::RawRecord;
using testing::ReadBytes;
using testing::WriteBytes;

// These are two chapter keys. Each serves as the record id of a chapter record and as the chapter
// key of the recipes stored in that chapter.
constexpr int64_t kSoups = 0x3F50000000000001;
constexpr int64_t kCakes = 0x3F50000000000002;

// A data folder (with its own program folder) and its context, dialogs and
// collection.
struct DataFolder {
  // Each DataFolder has its own temporary tree, so two of them (a and b) act as separate
  // installations.
  testing::TempDir dir;
  AppContext ctx;
  testing::ScriptedDialogs dialogs;
  std::unique_ptr<Collection> db;

  // SetFolders fills ctx.files, which every helper below uses for its file paths.
  DataFolder() {
    CreateFolders(dir / "program/");
    CreateFolders(dir / "data/");
    ctx.SetFolders(dir / "program/", dir / "data/");
    ctx.SetDialogs(&dialogs);
  }
  // This must run after the files are written, because opening reads the recipe file and replaces
  // any collection opened earlier.
  void Open() {
    db = std::make_unique<Collection>(ctx);
    OpenCollection(*db);
  }
  std::string LastMessage() const {
    auto m = dialogs.Messages();
    // This gives an empty string when no message was shown, so the failure output of an assertion
    // stays readable.
    return m.empty() ? std::string() : m.back();
  }
  // Every data file with its bytes; the settings (whose backup_path a
  // restore sets first) as the values a restore would take over.
  std::vector<std::pair<std::string, std::string>> Snapshot() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string* p : {&ctx.files.recipe, &ctx.files.index, &ctx.files.grocery, &ctx.files.meal,
                                 &ctx.files.dictionary})
      out.emplace_back(*p, Exists(*p) ? ReadBytes(*p) : "<none>");
    Settings s;
    ReadSettings(s, ctx.files.settings, ctx.workArea);
    // This combines three values read from disk with the in-memory ingredient_format, so a change
    // to either one is caught; backup_path is left out.
    out.emplace_back("settings", std::to_string(s.ingredient_format) + " " + std::to_string(s.meal_time) + " " +
                                     s.cloud_user + " " + std::to_string(ctx.settings.ingredient_format));
    return out;
  }
};

// A grocery record is a 200-byte block: "GS" at byte 0, the name from byte 90, the quantity at
// byte 196 and "GE" at bytes 198 and 199.
std::string GroceryRecord(const std::string& name, uint8_t quantity) {
  std::string r(200, '\0');
  r.replace(0, 2, "GS");
  r.replace(90, name.size(), name);
  r[196] = char(quantity);
  r.replace(198, 2, "GE");
  return r;
}

// Every meal gets the same year, month and meal time; only the id, day, recipe and title vary.
std::string MealRecord(int64_t id, int day, int64_t recipe, const std::string& title) {
  EventRecord e;
  e.id = id;
  e.year = 2026;
  e.month = 12;
  e.day = day;
  e.mealTime = 3;
  e.kind = kEventMeal;
  e.recipeId = recipe;
  e.title = title;
  return e.Bytes();
}

// The first byte is the entry's total length. For "teh" replaced by "the" that is 3 + 3 + 3 = 9:
// three length bytes plus both words.
std::string DictionaryEntry(const std::string& word, const std::string& replacement = "") {
  return std::string(1, char(3 + word.size() + replacement.size())) + char(word.size()) + word +
         char(replacement.size()) + replacement;
}

// Two chapters, recipes with and without a photo, an information text,
// groceries, meals, a dictionary and settings of its own.
void FillCollection(DataFolder& f) {
  std::string file;
  // Chapter records have parent 0. Each recipe and the information text names one of these keys as
  // its chapter.
  file += RawRecord(0, kSoups, kKindChapter, {{1, "Soups"}});
  file += RawRecord(0, kCakes, kKindChapter, {{1, "Cakes"}});
  file += RawRecord(0x3F50000000000101, kSoups, kKindRecipe,
                    {{1, "Tomato Soup"}, {2, "2 cups tomatoes\r1 onion"}, {3, "Simmer."}}, 9, 4);
  file += RawRecord(0x3F50000000000102, kCakes, kKindRecipe,
                    {{1, "Chocolate Cake"}, {2, "1 cup sugar"}, {5, std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg"}}, 9, 8);
  file += RawRecord(0x3F50000000000103, kCakes, kKindInfo, {{1, "Baking Notes"}, {3, "Weigh everything."}}, 9, 0);
  WriteBytes(f.ctx.files.recipe, file);
  WriteBytes(f.ctx.files.grocery, GroceryRecord("Flour", 2) + GroceryRecord("Milk", 0));
  WriteBytes(f.ctx.files.meal, MealRecord(0x3F50000000000201, 9, 0x3F50000000000101, "Tomato Soup"));
  WriteBytes(f.ctx.files.dictionary, DictionaryEntry("basil") + DictionaryEntry("teh", "the"));
  f.ctx.settings.ingredient_format = 2;
  f.ctx.settings.meal_time = 5;
  f.ctx.settings.cloud_user = "cook";
  // These dates are compared later, to see which side's value a restore keeps.
  f.ctx.settings.upgrade_date = PackDate(2026, 11, 2);
  f.ctx.settings.last_news = "2026/01/05";
  ASSERT_TRUE(WriteSettings(f.ctx.settings, f.ctx.files.settings));
  // The program and its seed are written too, because a backup also copies the program folder's
  // files.
  WriteBytes(f.ctx.files.programFolder + "pantrela", "#!program");
  WriteBytes(f.ctx.files.programFolder + "z-setup747.dat", "seed");
  f.Open();
}

// A different collection, to be replaced.
void FillOtherCollection(DataFolder& f) {
  // This collection is deliberately different: one recipe, one grocery item and one meal. window_x
  // is set so that a restore can be checked to keep the window position.
  WriteBytes(f.ctx.files.recipe, RawRecord(0x3F50000000000901, kSoups, kKindRecipe, {{1, "Old Stew"}}));
  WriteBytes(f.ctx.files.grocery, GroceryRecord("Salt", 1));
  WriteBytes(f.ctx.files.meal, MealRecord(0x3F50000000000902, 1, 0x3F50000000000901, "Old Stew"));
  f.ctx.settings.window_x = 33;
  f.ctx.settings.ingredient_format = 1;
  ASSERT_TRUE(WriteSettings(f.ctx.settings, f.ctx.files.settings));
  f.Open();
}

// The defaulted comparison checks every field, so two sorted lists compare record by record.
struct RecordValues {
  int64_t id, chapter;
  int kind, servings;
  std::string title, ingredients, directions, photo;
  bool operator==(const RecordValues&) const = default;
};

// Fills `a` and backs it up into its folder "stick/"; gives the backup.
std::string FilledAndBackedUp(DataFolder& a) {
  FillCollection(a);
  const std::string chosen = a.dir / "stick/";
  EXPECT_TRUE(BackupToFolder(*a.db, &chosen)) << a.LastMessage();
  // The chosen folder is not named Pantrela, so the backup lands in a Pantrela/ folder inside it.
  return chosen + "Pantrela/";
}

std::vector<RecordValues> Records(DataFolder& f) {
  std::vector<RecordValues> out;
  // Each entry is read in full. Entries at file offset 0 with a reserved chapter key are skipped.
  // The sort by kind, chapter and title makes two collections comparable whatever order their
  // files hold.
  for (uint32_t off : f.db->EntryOffsets()) {
    EntryView e = f.db->Entry(off);
    if (e.fileOffset() == 0 && e.chapterKey() <= kReservedKeyMax) continue;
    f.db->LoadCurrent(uint64_t(e.fileOffset()));
    const CurrentRecord& r = f.db->current();
    out.push_back({r.recordId(), r.chapterKey(), r.kind(), r.servings(), r.title, r.ingredients, r.directions,
                   r.photo});
  }
  std::sort(out.begin(), out.end(), [](const RecordValues& a, const RecordValues& b) {
    return std::tie(a.kind, a.chapter, a.title) < std::tie(b.kind, b.chapter, b.title);
  });
  return out;
}

TEST(LocalBackup, BackupThenRestoreGivesTheSameCollectionRecordByRecord) {
  DataFolder a;
  FillCollection(a);
  const std::string chosen = a.dir / "stick/";
  ASSERT_TRUE(BackupToFolder(*a.db, &chosen));
  EXPECT_EQ(a.LastMessage(), "Backup Completed");
  const std::string backup = chosen + "Pantrela/";
  EXPECT_EQ(a.ctx.settings.backup_path, backup);
  // The backup holds the program, its seed and five data files, but no index.
  for (const char* name : {"pantrela", "z-setup747.dat", "Recipe860.dat", "Grocery747.dat", "Event860.dat",
                           "Spell54.dat", "Setup747.dat"})
    EXPECT_TRUE(Exists(backup + name)) << name;
  EXPECT_FALSE(Exists(backup + "Index860.dat"));
  // Nothing but the files themselves: no temporary names left.
  int files = 0;
  for (const auto& e : {backup}) (void)e;
  // Names beginning with "." are not counted, which leaves out "." and "..".
  if (DIR* d = ::opendir(backup.c_str())) {
    while (dirent* e = ::readdir(d)) files += e->d_name[0] != '.';
    ::closedir(d);
  }
  EXPECT_EQ(files, 7);

  DataFolder b;
  FillOtherCollection(b);
  // b's news date is later than a's, so a restore that keeps the later date keeps this one.
  b.ctx.settings.last_news = "2026/12/10";
  // The first scripted answer picks Browse in the warning, and the given folder is then used.
  b.dialogs.buttons = {1};  // Browse
  ASSERT_TRUE(RestoreFromFolder(*b.db, &backup)) << b.LastMessage();
  EXPECT_EQ(b.LastMessage(), "Restore Completed");
  EXPECT_EQ(b.dialogs.Messages().front(),
            "Restoring a backup will overwrite your current recipe collection!||"
            "Click the Browse button to select your backup files.|"
            "If you do not know where they are located, click the Search button.");
  EXPECT_EQ(Records(a), Records(b));
  EXPECT_EQ(b.db->recipeList().current, 0);
  // The other data files must be identical byte for byte, matched by file name across the two data
  // folders.
  for (const std::string* p : {&a.ctx.files.grocery, &a.ctx.files.meal, &a.ctx.files.dictionary})
    EXPECT_EQ(ReadBytes(*p), ReadBytes(b.ctx.files.dataFolder + p->substr(p->rfind('/') + 1))) << *p;
  // The backup's settings took effect, but the window stayed where it was
  // and backup_path names the folder restored from.
  Settings restored;
  ReadSettings(restored, b.ctx.files.settings, b.ctx.workArea);
  EXPECT_EQ(restored.ingredient_format, 2);
  EXPECT_EQ(restored.meal_time, 5);
  EXPECT_EQ(restored.cloud_user, "cook");
  EXPECT_EQ(restored.window_x, 33);
  EXPECT_EQ(restored.backup_path, backup);
  // The version notice and the news note already seen on either side are
  // not shown again: the later check date and news date stay.
  EXPECT_EQ(restored.upgrade_date, PackDate(2026, 11, 2));
  EXPECT_EQ(restored.last_news, "2026/12/10");
  EXPECT_EQ(b.ctx.settings.ingredient_format, 2);
  // After success the staging folder is gone.
  EXPECT_FALSE(Exists(RestoreStagingFolder(b.ctx.files)));
}

TEST(LocalBackup, BackupFolderIsNotNestedAndMissingFilesAreSkipped) {
  // "Pantrela/" is added unless the last folder is named exactly Pantrela, with or without a
  // trailing slash. "OldPantrela" does not count, and "Pantrela/Pantrela/" is left as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"/m/", "/m/Pantrela/"},
      {"/m", "/m/Pantrela/"},
      {"/m/Pantrela/", "/m/Pantrela/"},
      {"/m/Pantrela", "/m/Pantrela/"},
      {"/m/OldPantrela/", "/m/OldPantrela/Pantrela/"},
      {"/m/Pantrela/Pantrela/", "/m/Pantrela/Pantrela/"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(BackupFolderFor(in), out) << in;

  DataFolder a;
  FillCollection(a);
  // The dictionary is missing, so the backup must succeed without a Spell54.dat.
  DeleteFile(a.ctx.files.dictionary);
  const std::string chosen = a.dir / "stick/Pantrela/";
  ASSERT_TRUE(BackupToFolder(*a.db, &chosen));
  EXPECT_EQ(a.LastMessage(), "Backup Completed");
  EXPECT_TRUE(Exists(chosen + "Recipe860.dat"));
  EXPECT_FALSE(Exists(chosen + "Pantrela"));
  EXPECT_FALSE(Exists(chosen + "Spell54.dat"));

  // Through the browser: a cancel does nothing.
  a.dialogs.shown.clear();
  // No folder is passed, so the folder browser is asked. The scripted dialogs give none, so
  // nothing is written and no message is shown.
  EXPECT_FALSE(BackupToFolder(*a.db));
  ASSERT_FALSE(a.dialogs.shown.empty());
  EXPECT_EQ(a.dialogs.shown[0].text, "Where do you want to save your Pantrela files?");
  EXPECT_TRUE(a.dialogs.Messages().empty());
}

TEST(LocalBackup, BackupOntoAFullDiskSaysWhatFailed) {
  DataFolder a;
  FillCollection(a);
  const std::string chosen = a.dir / "stick/";
  {
    // The first write under a path containing "stick/" fails with ENOSPC.
    FileFault full(FileFault::kWrite, 1, ENOSPC, true, "stick/");
    EXPECT_FALSE(BackupToFolder(*a.db, &chosen));
  }
  const std::string m = a.LastMessage();
  // The message starts with the failure title, and then names the file and the system's text for
  // the error.
  EXPECT_EQ(m.rfind("Backup Failed|Unable to write ", 0), 0u) << m;
  EXPECT_NE(m.find("Recipe860.dat: no space left on device"), std::string::npos) << m;
  // Nothing that looks whole but is not.
  EXPECT_FALSE(Exists(chosen + "Pantrela/Recipe860.dat"));
}

TEST(LocalBackup, AFolderWithOnlyTheOldRecipeFileIsRestoredAndConverted) {
  DataFolder b;
  FillOtherCollection(b);
  const std::string grocery = ReadBytes(b.ctx.files.grocery), meals = ReadBytes(b.ctx.files.meal);
  testing::TempDir old;
  // The name is all in capitals, and only the old-format file is present.
  WriteBytes(old / "RECIPE34.DAT", RawOldRecord(2, 7, "Breads") + RawOldRecord(0, 7, "Rye Bread", "flour", "Bake.") +
                                       RawOldRecord(1, 9, "Notes", "Keep it warm."));
  ASSERT_TRUE(FolderHoldsBackup(old.path()));
  b.dialogs.buttons = {1};
  const std::string folder = old.path();
  ASSERT_TRUE(RestoreFromFolder(*b.db, &folder)) << b.LastMessage();
  // Message 0 is the restore warning, and message 1 announces the conversion.
  EXPECT_EQ(b.dialogs.Messages()[1], "Your recipe database needs to be upgraded.|This may take several minutes.");
  auto recs = Records(b);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(b.db->ChapterDisplayName(recs[0].chapter), "Breads");
  EXPECT_EQ(recs[0].title, "Rye Bread");
  EXPECT_EQ(recs[1].title, "Notes");
  EXPECT_EQ(recs[1].directions, "Keep it warm.");
  EXPECT_TRUE(recs[1].ingredients.empty());
  // This record's chapter 9 has no chapter record, so it ends up with no assigned chapter.
  EXPECT_EQ(b.db->ChapterDisplayName(recs[1].chapter), kNoAssignedChapter);
  EXPECT_TRUE(Exists(b.ctx.files.index));
  // The converted data is kept as Recipe860.dat, and no old-format file is left in the data
  // folder.
  EXPECT_FALSE(Exists(b.ctx.files.recipe34));
  // The meal and grocery files of the data folder are untouched.
  EXPECT_EQ(ReadBytes(b.ctx.files.grocery), grocery);
  EXPECT_EQ(ReadBytes(b.ctx.files.meal), meals);
}

TEST(LocalBackup, OldMealsAreMatchedWithTheRestoredRecipesIgnoringCase) {
  DataFolder b;
  FillOtherCollection(b);
  testing::TempDir old;
  // Two recipes have the same title in different letter cases.
  WriteBytes(old / "recipe34.dat", RawOldRecord(0, 1, "Rye Bread") + RawOldRecord(0, 1, "RYE BREAD"));
  // This is one 100-byte old meal record whose title "rye bread" starts at byte 15.
  std::string meal(100, '\0');
  meal.replace(4, 2, LE(2026, 2));
  meal[6] = 12;
  meal[7] = 24;
  meal[8] = 1;
  meal[14] = 9;
  meal.replace(15, 9, "rye bread");
  meal[98] = 4;
  WriteBytes(old / "Event40.dat", meal);
  b.dialogs.buttons = {1};
  const std::string folder = old.path();
  ASSERT_TRUE(RestoreFromFolder(*b.db, &folder)) << b.LastMessage();
  MealCalendar cal(b.ctx);
  cal.LoadEvents();
  ASSERT_EQ(cal.count(), 1u);
  EXPECT_EQ(cal.Event(0).title, "rye bread");
  // The first of the two equal titles in index order.
  int64_t first = 0;
  for (uint32_t off : b.db->EntryOffsets())
    if (b.db->Entry(off).kind() == kKindRecipe && !first) first = b.db->Entry(off).recordId();
  // The meal is linked to the first recipe of that kind in index order, as found by the loop
  // above.
  EXPECT_EQ(cal.Event(0).recipeId, first);
  // The old meal file is converted, not copied into the data folder under its old name.
  EXPECT_FALSE(Exists(b.ctx.files.dataFolder + "event40.dat"));
}

TEST(LocalBackup, AnOldInstallationIsTakenOverOnlyIntoAnEmptyDataFolder) {
  DataFolder f;
  // An old installation's data sits in a "qx_data/" folder inside the program folder.
  const std::string old = f.ctx.files.programFolder + "qx_data/";
  CreateFolders(old);
  WriteBytes(old + "Recipe34.dat", RawOldRecord(0, 1, "Rye Bread", "flour"));
  WriteBytes(old + "Event40.dat", std::string(100, '\0'));
  // The data folder has no recipe file yet, so the old files are converted into it.
  TakeOverOldInstallation(f.ctx);
  EXPECT_TRUE(Exists(f.ctx.files.recipe));
  EXPECT_FALSE(Exists(f.ctx.files.recipe34));
  EXPECT_TRUE(Exists(f.ctx.files.meal));
  // The old installation is read, never changed.
  EXPECT_TRUE(Exists(old + "Recipe34.dat"));
  f.Open();
  ASSERT_EQ(Records(f).size(), 1u);
  EXPECT_EQ(Records(f)[0].title, "Rye Bread");

  // With a recipe file in the data folder nothing is taken over again.
  WriteBytes(old + "Recipe34.dat", RawOldRecord(0, 1, "Other"));
  const std::string recipes = ReadBytes(f.ctx.files.recipe);
  TakeOverOldInstallation(f.ctx);
  EXPECT_EQ(ReadBytes(f.ctx.files.recipe), recipes);
}

// Bad backups: a clear message, and the collection exactly as it was.
TEST(LocalBackup, BadBackupsLeaveTheCollectionAsItWas) {
  // Each case starts from a fresh copy of the other collection and a backup folder holding one bad
  // file. The restore must fail with a "Restore Failed|" message naming the problem, and the
  // snapshot, the staging folder and the records must all stay as before.
  const std::string good = RawRecord(0x3F50000000000301, kSoups, kKindRecipe, {{1, "Pie"}, {2, "apples"}});
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"truncated recipe file", "Recipe860.dat", good + good.substr(0, good.size() - 5), "Recipe860.dat is cut short"},
      {"zero-length recipe file", "Recipe860.dat", "", "Recipe860.dat is empty"},
      {"damaged recipe file", "Recipe860.dat", good + "junk" + good, "Recipe860.dat is damaged"},
      {"foreign recipe file", "Recipe860.dat", "\xFF\xD8\xFF\xE0 a photo, not recipes",
       "Recipe860.dat is not a recipe file"},
      {"foreign grocery file", "Grocery747.dat", std::string(200, 'x'), "Grocery747.dat is not a grocery file"},
      {"foreign meal file", "Event860.dat", "not meals", "Event860.dat is not a meal file"},
      {"foreign settings file", "Setup747.dat", "window_x=3", "Setup747.dat is not a settings file"},
      {"foreign dictionary", "Spell54.dat", "word list\n", "Spell54.dat is not a dictionary file"},
      {"old file cut short", "Recipe34.dat", RawOldRecord(0, 1, "Pie", "apples").substr(0, 45),
       "Recipe34.dat is cut short"},
      // Not one record converts: taking it would empty the collection.
      {"current recipe file under the old name", "Recipe34.dat", good, "Recipe34.dat is not a recipe file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFolder b;
    FillOtherCollection(b);
    const auto before = b.Snapshot();
    testing::TempDir backup;
    // When the case is about another file, a good recipe file is added, so that only the bad file
    // can be the cause.
    if (std::string(c.file) != "Recipe860.dat" && std::string(c.file) != "Recipe34.dat")
      WriteBytes(backup / "Recipe860.dat", good);
    WriteBytes(backup / c.file, c.bytes);
    b.dialogs.buttons = {1};
    const std::string folder = backup.path();
    EXPECT_FALSE(RestoreFromFolder(*b.db, &folder));
    const std::string m = b.LastMessage();
    EXPECT_EQ(m.rfind("Restore Failed|", 0), 0u) << m;
    EXPECT_NE(m.find(c.says), std::string::npos) << m;
    EXPECT_NE(m.find("|Your current recipe collection was not changed."), std::string::npos) << m;
    EXPECT_EQ(b.Snapshot(), before);
    EXPECT_FALSE(Exists(RestoreStagingFolder(b.ctx.files)));
    ASSERT_EQ(Records(b).size(), 1u);
    EXPECT_EQ(Records(b)[0].title, "Old Stew");
  }

  // A file that cannot be read.
  DataFolder b;
  FillOtherCollection(b);
  const auto before = b.Snapshot();
  testing::TempDir backup;
  WriteBytes(backup / "Recipe860.dat", good);
  b.dialogs.buttons = {1};
  const std::string folder = backup.path();
  {
    // Opening the backup's recipe file fails with EACCES; the message must name the full path.
    FileFault denied(FileFault::kOpen, 1, EACCES, true, (backup.path() + "Recipe860.dat").c_str());
    EXPECT_FALSE(RestoreFromFolder(*b.db, &folder));
  }
  EXPECT_NE(b.LastMessage().find("Unable to read " + backup.path() + "Recipe860.dat: permission denied"),
            std::string::npos)
      << b.LastMessage();
  EXPECT_EQ(b.Snapshot(), before);

  // No recipe file at all.
  testing::TempDir empty;
  // The folder holds only a grocery file, so there is nothing to restore from.
  WriteBytes(empty / "Grocery747.dat", GroceryRecord("Salt", 1));
  b.dialogs.buttons = {1};
  const std::string none = empty.path();
  EXPECT_FALSE(RestoreFromFolder(*b.db, &none));
  EXPECT_EQ(b.LastMessage(), "Recipe files were not found at|" + none);
  EXPECT_EQ(b.Snapshot(), before);
}

TEST(LocalBackup, AnIndexInTheBackupIsNeverRead) {
  DataFolder b;
  FillOtherCollection(b);
  testing::TempDir backup;
  WriteBytes(backup / "Recipe860.dat", RawRecord(0x3F50000000000301, kSoups, kKindRecipe, {{1, "Pie"}}));
  // An empty index in the backup would be unusable if it were read. The restored index must
  // instead be built from the recipes.
  WriteBytes(backup / "Index860.dat", "");
  b.dialogs.buttons = {1};
  const std::string folder = backup.path();
  ASSERT_TRUE(RestoreFromFolder(*b.db, &folder)) << b.LastMessage();
  ASSERT_EQ(Records(b).size(), 1u);
  EXPECT_EQ(Records(b)[0].title, "Pie");
  EXPECT_GT(ReadBytes(b.ctx.files.index).size(), 100u);
}

TEST(LocalBackup, AFullDiskDuringTheRestoreLeavesTheCollectionAsItWas) {
  DataFolder a;
  const std::string backup = FilledAndBackedUp(a);
  bool restored = false;
  // The 1st, 2nd, 3rd… write under "/data/" fails with ENOSPC in turn, until nth exceeds the
  // number of writes and the restore succeeds. Each failed attempt must leave everything as it
  // was, and the final check needs success before nth reaches 40.
  for (int nth = 1; nth < 40 && !restored; ++nth) {
    SCOPED_TRACE(nth);
    DataFolder b;
    FillOtherCollection(b);
    const auto before = b.Snapshot();
    b.dialogs.buttons = {1};
    {
      FileFault full(FileFault::kWrite, nth, ENOSPC, true, "/data/");
      restored = RestoreFromFolder(*b.db, &backup);
    }
    if (restored) {
      EXPECT_EQ(Records(a), Records(b));
      break;
    }
    EXPECT_NE(b.LastMessage().find("no space left on device"), std::string::npos) << b.LastMessage();
    EXPECT_EQ(b.Snapshot(), before);
    EXPECT_FALSE(Exists(RestoreStagingFolder(b.ctx.files)));
  }
  EXPECT_TRUE(restored);
}

// A backup's recipe file that cannot be mapped is copied and cleaned up
// the long way; one whose mapping the system does not fill in ahead is read
// as it goes. Either way the collection comes back whole.
TEST(LocalBackup, ARecipeFileThatCannotBeMappedOrFilledInIsStillRestored) {
  DataFolder a;
  const std::string backup = FilledAndBackedUp(a);
  for (const FileFault::Call call : {FileFault::kMap, FileFault::kPopulate}) {
    SCOPED_TRACE(call);
    DataFolder b;
    FillOtherCollection(b);
    b.dialogs.buttons = {1};
    {
      // Mapping fails with ENODEV only for Recipe860.dat. The populate fault uses EINVAL and a
      // null path filter.
      FileFault fault(call, 1, call == FileFault::kMap ? ENODEV : EINVAL, true,
                      call == FileFault::kMap ? "Recipe860.dat" : nullptr);
      ASSERT_TRUE(RestoreFromFolder(*b.db, &backup)) << b.LastMessage();
      // A count of exactly 1 shows that the fault was really hit, so the other route was taken.
      EXPECT_EQ(fault.failures(), 1);
    }
    EXPECT_EQ(Records(a), Records(b));
  }
}

TEST(LocalBackup, LinksInTheDataFolderAreReplacedNeverFollowed) {
  DataFolder a;
  const std::string backup = FilledAndBackedUp(a);

  DataFolder b;
  FillOtherCollection(b);
  testing::TempDir outside;
  WriteBytes(outside / "victim", "keep me");
  CreateFolders(outside / "folder/");
  WriteBytes(outside / "folder/inside", "keep me too");
  ASSERT_EQ(::unlink(b.ctx.files.grocery.c_str()), 0);
  // The grocery file becomes a link to a file outside, and a restore must replace the link rather
  // than write through it.
  ASSERT_EQ(::symlink((outside / "victim").c_str(), b.ctx.files.grocery.c_str()), 0);
  const std::string staging = RestoreStagingFolder(b.ctx.files);
  // The staging path ends in "/", which is dropped so that the link's name is the staging folder
  // itself.
  ASSERT_EQ(::symlink((outside / "folder").c_str(), staging.substr(0, staging.size() - 1).c_str()), 0);
  b.dialogs.buttons = {1};
  ASSERT_TRUE(RestoreFromFolder(*b.db, &backup)) << b.LastMessage();
  EXPECT_EQ(ReadBytes(outside / "victim"), "keep me");
  EXPECT_EQ(ReadBytes(outside / "folder/inside"), "keep me too");
  struct stat st;
  ASSERT_EQ(::lstat(b.ctx.files.grocery.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadBytes(b.ctx.files.grocery), ReadBytes(a.ctx.files.grocery));
}

TEST(LocalBackup, AnInterruptedRestoreIsFinishedOrTakenBack) {
  // The staging folder holds a new recipe file, a new grocery file and a status.log. Without
  // restore.commit, recovery drops it all and the snapshot stays the same. With it, only the data
  // files' own names in the list are moved, so "../escape" and status.log are ignored.
  for (bool committed : {false, true}) {
    SCOPED_TRACE(committed);
    DataFolder b;
    FillOtherCollection(b);
    const auto before = b.Snapshot();
    const std::string staging = RestoreStagingFolder(b.ctx.files);
    CreateFolders(staging);
    const std::string recipe = RawRecord(0x3F50000000000301, kSoups, kKindRecipe, {{1, "Pie"}});
    WriteBytes(staging + "Recipe860.dat", recipe);
    WriteBytes(staging + "Grocery747.dat", GroceryRecord("Sugar", 3));
    // Names outside the data files' own are never moved.
    WriteBytes(staging + "status.log", "x");
    if (committed) WriteBytes(staging + "restore.commit", "Recipe860.dat\nGrocery747.dat\n../escape\nstatus.log\n");
    EXPECT_TRUE(RecoverInterruptedRestore(b.ctx));
    EXPECT_FALSE(Exists(staging));
    // Recovery returns true when it found a staging folder; a second call finds none and returns
    // false.
    EXPECT_FALSE(RecoverInterruptedRestore(b.ctx));
    if (!committed) {
      EXPECT_EQ(b.Snapshot(), before);
    } else {
      EXPECT_EQ(ReadBytes(b.ctx.files.recipe), recipe);
      EXPECT_EQ(ReadBytes(b.ctx.files.grocery), GroceryRecord("Sugar", 3));
      // Snapshot entry 3 is the meal file, which the restore did not include, so it stays as
      // before.
      EXPECT_EQ(ReadBytes(b.ctx.files.meal), before[3].second);
    }
  }
}

// When "Restore Completed" is shown the new collection is in place and no
// start would touch it; the replaced files go meanwhile, and are gone when
// the command ends. A crash before that leaves them to the next start.
TEST(LocalBackup, ReplacedFilesAreGoneWhenTheRestoreEnds) {
  DataFolder a;
  FillCollection(a);
  const std::string chosen = a.dir / "stick/";
  ASSERT_TRUE(BackupToFolder(*a.db, &chosen));
  DataFolder b;
  FillOtherCollection(b);
  const std::string oldRecipes = ReadBytes(b.ctx.files.recipe);
  // When "Restore Completed" is shown, this checks the state at that moment, before
  // RestoreFromFolder returns.
  struct Watching : testing::ScriptedDialogs {
    std::function<void()> completed;
    int Message(const std::string& text, const std::string& buttons, int defaultButton) override {
      if (text == "Restore Completed") completed();
      return ScriptedDialogs::Message(text, buttons, defaultButton);
    }
  } watching;
  watching.buttons = {1};
  bool reported = false;
  watching.completed = [&] {
    reported = true;
    EXPECT_FALSE(Exists(RestoreStagingFolder(b.ctx.files)));
    EXPECT_EQ(Records(a), Records(b));
  };
  b.ctx.SetDialogs(&watching);
  const std::string backup = chosen + "Pantrela/";
  ASSERT_TRUE(RestoreFromFolder(*b.db, &backup)) << watching.Messages().back();
  EXPECT_TRUE(reported);
  EXPECT_FALSE(Exists(ReplacedFilesFolder(b.ctx.files)));

  const auto before = b.Snapshot();
  // This recreates what a crash would leave: a replaced-files folder holding the old recipes.
  // Recovery deletes the folder, reports nothing restored, and changes no data file.
  CreateFolders(ReplacedFilesFolder(b.ctx.files));
  WriteBytes(ReplacedFilesFolder(b.ctx.files) + "replaced-Recipe860.dat", oldRecipes);
  EXPECT_FALSE(RecoverInterruptedRestore(b.ctx));
  EXPECT_FALSE(Exists(ReplacedFilesFolder(b.ctx.files)));
  EXPECT_EQ(b.Snapshot(), before);
}

TEST(LocalBackup, FinishedFilesAreCommittedAsOneStep) {
  DataFolder b;
  FillOtherCollection(b);
  const auto before = b.Snapshot();
  const std::string recipe = RawRecord(0x3F50000000000301, kSoups, kKindRecipe, {{1, "Pie"}});
  WriteBytes(b.ctx.files.dataFolder + "cloud-Recipe860.dat", recipe);
  WriteBytes(b.ctx.files.dataFolder + "cloud-x", "x");
  std::string failure;
  // A name that is not a data file's: nothing is replaced.
  EXPECT_FALSE(CommitFiles(b.ctx,
                           {{b.ctx.files.dataFolder + "cloud-Recipe860.dat", "Recipe860.dat"},
                            {b.ctx.files.dataFolder + "cloud-x", "../x"}},
                           failure));
  EXPECT_NE(failure.find("Unable to replace"), std::string::npos) << failure;
  EXPECT_EQ(b.Snapshot(), before);
  EXPECT_FALSE(Exists(RestoreStagingFolder(b.ctx.files)));

  // The sources are written again, so that the second commit starts from fresh copies of both
  // files.
  WriteBytes(b.ctx.files.dataFolder + "cloud-Recipe860.dat", recipe);
  WriteBytes(b.ctx.files.dataFolder + "cloud-Grocery747.dat", GroceryRecord("Sugar", 1));
  ASSERT_TRUE(CommitFiles(b.ctx,
                          {{b.ctx.files.dataFolder + "cloud-Recipe860.dat", "Recipe860.dat"},
                           {b.ctx.files.dataFolder + "cloud-Grocery747.dat", "Grocery747.dat"}},
                          failure))
      << failure;
  EXPECT_EQ(ReadBytes(b.ctx.files.recipe), recipe);
  EXPECT_EQ(ReadBytes(b.ctx.files.grocery), GroceryRecord("Sugar", 1));
  EXPECT_EQ(ReadBytes(b.ctx.files.meal), before[3].second);
  // The index of the old recipes goes with them.
  EXPECT_FALSE(Exists(b.ctx.files.index));
  EXPECT_FALSE(Exists(RestoreStagingFolder(b.ctx.files)));
}

// ----- the search

TEST(BackupSearch, OffersTheFirstFifteenFoldersSortedAndStopsOnTheSpaceBar) {
  // Twenty folders backup01 to backup20 are created in reverse order. Their recipe file names
  // differ by i % 3, and each of the three forms counts as a backup.
  DataFolder f;
  testing::TempDir root;
  for (int i = 20; i >= 1; --i) {
    const std::string folder = root.path() + "disk/backup" + (i < 10 ? "0" : "") + std::to_string(i) + "/";
    CreateFolders(folder);
    WriteBytes(folder + (i % 3 == 0 ? "RECIPE860.DAT" : i % 3 == 1 ? "Recipe34.dat" : "Recipe860.dat"), "x");
  }
  CreateFolders(root / "disk/empty/deeper/");
  WriteBytes(root / "disk/empty/deeper/notes.txt", "x");
  // Excluded: recycle folders, the trash, links.
  CreateFolders(root / "disk/$Recycle.Bin/");
  WriteBytes(root / "disk/$Recycle.Bin/Recipe860.dat", "x");
  CreateFolders(root / "disk/.Trash-0/");
  WriteBytes(root / "disk/.Trash-0/Recipe860.dat", "x");
  // The recycle folder, the trash and the link each hold or point to a recipe file, yet the count
  // stays 20.
  ASSERT_EQ(::symlink((root / "disk/backup01").c_str(), (root / "disk/link").c_str()), 0);

  EXPECT_EQ(FindBackupFolders(f.ctx, {root.path()}).size(), 20u);
  f.dialogs.buttons = {1};
  // Choice 2 picks the third item, backup03, since the sorted list starts at backup01.
  f.dialogs.choices = {2};
  EXPECT_EQ(SearchForBackups(f.ctx, {root.path()}), root.path() + "disk/backup03/");
  const testing::Shown* choice = nullptr;
  for (const auto& s : f.dialogs.shown)
    if (s.kind == "choose") choice = &s;
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->text, "Which folder do you want to restore recipes from?");
  EXPECT_EQ(choice->buttons, "OK|Cancel");
  // Only 15 of the 20 folders are offered, sorted by name even though they were created from 20
  // down.
  ASSERT_EQ(choice->items.size(), 15u);
  EXPECT_EQ(choice->items.front(), root.path() + "disk/backup01/");
  EXPECT_EQ(choice->items.back(), root.path() + "disk/backup15/");
  bool searching = false, sorting = false;
  for (const std::string& line : f.dialogs.progressLines) {
    searching = searching || line.rfind("Searching... (Press space to abort)|", 0) == 0;
    sorting = sorting || line.rfind("Sorting Folders...", 0) == 0;
  }
  EXPECT_TRUE(searching && sorting);

  // Cancel gives nothing.
  f.dialogs.buttons = {2};
  EXPECT_EQ(SearchForBackups(f.ctx, {root.path()}), "");

  // The space bar: nothing, even though folders had been found.
  f.dialogs.shown.clear();
  f.dialogs.polls = 0;
  // The scripted progress reports the space bar after 30 polls. The aborted search returns nothing
  // even though it had found folders.
  f.dialogs.stopAfterPolls = 30;
  EXPECT_EQ(SearchForBackups(f.ctx, {root.path()}), "");
  EXPECT_EQ(f.LastMessage(), "No backup files were located");
}

TEST(BackupSearch, LongPathsAreShortenedInTheMiddle) {
  EXPECT_EQ(ShortenedPath("/home/cook/", 40), "/home/cook/");
  // The result is exactly 30 characters, with the start and the end of the path kept around "...".
  const std::string s = ShortenedPath("/media/cook/STICK/very/deep/folder/of/backups/Pantrela/", 30);
  EXPECT_EQ(s.size(), 30u);
  EXPECT_EQ(s.substr(0, 6), "/me...");
  EXPECT_EQ(s.substr(s.size() - 9), "Pantrela/");
}

}  // namespace
}  // namespace pantrela
