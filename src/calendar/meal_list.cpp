/*
 * Provides the meal calendar's date texts and the MealPlanner logic that keeps a list of rows for
 * a window of days in step with the calendar's events. BuildMealList rebuilds the rows vector from
 * the calendar after each change. Rows refer to events by their place in the event block, and
 * those places go stale once events are appended, sorted or deleted. Commands therefore save,
 * rebuild and then select by event id. Marks live in the calendar itself, while the selection, the
 * window start and the scroll requests are fields that the screen reads.
 */
#include "calendar/meal_list.h"

#include <algorithm>

#include "foundation/numtext.h"

namespace pantrela {

namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

}  // namespace

std::string MonthName(int month) { return month >= 1 && month <= 12 ? kMonthNames[month - 1] : ""; }
std::string MonthShortName(int month) {
  // kMonthShortNames separates the names with commas, so month m starts at offset (m - 1) * 4 and
  // takes three characters; December gives offset 44, "Dec".
  return month >= 1 && month <= 12 ? std::string(kMonthShortNames + (month - 1) * 4, 3) : "";
}

std::string FormDateText(const Ymd& d) {
  return WeekdayName(d.year, d.month, d.day) + ", " + MonthName(d.month) + " " + Plain(d.day) + ", " +
         Format(d.year, "0000");
}

std::string DayRowDateText(const Ymd& d) {
  return MonthShortName(d.month) + " " + Plain(d.day) + ", " + Format(d.year, "0000");
}

MealPlanner::MealPlanner(MealCalendar& calendar, Collection& collection, Dialogs& dialogs, MealForms& forms)
    : cal_(calendar), db_(collection), dialogs_(dialogs), forms_(forms) {}

// ----- the rows -----

void MealPlanner::BuildMealList() {
  cal_.EnsureLoaded();
  // Only the first build moves the window to today; later builds keep start, so a rebuild after a
  // change leaves the view where it was.
  const bool first = !built;
  const Ymd now = today();
  if (first) start = AddDays(now, -14);
  const int first_day = DayNumber(start);
  // The events of each day of the window, in block order.
  std::vector<std::vector<size_t>> days(kWindowDays);
  // Events are bucketed by their day offset from start. Invalid dates and days outside the window
  // are dropped, and each bucket keeps block order.
  for (size_t i = 0; i < cal_.count(); ++i) {
    const Ymd d = UnpackDate(cal_.PackedDate(i));
    if (!IsValidDate(d.year, d.month, d.day)) continue;
    const int k = DayNumber(d) - first_day;
    if (k >= 0 && k < kWindowDays) days[size_t(k)].push_back(i);
  }
  rows.clear();
  // One day row per window day plus at most one row per event.
  rows.reserve(size_t(kWindowDays) + cal_.count());
  todayRow = -1;
  for (int k = 0; k < kWindowDays; ++k) {
    const Ymd d = DateOfDayNumber(first_day + k);
    // todayRow stays -1 when today lies outside the window.
    if (d == now) todayRow = int(rows.size());
    rows.push_back({d, true, 0});
    for (size_t e : days[size_t(k)]) rows.push_back({d, false, e});
  }
  db_.ctx().Log("Build Meal List: " + Spaced(int64_t(rows.size())));
  db_.ctx().Log("Build Meal List - Total Events: " + Spaced(int64_t(cal_.count())));
  // Keeps the old selection within the new rows; the 200 day rows mean the list is never empty
  // here.
  selected = std::clamp(selected, 0, int(rows.size()) - 1);
  // On the first build today's row is selected, and the top request asks for yesterday's row to be
  // shown first, or row 0 when yesterday is outside the window.
  if (first && todayRow >= 0) {
    selected = todayRow;
    topRequest = std::max(0, DayRowOf(AddDays(now, -1)));
  }
  built = true;
}

void MealPlanner::ShowDate(const Ymd& date) {
  // A date before the window ends up 14 days after the new start. A date after the window ends up
  // at day 186, near the end of the 200 days. A date already inside leaves start alone, and the
  // list is rebuilt in every case.
  const int k = DayNumber(date) - DayNumber(start);
  if (k < 0) start = AddDays(date, -14);
  else if (k >= kWindowDays) start = AddDays(date, -186);
  BuildMealList();
}

void MealPlanner::GotoDate(const Ymd& date) {
  // Set before building so that the first-build rule does not send the window back to today.
  built = true;
  start = AddDays(date, -14);
  BuildMealList();
  // Falls back to row 0 when the day row is missing, and asks for the selected row to be shown at
  // the top.
  selected = std::max(0, DayRowOf(date));
  topRequest = selected;
}

int MealPlanner::DayRowOf(const Ymd& date) const {
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].dayRow && rows[r].date == date) return int(r);
  return -1;
}

int MealPlanner::RowOfEventId(int64_t id) const {
  for (size_t r = 0; r < rows.size(); ++r)
    if (!rows[r].dayRow && cal_.EventId(rows[r].event) == id) return int(r);
  return -1;
}

void MealPlanner::SelectEvent(int64_t id) {
  // The event is found by id first so the window can move to its date. An event with an invalid
  // date gets no row, and then the selection is left as it was.
  for (size_t i = 0; i < cal_.count(); ++i) {
    if (cal_.EventId(i) != id) continue;
    const Ymd d = UnpackDate(cal_.PackedDate(i));
    if (IsValidDate(d.year, d.month, d.day)) ShowDate(d);
    break;
  }
  const int row = RowOfEventId(id);
  if (row >= 0) {
    selected = row;
    showRequest = row;
  }
}

bool MealPlanner::ShowsMealTime(int row) const {
  if (!IsEventRow(row)) return false;
  // The first event under a day row always shows its meal time; below it, a repeat of the same
  // meal time on the same day is hidden.
  if (!IsEventRow(row - 1)) return true;
  const MealRow& above = rows[size_t(row - 1)];
  const MealRow& me = rows[size_t(row)];
  return !(above.date == me.date && EventAt(row - 1).mealTime == EventAt(row).mealTime);
}

int64_t MealPlanner::SelectedEventId() const {
  // 0 when the selection is a day row or out of range.
  return IsEventRow(selected) ? cal_.EventId(rows[size_t(selected)].event) : 0;
}

// ----- marks -----

void MealPlanner::ClearMarks() {
  for (size_t i = 0; i < cal_.count(); ++i) cal_.SetMarked(i, false);
}

void MealPlanner::SelectRow(int row, bool keepMarks) {
  // Out-of-range rows are ignored; a day row takes the selection but leaves the marks alone.
  if (row < 0 || row >= int(rows.size())) return;
  selected = row;
  if (!IsEventRow(row)) return;
  if (!keepMarks) ClearMarks();
  cal_.SetMarked(rows[size_t(row)].event, true);
}

void MealPlanner::ToggleMark(int row) {
  if (!IsEventRow(row)) return;
  const size_t e = rows[size_t(row)].event;
  cal_.SetMarked(e, !cal_.Marked(e));
}

bool MealPlanner::AllMarked() const {
  // An empty calendar is never counted as all marked.
  if (cal_.count() == 0) return false;
  for (size_t i = 0; i < cal_.count(); ++i)
    if (!cal_.Marked(i)) return false;
  return true;
}

void MealPlanner::MarkAll() {
  // When every event is marked this clears them all; with even one unmarked, it marks every event.
  const bool on = !AllMarked();
  for (size_t i = 0; i < cal_.count(); ++i) cal_.SetMarked(i, on);
}

int MealPlanner::MarkedCount() const {
  int n = 0;
  for (size_t i = 0; i < cal_.count(); ++i) n += cal_.Marked(i) ? 1 : 0;
  return n;
}

// ----- commands -----

EventRecord MealPlanner::NewEvent(const Ymd& date, int kind) {
  EventRecord e;
  // Each new event takes a fresh id and the default meal time from the settings.
  e.id = db_.ctx().ids.Make();
  e.setDate(date);
  e.mealTime = db_.ctx().settings.meal_time;
  e.kind = kind;
  return e;
}

void MealPlanner::AddMealsFromRecipes() {
  db_.ctx().Log("Add Meals");
  std::vector<uint32_t> ticked;
  // Only checked entries of the recipe list are added; with none, a message ends the command
  // before any confirmation.
  for (uint32_t e : db_.recipeList().entries)
    if (db_.IsChecked(e)) ticked.push_back(e);
  if (ticked.empty()) {
    dialogs_.Message(kNoRecipesSelected, "OK", 1);
    return;
  }
  if (dialogs_.Message("Do you want to add the selected|recipes to the meal calendar?", "OK|Cancel", 1) != 1) return;
  cal_.EnsureLoaded();
  const Ymd now = today();
  int64_t last = 0;
  dialogs_.ProgressOpen();
  for (size_t i = 0; i < ticked.size(); ++i) {
    dialogs_.ProgressUpdate("Adding Meals to Calendar", "", double(i), double(ticked.size()));
    const EntryView v = db_.Entry(ticked[i]);
    // Every meal goes on today's date with its title cut to kEventTitleMax. Sorting and saving
    // happen once after the loop, and the last added event is selected.
    EventRecord e = NewEvent(now, kEventMeal);
    e.recipeId = v.recordId();
    e.title = std::string(v.title().substr(0, kEventTitleMax));
    cal_.Append(e);
    last = e.id;
  }
  dialogs_.ProgressClose();
  cal_.SortAndSaveEvents();
  BuildMealList();
  SelectEvent(last);
}

bool MealPlanner::AddEvent(const Ymd& date, int kind) {
  cal_.EnsureLoaded();
  EventRecord e = NewEvent(date, kind);
  // A meal is prefilled with the current record's id and title; a note starts with neither. A
  // cancelled form appends nothing and returns false.
  if (kind == kEventMeal) {
    e.recipeId = db_.current().recordId();
    e.title = db_.current().title.substr(0, kEventTitleMax);
  }
  if (!forms_.EditEventForm(kind == kEventMeal ? "Add Recipe To Meal Calendar" : "Add Note", e)) return false;
  cal_.Append(e);
  cal_.SortAndSaveEvents();
  BuildMealList();
  SelectEvent(e.id);
  return true;
}

void MealPlanner::EditSelectedEvent() {
  if (!IsEventRow(selected)) {
    dialogs_.Message(kNoMealSelected, "OK", 1);
    return;
  }
  const size_t at = rows[size_t(selected)].event;
  // The form works on a copy, so Cancel leaves the stored event as it was. Sorting may change the
  // event's block place, so it is shown on its possibly new date and selected by id.
  EventRecord copy = cal_.Event(at);
  if (!forms_.EditEventForm(copy.kind == kEventNote ? "Edit Note" : "Edit Meal", copy)) return;
  cal_.SetEvent(at, copy);
  cal_.SortAndSaveEvents();
  ShowDate(copy.date());
  SelectEvent(copy.id);
}

void MealPlanner::DeleteMarkedMeals() {
  if (cal_.count() == 0) {
    dialogs_.Message(kNoMealsOnCalendar, "OK", 1);
    return;
  }
  const int marked = MarkedCount();
  if (marked == 0) {
    dialogs_.Message(kNoMealsSelected, "OK", 1);
    return;
  }
  if (dialogs_.Message("Do you want to delete the " + Fmt(marked) + " selected meals from the calendar?",
                       "OK|Cancel", 1) != 1)
    return;
  // The selected row's date is read before deleting, because the deletion makes the rows' event
  // places stale; that date's day row is selected after the rebuild.
  const Ymd was = rows.empty() ? today() : RowDate(std::clamp(selected, 0, int(rows.size()) - 1));
  cal_.DeleteMarkedEvents();
  BuildMealList();
  const int row = DayRowOf(was);
  if (row >= 0) selected = row;
}

void MealPlanner::MoveOrCopyMarked(bool copy) {
  if (MarkedCount() == 0) {
    dialogs_.Message(kNoMealsSelected, "OK", 1);
    return;
  }
  // The date picker opens on today, and a cancel moves nothing. Afterwards the window moves to the
  // target date, and the last handled event is selected if any was handled.
  const std::optional<Ymd> to = forms_.PickDate(today());
  if (!to) return;
  const int64_t last = MoveOrCopyMarkedTo(*to, copy);
  cal_.SortAndSaveEvents();
  ShowDate(*to);
  if (last) SelectEvent(last);
}

int64_t MealPlanner::MoveOrCopyMarkedTo(const Ymd& to, bool copy, std::optional<size_t> follow) {
  int64_t last = 0, followed = 0;
  // Only the marked events that have a row in the window.
  std::vector<size_t> handled;
  // The list is taken from the rows before any change, so copies appended during the loop are not
  // visited again.
  for (const MealRow& r : rows)
    if (!r.dayRow && cal_.Marked(r.event)) handled.push_back(r.event);
  for (size_t i : handled) {
    EventRecord e = cal_.Event(i);
    e.setDate(to);
    // A copy gets a new id and is appended; a move keeps its id and rewrites the event in place.
    if (copy) {
      e.id = db_.ctx().ids.Make();
      cal_.Append(e);
    } else {
      cal_.SetEvent(i, e);
    }
    last = e.id;
    // With follow given, the result is the id of the followed event or of its copy, so a drop can
    // select what was dragged.
    if (follow && *follow == i) followed = e.id;
  }
  return follow ? followed : last;
}

void MealPlanner::DropMarkedEvents(int fromRow, int toRow, bool copy) {
  if (!IsEventRow(fromRow) || toRow < 0 || toRow >= int(rows.size())) return;
  const size_t dragged = rows[size_t(fromRow)].event;
  // Dragging an unmarked event carries only that event.
  if (!cal_.Marked(dragged)) {
    DropEvent(fromRow, toRow, copy);
    return;
  }
  const Ymd to = RowDate(toRow);
  // A move onto the dragged event's own date changes nothing and returns early; a copy onto it
  // still makes copies.
  if (!copy && RowDate(fromRow) == to) return;
  const int64_t follow = MoveOrCopyMarkedTo(to, copy, dragged);
  cal_.SortAndSaveEvents();
  // Selecting the event rebuilds the list on its date; after a failed save
  // the event may not be there, and the list is rebuilt on its own.
  bool stored = false;
  for (size_t i = 0; i < cal_.count() && !stored; ++i) stored = cal_.EventId(i) == follow;
  if (stored) SelectEvent(follow);
  else BuildMealList();
}

void MealPlanner::DropEvent(int fromRow, int toRow, bool copy) {
  if (!IsEventRow(fromRow) || toRow < 0 || toRow >= int(rows.size())) return;
  const Ymd to = RowDate(toRow);
  const size_t at = rows[size_t(fromRow)].event;
  EventRecord e = cal_.Event(at);
  // Same rule for a single event: a move to its own date is skipped, while a copy is still made.
  if (!copy && e.date() == to) return;
  e.setDate(to);
  if (copy) {
    e.id = db_.ctx().ids.Make();
    cal_.Append(e);
  } else {
    cal_.SetEvent(at, e);
  }
  cal_.SortAndSaveEvents();
  BuildMealList();
  SelectEvent(e.id);
}

void MealPlanner::GotoEndMeal(bool first) {
  if (!built) {
    dialogs_.Message("Meal List Error", "OK", 1);
    return;
  }
  std::optional<Ymd> found;
  for (size_t k = 0; k < cal_.count(); ++k) {
    // Scans from the front for the first meal or from the back for the last, taking the first
    // event in that direction with a valid date; with none, today is used.
    const size_t i = first ? k : cal_.count() - 1 - k;
    const Ymd d = UnpackDate(cal_.PackedDate(i));
    if (IsValidDate(d.year, d.month, d.day)) {
      found = d;
      break;
    }
  }
  const Ymd date = found ? *found : today();
  const int k = DayNumber(date) - DayNumber(start);
  // The window is moved only when the date lies outside it.
  if (k < 0 || k >= kWindowDays) GotoDate(date);
  const int day = DayRowOf(date);
  if (day < 0) return;
  // Selects the day's first event row if it has one, otherwise the day row.
  selected = IsEventRow(day + 1) ? day + 1 : day;
  showRequest = selected;
}

bool MealPlanner::OpenMealRecipe(int64_t recipeId) {
  db_.ChooseChapter(kChapterMeals);
  db_.BuildRecipeList();
  ListModel& L = db_.recipeList();
  // Searches the rebuilt list for the entry with that record id; on a match, all checks are
  // cleared and only that entry is checked and made current.
  for (size_t i = 0; i < L.entries.size(); ++i) {
    if (db_.Entry(L.entries[i]).recordId() != recipeId) continue;
    for (uint32_t e : L.entries) db_.SetChecked(e, false);
    L.current = int(i);
    db_.SetChecked(L.entries[i], true);
    return true;
  }
  dialogs_.Message(kRecipeNoLongerExists, "OK", 1);
  return false;
}

// ----- keys -----

void MealPlanner::MoveSelection(int delta, bool keepMarks) {
  if (rows.empty()) return;
  const int to = selected + delta;
  if (to < 0 || to >= int(rows.size())) {
    // Past an end of the window: it moves 60 days and the selection goes
    // on to the neighbouring day.
    const Ymd was = RowDate(selected);
    start = AddDays(start, delta < 0 ? -60 : 60);
    BuildMealList();
    const Ymd next = AddDays(was, delta < 0 ? -1 : 1);
    int row = DayRowOf(next);
    // Moving up lands on the last row of the previous day, its last event row if it has any, so Up
    // continues from the bottom of that day.
    if (delta < 0)
      while (row + 1 < int(rows.size()) && !rows[size_t(row + 1)].dayRow) ++row;
    SelectRow(std::max(0, row), keepMarks);
  } else {
    SelectRow(to, keepMarks);
  }
  showRequest = selected;
}

void MealPlanner::PageDays(int days, bool keepMarks) {
  if (rows.empty()) return;
  // The target is the selected row's date plus days; ShowDate moves the window only when that date
  // lies outside it.
  const Ymd target = AddDays(RowDate(selected), days);
  ShowDate(target);
  SelectRow(std::max(0, DayRowOf(target)), keepMarks);
  showRequest = selected;
}

void MealPlanner::GotoMonth(int delta) {
  Ymd d = rows.empty() ? today() : RowDate(selected);
  // Months are counted as one running number so the delta carries across years. For example,
  // December 9, 2026 with delta 1 gives 2026 * 12 + 11 + 1 = 24324, which becomes January 1, 2027.
  const int months = d.year * 12 + (d.month - 1) + delta;
  GotoDate({months / 12, months % 12 + 1, 1});
}

}  // namespace pantrela
