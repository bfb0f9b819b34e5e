// Hostile recipes exported to every format: no crash, well-formed RecipeML,
// and what the format can carry comes back.
#include <sys/wait.h>

#include <cstdlib>

#include "export/export_formats.h"
#include "export_fixture.h"
#include "foundation/file.h"
#include "foundation/wrap_text.h"
#include "import/collection_target.h"
#include "import/import_files.h"
#include "import/import_formats.h"

namespace pantrela::testing {
namespace {

// Each of the 256 byte values once, in order, NUL included.
std::string AllBytes() {
  std::string s;
  for (int c = 0; c < 256; ++c) s += char(c);
  return s;
}

// Five records mixing control and high bytes, a 4-byte photo, servings of 255, an ingredient list
// just over 32000 bytes, a 255-byte title, an empty chapter name, and markup characters in the
// directions.
std::vector<RecipeData> Hostile() {
  const std::string bytes = AllBytes();
  std::string longList;
  while (longList.size() < 32000) longList += "2 cups flour, sifted twice over a bowl\r";
  return {
      {"Ch\x01\xff", bytes.substr(1, 60), bytes, bytes, 255, 0, std::string("\xff\xd8\x00\x01", 4)},
      {"Baking", "", longList, longList, 4, 0, ""},
      {"Baking", std::string(255, 'T'), "1 egg", "Beat.", 1, 0, ""},
      {"Notes", "Info\x7f\x80", "", bytes, 3, 1, ""},
      {"", std::string(40, ':'), std::string(300, ':') + "\r" + std::string(70, '-'), "<&>\"'", 0, 0, ""},
  };
}

// Runs xmllint through the shell with the path in single quotes. The result is true only for a
// normal exit with code 0.
bool XmlIsWellFormed(const std::string& path) {
  const std::string cmd = "xmllint --noout '" + path + "' 2>/dev/null";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

bool HaveXmllint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// Imports `file` as `format` into an empty collection of its own and
// answers the stored recipes.
std::vector<RecipeData> ImportedFrom(const std::string& file, int format) {
  // A separate temp folder, context and dialogs keep the import out of the fixture's collection.
  // The chapter field of each result is left empty.
  TempDir other;
  AppContext ctx2;
  ScriptedDialogs dialogs2;
  ctx2.SetFolders(other.path(), other.path());
  ctx2.SetDialogs(&dialogs2);
  Collection back(ctx2);
  OpenCollection(back);
  CollectionImportTarget target(back);
  ImportFiles(ctx2, target, format, {file});
  back.SelectChapterByKey(kChapterAll);
  back.BuildRecipeList();
  std::vector<RecipeData> out;
  for (uint32_t e : back.recipeList().entries) {
    back.LoadCurrent(uint64_t(back.Entry(e).fileOffset()));
    const CurrentRecord& r = back.current();
    out.push_back({"", r.title, r.ingredients, r.directions, r.servings(), r.kind(), r.photo});
  }
  return out;
}

// Every format that has a writer must finish with kDone and write a non-empty file. The RecipeML
// file must be 7-bit, and well-formed when xmllint is available.
TEST_F(ExportTest, HostileRecipesExportToEveryFormat) {
  Add(Hostile());
  Tick();
  ExportJob job = Job();
  for (const ExportFormatInfo& f : kExportFormats) {
    if (!HasExportWriter(f.code)) continue;
    const std::string name = std::string("hostile.") + f.ext;
    const ExportFileResult r = BuildExportIndex(job, dir.path(), name, f.code);
    EXPECT_EQ(r.status, ExportStatus::kDone) << f.entry;
    EXPECT_GT(ReadBytes(dir / name).size(), 0u) << f.entry;
  }
  const std::string xml = ReadBytes(dir / "hostile.xml");
  for (unsigned char c : xml) ASSERT_LT(c, 128) << "RecipeML stays 7-bit";
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_TRUE(XmlIsWellFormed(dir / "hostile.xml"));
}

// Accented and typographic characters in every field come back from each
// format that can carry them: Windows-1252 bytes in the text formats, the
// numeric references of RecipeML (from 160 up; its reader turns 128-159
// into plain characters).
TEST_F(ExportTest, HighBytesComeBackThroughEveryTextFormat) {
  // Titles as the import's title clean-up leaves them (capitalised words,
  // letters only); ingredients as an import stores them, each line ended.
  const std::string typographic = " \x80 \x93quoted\x94 \x96 \xA3\xB0";
  // extra goes at the end of the first ingredient line and of the directions.
  auto recipe = [](const std::string& title, const std::string& extra) {
    return RecipeData{"Desserts \xC9t\xE9", title, "1 cup cr\xE8me fra\xEE" "che" + extra + "\r2 jalape\xF1os\r",
                      "Chill at 4\xB0 C, then serve \xE0 table." + extra, 4, 0, ""};
  };
  const RecipeData plain = recipe("Cr\xE8me Br\xFBl\xE9" "e \xC0 La Mode", " \xA3\xB0");
  const RecipeData typo = recipe("Na\xEFve Cr\xEApes Fa\xE7on Ma\xEEtre", typographic);
  Add({plain, typo});
  struct Case {
    int exportCode, importFormat;
    const char* file;
    const RecipeData* r;
  } cases[] = {
      {kExportMealMaster, kFormatMealMaster, "hi.mmf", &typo},
      {kExportOwnText, kFormatOwnText, "hi.qx", &typo},
      {kExportMastercook, kFormatMastercookText, "hi.mxp", &typo},
      {kExportRecipeMl, kFormatRecipeMl, "hi.xml", &plain},
  };
  for (const Case& c : cases) {
    // Only this recipe is ticked, so exactly one comes back from the import.
    Tick({c.r->title});
    ExportJob job = Job();
    ASSERT_EQ(BuildExportIndex(job, dir.path(), c.file, c.exportCode).status, ExportStatus::kDone) << c.file;
    const std::vector<RecipeData> back = ImportedFrom(dir / c.file, c.importFormat);
    ASSERT_EQ(back.size(), 1u) << c.file;
    EXPECT_EQ(back[0].title, c.r->title) << c.file;
    EXPECT_EQ(back[0].ingredients, c.r->ingredients) << c.file;
    // Directions are compared as a prefix because the import may add text after them.
    EXPECT_EQ(back[0].directions.rfind(c.r->directions, 0), 0u) << c.file << ": " << back[0].directions;
  }
}

TEST_F(ExportTest, RealCollectionAsRecipeMlIsWellFormed) {
  // Imports more than 900 recipes from the shared MealMaster file, then exports them all as
  // RecipeML.
  const std::string base = SharedTestData();
  if (base.empty()) GTEST_SKIP() << "no shared test data";
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  CollectionImportTarget target(*collection);
  int format = kFormatMealMaster;
  ASSERT_GT(ImportFiles(ctx, target, format, {base + "mealmaster/tastemaker_1000.mmf"}), 900);
  collection->SelectChapterByKey(kChapterAll);
  collection->BuildRecipeList();
  Tick();
  ExportJob job = Job();
  ASSERT_EQ(BuildExportIndex(job, dir.path(), "all.xml", kExportRecipeMl).status, ExportStatus::kDone);
  EXPECT_TRUE(XmlIsWellFormed(dir / "all.xml"));
}

TEST_F(ExportTest, A32000ByteIngredientListComesBackThroughMealMaster) {
  std::string longList;
  // Each line ends with a carriage return, and the loop stops once the list reaches 32000 bytes.
  for (int i = 0; longList.size() < 32000; ++i) longList += "2 cups flour number " + std::to_string(i) + "\r";
  Add({{"Baking", "Huge", longList, "Mix well."}});
  Tick();
  ExportJob job = Job();
  ASSERT_EQ(BuildExportIndex(job, dir.path(), "huge.mmf", kExportMealMaster).status, ExportStatus::kDone);

  const std::vector<RecipeData> back = ImportedFrom(dir / "huge.mmf", kFormatMealMaster);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].title, "Huge");
  EXPECT_EQ(back[0].directions.rfind("Mix well.\r", 0), 0u);
  // Lines are written up to the line breaker's limit of 990 breaks.
  size_t end = 0;
  // end falls just after the kWrapLineBreakLimit-th return, so only that many whole lines are
  // expected back.
  for (int n = 0; n < kWrapLineBreakLimit; ++n) end = longList.find('\r', end) + 1;
  EXPECT_EQ(back[0].ingredients, longList.substr(0, end));
}

}  // namespace
}  // namespace pantrela::testing
