// fuzz-deps: pantrela_database
// Any bytes as the previous generation's recipe file: both passes over the
// bytes in memory stay inside them and cut every text to the record's
// limits; the upgrade of the file then writes a recipe file that opens.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/collection.h"
#include "database/record.h"
#include "database/upgrade.h"
#include "foundation/file.h"
#include "fuzz_support.h"

using namespace pantrela;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t seen = 0;
  WalkOldRecipeFile(bytes, [&](OldRecipeRecord&& r) {
    if (r.title.size() > 255 || r.ingredients.size() > kLongTextMax || r.directions.size() > kLongTextMax ||
        r.photo.size() > size || r.kind > kKindChapter)
      std::abort();
    ++seen;
  });
  if (OldChapterNumbers(bytes).size() > size / kOldHeaderSize) std::abort();

  AppContext ctx;
  fuzz::StartFresh(ctx, "fuzz_old_recipes");
  DeleteFile(ctx.files.recipe);
  if (File::Open(OpenMode::Write, ctx.files.recipe34).Write(data, int64_t(size)) != int64_t(size)) return 0;
  Collection db(ctx);
  if (!UpgradeRecipeFile(db)) std::abort();
  for (uint32_t e : db.EntryOffsets()) db.LoadCurrent(uint64_t(db.Entry(e).fileOffset()));
  (void)seen;
  return 0;
}
