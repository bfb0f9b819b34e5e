// Shows the manual import screen over a text file with lines marked as
// title, yield, ingredients and directions and a selection, and grabs the
// screen with "import -window root" (run it under Xvfb).
// Usage: manual_shots DATA_FOLDER OUTPUT_PREFIX
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include "foundation/file.h"
#include "import/collection_target.h"
#include "import/import_files.h"
#include "ui/shots/shot_support.h"
#include "ui/manual_import_screen.h"
#include "ui/screens.h"
#include "widgets/harness.h"

using namespace pantrela;
using namespace pantrela::widgets::testing;

// Returns 2 without both arguments and 1 if the window cannot open, otherwise 0.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: manual_shots DATA_FOLDER OUTPUT_PREFIX\n");
    return 2;
  }
  std::string data = argv[1];
  const std::string prefix = argv[2];
  AppContext ctx;
  pantrela::testing::ShotSettings(ctx, data);
  const std::string text = data + "shot.txt";
  WriteFileAtomic(text,
                  "From the kitchen of Aunt Rose\r\n\r\nSour Cream\r\nCoffee Cake\r\nMakes 12 servings\r\n\r\n"
                  "1/2 cup butter, softened\r\n1 cup sugar\r\n2 eggs\r\n1 cup sour cream\r\n"
                  "2 cups all-purpose flour\r\n1 teaspoon baking powder\r\n\r\nTopping:\r\n"
                  "1/2 cup brown sugar\r\n2 teaspoons cinnamon\r\n\r\n"
                  "Cream the butter and sugar, then beat in the eggs one at a time. Stir in the sour cream. "
                  "Fold in the flour and baking powder until just combined.\r\n\r\n"
                  "Spread half the batter in a greased tube pan, sprinkle with half the topping, and repeat. "
                  "Bake at 350 F for 45 minutes.\r\n\r\nEnjoy with friends!\r\n");
  ui::Program program(ctx);
  if (!program.OpenWindow()) return 1;
  program.OpenDatabase();
  ui::Screens& s = *program.screens;
  auto grab = [&](const std::string& name) { pantrela::testing::GrabScreen(prefix, name); };
  // Builds a step that pushes one key, with optional modifiers and the text that the key types.
  auto key = [](SDL_Keycode k, Uint16 mod = KMOD_NONE, const char* t = nullptr) {
    return [=] { PushKey(k, mod, t); };
  };
  // Queues n Down steps. With Shift each one extends the selection instead of moving it.
  auto down = [&](std::deque<std::function<void()>>& st, int n, Uint16 mod) {
    for (int i = 0; i < n; ++i) st.push_back(key(SDLK_DOWN, mod));
  };
  // Lines: 2-3 the title, 4 the yield, 6-15 the ingredients, 17-20 the
  // directions; the last line stays selected, unmarked.
  std::deque<std::function<void()>> steps;
  down(steps, 2, KMOD_NONE);
  down(steps, 1, KMOD_LSHIFT);
  steps.push_back(key(SDLK_t, KMOD_NONE, "t"));
  down(steps, 1, KMOD_NONE);
  steps.push_back(key(SDLK_y, KMOD_NONE, "y"));
  down(steps, 2, KMOD_NONE);
  down(steps, 9, KMOD_LSHIFT);
  steps.push_back(key(SDLK_i, KMOD_NONE, "i"));
  down(steps, 2, KMOD_NONE);
  down(steps, 3, KMOD_LSHIFT);
  steps.push_back(key(SDLK_d, KMOD_NONE, "d"));
  // Two more Downs move the selection off the directions before the grab.
  down(steps, 2, KMOD_NONE);
  steps.push_back([&] { grab("manual"); });
  steps.push_back(key(SDLK_f, KMOD_NONE, "f"));
  steps.push_back(key(SDLK_ESCAPE));
  // One step runs per idle call, and the quit flag is set once the queue is empty.
  s.gui.idleHook = [&] {
    if (!RunNextStep(steps)) ctx.quit = 1;
  };
  ui::ManualImportScreen screen(s);
  CollectionImportTarget target(program.collection);
  // Runs the screen over the text file, saving the recipes through the collection target, and
  // returns how many were saved.
  const int saved = ManualImportTextFile(ctx, target, screen, text);
  std::printf("%d recipes saved\n", saved);
  program.Close();
  return 0;
}
