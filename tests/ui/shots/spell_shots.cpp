// Shows the spell-check screen stopped on a misspelled word of a recipe,
// with the starter dictionary, and grabs the screen with
// "import -window root" (run it under Xvfb).
// Usage: spell_shots DATA_FOLDER OUTPUT_PREFIX DICTIONARY
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include "foundation/file.h"
#include "ui/screens.h"
#include "ui/spell_check.h"
#include "widgets/harness.h"

using namespace pantrela;
using namespace pantrela::widgets::testing;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: spell_shots DATA_FOLDER OUTPUT_PREFIX DICTIONARY\n");
    return 2;
  }
  std::string data = argv[1];
  if (data.back() != '/') data += '/';
  const std::string prefix = argv[2];
  CreateFolders(data);
  AppContext ctx;
  ctx.SetFolders(data, data);
  ctx.settings.window_x = 0;
  ctx.settings.window_y = 0;
  ctx.settings.window_wide = 1400;
  ctx.settings.window_high = 900;
  ctx.settings.screen_font = "Arial";
  if (!CopyFileBytes(argv[3], ctx.files.dictionary)) return 1;
  ui::Program program(ctx);
  if (!program.OpenWindow()) return 1;
  program.OpenDatabase();
  ui::Screens& s = *program.screens;
  CurrentRecord r;
  r.title = "Teh Best Tomato Soup";
  r.ingredients = "2 tablespoons olive oil\r1 onion, chopped\r6 ripe tomatos, peeled\r2 cups vegetable broth";
  r.directions = "Warm the oil in a large pot. Add the onion and cook untill soft, about 8 minutes. "
                 "Stir in teh tomatoes and broth and simmr 20 minutes.\r\rServe hot with crusty bread.";
  ui::EditorAreas areas;
  ui::FillEditorAreas(r, areas);
  auto grab = [&](const std::string& name) {
    SDL_Delay(400);
    std::string cmd = "import -window root " + prefix + name + ".png";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "grab failed: %s\n", cmd.c_str());
  };
  std::deque<std::function<void()>> steps;
  // Each step ends with input, so the wait after it wakes up.
  steps.push_back([&] {
    grab("spell");
    for (int i = 0; i < 8; ++i) PushKey(SDLK_n, KMOD_NONE, "n");  // "Next" to the end
  });
  steps.push_back([&] {
    grab("spell_end");
    PushKey(SDLK_s, KMOD_NONE, "s");  // "Stop"
  });
  s.gui.idleHook = [&] {
    if (!RunNextStep(steps)) ctx.quit = 1;
  };
  ui::RunSpellCheck(s, areas, false);
  std::printf("title: %s\n", areas[0].text.c_str());
  program.Close();
  return 0;
}
