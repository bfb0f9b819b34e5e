#include "database/duplicates.h"

#include <unistd.h>

#include <filesystem>
#include <random>

#include "database/master_index.h"
#include "db_fixture.h"
#include "foundation/progress.h"
#include "support/file_faults.h"

namespace pantrela::testing {
namespace {

TEST(Normalising, KeepsTheConsonantsOfTheWordsThatCount) {
  const struct {
    const char* text;
    const char* normalised;
  } cases[] = {
      {"1 cup flour", "flr"},
      {"2 CUPS Flour.", "flr"},              // units, quantities, case, punctuation
      {"3 Tomatoes, chopped", "tmt"},        // a final "s" goes, then the vowels
      {"Mix\rthe eggs", "mxgg"},             // CR ends a word; "the" is skipped
      {"don't", "dnt"},
      {"yes", ""},                           // "ye" has only vowels
      {"salt\tpepper", "sltpppr"},            // a tab is not a separator: one word
      {"ts tss", "t"},                       // "ts" loses its "s" before the list is read
      {"a and the of to or", ""},
      {"1/2 lb. minced Garlic  ", "grlc"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseForFingerprint(c.text), c.normalised) << c.text;
  for (const char* w : {"teaspoon", "tsp", "tablespoon", "tbsp", "tb", "cup", "c", "ounce", "oz", "pound", "lb",
                        "package", "pkg", "pk", "large", "lg", "small", "sm", "medium", "med", "md", "can", "cn",
                        "chopped", "minced", "sliced", "slice", "sl", "optional", "opt", "gram", "g", "clove", "cl",
                        "each", "ea", "or", "to", "the", "a", "and", "in", "into", "for", "of", "you", "your", "if",
                        "at", "ts"})
    EXPECT_TRUE(IsFingerprintStopWord(w)) << w;
  for (const char* w : {"", "cups", "salt", "t", "an", "z"}) EXPECT_FALSE(IsFingerprintStopWord(w)) << w;
}

TEST(Fingerprints, AreCrc32OfTheStartTheEndAndTheMiddle) {
  // The zip file CRC of "123456789"; a text this short is its own start and end.
  Fingerprint f = FingerprintOfText("123456789");
  EXPECT_EQ(f.a, 0xCBF43926u);
  EXPECT_EQ(f.b, 0xCBF43926u);
  EXPECT_EQ(f.c, 0u);  // no "t", "m" or "s"
  EXPECT_EQ(FingerprintOfText("").a, 0u);

  // 300 bytes: C starts at the first "t" from position 90 (counted from 1),
  // else the first "m", else "s".
  const auto crcOf = [](const std::string& s) { return FingerprintOfText(s.substr(0, 140)).a; };
  std::string t(300, 'b');
  t[10] = 't';
  t[91] = 'm';
  t[95] = 't';
  t[299] = 'q';
  f = FingerprintOfText(t);
  EXPECT_EQ(f.a, crcOf(t.substr(0, 140)));
  EXPECT_EQ(f.b, crcOf(t.substr(160)));
  EXPECT_NE(f.a, f.b);
  EXPECT_EQ(f.c, crcOf(t.substr(95)));
  t[95] = 'b';
  EXPECT_EQ(FingerprintOfText(t).c, crcOf(t.substr(91)));
  t[91] = 'b';
  t[89] = 's';  // position 90: still counts
  EXPECT_EQ(FingerprintOfText(t).c, crcOf(t.substr(89)));
  t[89] = 'b';
  t[88] = 's';  // before it: not
  EXPECT_EQ(FingerprintOfText(t).c, 0u);
  // Near the end the span is what is left.
  t[250] = 'm';
  EXPECT_EQ(FingerprintOfText(t).c, FingerprintOfText(t.substr(250)).a);
}

TEST(Fingerprints, OfRecordsCountOnlyTextThatIsThere) {
  CurrentRecord r;
  r.ingredients = "2 cups flour\r1 egg";
  r.directions = "Bake it.";
  r.photo = "12345";
  Fingerprint f;
  ASSERT_TRUE(FingerprintOfRecord(r, 400, f));
  EXPECT_EQ(f.offset, 400u);
  EXPECT_EQ(f.size, r.ingredients.size() + r.directions.size() + 5);
  EXPECT_EQ(f.a, FingerprintOfText("flrggbkt").a);
  // An information text is taken by its directions alone.
  r.setKind(kKindInfo);
  ASSERT_TRUE(FingerprintOfRecord(r, 400, f));
  EXPECT_EQ(f.a, FingerprintOfText("bkt").a);
  // Nothing to compare: no text, or no letters left.
  r.setKind(kKindRecipe);
  r.ingredients = "1 cup";
  r.directions = "350";
  EXPECT_FALSE(FingerprintOfRecord(r, 0, f));
  r.ingredients.clear();
  r.directions.clear();
  EXPECT_FALSE(FingerprintOfRecord(r, 0, f));
  r.directions = "Stir well.";
  r.setKind(kKindChapter);
  EXPECT_FALSE(FingerprintOfRecord(r, 0, f));
}

// The rule as stated: every fingerprint against every later one.
std::vector<DuplicatePair> AllPairs(const std::vector<Fingerprint>& p) {
  std::vector<DuplicatePair> out;
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = i + 1; j < p.size(); ++j) {
      int agree = int(p[i].a == p[j].a) + int(p[i].b == p[j].b) + int(p[i].c == p[j].c && p[i].c != 0);
      if (agree < 2) continue;
      DuplicatePair d{p[i].offset, p[j].offset, false, false};
      if (p[i].size < p[j].size) d.markLeft = true;
      else d.markRight = true;
      out.push_back(d);
    }
  return out;
}

bool SamePairs(const std::vector<DuplicatePair>& x, const std::vector<DuplicatePair>& y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i].left != y[i].left || x[i].right != y[i].right || x[i].markLeft != y[i].markLeft ||
        x[i].markRight != y[i].markRight)
      return false;
  return true;
}

TEST(Pairing, GroupedSearchEqualsAllPairsOnCrowdedValues) {
  // Few distinct values, zeros in C and equal sizes: every way of agreeing
  // (A+B, A+C, B+C, all three) and of not agreeing (one value, C both 0).
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<Fingerprint> prints(400);
    for (size_t i = 0; i < prints.size(); ++i) {
      Fingerprint& f = prints[i];
      f.a = rng() % 6;
      f.b = rng() % 6;
      f.c = rng() % 4;  // 0 a quarter of the time
      f.offset = 100 * i;
      f.size = 1 + rng() % 3;
    }
    std::vector<DuplicatePair> got;
    ASSERT_TRUE(PairDuplicates(prints, got));
    EXPECT_TRUE(SamePairs(got, AllPairs(prints))) << "round " << round;
    EXPECT_GT(got.size(), 0u);
  }
}

class Duplicates : public DbTest {
 protected:
  void SetUp() override {
    soups = db.CreateChapter("Soups");
    db.SortAndSaveIndex();
    db.LoadMasterIndex();
  }
  void Save() {
    ASSERT_TRUE(db.SortAndSaveIndex());
    db.LoadMasterIndex();
    db.ChooseChapter(kChapterAll);
    db.BuildRecipeList();
    dialogs.shown.clear();
    dialogs.progressLines.clear();
  }
  int64_t OffsetOf(const std::string& title) {
    for (uint32_t e : db.EntryOffsets())
      if (db.Entry(e).title() == title && db.Entry(e).kind() < kKindChapter) return db.Entry(e).fileOffset();
    return -1;
  }
  std::vector<DuplicatePair> Scan() {
    std::vector<Fingerprint> prints;
    std::vector<DuplicatePair> pairs;
    ProgressScope progress(ctx);
    EXPECT_TRUE(CollectFingerprints(ctx, progress, prints));
    EXPECT_TRUE(PairDuplicates(prints, pairs, &progress));
    EXPECT_TRUE(SamePairs(pairs, AllPairs(prints)));
    return pairs;
  }
  std::string Title(uint64_t offset) { return LoadDuplicateRecord(db, offset).title; }
  // "kept<TAB>marked" of each pair.
  std::vector<std::string> PairTitles(const std::vector<DuplicatePair>& pairs) {
    std::vector<std::string> out;
    for (const DuplicatePair& p : pairs)
      out.push_back(p.markLeft ? Title(p.right) + "\t" + Title(p.left) : Title(p.left) + "\t" + Title(p.right));
    return out;
  }
  int64_t soups = 0;
};

TEST_F(Duplicates, CopiesDifferingInQuantitiesUnitsPluralsAndCasePairWithTheSmallerMarked) {
  Add("Bean Soup", soups, "2 cups white beans\r1 large onion, chopped\r3 cloves garlic",
      "Soak the beans overnight. Simmer with the onion and garlic for 2 hours.");
  Add("Leek Soup", soups, "3 leeks\r1 potato", "Sweat the leeks, add the potato and water, simmer.");
  Add("BEAN SOUP (copy)", soups, "1 Cup White Bean\r2 Lg. Onions, Chopped\r4 Clove Garlic.",
      "SOAK THE BEAN OVERNIGHT; simmer with the onions and garlic for 3 hour.");
  Add("Bean Soup again", soups, "500 g white beans\r1 onion\r3 tsp garlic",
      "Soak the beans overnight.  Simmer with the onion and garlic for 2 hours!");
  Save();
  std::vector<DuplicatePair> pairs = Scan();
  ASSERT_EQ(pairs.size(), 3u);
  // In file order; the smaller of each pair marked.
  EXPECT_EQ(PairTitles(pairs), (std::vector<std::string>{"Bean Soup\tBEAN SOUP (copy)", "Bean Soup\tBean Soup again",
                                                          "BEAN SOUP (copy)\tBean Soup again"}));
  EXPECT_EQ(pairs[0].left, uint64_t(OffsetOf("Bean Soup")));
  EXPECT_EQ(CountMarkedRecords(pairs), 2u);
}

TEST_F(Duplicates, EqualSizesMarkTheLaterAndAnInformationTextIsComparedOnItsDirections) {
  const std::string dirs = "Whisk the cream until stiff, fold in the sugar and serve cold with berries.";
  Add("Cream A", soups, "1 cup cream\r1 tbsp sugar", dirs);
  Add("Cream B", soups, "1 cup cream\r1 tbsp sugar", dirs);
  Add("Cream Notes", soups, "", dirs, kKindInfo);
  Save();
  std::vector<DuplicatePair> pairs = Scan();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(PairTitles(pairs), (std::vector<std::string>{"Cream A\tCream B"}));
  EXPECT_TRUE(pairs[0].markRight);
  EXPECT_FALSE(pairs[0].markLeft);
}

TEST_F(Duplicates, TheScanSkipsDamagedRecords) {
  Add("Rye", soups, "3 cups rye flour\r1 tsp salt\r2 cups water", "Knead, rise, bake for an hour.");
  Save();
  // Garbage, a record claiming a length too small, a copy of Rye and a
  // record torn at the end of the file.
  std::string tail = std::string(50, 'x') + RawRecipe(77, soups, "Broken");
  tail[50] = 20;  // record length 20: too small
  tail += RawRecipe(78, soups, "Rye copy", "3 Cups Rye Flour\r1 Tsp Salt\r2 Cups Water", "Knead, rise, bake for an hour.");
  std::string torn = RawRecipe(79, soups, "Torn", "3 cups rye flour", "Knead, rise, bake for an hour.");
  tail += torn.substr(0, torn.size() - 10);
  {
    File f = File::Open(OpenMode::Append, ctx.files.recipe);
    ASSERT_TRUE(f.WriteAll(tail));
  }
  std::vector<DuplicatePair> pairs = Scan();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(Title(pairs[0].right), "Rye copy");
  EXPECT_TRUE(Logged("Load Record: Record Size Too Small ( 20)"));
}

// A generated collection with planted copies: the grouped search finds
// what comparing every record with every later one finds.
TEST_F(Duplicates, GroupedSearchEqualsAllPairsOnAGeneratedCollection) {
  static const char* const kWords[] = {"flour", "sugar", "butter", "milk", "eggs", "salt", "pepper", "onion",
                                       "garlic", "tomato", "basil", "thyme", "stir", "bake", "simmer", "whisk",
                                       "pour", "serve", "chill", "roast", "minutes", "until", "golden", "bowl"};
  std::mt19937 rng(11);
  auto text = [&](int words) {
    std::string s;
    for (int i = 0; i < words; ++i) s += std::string(i ? (rng() % 7 == 0 ? "\r" : " ") : "") + kWords[rng() % 24];
    return s;
  };
  // Case, quantities, units and plurals changed; the texts stay the same.
  auto variant = [&](const std::string& s) {
    std::string out;
    for (char c : s) out += (c >= 'a' && c <= 'z' && rng() % 5 == 0) ? char(c - 32) : c;
    return "2 cups " + out + "s";
  };
  std::vector<std::pair<std::string, std::string>> texts;
  const std::string sharedStart = text(60);
  for (int i = 0; i < 300; ++i) {
    const int kind = int(rng() % 10);
    std::string ingr = text(10 + int(rng() % 30)), dirs = text(20 + int(rng() % 80));
    if (kind == 0 && !texts.empty()) {
      // A planted copy of an earlier recipe.
      const auto& from = texts[rng() % texts.size()];
      ingr = variant(from.first);
      dirs = from.second;
    } else if (kind == 1) {
      // The same long start as others: A agrees, nothing else.
      ingr = sharedStart;
    } else if (kind == 2 && !texts.empty()) {
      // An earlier recipe with a different ending: A and perhaps C agree.
      ingr = texts[rng() % texts.size()].first;
      dirs = texts[rng() % texts.size()].second + " " + text(30);
    }
    texts.emplace_back(ingr, dirs);
    Add("Recipe " + std::to_string(i), soups, ingr, dirs);
  }
  Save();
  std::vector<DuplicatePair> pairs = Scan();  // compares with the reference
  EXPECT_GT(pairs.size(), 20u);
}

TEST_F(Duplicates, LocateAsksNothingWithoutPairsAndTellsAnEmptyFile) {
  // No recipe file worth scanning.
  int reviews = 0;
  const DuplicateReview review = [&](std::vector<DuplicatePair>&) { return ++reviews, 0; };
  ::unlink(ctx.files.recipe.c_str());
  EXPECT_EQ(LocateDuplicateRecipes(db, review), DuplicateOutcome::kEmptyFile);
  EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{kRecipeFileEmpty}));
  // One recipe.
  db.BuildIndexFromRecipeFile();
  soups = db.CreateChapter("Soups");
  Add("Only", soups, "1 cup rice", "Boil the rice in plenty of salted water.");
  Save();
  EXPECT_EQ(LocateDuplicateRecipes(db, review), DuplicateOutcome::kNone);
  EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{kNoDuplicatesFound}));
  EXPECT_EQ(reviews, 0);
  ASSERT_FALSE(dialogs.progressLines.empty());
  EXPECT_EQ(dialogs.progressLines.front().rfind("Collecting Recipe Statistics|Press Space Bar to Abort|", 0), 0u);
  EXPECT_EQ(dialogs.progressLines.back(), "Locating Duplicate Recipes|0 duplicates|100");
}

TEST_F(Duplicates, LocateDeletesTheMarkedRecordsAndCleansUp) {
  Add("Stew", soups, "2 lb beef\r3 carrots\r2 potatoes", "Brown the beef, add the vegetables, cover and stew slowly.");
  Add("Stew 2", soups, "1 lb Beef\r2 Carrot\r1 Potato", "Brown the beef, add the vegetables, cover and stew slowly.");
  Add("Stew 3", soups, "2 LB. BEEF\r3 CARROTS\r2 POTATOES",
      "Brown the beef, add the vegetables, cover and stew slowly. ");
  Add("Salad", soups, "1 lettuce", "Toss with dressing.");
  Save();
  db.ChooseChapter(soups);
  db.BuildRecipeList();
  std::vector<std::string> seen;
  // The review keeps "Stew", which the second pair marked.
  const DuplicateReview review = [&](std::vector<DuplicatePair>& pairs) {
    seen = PairTitles(pairs);
    EXPECT_EQ(dialogs.progressLines.back(), "Locating Duplicate Recipes|3 duplicates|100");
    pairs[1].markLeft = false;
    return int(CountMarkedRecords(pairs));
  };
  EXPECT_EQ(LocateDuplicateRecipes(db, review), DuplicateOutcome::kDeleted);
  EXPECT_EQ(seen, (std::vector<std::string>{"Stew\tStew 2", "Stew 3\tStew", "Stew 3\tStew 2"}));
  EXPECT_EQ(RecipeTitles(), (std::vector<std::string>{"Salad", "Stew", "Stew 3"}));
  EXPECT_EQ(db.CurrentChapterKey(), soups);
  // Cleaned up: only the live records are left in the file.
  size_t records = 0;
  const std::string bytes = ReadBytes(ctx.files.recipe);
  for (size_t at = 0; at + 36 <= bytes.size(); at += GetLE32(reinterpret_cast<const uint8_t*>(&bytes[at]))) {
    ++records;
    EXPECT_NE(uint8_t(bytes[at + 32]), kKindDeleted);
  }
  EXPECT_EQ(records, 4u);  // the chapter, Salad, Stew, Stew 3
}

TEST_F(Duplicates, ReviewingWithoutDeletingOrAbandoningChangesNothing) {
  Add("Stew", soups, "2 lb beef", "Brown the beef and stew it.");
  Add("Stew 2", soups, "1 lb beef", "Brown the beef and stew it.");
  Save();
  const std::string recipe = ReadBytes(ctx.files.recipe), index = ReadBytes(ctx.files.index);
  int reviews = 0;
  EXPECT_EQ(LocateDuplicateRecipes(db, [&](std::vector<DuplicatePair>&) { return ++reviews, 0; }),
            DuplicateOutcome::kKept);
  EXPECT_EQ(LocateDuplicateRecipes(db,
                                   [&](std::vector<DuplicatePair>& p) {
                                     ++reviews;
                                     p[0].markLeft = p[0].markRight = false;
                                     return 1;
                                   }),
            DuplicateOutcome::kKept);
  EXPECT_EQ(reviews, 2);
  for (int polls : {0, 3}) {
    dialogs.polls = 0;
    dialogs.stopAfterPolls = polls;  // the space bar during the scan, then while pairing
    EXPECT_EQ(LocateDuplicateRecipes(db, [&](std::vector<DuplicatePair>&) { return ++reviews, 1; }),
              DuplicateOutcome::kAbandoned);
  }
  EXPECT_EQ(reviews, 2);
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_EQ(ReadBytes(ctx.files.recipe), recipe);
  EXPECT_EQ(ReadBytes(ctx.files.index), index);
}

TEST_F(Duplicates, AFailedDeletionLeavesTheCollectionAsItWasAndLinksAreLeftAlone) {
  Add("Stew", soups, "2 lb beef", "Brown the beef and stew it.");
  Add("Stew 2", soups, "1 lb beef", "Brown the beef and stew it.");
  Save();
  const std::string recipe = ReadBytes(ctx.files.recipe), index = ReadBytes(ctx.files.index);
  const DuplicateReview keepDefaults = [](std::vector<DuplicatePair>&) { return 1; };
  for (FileFault::Call call : {FileFault::kWrite, FileFault::kRename}) {
    SCOPED_TRACE(int(call));
    dialogs.shown.clear();
    {
      FileFault fault(call, 1, call == FileFault::kWrite ? ENOSPC : EIO, true, dir.path().c_str());
      EXPECT_EQ(LocateDuplicateRecipes(db, keepDefaults), DuplicateOutcome::kFailed);
      EXPECT_GT(fault.failures(), 0);
    }
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().rfind("Unable to write", 0), 0u);
    EXPECT_EQ(ReadBytes(ctx.files.recipe), recipe);
    EXPECT_EQ(ReadBytes(ctx.files.index), index);
    EXPECT_EQ(RecipeTitles(), (std::vector<std::string>{"Stew", "Stew 2"}));
  }
  // A link where the compaction file goes: the file it points to stays.
  TempDir outside;
  const std::string victim = outside.path() + "victim.dat";
  WriteBytes(victim, "keep me");
  ASSERT_EQ(::symlink(victim.c_str(), ctx.files.compaction.c_str()), 0);
  EXPECT_EQ(LocateDuplicateRecipes(db, keepDefaults), DuplicateOutcome::kDeleted);
  EXPECT_EQ(ReadBytes(victim), "keep me");
  EXPECT_EQ(RecipeTitles(), (std::vector<std::string>{"Stew"}));
}

}  // namespace
}  // namespace pantrela::testing
