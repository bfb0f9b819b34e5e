// fuzz-deps: pantrela_database
// Any bytes as the recipe file: opening the collection (index missing, so
// the file is scanned and compacted), loading every listed record, a search
// and locating duplicates (the marked ones deleted) must end with a working
// collection; so must the same bytes cleaned up as a backup's recipe file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "database/collection.h"
#include "database/duplicates.h"
#include "database/search.h"
#include "foundation/file.h"
#include "fuzz_support.h"

using namespace pantrela;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AppContext ctx;
  fuzz::StartFresh(ctx, "fuzz_recipe_scan");
  if (File::Open(OpenMode::Write, ctx.files.recipe).Write(data, int64_t(size)) != int64_t(size)) return 0;
  Collection db(ctx);
  OpenCollection(db);
  for (uint32_t e : db.EntryOffsets()) {
    db.LoadCurrent(uint64_t(db.Entry(e).fileOffset()));
    if (db.Entry(e).kind() == kKindChapter && db.Entry(e).chapterKey() > 100) db.ChooseChapter(db.Entry(e).chapterKey());
  }
  db.BuildRecipeList();
  SearchRequest r;
  r.text = "a -b /c \"d e\"";
  r.ingredients = r.directions = true;
  RunSearch(db, r);
  // The scan reads the file as it is, before the compaction of the open.
  if (File::Open(OpenMode::Write, ctx.files.recipe).Write(data, int64_t(size)) != int64_t(size)) return 0;
  LocateDuplicateRecipes(db, [](std::vector<DuplicatePair>& pairs) { return int(pairs.size()); });
  // A second open verifies what the first one wrote.
  Collection again(ctx);
  OpenCollection(again);
  // The same bytes as a backup's recipe file, cleaned up straight into
  // another collection: refused, or a collection that opens.
  if (File::Open(OpenMode::Write, ctx.files.recipe).Write(data, int64_t(size)) != int64_t(size)) return 0;
  AppContext other;
  fuzz::StartFresh(other, "fuzz_recipe_scan_from");
  Collection taken(other);
  if (taken.CleanUpFrom(ctx.files.recipe).outcome == Collection::TakenFile::kDone) OpenCollection(taken);
  return 0;
}
