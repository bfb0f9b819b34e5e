/*
 * Answers questions about the running Linux system by reading their sources directly: the
 * process's own executable link, uname, the XDG user-dirs file and environment variables,
 * /proc/mounts, and SDL's display bounds. The functions keep no state between calls, so each call
 * reads its source again. Home and WithSlash feed SpecialFolderPath, which turns any folder it
 * cannot determine into "". DisplayWorkArea starts SDL video only for the moment of its query.
 */
#include "platform/system.h"

#include <SDL.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace pantrela::platform {

std::string ExecutablePath() {
  char buf[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the returned length; a
  // failure (-1) or an empty result gives "".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, size_t(n));
}

OsInfo DetectOs() {
  OsInfo info;
  struct utsname u;
  if (::uname(&u) != 0) return info;
  info.sysname = u.sysname;
  info.release = u.release;
  info.version = u.version;
  info.machine = u.machine;
  // sscanf fills only the numbers it can parse: release "6.8.0-45-generic" gives 6, 8 and 0, while
  // "5.15" leaves build at 0.
  std::sscanf(u.release, "%d.%d.%d", &info.major, &info.minor, &info.build);
  return info;
}

static std::string WithSlash(std::string p) {
  // An empty path stays empty instead of becoming a bare "/".
  if (p.size() < 1) return {};
  if (p.back() != '/') p += '/';
  return p;
}

static std::string Home() {
  const char* h = std::getenv("HOME");
  return (h && *h) ? std::string(h) : std::string();
}

// XDG user folder from user-dirs.dirs, e.g. XDG_DESKTOP_DIR="$HOME/Desktop".
static std::string UserDir(const char* key, const char* fallback) {
  std::string home = Home();
  if (home.empty()) return {};
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string path = (cfg && *cfg ? std::string(cfg) : home + "/.config") + "/user-dirs.dirs";
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char line[1024];
    std::string prefix = std::string(key) + "=\"";
    while (std::fgets(line, sizeof line, f)) {
      std::string s = line;
      if (s.rfind(prefix, 0) != 0) continue;
      s = s.substr(prefix.size());
      size_t q = s.find('"');
      if (q != std::string::npos) s = s.substr(0, q);
      // With HOME /home/u, the value $HOME/Desktop becomes /home/u/Desktop.
      if (s.rfind("$HOME", 0) == 0) s = home + s.substr(5);
      std::fclose(f);
      return s;
    }
    std::fclose(f);
  }
  // Reached when the file is missing or has no line for the key.
  return home + "/" + fallback;
}

// Mount points from /proc/mounts ("\040" and friends are octal escapes).
std::vector<std::string> RemovableMounts() {
  std::vector<std::string> out;
  std::string text;
  // The file is read whole, in chunks, before any line is parsed.
  if (std::FILE* f = std::fopen("/proc/mounts", "re")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t a = line.find(' ');
    if (a == std::string::npos) continue;
    size_t b = line.find(' ', a + 1);
    // The mount point is the second space-separated field of each line.
    std::string raw = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1), mount;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '3') {
        // Backslash and three octal digits form one byte: "\040" is 0*64 + 4*8 + 0 = 32, a space.
        mount += char((raw[i + 1] - '0') * 64 + (raw[i + 2] - '0') * 8 + (raw[i + 3] - '0'));
        i += 3;
      } else {
        mount += raw[i];
      }
    }
    if (mount.rfind("/media/", 0) == 0 || mount.rfind("/run/media/", 0) == 0) {
      if (mount.back() != '/') mount += '/';
      // A mount point listed twice is kept once, at its first position.
      if (std::find(out.begin(), out.end(), mount) == out.end()) out.push_back(mount);
    }
  }
  return out;
}


std::string SpecialFolderPath(SpecialFolder which) {
  std::string p;
  switch (which) {
    case SpecialFolder::Desktop: p = UserDir("XDG_DESKTOP_DIR", "Desktop"); break;
    case SpecialFolder::Documents: p = UserDir("XDG_DOCUMENTS_DIR", "Documents"); break;
    case SpecialFolder::LocalAppData: {
      const char* x = std::getenv("XDG_DATA_HOME");
      p = (x && *x) ? std::string(x) : (Home().empty() ? "" : Home() + "/.local/share");
      break;
    }
    case SpecialFolder::ProgramFiles: p = "/usr"; break;
    case SpecialFolder::Temp: {
      const char* t = std::getenv("TMPDIR");
      p = (t && *t) ? t : "/tmp";
      break;
    }
    case SpecialFolder::Fonts: p = "/usr/share/fonts"; break;
    case SpecialFolder::Home: p = Home(); break;
  }
  p = WithSlash(p);
  // Results shorter than five characters are dropped: HOME set to "/" becomes "/" and then "".
  return p.size() < 5 ? std::string() : p;
}

std::optional<WorkArea> DisplayWorkArea() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // With neither display variable set, SDL is never started.
  if (!(x && *x) && !(w && *w)) return std::nullopt;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return std::nullopt;
  // The video subsystem is reference-counted: this leaves a window layer
  // that already runs untouched.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::nullopt;
  SDL_Rect r;
  std::optional<WorkArea> area;
  // SDL reports width and height; WorkArea stores edges, so x 0 with w 1920 gives right 1920.
  if (SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0) area = WorkArea{r.x, r.y, r.x + r.w, r.y + r.h};
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return area;
}

}  // namespace pantrela::platform
