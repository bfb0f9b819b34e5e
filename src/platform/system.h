// System facts and services the foundation needs from Linux.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pantrela::platform {

// A display's usable area (without panels and docks) in screen pixels; the
// fixed 1920 x 1080 one where there is no display to ask.
struct WorkArea {
  int left = 0, top = 0, right = 1920, bottom = 1080;
};

// Full path of the running executable ("" when unknown).
std::string ExecutablePath();

struct OsInfo {
  std::string sysname, release, version, machine;
  int major = 0, minor = 0, build = 0;
};
OsInfo DetectOs();

enum class SpecialFolder { Desktop, Documents, LocalAppData, ProgramFiles, Temp, Fonts, Home };
// The folder with a trailing '/', or "" when there is none.
std::string SpecialFolderPath(SpecialFolder which);

// Mount points of removable media (under /media and /run/media), each
// ending with '/', in the order /proc/mounts lists them.
std::vector<std::string> RemovableMounts();

// The usable area of the first display; none when there is no display to
// ask (no DISPLAY or WAYLAND_DISPLAY, or an offscreen video driver).
std::optional<WorkArea> DisplayWorkArea();

}  // namespace pantrela::platform
