// Shows the duplicate recipe comparison screen over two copies of a recipe
// (the smaller one marked) and grabs the screen with "import -window root"
// (run it under Xvfb).
// Usage: compare_shots DATA_FOLDER OUTPUT_PREFIX
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include "database/duplicates.h"
#include "foundation/file.h"
#include "ui/compare_screen.h"
#include "ui/screens.h"
#include "widgets/harness.h"

using namespace pantrela;
using namespace pantrela::widgets::testing;

// Returns 2 without both arguments and 1 if the window cannot open. Otherwise it returns 0
// whatever the duplicate search's outcome.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: compare_shots DATA_FOLDER OUTPUT_PREFIX\n");
    return 2;
  }
  std::string data = argv[1];
  // Gives the folder a trailing slash before it is created and passed as both folders.
  if (data.back() != '/') data += '/';
  const std::string prefix = argv[2];
  CreateFolders(data);
  AppContext ctx;
  ctx.SetFolders(data, data);
  // The window is pinned to the root's top-left corner with a fixed size and font, so the
  // whole-root grab has the same layout on every run.
  ctx.settings.window_x = 0;
  ctx.settings.window_y = 0;
  ctx.settings.window_wide = 1400;
  ctx.settings.window_high = 900;
  ctx.settings.screen_font = "Arial";
  ui::Program program(ctx);
  if (!program.OpenWindow()) return 1;
  program.OpenDatabase();
  Collection& db = program.collection;
  // Two chapters let the two copies of the recipe sit in different chapters.
  const int64_t soups = db.CreateChapter("Soups"), dinners = db.CreateChapter("Weeknight Dinners");
  auto add = [&](const char* title, int64_t chapter, const std::string& ingr, const std::string& dirs) {
    // Clears the current record first so that no field from the previous recipe carries over. The
    // helper then fills it in, gives it a fresh id from ctx.ids and appends it.
    db.ClearCurrent();
    CurrentRecord& r = db.current();
    r.title = title;
    r.ingredients = ingr;
    r.directions = dirs;
    r.setChapterKey(chapter);
    r.setRecordId(ctx.ids.Make());
    db.AppendCurrent();
  };
  add("Hearty Beef Stew", soups,
      "2 pounds beef chuck, cut in cubes\r3 tablespoons flour\r2 tablespoons olive oil\r1 large onion, chopped\r"
      "3 cloves garlic, minced\r4 cups beef stock\r3 carrots, sliced\r4 potatoes, cubed\r2 bay leaves\r1 teaspoon thyme",
      "Toss the beef with the flour and brown it in the oil in batches.\r\rAdd the onion and garlic and cook until "
      "soft, then pour in the stock, scraping up the browned bits.\r\rAdd the carrots, potatoes, bay leaves and "
      "thyme, cover and simmer for two hours, until the beef is tender.");
  // The directions match the first copy word for word. Only the title, chapter and abbreviated
  // ingredient units differ, which makes this record the shorter one.
  add("Beef Stew (from Mom's cards)", dinners,
      "2 lb beef chuck, cut in cubes\r3 Tbsp. flour\r2 Tbsp. olive oil\r1 onion, chopped\r3 garlic cloves, minced\r"
      "4 c. beef stock\r3 carrots, sliced\r4 potatoes, cubed\r2 bay leaves\r1 tsp thyme",
      "Toss the beef with the flour and brown it in the oil in batches.\r\rAdd the onion and garlic and cook until "
      "soft, then pour in the stock, scraping up the browned bits.\r\rAdd the carrots, potatoes, bay leaves and "
      "thyme, cover and simmer for two hours, until the beef is tender.");
  // The index is sorted, saved and reloaded before the duplicate search reads it.
  db.SortAndSaveIndex();
  db.LoadMasterIndex();
  ui::Screens& s = *program.screens;
  auto grab = [&](const std::string& name) {
    // The pause gives the window time to draw before the grab.
    SDL_Delay(400);
    std::string cmd = "import -window root " + prefix + name + ".png";
    // A failed grab is only reported, and the remaining steps still run.
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "grab failed: %s\n", cmd.c_str());
  };
  std::deque<std::function<void()>> steps;
  steps.push_back([&] { grab("compare"); });
  steps.push_back([] { PushKey(SDLK_ESCAPE); });
  // Each idle call runs one queued step. Once none is left, the quit flag ends the screen's loop.
  s.gui.idleHook = [&] {
    if (!RunNextStep(steps)) ctx.quit = 1;
  };
  ui::CompareScreen screen(s);
  // The search hands the pairs it finds to the compare screen's Run, and its outcome is printed as
  // a number.
  const DuplicateOutcome outcome =
      LocateDuplicateRecipes(db, [&](std::vector<DuplicatePair>& pairs) { return screen.Run(pairs); });
  std::printf("outcome %d\n", int(outcome));
  program.Close();
  return 0;
}
