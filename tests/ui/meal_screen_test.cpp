// The meal calendar screen driven headless: meals added from the ticked
// recipes and from the recipe view, the 60-day shift at the end of the
// window, drags that move and copy, the marking rules, opening a meal's
// recipe and the chapter of planned recipes across a restart.
#include <unistd.h>

#include "calendar/calendar_fixture.h"
#include "calendar/events.h"
#include "calendar/meal_export.h"
#include "foundation/file.h"
#include "support/file_faults.h"
#include "ui/meal_screen.h"
#include "ui/recipe_view.h"
#include "ui_harness.h"

namespace pantrela::ui::testing {
namespace {

// One "Event860.dat" record on a date.
std::string Ev(int64_t id, const Ymd& d, int time, int kind, int64_t recipe, const std::string& title, int flags = 0) {
  return pantrela::testing::Ev(id, d.year, d.month, d.day, time, kind, flags, recipe, title);
}

class MealScreenTest : public UiTest {
 protected:
  MealScreen& Meals() { return *program->screens->mealScreen; }
  MealPlanner& Planner() { return program->screens->Meals(); }
  void ClickTab(int screen) { PushClick(CX(screen), CY(screen)); }
  int RowY(int row) { return Meals().RowTop(row) + Meals().RowHeight(row) / 2; }
  // The events as the file holds them.
  std::vector<EventRecord> Stored() {
    MealCalendar cal(ctx);
    cal.LoadEvents();
    std::vector<EventRecord> out;
    for (size_t i = 0; i < cal.count(); ++i) out.push_back(cal.Event(i));
    return out;
  }
  // A press on `from`, a move in steps to `to` and a release there.
  void PushDrag(int x, int fromY, int toY, int button) {
    PushMove(x, fromY);
    PushButton(true, x, fromY, button);
    for (int i = 1; i <= 4; ++i) PushMove(x, fromY + (toY - fromY) * i / 4);
    PushButton(false, x, toY, button);
  }
  // Drags the meal of today onto the day row three days on with `button`
  // and leaves the screen; the stored meals' dates in days from today. A
  // note two days on stays; a copy has a new event id.
  std::vector<int> DragMeal(int button) {
    WriteSmallCollection();
    WriteBytes(ctx.files.meal, Ev(501, today, 18, kEventMeal, 0, "Rye") + Ev(502, AddDays(today, 2), 0, 0, 0, "Shop"));
    Open();
    bool dragShown = false;
    steps.push_back([&] { ClickTab(kScreenMeals); });
    steps.push_back([&] {
      const int from = Planner().todayRow + 1, to = Planner().DayRowOf(AddDays(today, 3));
      SDL_SetModState(KMOD_NONE);
      PushMove(Meals().TitleX(), RowY(from));
      PushButton(true, Meals().TitleX(), RowY(from), button);
      PushMove(Meals().TitleX(), RowY(from) + 30);
      PushMove(Meals().TitleX(), RowY(to));
    });
    steps.push_back([&] {
      dragShown = Meals().dragging();
      PushButton(false, Meals().TitleX(), RowY(Planner().DayRowOf(AddDays(today, 3))), button);
    });
    steps.push_back([&] { ClickTab(kScreenRecipes); });  // leaving saves
    Run();
    EXPECT_TRUE(dragShown);
    std::vector<int> days;
    std::vector<int64_t> ids;
    for (const EventRecord& e : Stored()) {
      if (e.kind != kEventMeal) {
        EXPECT_EQ(e.date(), AddDays(today, 2));
        continue;
      }
      days.push_back(DayNumber(e.date()) - DayNumber(today));
      ids.push_back(e.id);
    }
    EXPECT_EQ(ids.at(0), 501);
    if (ids.size() == 2) {
      EXPECT_NE(ids[1], 501);
    }
    return days;
  }
  // Drags the first event of today onto tomorrow's day row.
  void DragToTomorrow() {
    SDL_SetModState(KMOD_NONE);
    PushDrag(Meals().TitleX(), RowY(Planner().todayRow + 1), RowY(Planner().DayRowOf(AddDays(today, 1))),
             SDL_BUTTON_LEFT);
  }
  // The record ID of the recipe with this title in the recipe list.
  int64_t RecipeId(const std::string& title) {
    for (uint32_t e : Db().recipeList().entries)
      if (Db().Entry(e).title() == title) return Db().Entry(e).recordId();
    return 0;
  }
  Ymd today = Today();
};

TEST_F(MealScreenTest, ThreeTickedRecipesBecomeThreeMealsTodayInTitleOrder) {
  WriteSmallCollection();
  ctx.settings.meal_time = 18;  // Dinner
  Open();
  // All Recipes: Angel Cake, Bagels, Minestrone, Rye; Bagels chosen, Rye
  // and Minestrone ticked, then "Recipes>", the first entry and OK.
  std::vector<std::string> rowsAfter;
  int selectedTitleRow = -1;
  steps.push_back([&] { ClickRow(false, 1); });
  steps.push_back([&] { ClickRow(false, 3, true); });
  steps.push_back([&] { ClickRow(false, 2, true); });
  steps.push_back([&] { PushClick(CX(kIdRecipesMenu), CY(kIdRecipesMenu)); });
  steps.push_back([&] { PushKey(SDLK_DOWN); PushKey(SDLK_RETURN); });  // "Add selected recipes to meal calendar"
  steps.push_back([&] { PushKey(SDLK_RETURN); });  // OK
  steps.push_back([&] { ClickTab(kScreenMeals); });
  steps.push_back([&] {
    MealPlanner& p = Planner();
    for (int r = p.todayRow + 1; p.IsEventRow(r); ++r) rowsAfter.push_back(p.EventAt(r).title);
    selectedTitleRow = p.selected - p.todayRow;
  });
  Run();
  const std::vector<EventRecord> ev = Stored();
  ASSERT_EQ(ev.size(), 3u);
  for (const EventRecord& e : ev) {
    EXPECT_EQ(e.date(), today);
    EXPECT_EQ(e.mealTime, 18);
    EXPECT_EQ(e.kind, kEventMeal);
    EXPECT_EQ(e.recipeId, RecipeId(e.title));
  }
  EXPECT_EQ(rowsAfter, (std::vector<std::string>{"Bagels", "Minestrone", "Rye"}));
  EXPECT_GE(selectedTitleRow, 1);
}

TEST_F(MealScreenTest, DownOnTheLastRowShiftsTheWindowSixtyDays) {
  WriteSmallCollection();
  Open();
  Ymd startBefore, startAfter, selectedDate, lastDate;
  bool selectedIsDay = false;
  steps.push_back([&] { ClickTab(kScreenMeals); });
  steps.push_back([&] { PushKey(SDLK_END); });
  steps.push_back([&] {
    startBefore = Planner().start;
    lastDate = Planner().rows.back().date;
    PushKey(SDLK_DOWN);
  });
  steps.push_back([&] {
    MealPlanner& p = Planner();
    startAfter = p.start;
    selectedDate = p.rows[size_t(p.selected)].date;
    selectedIsDay = !p.IsEventRow(p.selected);
  });
  Run();
  EXPECT_EQ(startBefore, AddDays(today, -14));
  EXPECT_EQ(startAfter, AddDays(startBefore, 60));
  EXPECT_EQ(selectedDate, AddDays(lastDate, 1));
  EXPECT_TRUE(selectedIsDay);
}

// A left drag moves the meal, a right drag leaves it and adds a copy with a
// new event id; a note two days on is not touched by either. Returns the
// stored meals' dates in days from today.
TEST_F(MealScreenTest, ALeftDragMovesTheMeal) { EXPECT_EQ(DragMeal(SDL_BUTTON_LEFT), (std::vector<int>{3})); }

TEST_F(MealScreenTest, ARightDragCopiesTheMealWithANewId) {
  EXPECT_EQ(DragMeal(SDL_BUTTON_RIGHT), (std::vector<int>{0, 3}));
}

// A drag that starts on one of several marked meals carries them all.
TEST_F(MealScreenTest, ADragOfAMarkedMealCarriesEveryMarkedMeal) {
  WriteSmallCollection();
  WriteBytes(ctx.files.meal, Ev(601, today, 6, kEventMeal, 0, "Bagels", 1) + Ev(602, today, 18, kEventMeal, 0, "Rye", 1) +
                                 Ev(603, today, 32, kEventMeal, 0, "Angel Cake"));
  Open();
  steps.push_back([&] { ClickTab(kScreenMeals); });
  steps.push_back([&] {
    MealPlanner& p = Planner();
    PushDrag(Meals().TitleX(), RowY(p.todayRow + 2), RowY(p.DayRowOf(AddDays(today, 1))), SDL_BUTTON_LEFT);
  });
  steps.push_back([&] { ClickTab(kScreenRecipes); });
  Run();
  std::vector<std::pair<std::string, int>> got;
  for (const EventRecord& e : Stored()) got.emplace_back(e.title, DayNumber(e.date()) - DayNumber(today));
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"Angel Cake", 0}, {"Bagels", 1}, {"Rye", 1}}));
}

// Ctrl+A marks every event, again clears them; the tick box follows; a
// drag down the tick boxes marks each row passed; space toggles one; a
// plain click keeps only the clicked one.
TEST_F(MealScreenTest, MarkingRules) {
  WriteSmallCollection();
  WriteBytes(ctx.files.meal, Ev(701, today, 6, kEventMeal, 0, "Bagels") + Ev(702, today, 18, kEventMeal, 0, "Rye") +
                                 Ev(703, today, 32, kEventNote, 0, "Fruit") +
                                 Ev(704, AddDays(today, 90), 0, kEventNote, 0, "Far away"));
  Open();
  std::vector<std::vector<bool>> marks;
  std::vector<int> box;
  auto record = [&] {
    MealCalendar& cal = Planner().calendar();
    std::vector<bool> m;
    for (size_t i = 0; i < cal.count(); ++i) m.push_back(cal.Marked(i));
    marks.push_back(m);
    box.push_back(CheckAllValue(kIdMealAll));
  };
  steps.push_back([&] { ClickTab(kScreenMeals); });
  steps.push_back([&] { PushKey(SDLK_a, KMOD_LCTRL); });
  steps.push_back([&] { record(); PushKey(SDLK_a, KMOD_LCTRL); });
  steps.push_back([&] {
    record();
    const int t = Planner().todayRow;
    SDL_SetModState(KMOD_NONE);
    PushDrag(Meals().TickX(), RowY(t + 1), RowY(t + 3), SDL_BUTTON_LEFT);
  });
  steps.push_back([&] {
    record();
    PushClick(Meals().TitleX(), RowY(Planner().todayRow + 2));
  });
  steps.push_back([&] { record(); PushKey(SDLK_SPACE, KMOD_NONE, " "); });
  steps.push_back([&] { record(); PushClick(CX(kIdMealAll), CY(kIdMealAll)); });
  steps.push_back([&] { record(); });
  Run();
  using V = std::vector<bool>;
  ASSERT_EQ(marks.size(), 6u);
  EXPECT_EQ(marks[0], (V{true, true, true, true}));
  EXPECT_EQ(marks[1], (V{false, false, false, false}));
  EXPECT_EQ(marks[2], (V{true, true, true, false}));
  EXPECT_EQ(marks[3], (V{false, true, false, false}));
  EXPECT_EQ(marks[4], (V{false, false, false, false}));
  EXPECT_EQ(marks[5], (V{true, true, true, true}));
  EXPECT_EQ(box, (std::vector<int>{1, 0, 0, 0, 0, 1}));
}

// Enter on a meal opens its recipe in the view through "Recipes Selected
// For Meals"; the chapter lists exactly the planned recipes, and still does
// after a restart; "New Meal" on the view plans the recipe on show.
TEST_F(MealScreenTest, PlannedRecipesHaveTheirChapterAcrossARestart) {
  WriteSmallCollection();
  Open();
  const int64_t rye = RecipeId("Rye"), cake = RecipeId("Angel Cake");
  WriteBytes(ctx.files.meal, Ev(801, today, 18, kEventMeal, rye, "Rye") + Ev(802, today, 32, kEventNote, 0, "Fruit"));
  std::string shownTitle;
  int screenAfterEnter = 0;
  steps.push_back([&] { ClickTab(kScreenMeals); });
  steps.push_back([&] {
    SDL_SetModState(KMOD_NONE);
    PushClick(Meals().TitleX(), RowY(Planner().todayRow + 1));
  });
  steps.push_back([&] { PushKey(SDLK_RETURN); });
  steps.push_back([&] {
    screenAfterEnter = ctx.screen;
    shownTitle = Db().current().title;
    ClickTab(kScreenRecipes);
  });
  // Angel Cake through the index screen's "New Meal".
  steps.push_back([&] { Db().ChooseChapter(kChapterAll); Db().BuildRecipeList(); ClickTab(kScreenRecipes); });
  steps.push_back([&] { ClickRow(false, 0); });
  steps.push_back([&] {  // the view of Angel Cake, unless the click opened it
    if (ctx.screen != kScreenRecipe) PushKey(SDLK_RETURN);
  });
  steps.push_back([&] { PushClick(CX(kIdViewNewMeal), CY(kIdViewNewMeal)); });
  steps.push_back([&] { PushKey(SDLK_RETURN); });  // the event form's OK
  Run();
  EXPECT_EQ(screenAfterEnter, kScreenRecipe);
  EXPECT_EQ(shownTitle, "Rye");
  bool cakePlanned = false;
  for (const EventRecord& e : Stored()) cakePlanned |= e.recipeId == cake && e.title == "Angel Cake";
  EXPECT_TRUE(cakePlanned);

  program->Close();
  program.reset();
  steps.clear();
  Open();
  Db().ChooseChapter(kChapterMeals);
  Db().BuildRecipeList();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Angel Cake", "Rye"}));
}

// The event form: an empty title is refused with the message and the form
// stays; the meal-time list sets the time; the date picker's next-month
// button and a day set the date.
TEST_F(MealScreenTest, TheEventFormRefusesAnEmptyTitleAndTakesAPickedDate) {
  WriteSmallCollection();
  Open();
  std::vector<std::string> captions;
  steps.push_back([&] { ClickTab(kScreenMeals); });
  steps.push_back([&] { PushClick(CX(kIdMealAddNote), CY(kIdMealAddNote)); });
  steps.push_back([&] { PushKey(SDLK_RETURN); });  // empty: the message
  steps.push_back([&] {
    for (const auto& c : Gui().table)
      if (c.kind == widgets::kKindText && !c.caption.empty()) captions.push_back(c.caption);
    PushKey(SDLK_RETURN);  // its OK
  });
  steps.push_back([&] { PushText("Buy bread"); });
  steps.push_back([&] { PushClick(CX(7002), CY(7002)); });  // the meal-time button
  for (int i = 0; i < 4; ++i) steps.push_back([&] { PushKey(SDLK_DOWN); });
  steps.push_back([&] { PushKey(SDLK_RETURN); });  // Dinner, the fourth
  steps.push_back([&] { PushClick(CX(7001), CY(7001)); });  // the date button
  steps.push_back([&] { PushClick(CX(7004), CY(7004)); });  // next month
  steps.push_back([&] { PushClick(CX(7100 + 15), CY(7100 + 15)); });
  steps.push_back([&] { PushKey(SDLK_RETURN); });
  Run();
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Please enter a title for this meal"), captions.end());
  const std::vector<EventRecord> ev = Stored();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].title, "Buy bread");
  EXPECT_EQ(ev[0].kind, kEventNote);
  EXPECT_EQ(ev[0].mealTime, 18);
  const int m = today.year * 12 + today.month;  // the month after today's
  EXPECT_EQ(ev[0].date(), (Ymd{m / 12, m % 12 + 1, 15}));
}


// A drop whose save fails (a full disk) says so and leaves the file as it
// was.
TEST_F(MealScreenTest, ADropOnAFullDiskSaysSoAndKeepsTheFile) {
  WriteSmallCollection();
  const std::string events = Ev(901, today, 18, kEventMeal, 0, "Rye") + Ev(902, today, 32, kEventNote, 0, "Fruit");
  WriteBytes(ctx.files.meal, events);
  Open();
  bool told = false;
  std::unique_ptr<pantrela::testing::FileFault> full;
  steps.push_back([&] { ClickTab(kScreenMeals); });
  steps.push_back([&] {
    full = std::make_unique<pantrela::testing::FileFault>(pantrela::testing::FileFault::kWrite, 1, ENOSPC, true,
                                                          "Event860");
    DragToTomorrow();
  });
  steps.push_back([&] {
    told = Shows("Unable to write Event860.dat:");
    full.reset();
    PushKey(SDLK_RETURN);
  });
  steps.push_back([&] { ClickTab(kScreenRecipes); });
  Run();
  EXPECT_TRUE(told);
  EXPECT_EQ(ReadBytes(ctx.files.meal), events);
}

// A meal file that is a link to a file outside the data folder is replaced
// by a file of the folder; the outside file stays as it was.
TEST_F(MealScreenTest, ADropOverALinkLeavesTheLinkedFileAlone) {
  WriteSmallCollection();
  const std::string events = Ev(901, today, 18, kEventMeal, 0, "Rye") + Ev(902, today, 32, kEventNote, 0, "Fruit");
  const std::string outside = dir.path() + "outside/";
  CreateFolders(outside);
  WriteBytes(outside + "Event860.dat", events);
  ASSERT_EQ(::symlink((outside + "Event860.dat").c_str(), ctx.files.meal.c_str()), 0);
  Open();
  steps.push_back([&] { ClickTab(kScreenMeals); });
  steps.push_back([&] { DragToTomorrow(); });
  steps.push_back([&] { ClickTab(kScreenRecipes); });
  Run();
  EXPECT_EQ(ReadBytes(outside + "Event860.dat"), events);
  const std::vector<EventRecord> ev = Stored();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[1].date(), AddDays(today, 1));
  EXPECT_EQ(ev[1].title, "Rye");
}

// "Export>" and "Print" refuse without a marked event; with one, "Export>"
// sends the meal list of the marked events to the clipboard.
TEST_F(MealScreenTest, ExportWantsMarksAndSendsTheMealListToTheClipboard) {
  WriteSmallCollection();
  WriteBytes(ctx.files.meal, Ev(951, today, 18, kEventMeal, 0, "Rye") + Ev(952, today, 32, kEventNote, 0, "Fruit"));
  Open();
  SDL_SetClipboardText("before");
  std::vector<bool> refused;
  bool sawMenu = false;
  steps.push_back([&] { ClickTab(kScreenMeals); });
  for (int id : {kIdMealExport, kIdMealPrint}) {
    steps.push_back([&, id] { PushClick(CX(id), CY(id)); });
    steps.push_back([&] {
      refused.push_back(Shows(kNoMealsHaveBeenSelected));
      PushKey(SDLK_RETURN);
    });
  }
  steps.push_back([&] { PushClick(Meals().TickX(), RowY(Planner().todayRow + 1)); });  // Rye
  steps.push_back([&] { PushClick(CX(kIdMealExport), CY(kIdMealExport)); });
  steps.push_back([&] {
    sawMenu = ctx.popupUp && Gui().Find(widgets::kIdDropList) >= 0;
    PushKey(SDLK_DOWN);
  });
  steps.push_back([&] { PushKey(SDLK_DOWN); });
  steps.push_back([&] { PushKey(SDLK_RETURN); });  // to the Clipboard
  std::string clip;
  steps.push_back([&] { clip = ClipboardText(); });
  Run();
  EXPECT_EQ(refused, (std::vector<bool>{true, true}));
  EXPECT_TRUE(sawMenu);
  const std::string day = MealLongDate(today);
  EXPECT_EQ(clip.rfind("Pantrela Meal List\r\n", 0), 0u) << clip;
  EXPECT_NE(clip.find(day + "\r\n" + std::string(day.size(), '-') + "\r\nDinner - Rye\r\n"), std::string::npos)
      << clip;
  EXPECT_EQ(clip.find("Fruit"), std::string::npos) << clip;
}

// With "Recipes Selected For Meals" on show, meals deleted on the calendar
// leave its list when the Meals tab is left.
TEST_F(MealScreenTest, TheMealChapterFollowsMealsDeletedOnTheCalendar) {
  WriteSmallCollection();
  Open();
  const int64_t rye = RecipeId("Rye"), cake = RecipeId("Angel Cake");
  WriteBytes(ctx.files.meal, Ev(961, today, 18, kEventMeal, rye, "Rye") + Ev(962, today, 32, kEventMeal, cake, "Angel Cake"));
  Planner().calendar().LoadEvents();
  std::vector<std::string> before;
  steps.push_back([&] {
    Db().ChooseChapter(kChapterMeals);
    Db().BuildRecipeList();
    before = Titles();
    ClickTab(kScreenMeals);
  });
  steps.push_back([&] { PushClick(Meals().TitleX(), RowY(Planner().todayRow + 1)); });  // Rye only
  steps.push_back([&] { PushClick(CX(kIdMealDelete), CY(kIdMealDelete)); });
  steps.push_back([&] { PushKey(SDLK_RETURN); });
  steps.push_back([&] { ClickTab(kScreenRecipes); });
  Run();
  EXPECT_EQ(before, (std::vector<std::string>{"Angel Cake", "Rye"}));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Angel Cake"}));
}

}  // namespace
}  // namespace pantrela::ui::testing
