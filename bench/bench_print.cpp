// bench-deps: pantrela_printing pantrela_collection_generator
// Printing: a preview job of 20 pages until its first page can be shown
// (every page stored, the first read back and decoded), and "Save as PDF"
// of 1,000 generated recipes as full pages.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "collection_generator.h"
#include "database/collection.h"
#include "database/photo.h"
#include "foundation/file.h"
#include "printing/preview_pages.h"
#include "printing/print_jobs.h"

namespace pantrela::bench {
namespace {

// "Save as PDF" alone, so that the figures do not depend on the machine's
// queues.
class PdfOnly : public PrinterSystem {
 public:
  std::vector<std::string> Names() override { return {kSaveAsPdf}; }
  std::string DefaultName() override { return kSaveAsPdf; }
  std::vector<platform::MediaSize> MediaSizes(const std::string&) override { return {}; }
  int Submit(const std::string&, const std::string&, const std::string&, const std::vector<platform::JobOption>&,
             std::string&) override {
    return 0;
  }
};

struct Setup {
  AppContext ctx;
  PdfOnly printers;
  PrintEnv env{ctx, printers};
  std::unique_ptr<Collection> db;
  std::vector<uint32_t> entries;
  explicit Setup(int recipes) {
    UseGeneratedCollection(ctx, recipes);
    db = std::make_unique<Collection>(ctx);
    OpenCollection(*db);
    for (uint32_t e : db->EntryOffsets())
      if (db->Entry(e).kind() == kKindRecipe) entries.push_back(e);
    // Full pages, one recipe a page.
    PrintSettings ps;
    LoadPrintSettings(env, 1, ps);
    ps.rec.Set8(kPsOnePerCard, 1);
    SavePrintSettings(ctx, ps);
  }
};

void BM_PreviewFirstPageOf20(benchmark::State& state) {
  Setup s(20);
  int pages = 0;
  for (auto _ : state) {
    PrintJob job{s.env, 1, PrintMode::Preview, PrintTarget{}, Today(), 0};
    job.target.clientHeight = 900;
    if (!PrintSelectedRecipes(job, *s.db, s.entries)) state.SkipWithError("the preview job failed");
    std::string bytes;
    platform::Image first;
    if (!ReadWholeFile(PreviewPagePath(s.ctx, 1), bytes) || !DibToImage(bytes, 14, first))
      state.SkipWithError("no first page");
    pages = job.pages;
    state.PauseTiming();
    DeletePreviewPages(s.ctx);
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_PreviewFirstPageOf20)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_SaveAsPdf1000Recipes(benchmark::State& state) {
  Setup s(1000);
  const std::string out = s.ctx.files.dataFolder + "bench-print.pdf";
  int pages = 0;
  for (auto _ : state) {
    PrintJob job{s.env, 1, PrintMode::Print, PrintTarget{}, Today(), 0};
    job.target.pdfFile = out;
    if (!PrintSelectedRecipes(job, *s.db, s.entries)) state.SkipWithError("the job failed");
    pages = job.pages;
  }
  state.counters["pages"] = pages;
  state.counters["recipes"] = double(s.entries.size());
  std::remove(out.c_str());
}
BENCHMARK(BM_SaveAsPdf1000Recipes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace pantrela::bench

BENCHMARK_MAIN();
