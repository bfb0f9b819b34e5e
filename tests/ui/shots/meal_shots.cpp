// Shows the meal calendar over a fresh data folder with a few recipes and
// meals and notes on several days: the calendar, a drag in progress, the
// event form, its date picker and its meal-time list, grabbing the screen at
// each (run it under Xvfb).
// Usage: meal_shots DATA_FOLDER OUTPUT_PREFIX
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include "calendar/events.h"
#include "foundation/file.h"
#include "ui/collection_gen.h"
#include "ui/meal_screen.h"
#include "ui/screens.h"
#include "widgets/harness.h"

using namespace pantrela;
using namespace pantrela::widgets::testing;
using pantrela::testing::GenRecord;

// Returns 2 without both arguments and 1 if a data file cannot be written or the window cannot
// open, otherwise 0.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: meal_shots DATA_FOLDER OUTPUT_PREFIX\n");
    return 2;
  }
  std::string data = argv[1];
  if (data.back() != '/') data += '/';
  const std::string prefix = argv[2];
  CreateFolders(data);
  const char* const titles[] = {"Beef Stew", "Apple Pie", "Minestrone", "Rye Bread", "Lemon Tart"};
  std::string recipes = GenRecord(0, 1001, 2, {{1, "Dinners"}});
  // Recipe records get ids 100 to 104 in title order, below the Dinners chapter record with id 0.
  for (int i = 0; i < 5; ++i) recipes += GenRecord(100 + i, 1001, 0, {{1, titles[i]}});
  // The recipe and event files are written straight into the folder before the program opens it,
  // so the database loads them at start.
  if (!WriteFileAtomic(data + "Recipe860.dat", recipes)) return 1;
  const Ymd today = Today();
  std::string events;
  // Dates each event relative to today. Only meal events point at a recipe, as 100 plus its index,
  // which matches the generated record ids. Notes get 0.
  auto add = [&](int id, int days, int time, int kind, int recipe, const std::string& title, int flags = 0) {
    EventRecord e;
    e.id = id;
    e.setDate(AddDays(today, days));
    e.mealTime = time;
    e.kind = kind;
    e.flags = flags;
    e.recipeId = kind == kEventMeal ? 100 + recipe : 0;
    e.title = title;
    events += e.Bytes();
  };
  // Today holds two meals and a note, and the Apple Pie meal is flagged as marked. Tomorrow holds
  // two meals at the same time, day 3 holds a note and a meal, and yesterday holds one meal.
  add(1, 0, 18, kEventMeal, 0, "Beef Stew");
  add(2, 0, 32, kEventMeal, 1, "Apple Pie", kEventMarked);
  add(3, 0, 32, kEventNote, 0, "Whipped cream from the market");
  add(4, 1, 12, kEventMeal, 2, "Minestrone");
  add(5, 1, 12, kEventMeal, 3, "Rye Bread");
  add(6, 3, 6, kEventNote, 0, "Guests arrive for the weekend");
  add(7, 3, 18, kEventMeal, 4, "Lemon Tart");
  add(8, -1, 18, kEventMeal, 2, "Minestrone");
  if (!WriteFileAtomic(data + "Event860.dat", events)) return 1;

  AppContext ctx;
  ctx.SetFolders(data, data);
  ctx.settings.window_x = 0;
  ctx.settings.window_y = 0;
  ctx.settings.window_wide = 1200;
  ctx.settings.window_high = 850;
  ctx.settings.screen_font = "Arial";
  ui::Program program(ctx);
  if (!program.OpenWindow()) return 1;
  program.OpenDatabase();
  ui::Screens& s = *program.screens;
  auto grab = [&](const std::string& name) {
    SDL_Delay(400);
    std::string cmd = "import -window root " + prefix + name + ".png";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "grab failed: %s\n", cmd.c_str());
  };
  // Returns 0 for a control that is not in the table, so the click lands at the window edge
  // instead of failing.
  auto centre = [&](int id, bool y) {
    const widgets::Control* c = s.gui.ById(id);
    return c ? (y ? (c->y1 + c->y2) / 2 : (c->x1 + c->x2) / 2) : 0;
  };
  // The vertical middle of a calendar row.
  auto rowY = [&](int row) {
    ui::MealScreen& m = *s.mealScreen;
    return m.RowTop(row) + m.RowHeight(row) / 2;
  };
  // Clicks only the first control with the caption, and nothing if no control has it.
  auto clickCaption = [&](const char* caption) {
    for (const widgets::Control& c : s.gui.table)
      if (c.caption == caption) {
        PushClick((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
        return;
      }
  };
  int from = 0, to = 0;
  std::deque<std::function<void()>> steps = {
      [&] { PushClick(centre(kScreenMeals, false), centre(kScreenMeals, true)); },
      [&] { grab("calendar"); },
      [&] {
        MealPlanner& p = s.Meals();
        // The drag starts on the row just below tomorrow's day row and ends on the following day's
        // row.
        from = p.DayRowOf(AddDays(today, 1)) + 1;
        to = p.DayRowOf(AddDays(today, 2));
        const int x = s.mealScreen->TitleX();
        // The button is pressed and the pointer moves in two stages without a release, so the next
        // grab shows the drag in progress.
        PushMove(x, rowY(from));
        PushButton(true, x, rowY(from));
        PushMove(x + 10, rowY(from) + 25);
        PushMove(x + 20, rowY(to));
      },
      [&] { grab("drag"); },
      [&] { PushButton(false, s.mealScreen->TitleX() + 20, rowY(to)); },
      [&] { grab("dropped"); },
      [&] { PushClick(centre(ui::kIdMealAddNote, false), centre(ui::kIdMealAddNote, true)); },
      [&] { PushText("Pick up the turkey"); },
      [&] { grab("form"); },
      [&] {
        // Clicks every control with this id at its centre, unlike clickCaption, which stops at the
        // first match.
        for (const widgets::Control& c : s.gui.table)
          if (c.id == 7001) PushClick((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
      },
      [&] { grab("picker"); },
      [&] { clickCaption("Cancel"); },
      [&] {
        for (const widgets::Control& c : s.gui.table)
          if (c.id == 7002) PushClick((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
      },
      [&] { grab("times"); },
      [&] { PushKey(SDLK_ESCAPE); },
      [&] { clickCaption("Cancel"); },
      [&] { PushClick(centre(ui::kIdMealChangeDate, false), centre(ui::kIdMealChangeDate, true)); },
      [&] { grab("change_date"); },
      [&] { PushKey(SDLK_ESCAPE); },
  };
  // This hook sets no quit flag when the steps run out. program.Run keeps driving the screens
  // until the program itself ends.
  s.gui.idleHook = [&] { RunNextStep(steps); };
  program.Run();
  program.Close();
  return 0;
}
