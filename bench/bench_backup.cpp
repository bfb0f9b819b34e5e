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
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "backup/local_backup.h"
#include "collection_generator.h"
#include "database/collection.h"
#include "foundation/file.h"

namespace {

using namespace pantrela;

// Answers every question with its first button (the restore's "Browse")
// and notes when the restore was reported.
class FirstButtonDialogs : public DefaultAnswerDialogs {
 public:
  int Message(const std::string& text, const std::string&, int) override {
    if (text == "Restore Completed") reported = std::chrono::steady_clock::now();
    return 1;
  }
  std::chrono::steady_clock::time_point reported;
};

struct Bench {
  std::string root, data, stick, backup, restored, fresh, copies, cleaned, cleanedStick;
  AppContext source;
  FirstButtonDialogs dialogs;
};

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

Bench& Setup() {
  static Bench b;
  static const bool ready = [] {
    // A collection of this bench's own: the shared generated one is cleaned
    // up in place by the database bench, which puts its records in index
    // order; this one keeps them in the order they were added.
    AppContext generated;
    const char* n = std::getenv("PANTRELA_BENCH_RECIPES");
    bench::GeneratorOptions options;
    options.recipes = n ? std::atoi(n) : 100000;
    bench::UseGeneratedCollection(generated, "backup-source-" + std::to_string(options.recipes), options);
    b.root = generated.files.tempFolder.empty() ? "/tmp/" : generated.files.tempFolder;
    b.root += "pantrela-bench-backup-" + std::to_string(::getpid()) + "/";
    b.data = b.root + "data/";
    b.stick = b.root + "stick/";
    b.backup = b.stick + "Pantrela/";
    b.restored = b.root + "restored/";
    b.fresh = b.root + "fresh/";
    b.copies = b.root + "copies/";
    b.cleaned = b.root + "cleaned/";
    b.cleanedStick = b.root + "cleaned-stick/";
    for (const std::string* f : {&b.data, &b.stick, &b.restored, &b.fresh, &b.copies, &b.cleaned, &b.cleanedStick})
      CreateFolders(*f);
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

// A backup of the collection after a restore, which cleaned it up: its
// records are in index order, as in most backups of a collection that was
// restored or cleaned up before.
const std::string& CleanedBackup() {
  Bench& b = Setup();
  static const std::string backup = b.cleanedStick + "Pantrela/";
  if (!FolderHoldsBackup(backup)) {
    AppContext ctx;
    ctx.SetFolders(b.cleaned, b.cleaned);
    ctx.SetDialogs(&b.dialogs);
    Collection db(ctx);
    if (!RestoreFromFolder(db, &Backup()) || !BackupToFolder(db, &b.cleanedStick)) std::abort();
  }
  return backup;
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

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// CPU seconds (user + system) of this process or of its finished children.
double CpuSeconds(int who) {
  rusage ru{};
  ::getrusage(who, &ru);
  return Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Since(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

// `cp` of the backup's files and the restore taken in turns on the same
// machine, so both see the same load: the medians of each, their ratios, and
// the CPU time each used (the rest of the wall time is waiting for the disk
// or for the processor, which other programs share).
//
// The restore replaces a collection; the files it replaced are removed
// while it is read in and reported, and the restore ends once they are
// gone. `cp` runs twice: into a folder emptied beforehand, outside the
// timing ("cp"), and then once more onto the copies it made, which it
// truncates and so frees their blocks as the restore frees the replaced
// collection's ("cp_replacing"). The restore also runs into a data folder
// emptied beforehand, outside the timing, as `cp` into its folder ("fresh").
//   x_cp            the whole restore, removal included, to `cp`
//   x_cp_reported   the restore until it was reported, to `cp`
//   x_cp_replacing  the whole restore to `cp` onto existing copies
//   x_cp_fresh      the restore into an emptied data folder to `cp` into an
//                   emptied folder
// The disk is synced (untimed) before each restore.
void RestoreNextToCp(benchmark::State& state, const std::string& backup) {
  Bench& b = Setup();
  AppContext ctx;
  ctx.SetFolders(b.restored, b.restored);
  ctx.SetDialogs(&b.dialogs);
  Collection db(ctx);
  std::vector<double> cp, cpCpu, cpReplacing, restore, reported, restoreCpu, fresh;
  for (auto _ : state) {
    Run("rm -f " + DataFiles(b.copies));
    double cpu = CpuSeconds(RUSAGE_CHILDREN);
    auto start = std::chrono::steady_clock::now();
    Run("cp " + DataFiles(backup) + " " + b.copies);
    cp.push_back(Since(start, std::chrono::steady_clock::now()));
    cpCpu.push_back(CpuSeconds(RUSAGE_CHILDREN) - cpu);
    start = std::chrono::steady_clock::now();
    Run("cp " + DataFiles(backup) + " " + b.copies);
    cpReplacing.push_back(Since(start, std::chrono::steady_clock::now()));

    // The restore syncs its files; it should not also wait for the disk to
    // finish what `cp` left (its copies, and the blocks of those it
    // replaced, which the file system discards when it next commits).
    Run("sync");
    cpu = CpuSeconds(RUSAGE_SELF);
    start = std::chrono::steady_clock::now();
    if (!RestoreFromFolder(db, &backup)) state.SkipWithError("restore failed");
    const double took = Since(start, std::chrono::steady_clock::now());
    restore.push_back(took);
    reported.push_back(Since(start, b.dialogs.reported));
    restoreCpu.push_back(CpuSeconds(RUSAGE_SELF) - cpu);
    state.SetIterationTime(took);

    DeleteTree(b.fresh);
    CreateFolders(b.fresh);
    Run("sync");
    AppContext freshCtx;
    freshCtx.SetFolders(b.fresh, b.fresh);
    freshCtx.SetDialogs(&b.dialogs);
    Collection freshDb(freshCtx);
    start = std::chrono::steady_clock::now();
    if (!RestoreFromFolder(freshDb, &backup)) state.SkipWithError("restore failed");
    fresh.push_back(Since(start, std::chrono::steady_clock::now()));
  }
  state.counters["cp_ms"] = Median(cp) * 1000;
  state.counters["cp_cpu_ms"] = Median(cpCpu) * 1000;
  state.counters["cp_replacing_ms"] = Median(cpReplacing) * 1000;
  state.counters["restore_ms"] = Median(restore) * 1000;
  state.counters["reported_ms"] = Median(reported) * 1000;
  state.counters["restore_cpu_ms"] = Median(restoreCpu) * 1000;
  state.counters["x_cp"] = Median(restore) / Median(cp);
  state.counters["x_cp_reported"] = Median(reported) / Median(cp);
  state.counters["x_cp_replacing"] = Median(restore) / Median(cpReplacing);
  state.counters["fresh_ms"] = Median(fresh) * 1000;
  state.counters["x_cp_fresh"] = Median(fresh) / Median(cp);
  double load[1] = {0};
  ::getloadavg(load, 1);
  state.counters["load"] = load[0];
}

// The generated collection, its records in the order they were added.
void BM_RestoreNextToCp(benchmark::State& state) { RestoreNextToCp(state, Backup()); }
BENCHMARK(BM_RestoreNextToCp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
void BM_RestoreOfACleanedCollectionNextToCp(benchmark::State& state) { RestoreNextToCp(state, CleanedBackup()); }
BENCHMARK(BM_RestoreOfACleanedCollectionNextToCp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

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
