// pantrela-cli set-photo and get-photo: the editor's "Load Photo" and
// "Save Photo" for a recipe named by its title.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "database/collection.h"
#include "database/editing.h"
#include "database/listing.h"
#include "database/master_index.h"
#include "database/photo.h"
#include "platform/codepage.h"
#include "foundation/file.h"

namespace pantrela::cli {
namespace {

// Needs exactly TITLE and FILE. The image goes into the current record's photo field and the
// record is then saved back to entry e. A bad argument count gives kUsage; any failed step gives
// kFailed with nothing saved.
int SetPhoto(Session& s, const std::vector<std::string>& args) {
  if (args.size() != 2) return kUsage;
  Collection& db = s.db();
  const uint32_t e = LoadRecipeByTitle(db, args[0]);
  if (e == kNoEntry) return kFailed;
  // A missing path or a directory is turned away here with its own message, before LoadImageFile
  // is tried.
  if (!Exists(args[1]) || IsDirectory(args[1])) {
    std::fprintf(stderr, "pantrela-cli: no file \"%s\"\n", args[1].c_str());
    return kFailed;
  }
  int lines = 0;
  if (!LoadImageFile(s.ctx, db.dialogs(), args[1], db.current().photo, lines)) return kFailed;
  // The hit flag is read from the stored entry before the save and passed along to it.
  const bool hit = db.Entry(e).flags() & kFlagHit;
  return SaveCurrentRecord(db, e, hit) ? kOk : kFailed;
}

int GetPhoto(Session& s, const std::vector<std::string>& args) {
  if (args.size() != 2) return kUsage;
  Collection& db = s.db();
  if (LoadRecipeByTitle(db, args[0]) == kNoEntry) return kFailed;
  const std::string& photo = db.current().photo;
  if (!HasPhoto(db.current())) {
    db.dialogs().Message(kNoPhotoAttached, "OK", 1);
    return kFailed;
  }
  // The file written is the name PhotoFileName makes from OUT and the photo, and that name, not
  // OUT, is what gets printed on success.
  const std::string out = PhotoFileName(args[1], photo);
  if (!WriteFileAtomic(out, photo)) {
    std::fprintf(stderr, "pantrela-cli: could not write \"%s\"\n", out.c_str());
    return kFailed;
  }
  std::printf("%s\n", out.c_str());
  return kOk;
}

}  // namespace

PANTRELA_CLI_COMMAND("set-photo", "set-photo TITLE FILE", SetPhoto);
PANTRELA_CLI_COMMAND("get-photo", "get-photo TITLE OUT", GetPhoto);

}  // namespace pantrela::cli
