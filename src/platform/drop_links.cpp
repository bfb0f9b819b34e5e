/*
 * Recovers the parts of an X11 drag-and-drop that SDL discards, and feeds them back as
 * SDL_DROPTEXT events. WatchDroppedLinks installs FilterDropEvents as SDL's event filter and turns
 * on SDL_SYSWMEVENT. The filter picks out SelectionNotify replies for XdndSelection, reads the
 * property bytes, and hands them with the target's name to DroppedLinks, which chooses the lines
 * to keep. Lines splits the data on CR and LF.
 */
#include "platform/drop_links.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace pantrela::platform {

namespace {

// Each CR or LF ends a line and empty lines are dropped, so "a\r\nb" gives "a" and "b". The loop
// runs while start <= size, so a last line without a line end is still taken.
std::vector<std::string> Lines(std::string_view data) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= data.size()) {
    size_t end = data.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = data.size();
    std::string_view line = data.substr(start, end - start);
    if (!line.empty()) out.emplace_back(line);
    start = end + 1;
  }
  return out;
}

#ifdef SDL_VIDEO_DRIVER_X11
int FilterDropEvents(void*, SDL_Event* e) {
  // Events that are not window-system messages stay queued (1). Every window-system message is
  // dropped (0), whether or not it is a drop.
  if (e->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* msg = e->syswm.msg;
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& x = msg->msg.x11.event;
  if (x.type != SelectionNotify || x.xselection.property == None) return 0;
  Display* d = x.xselection.display;
  if (x.xselection.selection != XInternAtom(d, "XdndSelection", False)) return 0;
  char* name = XGetAtomName(d, x.xselection.target);
  if (!name) return 0;
  const std::string target = name;
  XFree(name);
  Atom type;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* bytes = nullptr;
  // Reads up to 1 << 24 32-bit units without deleting the property, so SDL's own handling of the
  // same message still finds the data.
  if (XGetWindowProperty(d, x.xselection.requestor, x.xselection.property, 0, 1 << 24, False, AnyPropertyType, &type,
                         &format, &count, &after, &bytes) != Success)
    return 0;
  std::string data;
  // Only 8-bit data is taken, where count is a byte count.
  if (bytes && format == 8) data.assign(reinterpret_cast<const char*>(bytes), count);
  if (bytes) XFree(bytes);
  // Events go to the window with keyboard focus, with id 0 when there is none.
  SDL_Window* window = SDL_GetKeyboardFocus();
  for (const std::string& link : DroppedLinks(target, data)) {
    SDL_Event drop{};
    drop.drop.type = SDL_DROPTEXT;
    drop.drop.timestamp = SDL_GetTicks();
    drop.drop.file = SDL_strdup(link.c_str());
    drop.drop.windowID = window ? SDL_GetWindowID(window) : 0;
    // When the push fails SDL has not taken the copy, so it is freed here.
    if (SDL_PushEvent(&drop) <= 0) SDL_free(drop.drop.file);
  }
  return 0;  // the message itself is of no use to the program
}
#endif

}  // namespace

std::vector<std::string> DroppedLinks(std::string_view target, std::string_view data) {
  std::vector<std::string> out;
  if (target == "text/uri-list") {
    for (std::string& line : Lines(data)) {
      // line[0] exists because Lines never yields an empty line.
      if (line[0] == '#') continue;
      // SDL reads "file:" URIs itself, local or not.
      if (line.rfind("file:", 0) == 0) continue;
      out.push_back(std::move(line));
    }
  } else if (target == "text/plain;charset=utf-8" || target == "UTF8_STRING") {
    out = Lines(data);
  }
  return out;
}

void WatchDroppedLinks() {
  SDL_EventState(SDL_DROPTEXT, SDL_ENABLE);
#ifdef SDL_VIDEO_DRIVER_X11
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || SDL_strcmp(driver, "x11") != 0) return;
  SDL_EventFilter current = nullptr;
  void* data = nullptr;
  // Returns early when the filter is already installed, so a second call changes nothing.
  if (SDL_GetEventFilter(&current, &data) && current == FilterDropEvents) return;
  // Every X message becomes an SDL_SYSWMEVENT, seen by the filter as it is
  // queued (before SDL handles that message) and never queued itself.
  SDL_SetEventFilter(FilterDropEvents, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

}  // namespace pantrela::platform
