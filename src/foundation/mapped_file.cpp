#include "foundation/mapped_file.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

namespace pantrela {

namespace {

const MapCalls kSystemMapCalls = {&::mmap, &::madvise};

// The guarded read running on this thread: where SIGBUS jumps back to, for
// an address in [begin, end).
struct Guard {
  sigjmp_buf jump;
  const uint8_t* begin;
  const uint8_t* end;
};
thread_local Guard* t_guard = nullptr;

// A signal handler reaches nothing else: the action that was there before
// ours is kept here, set once when ours is put in place.
struct sigaction g_previous;
std::once_flag g_installed;

void OnBusError(int signal, siginfo_t* info, void* context) {
  Guard* const guard = t_guard;
  const uint8_t* const address = static_cast<const uint8_t*>(info->si_addr);
  if (guard && address >= guard->begin && address < guard->end) siglongjmp(guard->jump, 1);
  // Not a guarded read: the signal goes where it went before.
  if (g_previous.sa_flags & SA_SIGINFO) {
    if (g_previous.sa_sigaction) g_previous.sa_sigaction(signal, info, context);
  } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(signal);
  } else {
    // The default: the faulting access runs again on return and ends the
    // program as it would have without this handler.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
  }
}

void InstallHandler() {
  struct sigaction action {};
  action.sa_sigaction = &OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &g_previous);
}

}  // namespace

MapCalls& MapLayerCalls() {
  static MapCalls calls = kSystemMapCalls;
  return calls;
}
const MapCalls& SystemMapCalls() { return kSystemMapCalls; }

MappedFile::MappedFile(int fd, uint64_t size) : size_(size) {
  void* p = MapLayerCalls().mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
  base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

MappedFile::~MappedFile() { Unmap(); }

void MappedFile::Unmap() {
  if (base_) ::munmap(base_, size_t(size_));
  base_ = nullptr;
}

bool MappedFile::Populate(uint64_t offset, uint64_t length) const {
#ifdef MADV_POPULATE_READ
  return base_ && MapLayerCalls().madvise(base_ + offset, size_t(length), MADV_POPULATE_READ) == 0;
#else
  (void)offset;
  (void)length;
  return false;
#endif
}

bool MappedFile::RunGuarded(void (*read)(void*), void* arg) const {
  std::call_once(g_installed, &InstallHandler);
  // The whole pages of the mapping: a read past the last byte but within
  // its page faults the same way.
  const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
  Guard guard;
  guard.begin = base_;
  guard.end = base_ + (size_ + page - 1) / page * page;
  Guard* const outer = t_guard;
  // The signal mask is saved: SIGBUS is blocked while its handler runs, and
  // the jump out of it must unblock it again.
  if (sigsetjmp(guard.jump, 1) != 0) {
    t_guard = outer;
    return false;
  }
  t_guard = &guard;
  read(arg);
  t_guard = outer;
  return true;
}

}  // namespace pantrela
