// Pieces the import benchmarks share: a scratch folder, a fresh data folder
// with an empty open collection for each iteration, and an import target
// that keeps nothing.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/collection.h"
#include "foundation/context.h"
#include "foundation/file.h"
#include "import/recipe_builder.h"

namespace pantrela::bench {

// A new folder under /tmp named after `name`, with a trailing "/"; "" when
// it cannot be made.
inline std::string MakeFolder(const std::string& name) {
  std::string pattern = "/tmp/" + name + ".XXXXXX";
  const char* made = ::mkdtemp(pattern.data());
  return made ? std::string(made) + "/" : std::string();
}

// The data folder emptied and made again, a context on it and its empty
// collection open: what one iteration of an import into a new collection
// starts from.
struct FreshCollection {
  explicit FreshCollection(const std::string& data) {
    DeleteTree(data);
    CreateFolders(data);
    ctx.SetFolders(data, data);
    collection = std::make_unique<Collection>(ctx);
    OpenCollection(*collection);
  }
  AppContext ctx;
  std::unique_ptr<Collection> collection;
};

// Nothing is stored: the builder alone collects the recipe's text.
class NoTarget : public ImportTarget {
 public:
  std::vector<std::pair<std::string, int64_t>> UserChapters() override { return {}; }
  bool AppendRecord(const CurrentRecord&) override { return true; }
  void FinishImport(int, int64_t, int64_t) override {}
};

}  // namespace pantrela::bench
