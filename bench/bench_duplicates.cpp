// bench-deps: pantrela_database pantrela_collection_generator
// Locating duplicate recipes in a generated collection (100,000 recipes
// unless PANTRELA_BENCH_RECIPES says otherwise, every hundredth a copy of an
// earlier one with other quantities and upper-cased ingredients): the whole
// command up to the review (scan with fingerprints, grouped pairing), the
// two steps alone, and for scale the rule of comparing every fingerprint
// with every later one on the first 20,000 fingerprints. Ends with an error
// when the search misses a planted copy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "collection_generator.h"
#include "database/duplicates.h"
#include "foundation/progress.h"

namespace {

using namespace pantrela;

constexpr int kCopyEvery = 100;

int Recipes() {
  const char* n = std::getenv("PANTRELA_BENCH_RECIPES");
  return n ? std::atoi(n) : 100000;
}

AppContext& Ctx() {
  static AppContext ctx;
  static const bool ready = [] {
    bench::GeneratorOptions o;
    o.recipes = Recipes();
    o.copyEvery = kCopyEvery;
    bench::UseGeneratedCollection(ctx, "duplicates-" + std::to_string(o.recipes), o);
    return true;
  }();
  (void)ready;
  return ctx;
}

// Every planted copy makes at least one pair.
void RequirePlantedPairs(size_t pairs) {
  const size_t planted = size_t((Recipes() - 1) / kCopyEvery);
  if (pairs >= planted) return;
  std::fprintf(stderr, "only %zu pairs for %zu planted copies\n", pairs, planted);
  std::exit(1);
}

const std::vector<Fingerprint>& Prints() {
  static const std::vector<Fingerprint> prints = [] {
    std::vector<Fingerprint> p;
    ProgressScope progress(Ctx());
    CollectFingerprints(Ctx(), progress, p);
    return p;
  }();
  return prints;
}

void BM_LocateDuplicates(benchmark::State& state) {
  AppContext& ctx = Ctx();
  Collection db(ctx);
  size_t pairs = 0;
  for (auto _ : state) {
    const DuplicateOutcome o = LocateDuplicateRecipes(db, [&](std::vector<DuplicatePair>& p) {
      pairs = p.size();
      return 0;
    });
    benchmark::DoNotOptimize(o);
  }
  RequirePlantedPairs(pairs);
  state.counters["records"] = double(Prints().size());
  state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_LocateDuplicates)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CollectFingerprints(benchmark::State& state) {
  AppContext& ctx = Ctx();
  std::vector<Fingerprint> prints;
  for (auto _ : state) {
    ProgressScope progress(ctx);
    CollectFingerprints(ctx, progress, prints);
  }
  state.counters["records"] = double(prints.size());
}
BENCHMARK(BM_CollectFingerprints)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PairDuplicatesGrouped(benchmark::State& state) {
  const std::vector<Fingerprint>& prints = Prints();
  std::vector<DuplicatePair> pairs;
  for (auto _ : state) PairDuplicates(prints, pairs);
  RequirePlantedPairs(pairs.size());
  state.counters["pairs"] = double(pairs.size());
}
BENCHMARK(BM_PairDuplicatesGrouped)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AllPairsFirst20000(benchmark::State& state) {
  const std::vector<Fingerprint>& all = Prints();
  const size_t n = std::min<size_t>(20000, all.size());
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) found += FingerprintsAgree(all[i], all[j]);
    benchmark::DoNotOptimize(found);
  }
  state.counters["pairs"] = double(found);
}
BENCHMARK(BM_AllPairsFirst20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
