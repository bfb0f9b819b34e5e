// The previous generation's recipe file, built by hand from its layout, and
// its conversion into the current one.
#include "database/upgrade.h"

#include <gtest/gtest.h>

#include "database/db_fixture.h"
#include "database/photo.h"
#include "support/file_faults.h"

namespace pantrela::testing {
namespace {

// A 2 x 2 24-bit BMP file image.
std::string SmallBmp() {
  std::string px;
  for (int row = 0; row < 2; ++row) px += std::string("\x00\x00\xFF\x00\xFF\x00", 6) + std::string(2, '\0');
  std::string info = LE(40, 4) + LE(2, 4) + LE(2, 4) + LE(1, 2) + LE(24, 2) + LE(0, 4) + LE(px.size(), 4) +
                     LE(2835, 4) + LE(2835, 4) + LE(0, 4) + LE(0, 4);
  return "BM" + LE(14 + info.size() + px.size(), 4) + LE(0, 4) + LE(14 + info.size(), 4) + info + px;
}

class UpgradeTest : public DbTest {
 protected:
  struct Converted {
    uint8_t kind, servings;
    int64_t chapter, id;
    std::string title, ingredients, directions, photo;
  };
  std::vector<Converted> Records() {
    std::vector<Converted> out;
    for (uint32_t off : db.EntryOffsets()) {
      EntryView e = db.Entry(off);
      if (e.fileOffset() == 0 && e.chapterKey() <= kReservedKeyMax) continue;
      db.LoadCurrent(uint64_t(e.fileOffset()));
      const CurrentRecord& r = db.current();
      out.push_back({r.kind(), r.servings(), r.chapterKey(), r.recordId(), r.title, r.ingredients, r.directions,
                     r.photo});
    }
    return out;
  }
  const Converted* Find(const std::string& title) {
    static std::vector<Converted> last;
    last = Records();
    for (const auto& c : last)
      if (c.title == title) return &c;
    return nullptr;
  }
};

TEST_F(UpgradeTest, ABadMagicInTheMiddleLosesOnlyThatRecord) {
  std::string second = RawOldRecord(0, 3, "Second", "b");
  second.replace(4, 4, "XXXX");
  const std::string file = RawOldRecord(0, 3, "First", "a") + second + RawOldRecord(0, 3, "Third", "c");
  std::vector<std::string> titles;
  WalkOldRecipeFile(file, [&](OldRecipeRecord&& r) { titles.push_back(r.title); });
  EXPECT_EQ(titles, (std::vector<std::string>{"First", "Third"}));

  // The chapter pass steps 16000 bytes from a bad magic and so misses a
  // chapter record right behind it.
  const std::string chapters = RawOldRecord(2, 1, "One") + second + RawOldRecord(2, 2, "Two");
  EXPECT_EQ(OldChapterNumbers(chapters), (std::vector<uint16_t>{1}));
  std::string far = RawOldRecord(2, 1, "One") + second + std::string(16000, ' ');
  far += RawOldRecord(2, 2, "Two");
  // 16000 bytes on from the damaged record lands inside the padding, which
  // is no header either: the walk ends there without finding "Two".
  EXPECT_EQ(OldChapterNumbers(far), (std::vector<uint16_t>{1}));

  // Kind 255 and a wrong length are stepped over; the conversion finds the
  // next record by its magic.
  std::string wrongLength = RawOldRecord(0, 3, "Wrong", "x");
  wrongLength.replace(0, 4, LE(99, 4));
  titles.clear();
  WalkOldRecipeFile(RawOldRecord(255, 0, "Skipped") + wrongLength + RawOldRecord(0, 3, "Kept") + RawOldRecord(0, 3, "Cut", "abcdef").substr(0, 44),
                    [&](OldRecipeRecord&& r) { titles.push_back(r.title); });
  EXPECT_EQ(titles, (std::vector<std::string>{"Kept"}));

  // A magic at the very start of the file belongs to no record; the walk
  // goes on to the next one and ends.
  titles.clear();
  WalkOldRecipeFile("QXRS" + RawOldRecord(0, 3, "After"), [&](OldRecipeRecord&& r) { titles.push_back(r.title); });
  EXPECT_EQ(titles, (std::vector<std::string>{"After"}));
}

TEST_F(UpgradeTest, ConvertsRecipesInformationTextsChaptersAndPhotos) {
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + "rest";
  WriteBytes(ctx.files.recipe34,
             RawOldRecord(0, 7, "Rye Bread", "2 cups rye", "Bake.", SmallBmp(), 6) + RawOldRecord(2, 7, "Breads") +
                 RawOldRecord(1, 7, "Oven Notes", "Preheat well.", "unused") +
                 RawOldRecord(0, 40, "Lost Soup", "", "", jpeg) + RawOldRecord(2, 7, "Breads Again"));
  ASSERT_TRUE(UpgradeRecipeFile(db));
  EXPECT_EQ(dialogs.Messages().front(), "Your recipe database needs to be upgraded.|This may take several minutes.");
  bool chapterPass = false, conversion = false;
  for (const std::string& l : dialogs.progressLines) {
    chapterPass = chapterPass || l.rfind("Building Chapter Table|", 0) == 0;
    conversion = conversion || l.rfind("Converting Recipes|", 0) == 0;
  }
  EXPECT_TRUE(chapterPass && conversion);
  EXPECT_TRUE(Exists(ctx.files.recipe34));
  EXPECT_TRUE(Exists(ctx.files.index));

  const auto all = Records();
  ASSERT_EQ(all.size(), 5u);
  const Converted* rye = Find("Rye Bread");
  ASSERT_NE(rye, nullptr);
  EXPECT_EQ(rye->kind, kKindRecipe);
  EXPECT_EQ(rye->servings, 6);
  EXPECT_EQ(rye->ingredients, "2 cups rye");
  EXPECT_EQ(rye->directions, "Bake.");
  EXPECT_EQ(PhotoType(rye->photo), "JPG");
  // Filed under the first chapter record of number 7.
  EXPECT_EQ(db.ChapterDisplayName(rye->chapter), "Breads");
  // Each Find reads the records again: what `rye` points at goes.
  const int64_t ryeChapter = rye->chapter;
  const Converted* notes = Find("Oven Notes");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->kind, kKindInfo);
  EXPECT_EQ(notes->directions, "Preheat well.");
  EXPECT_TRUE(notes->ingredients.empty());
  EXPECT_EQ(notes->chapter, ryeChapter);
  const Converted* soup = Find("Lost Soup");
  ASSERT_NE(soup, nullptr);
  EXPECT_EQ(soup->photo, jpeg);
  EXPECT_EQ(db.ChapterDisplayName(soup->chapter), kNoAssignedChapter);
  // Every converted record has a new identity of its own.
  for (const auto& a : all)
    for (const auto& b : all)
      if (&a != &b) {
        EXPECT_NE(a.id, b.id);
      }

  // Once the current file exists nothing is converted again.
  const std::string converted = ReadBytes(ctx.files.recipe);
  WriteBytes(ctx.files.recipe34, RawOldRecord(0, 1, "Other"));
  dialogs.shown.clear();
  ASSERT_TRUE(UpgradeRecipeFile(db));
  EXPECT_EQ(ReadBytes(ctx.files.recipe), converted);
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(UpgradeTest, AFullDiskLeavesNoRecipeFile) {
  WriteBytes(ctx.files.recipe34, RawOldRecord(0, 1, "Rye Bread", "flour"));
  {
    FileFault full(FileFault::kWrite, 1, ENOSPC);
    EXPECT_FALSE(UpgradeRecipeFile(db));
  }
  EXPECT_FALSE(Exists(ctx.files.recipe));
  EXPECT_NE(dialogs.Messages().back().find("Unable to write"), std::string::npos);
  ASSERT_TRUE(UpgradeRecipeFile(db));
  EXPECT_NE(Find("Rye Bread"), nullptr);
}

}  // namespace
}  // namespace pantrela::testing
