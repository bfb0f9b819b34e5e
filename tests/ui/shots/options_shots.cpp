// Shows the Options screen, the restore question and the list of backups
// the search found (it searches the home folder: run it with HOME set to a
// folder holding backups), grabbing the screen at each (run it under Xvfb).
// Usage: options_shots DATA_FOLDER OUTPUT_PREFIX
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include "ui/options_screen.h"
#include "ui/screens.h"
#include "widgets/harness.h"

using namespace pantrela;
using namespace pantrela::widgets::testing;

// Drives the real program window through a fixed script of clicks and keys, saving a PNG of the
// whole screen at each stop. The window is pinned to the top left at 1200 x 850, so the grabs
// always frame the same area. The GUI's idle hook runs one step of the deque each time the event
// wait would block. That way each pushed click or key is handled before the next step, such as a
// grab, runs.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: options_shots DATA_FOLDER OUTPUT_PREFIX\n");
    return 2;
  }
  std::string data = argv[1];
  // File paths are built by joining strings, so a trailing slash is added.
  if (data.back() != '/') data += '/';
  const std::string prefix = argv[2];
  AppContext ctx;
  ctx.SetFolders(data, data);
  ctx.settings.window_x = 0;
  ctx.settings.window_y = 0;
  ctx.settings.window_wide = 1200;
  ctx.settings.window_high = 850;
  ctx.settings.screen_font = "Arial";
  ctx.settings.meal_time = 6;
  ui::Program program(ctx);
  if (!program.OpenWindow()) return 1;
  program.OpenDatabase();
  ui::Screens& s = *program.screens;
  auto grab = [&](const std::string& name) {
    // The 400 ms pause gives the window time to redraw before the external command captures the
    // root window.
    SDL_Delay(400);
    std::string cmd = "import -window root " + prefix + name + ".png";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "grab failed: %s\n", cmd.c_str());
  };
  auto click = [&](int id) {
    const widgets::Control* c = s.gui.ById(id);
    // Clicks the control's centre: for x1 = 100 and x2 = 200 it clicks x = 150. An id not found in
    // the table pushes nothing.
    if (c) PushClick((c->x1 + c->x2) / 2, (c->y1 + c->y2) / 2);
  };
  auto clickCaption = [&](const std::string& caption) {
    for (const widgets::Control& c : s.gui.table) {
      // kIdEnd ends the table's live controls. Decoration controls may share a caption, so they
      // are skipped and the first other control with that caption gets the click.
      if (c.id == widgets::kIdEnd) break;
      if (c.caption == caption && c.id != widgets::kIdDecoration) {
        PushClick((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
        return;
      }
    }
  };
  std::deque<std::function<void()>> steps = {
      [&] { click(kScreenOptions); },
      [&] { grab("options"); },
      [&] { click(ui::kIdOptMealTime); },
      [&] { grab("meal_times"); },
      [&] { PushKey(SDLK_ESCAPE); },
      [&] { click(ui::kIdOptRestore); },
      [&] { grab("restore_question"); },
      [&] { clickCaption("Search"); },
      [&] { PushKey(SDLK_DOWN); PushKey(SDLK_DOWN); },
      [&] { grab("search_result"); },
      [&] { clickCaption("Cancel"); },
      [&] { grab("after_cancel"); },
  };
  s.gui.idleHook = [&] { RunNextStep(steps); };
  program.Run();
  program.Close();
  return 0;
}
