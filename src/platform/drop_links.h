// Links dropped on the window. SDL turns a dropped "text/uri-list" into
// file drops and leaves out every URI that is not a local file, so a link
// dragged from a browser never arrives; and it ignores the UTF-8 text
// targets it asks for itself. On X11 this watch reads what SDL left out from
// the drop's own selection data and queues it as SDL_DROPTEXT events, ahead
// of SDL's own drop events for the same drop (and so ahead of its
// SDL_DROPCOMPLETE).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pantrela::platform {

// Starts the watch (once; SDL's video must be running). Also lets SDL
// deliver its own SDL_DROPTEXT events. Without X11 it does nothing.
void WatchDroppedLinks();

// What the watch adds for one drop of data of the type `target`: for
// "text/uri-list" the URIs that are not local files (comment lines and
// empty lines left out); for "text/plain;charset=utf-8" and "UTF8_STRING"
// every non-empty line; nothing for other types (SDL reads them itself).
std::vector<std::string> DroppedLinks(std::string_view target, std::string_view data);

}  // namespace pantrela::platform
