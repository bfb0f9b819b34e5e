/*
 * Draws and runs the meal calendar screen: a scrolling list of day rows and event rows taken from
 * the planner p_, with a tick column, a scroll bar and a command row. Measure fills top_ with each
 * row's top in content pixels plus the total height as a last entry, and every hit test, paint and
 * scroll reads it, so it has to run after the planner's rows change; Layout calls it. Pointer
 * gestures pass through Press, DragTo and Release, with drag_ keeping the gesture's state between
 * events and two timers driving hold-to-drag and edge scrolling. Dispatch routes each event, and
 * most commands end in Refresh, which lays out and repaints.
 */
#include "ui/meal_screen.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "calendar/meal_export.h"
#include "export/destinations.h"
#include "foundation/dates.h"
#include "ui/print_screens.h"
#include "ui/screens.h"
#include "widgets/list_widgets.h"

namespace pantrela::ui {

using namespace widgets;
using platform::InputState;

namespace {

constexpr uint32_t kListBack = Rgb(255, 255, 250);
constexpr uint32_t kDayBand = Rgb(214, 226, 234);
constexpr uint32_t kDayBandOther = Rgb(232, 238, 242);
constexpr uint32_t kTodayBand = Rgb(255, 214, 120);
constexpr uint32_t kSelectedBack = Rgb(255, 236, 160);
constexpr uint32_t kNoteText = Rgb(40, 90, 40);
constexpr uint32_t kLabelBack = Rgb(255, 255, 225);
// Width of the scroll bar and of its arrow buttons.
constexpr int kBar = 20;
// Height of the column headings strip above the list.
constexpr int kHeaderRow = 28;
// Pixels the pointer must move in either axis before a press on an event becomes a drag.
constexpr int kDragDistance = 20;

// A steady clock in milliseconds, used to time a drop.
double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MealScreen::MealScreen(Screens& screens) : s_(screens), p_(screens.Meals()) {}

// Day rows hold the weekday line and the date line; with a field height of 20 a day row is 48 and
// an event row 26.
int MealScreen::DayRowHeight() const { return 2 * s_.gui.fonts.fieldHeight + 8; }
int MealScreen::EventRowHeight() const { return s_.gui.fonts.fieldHeight + 6; }
int MealScreen::RowHeight(int row) const {
  return p_.IsEventRow(row) ? EventRowHeight() : DayRowHeight();
}

// Maps a window y to a row, or -1 when outside the list or below the last row.
int MealScreen::RowAt(int y) const {
  if (y < listY1_ || y >= listY2_ || p_.rows.empty()) return -1;
  // The list-relative y plus the scroll gives a position in content pixels, the space top_ is in.
  const int cy = y - listY1_ + scroll_;
  // The last row whose top is not below cy.
  auto it = std::upper_bound(top_.begin(), top_.end() - 1, cy);
  const int row = int(it - top_.begin()) - 1;
  // With tops {0, 48, 74} and total 100, cy = 50 finds row 1; cy = 100 fails the last test and
  // gives -1.
  return row >= 0 && row < int(p_.rows.size()) && cy < top_.back() ? row : -1;
}

void MealScreen::Measure() {
  // One entry per row plus the total height at the end.
  top_.resize(p_.rows.size() + 1);
  int y = 0;
  for (size_t r = 0; r < p_.rows.size(); ++r) {
    top_[r] = y;
    y += p_.rows[r].dayRow ? DayRowHeight() : EventRowHeight();
  }
  top_[p_.rows.size()] = y;
  // Requests are taken after the tops are known, since they scroll to a row's top.
  TakeRequests();
  ClampScroll();
}

// The planner's scroll wishes are one-shot: a top request puts that row at the top, a show request
// scrolls only as far as needed, and both are cleared; an out-of-range row is dropped.
void MealScreen::TakeRequests() {
  const int n = int(p_.rows.size());
  if (p_.topRequest >= 0 && p_.topRequest < n) scroll_ = top_[size_t(p_.topRequest)];
  if (p_.showRequest >= 0 && p_.showRequest < n) ShowRow(p_.showRequest);
  p_.topRequest = p_.showRequest = -1;
}

void MealScreen::ClampScroll() {
  // When the content is shorter than the list the scroll is held at 0.
  scroll_ = std::clamp(scroll_, 0, std::max(0, ContentHeight() - VisibleHeight()));
}

void MealScreen::ShowRow(int row) {
  if (row < 0 || row >= int(p_.rows.size())) return;
  scroll_ = ScrollToShow(scroll_, top_[size_t(row)], top_[size_t(row) + 1], VisibleHeight());
  ClampScroll();
}

// ---------------------------------------------------------------- layout

void MealScreen::Layout() {
  // The table is filled from scratch on every layout, then the rows are measured again.
  Gui& g = s_.gui;
  const int W = g.Width(), H = g.Height();
  int n = 0;
  g.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x2 = W, .y2 = H, .background = kPage});
  s_.AddTabBar(n);
  const int y = s_.AddCommandRow(n, {{kIdMealPrint, "Print"},
                                    {kIdMealChangeDate, "Change Date>"},
                                    {kIdMealAddNote, "Add Note"},
                                    {kIdMealEdit, "Edit Meal"},
                                    {kIdMealDelete, "Delete"},
                                    {kIdMealExport, "Export>"}});
  listX1_ = 20;
  // The list keeps at least 400 pixels of width and one day row of height in a small window.
  listX2_ = std::max(listX1_ + 400, W - 20 - kBar);
  const int headerY = y + 50;
  listY1_ = headerY + kHeaderRow;
  listY2_ = std::max(listY1_ + DayRowHeight(), H - 20);
  // Columns from the left: date, meal time 200 pixels in, the tick box 170 further, and the title
  // 30 after that.
  timeX_ = listX1_ + 200;
  tickX_ = timeX_ + 170;
  titleX_ = tickX_ + 30;
  const struct {
    int x1, x2;
    const char* caption;
  } headings[] = {{listX1_ + 10, timeX_, "Date"}, {timeX_ + 10, tickX_, "Time"}, {titleX_, listX2_, "Event"}};
  for (const auto& h : headings)
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = h.x1, .y1 = headerY + 2, .x2 = h.x2,
                     .y2 = listY1_ - 2, .foreground = kNavy, .font = kFontScreenBold, .caption = h.caption});
  // The header box is ticked when AllMarked holds, and clicking it runs MarkAll through Dispatch.
  g.AddControl(n, {.id = kIdMealAll, .kind = kKindCheckBox, .x1 = tickX_, .y1 = headerY + 4, .x2 = tickX_ + 18,
                   .y2 = headerY + 22, .foreground = kBlack, .background = kWhite, .value = p_.AllMarked() ? 1 : 0});
  g.AddControl(n, {.id = kIdMealList, .kind = kKindMealList, .x1 = listX1_, .y1 = listY1_, .x2 = listX2_,
                   .y2 = listY2_, .background = kListBack});
  g.AddControl(n, {.id = kIdMealUp, .kind = kKindButton, .x1 = listX2_, .y1 = listY1_, .x2 = listX2_ + kBar,
                   .y2 = listY1_ + kBar, .background = kButtonFace, .caption = "ARROW_UP"});
  // The scroll track uses the list's kind so that PaintList paints both.
  g.AddControl(n, {.id = kIdMealBar, .kind = kKindMealList, .x1 = listX2_, .y1 = listY1_ + kBar, .x2 = listX2_ + kBar,
                   .y2 = listY2_ - kBar, .background = kBarTrack});
  g.AddControl(n, {.id = kIdMealDown, .kind = kKindButton, .x1 = listX2_, .y1 = listY2_ - kBar, .x2 = listX2_ + kBar,
                   .y2 = listY2_, .background = kButtonFace, .caption = "ARROW_DOWN"});
  g.AddControl(n, {.id = kIdEnd});
  Measure();
}

// ---------------------------------------------------------------- painting

void MealScreen::PaintRow(int row, int y) {
  Gui& g = s_.gui;
  platform::Canvas& cv = g.canvas;
  const MealRow& r = p_.rows[size_t(row)];
  // y is the row's top in window pixels.
  const int h = RowHeight(row);
  const int lh = g.fonts.fieldHeight;
  const bool selected = row == p_.selected;
  if (r.dayRow) {
    // Days in alternating bands; today on its own colour.
    const bool today = row == p_.todayRow;
    // The band follows the date's parity, not the row position, so a day keeps its colour while
    // scrolling; today overrides it and selection overrides both.
    const uint32_t band = today ? kTodayBand : (DayNumber(r.date) % 2 == 0 ? kDayBand : kDayBandOther);
    cv.FillRect(listX1_, y, listX2_, y + h - 1, selected ? kSelectedBack : band);
    cv.DrawText(listX1_ + 10, y + 3, platform::kTextLeft, kNavy, g.fonts[kFontScreenBold],
                WeekdayName(r.date.year, r.date.month, r.date.day));
    cv.DrawText(listX1_ + 10, y + 3 + lh, platform::kTextLeft, kBlack, g.fonts[kFontScreen], DayRowDateText(r.date));
    if (today) cv.DrawText(timeX_ + 10, y + 3, platform::kTextLeft, kNavy, g.fonts[kFontScreenLarge], "Today");
    if (selected) cv.FrameRect(listX1_, y, listX2_, y + h - 1, kFrameColour);
    return;
  }
  const EventRecord e = p_.EventAt(row);
  if (selected) cv.FillRect(listX1_, y, listX2_, y + h - 1, kSelectedBack);
  cv.Line(timeX_, y + h - 1, listX2_, y + h - 1, Rgb(230, 230, 225));
  const int ty = y + 3;
  // The meal time is written only on rows where the planner says it shows.
  if (p_.ShowsMealTime(row))
    cv.DrawText(timeX_ + 10, ty, platform::kTextLeft, kBlack, g.fonts[kFontScreenBold], MealTimeName(e.mealTime) + ":");
  // The 18-pixel tick box is centred in the row's height.
  const int by = y + (h - 18) / 2;
  cv.FramedFill(tickX_, by, tickX_ + 18, by + 18, kWhite, Rgb(60, 60, 60));
  if (e.marked()) cv.DrawBitmap("CHECKED_BOX", tickX_ + 2, by + 2, kWhite);
  cv.DrawText(titleX_, ty, platform::kTextLeft, e.kind == kEventNote ? kNoteText : kBlack,
              g.fonts[e.kind == kEventNote ? kFontScreen : kFontScreenBold], e.title);
}

// Painter for both controls of this kind: the scroll track and the list.
void MealScreen::PaintList(int index) {
  Gui& g = s_.gui;
  const Control& c = g.table[size_t(index)];
  platform::Canvas& cv = g.canvas;
  if (c.id == kIdMealBar) {
    cv.FillRect(c.x1, c.y1, c.x2, c.y2, kBarTrack);
    // The thumb is drawn only when the content is taller than the list.
    const ScrollThumb t = ScrollThumb::Place(c.y1, c.y2 - c.y1, ContentHeight(), VisibleHeight(), scroll_);
    if (t.Scrolls()) cv.FillRect(c.x1 + 2, t.top, c.x2 - 2, t.top + t.height, kBarThumb);
    return;
  }
  cv.FillRect(c.x1, c.y1, c.x2, c.y2, kListBack);
  if (p_.rows.empty()) return;
  // Painting starts at the row that holds the scroll position and stops at the first row whose top
  // is at or below the list's bottom.
  auto it = std::upper_bound(top_.begin(), top_.end() - 1, scroll_);
  for (int row = std::max(0, int(it - top_.begin()) - 1); row < int(p_.rows.size()); ++row) {
    const int y = RowTop(row);
    if (y >= c.y2) break;
    PaintRow(row, y);
  }
  cv.FrameRect(c.x1, c.y1, c.x2, c.y2, kListFrame);
}

void MealScreen::DrawLabel() {
  // No label, nothing drawn; the label shows only while ticking or dragging.
  if (drag_.label.empty()) return;
  Gui& g = s_.gui;
  const InputState& in = g.Input();
  const FontDesc& f = g.fonts[kFontScreenBold];
  const int w = g.canvas.TextWidth(f, drag_.label) + 16, h = g.fonts.fieldHeight + 6;
  // The label sits right of and below the pointer, pulled back so it stays inside the window.
  const int x = std::min(in.mouseX + 14, g.Width() - w - 2), y = std::min(in.mouseY + 10, g.Height() - h - 2);
  g.canvas.FramedFill(x, y, x + w, y + h, kLabelBack, kFrameColour);
  g.canvas.DrawText(x + 8, y + 3, platform::kTextLeft, kBlack, f, drag_.label);
}

void MealScreen::RepaintList() {
  Gui& g = s_.gui;
  for (int id : {kIdMealList, kIdMealBar, kIdMealAll}) {
    const int i = g.Find(id);
    if (i < 0) continue;
    // The header tick box is brought up to date on every repaint.
    if (id == kIdMealAll) g.table[size_t(i)].value = p_.AllMarked() ? 1 : 0;
    g.DrawControl(i);
  }
  if (drag_.mode == Drag::kMark || drag_.mode == Drag::kDrag) {
    // The label may stand anywhere over the screen: the screen is painted
    // under it so that no earlier label stays behind.
    g.DrawAllControls();
    DrawLabel();
    g.ShowAll();
    return;
  }
  // Without a label only the list area is put on screen, from the headings strip down and across
  // to the bar's right edge.
  g.ShowBuffer(listX1_, listY1_ - kHeaderRow, listX2_ + kBar - listX1_ + 1, listY2_ - listY1_ + kHeaderRow + 1);
}

void MealScreen::Paint() {
  Gui& g = s_.gui;
  g.DrawAllControls();
  DrawLabel();
  g.ShowAll();
}

void MealScreen::Refresh() {
  // After OpenRecipe switches screens, or while quitting, nothing is laid out or painted.
  if (s_.ctx.Quitting() || s_.ctx.screen != kScreenMeals) return;
  Layout();
  Paint();
}

// ---------------------------------------------------------------- pointer

int MealScreen::DragRow(bool tick) {
  const InputState& in = s_.gui.Input();
  const int last = int(p_.rows.size()) - 1;
  if (in.mouseY < listY1_ || in.mouseY >= listY2_) {
    // Past an edge the list scrolls a row per timer tick.
    if (!tick) return -1;
    const int cur = std::clamp(drag_.lastRow, 0, last);
    const int to = std::clamp(in.mouseY < listY1_ ? cur - 1 : cur + 1, 0, last);
    ShowRow(to);
    return to;
  }
  const int row = RowAt(in.mouseY);
  // Inside the list but below the last row counts as the last row.
  return row >= 0 ? row : last;
}

// Starts a pointer gesture on a list row; a press outside the rows or outside the list's width
// starts none.
void MealScreen::Press() {
  Gui& g = s_.gui;
  const InputState& in = g.Input();
  const int row = RowAt(in.mouseY);
  if (row < 0 || in.mouseX < listX1_ || in.mouseX >= listX2_) return;
  drag_ = Drag{};
  drag_.button = in.heldButton;
  drag_.fromRow = drag_.lastRow = row;
  drag_.startX = in.mouseX;
  drag_.startY = in.mouseY;
  drag_.wasSelected = row == p_.selected;
  drag_.ctrl = in.ctrl;
  // The hit area for the tick reaches 4 pixels left and 6 right of the 18-pixel box.
  if (p_.IsEventRow(row) && in.heldButton == 1 && in.mouseX >= tickX_ - 4 && in.mouseX < tickX_ + 24) {
    // The tick box: this row and every row passed over get the new state.
    drag_.mode = Drag::kMark;
    drag_.newState = !p_.EventAt(row).marked();
    p_.calendar().SetMarked(p_.rows[size_t(row)].event, drag_.newState);
    drag_.label = drag_.newState ? "Marking Events" : "Unmarking Events";
  } else {
    drag_.mode = Drag::kPress;
    if (p_.IsEventRow(row) && p_.EventAt(row).marked() && p_.MarkedCount() > 1) {
      // One of several marked events: the marks stay for a drag of them
      // all (or for the row menu); a plain click applies them on release.
      drag_.keepMarks = true;
      p_.selected = row;
    } else {
      p_.SelectRow(row, in.ctrl);
    }
    // Holding an event row for 500 ms turns the press into a drag even without movement.
    if (p_.IsEventRow(row)) g.window.SetTimer(kTimerDragHold, 500);
  }
  // The 40 ms timer drives scrolling past the list's edges for every gesture.
  g.window.SetTimer(kTimerAutoScroll, 40);
  RepaintList();
}

void MealScreen::DragTo() {
  const InputState& in = s_.gui.Input();
  // Only ticks of the scroll timer may scroll the list past its edges.
  const bool tick = in.timer && in.lastTimer == kTimerAutoScroll;
  if (drag_.mode == Drag::kPress) {
    const bool held = in.timer && in.lastTimer == kTimerDragHold;
    const bool far = std::abs(in.mouseX - drag_.startX) > kDragDistance ||
                     std::abs(in.mouseY - drag_.startY) > kDragDistance;
    // Day rows never become drags; a press stays a press until held or moved more than
    // kDragDistance.
    if (!p_.IsEventRow(drag_.fromRow) || !(held || far)) return;
    s_.gui.window.KillTimer(kTimerDragHold);
    drag_.mode = Drag::kDrag;
    drag_.label = p_.EventAt(drag_.fromRow).title;
    // An untitled event is labelled with its meal time.
    if (drag_.label.empty()) drag_.label = MealTimeName(p_.EventAt(drag_.fromRow).mealTime);
  }
  // The hold tick only starts the drag; it neither moves nor scrolls.
  if (in.timer && in.lastTimer == kTimerDragHold) return;
  const int row = DragRow(tick);
  if (drag_.mode == Drag::kMark) {
    if (row >= 0 && row != drag_.lastRow) {
      // Every row between the last one and this one gets the new state, so a fast move that skips
      // rows leaves no gaps: from row 3 to row 7 marks rows 3 to 7.
      const int from = std::min(row, drag_.lastRow), to = std::max(row, drag_.lastRow);
      for (int r = from; r <= to; ++r)
        if (p_.IsEventRow(r)) p_.calendar().SetMarked(p_.rows[size_t(r)].event, drag_.newState);
      drag_.lastRow = row;
    }
  } else if (row >= 0) {
    // The row under the pointer is shown as the drop place.
    drag_.lastRow = row;
    p_.selected = row;
  }
  if (row >= 0 || in.moved) RepaintList();
}

void MealScreen::Release() {
  Gui& g = s_.gui;
  const InputState& in = g.Input();
  // Both timers stop before any action, because a menu or a form may run its own loop.
  g.window.KillTimer(kTimerAutoScroll);
  g.window.KillTimer(kTimerDragHold);
  const Drag d = drag_;
  // drag_ is cleared before acting, so repaints from here on show no label.
  drag_ = Drag{};
  switch (d.mode) {
    case Drag::kMark: break;
    case Drag::kDrag: {
      const double t0 = NowMs();
      const int over = RowAt(in.mouseY);
      // Released outside any row, the drop goes to the last row the drag passed over.
      const int to = over >= 0 ? over : d.lastRow;
      // A drop back on its own row only selects it.
      if (to >= 0 && to != d.fromRow) {
        p_.DropMarkedEvents(d.fromRow, to, d.button == 2);
      } else {
        p_.selected = d.fromRow;
      }
      Refresh();
      // The time the drop and its repaint took.
      lastDropMs = NowMs() - t0;
      // The drop already refreshed, so the Refresh below is skipped.
      return;
    }
    case Drag::kPress:
      // A right-click with no drag opens the row menu on event rows only.
      if (d.button == 2) {
        if (p_.IsEventRow(d.fromRow)) {
          Refresh();
          RowMenu(in.mouseX, in.mouseY);
        }
      } else {
        // The selection held back in Press for a row among several marked ones is applied now.
        if (d.keepMarks) p_.SelectRow(d.fromRow, d.ctrl);
        // A click on a row that was already selected opens it.
        if (d.wasSelected) {
          Refresh();
          Open(d.fromRow);
        }
      }
      break;
    case Drag::kNone: break;
  }
  Refresh();
}

// A click on the selected row: a day gets a note, a note is edited, a meal
// opens its recipe.
void MealScreen::Open(int row) {
  // Rows out of range are ignored.
  if (row < 0 || row >= int(p_.rows.size())) return;
  if (!p_.IsEventRow(row)) {
    p_.AddEvent(p_.rows[size_t(row)].date, kEventNote);
    return;
  }
  const EventRecord e = p_.EventAt(row);
  if (e.kind == kEventMeal) OpenRecipe(e.recipeId);
  else p_.EditSelectedEvent();
}

void MealScreen::OpenRecipe(int64_t recipeId) {
  // The recipe screen is entered only when the planner could open the recipe.
  if (p_.OpenMealRecipe(recipeId)) s_.ctx.screen = kScreenRecipe;
}

void MealScreen::RowMenu(int x, int y) {
  // With nothing marked, the selected event is marked so that the menu's commands act on it.
  if (p_.MarkedCount() == 0 && p_.IsEventRow(p_.selected)) p_.calendar().SetMarked(p_.rows[size_t(p_.selected)].event, true);
  const std::vector<std::string> entries(std::begin(kMealRowMenuEntries), std::end(kMealRowMenuEntries));
  // Entries are read by position: edit, move, copy and delete; a dismissed menu does nothing.
  switch (s_.dialogs.PopupList(x, y, 220, entries)) {
    case 0: p_.EditSelectedEvent(); break;
    case 1: p_.MoveMarkedMeals(); break;
    case 2: p_.CopyMarkedMeals(); break;
    case 3: p_.DeleteMarkedMeals(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- commands

void MealScreen::ChangeDateMenu() {
  const Control* b = s_.gui.ById(kIdMealChangeDate);
  const InputState& in = s_.gui.Input();
  const std::vector<std::string> entries(std::begin(kChangeDateEntries), std::end(kChangeDateEntries));
  // The menu opens under its button, or at the pointer when the button is not in the table.
  switch (s_.dialogs.PopupList(b ? b->x1 : in.mouseX, b ? b->y2 : in.mouseY, 320, entries)) {
    case 0: p_.GotoDate(p_.today()); break;
    case 1: p_.GotoFirstMeal(); break;
    case 2: p_.GotoLastMeal(); break;
    case 3:
      // The date picker starts on today, not on the date on show.
      if (const std::optional<Ymd> d = MealWindowForms(s_).PickDate(p_.today())) p_.GotoDate(*d);
      break;
    default: break;
  }
}

// Commands on marked events first check that some are marked, with a message when none are.
bool MealScreen::NeedMarks() {
  if (p_.MarkedCount() > 0) return true;
  s_.dialogs.Message(kNoMealsHaveBeenSelected, "OK");
  return false;
}

void MealScreen::Print() {
  if (!NeedMarks()) return;
  RunPrintCommand(s_, "Print Meals", "14,1,4,5,6,7,8,9,10,2,3,11", s_.ctx.settings.meal_default,
                  [&](PrintJob& job) {
                    job.today = p_.today();
                    // Layout 14 prints the list of meals; every other layout prints the recipes,
                    // after which the collection's current recipe is cleared.
                    if (job.layout == 14) return PrintMealList(job, p_.calendar());
                    const bool ok = PrintMealRecipes(job, s_.collection, p_.calendar());
                    s_.collection.ClearCurrent();
                    return ok;
                  });
  // The whole window is redrawn after printing.
  s_.gui.window.redraw = true;
}

void MealScreen::Export() {
  if (!NeedMarks()) return;
  const Control* b = s_.gui.ById(kIdMealExport);
  const InputState& in = s_.gui.Input();
  SystemExportServices services;
  MealExportSession session{s_.ctx, p_.calendar(), s_.dialogs, services, p_.today()};
  MealExportCommand(session, b ? b->x1 : in.mouseX, b ? b->y2 : in.mouseY);
}

void MealScreen::EnterKey() {
  // Enter opens the selected row, as a click on it does.
  const int row = p_.selected;
  if (row < 0 || row >= int(p_.rows.size())) return;
  Open(row);
}

// Navigation keys; true when the key was one.
bool MealScreen::RunKey() {
  const InputState& in = s_.gui.Input();
  // Navigation needs a key-down and at least one row.
  if (!in.keyDown || p_.rows.empty()) return false;
  const int last = int(p_.rows.size()) - 1;
  switch (in.virtualKey) {
    case platform::kVkUp: p_.MoveSelection(-1, in.ctrl); return true;
    case platform::kVkDown: p_.MoveSelection(1, in.ctrl); return true;
    case platform::kVkLeft: p_.GotoMonth(-1); return true;
    case platform::kVkRight: p_.GotoMonth(1); return true;
    case platform::kVkPrior: p_.PageDays(-7, in.ctrl); return true;
    case platform::kVkNext: p_.PageDays(7, in.ctrl); return true;
    // Home and End select the ends and ask Measure to scroll them into view.
    case platform::kVkHome: p_.SelectRow(0, in.ctrl); p_.showRequest = 0; return true;
    case platform::kVkEnd: p_.SelectRow(last, in.ctrl); p_.showRequest = last; return true;
    default: return false;
  }
}

void MealScreen::Dispatch(int id) {
  Gui& g = s_.gui;
  const InputState& in = g.Input();
  // While the thumb is held every event goes to it, until the button is up or released.
  if (barDrag_) {
    if (in.heldButton == 1 && !in.released) {
      const Control* bar = g.ById(kIdMealBar);
      if (bar) {
        const ScrollThumb t = ScrollThumb::Place(bar->y1, bar->y2 - bar->y1, ContentHeight(), VisibleHeight(), scroll_);
        // barGrab_ keeps the point of the thumb that was grabbed under the pointer.
        scroll_ = t.PositionFor(in.mouseY, barGrab_);
        ClampScroll();
        RepaintList();
      }
    } else {
      barDrag_ = 0;
    }
    return;
  }
  // A running pointer gesture takes every event until the button is up.
  if (drag_.mode != Drag::kNone) {
    if (in.released || in.heldButton == 0) Release();
    else if (in.moved || in.timer) DragTo();
    return;
  }
  if (in.pressed && g.overId == kIdMealList && (in.heldButton == 1 || in.heldButton == 2)) {
    Press();
    return;
  }
  if (in.pressed && g.overId == kIdMealBar && in.heldButton == 1) {
    const Control* bar = g.ById(kIdMealBar);
    const ScrollThumb t = ScrollThumb::Place(bar->y1, bar->y2 - bar->y1, ContentHeight(), VisibleHeight(), scroll_);
    barDrag_ = kIdMealBar;
    // The thumb jumps so that the grab point lies under the pointer.
    barGrab_ = t.GrabAt(in.mouseY);
    scroll_ = t.PositionFor(in.mouseY, barGrab_);
    ClampScroll();
    RepaintList();
    return;
  }
  // Scroll arrows: a row per press and per repeat tick while held.
  if (in.heldButton == 1 && (in.pressed || (in.timer && in.lastTimer == platform::kTimerRepeat)) &&
      (g.pressedId == kIdMealUp || g.pressedId == kIdMealDown)) {
    // Each step is one event row height.
    scroll_ += g.pressedId == kIdMealUp ? -EventRowHeight() : EventRowHeight();
    ClampScroll();
    RepaintList();
    return;
  }
  if (in.wheelSteps != 0) {
    // Two row heights a notch, half a row with Ctrl.
    const int step = in.ctrl ? EventRowHeight() / 2 : 2 * EventRowHeight();
    // A positive step count scrolls up; with an event row of 26 a notch moves 52 pixels, or 13
    // with Ctrl.
    scroll_ -= in.wheelSteps * step;
    ClampScroll();
    RepaintList();
    return;
  }
  switch (id) {
    case kIdMealPrint: Print(); break;
    case kIdMealChangeDate: ChangeDateMenu(); break;
    case kIdMealAddNote:
      // The note goes on the selected row's date, or on today when the list is empty.
      p_.AddEvent(p_.rows.empty() ? p_.today() : p_.rows[size_t(p_.selected)].date, kEventNote);
      break;
    case kIdMealEdit: p_.EditSelectedEvent(); break;
    case kIdMealDelete: p_.DeleteMarkedMeals(); break;
    case kIdMealExport: Export(); break;
    case kIdMealAll: p_.MarkAll(); break;
    // The list's own controls return without Refresh; their events were handled above or need
    // nothing.
    case kIdMealUp: case kIdMealDown: case kIdMealList: case kIdMealBar: return;
    default:
      if (RunKey()) break;
      if (in.charKey == platform::kCharEnter) EnterKey();
      else if (in.charKey == platform::kCharSpace) p_.ToggleMark(p_.selected);
      else if (in.charKey == platform::kCharCtrlA) p_.MarkAll();
      else return;
      break;
  }
  Refresh();
}

// Loads the events and builds the rows; unless a top request is waiting, the selected row is
// shown.
void MealScreen::Open() {
  p_.calendar().LoadEvents();
  p_.BuildMealList();
  if (p_.topRequest < 0) p_.showRequest = p_.selected;
}

// When "Recipes Selected For Meals" is the chapter on show, its list follows
// the meals added and deleted here; the ticks stay when nothing changed.
void MealScreen::KeepMealChapterCurrent() {
  Collection& db = s_.collection;
  if (db.CurrentChapterKey() != kChapterMeals) return;
  ListModel& L = db.recipeList();
  // The entries and ticks are kept so they can be put back when the rebuild changes nothing.
  const std::vector<uint32_t> before = L.entries;
  std::vector<bool> ticks;
  for (uint32_t e : before) ticks.push_back(db.IsChecked(e));
  const int current = L.current;
  db.BuildRecipeList();
  // When the meals changed the list, the rebuilt list stands with its own ticks and current entry.
  if (L.entries != before) return;
  for (size_t i = 0; i < before.size(); ++i) db.SetChecked(before[i], ticks[i]);
  L.current = current;
}

void MealScreen::Run() {
  const int me = s_.ctx.screen;
  Gui& g = s_.gui;
  // The list's kind is painted by this screen only while it runs; the painter is removed on
  // leaving.
  g.SetKindPainter(kKindMealList, [this](Gui&, int index) { PaintList(index); });
  s_.mealScreen = this;
  g.window.redraw = true;
  const int timer = s_.StartScreenTimer();
  Open();
  s_.RunScreenLoop(
      me,
      [this] {
        Layout();
        Paint();
      },
      [&](int id) {
        const InputState& in = g.Input();
        // Ticks of the screen's own timer are dropped here.
        if (in.timer && in.lastTimer == timer) return;
        Dispatch(id);
      });
  // Every timer the screen may have started is stopped before the events are saved.
  g.window.KillTimer(timer);
  g.window.KillTimer(kTimerAutoScroll);
  g.window.KillTimer(kTimerDragHold);
  // Leaving saves the block sorted, marks included.
  p_.calendar().SortAndSaveEvents();
  KeepMealChapterCurrent();
  s_.mealScreen = nullptr;
  g.SetKindPainter(kKindMealList, nullptr);
}

}  // namespace pantrela::ui
