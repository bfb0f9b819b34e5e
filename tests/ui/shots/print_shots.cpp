// Shows printing in a real window: the layout chooser, the printer-settings
// screen of a card layout after a few arrow keys, the chooser's refusal,
// and the preview viewer on its first and second page, grabbing the screen
// at each (run it under Xvfb). The recipes of the data folder are ticked.
// Usage: print_shots DATA_FOLDER OUTPUT_PREFIX
#include <SDL2/SDL.h>

#include <deque>
#include <functional>
#include <string>

#include "ui/shots/shot_support.h"
#include "ui/print_screens.h"
#include "ui/screens.h"
#include "widgets/harness.h"

using namespace pantrela;
using namespace pantrela::widgets::testing;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: print_shots DATA_FOLDER OUTPUT_PREFIX\n");
    return 2;
  }
  std::string data = argv[1];
  const std::string prefix = argv[2];
  AppContext ctx;
  pantrela::testing::ShotSettings(ctx, data);
  ui::Program program(ctx);
  if (!program.OpenWindow()) return 1;
  program.OpenDatabase();
  ui::Screens& s = *program.screens;
  auto click = [&](int id) {
    const widgets::Control* c = s.gui.ById(id);
    if (c) PushClick((c->x1 + c->x2) / 2, (c->y1 + c->y2) / 2);
  };
  auto grab = [&](const std::string& name) { pantrela::testing::GrabScreen(prefix, name); };
  std::deque<std::function<void()>> steps = {
      [&] {
        s.index.CheckAllRecipes();
        click(ui::kIdPrint);
      },
      [&] { PushKey(SDLK_DOWN); PushKey(SDLK_DOWN); PushKey(SDLK_DOWN); PushKey(SDLK_DOWN); PushKey(SDLK_DOWN); },
      [&] { grab("chooser"); },
      [&] { click(ui::kIdChooseSetup); },
      [&] { PushKey(SDLK_RIGHT); PushKey(SDLK_RIGHT); PushKey(SDLK_DOWN); PushKey(SDLK_RIGHT, KMOD_LCTRL); },
      [&] { SDL_SetModState(KMOD_NONE); grab("settings"); },
      [&] { click(ui::kIdSetSize); },
      [&] { grab("settings_size"); },
      [&] { PushKey(SDLK_ESCAPE); },
      [&] { PushKey(SDLK_ESCAPE); },
      [&] { PushKey(SDLK_DOWN); PushKey(SDLK_DOWN); PushKey(SDLK_DOWN); PushKey(SDLK_DOWN); PushKey(SDLK_DOWN); },
      [&] { click(ui::kIdChoosePreview); },
      [&] { grab("preview"); },
      [&] { PushKey(SDLK_RIGHT); },
      [&] { grab("preview_page2"); },
      [&] { click(ui::kIdPreviewCancel); },
      [&] { grab("after_preview"); },
  };
  s.gui.idleHook = [&] { RunNextStep(steps); };
  program.Run();
  program.Close();
  return 0;
}
