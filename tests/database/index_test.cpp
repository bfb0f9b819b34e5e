/*
 * Checks how the master index is created, ordered, verified and rebuilt from the recipe file.
 * DbTest supplies the collection `db`, a context `ctx` with file paths and a log, and scripted
 * `dialogs`. Most tests write raw bytes into the index or recipe file, open the collection, and
 * then inspect the index bytes, the titles in index order, the log lines and the messages shown.
 * IndexDamageTest saves one known-good index in SetUp, and Reopen loads altered copies of it
 * through a fresh Collection, so every damage case starts from the same bytes.
 */
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "database/master_index.h"

#include <algorithm>
#include <functional>

namespace pantrela::testing {
namespace {

using IndexTest = DbTest;

// With no index file, opening writes one that holds only the four reserved chapters, logs that the
// file was missing and shows no dialog.
TEST_F(IndexTest, NewCollectionIsExactlyTheFourReservedChapters) {
  OpenCollection(db);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(Logged("Load Master Index: Index file is missing"));
  std::string file = ReadBytes(ctx.files.index);
  // The file must be exactly the in-memory image, so the walk below has to consume every byte of
  // it.
  ASSERT_EQ(file.size(), db.index().size());
  const char* names[4] = {"All Recipes", "Search Results", "Recipes Selected For Meals", "Recipes With Photos"};
  size_t off = 0;
  for (int i = 0; i < 4; ++i) {
    std::string name = names[i];
    // Each entry is 28 header bytes plus the NUL-ended name. For "All Recipes" (11 bytes) that is
    // 40 bytes, which is also the value of the entry's first byte.
    ASSERT_LE(off + 29 + name.size(), file.size());
    EXPECT_EQ(uint8_t(file[off]), 29 + name.size());
    // Bytes 1 to 3 are the same three bytes in every reserved chapter entry.
    EXPECT_EQ(file.substr(off + 1, 3), std::string("\x00\x02\x00", 3));
    EXPECT_NE(file.substr(off + 4, 8), std::string(8, '\0'));  // a fresh record ID
    // Bytes 12-19 hold the chapter key as 8 little-endian bytes, 1 to 4 in this order, and bytes
    // 20-27 are zero.
    EXPECT_EQ(file.substr(off + 12, 16), LE(uint64_t(i + 1), 8) + LE(0, 8));
    EXPECT_EQ(file.substr(off + 28, name.size() + 1), name + std::string(1, '\0'));
    off += 29 + name.size();
  }
  EXPECT_EQ(off, file.size());
  EXPECT_EQ(ChapterNames(), std::vector<std::string>(names, names + 4));
  EXPECT_TRUE(Logged("Build Chapter List:  4 chapters"));
}

// A missing index is rebuilt by scanning the recipe file, with no message. Reserved chapters come
// first by key, and everything else, user chapters included, is ordered by folded title. So Breads
// (key 400) and Soups (key 500) fall among the recipes, "_under" follows "zebra cake" because '_'
// (0x5F) is above 'Z' (0x5A), and "Apple" < "apple pie" < "APPLE PIE 2", since the shorter of two
// equal prefixes goes first.
TEST_F(IndexTest, MissingIndexIsRebuiltSilentlyInIndexOrder) {
  WriteBytes(ctx.files.recipe, RawChapter(500, "Soups") + RawRecipe(11, 500, "apple pie") +
                                   RawRecipe(12, 500, "Apple") + RawRecipe(13, 500, "banana") +
                                   RawRecipe(14, 500, "APPLE PIE 2") + RawRecipe(15, 500, "_under") +
                                   RawChapter(400, "Breads") + RawRecipe(16, 400, "zebra cake"));
  OpenCollection(db);
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_EQ(IndexTitles(), (std::vector<std::string>{
                               "2:All Recipes", "2:Search Results", "2:Recipes Selected For Meals",
                               "2:Recipes With Photos", "0:Apple", "0:apple pie", "0:APPLE PIE 2", "0:banana",
                               "2:Breads", "2:Soups", "0:zebra cake", "0:_under"}));
  // The rebuilt index is written out as exactly the image held in memory.
  EXPECT_EQ(ReadBytes(ctx.files.index), std::string(db.index().view()));
  // Every entry points at its record.
  for (uint32_t e : db.EntryOffsets()) {
    EntryView v = db.Entry(e);
    // Chapter entries are skipped; only recipe entries have a record to load and compare.
    if (v.kind() != kKindRecipe) continue;
    db.LoadCurrent(v.fileOffset());
    EXPECT_EQ(db.current().recordId(), v.recordId());
    EXPECT_EQ(db.current().title, v.title());
  }
}

TEST(IndexOrder, FoldsAsciiLettersAndPutsShorterFirst) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"apple", "APPLE", 0}, {"apple", "apples", -1}, {"Apple", "banana", -1}, {"zebra", "_x", -1},
      {"\xe9t\xe9", "\xc9T\xc9", 1},  // accented letters are not folded
      {"", "a", -1},
  };
  // For {"zebra", "_x"}, folding turns 'z' into 'Z' (0x5A), which is below '_' (0x5F). The
  // accented pair is compared unfolded, and its first byte 0xE9 is above 0xC9.
  for (const auto& c : cases) {
    int r = CompareFolded(c.a, c.b);
    // (r > 0) - (r < 0) maps a result of any size onto -1, 0 or 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  // The chapter-key prefix puts the reserved chapters first, by key.
  std::string image;
  // The chapter-kind entry with key 4 gets the prefix "00000004", while the kind-0 entry with key
  // 12345 gets "FFFFFFFF". The two "Zzz" entries go in with keys 4 and then 1, so the sort must
  // give 1, 4, 12345.
  AppendIndexEntry(image, 0, 0, 1, 12345, 0, "Aaa");
  AppendIndexEntry(image, 0, 2, 1, 4, 0, "Zzz");
  AppendIndexEntry(image, 0, 2, 1, 1, 0, "Zzz");
  ByteImage img(image);
  std::vector<uint32_t> offs = IndexEntryOffsets(img);
  EXPECT_EQ(SortKeyOf({&img, offs[1]}), "00000004Zzz");
  EXPECT_EQ(SortKeyOf({&img, offs[0]}), "FFFFFFFFAaa");
  ByteImage sorted(SortedIndexImage(img));
  std::vector<int64_t> keys;
  for (uint32_t o : IndexEntryOffsets(sorted)) keys.push_back(EntryView{&sorted, o}.chapterKey());
  EXPECT_EQ(keys, (std::vector<int64_t>{1, 4, 12345}));
}

// Large indexes are sorted in two halves that are then merged, and the
// entries given to an EntrySorter in runs that are merged as they come: the
// order is the stable one SortsBefore gives, also for equal keys on either
// side of a half or a run, however the entries are handed over.
TEST(IndexOrder, LargeIndexSortsAsOneStableSort) {
  std::string image;
  std::vector<std::pair<int64_t, std::string>> keys;
  uint32_t seed = 7;
  // A fixed-seed linear congruential generator makes the 40000 entries the same on every run;
  // (seed >> 16) % n yields 0 to n-1.
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int i = 0; i < 40000; ++i) {
    // Few distinct titles, in both cases, some longer than 16 bytes.
    std::string title = std::string(1 + next(20), "aAbB"[next(4)]) + (next(3) ? "" : "Stew");
    // About nine entries in ten share key 500 and the rest take a key from 1 to 4. With few titles
    // as well, many entries are equal in both key and title, and only a stable sort keeps them in
    // insertion order.
    const int64_t key = next(10) ? 500 : int64_t(1 + next(4));
    AppendIndexEntry(image, 0, 0, i + 1, key, 0, title);
    keys.emplace_back(key, title);
  }
  const ByteImage img(image);
  // expected holds the entry positions 0 to 39999 in stable SortsBefore order, and
  // SortedEntryOrder must return the same positions.
  std::vector<uint32_t> expected(keys.size());
  for (uint32_t i = 0; i < expected.size(); ++i) expected[i] = i;
  std::stable_sort(expected.begin(), expected.end(), [&keys](uint32_t a, uint32_t b) {
    return SortsBefore(keys[a].first, keys[a].second, keys[b].first, keys[b].second);
  });
  EXPECT_EQ(SortedEntryOrder(img), expected);
  // perPiece 0 hands over the whole image in one call, and 1 hands over each entry alone. 999 and
  // 16384 give runs that do not divide 40000 evenly.
  for (const size_t perPiece : {size_t(0), size_t(1), size_t(999), size_t(16384)}) {
    SCOPED_TRACE(perPiece);
    EntrySorter sorter;
    const std::vector<uint32_t> offsets = IndexEntryOffsets(img);
    for (size_t i = 0; i < offsets.size(); i += perPiece ? perPiece : offsets.size()) {
      // A piece ends at the offset of the entry perPiece further on, or at the image end for the
      // last piece. With 16384, the third piece runs from entry 32768 to the end.
      const size_t end = perPiece && i + perPiece < offsets.size() ? offsets[i + perPiece] : image.size();
      sorter.AddEntries(std::string_view(image).substr(offsets[i], end - offsets[i]));
    }
    EXPECT_EQ(sorter.Finish(), expected);
  }
}

class IndexDamageTest : public DbTest {
 protected:
  // A saved collection of one chapter and nine recipes.
  void SetUp() override {
    OpenCollection(db);
    chapter = db.CreateChapter("Main");
    for (char c = 'A'; c <= 'I'; ++c) Add(std::string("Recipe ") + c, chapter);
    db.SortAndSaveIndex();
    good = ReadBytes(ctx.files.index);
    // The log and dialogs are cleared so that each test sees only what its own reopen produced.
    ctx.log.Delete();
    dialogs.shown.clear();
  }
  // Offset in the index file of the entry titled `title`.
  size_t EntryAt(const std::string& title) {
    // The title is matched together with its NUL so that it cannot hit the start of a longer
    // title. The entry begins 28 header bytes before the title.
    size_t pos = good.find(title + std::string(1, '\0'));
    return pos - 28;
  }
  void Reopen(const std::string& indexBytes) {
    WriteBytes(ctx.files.index, indexBytes);
    // A fresh Collection loads the written bytes from disk rather than reusing `db`'s in-memory
    // index.
    Collection fresh(ctx);
    OpenCollection(fresh);
    titles.clear();
    // titles collects every entry, chapters included, in index order.
    for (uint32_t e : fresh.EntryOffsets()) titles.emplace_back(fresh.Entry(e).title());
  }
  int64_t chapter = 0;
  std::string good;
  std::vector<std::string> titles;
};

// An intact index is left untouched, and the log gives the offsets of the first, middle and last
// recipe entries. The middle one is the first recipe entry that starts past half the file size.
TEST_F(IndexDamageTest, GoodIndexVerifiesWithoutRebuild) {
  Reopen(good);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(ReadBytes(ctx.files.index), good);
  size_t first = EntryAt("Recipe A"), mid = 0, last = EntryAt("Recipe I");
  for (char c = 'A'; c <= 'I' && !mid; ++c)
    if (EntryAt(std::string("Recipe ") + c) > good.size() / 2) mid = EntryAt(std::string("Recipe ") + c);
  EXPECT_TRUE(Logged("First Pointer:  " + std::to_string(first) + " - Mid Pointer:  " + std::to_string(mid) +
                     " - Last Pointer:  " + std::to_string(last)));
}

// Each kind of damage gives one message and a log line naming the failed check. It also triggers a
// rebuild from the recipe file that keeps all nine recipes.
TEST_F(IndexDamageTest, DamagedIndexesAreRebuiltOnceWithTheMessage) {
  const std::string kMessage = "An error was detected in the recipe database.|It will now be rebuilt.";
  struct Case {
    const char* name;
    std::function<std::string(std::string)> damage;
    std::string logLine;
  } cases[] = {
      {"middle record ID differs",
       [&](std::string s) {
         size_t mid = 0;
         for (char c = 'A'; c <= 'I' && !mid; ++c)
           if (EntryAt(std::string("Recipe ") + c) > s.size() / 2) mid = EntryAt(std::string("Recipe ") + c);
         // XOR with 0x55 changes the first record ID byte (+4) of the middle entry, so the ID no
         // longer matches the record at that entry's offset.
         s[mid + 4] ^= 0x55;
         return s;
       },
       "Load Master Index: Middle record does not match"},
      {"last pointer past the end",
       [&](std::string s) {
         size_t at = EntryAt("Recipe I");
         // Bytes 20-27 of the last entry hold its file offset; 2^30 lies far beyond this small
         // recipe file.
         s.replace(at + 20, 8, LE(1u << 30, 8));
         return s;
       },
       "Load Master Index: Last Pointer Past File End"},
      {"entry length below 29",
       [&](std::string s) {
         // A length byte of 5 is below 29, the size of an entry with an empty title.
         s[EntryAt("Recipe E")] = 5;
         return s;
       },
       "Load Master Index: Index entry is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.shown.clear();
    ctx.log.Delete();
    Reopen(c.damage(good));
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{kMessage});
    EXPECT_TRUE(Logged(c.logLine)) << Log();
    // rfind from position 0 matches only at the start, which makes it a prefix test.
    EXPECT_EQ(std::count_if(titles.begin(), titles.end(), [](auto& t) { return t.rfind("Recipe ", 0) == 0; }), 9);
    // The rebuilt index verifies: opening again shows nothing.
    dialogs.shown.clear();
    // The index now on disk is the rebuilt one, and reopening it must pass verification.
    Reopen(ReadBytes(ctx.files.index));
    EXPECT_TRUE(dialogs.shown.empty());
  }
}

// Dropping chapter key 4 and the user chapter (key above 100) leaves three chapter entries. The
// load logs that count and rebuilds, giving 4 reserved chapters, 1 user chapter and 9 recipes.
TEST_F(IndexDamageTest, ThreeChapterIndexIsRebuilt) {
  // An index that lists only three chapters: the last two reserved ones and
  // the user chapter removed.
  std::string s;
  ByteImage img(good);
  for (uint32_t o : IndexEntryOffsets(img)) {
    EntryView e{&img, o};
    if (e.kind() == kKindChapter && (e.chapterKey() == 4 || e.chapterKey() > 100)) continue;
    s.append(good, o, e.length());
  }
  Reopen(s);
  EXPECT_TRUE(Logged("Load Master Index - Chapter Count:  3"));
  EXPECT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(titles.size(), 4u + 1 + 9);
}

TEST_F(IndexDamageTest, TooSmallOrOrphanIndexIsRebuiltSilently) {
  // 100 bytes is less than the four reserved entries alone (40 + 43 + 55 + 48 = 186). The index is
  // rebuilt silently: 4 + 1 + 9 = 14 entries.
  Reopen(good.substr(0, 100));
  EXPECT_TRUE(Logged("Load Master Index: Index file is too small"));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(titles.size(), 14u);
  // With no recipe file, the rebuild keeps only the four reserved chapters, again with no message.
  DeleteFile(ctx.files.recipe);
  Reopen(good);
  EXPECT_TRUE(Logged("Load Master Index: Recipe file does not exist"));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(titles.size(), 4u);
}

// A 5-byte recipe file cannot hold a record, so the index on disk is kept byte for byte and its 4
// chapters are listed.
TEST_F(DbTest, TinyRecipeFileKeepsTheIndexAsItIs) {
  OpenCollection(db);
  std::string idx = ReadBytes(ctx.files.index);
  WriteBytes(ctx.files.recipe, "short");
  Collection again(ctx);
  OpenCollection(again);
  EXPECT_TRUE(Logged("Load Master Index: Recipe file is smaller than a valid record"));
  EXPECT_EQ(ReadBytes(ctx.files.index), idx);
  EXPECT_EQ(again.chapterList().count(), 4);
}

// The scan skips 10 leading junk bytes, a record whose length runs past the file end, one whose
// length of 20 is too small, and a last record cut to 40 bytes. It still finds Alpha, Beta, the
// chapter and Gamma.
TEST_F(DbTest, ScanResynchronisesAfterDamage) {
  std::string a = RawRecipe(1, 500, "Alpha"), b = RawRecipe(2, 500, "Beta"), c = RawRecipe(3, 500, "Gamma");
  std::string badLength = RawRecipe(4, 500, "Broken");
  // A record's first 4 bytes are its little-endian length.
  badLength.replace(0, 4, LE(1u << 31, 4));  // runs past the end of the file
  std::string tooSmall = RawRecipe(5, 500, "Tiny");
  tooSmall.replace(0, 4, LE(20, 4));
  std::string torn = RawRecipe(6, 500, "Torn").substr(0, 40);
  WriteBytes(ctx.files.recipe, std::string("0123456789") + RawChapter(500, "Ch") + a + badLength + b + tooSmall + c +
                                   torn);
  OpenCollection(db);
  EXPECT_EQ(IndexTitles(), (std::vector<std::string>{"2:All Recipes", "2:Search Results",
                                                     "2:Recipes Selected For Meals", "2:Recipes With Photos",
                                                     "0:Alpha", "0:Beta", "2:Ch", "0:Gamma"}));
  EXPECT_TRUE(Logged("Load Record: Record Size Too Small ( 20)"));
  // Only the start of this line is checked, because its numbers depend on file offsets.
  EXPECT_NE(Log().find("Load Record: End of File Before Finishing Record ("), std::string::npos);
  EXPECT_TRUE(Logged("Load Record: End of File Reached"));
}

TEST_F(DbTest, LoadRawRecordResultsAndLogLines) {
  std::string live = RawRecipe(1, 500, "Live");
  std::string dead = RawRecord(2, 500, 3, {{1, "Dead"}});
  std::string small = RawRecipe(3, 500, "S");
  small.replace(0, 4, LE(30, 4));
  std::string longer = RawRecipe(4, 500, "Long");
  longer.replace(0, 4, LE(5000, 4));
  std::string bytes = live + dead + small + "garbage-bytes-here-and-more-of-them!!" + longer;
  WriteBytes(ctx.files.recipe, bytes);
  File f = File::Open('i', ctx.files.recipe);
  std::string buf;
  const uint64_t size = f.Size();
  // A whole record is copied into buf. A record built with kind 3 loads as deleted, and a declared
  // length of 30 is too small to be a record.
  EXPECT_EQ(LoadRawRecord(f, size, 0, buf, ctx.log), kRawLoaded);
  EXPECT_EQ(buf, live);
  EXPECT_EQ(LoadRawRecord(f, size, live.size(), buf, ctx.log), kRawDeleted);
  EXPECT_EQ(LoadRawRecord(f, size, live.size() + dead.size(), buf, ctx.log), kRawNotRecord);
  // No record starts one byte into the too-small record either.
  EXPECT_EQ(LoadRawRecord(f, size, live.size() + dead.size() + 1, buf, ctx.log), kRawNotRecord);
  uint64_t at = bytes.size() - longer.size();
  EXPECT_EQ(LoadRawRecord(f, size, at, buf, ctx.log), kRawEndOfFile);
  // Both a declared length of 5000 and a start only 10 bytes before the end run past the file.
  EXPECT_EQ(LoadRawRecord(f, size, size - 10, buf, ctx.log), kRawEndOfFile);
  EXPECT_TRUE(Logged("Load Record: Record Size Too Small ( 30)"));
  // The line gives the start offset, the declared length with a thousands separator, and the file
  // size.
  EXPECT_TRUE(Logged("Load Record: End of File Before Finishing Record (" + std::to_string(at) + " - 5,000 - " +
                     std::to_string(size) + ")"));
  EXPECT_TRUE(Logged("Load Record: End of File Reached"));
}

TEST_F(DbTest, AppendsAreOnDiskBeforeTheIndexThatNamesThem) {
  OpenCollection(db);
  int64_t ch = db.FindOrCreateUserChapter("Imports");
  // Chapter names match regardless of surrounding spaces and letter case.
  EXPECT_EQ(db.FindOrCreateUserChapter("  imports "), ch);
  for (int i = 0; i < 50; ++i) Add("Batch " + std::to_string(i), ch);
  db.SortAndSaveIndex();
  // After saving, the index file equals the in-memory image, and a second Collection sees all 50
  // recipes without a message.
  EXPECT_EQ(ReadBytes(ctx.files.index), std::string(db.index().view()));
  Collection again(ctx);
  OpenCollection(again);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(again.recipeList().count(), 50);
  EXPECT_EQ(again.FindChapterByName(" IMPORTS"), ch);
  // Reserved chapters are found by name too, and an unknown name gives 0.
  EXPECT_EQ(again.FindChapterByName("all recipes"), kChapterAll);
  EXPECT_EQ(again.FindChapterByName("nope"), 0);
}

}  // namespace
}  // namespace pantrela::testing
