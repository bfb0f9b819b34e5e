// bench-deps: pantrela_ui
// The meal calendar screen over 20,000 events spread over 400 days around
// today, in an offscreen window: opening it (file read, the 200-day list,
// layout and paint), and a drag of one of 50 marked meals onto another day
// through press, move and release, the sort and save of the whole file and
// the repaint included. Baselines: a repaint of the open screen, and the
// synced write of a file of the meal file's size (the floor of every save).
#include <benchmark/benchmark.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>

#include "calendar/events.h"
#include "foundation/file.h"
#include "ui/meal_screen.h"
#include "ui/screens.h"

namespace {

using namespace pantrela;

constexpr int kEvents = 20000;
constexpr int kMarked = 50;

const char* const kTitles[] = {"Beef Stew", "Apple Pie", "Minestrone", "Bagels", "Lemon Tart", "Rye Bread",
                               "Chicken Curry", "Fruit Salad"};

const std::string& DataFolder() {
  static std::string folder = [] {
    std::string f = "/tmp/pantrela_bench_meals_" + std::to_string(::getpid()) + "/";
    CreateFolders(f);
    const Ymd today = Today();
    std::string file;
    for (int i = 0; i < kEvents; ++i) {
      EventRecord e;
      e.id = 1000 + i;
      e.setDate(AddDays(today, i % 400 - 200));
      e.mealTime = kMealTimes[size_t(i % (kMealTimeCount - 1))].code;  // never the last
      e.kind = i % 5 ? kEventMeal : kEventNote;
      e.recipeId = e.kind == kEventMeal ? 5000 + i % 300 : 0;
      e.title = std::string(kTitles[i % 8]) + " " + std::to_string(i);
      file += e.Bytes();
    }
    // The 50 marked meals of the drag: all on tomorrow at the last meal
    // time, so that they end their day.
    for (int i = 0; i < kMarked; ++i) {
      EventRecord e;
      e.id = 900000 + i;
      e.setDate(AddDays(today, 1));
      e.mealTime = MealTimeCode(kMealTimeCount - 1);
      e.kind = kEventMeal;
      e.flags = kEventMarked;
      e.recipeId = 7000 + i;
      e.title = "Marked meal " + std::to_string(i);
      file += e.Bytes();
    }
    if (!WriteFileAtomic(f + "Event860.dat", file)) std::abort();
    return f;
  }();
  return folder;
}

struct Screen {
  AppContext ctx;
  std::unique_ptr<ui::Program> program;
  std::unique_ptr<ui::MealScreen> meals;
  Screen() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ctx.SetFolders(DataFolder(), DataFolder());
    ctx.settings.window_wide = 1280;
    ctx.settings.window_high = 900;
    ctx.settings.screen_font = "Arial";
    program = std::make_unique<ui::Program>(ctx);
    if (!program->OpenWindow()) std::abort();
    ctx.screen = kScreenMeals;
    meals = std::make_unique<ui::MealScreen>(*program->screens);
  }
  ~Screen() { program->Close(); }
};

Screen& Shared() {
  static Screen s;
  return s;
}

void BM_OpenMealCalendar(benchmark::State& state) {
  Screen& s = Shared();
  for (auto _ : state) {
    s.meals->Open();
    s.meals->Layout();
    s.meals->Paint();
  }
  state.counters["rows"] = double(s.meals->planner().rows.size());
}
BENCHMARK(BM_OpenMealCalendar)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RepaintMealCalendar(benchmark::State& state) {
  Screen& s = Shared();
  s.meals->Open();
  s.meals->Layout();
  for (auto _ : state) s.meals->Paint();
}
BENCHMARK(BM_RepaintMealCalendar)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Each pass drags the last marked meal onto the day row under it (the next
// day); the other 49 marked meals go with it. Past 150 days on they are put
// back on tomorrow outside the timing.
void BM_DragFiftyMarkedMeals(benchmark::State& state) {
  Screen& s = Shared();
  ui::MealScreen& m = *s.meals;
  MealPlanner& p = m.planner();
  widgets::Gui& g = s.program->screens->gui;
  m.Open();
  m.Layout();
  const Ymd today = Today();
  auto lastMarked = [&] {
    int from = -1;
    for (int r = 0; r < int(p.rows.size()); ++r)
      if (p.IsEventRow(r) && p.EventAt(r).marked()) from = r;
    return from;
  };
  int moved = 0;
  for (auto _ : state) {
    const int from = lastMarked();
    if (from < 0 || p.IsEventRow(from + 1)) std::abort();
    const Ymd to = p.rows[size_t(from) + 1].date;
    platform::InputState& in = g.Input();
    // The target row at the bottom of the list, the dragged one above it.
    p.showRequest = from + 1;
    m.Layout();
    in = platform::InputState{};
    in.mouseX = m.TitleX();
    in.mouseY = m.RowTop(from) + m.RowHeight(from) / 2;
    in.pressed = true;
    in.heldButton = 1;
    g.overId = ui::kIdMealList;
    m.Dispatch(0);
    in = platform::InputState{};
    in.heldButton = 1;
    in.mouseX = m.TitleX() + 30;
    in.mouseY = m.RowTop(from + 1) + m.RowHeight(from + 1) / 2;
    in.moved = true;
    m.Dispatch(0);
    in.moved = false;
    in.released = true;
    m.Dispatch(ui::kIdMealList);
    moved = 0;
    for (const MealRow& r : p.rows)
      if (!r.dayRow && r.date == to && p.calendar().Marked(r.event)) ++moved;
    if (DayNumber(to) - DayNumber(today) > 150) {
      state.PauseTiming();
      p.DropMarkedEvents(lastMarked(), p.DayRowOf(AddDays(today, 1)), false);
      m.Layout();
      state.ResumeTiming();
    }
  }
  state.counters["moved"] = moved;
  state.counters["lastDropMs"] = m.lastDropMs;
}
BENCHMARK(BM_DragFiftyMarkedMeals)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The floor under the drag: the synced write of a file as large as the
// meal file, through the same temporary name and rename, in the same folder.
void BM_SyncedWriteOfTheMealFileSize(benchmark::State& state) {
  const std::string bytes(size_t(kEvents + kMarked) * kEventSize, 'x');
  const std::string path = DataFolder() + "floor.dat";
  for (auto _ : state)
    if (!WriteFileAtomic(path, bytes)) std::abort();
  DeleteFile(path);
}
BENCHMARK(BM_SyncedWriteOfTheMealFileSize)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
