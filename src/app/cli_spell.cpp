// pantrela-cli spell: the spell check of one recipe, walked as the editor's
// spell-check screen walks it, every stop answered with "Next".
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "database/collection.h"
#include "database/editing.h"
#include "spellcheck/dictionary.h"
#include "spellcheck/walk.h"
#include "ui/spell_check.h"

namespace pantrela::cli {
namespace {

void PrintLine(const std::string& line) {
  const std::string text = TerminalText(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Takes one title and an optional --save flag; any other '--' argument gives kUsage. Each stop is
// printed and passed over, and only replacements made during the walk can be saved.
int Spell(Session& s, const std::vector<std::string>& argsIn) {
  std::vector<std::string> args;
  bool save = false;
  for (const std::string& a : argsIn) {
    if (a == "--save") save = true;
    else if (a.rfind("--", 0) == 0) return kUsage;
    else args.push_back(a);
  }
  if (args.size() != 1) return kUsage;
  Collection& db = s.db();
  const uint32_t e = LoadRecipeByTitle(db, args[0]);
  if (e == kNoEntry) return kFailed;
  spell::SpellDictionary dictionary;
  if (!spell::LoadDictionary(s.ctx, dictionary)) {
    std::fprintf(stderr, "pantrela-cli: Spell54.dat cannot be read\n");
    return kFailed;
  }
  CurrentRecord& record = db.current();
  ui::EditorAreas areas;
  ui::FillEditorAreas(record, areas);
  // The walk is told whether the record is an info entry.
  ui::AreaWalk walk(areas, record.kind() == kKindInfo);
  int replaced = 0;
  // Each replacement is printed and counted, and that count alone decides below whether anything
  // is saved.
  walk.walk.onReplace = [&replaced](const std::string& old, const std::string& now) {
    PrintLine("replaced\t" + old + "\t" + now);
    ++replaced;
  };
  walk.walk.Start();
  while (spell::FindNextMisspelled(s.ctx, dictionary, walk.walk)) PrintLine("stop\t" + walk.walk.Current().Selected());
  std::fflush(stdout);
  // A quit request ends with kFailed and saves nothing, even with --save.
  if (s.ctx.Quitting()) return kFailed;
  if (!save) return kOk;
  if (replaced == 0) {
    std::fprintf(stderr, "nothing replaced, nothing saved\n");
    return kOk;
  }
  // The areas are copied back into the record only here, when --save was given and at least one
  // replacement was made. The entry's hit flag is then passed to the save.
  ui::StoreEditorAreas(areas, record);
  const bool hit = db.Entry(e).flags() & kFlagHit;
  if (!SaveCurrentRecord(db, e, hit)) return kFailed;
  std::fprintf(stderr, "%d replacement%s saved\n", replaced, replaced == 1 ? "" : "s");
  return kOk;
}

}  // namespace

PANTRELA_CLI_COMMAND("spell", "spell TITLE [--save]", Spell);

}  // namespace pantrela::cli
