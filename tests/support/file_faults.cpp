/*
 * Puts failing wrappers in place of the system calls that the file layer and the mapping layer
 * make, with one global plan, set by the FileFault constructor, deciding which calls fail. Each
 * wrapper asks Fails whether its call is the one to fail. If it is, the wrapper returns the call's
 * failure value (-1 or MAP_FAILED) without making the real call, and errno already holds the
 * planned error; otherwise it passes the call on to the system. Open and rename are matched by
 * their path argument, while writes, syncs and maps recover the path from the descriptor. The
 * destructor puts the system calls back, and a second FileFault simply replaces the plan of the
 * first.
 */
#include "support/file_faults.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "foundation/file.h"
#include "foundation/mapped_file.h"

namespace pantrela::testing {
namespace {

// The one plan every wrapper reads: which kind of call fails, from which count, with which errno
// and on which paths; calls and failures count only matching calls since the plan was set.
struct Plan {
  FileFault::Call call = FileFault::kOpen;
  int nth = 0;
  int error = 0;
  bool andLater = false;
  std::string pathPart;
  int calls = 0;
  int failures = 0;
};
// Written by the constructor and destructor, and read under g_planMutex by Fails and the counters.
Plan g_plan;

// Recovers a descriptor's path from its /proc link so that write, sync and map calls can be
// matched against pathPart; readlink adds no terminator, so the length it returns bounds the
// string, and a failed readlink gives an empty path.
std::string PathOf(int fd) {
  char buf[4096];
  ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Calls come from the restore's writer threads too.
std::mutex g_planMutex;

// Counts a call of the planned kind; true when this one is to fail.
bool Fails(FileFault::Call call, const std::string& path) {
  std::lock_guard<std::mutex> lock(g_planMutex);
  if (call != g_plan.call) return false;
  // Calls of another kind, or on paths without pathPart, are neither counted nor failed.
  if (!g_plan.pathPart.empty() && path.find(g_plan.pathPart) == std::string::npos) return false;
  ++g_plan.calls;
  // Counting is 1-based: with nth 2 only the second matching call fails, and with andLater every
  // call after it fails too.
  if (g_plan.calls == g_plan.nth || (g_plan.andLater && g_plan.calls > g_plan.nth)) {
    ++g_plan.failures;
    errno = g_plan.error;
    return true;
  }
  return false;
}

int Open(const char* path, int flags, mode_t mode) {
  return Fails(FileFault::kOpen, path) ? -1 : SystemFileCalls().open(path, flags, mode);
}
ssize_t Pwrite(int fd, const void* data, size_t count, off_t at) {
  return Fails(FileFault::kWrite, PathOf(fd)) ? -1 : SystemFileCalls().pwrite(fd, data, count, at);
}
int Fsync(int fd) { return Fails(FileFault::kSync, PathOf(fd)) ? -1 : SystemFileCalls().fsync(fd); }
int Rename(const char* from, const char* to) {
  // A rename is matched by its destination path.
  return Fails(FileFault::kRename, to) ? -1 : SystemFileCalls().rename(from, to);
}
int Unlink(const char* path) { return Fails(FileFault::kUnlink, path) ? -1 : SystemFileCalls().unlink(path); }
void* Map(void* at, size_t length, int protection, int flags, int fd, off_t offset) {
  return Fails(FileFault::kMap, PathOf(fd)) ? MAP_FAILED : SystemMapCalls().mmap(at, length, protection, flags, fd, offset);
}
int Advise(void* at, size_t length, int advice) {
  // madvise has no path, so it is counted only when no pathPart is set.
  return Fails(FileFault::kPopulate, "") ? -1 : SystemMapCalls().madvise(at, length, advice);
}

}  // namespace

FileFault::FileFault(Call call, int nth, int error, bool andLater, const char* pathPart) {
  // A null pathPart becomes empty, which every path matches; both counters start at zero.
  g_plan = Plan{call, nth, error, andLater, pathPart ? pathPart : "", 0, 0};
  FileLayerCalls() = FileCalls{&Open, &Pwrite, &Fsync, &Rename, &Unlink};
  MapLayerCalls() = MapCalls{&Map, &Advise};
}

FileFault::~FileFault() {
  // Puts the system calls back first and then clears the plan.
  FileLayerCalls() = SystemFileCalls();
  MapLayerCalls() = SystemMapCalls();
  g_plan = Plan{};
}

int FileFault::calls() const {
  std::lock_guard<std::mutex> lock(g_planMutex);
  return g_plan.calls;
}
int FileFault::failures() const {
  std::lock_guard<std::mutex> lock(g_planMutex);
  return g_plan.failures;
}

}  // namespace pantrela::testing
