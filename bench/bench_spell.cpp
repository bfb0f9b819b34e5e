// bench-deps: pantrela_spellcheck
// Looking up a word in a dictionary of 100,000 words (the lookup moves the
// list's current entry, as the walk does at every word), against a plain
// std::lower_bound over the same sorted words as the baseline; and the walk
// over a recipe of 2,000 words; and "Add" then "Delete" on that dictionary
// as the screen does them, each a sorted rewrite of the whole file (1 MB,
// synced) and a reload.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/context.h"
#include "foundation/file.h"
#include "spellcheck/dictionary.h"
#include "spellcheck/walk.h"

namespace {

using namespace pantrela;

constexpr int kWords = 100000;

struct Words {
  std::vector<std::string> sorted;
  std::vector<std::string> probes;  // half in the dictionary, half not, mixed case
  spell::SpellDictionary dictionary;
  Words() {
    std::mt19937 rng(54);
    std::set<std::string> unique;  // lower-case a-z: byte order is dictionary order
    while (int(unique.size()) < kWords) {
      std::string w;
      for (int k = 0, n = 3 + int(rng() % 8); k < n; ++k) w += char('a' + rng() % 26);
      unique.insert(w);
    }
    const std::vector<std::string> words(unique.begin(), unique.end());
    sorted = words;
    for (const std::string& w : words) dictionary.Append(w, "");
    for (int i = 0; i < 4096; ++i) {
      std::string p = words[rng() % words.size()];
      if (i % 2) p += 'q';
      if (i % 3 == 0) p[0] = char(p[0] - 32);
      probes.push_back(p);
    }
  }
};

Words& Shared() {
  static Words w;
  return w;
}

void BM_LookupWord(benchmark::State& state) {
  Words& w = Shared();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(spell::LookupWord(w.dictionary, w.probes[i++ & 4095]));
  }
  state.counters["words"] = double(w.dictionary.count());
}
BENCHMARK(BM_LookupWord);

void BM_LowerBoundBaseline(benchmark::State& state) {
  Words& w = Shared();
  size_t i = 0;
  for (auto _ : state) {
    std::string key = w.probes[i++ & 4095];
    for (char& c : key) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    auto it = std::lower_bound(w.sorted.begin(), w.sorted.end(), key);
    benchmark::DoNotOptimize(it != w.sorted.end() && *it == key);
  }
}
BENCHMARK(BM_LowerBoundBaseline);

void BM_WalkRecipe(benchmark::State& state) {
  Words& w = Shared();
  std::string text;
  for (int i = 0; i < 2000; ++i) text += w.probes[size_t(i) & 4095] + (i % 12 == 11 ? ".\r" : " ");
  AppContext ctx;
  for (auto _ : state) {
    spell::StringField title("Soup"), ingredients(text), directions(text);
    spell::SpellWalk walk;
    walk.fields = {&title, &ingredients, &directions};
    walk.Start();
    int stops = 0;
    while (spell::FindNextMisspelled(ctx, w.dictionary, walk)) ++stops;
    benchmark::DoNotOptimize(stops);
  }
}
BENCHMARK(BM_WalkRecipe)->Unit(benchmark::kMillisecond);

void BM_AddThenDelete(benchmark::State& state) {
  Words& w = Shared();
  const std::string folder = "/tmp/pantrela_bench_spell_" + std::to_string(::getpid()) + "/";
  CreateFolders(folder);
  AppContext ctx;
  ctx.SetFolders(folder, folder);
  spell::SpellDictionary d = w.dictionary;
  if (!spell::SaveDictionary(ctx, d)) std::abort();
  for (auto _ : state) {
    if (!spell::AddEntry(ctx, d, "mmmzz", "")) std::abort();
    if (!spell::DeleteEntry(ctx, d, d.current)) std::abort();
  }
  state.counters["words"] = double(d.count());
  DeleteTree(folder);
}
BENCHMARK(BM_AddThenDelete)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
