// bench-deps: pantrela_backup pantrela_collection_generator
// Local backup and restore of a generated collection (100,000 recipes unless
// PANTRELA_BENCH_RECIPES says otherwise), each next to `cp` of the same
// files in the same run: `cp` alone (the page cache only) and `cp` followed
// by `sync` of the copies (on disk, as the backup and the restore leave
// them). The backup copies the data files through temporary names and
// syncs each; the restore copies them into its staging folder, checks them,
// cleans the collection up (a compacted copy of the recipe file and a new
// index) and renames the files into place.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "backup/local_backup.h"
#include "collection_generator.h"
#include "database/collection.h"
#include "foundation/file.h"

namespace {

using namespace pantrela;

// Answers every question with its first button (the restore's "Browse").
class FirstButtonDialogs : public DefaultAnswerDialogs {
 public:
  int Message(const std::string&, const std::string&, int) override { return 1; }
};

struct Bench {
  std::string root, data, stick, backup, restored, copies;
  AppContext source;
  FirstButtonDialogs dialogs;
};

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

Bench& Setup() {
  static Bench b;
  static const bool ready = [] {
    AppContext generated;
    const char* n = std::getenv("PANTRELA_BENCH_RECIPES");
    bench::UseGeneratedCollection(generated, n ? std::atoi(n) : 100000);
    b.root = generated.files.tempFolder.empty() ? "/tmp/" : generated.files.tempFolder;
    b.root += "pantrela-bench-backup-" + std::to_string(::getpid()) + "/";
    b.data = b.root + "data/";
    b.stick = b.root + "stick/";
    b.backup = b.stick + "Pantrela/";
    b.restored = b.root + "restored/";
    b.copies = b.root + "copies/";
    for (const std::string* f : {&b.data, &b.stick, &b.restored, &b.copies}) CreateFolders(*f);
    // The generated files are linked, never changed: every write of ours
    // goes through a new file renamed into place.
    Run("ln " + generated.files.recipe + " " + generated.files.index + " " + b.data);
    b.source.SetFolders(b.data, b.data);
    b.source.SetDialogs(&b.dialogs);
    std::string item(200, '\0');
    item.replace(0, 2, "GS");
    item.replace(90, 5, "Flour");
    item.replace(198, 2, "GE");
    std::string groceries;
    for (int i = 0; i < 500; ++i) groceries += item;
    bench::Require(WriteFileAtomic(b.source.files.grocery, groceries), b.source.files.grocery);
    bench::Require(WriteFileAtomic(b.source.files.meal, std::string(100 * 2000, '\0')), b.source.files.meal);
    bench::Require(WriteSettings(b.source.settings, b.source.files.settings), b.source.files.settings);
    return true;
  }();
  (void)ready;
  return b;
}

// The backup the restore reads, made once when no backup run made it yet
// (the runs may come in any order).
const std::string& Backup() {
  Bench& b = Setup();
  if (!FolderHoldsBackup(b.backup)) {
    Collection source(b.source);
    if (!BackupToFolder(source, &b.stick)) std::abort();
  }
  return b.backup;
}

// The data files a backup copies, as `cp` arguments.
std::string DataFiles(const std::string& folder) {
  return folder + "Recipe860.dat " + folder + "Grocery747.dat " + folder + "Event860.dat " + folder + "Setup747.dat";
}

// `cp` of the files from one folder into another, with or without `sync`
// of the copies.
void Copy(benchmark::State& state, const std::string& from, bool sync) {
  Bench& b = Setup();
  for (auto _ : state) {
    Run("cp " + DataFiles(from) + " " + b.copies + (sync ? " && sync " + DataFiles(b.copies) : std::string()));
    state.PauseTiming();
    Run("rm -f " + DataFiles(b.copies));
    state.ResumeTiming();
  }
}

void BM_CpOfTheDataFiles(benchmark::State& state) { Copy(state, Setup().data, false); }
BENCHMARK(BM_CpOfTheDataFiles)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_CpAndSyncOfTheDataFiles(benchmark::State& state) { Copy(state, Setup().data, true); }
BENCHMARK(BM_CpAndSyncOfTheDataFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BackupToFolder(benchmark::State& state) {
  Bench& b = Setup();
  Collection db(b.source);
  for (auto _ : state) {
    if (!BackupToFolder(db, &b.stick)) state.SkipWithError("backup failed");
  }
}
BENCHMARK(BM_BackupToFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RestoreFromFolder(benchmark::State& state) {
  Bench& b = Setup();
  Backup();
  AppContext ctx;
  ctx.SetFolders(b.restored, b.restored);
  ctx.SetDialogs(&b.dialogs);
  Collection db(ctx);
  int64_t recipes = 0;
  for (auto _ : state) {
    if (!RestoreFromFolder(db, &b.backup)) state.SkipWithError("restore failed");
    recipes = int64_t(db.EntryOffsets().size());
  }
  state.counters["entries"] = double(recipes);
}
BENCHMARK(BM_RestoreFromFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

// `cp` of the backup's files: what the restore copies.
void BM_CpOfTheBackup(benchmark::State& state) { Copy(state, Backup(), false); }
BENCHMARK(BM_CpOfTheBackup)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_CpAndSyncOfTheBackup(benchmark::State& state) { Copy(state, Backup(), true); }
BENCHMARK(BM_CpAndSyncOfTheBackup)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DeleteTree(Setup().root);
  return 0;
}
