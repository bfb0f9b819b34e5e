// bench-deps: pantrela_web pantrela_import
// Walking a 1 MB recipe page with a site parser: a long blog post of
// paragraphs, links and images around a recipe card of 30 ingredients and
// 15 steps, parsed by the members of a few kinds of site.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "foundation/context.h"
#include "foundation/file.h"
#include "import/recipe_builder.h"
#include "web/html_text.h"
#include "web/sites.h"

#include "bench_support.h"

namespace {

using namespace pantrela;

using bench::NoTarget;

// Builds a recipe card in wprm-recipe class markup: a name, a servings span of 6, 30 ingredient
// items with amount, unit and name spans, 15 instruction items and a notes block.
std::string Card() {
  std::string c = R"(<div class="wprm-recipe-container"><h2 class="wprm-recipe-name">Generated Stew</h2>)"
                  R"(<span class="wprm-recipe-servings wprm-recipe-details">6</span>)"
                  R"(<div class="wprm-recipe-ingredients-container"><h3 class="wprm-recipe-header">Ingredients</h3>)"
                  R"(<ul class="wprm-recipe-ingredients">)";
  for (int i = 0; i < 30; ++i) {
    // The amount cycles through 1 to 4 followed by the &frac12; entity, so i = 5 gives
    // "2&frac12;". The name carries i, so each of the 30 lines is different.
    c += R"(<li class="wprm-recipe-ingredient"><span class="wprm-recipe-ingredient-amount">)" +
         std::to_string(1 + i % 4) + R"(&frac12;</span> <span class="wprm-recipe-ingredient-unit">cups</span> )"
         R"(<span class="wprm-recipe-ingredient-name">chopped onion number )" + std::to_string(i) + "</span></li>";
  }
  c += R"(</ul></div><div class="wprm-recipe-instructions-container"><ul class="wprm-recipe-instructions">)";
  for (int i = 0; i < 15; ++i) {
    // Step i waits i + 2 minutes, so the 15 steps run from 2 to 16 minutes.
    c += R"(<li class="wprm-recipe-instruction"><div class="wprm-recipe-instruction-text">Stir the pot for )" +
         std::to_string(i + 2) + " minutes over medium heat, then season to taste.</div></li>";
  }
  return c + R"(</ul></div><div class="wprm-recipe-notes-container">Notes</div></div>)";
}

std::string Page() {
  // Paragraphs are appended until the page reaches 700,000 bytes, so the card sits about 70% of
  // the way in. Whole paragraphs then pad it past 1,000,000 bytes, so the final size is slightly
  // over 1 MB.
  std::string p = R"(<!DOCTYPE html><html><head><meta property="og:image" content="https://x.test/stew.jpg">)"
                  R"(<title>Stew</title></head><body><h1 class="entry-title">Generated Stew</h1>)";
  const std::string para = R"(<p>A long story about this stew, with <a href="https://x.test/link">a link</a>, )"
                           R"(<strong>bold words</strong> and <em>a few more</em> before the next picture.</p>)"
                           R"(<img src="https://x.test/step.jpg" alt="step" width="600" height="400">)";
  while (p.size() < 700'000) p += para;
  p += Card();
  while (p.size() < 1'000'000) p += para;
  return p + "</body></html>";
}

// The page is written to a file once, before timing starts. Each iteration then walks that file
// with the parser that `key` selects, so every timed run includes reading the file. Bytes
// processed is iterations times the page size.
void BM_WalkAndParse(benchmark::State& state, const char* key) {
  const std::string folder = bench::MakeFolder("bench_sites");
  AppContext ctx;
  ctx.SetFolders(folder, folder);
  const std::string file = folder + "page.htm";
  const std::string page = Page();
  {
    // The braces end f before the timed loop opens the same path.
    File f = File::Open('o', file);
    if (f.Write(page.data(), int64_t(page.size())) != int64_t(page.size())) state.SkipWithError("write failed");
  }
  NoTarget target;
  RecipeBuilder builder(ctx, target);
  for (auto _ : state) {
    // The recipe is reset every iteration so that ingredients from earlier walks do not pile up,
    // and the title, photo, servings and cancel flag start empty each time.
    builder.ResetImportRecipe();
    std::string title, photo;
    int32_t servings = 0;
    bool cancelled = false;
    WalkPage(ctx, file, SiteParser(key, builder), title, servings, photo, cancelled);
    // Using the ingredient count keeps the parse result alive, so the walk cannot be optimised
    // away.
    benchmark::DoNotOptimize(builder.record().ingredients.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
  DeleteFile(file);
  ::rmdir(folder.c_str());
}

// Each capture passes a site key to SiteParser, and the capture name labels the kind of parser it
// expects. The pinterest.com case is labelled as having no parser, which measures the walk alone.
BENCHMARK_CAPTURE(BM_WalkAndParse, recipe_maker_card, "spendwithpennies.com")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkAndParse, told_member, "allrecipes.com")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkAndParse, heading_words, "cooks.com")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkAndParse, no_parser, "pinterest.com")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
