// fuzz-deps: pantrela_web pantrela_import pantrela_foundation
// The page's schema.org data: the JSON-LD reader on the raw input, the whole
// page reader (script blocks, microdata), the canonical address and the
// text conversion, and the builder fed with what was found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/context.h"
#include "fuzz_support.h"
#include "import/recipe_builder.h"
#include "web/page_recipe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pantrela;
  const std::string input(reinterpret_cast<const char*>(data), size);
  PageRecipe json;
  std::string why;
  ReadJsonLdRecipe(input, json, &why);
  PageRecipe page;
  std::vector<std::string> notes;
  ReadPageRecipe(input, page, &notes);
  PageCanonicalUrl(input);
  PageTextToAnsi(input);
  AppContext ctx;
  fuzz::NullImportTarget target;
  RecipeBuilder builder(ctx, target);
  std::string title, photo;
  int32_t servings = 0;
  FeedPageRecipe(json, builder, title, servings, photo);
  FeedPageRecipe(page, builder, title, servings, photo);
  return 0;
}
