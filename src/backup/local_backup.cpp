#include "backup/local_backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "calendar/events.h"
#include "database/collection.h"
#include "database/upgrade.h"
#include "foundation/file.h"
#include "foundation/progress.h"
#include "foundation/text.h"
#include "grocery/grocery.h"
#include "platform/codepage.h"
#include "platform/system.h"

namespace pantrela {

namespace {

constexpr const char* kStagingName = "Restore.tmp/";
// The staging folder becomes this once its files are in place; it then
// holds the replaced files until they are removed.
constexpr const char* kReplacedName = "Replaced.tmp/";
constexpr const char* kReplacedPrefix = "replaced-";
constexpr const char* kCommitMark = "restore.commit";
constexpr size_t kCopyChunk = 4u << 20;
constexpr size_t kSearchOffered = 15;

std::string WithSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Shown(const std::string& path) { return FileNameForDisplay(path); }

std::string Reason(int error) {
  std::string r = std::strerror(error ? error : EIO);
  if (!r.empty()) r[0] = textops::LowerAsciiChar(r[0]);
  return r;
}

bool IsRegular(const std::string& path, bool followLinks) {
  struct stat st;
  int r = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  return r == 0 && S_ISREG(st.st_mode);
}

// Names of a folder's entries by their lower-case form (the first of each).
std::vector<std::pair<std::string, std::string>> FolderNames(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      out.emplace_back(textops::LowerAscii(name), name);
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The real name of `lowerName` in the folder, "" when there is none.
std::string FindCaseless(const std::vector<std::pair<std::string, std::string>>& names, std::string_view lowerName) {
  auto it = std::lower_bound(names.begin(), names.end(), std::pair<std::string, std::string>(lowerName, ""));
  return it != names.end() && it->first == lowerName ? it->second : std::string();
}

// Copies `source` to `target` through a temporary name beside it, synced and
// renamed when whole. The copy keeps the source's permission bits.
bool CopyFileAs(const std::string& source, const std::string& target, std::string& failure) {
  int in = FileLayerCalls().open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  struct stat st;
  if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = in < 0 ? errno : EISDIR;
    if (in >= 0) ::close(in);
    failure = "Unable to read " + Shown(source) + ": " + (in >= 0 ? "not a regular file" : Reason(err));
    return false;
  }
  const std::string temp = target + ".tmp" + std::to_string(::getpid());
  File out = File::CreateFresh(temp);
  bool ok = out.valid();
  int error = out.lastError();
  bool readFailed = false;
  if (ok) ::fchmod(out.fd(), st.st_mode & 07777);
  // With the system's own write call in place the kernel copies the bytes
  // (no trip through this process); a replaced one (a test's full disk)
  // sees every write.
  bool kernelCopy = ok && FileLayerCalls().pwrite == SystemFileCalls().pwrite;
  // Each piece copied is started on its way to the disk at once, so the
  // sync at the end waits for the last piece only, not for the whole file.
  uint64_t copied = 0;
  auto startWriting = [&](ssize_t n) {
    ::sync_file_range(out.fd(), off_t(copied), off_t(n), SYNC_FILE_RANGE_WRITE);
    copied += uint64_t(n);
  };
  while (kernelCopy) {
    ssize_t n = ::copy_file_range(in, nullptr, out.fd(), nullptr, kCopyChunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n > 0) {
      startWriting(n);
      continue;
    }
    // A file system that cannot copy in the kernel takes the plain way,
    // from the start.
    if ((errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) &&
        ::lseek(in, 0, SEEK_SET) == 0 && ::ftruncate(out.fd(), 0) == 0) {
      kernelCopy = false;
      copied = 0;
      break;
    }
    ok = false;
    error = errno;
    break;
  }
  std::string buffer(kernelCopy ? 0 : kCopyChunk, '\0');
  while (ok && !kernelCopy) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      readFailed = true;
      error = errno;
      break;
    }
    if (n == 0) break;
    if (out.Write(buffer.data(), n) != n) {
      ok = false;
      error = out.lastError();
    } else {
      startWriting(n);
    }
  }
  ::close(in);
  if (ok && !out.Sync()) {
    ok = false;
    error = out.lastError();
  }
  out.Close();
  if (ok && FileLayerCalls().rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    DeleteFile(temp);
    failure = readFailed ? "Unable to read " + Shown(source) + ": " + Reason(error)
                         : "Unable to write " + Shown(target) + ": " + Reason(error);
  }
  return ok;
}

// ----- checks of the files a restore takes over: "" when the file can be
// one of its kind, else why not

std::string RecipeFileProblem(const std::string& path) {
  File f = File::Open(OpenMode::Read, path);
  const uint64_t size = f.Size();
  if (size == 0) return "is empty";
  FileWindow w(f.fd(), size, 4u << 20);
  uint64_t p = 0;
  while (p < size) {
    const uint8_t* h = w.Get(p, kRecordHeaderSize);
    if (!h || !HasRecordMagic(h)) return p == 0 ? "is not a recipe file" : "is damaged";
    const uint64_t length = GetLE32(h);
    if (length < kMinRecordSize) return "is damaged";
    if (length > size - p) return "is cut short";
    p += length;
  }
  return {};
}

std::string OldRecipeFileProblem(const std::string& path) {
  File f = File::Open(OpenMode::Read, path);
  const uint64_t size = f.Size();
  if (size == 0) return "is empty";
  FileWindow w(f.fd(), size, 4u << 20);
  uint64_t p = 0;
  // Damage in the middle is stepped over by the conversion; a file that does
  // not begin with a record, or whose records run past its end, is refused.
  while (p < size) {
    const uint8_t* h = w.Get(p, kOldHeaderSize);
    if (!h) return p == 0 ? "is not a recipe file" : "is cut short";
    if (!HasRecordMagic(h)) return p == 0 ? "is not a recipe file" : std::string();
    const uint64_t length = GetLE32(h);
    if (length < kOldHeaderSize) return p == 0 ? "is not a recipe file" : std::string();
    if (length > size - p) return "is cut short";
    p += length;
  }
  return {};
}

// Reads the file and walks it entry by entry: `entryAt` gives the length of
// the entry at an offset, 0 when the bytes there are not one.
std::string EntriesProblem(const std::string& path, const char* kind, size_t (*entryAt)(std::string_view, size_t)) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return "cannot be read";
  for (size_t p = 0; p < bytes.size();) {
    const size_t length = entryAt(bytes, p);
    if (length == 0 || length > bytes.size() - p) return std::string("is not a ") + kind + " file";
    p += length;
  }
  return {};
}

size_t GroceryRecordAt(std::string_view b, size_t p) {
  return b.size() - p >= 200 && b.compare(p, 2, "GS") == 0 && b.compare(p + 198, 2, "GE") == 0 ? 200 : 0;
}
size_t MealRecordAt(std::string_view b, size_t p) { return b.size() - p >= kEventSize ? kEventSize : 0; }
size_t SettingsEntryAt(std::string_view b, size_t p) {
  const auto* u = reinterpret_cast<const uint8_t*>(b.data()) + p;
  if (b.size() - p < 8 || GetLE16(u) != 0xD431) return 0;
  return 8 + size_t(GetLE16(u + 2)) + size_t(GetLE32(u + 4));
}
size_t DictionaryEntryAt(std::string_view b, size_t p) {
  const auto* u = reinterpret_cast<const uint8_t*>(b.data()) + p;
  const size_t length = u[0], word = b.size() - p > 1 ? u[1] : 0;
  if (length < 3 || length > b.size() - p || 2 + word >= length || 3 + word + u[2 + word] != length) return 0;
  return length;
}

std::string GroceryFileProblem(const std::string& path) { return EntriesProblem(path, "grocery", GroceryRecordAt); }
std::string MealProblem(const std::string& path) { return EntriesProblem(path, "meal", MealRecordAt); }
std::string SettingsFileProblem(const std::string& path) { return EntriesProblem(path, "settings", SettingsEntryAt); }
std::string DictionaryFileProblem(const std::string& path) {
  return EntriesProblem(path, "dictionary", DictionaryEntryAt);
}

// One file a restore takes over: its lower-case name in the source, the
// name it has in the data folder, and its check.
struct TakenFile {
  const char* lower;
  std::string target;  // plain name in the data folder
  std::string (*problem)(const std::string& path);
};

// The takeover's groups in copying order; a group is taken when the source
// holds any of its files.
std::vector<std::vector<TakenFile>> TakeoverGroups(const FileTable& f) {
  return {
      {{"event40.dat", BaseName(OldMealFilePath(f)), MealProblem}, {"event860.dat", BaseName(f.meal), MealProblem}},
      {{"grocer30.dat", "Grocer30.dat", nullptr}, {"grocery747.dat", BaseName(f.grocery), GroceryFileProblem}},
      {{"recipe34.dat", BaseName(f.recipe34), OldRecipeFileProblem},
       {"recipe860.dat", BaseName(f.recipe), RecipeFileProblem}},
      {{"spell54.dat", BaseName(f.dictionary), DictionaryFileProblem}},
      {{"setup747.dat", BaseName(f.settings), SettingsFileProblem}},
  };
}

// The files a finished staging folder may hold, which replace the current
// ones.
std::vector<std::string> CommittedNames(const FileTable& f) {
  return {BaseName(f.recipe), BaseName(f.index), BaseName(f.grocery),
          BaseName(f.meal),   BaseName(f.dictionary), BaseName(f.settings)};
}

// Old-generation and consumed files the takeover removes from the data
// folder once the new files are in place (regular files and links only).
void DeleteLeftOvers(const FileTable& f) {
  std::vector<std::string> doomed = {"error.log",     "grocer30.old", "recipe34.old", "recipe34-1.old",
                                     "recipe34-2.old", "index34.dat",  "index747.dat"};
  if (Exists(f.recipe)) doomed.push_back("recipe34.dat");
  if (Exists(f.meal)) doomed.push_back("event40.dat");
  if (Exists(f.grocery)) doomed.push_back("grocer30.dat");
  for (const auto& [lower, name] : FolderNames(f.dataFolder)) {
    if (std::find(doomed.begin(), doomed.end(), lower) == doomed.end()) continue;
    struct stat st;
    const std::string path = f.dataFolder + name;
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) DeleteFile(path);
  }
}

// Moves the staged files listed in the commit mark into the data folder and
// turns the staging folder into the folder of the replaced files (see
// RemoveReplacedFiles). Moving again what was moved already does nothing,
// so this may run more than once.
bool ApplyStaged(AppContext& ctx, const std::vector<std::string>& names, std::string& failure) {
  const FileTable& f = ctx.files;
  const std::string staging = RestoreStagingFolder(f);
  // An unfinished change of the old recipe file is no longer ours to finish.
  DeleteFile(f.journal);
  // New files without their index: the next open builds it.
  if (std::find(names.begin(), names.end(), BaseName(f.index)) == names.end()) DeleteFile(f.index);
  bool ok = true;
  for (const std::string& name : names) {
    const std::string from = staging + name, to = f.dataFolder + name;
    if (!IsRegular(from, false)) continue;
    // The replaced file keeps a name in the staging folder, so the rename
    // does not wait for its blocks to be freed. Without that name (a file
    // system without hard links) the rename frees them.
    ::link(to.c_str(), (staging + kReplacedPrefix + name).c_str());
    if (FileLayerCalls().rename(from.c_str(), to.c_str()) != 0) {
      failure = "Unable to replace " + Shown(to) + ": " + Reason(errno);
      ctx.Log("Restore - " + failure);
      ok = false;
    }
  }
  SyncFolderOf(f.recipe);
  if (!ok) return false;
  // The restore is finished: without its staging folder a start has nothing
  // to finish. What the folder still holds is removed later.
  const std::string replaced = ReplacedFilesFolder(f);
  DeleteTree(replaced);
  if (FileLayerCalls().rename(staging.substr(0, staging.size() - 1).c_str(),
                              replaced.substr(0, replaced.size() - 1).c_str()) != 0)
    DeleteTree(staging);
  DeleteLeftOvers(f);
  return true;
}

std::vector<std::string> ReadCommitMark(const FileTable& f) {
  std::string text;
  std::vector<std::string> names;
  const std::string mark = RestoreStagingFolder(f) + kCommitMark;
  if (!IsRegular(mark, false) || !ReadWholeFile(mark, text)) return names;
  const std::vector<std::string> known = CommittedNames(f);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(pos, end - pos);
    pos = end + 1;
    // Only the data files' own names: nothing else can be moved.
    if (std::find(known.begin(), known.end(), name) != known.end()) names.push_back(name);
  }
  return names;
}

// The files a restore replaces, looked after on a second thread: the cached
// pages of the recipe file about to be replaced are dropped while the
// restore is still staged (only a hint to the system, which then has less
// to do when the file goes), and once the new files are in place the
// replaced ones are removed while the caller reads the new collection in
// and reports it. The end of the object waits for that removal; without a
// second thread the removal happens there.
class ReplacedFiles {
 public:
  explicit ReplacedFiles(const FileTable& files) : files_(files) {}
  ~ReplacedFiles() { Wait(); }
  ReplacedFiles(const ReplacedFiles&) = delete;
  ReplacedFiles& operator=(const ReplacedFiles&) = delete;

  // The recipe file (not a link in its place) is opened here, so that the
  // thread drops the pages of this file even when the new one has taken
  // its name by then.
  void DropRecipePages() {
    if (thread_.joinable()) return;
    const int fd = ::open(files_.recipe.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;
    Launch(fd);
    if (!thread_.joinable()) ::close(fd);
  }
  // The restore is in place: the replaced files go.
  void Remove() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      remove_ = true;
    }
    wake_.notify_one();
    Launch(-1);
  }
  // Returns once the replaced files are gone, when Remove was called.
  void Wait() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
      }
      wake_.notify_one();
      thread_.join();
    }
    if (remove_ && !removed_) RemoveReplacedFiles(files_);
    removed_ = remove_;
  }

 private:
  void Launch(int fd) {
    if (thread_.joinable()) return;
    try {
      thread_ = std::thread([this, fd] { Run(fd); });
    } catch (const std::system_error&) {
    }
  }
  void Run(int fd) {
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      ::close(fd);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return remove_ || ending_; });
    if (!remove_) return;
    lock.unlock();
    RemoveReplacedFiles(files_);
    lock.lock();
    removed_ = true;
  }

  const FileTable files_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool remove_ = false, ending_ = false, removed_ = false;
  std::thread thread_;
};

// The staged restore: every step that can fail, none touching the data
// folder's own files.
class Staging {
 public:
  Staging(AppContext& ctx, const std::string& folder, ReplacedFiles& replaced)
      : ctx_(ctx), folder_(folder), replaced_(replaced) {
    s_.SetFolders(ctx.files.programFolder, folder);
    s_.log.SetPath(ctx.files.statusLog);
    s_.files.tempFolder = ctx.files.tempFolder;
    s_.settings = ctx.settings;
    s_.ids = ctx.ids;
    s_.workArea = ctx.workArea;
    s_.SetDialogs(&ctx.dialogs());
  }
  AppContext& ctx() { return s_; }

  bool Fill(const std::string& source, std::string& failure) {
    const FileTable& sf = s_.files;
    const auto names = FolderNames(source);
    Collection db(s_);
    // A current recipe file is cleaned up straight from the source: written
    // once, in its final order, instead of copied and then rewritten.
    bool cleanedUp = false;
    {
      ProgressScope progress(ctx_);
      const auto groups = TakeoverGroups(sf);
      // The recipe group goes last: the small files are copied and synced
      // while the disk has nothing else to do, rather than behind the large
      // recipe file, where each sync waits longer.
      std::vector<size_t> order;
      for (int recipes = 0; recipes < 2; ++recipes)
        for (size_t g = 0; g < groups.size(); ++g)
          if ((groups[g].back().target == BaseName(sf.recipe)) == (recipes == 1)) order.push_back(g);
      int step = 0;
      progress.Update("Copying Files", "", 0, 5);
      for (const size_t g : order) {
        const auto& group = groups[g];
        bool any = false;
        for (const TakenFile& t : group) any = any || !FindCaseless(names, t.lower).empty();
        for (const TakenFile& t : group) {
          const std::string name = FindCaseless(names, t.lower);
          if (name.empty()) continue;
          const std::string from = source + name, to = folder_ + t.target;
          if (to == sf.recipe) {
            // The collection's own recipe file is about to be replaced.
            replaced_.DropRecipePages();
            const Collection::TakenFile taken = db.CleanUpFrom(from);
            // A source that cannot be mapped is copied and cleaned up later.
            if (taken.outcome != Collection::TakenFile::kNotMappable) {
              if (!Taken(taken, from, failure)) return false;
              cleanedUp = true;
              continue;
            }
          }
          if (!CopyFileAs(from, to, failure)) return false;
          if (t.problem)
            if (std::string why = t.problem(to); !why.empty()) {
              failure = Shown(from) + " " + why;
              return false;
            }
        }
        if (any && g + 1 == groups.size()) settingsTaken_ = true;
        progress.Update("Copying Files", "", ++step, 5);
        progress.LetEventsThrough();
      }
    }

    // The previous generation's files become current ones, in the order
    // recipes, groceries, meals.
    if (!Exists(sf.recipe)) {
      if (!UpgradeRecipeFile(db)) return WriteFailed(sf.recipe, failure);
      // An old recipe file of which not one record converts is some other
      // file under that name; taking it would empty the collection.
      if (Exists(sf.recipe) && File::Open(OpenMode::Read, sf.recipe).Size() == 0) {
        failure = Shown(source + FindCaseless(names, "recipe34.dat")) + " is not a recipe file";
        return false;
      }
    }
    const std::string oldGrocery = folder_ + "Grocer30.dat";
    if (Exists(oldGrocery) && !Exists(sf.grocery) && !grocery::UpgradeGroceryFile(s_))
      return WriteFailed(sf.grocery, failure);
    if (Exists(OldMealFilePath(sf)) && !Exists(sf.meal)) {
      // Old meals are matched with the restored recipes' titles.
      if (db.index().size() == 0) db.LoadMasterIndex();
      if (!UpgradeMealFile(s_, db.index(), s_.dialogs())) return WriteFailed(sf.meal, failure);
    }
    for (const std::string& old : {sf.recipe34, oldGrocery, OldMealFilePath(sf)}) DeleteFile(old);
    if (!Exists(sf.recipe)) {
      failure = "No recipes were found in " + Shown(source);
      return false;
    }
    if (!cleanedUp && !db.CleanUp()) return WriteFailed(sf.recipe, failure);

    // The source's settings take effect; the window stays where it is,
    // backup_path names the folder restored from.
    Settings merged = ctx_.settings;
    if (settingsTaken_) {
      std::string bytes;
      if (!ReadWholeFile(sf.settings, bytes)) return WriteFailed(sf.settings, failure);
      ParseSettings(merged, bytes, ctx_.workArea);
      const Settings& now = ctx_.settings;
      merged.window_x = now.window_x;
      merged.window_y = now.window_y;
      merged.window_wide = now.window_wide;
      merged.window_high = now.window_high;
      merged.window_state = now.window_state;
      merged.backup_path = now.backup_path;
      // A version notice or news note already seen here or there is not
      // shown again because of the restore.
      merged.upgrade_date = std::max(merged.upgrade_date, now.upgrade_date);
      merged.last_news = std::max(merged.last_news, now.last_news);
    }
    if (!WriteSettings(merged, sf.settings)) return WriteFailed(sf.settings, failure);
    settings_ = merged;

    // Only the data files stay; the clean-up's and the upgrades' scratch
    // files go.
    const std::vector<std::string> keep = CommittedNames(sf);
    for (const auto& [lower, name] : FolderNames(folder_)) {
      if (std::find(keep.begin(), keep.end(), name) != keep.end() && IsRegular(folder_ + name, false))
        staged_.push_back(name);
      else
        DeleteTree(folder_ + name);
    }
    SyncFolderOf(folder_);
    return true;
  }

  // Writes the commit mark: from here on the restore is finished, at the
  // latest by the next start.
  bool Commit(std::string& failure) {
    std::string text;
    for (const std::string& n : staged_) text += n + "\n";
    if (!WriteFileAtomic(folder_ + kCommitMark, text)) return WriteFailed(folder_ + kCommitMark, failure);
    SyncFolderOf(folder_);
    return true;
  }

  const std::vector<std::string>& staged() const { return staged_; }
  const Settings& settings() const { return settings_; }

 private:
  // True when the recipe file was taken, else `failure` says why not.
  bool Taken(const Collection::TakenFile& r, const std::string& from, std::string& failure) {
    switch (r.outcome) {
      case Collection::TakenFile::kDone:
      case Collection::TakenFile::kNotMappable:
        return true;
      case Collection::TakenFile::kUnreadable:
        failure = "Unable to read " + Shown(from) + ": " + (r.error ? Reason(r.error) : "not a regular file");
        return false;
      case Collection::TakenFile::kNotRecipes:
        failure = Shown(from) + " " + r.why;
        return false;
      case Collection::TakenFile::kWriteFailed:
        failure = "Unable to write " + Shown(r.path) + ": " + Reason(r.error);
        return false;
    }
    return false;
  }

  bool WriteFailed(const std::string& path, std::string& failure) {
    failure = "Unable to write " + Shown(path) + ": " + Reason(errno);
    return false;
  }

  AppContext& ctx_;
  std::string folder_;
  AppContext s_;
  ReplacedFiles& replaced_;
  bool settingsTaken_ = false;
  Settings settings_;
  std::vector<std::string> staged_;
};

}  // namespace

std::string RestoreStagingFolder(const FileTable& files) { return files.dataFolder + kStagingName; }
std::string ReplacedFilesFolder(const FileTable& files) { return files.dataFolder + kReplacedName; }

void RemoveReplacedFiles(const FileTable& files) { DeleteTree(ReplacedFilesFolder(files)); }

bool RecoverInterruptedRestore(AppContext& ctx) {
  // The files a finished restore replaced, when their removal did not come.
  RemoveReplacedFiles(ctx.files);
  const std::string staging = RestoreStagingFolder(ctx.files);
  std::string bare = staging.substr(0, staging.size() - 1);
  struct stat st;
  if (::lstat(bare.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    DeleteFile(bare);
    return true;
  }
  const std::vector<std::string> names = ReadCommitMark(ctx.files);
  if (names.empty()) {
    DeleteTree(staging);
    ctx.Log("Restore - an interrupted restore was taken back");
    return true;
  }
  std::string failure;
  if (ApplyStaged(ctx, names, failure)) {
    ctx.Log("Restore - an interrupted restore was finished");
    RemoveReplacedFiles(ctx.files);
  }
  return true;
}

bool CommitFiles(AppContext& ctx, const std::vector<std::pair<std::string, std::string>>& files,
                 std::string& failure) {
  RecoverInterruptedRestore(ctx);
  const std::string staging = RestoreStagingFolder(ctx.files);
  DeleteTree(staging);
  if (!MakeRealFolder(staging)) {
    failure = "Unable to write " + Shown(staging) + ": " + Reason(errno);
    return false;
  }
  const std::vector<std::string> known = CommittedNames(ctx.files);
  std::vector<std::string> names;
  bool ok = true;
  for (const auto& [from, to] : files) {
    if (std::find(known.begin(), known.end(), to) == known.end() ||
        FileLayerCalls().rename(from.c_str(), (staging + to).c_str()) != 0) {
      failure = "Unable to replace " + Shown(ctx.files.dataFolder + to) + ": " + Reason(errno ? errno : EINVAL);
      ok = false;
      break;
    }
    names.push_back(to);
  }
  std::string text;
  for (const std::string& n : names) text += n + "\n";
  SyncFolderOf(staging);
  if (ok && !WriteFileAtomic(staging + kCommitMark, text)) {
    failure = "Unable to write " + Shown(staging + kCommitMark) + ": " + Reason(errno);
    ok = false;
  }
  if (!ok) {
    DeleteTree(staging);
    return false;
  }
  SyncFolderOf(staging);
  const bool applied = ApplyStaged(ctx, names, failure);
  if (applied) RemoveReplacedFiles(ctx.files);
  return applied;
}

bool FolderHoldsBackup(const std::string& folder) {
  const auto names = FolderNames(folder);
  for (const char* n : {"recipe860.dat", "recipe34.dat"}) {
    const std::string name = FindCaseless(names, n);
    if (!name.empty() && IsRegular(folder + name, true)) return true;
  }
  return false;
}

namespace {

// The takeover; once the new files are in place the replaced ones go
// through `replaced`.
bool TakeOver(AppContext& ctx, const std::string& sourceFolder, std::string& failure, ReplacedFiles& replaced) {
  BusyScope busy(ctx);
  const std::string source = WithSlash(sourceFolder);
  RecoverInterruptedRestore(ctx);
  const std::string staging = RestoreStagingFolder(ctx.files);
  DeleteTree(staging);
  if (!MakeRealFolder(staging)) {
    failure = "Unable to write " + Shown(staging) + ": " + Reason(errno);
    return false;
  }
  bool ok;
  {
    Staging s(ctx, staging, replaced);
    ok = s.Fill(source, failure) && s.Commit(failure);
    ctx.ids = s.ctx().ids;
    if (ok) {
      ok = ApplyStaged(ctx, s.staged(), failure);
      if (ok) replaced.Remove();
      // The files are in place even when a rename failed: the next start
      // finishes the move; the settings in memory are the restored ones.
      ctx.settings = s.settings();
      if (!ok) failure += "|The restore is finished at the next start.";
    }
  }
  if (!ok && !IsRegular(staging + kCommitMark, false)) DeleteTree(staging);
  ctx.Log(ok ? "Restore - data taken over from " + source : "Restore Failed: " + failure);
  return ok;
}

}  // namespace

bool TakeOverData(AppContext& ctx, const std::string& sourceFolder, std::string& failure) {
  ReplacedFiles replaced(ctx.files);
  return TakeOver(ctx, sourceFolder, failure, replaced);
}

void TakeOverOldInstallation(AppContext& ctx) {
  const FileTable& f = ctx.files;
  const std::string old = f.programFolder + "qx_data/";
  if (Exists(f.recipe) || Exists(f.recipe34)) return;
  const auto names = FolderNames(old);
  if (FindCaseless(names, "recipe34.dat").empty()) return;
  std::string failure;
  if (!TakeOverData(ctx, old, failure)) ctx.dialogs().Message("Restore Failed|" + failure, "OK", 1);
}

std::vector<std::string> BackupSet(const FileTable& f) {
  std::vector<std::string> set;
  for (const char* program : {"pantrela", "pantrela-cli", "z-recipe860.dat", "z-grocery747.dat", "z-spell54.dat",
                              "z-setup747.dat"})
    set.push_back(f.programFolder + program);
  for (const std::string* data : {&f.recipe, &f.grocery, &f.meal, &f.dictionary, &f.settings}) set.push_back(*data);
  return set;
}

bool CopyIntoFolder(const std::string& source, const std::string& folder, std::string& failure) {
  struct stat st;
  if (::stat(source.c_str(), &st) != 0 && errno == ENOENT) return true;
  return CopyFileAs(source, WithSlash(folder) + BaseName(source), failure);
}

std::string BackupFolderFor(std::string chosen) {
  chosen = WithSlash(chosen);
  const std::string own = std::string(kProgramName) + "/";
  if (chosen.size() >= own.size() && chosen.compare(chosen.size() - own.size(), own.size(), own) == 0 &&
      (chosen.size() == own.size() || chosen[chosen.size() - own.size() - 1] == '/'))
    chosen.erase(chosen.size() - own.size());
  return chosen + own;
}

namespace {

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

bool BackupToFolder(Collection& db, const std::string* chosen) {
  AppContext& ctx = db.ctx();
  Dialogs& d = db.dialogs();
  std::string folder = ctx.settings.backup_path, name;
  if (chosen) folder = *chosen;
  else if (!d.BrowseFiles(std::string("Where do you want to save your ") + kProgramName + " files?", folder, name))
    return false;
  if (folder.empty()) return false;
  const std::string target = BackupFolderFor(folder);
  if (!CreateFolders(target)) {
    d.Message("Backup Failed|Unable to create " + Shown(target) + ": " + Reason(errno), "OK", 1);
    return false;
  }
  // Copying the collection onto itself would gain nothing.
  if (SameFolder(target, ctx.files.dataFolder)) {
    d.Message("Backup Failed|" + Shown(target) + " holds the recipe collection itself.|Please choose another folder.",
              "OK", 1);
    return false;
  }
  ctx.settings.backup_path = target;
  SaveSettings(ctx);

  BusyScope busy(ctx);
  std::vector<std::string> failures;
  {
    ProgressScope progress(ctx);
    const std::vector<std::string> set = BackupSet(ctx.files);
    for (size_t i = 0; i < set.size(); ++i) {
      progress.Update("Copying Files", "", double(i + 1), double(set.size()));
      progress.LetEventsThrough();
      std::string failure;
      if (!CopyIntoFolder(set[i], target, failure)) {
        ctx.Log("Backup - " + failure);
        failures.push_back(failure);
      }
    }
  }
  SyncFolderOf(target);
  if (!failures.empty()) {
    std::string text = "Backup Failed";
    for (const std::string& f : failures) text += "|" + f;
    d.Message(text, "OK", 1);
    return false;
  }
  d.Message("Backup Completed", "OK", 1);
  return true;
}

bool RestoreFromFolder(Collection& db, const std::string* chosen) {
  AppContext& ctx = db.ctx();
  Dialogs& d = db.dialogs();
  const int answer = d.Message(
      "Restoring a backup will overwrite your current recipe collection!||"
      "Click the Browse button to select your backup files.|"
      "If you do not know where they are located, click the Search button.",
      "Browse|Search|Cancel", 3);
  std::string folder;
  if (answer == 1) {
    folder = ctx.settings.backup_path;
    std::string name;
    if (chosen) folder = *chosen;
    else if (!d.BrowseFiles(std::string("Where are your ") + kProgramName + " backup files?", folder, name))
      return false;
  } else if (answer == 2) {
    folder = SearchForBackups(ctx);
  }
  if (folder.empty()) return false;
  folder = WithSlash(folder);
  ctx.settings.backup_path = folder;
  SaveSettings(ctx);
  if (!FolderHoldsBackup(folder)) {
    d.Message("Recipe files were not found at|" + Shown(folder), "OK", 1);
    return false;
  }
  std::string failure;
  // The replaced collection goes on a second thread from the moment the new
  // one is in place, while it is read in and reported; the command ends
  // once the replaced files are gone.
  ReplacedFiles replaced(ctx.files);
  const bool ok = TakeOver(ctx, folder, failure, replaced);
  // The collection in memory is read again from what is on disk now.
  db.LoadMasterIndex();
  db.BuildRecipeList();
  db.recipeList().current = 0;
  if (!ok) {
    d.Message("Restore Failed|" + failure + "|Your current recipe collection was not changed.", "OK", 1);
    return false;
  }
  d.Message("Restore Completed", "OK", 1);
  return true;
}

// ----- the search for backups

std::vector<std::string> BackupSearchRoots() {
  std::vector<std::string> roots;
  std::string home = platform::SpecialFolderPath(platform::SpecialFolder::Home);
  if (home.size() > 1) roots.push_back(home);
  for (const std::string& m : platform::RemovableMounts()) roots.push_back(m);
  return roots;
}

std::string ShortenedPath(const std::string& path, size_t max) {
  if (path.size() <= max || max < 7) return path;
  return path.substr(0, 3) + "..." + path.substr(path.size() - (max - 6));
}

namespace {

class BackupSearch {
 public:
  BackupSearch(AppContext& ctx) : ctx_(ctx), progress_(ctx), last_(std::chrono::steady_clock::now()) {
    dataFolder_ = textops::LowerAscii(ctx.files.dataFolder);
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string home = platform::SpecialFolderPath(platform::SpecialFolder::Home);
    trash_ = textops::LowerAscii(WithSlash(xdg && *xdg ? std::string(xdg) : home + ".local/share") + "Trash/");
  }

  void Search(const std::string& folder) {
    if (stopped_ || Excluded(folder)) return;
    Show(folder);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> subfolders;
    bool holds = false;
    while (const dirent* e = ::readdir(d)) {
      if (Poll()) break;
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (::lstat((folder + name).c_str(), &st) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_DIR) subfolders.push_back(name);
      else if (type == DT_REG && !holds) {
        const std::string lower = textops::LowerAscii(name);
        holds = lower == "recipe34.dat" || lower == "recipe860.dat";
      }
    }
    ::closedir(d);
    if (holds && !stopped_) found.push_back(folder);
    for (const std::string& sub : subfolders) {
      if (stopped_) break;
      Search(folder + sub + "/");
    }
  }

  bool stopped() const { return stopped_; }
  std::vector<std::string> found;

 private:
  bool Excluded(const std::string& folder) const {
    const std::string lower = textops::LowerAscii(folder);
    return lower.find("recycle") != std::string::npos || lower.rfind(dataFolder_, 0) == 0 ||
           lower.rfind(trash_, 0) == 0 || lower.find("/.trash") != std::string::npos;
  }
  void Show(const std::string& folder) {
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(50) && shownOnce_) return;
    last_ = now;
    shownOnce_ = true;
    progress_.Update("Searching... (Press space to abort)", ShortenedPath(Shown(folder)), 0, 1);
  }
  // The input between entries: the space bar ends the search.
  bool Poll() {
    if (!stopped_ && progress_.Stop()) stopped_ = true;
    return stopped_;
  }

  AppContext& ctx_;
  ProgressScope progress_;
  std::chrono::steady_clock::time_point last_;
  bool shownOnce_ = false;
  bool stopped_ = false;
  std::string dataFolder_, trash_;
};

}  // namespace

std::vector<std::string> FindBackupFolders(AppContext& ctx, const std::vector<std::string>& roots) {
  BackupSearch search(ctx);
  for (const std::string& root : roots) search.Search(WithSlash(root));
  if (search.stopped()) return {};
  std::vector<std::string> out;
  for (const std::string& f : search.found)
    if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  return out;
}

std::string SearchForBackups(AppContext& ctx, const std::vector<std::string>& roots) {
  Dialogs& d = ctx.dialogs();
  std::vector<std::string> found = FindBackupFolders(ctx, roots);
  if (found.empty()) {
    d.Message("No backup files were located", "OK", 1);
    return {};
  }
  {
    ProgressScope progress(ctx);
    progress.Update("Sorting Folders...", "", 0, 1);
    std::sort(found.begin(), found.end());
  }
  if (found.size() > kSearchOffered) found.resize(kSearchOffered);
  std::vector<std::string> shown;
  for (const std::string& f : found) shown.push_back(Shown(f));
  int selected = 0;
  if (d.ChooseFromList("Which folder do you want to restore recipes from?", shown, "OK|Cancel", selected) != 1)
    return {};
  if (selected < 0 || size_t(selected) >= found.size()) return {};
  return found[size_t(selected)];
}

}  // namespace pantrela
