/*
 * Tests the site table and the per-site page parsers. Keys come from the comma-separated
 * SiteTable() string, SiteKey maps an address to one of them, and SiteParser binds a key's parser
 * to a RecipeBuilder. ParseFile runs WalkPage over a file, taking title, servings and photo from
 * WalkPage's out-arguments and ingredients and directions from the builder's record. Small fixture
 * pages are checked for exact output, each parser's lazy walk is checked against a walk that
 * decodes every text, and real pages from the shared test data are scored by words against
 * expected JSON beside them.
 */
#include "foundation/text.h"
#include "web/sites.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "import/recipe_builder.h"
#include "web/page_folder.h"
#include "web/site_rules.h"

namespace pantrela {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// Nothing is stored in these tests; the builder only collects text.
class NoTarget : public ImportTarget {
 public:
  std::vector<std::pair<std::string, int64_t>> UserChapters() override { return {}; }
  bool AppendRecord(const CurrentRecord&) override { return true; }
  void FinishImport(int, int64_t, int64_t) override {}
};

// Holds one parse result; servings starts at 0, so a page whose yield is never read reports 0,
// which the real-pages test rejects.
struct Parsed {
  std::string title, photo, ingredients, directions;
  int32_t servings = 0;
};

class SitesTest : public testing::PageFolderTest {
 protected:
  // `everyText`: the member gets every text, not only in the states it
  // reads texts in.
  Parsed ParseFile(const std::string& key, const std::string& file, bool everyText = false) {
    // Each parse gets its own builder, reset before use, so the ingredients and directions read at
    // the end are only this page's.
    RecipeBuilder builder(ctx, target);
    builder.ResetImportRecipe();
    PageParser parser = SiteParser(key, builder);
    // A PageParser tests false when the key has no parser; the walk still runs after a failed
    // check here.
    EXPECT_TRUE(parser) << key;
    // Clearing readsText makes the walk decode every text, which gives the reference result that
    // SparedTextsAreTextsNoRuleReads compares the lazy walk against.
    if (everyText) parser.readsText = {};
    Parsed p;
    // WalkPage takes a cancelled argument, but its value is not examined afterwards.
    bool cancelled = false;
    WalkPage(ctx, file, parser, p.title, p.servings, p.photo, cancelled);
    p.ingredients = builder.record().ingredients;
    p.directions = builder.record().directions;
    return p;
  }
  // Parsing works on files, so the page text is written out first and its path is handed to
  // ParseFile.
  Parsed Parse(const std::string& key, const std::string& page) { return ParseFile(key, WritePage(page)); }
  NoTarget target;
};

// Splits the table in order, so "a.com,b.org" gives {"a.com", "b.org"}; an empty table gives no
// keys.
std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  std::stringstream in{std::string(SiteTable())};
  for (std::string k; std::getline(in, k, ',');) keys.push_back(k);
  return keys;
}

// A comma in a key would split it in two under Keys, and every key must already be lower case
// because addresses are matched after lower-casing.
TEST(SiteTableTest, EightyFiveKeysWithSeventyNineParsers) {
  const auto keys = Keys();
  EXPECT_EQ(keys.size(), 85u);
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "keys repeat";
  int withParser = 0;
  // Counts the Sites() entries whose member is set; the rest are listed without a parser.
  for (const auto& s : sites::Sites()) withParser += s.member != nullptr;
  EXPECT_EQ(withParser, 79);
  for (const auto& k : keys) {
    EXPECT_EQ(k, textops::LowerAscii(k));
    EXPECT_EQ(k.find_first_of(" ,/"), std::string::npos) << k;
  }
}

// A key found inside a later key's host would always win over it, so the
// longer host must come first.
TEST(SiteTableTest, AKeyInsideAnotherStandsAfterIt) {
  // Checks every pair i < j: key i must not occur inside any later key j. For example, "food.com"
  // placed before "bbcgoodfood.com" fails, because the later host contains it.
  const auto keys = Keys();
  for (size_t i = 0; i < keys.size(); ++i) {
    for (size_t j = i + 1; j < keys.size(); ++j) {
      EXPECT_EQ(keys[j].find(keys[i]), std::string::npos) << keys[i] << " stands before " << keys[j];
    }
  }
}

TEST(SiteTableTest, SiteKeyMatchesInsideTheLowerCasedAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.BBCGoodFood.com/recipes/lemon-tart", "bbcgoodfood.com"},
      {"https://www.food.com/recipe/chili-1", "food.com"},
      {"HTTP://WWW.ALLRECIPES.COM/recipe/1/", "allrecipes.com"},
      {"https://cookieandkate.com/frittata/", "cookieandkate.com"},
      {"www.marmiton.org/recettes/x.aspx", "marmiton.org"},
      {"https://example.org/recipe", ""},
      {"", ""},
  };
  for (const auto& [address, key] : cases) EXPECT_EQ(SiteKey(address), key) << address;
}

// pinterest.com is expected to yield no parser, just like an empty or unknown key, while a key
// with a member yields one.
TEST_F(SitesTest, ListedKeysWithoutParserAndUnknownKeysGiveNoParser) {
  RecipeBuilder builder(ctx, target);
  EXPECT_FALSE(SiteParser("", builder));
  EXPECT_FALSE(SiteParser("example.org", builder));
  EXPECT_FALSE(SiteParser("pinterest.com", builder));
  EXPECT_TRUE(SiteParser("allrecipes.com", builder));
}

// ---- Members on small pages of their markers: the members told in full,
// then the recipe-plugin rows ----

struct Fixture {
  // Table key passed to SiteParser; the remaining fields are the exact expected outputs for page.
  const char* key;
  const char* page;
  const char* title;
  int32_t servings;
  const char* photo;
  const char* ingredients;
  const char* directions;
};

// Expected texts end each line with '\r', and headings stand between blank lines ("\r\r"). The
// rows show the normalizing: "apple  pie" becomes "Apple Pie", "tsp" becomes "teaspoon", "lb"
// becomes "pound", "filling:" becomes "Filling:". Text after markers such as reviews, notes, ads
// or forms stays out.
const Fixture kFixtures[] = {
    {"allrecipes.com",
     R"(<html><head><link rel="image_src" href="http://x.com/pie.jpg"></head><body>
<h1 class="t">apple  pie</h1><span class="servings">Serves 8</span>
<div class="units"><ul><li>2 cups flour</li><h3>filling:</h3>
<li><label>tick</label>1 tsp salt</li><li><input value="3">x</input>3 apples</li></ul>
<div class="extras">2 cups sugar</li></div>
<h2>Directions</h2><ol><li><div class="num">1</div>Mix well.</li><li>Bake.</li></ol>
<div class="recipe-reviews"><p>Great!</p></div>
<h2>Directions</h2><p>Cool.</p><div class="fullscreen"></div></body></html>)",
     "Apple Pie", 8, "http://x.com/pie.jpg", "2 cups flour\r\rFilling:\r\r1 teaspoon salt\r3 apples\r",
     "Mix well.\r\rBake.\r\rCool.\r\r"},
    {"food.com",
     R"(<html><body><h1 itemprop="name">easy chili</h1><span itemprop="recipeYield">4 servings</span>
<img itemprop="image" src="/img/chili.jpg"><img itemprop="image" src="/img/other.jpg">
<ul><li itemprop="ingredients"><b>Sauce</b></li><li itemprop="ingredients">1 lb beef</li></ul><h2>x</h2>
<li>not an ingredient</li>
<div itemprop="recipeInstructions"><ol><li><strong>prep</strong></li><li>Brown the beef.</li></ol>
<div class="ad">buy</div><li>not a step</li></body></html>)",
     "Easy Chili", 4, "/img/chili.jpg", "\rSauce:\r1 pound beef\r", "Prep:\r\rBrown the beef.\r"},
    {"cooks.com",
     R"(<html><body><h3>grandma's  soup</h3><div class="caption-box"><img src="soup.jpg"></div>
<p>Serves 6</p><p>Ingredients</p><p>2 cups water<br>1 onion<br><b>Garnish</b><br>parsley</p>
<p>Directions</p><p>1. Boil water.</p><script>(adsbygoogle = window.adsbygoogle || []).push({});</script>
<p>2. Add onion.</p><form></form><p>Preparation</p><p>never</p></body></html>)",
     "Grandma's Soup", 6, "soup.jpg", "2 cups water\r1 onion\r\rGarnish:\r\rParsley\r",
     "Boil water.\r\rAdd onion.\r\r"},
    {"giallozafferano.it",
     R"(<html><body><h1 itemprop="name">Spaghetti alla carbonara</h1><img itemprop="image" src="http://x.it/c.jpg">
<p>Ingredients for 4 people</p>
<dl><dd itemprop="ingredients"><span>320 g spaghetti</span></dd><dd itemprop="ingredients"><span>4 eggs</span></dd></dl>
<div class="preptime"><span>10 min</span></div>
<div class="txt_prep"><span class="number_prep">1</span><span>Boil the pasta.</span>
<span class="number_prep">2</span><span>Mix.</span></div><div class="box_reviews"><span>Yum</span></div></body></html>)",
     "Spaghetti alla carbonara", 4, "http://x.it/c.jpg", "320 g spaghetti\r4 eggs\r",
     "\rBoil the pasta.\r\rMix.\r"},
    {"bbcgoodfood.com",
     R"(<html><body><h1>lemon  tart</h1><div class="titleimage"><img src="http://x/t.jpg"></div>
<input name="custom_yield" value="6 servings">
<div class="recipe-ingredients"><h2>Ingredients</h2><table><tr><td>200 g flour</td></tr><tr><td>2 lemons</td></tr>
</table><h3>Topping</h3><table><tr><td>1 tbsp sugar</td></tr></table></div><div class="recipe-method">
<div class="recipe-instructions"><h2>Instructions</h2><p>Make the pastry.</p><h3>to finish</h3><p>Bake it</p>
last words<div class="recipe-notes"><p>Keeps a week.</p></div></body></html>)",
     "Lemon Tart", 6, "http://x/t.jpg", "200 g flour\r2 lemons\r\rTopping:\r1 tablespoon sugar\r",
     "Make the pastry.\r\r\rTo Finish:\r\rBake it\r\rlast words\r\r"},
    // The recipe-plugin rows: the card's own name and photo win over the
    // post's, the checkbox's screen-reader text and the section headers stay
    // out, group names become headings.
    {"budgetbytes.com",
     R"(<html><body><h1 class="entry-title">Blog post title</h1>
<div class="wprm-recipe-image"><img src="data:image/svg+xml,x" data-lazy-src="https://x.test/stew.jpg"></div>
<h2 class="wprm-recipe-name">best  beef stew</h2><span class="wprm-recipe-servings wprm-recipe-details">6</span>
<div class="wprm-recipe-ingredients-container"><h3 class="wprm-recipe-header">Ingredients <button>1x</button></h3>
<div class="wprm-recipe-ingredient-group"><h4 class="wprm-recipe-group-name">for the stew</h4><ul>
<li class="wprm-recipe-ingredient"><span class="wprm-checkbox-container"><span class="sr-only wprm-screen-reader-text">
&#x25a2;</span></span><span class="wprm-recipe-ingredient-amount">2</span> <span class="wprm-recipe-ingredient-unit">lb
</span> <span class="wprm-recipe-ingredient-name">beef</span></li></ul></div></div>
<div class="wprm-recipe-instructions-container"><h3 class="wprm-recipe-header">Instructions</h3><ul>
<li class="wprm-recipe-instruction"><div class="wprm-recipe-instruction-text">Brown the beef.</div></li></ul></div>
<div class="wprm-recipe-notes-container"><h3>Notes</h3><span>Freezes well.</span></div></body></html>)",
     "Best Beef Stew", 6, "https://x.test/stew.jpg", "\rFor The Stew:\r\r2 pounds beef\r", "Brown the beef.\r\r"},
    {"alexandracooks.com",
     R"(<html><body><div class="tasty-recipes-image"><img src="data:image/svg+xml,x" data-src="https://x.test/cake.jpg">
</div><h2 class="tasty-recipes-title">lemon cake</h2>
<span class="tasty-recipes-yield"><span data-amount="8">8</span> slices</span>
<div class="tasty-recipes-ingredients-body"><p><strong>Cake</strong></p><ul><li>2 cups flour</li></ul>
<p>Glaze:</p><ul><li>1 cup sugar</li></ul></div><div class="tasty-recipes-cook-mode">Cook Mode</div>
<div class="tasty-recipes-instructions-body"><ol><li>Mix.</li><li>Bake.</li></ol></div>
<div class="tasty-recipes-notes"><p>Keeps.</p></div></body></html>)",
     "Lemon Cake", 8, "https://x.test/cake.jpg", "\rCake:\r\r2 cups flour\r\rGlaze:\r\r1 cup sugar\r",
     "Mix.\r\rBake.\r\r"},
};

// SCOPED_TRACE attaches the key to each failure, so a bad row can be told apart inside the single
// loop.
TEST_F(SitesTest, MembersFollowTheirRules) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.key);
    Parsed p = Parse(f.key, f.page);
    EXPECT_EQ(p.title, f.title);
    EXPECT_EQ(p.servings, f.servings);
    EXPECT_EQ(p.photo, f.photo);
    EXPECT_EQ(p.ingredients, f.ingredients);
    EXPECT_EQ(p.directions, f.directions);
  }
}

// The walk leaves undecoded the texts a member does not read in its state;
// a member that did read one would parse differently from the full walk.
TEST_F(SitesTest, SparedTextsAreTextsNoRuleReads) {
  // Fixture pages are written as fixtureN.htm in the test folder; numbering comes from the
  // vector's size before each push.
  std::vector<std::string> files;
  for (const Fixture& f : kFixtures) {
    files.push_back(dir / ("fixture" + std::to_string(files.size()) + ".htm"));
    WriteBytes(files.back(), f.page);
  }
  const std::string folder = testing::SharedTestData();
  // With no shared data folder, or an unreadable web subfolder, only the fixtures are compared.
  if (DIR* d = folder.empty() ? nullptr : ::opendir((folder + "/web/").c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      // Keeps names longer than ".html" itself that end in it.
      if (n.size() > 5 && n.substr(n.size() - 5) == ".html") files.push_back(folder + "/web/" + n);
    }
    ::closedir(d);
  }
  int spared = 0;
  for (const auto& site : sites::Sites()) {
    if (!site.member) continue;
    RecipeBuilder builder(ctx, target);
    // A parser whose readsText is empty already decodes every text, so its lazy and full walks are
    // the same and it is not counted.
    if (!SiteParser(site.key, builder).readsText) continue;
    ++spared;
    for (const std::string& file : files) {
      SCOPED_TRACE(std::string(site.key) + " on " + file);
      // Every file goes through every such parser, pages of other sites included, so a rule that
      // reads a spared text anywhere shows up as a difference.
      const Parsed lazy = ParseFile(site.key, file), full = ParseFile(site.key, file, true);
      EXPECT_EQ(lazy.title, full.title);
      EXPECT_EQ(lazy.servings, full.servings);
      EXPECT_EQ(lazy.photo, full.photo);
      EXPECT_EQ(lazy.ingredients, full.ingredients);
      EXPECT_EQ(lazy.directions, full.directions);
    }
  }
  // At least 61 parsers must restrict the texts they decode.
  EXPECT_GT(spared, 60);  // most members read texts only inside their sections
}

// ---- Real pages against another extractor's reading of them -------------

// Lower-case ASCII words and numbers; vulgar fractions (UTF-8 in the
// expected text, "-1/2" in ours) become their digits.
std::vector<std::string> Words(std::string s) {
  // Each sign maps to digits with a leading space, so a fraction sign right after a digit becomes
  // a separate number instead of joining it.
  static const std::pair<const char*, const char*> fractions[] = {
      {"\xc2\xbc", " 1/4"}, {"\xc2\xbd", " 1/2"}, {"\xc2\xbe", " 3/4"}, {"\xe2\x85\x93", " 1/3"},
      {"\xe2\x85\x94", " 2/3"}, {"\xe2\x85\x9b", " 1/8"}, {"\xe2\x85\x9c", " 3/8"}};
  for (const auto& [from, to] : fractions) {
    // The search restarts from the front after each replacement; the loop ends because the
    // replacement text holds none of the source bytes.
    for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, strlen(from), to);
  }
  std::vector<std::string> words;
  std::string w;
  // The appended space flushes the last word. Any non-alphanumeric byte ends a word, so "Brown the
  // beef." gives brown, the, beef, and "-1/2" gives 1, 2.
  for (char c : s + " ") {
    const unsigned char u = (unsigned char)c;
    // Bytes of 128 and above are only separators; the u < 128 check keeps them away from isalnum
    // and tolower.
    if (u < 128 && std::isalnum(u)) {
      w += char(std::tolower(u));
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  return words;
}

// Padding every word with spaces lets a find on a joined string match whole words only; an empty
// list gives " ".
std::string Joined(const std::vector<std::string>& words) {
  std::string out = " ";
  for (const auto& w : words) out += w + " ";
  return out;
}

// Share of the expected words that the line has.
double Coverage(const std::string& expected, const std::string& ours) {
  // Counts as a multiset, since each match is erased. For example, want "1 cup sugar" against "1
  // cup brown sugar" scores 3/3 = 1.0, and want "2 2" against "2" scores 0.5. An empty expectation
  // scores 1.
  const auto want = Words(expected);
  auto have = Words(ours);
  if (want.empty()) return 1;
  int found = 0;
  for (const auto& w : want) {
    auto it = std::find(have.begin(), have.end(), w);
    if (it != have.end()) {
      ++found;
      have.erase(it);
    }
  }
  return double(found) / double(want.size());
}

// Splits on '\r' and drops empty pieces, so blank separator lines vanish: "a\r\rb\r" gives {"a",
// "b"}.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l, '\r');) {
    if (!l.empty()) lines.push_back(l);
  }
  return lines;
}

// Each page NAME.html is paired with NAME.json in the same folder, and the parser key is taken
// from the name before "__".
TEST_F(SitesTest, RealPagesGiveTheRecipeOfTheirStructuredData) {
  const std::string folder = testing::SharedTestData();
  if (folder.empty()) GTEST_SKIP() << "no shared test data";
  const std::string web = folder + "/web/";
  DIR* d = ::opendir(web.c_str());
  if (!d) GTEST_SKIP() << "no web pages in the shared test data";
  std::vector<std::string> pages;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 5 && n.substr(n.size() - 5) == ".html") pages.push_back(n);
  }
  ::closedir(d);
  // Sorting fixes the page order, which readdir does not.
  std::sort(pages.begin(), pages.end());
  // Guards against the folder being present but nearly empty.
  EXPECT_GE(pages.size(), 11u);
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    // For example, "food.com__chili.html" gives key "food.com". A name without "__" yields the
    // whole file name, which then fails the SiteKey check below.
    const std::string key = page.substr(0, page.find("__"));
    EXPECT_EQ(SiteKey("https://www." + key + "/some-recipe/"), key);
    // Parsing with exceptions off yields a discarded value on malformed JSON, which the next
    // assertion stops on.
    const auto expected =
        nlohmann::json::parse(ReadBytes(web + page.substr(0, page.size() - 5) + ".json"), nullptr, false);
    ASSERT_FALSE(expected.is_discarded());
    const Parsed p = ParseFile(key, web + page);

    // Titles are compared as word lists, so case, spacing and punctuation differences do not
    // count.
    EXPECT_EQ(Joined(Words(p.title)), Joined(Words(expected["title"].get<std::string>())));
    EXPECT_GT(p.servings, 0);
    EXPECT_FALSE(p.photo.empty());

    // Ingredient lines in order; headings (ending in ":") are ours alone.
    std::vector<std::string> ours;
    // Lines ending in ':' are our headings and are dropped; back() is safe because Split never
    // returns an empty line.
    for (const auto& l : Split(p.ingredients)) {
      if (l.back() != ':') ours.push_back(l);
    }
    const auto& want = expected["ingredients"];
    // The line counts must match before the lines are paired by index; then each of our lines must
    // hold at least 70% of its expected line's words.
    ASSERT_EQ(ours.size(), want.size()) << p.ingredients;
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_GE(Coverage(want[i].get<std::string>(), ours[i]), 0.7) << want[i] << " | " << ours[i];
    }

    // Every step is in our directions, word for word; the "Step 1" labels
    // some sites put in their data are not text of the recipe.
    const std::string directions = Joined(Words(p.directions));
    // Each expected step, joined as words, must occur as a contiguous run inside our joined
    // directions.
    for (const auto& step : expected["instructions_list"]) {
      const std::string s = Joined(Words(step.get<std::string>()));
      // Skips a step that is only a label such as "Step 1": it must start with the word "step" and
      // have exactly two words.
      if (s.rfind(" step ", 0) == 0 && Words(step.get<std::string>()).size() == 2) continue;
      EXPECT_NE(directions.find(s), std::string::npos) << step << "\n" << p.directions;
    }
  }
}

}  // namespace
}  // namespace pantrela
