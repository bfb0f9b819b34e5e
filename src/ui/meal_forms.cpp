// The two forms of the meal calendar: the event form (date, meal time and
// title) and the date picker (a month grid).
#include <algorithm>

#include "database/collection.h"
#include "foundation/dates.h"
#include "foundation/text.h"
#include "platform/window.h"
#include "ui/meal_screen.h"
#include "ui/screens.h"
#include "widgets/held_repeat.h"
#include "widgets/modal_loop.h"
#include "widgets/text_field.h"

namespace pantrela::ui {

using namespace widgets;
using platform::InputState;

namespace {

constexpr int kIdOk = kIdButtonBase;
constexpr int kIdCancel = kIdButtonBase + 1;
constexpr int kIdToday = kIdButtonBase + 2;
constexpr int kIdTitleField = kIdFieldBase;
constexpr int kIdDateButton = 7001;
constexpr int kIdTimeButton = 7002;
constexpr int kIdPrevMonth = 7003;
constexpr int kIdNextMonth = 7004;
// Each day button's id is this base plus its day number, so ids run from base + 1 to base + 31,
// the range that DatePickerDialog::Handle accepts.
constexpr int kIdDayBase = 7100;  // + day of the month
// When the chosen day is also today, the chosen colour wins (see DatePickerDialog::Build).
constexpr uint32_t kChosenDay = Rgb(255, 214, 120);
constexpr uint32_t kTodayDay = Rgb(190, 220, 190);

// Draws one control and puts it on screen; an id missing from the table is ignored.
void Redraw(Gui& gui, int id) {
  const int i = gui.Find(id);
  if (i < 0) return;
  gui.DrawControl(i);
  gui.ShowControl(i);
}

void AddButton(Gui& g, int& n, int id, int x1, int y1, int x2, int y2, const std::string& caption,
               uint32_t face = kButtonFace, int font = kFontButton) {
  g.AddControl(n, {.id = id, .kind = kKindButton, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2, .foreground = kBlack,
                   .background = face, .font = font, .caption = caption});
}

// ---------------------------------------------------------------- event form

class EventFormDialog {
 public:
  // The event is edited in place, so EditEventForm hands in a copy and keeps the caller's record
  // untouched when the form is cancelled.
  EventFormDialog(Screens& s, const std::string& title, EventRecord& event)
      : s_(s), g_(s.gui), title_(title), event_(event), caret_(s.gui) {}
  bool Run();

 private:
  void Build();
  void Caption(int& n, const char* text, int y);
  bool Handle(int id);
  bool Accept();

  Screens& s_;
  Gui& g_;
  std::string title_;
  EventRecord& event_;
  FieldCaret caret_;
  // Geometry from the last Build; fieldIndex_ stays -1 until the first Build adds the title field.
  int left_ = 0, top_ = 0, W_ = 640, H_ = 0, fieldX_ = 0, fieldX2_ = 0;
  int fieldIndex_ = -1;
  bool result_ = false;
};

void EventFormDialog::Caption(int& n, const char* text, int y) {
  g_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = left_ + 10, .y1 = y + 2, .x2 = fieldX_ - 10,
                    .y2 = y + g_.fonts.fieldHeight + 4, .foreground = kBlack, .font = kFontMessage, .caption = text,
                    .align = 1});
}

void EventFormDialog::Build() {
  const int FH = g_.fonts.fieldHeight;
  // Heading band, three rows of a field plus an 18-pixel gap, and the button band: with a field
  // height of 20 that is 60 + 3 * 38 + 70 = 244.
  H_ = 60 + 3 * (FH + 18) + 70;
  // Never wider than 640, and 20 pixels narrower than a small window.
  W_ = std::min(640, g_.Width() - 20);
  left_ = g_.Width() / 2 - W_ / 2;
  top_ = g_.Height() / 2 - H_ / 2;
  fieldX_ = left_ + 120;
  fieldX2_ = left_ + W_ - 30;
  // On the first Build the event's title is used; on a rebuild the text typed so far is read from
  // the title field at its old index before the table is filled again.
  const std::string text = fieldIndex_ >= 0 ? g_.table[size_t(fieldIndex_)].caption : event_.title;
  int n = 0;
  g_.AddModalBox(n, left_, top_, W_, H_);
  g_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = left_, .y1 = top_ + 12, .x2 = left_ + W_,
                    .y2 = top_ + 42, .foreground = kBlack, .font = kFontHeading24, .caption = title_, .align = 2});
  int y = top_ + 60;
  Caption(n, "Date:", y);
  AddButton(g_, n, kIdDateButton, fieldX_, y, fieldX2_, y + FH + 4, FormDateText(event_.date()), kWhite, kFontScreen);
  y += FH + 18;
  Caption(n, "Time:", y);
  AddButton(g_, n, kIdTimeButton, fieldX_, y, fieldX_ + 260, y + FH + 4, MealTimeName(event_.mealTime), kWhite,
            kFontScreen);
  y += FH + 18;
  Caption(n, "Title:", y);
  fieldIndex_ = g_.AddControl(n, {.id = kIdTitleField, .kind = kKindTextField, .x1 = fieldX_, .y1 = y, .x2 = fieldX2_,
                                  .y2 = y + FH + 4, .foreground = kBlack, .background = kWhite, .font = kFontScreen,
                                  .maxLength = int(kEventTitleMax), .caption = text});
  Control& f = g_.table[size_t(fieldIndex_)];
  // The caret starts after the last character with nothing selected.
  f.caret = f.anchor = f.selectionEnd = int(f.caption.size());
  // Two 110-wide buttons with a 20-pixel gap, centred: OK spans the centre -120 to -10, Cancel +10
  // to +120.
  const int by = top_ + H_ - 48, bw = 110, bx = left_ + W_ / 2 - bw - 10;
  AddButton(g_, n, kIdOk, bx, by, bx + bw, by + 30, "OK");
  AddButton(g_, n, kIdCancel, bx + bw + 20, by, bx + 2 * bw + 20, by + 30, "Cancel");
  // The table ends with this terminator; every Build writes a full table from index 0.
  g_.AddControl(n, {.id = kIdEnd});
  KeepCaretVisible(g_, g_.table[size_t(fieldIndex_)]);
}

bool EventFormDialog::Accept() {
  const std::string text = g_.table[size_t(fieldIndex_)].caption;
  // A title of only spaces is refused and the form stays open, because Handle returns this false.
  if (textops::TrimSpaces(text).empty()) {
    s_.dialogs.Message("Please enter a title for this meal", "OK");
    return false;
  }
  // The title is cut to kEventTitleMax bytes before it is stored.
  event_.title = text.substr(0, kEventTitleMax);
  return result_ = true;
}

// Returns true when the form should close; result_ tells whether it closed with OK.
bool EventFormDialog::Handle(int id) {
  const InputState& in = g_.Input();
  if (id == kIdCancel) return true;
  // Enter acts as OK wherever the focus is.
  if (id == kIdOk || in.charKey == platform::kCharEnter) return Accept();
  if (id == kIdDateButton) {
    // The date picker runs as its own modal loop over this one; the form's date only changes when
    // a day was picked.
    if (const std::optional<Ymd> d = MealWindowForms(s_).PickDate(event_.date())) {
      event_.setDate(*d);
      g_.ById(kIdDateButton)->caption = FormDateText(*d);
      Redraw(g_, kIdDateButton);
    }
    return false;
  }
  if (id == kIdTimeButton) {
    std::vector<std::string> names;
    for (const MealTimeInfo& m : kMealTimes) names.emplace_back(m.name);
    const Control* b = g_.ById(kIdTimeButton);
    const int choice = s_.dialogs.PopupList(b->x1, b->y2, b->x2 - b->x1, names);
    // A choice outside the meal times, such as a dismissed list, leaves the time as it was.
    if (choice >= 0 && choice < kMealTimeCount) {
      event_.mealTime = MealTimeCode(choice);
      g_.ById(kIdTimeButton)->caption = MealTimeName(event_.mealTime);
      Redraw(g_, kIdTimeButton);
    }
    return false;
  }
  // Caret blink ticks go to the caret; every other event goes to the text field's editing.
  if (in.timer && in.lastTimer == kTimerCaret) {
    caret_.Blink();
    return false;
  }
  caret_.Edit();
  return false;
}

bool EventFormDialog::Run() {
  // No form runs while the program is quitting, and that counts as a cancel.
  if (g_.ctx.Quitting()) return false;
  ModalLoop loop(g_, ModalLoop::Busy::kYes);
  Build();
  loop.repaint = [this] {
    // A resized window centres the form again; the typed title stays.
    const int field = fieldIndex_;
    // A copy of the field is taken before Build replaces the table, so the caret and selection can
    // be restored after it.
    Control kept = g_.table[size_t(field)];
    Build();
    Control& f = g_.table[size_t(fieldIndex_)];
    f.caret = kept.caret;
    f.anchor = kept.anchor;
    f.selectionEnd = kept.selectionEnd;
    g_.DrawAllControls();
    g_.ShowAll();
  };
  // Keyboard input goes to the title field from the start.
  g_.caretField = fieldIndex_;
  g_.DrawAllControls();
  g_.ShowAll();
  caret_.Focus(fieldIndex_);
  int id = 0;
  while (loop.Next(id)) {
    if (Handle(id)) break;
  }
  return result_;
}

// ---------------------------------------------------------------- date picker

class DatePickerDialog {
 public:
  // The picker shows the start date's month; an invalid start date is replaced by today.
  DatePickerDialog(Screens& s, const Ymd& start) : s_(s), g_(s.gui), chosen_(start), today_(s.Meals().today()) {
    if (!IsValidDate(chosen_.year, chosen_.month, chosen_.day)) chosen_ = today_;
    year_ = chosen_.year;
    month_ = chosen_.month;
  }
  std::optional<Ymd> Run();

 private:
  void Build();
  void Step(int months);
  // One event; true when the picker ends.
  bool Handle(int id);

  Screens& s_;
  Gui& g_;
  Ymd chosen_, today_;
  // The month on show, which can differ from the month of chosen_.
  int year_ = 0, month_ = 0;
  std::optional<Ymd> result_;
  HeldRepeat repeat_;  // the month buttons
};

void DatePickerDialog::Build() {
  // Seven 48-pixel columns plus margins make W = 376; the heading, weekday row, six week rows and
  // button band make H = 448.
  const int cell = 48, W = 7 * cell + 40, H = 60 + 30 + 6 * cell + 70;
  const int left = g_.Width() / 2 - W / 2, top = g_.Height() / 2 - H / 2;
  int n = 0;
  g_.AddModalBox(n, left, top, W, H);
  AddButton(g_, n, kIdPrevMonth, left + 14, top + 12, left + 54, top + 48, "BIG_LEFT");
  AddButton(g_, n, kIdNextMonth, left + W - 54, top + 12, left + W - 14, top + 48, "BIG_RIGHT");
  g_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = left + 60, .y1 = top + 14, .x2 = left + W - 60,
                    .y2 = top + 46, .foreground = kBlack, .font = kFontHeading24,
                    .caption = MonthName(month_) + " " + std::to_string(year_), .align = 2});
  // Two letters per weekday, starting with Sunday, read two at a time per column.
  const std::string heads = "SuMoTuWeThFrSa";
  const int gx = left + 20, gy = top + 60;
  for (int c = 0; c < 7; ++c)
    g_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = gx + c * cell, .y1 = gy, .x2 = gx + (c + 1) * cell,
                      .y2 = gy + 26, .foreground = kNavy, .font = kFontScreenBold,
                      .caption = heads.substr(size_t(c) * 2, 2), .align = 2});
  const int first = Weekday(year_, month_, 1), days = DaysInMonth(year_, month_);
  for (int d = 1; d <= days; ++d) {
    // Cells count from the first day's weekday: with first = 3, day 1 is in column 3 of row 0 and
    // day 10 (k = 12) is in column 5 of row 1.
    const int k = first + d - 1, x = gx + (k % 7) * cell, y = gy + 30 + (k / 7) * cell;
    const Ymd date{year_, month_, d};
    const uint32_t face = date == chosen_ ? kChosenDay : date == today_ ? kTodayDay : kWhite;
    AddButton(g_, n, kIdDayBase + d, x + 2, y + 2, x + cell - 2, y + cell - 2, std::to_string(d), face, kFontScreen);
  }
  const int by = top + H - 48, bw = 110, bx = left + W / 2 - bw - 10;
  AddButton(g_, n, kIdToday, bx, by, bx + bw, by + 30, "Today");
  AddButton(g_, n, kIdCancel, bx + bw + 20, by, bx + 2 * bw + 20, by + 30, "Cancel");
  g_.AddControl(n, {.id = kIdEnd});
}

void DatePickerDialog::Step(int months) {
  // Months are counted as year * 12 + month - 1: year 5, month 12 stepped by +1 gives 72, so year
  // 6, month 1.
  const int m = year_ * 12 + (month_ - 1) + months;
  // A step that would leave years 1 to 9999 is ignored; Step(0) only rebuilds and repaints.
  if (m / 12 < 1 || m / 12 > 9999) return;
  year_ = m / 12;
  month_ = m % 12 + 1;
  Build();
  g_.DrawAllControls();
  g_.ShowAll();
}

bool DatePickerDialog::Handle(int id) {
  const InputState& in = g_.Input();
  // The month buttons act on the press and repeat while held.
  if (in.heldButton == 1 && (in.pressed || (in.timer && in.lastTimer == platform::kTimerRepeat)) &&
      (g_.pressedId == kIdPrevMonth || g_.pressedId == kIdNextMonth)) {
    if (in.pressed) repeat_.Press();
    if (in.pressed || repeat_.Tick()) Step(g_.pressedId == kIdPrevMonth ? -1 : 1);
    return false;
  }
  // Cancel and Escape end the picker with no result.
  if (id == kIdCancel || in.charKey == platform::kCharEscape) return true;
  // Today moves both the chosen day and the month on show to today without closing.
  if (id == kIdToday) {
    chosen_ = today_;
    year_ = today_.year;
    month_ = today_.month;
    Step(0);
    return false;
  }
  if (id > kIdDayBase && id <= kIdDayBase + 31) {
    result_ = Ymd{year_, month_, id - kIdDayBase};
    return true;
  }
  // Enter accepts the chosen day only while its month is on show.
  if (in.charKey == platform::kCharEnter && chosen_.year == year_ && chosen_.month == month_) {
    result_ = chosen_;
    return true;
  }
  // Left and Right step a month, or a year with Ctrl.
  if (in.keyDown && (in.virtualKey == platform::kVkLeft || in.virtualKey == platform::kVkRight)) {
    const int step = in.virtualKey == platform::kVkLeft ? -1 : 1;
    Step(in.ctrl ? 12 * step : step);
  }
  return false;
}

std::optional<Ymd> DatePickerDialog::Run() {
  if (g_.ctx.Quitting()) return std::nullopt;
  ModalLoop loop(g_, ModalLoop::Busy::kYes);
  Build();
  loop.repaint = [this] {
    Build();
    g_.DrawAllControls();
    g_.ShowAll();
  };
  g_.DrawAllControls();
  g_.ShowAll();
  int id = 0;
  while (loop.Next(id)) {
    if (Handle(id)) break;
  }
  return result_;
}

}  // namespace

bool MealWindowForms::EditEventForm(const std::string& title, EventRecord& event) {
  // Works on a copy, so the caller's event changes only when the form ends with OK.
  EventRecord edited = event;
  if (!EventFormDialog(s_, title, edited).Run()) return false;
  event = edited;
  return true;
}

// Runs a fresh picker over the shared Gui and returns the day picked, or nothing on Cancel, Escape
// or when the program is quitting.
std::optional<Ymd> MealWindowForms::PickDate(const Ymd& start) { return DatePickerDialog(s_, start).Run(); }

// Built on first use; the forms come first because the planner is given a reference to them.
MealPlanner& Screens::Meals() {
  if (!meals_) {
    mealForms_ = std::make_unique<MealWindowForms>(*this);
    meals_ = std::make_unique<MealPlanner>(calendar, collection, dialogs, *mealForms_);
  }
  return *meals_;
}

}  // namespace pantrela::ui
