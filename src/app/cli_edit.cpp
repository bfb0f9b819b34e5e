// pantrela-cli add, edit and resize: the recipe editor's fields and the
// servings resize for a recipe named by its title, saved as the editor saves.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "app/cli.h"
#include "database/collection.h"
#include "database/editing.h"
#include "database/listing.h"
#include "database/master_index.h"
#include "foundation/text.h"
#include "platform/codepage.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "ingredients/resize.h"

namespace pantrela::cli {
namespace {

// The editor's limits: a title of 79 characters, texts of 64,999 bytes in at
// most 990 lines.
constexpr size_t kTitleMax = 79;
constexpr size_t kTextMax = 64999;
constexpr int kLinesMax = 990;

constexpr const char* kAddUsage =
    "add --chapter NAME --title TITLE [--info] [--servings N] [--ingredients FILE] [--directions FILE]  "
    "(FILE - is standard input)";
constexpr const char* kEditUsage =
    "edit TITLE [--title NEW] [--chapter NAME] [--servings N] [--ingredients FILE] [--directions FILE]";
constexpr const char* kResizeUsage = "resize TITLE SERVINGS [--from N]";

int Usage(const char* usage) {
  std::fprintf(stderr, "usage: pantrela-cli %s\n", usage);
  return kUsage;
}

struct EditOptions {
  std::string title, chapter, servings, ingredients, directions;
  bool hasTitle = false, hasChapter = false, hasServings = false, hasIngredients = false, hasDirections = false;
  bool info = false;
  std::vector<std::string> rest;
};

// Parses the options; false on an unknown option or a missing value.
bool ParseEdit(const std::vector<std::string>& args, EditOptions& o) {
  struct Valued {
    const char* name;
    std::string* value;
    bool* given;
  } valued[] = {{"--title", &o.title, &o.hasTitle},
                {"--chapter", &o.chapter, &o.hasChapter},
                {"--servings", &o.servings, &o.hasServings},
                {"--ingredients", &o.ingredients, &o.hasIngredients},
                {"--directions", &o.directions, &o.hasDirections}};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--info") {
      o.info = true;
      continue;
    }
    auto v = std::find_if(std::begin(valued), std::end(valued), [&](const Valued& x) { return a == x.name; });
    if (v != std::end(valued)) {
      if (i + 1 >= args.size() || *v->given) return false;
      *v->value = args[++i];
      *v->given = true;
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      o.rest.push_back(a);
    }
  }
  return true;
}

// A text file (UTF-8, any line ends; "-" is standard input) as record text:
// Windows-1252 with CR line breaks. False with a message when it cannot be
// read or does not fit the editor's area.
bool ReadRecordText(const std::string& path, std::string& out, Dialogs& dialogs) {
  std::string raw;
  if (path == "-") {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) raw.append(buf, n);
  } else if (!ReadWholeFile(path, raw)) {
    std::fprintf(stderr, "pantrela-cli: cannot read \"%s\"\n", path.c_str());
    return false;
  }
  const std::string text = Utf8ToCp1252(raw);
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\0') continue;
    out += text[i] == '\n' ? '\r' : text[i];
  }
  while (!out.empty() && out.back() == '\r') out.pop_back();
  if (out.size() > kTextMax || std::count(out.begin(), out.end(), '\r') >= kLinesMax) {
    dialogs.Message("Text Buffer Is Full...", "OK", 1);
    return false;
  }
  return true;
}

// Servings as the editor's servings button takes them: MIN(255, VAL(text)),
// refused when negative.
bool ServingsOf(const std::string& text, uint8_t& servings) {
  const double v = Val(text);
  if (v < 0) {
    std::fprintf(stderr, "pantrela-cli: servings cannot be negative\n");
    return false;
  }
  servings = uint8_t(std::min(255.0, v));
  return true;
}

// Applies the options to the current record and saves it as the editor's
// "Save" does: as a new version of `entry`, or as a new record.
int ApplyAndSave(Session& s, const EditOptions& o, uint32_t entry, bool hit) {
  Collection& db = s.db();
  CurrentRecord& rec = db.current();
  Dialogs& dialogs = db.dialogs();
  if (o.hasTitle) rec.title = Utf8ToCp1252(o.title).substr(0, kTitleMax);
  if (o.hasChapter) {
    const int64_t key = db.FindChapterByName(Utf8ToCp1252(o.chapter));
    if (key == 0) {
      std::fprintf(stderr, "pantrela-cli: no chapter named \"%s\"\n", o.chapter.c_str());
      return kFailed;
    }
    rec.setChapterKey(key);
  }
  uint8_t servings = rec.servings();
  if (o.hasServings && !ServingsOf(o.servings, servings)) return kUsage;
  rec.setServings(servings);
  if (o.hasIngredients) {
    if (rec.kind() == kKindInfo) {
      std::fprintf(stderr, "pantrela-cli: an information text has no ingredients\n");
      return kUsage;
    }
    if (!ReadRecordText(o.ingredients, rec.ingredients, dialogs)) return kFailed;
  }
  if (o.hasDirections && !ReadRecordText(o.directions, rec.directions, dialogs)) return kFailed;
  rec.title = textops::TrimSpaces(rec.title);
  if (rec.title.empty()) {
    dialogs.Message("Please enter a title for this recipe!", "OK", 1);
    return kFailed;
  }
  const int64_t key = rec.chapterKey();
  if (key <= kReservedKeyMax || db.ChapterNameByKey(key).empty()) {
    dialogs.Message("Please select a chapter for this recipe!", "OK", 1);
    return kFailed;
  }
  return SaveCurrentRecord(db, entry, hit) ? kOk : kFailed;
}

int Add(Session& s, const std::vector<std::string>& args) {
  EditOptions o;
  if (!ParseEdit(args, o) || !o.rest.empty() || !o.hasTitle || !o.hasChapter || (o.info && o.hasIngredients))
    return Usage(kAddUsage);
  Collection& db = s.db();
  db.ClearCurrent();
  db.current().setKind(o.info ? kKindInfo : kKindRecipe);
  db.current().setServings(0);
  return ApplyAndSave(s, o, kNoEntry, false);
}

int Edit(Session& s, const std::vector<std::string>& args) {
  EditOptions o;
  if (!ParseEdit(args, o) || o.rest.size() != 1 || o.info) return Usage(kEditUsage);
  Collection& db = s.db();
  const uint32_t e = LoadRecipeByTitle(db, o.rest[0]);
  if (e == kNoEntry) return kFailed;
  return ApplyAndSave(s, o, e, db.Entry(e).flags() & kFlagHit);
}

// Servings resize: from the recipe's own servings (or --from) to the number
// given; the ingredients are rescaled and the recipe saved.
int Resize(Session& s, const std::vector<std::string>& argsIn) {
  std::vector<std::string> args = argsIn;
  std::string from;
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--from") {
      from = args[i + 1];
      args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
      break;
    }
  if (args.size() != 2) return Usage(kResizeUsage);
  Collection& db = s.db();
  const uint32_t e = LoadRecipeByTitle(db, args[0]);
  if (e == kNoEntry) return kFailed;
  CurrentRecord& rec = db.current();
  if (rec.kind() == kKindInfo) {
    db.dialogs().Message("Information text cannot be resized", "OK", 1);
    return kFailed;
  }
  const auto clamp = [](const std::string& t) { return int(std::clamp(Val(t), 0.0, 255.0)); };
  const int original = from.empty() ? rec.servings() : clamp(from);
  const int desired = clamp(args[1]);
  if (original == 0 || desired == 0) {
    db.dialogs().Message(original == 0 ? "* Original servings must be larger than zero *"
                                       : "* Desired servings must be larger than zero *",
                         "OK", 1);
    return kFailed;
  }
  rec.setServings(uint8_t(desired));
  ResizeIngredientText(rec.ingredients, double(desired) / double(original), s.ctx.settings.ingredient_format);
  return SaveCurrentRecord(db, e, db.Entry(e).flags() & kFlagHit) ? kOk : kFailed;
}

}  // namespace

PANTRELA_CLI_COMMAND("add", kAddUsage, Add);
PANTRELA_CLI_COMMAND("edit", kEditUsage, Edit);
PANTRELA_CLI_COMMAND("resize", kResizeUsage, Resize);

}  // namespace pantrela::cli
