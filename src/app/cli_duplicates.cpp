// pantrela-cli duplicates: the duplicate recipes of the collection, as the
// comparison screen offers them, and their deletion.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "database/duplicates.h"
#include "database/listing.h"
#include "foundation/numtext.h"

namespace pantrela::cli {
namespace {

int Duplicates(Session& s, const std::vector<std::string>& args) {
  // Each flag may appear once; a repeated flag or any other argument is a usage error.
  bool json = false, remove = false;
  for (const std::string& a : args) {
    if (a == "--json" && !json) json = true;
    else if (a == "--delete" && !remove) remove = true;
    else return kUsage;
  }
  Collection& db = s.db();
  size_t printed = 0, marked = 0;
  // Each pair as "kept<TAB>marked" (or one JSON object); with --delete the
  // marked records go.
  const DuplicateReview review = [&](std::vector<DuplicatePair>& pairs) {
    if (json) std::fputs("[", stdout);
    for (const DuplicatePair& p : pairs) {
      // markLeft tells which side is marked, so the other side is the one kept. Both sides are
      // offsets, loaded here only for their titles.
      const uint64_t kept = p.markLeft ? p.right : p.left;
      const uint64_t gone = p.markLeft ? p.left : p.right;
      const std::string keptTitle = LoadDuplicateRecord(db, kept).title;
      const std::string goneTitle = LoadDuplicateRecord(db, gone).title;
      if (json)
        std::printf("%s{\"kept\": %s, \"marked\": %s, \"kept_offset\": %s, \"marked_offset\": %s}",
                    printed ? ",\n" : "\n", JsonString(keptTitle).c_str(), JsonString(goneTitle).c_str(),
                    Plain(int64_t(kept)).c_str(), Plain(int64_t(gone)).c_str());
      else
        std::printf("%s\n", TerminalText(keptTitle + "\t" + goneTitle).c_str());
      ++printed;
    }
    // The JSON array is opened before the loop and closed after it, with "]" on its own line when
    // anything was printed.
    if (json) std::fputs(printed ? "\n]\n" : "]\n", stdout);
    std::fflush(stdout);
    // marked is captured by reference so the kDeleted branch below can report the count.
    marked = CountMarkedRecords(pairs);
    return remove ? int(marked) : 0;
  };
  const DuplicateOutcome outcome = LocateDuplicateRecipes(db, review);
  switch (outcome) {
    // No duplicates, or an empty file, still count as success, and the empty JSON array is printed
    // here.
    case DuplicateOutcome::kEmptyFile:
    case DuplicateOutcome::kNone:
      if (json) std::fputs("[]\n", stdout);
      return kOk;
    case DuplicateOutcome::kKept: return kOk;
    case DuplicateOutcome::kDeleted:
      std::fprintf(stderr, "%zu recipe%s deleted\n", marked, marked == 1 ? "" : "s");
      return kOk;
    // Abandoned or failed searches fall through to kFailed.
    case DuplicateOutcome::kAbandoned:
    case DuplicateOutcome::kFailed: break;
  }
  return kFailed;
}

}  // namespace

PANTRELA_CLI_COMMAND("duplicates", "duplicates [--json] [--delete]", Duplicates);

}  // namespace pantrela::cli
