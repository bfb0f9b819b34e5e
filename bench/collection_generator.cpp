/*
 * Writes a synthetic recipe file and a sorted index into a context's folders, and reads this
 * process's memory figures from /proc. A seeded Gen drives all of the text, so one seed always
 * gives the same collection. GenerateCollection records four reserved chapter index entries, then
 * writes user chapters, then recipes. Each record is buffered and gets an index entry holding its
 * byte offset. UseGeneratedCollection caches a collection per name under TMPDIR behind a marker
 * file. GeneratedBenchContext does this once per process through static initialisation.
 */
#include "collection_generator.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "database/master_index.h"
#include "database/record.h"
#include "foundation/file.h"

namespace pantrela::bench {

void Require(bool written, const std::string& path) {
  if (written) return;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  std::exit(1);
}

AppContext& GeneratedBenchContext() {
  static AppContext ctx;
  // The lambda runs only on the first call. A non-numeric value passes 0 to atoi, which gives 0
  // recipes.
  static const bool ready = [] {
    const char* n = std::getenv("PANTRELA_BENCH_RECIPES");
    UseGeneratedCollection(ctx, n ? std::atoi(n) : 100000);
    return true;
  }();
  (void)ready;
  return ctx;
}

namespace {

// The last five words hold single bytes above 0x7F. "saut\xe9" "ed" is split because a \x escape
// would otherwise swallow the hex letters e and d that follow it.
const char* const kWords[] = {
    "chicken", "beef", "garlic", "onion", "tomato", "basil", "lemon", "butter", "flour", "sugar", "rice",
    "pepper", "salt", "carrot", "celery", "potato", "cream", "cheese", "honey", "ginger", "almond", "apple",
    "cherry", "bean", "lentil", "pasta", "olive", "mushroom", "spinach", "pork", "salmon", "shrimp", "curry",
    "thyme", "parsley", "vanilla", "chocolate", "walnut", "pecan", "oat", "maple", "soup", "stew", "bread",
    "cake", "pie", "salad", "roast", "grilled", "baked", "spicy", "sweet", "smoky", "creamy", "crisp",
    "caf\xe9", "cr\xe8me", "jalape\xf1o", "saut\xe9" "ed", "pur\xe9" "e"};
const char* const kUnits[] = {"cup", "cups", "tablespoon", "teaspoon", "ounce", "pound", "clove", "pinch", "can"};
const char* const kVerbs[] = {"Stir", "Mix", "Simmer", "Bake", "Whisk", "Fold", "Chop", "Season", "Serve", "Heat"};

struct Gen {
  std::mt19937 rng;
  explicit Gen(uint32_t seed) : rng(seed) {}
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  const char* Word() { return kWords[Int(0, int(std::size(kWords)) - 1)]; }

  std::string Title() {
    size_t target = size_t(Int(10, 60));
    std::string t;
    while (t.size() < target) {
      if (!t.empty()) t += ' ';
      std::string w = Word();
      // Only a-z is upper-cased, so a word that starts with a high byte stays as it is.
      w[0] = char(w[0] >= 'a' && w[0] <= 'z' ? w[0] - 32 : w[0]);
      t += w;
    }
    // The title is cut to exactly the target length, even in mid-word. For a target of 10, "Garlic
    // Onion" becomes "Garlic Oni".
    return t.substr(0, target);
  }
  std::string Ingredients() {
    size_t target = size_t(Int(300, 500));
    std::string t;
    while (t.size() < target) {
      // Lines such as "3 cups garlic onion" are joined by '\r'. The last line can carry the text
      // past the 300 to 500 byte target.
      if (!t.empty()) t += '\r';
      t += std::to_string(Int(1, 4)) + " " + kUnits[Int(0, int(std::size(kUnits)) - 1)] + " " + Word() + " " + Word();
    }
    return t;
  }
  std::string Directions() {
    size_t target = size_t(Int(900, 1500));
    std::string t;
    while (t.size() < target) {
      // About one join in four is "\r\r", which makes a paragraph break. The rest are spaces.
      if (!t.empty()) t += Int(0, 3) == 0 ? "\r\r" : " ";
      t += std::string(kVerbs[Int(0, int(std::size(kVerbs)) - 1)]) + " the " + Word() + " with the " + Word() +
           " and " + Word() + " for " + std::to_string(Int(2, 45)) + " minutes.";
    }
    return t;
  }
  std::string Photo(size_t bytes) {
    // The photo is a fixed 11-byte start, random fill and a 2-byte end, totalling `bytes` when
    // bytes ≥ 13. For bytes = 40960, the fill stops at 40958 and the end brings it to 40960.
    std::string p("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11);
    while (p.size() + 2 < bytes) p.push_back(char(rng() & 0xFF));
    p += "\xff\xd9";
    return p;
  }
};

}  // namespace

uint64_t GenerateCollection(AppContext& ctx, const GeneratorOptions& o) {
  Gen g(o.seed);
  std::string image;
  // These four chapter entries are index-only: they have offset 0 and no record bytes.
  for (int i = 0; i < 4; ++i)
    AppendIndexEntry(image, 0, kKindChapter, ctx.ids.Make(), i + 1, 0, kReservedChapterNames[i]);

  File out = File::Open('o', ctx.files.recipe);
  std::string pending;
  uint64_t position = 0;
  CurrentRecord rec;
  // Each record gets a new id, and its index entry stores the offset before its bytes. The buffer
  // is flushed once it passes 8 MiB.
  auto put = [&](uint8_t flags) {
    std::string bytes = BuildRecordBytes(rec, ctx.ids.Make());
    AppendIndexEntry(image, flags, rec.kind(), rec.recordId(), rec.chapterKey(), int64_t(position), rec.title);
    position += bytes.size();
    pending += bytes;
    if (pending.size() > (8u << 20)) {
      Require(out.WriteAll(pending), ctx.files.recipe);
      pending.clear();
    }
  };

  std::vector<int64_t> keys;
  for (int c = 0; c < o.chapters; ++c) {
    rec.Clear();
    rec.title = "Chapter " + std::to_string(c + 1) + " " + g.Word();
    keys.push_back(ctx.ids.Make());
    rec.setChapterKey(keys.back());
    rec.setKind(kKindChapter);
    put(0);
  }
  // The photo interval is 1/share rounded, so 0.05 gives 20 and recipes 19, 39 and so on get a
  // photo. A share of 0 gives no photos.
  const int photoEvery = o.photoShare > 0 ? int(1.0 / o.photoShare + 0.5) : 0;
  // Ingredients and directions of the recipes so far, for the copies.
  std::vector<std::pair<std::string, std::string>> texts;
  if (o.copyEvery > 0) texts.reserve(size_t(o.recipes));
  for (int i = 0; i < o.recipes; ++i) {
    rec.Clear();
    rec.title = g.Title();
    // With copyEvery = 10, recipes 10, 20 and so on copy a random earlier recipe. Digits 1 to 4
    // become random digits 5 to 9, and a-z is upper-cased. Copies join `texts` too, so a later
    // copy may copy a copy.
    if (o.copyEvery > 0 && i > 0 && i % o.copyEvery == 0) {
      const auto& [ingredients, directions] = texts[size_t(g.Int(0, i - 1))];
      for (char c : ingredients)
        rec.ingredients += c >= '1' && c <= '4' ? char('5' + g.Int(0, 4)) : c >= 'a' && c <= 'z' ? char(c - 32) : c;
      rec.directions = directions;
    } else {
      rec.ingredients = g.Ingredients();
      rec.directions = g.Directions();
    }
    if (o.copyEvery > 0) texts.emplace_back(rec.ingredients, rec.directions);
    if (photoEvery > 0 && i % photoEvery == photoEvery - 1) rec.photo = g.Photo(o.photoBytes);
    rec.setRecordId(ctx.ids.Make());
    // With no chapters, recipes get chapter key 0.
    rec.setChapterKey(keys.empty() ? 0 : keys[size_t(g.Int(0, int(keys.size()) - 1))]);
    rec.setServings(uint8_t(g.Int(0, 12)));
    put(rec.photo.empty() ? 0 : kFlagPhoto);
  }
  Require(out.WriteAll(pending) && out.Sync(), ctx.files.recipe);
  out.Close();
  // The return value is the total number of record bytes written, which is the recipe file size.
  Require(WriteFileAtomic(ctx.files.index, SortedIndexImage(ByteImage(image))), ctx.files.index);
  return position;
}

void UseGeneratedCollection(AppContext& ctx, const std::string& name, const GeneratorOptions& options) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/pantrela-bench-" + name + "/";
  CreateFolders(folder);
  ctx.SetFolders(folder, folder);
  // The marker is written only after generation, so an interrupted run regenerates. An existing
  // marker skips generation even when the options differ.
  if (Exists(folder + "generated.ok")) return;
  GenerateCollection(ctx, options);
  Require(WriteFileAtomic(folder + "generated.ok", ""), folder + "generated.ok");
}

void UseGeneratedCollection(AppContext& ctx, int recipes) {
  GeneratorOptions o;
  o.recipes = recipes;
  UseGeneratedCollection(ctx, std::to_string(recipes), o);
}

namespace {
// Reads the last line that begins with `key`, parsing the number after key and one more character.
// A missing file or key gives 0.
int64_t StatusKb(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  int64_t kb = 0;
  const size_t n = std::char_traits<char>::length(key);
  while (std::fgets(line, sizeof line, f))
    if (std::string_view(line).substr(0, n) == key) kb = std::atoll(line + n + 1);
  std::fclose(f);
  return kb;
}
}  // namespace

int64_t ResidentKb() { return StatusKb("VmRSS"); }
int64_t PeakResidentKb() { return StatusKb("VmHWM"); }

}  // namespace pantrela::bench
