// fuzz-deps: pantrela_web pantrela_import pantrela_foundation
// A saved page imported the whole way (page check, walk with the site's
// parser, schema.org data, store) under every key of the site table, so
// every site parser sees the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/context.h"
#include "foundation/file.h"
#include "import/recipe_builder.h"
#include "web/download.h"
#include "web/html_text.h"
#include "web/sites.h"

namespace {

std::string Folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/fuzz_page_import.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp") + "/";
  }();
  return folder;
}

class NoTarget : public pantrela::ImportTarget {
 public:
  std::vector<std::pair<std::string, int64_t>> UserChapters() override { return {}; }
  bool AppendRecord(const pantrela::CurrentRecord&) override { return true; }
  void FinishImport(int, int64_t, int64_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pantrela;
  // Photos named by the input are never fetched.
  SetDownloadGate([](const std::string&) { return false; });
  AppContext ctx;
  ctx.SetFolders(Folder(), Folder());
  const std::string page = Folder() + "page.html";
  {
    File f = File::Open('o', page);
    if (f.Write(data, int64_t(size)) != int64_t(size)) return 0;
  }
  std::string keys(SiteTable());
  keys += ",";
  size_t start = 0;
  while (start < keys.size()) {
    const size_t comma = keys.find(',', start);
    const std::string key = keys.substr(start, comma - start);
    start = comma + 1;
    NoTarget target;
    RecipeBuilder builder(ctx, target);
    builder.ResetImportRecipe();
    std::string title, photo;
    int32_t servings = 0;
    bool cancelled = false;
    WalkPage(ctx, page, SiteParser(key, builder), title, servings, photo, cancelled);
  }
  return 0;
}
