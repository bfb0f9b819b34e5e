// fuzz-deps: pantrela_spellcheck
// Any bytes as "Spell54.dat": loading keeps only whole entries, every entry
// reads inside the data, a lookup and a walk stay in range, and a save
// writes a file that loads again without damage.
#include <cstdint>
#include <string>

#include "foundation/file.h"
#include "fuzz_support.h"
#include "spellcheck/dictionary.h"
#include "spellcheck/walk.h"

using namespace pantrela;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AppContext ctx;
  fuzz::StartFresh(ctx, "fuzz_spell");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!WriteFileAtomic(ctx.files.dictionary, bytes)) return 0;
  spell::SpellDictionary d;
  spell::LoadDictionary(ctx, d);
  size_t total = 0;
  for (int i = 0; i < d.count(); ++i) total += 3 + d.Word(i).size() + d.Replacement(i).size();
  if (total != d.data.size()) __builtin_trap();
  // The input's own bytes as recipe text, walked against itself.
  spell::StringField title(bytes.substr(0, 40)), ingredients(bytes), directions(bytes.substr(size / 2));
  spell::SpellWalk walk;
  walk.fields = {&title, &ingredients, &directions};
  walk.info = size % 2;
  walk.Start();
  for (int stops = 0; stops < 200 && spell::FindNextMisspelled(ctx, d, walk); ++stops) {
    if (d.count() && (d.current < 0 || d.current >= d.count())) __builtin_trap();
    (void)spell::MisspelledWordWindow(walk.Current());
    spell::ReplaceWithEntry(d, walk.Current());
  }
  if (!spell::AddEntry(ctx, d, "zz", "")) return 0;
  ctx.log.Delete();
  spell::LoadDictionary(ctx, d);
  if (Exists(ctx.files.statusLog)) __builtin_trap();  // a saved file is never damaged
  for (int i = 1; i < d.count(); ++i)
    if (spell::CompareWords(d.Word(i - 1), d.Word(i)) > 0) __builtin_trap();
  return 0;
}
