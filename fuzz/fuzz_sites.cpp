// fuzz-deps: pantrela_web pantrela_import pantrela_foundation
// Every site parser on arbitrary pages: the walk hands each one the tags and
// text of the input, and the builder collects what it makes of them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "import/recipe_builder.h"
#include "web/html_text.h"
#include "web/site_rules.h"
#include "web/sites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pantrela;
  AppContext ctx;
  fuzz::StartFresh(ctx, "fuzz_sites");
  const std::string page = fuzz::DataFolder("fuzz_sites") + "page.htm";
  {
    File f = File::Open('o', page);
    if (f.Write(data, int64_t(size)) != int64_t(size)) return 0;
  }
  fuzz::NullImportTarget target;
  RecipeBuilder builder(ctx, target);
  for (const auto& site : sites::Sites()) {
    if (!site.member) continue;
    builder.ResetImportRecipe();
    std::string title, photo;
    int32_t servings = 0;
    bool cancelled = false;
    WalkPage(ctx, page, SiteParser(site.key, builder), title, servings, photo, cancelled);
  }
  return 0;
}
