// bench-deps: pantrela_web pantrela_import pantrela_database
// Web import: walking and parsing a 1 MB recipe page (the site's parser and
// the page's schema.org data), and the import of a saved page end to end
// into a collection (read, walk, parse, store, sync, sort and save).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "database/collection.h"
#include "foundation/context.h"
#include "foundation/file.h"
#include "import/collection_target.h"
#include "import/recipe_builder.h"
#include "web/download.h"
#include "web/html_text.h"
#include "web/page_recipe.h"
#include "web/sites.h"
#include "web/web_import.h"

#include "bench_support.h"

namespace {

using namespace pantrela;

// A real page of the shared test data (beside the project).
std::string SharedPage(const char* name) {
  std::string page;
  ReadWholeFile(std::string(PANTRELA_SHARED_TESTDATA) + "/web/" + name, page);
  return page;
}

using bench::MakeFolder;
using bench::NoTarget;

const char* const kPage = "justonecookbook.com__justonecookbook.html";

// The page padded to 1 MB with more of its own kind of markup before </body>.
std::string Page1MB() {
  std::string page = SharedPage(kPage);
  if (page.empty()) return page;
  const size_t body = page.rfind("</body>");
  std::string filler;
  while (page.size() + filler.size() < (1u << 20))
    filler += "<div class=\"comment\"><p>Made this twice &amp; loved it &#8211; thank you!</p><br/></div>\n";
  page.insert(body == std::string::npos ? page.size() : body, filler);
  return page;
}

// The page padded to 1 MB with copies of its own inline scripts, styles and
// SVG icons (not its recipe data), which is what most of a large real page
// is: long texts between few tags, where the comment filler above is a tag
// every 16 bytes.
std::string PageOwnContent1MB() {
  std::string page = SharedPage(kPage);
  if (page.empty()) return page;
  std::vector<std::string> own;
  for (const auto& [open, close] : {std::pair{"<script", "</script>"}, {"<style", "</style>"}, {"<svg", "</svg>"}}) {
    for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
      const size_t end = page.find(close, at);
      if (end == std::string::npos) break;
      std::string element = page.substr(at, end + strlen(close) - at);
      if (element.find("application/ld+json") == std::string::npos) own.push_back(std::move(element) + "\n");
    }
  }
  if (own.empty()) return {};
  std::string filler;
  for (size_t k = 0; page.size() + filler.size() < (1u << 20); ++k) filler += own[k % own.size()];
  const size_t body = page.rfind("</body>");
  page.insert(body == std::string::npos ? page.size() : body, filler);
  return page;
}

// The page's schema.org data alone, on the page in memory.
void BM_RecipeData1MB(benchmark::State& state) {
  const std::string page = Page1MB();
  if (page.empty()) {
    state.SkipWithError("shared test data not present");
    return;
  }
  size_t ingredients = 0;
  for (auto _ : state) {
    PageRecipe recipe;
    ReadPageRecipe(page, recipe);
    ingredients = recipe.ingredients.size();
  }
  if (ingredients == 0) state.SkipWithError("no ingredients found");
}
BENCHMARK(BM_RecipeData1MB)->Unit(benchmark::kMillisecond);

// The walk with the site's parser and then the page's schema.org data, as
// an import of the page does when the parser finds nothing.
void WalkAndParse(benchmark::State& state, const std::string& page) {
  if (page.empty()) {
    state.SkipWithError("shared test data not present");
    return;
  }
  const std::string folder = MakeFolder("bench_web");
  const std::string file = folder + "page.html";
  if (!WriteFileAtomic(file, page)) std::abort();
  AppContext ctx;
  ctx.SetFolders(folder, folder);
  const std::string key = SiteKey("https://www.justonecookbook.com/yaki-onigiri-grilled-rice-ball/");
  size_t ingredients = 0;
  for (auto _ : state) {
    NoTarget target;
    RecipeBuilder b(ctx, target);
    b.ResetImportRecipe();
    std::string title, photo;
    int32_t servings = 0;
    bool cancelled = false;
    WalkPage(ctx, file, SiteParser(key, b), title, servings, photo, cancelled);
    std::string bytes;
    ReadWholeFile(file, bytes);
    PageRecipe recipe;
    ReadPageRecipe(bytes, recipe);
    b.ResetImportRecipe();
    FeedPageRecipe(recipe, b, title, servings, photo);
    ingredients = b.record().ingredients.size();
  }
  if (ingredients == 0) state.SkipWithError("no ingredients found");
  state.counters["bytes"] = double(page.size());
  DeleteTree(folder);
}

void BM_WalkAndParse1MB(benchmark::State& state) { WalkAndParse(state, Page1MB()); }
BENCHMARK(BM_WalkAndParse1MB)->Unit(benchmark::kMillisecond);

void BM_WalkAndParse1MBOwnContent(benchmark::State& state) { WalkAndParse(state, PageOwnContent1MB()); }
BENCHMARK(BM_WalkAndParse1MBOwnContent)->Unit(benchmark::kMillisecond);

// `pantrela-cli web-import FILE` without the process start: the saved page
// into a collection of a fresh data folder per iteration.
void BM_ImportSavedPage(benchmark::State& state) {
  const std::string page = SharedPage(kPage);
  if (page.empty()) {
    state.SkipWithError("shared test data not present");
    return;
  }
  SetDownloadGate([](const std::string&) { return false; });  // the photo is not part of this
  const std::string folder = MakeFolder("bench_web");
  const std::string file = folder + "page.html";
  if (!WriteFileAtomic(file, page)) std::abort();
  int stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::FreshCollection fresh(folder + "data/");
    state.ResumeTiming();

    CollectionImportTarget target(*fresh.collection);
    stored = ImportSavedPage(fresh.ctx, target, file).result;
  }
  if (stored != 1) state.SkipWithError("the recipe was not stored");
  SetDownloadGate({});
  DeleteTree(folder);
}
BENCHMARK(BM_ImportSavedPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
