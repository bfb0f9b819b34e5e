// What the screenshot tools share: the window's settings over a data folder
// of their own, and the grab of the whole screen (run them under Xvfb).
#pragma once

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/context.h"
#include "foundation/file.h"

namespace pantrela::testing {

// Creates the folder and points the context at it, with a window of
// 1400 x 900 at the top left in Arial.
inline void ShotSettings(AppContext& ctx, std::string& data) {
  if (data.back() != '/') data += '/';
  CreateFolders(data);
  ctx.SetFolders(data, data);
  ctx.settings.window_x = 0;
  ctx.settings.window_y = 0;
  ctx.settings.window_wide = 1400;
  ctx.settings.window_high = 900;
  ctx.settings.screen_font = "Arial";
}

// The screen as prefix + name + ".png", after a moment for the window to
// settle.
inline void GrabScreen(const std::string& prefix, const std::string& name) {
  SDL_Delay(400);
  const std::string cmd = "import -window root " + prefix + name + ".png";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "grab failed: %s\n", cmd.c_str());
}

}  // namespace pantrela::testing
