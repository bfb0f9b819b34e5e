// The meal calendar screen ("Meals" tab, screen 6): the meal list of 200
// days with its marks, drags and menus, and the calendar's two window forms
// (the event form and the date picker).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendar/meal_list.h"

namespace pantrela::ui {

class Screens;

// Control ids of the meal calendar screen.
enum MealIds : int {
  kIdMealPrint = 180, kIdMealChangeDate, kIdMealAddNote, kIdMealEdit, kIdMealDelete, kIdMealExport,
  kIdMealAll = 190, kIdMealList = 191, kIdMealUp, kIdMealBar, kIdMealDown,
};
inline constexpr int kKindMealList = 191;
// Fires once 500 ms after a press on an event row: the drag starts.
inline constexpr int kTimerDragHold = 403;

inline constexpr const char* kChangeDateEntries[4] = {
    "Change to today's date", "Jump to first meal on the calendar", "Jump to last meal on the calendar",
    "Select a date"};
inline constexpr const char* kMealRowMenuEntries[4] = {"Edit Current Meal", "Move Meals", "Copy Meals",
                                                       "Delete Meals"};

// The event form and the date picker drawn over the screen on show.
class MealWindowForms : public MealForms {
 public:
  explicit MealWindowForms(Screens& screens) : s_(screens) {}
  bool EditEventForm(const std::string& title, EventRecord& event) override;
  std::optional<Ymd> PickDate(const Ymd& start) override;

 private:
  Screens& s_;
};

class MealScreen {
 public:
  explicit MealScreen(Screens& screens);
  // The screen procedure: the block is loaded and the list built when it
  // opens, the block is saved sorted when it ends.
  void Run();
  // Opening: the block as the file holds it, the list built on the kept
  // window (the first build starts 14 days before today).
  void Open();
  void Layout();
  void Paint();
  void Dispatch(int id);

  MealPlanner& planner() { return p_; }
  // Row geometry in client pixels: the row under a client y (-1 outside
  // the list or below its last row), a row's top (may lie outside the
  // list) and height.
  int RowAt(int y) const;
  int RowTop(int row) const { return listY1_ + top_[size_t(row)] - scroll_; }
  int RowHeight(int row) const;
  int DayRowHeight() const;
  int EventRowHeight() const;
  // The tick box of event rows and the middle of the title column.
  int TickX() const { return tickX_ + 9; }
  int TitleX() const { return titleX_ + 40; }
  int scroll() const { return scroll_; }
  bool dragging() const { return drag_.mode == Drag::kDrag; }
  // The time a drop took with its save and repaint (the benchmark).
  double lastDropMs = 0;

 private:
  struct Drag {
    enum Mode { kNone, kPress, kMark, kDrag } mode = kNone;
    int button = 1;
    int fromRow = -1;
    int lastRow = -1;
    int startX = 0, startY = 0;
    bool wasSelected = false;
    bool keepMarks = false;  // pressed on one of several marked events
    bool ctrl = false;
    bool newState = false;   // marking: the state every passed row gets
    std::string label;
  };

  // Row tops after the rows changed, then the scroll the planner asked for.
  void Measure();
  void TakeRequests();
  void ClampScroll();
  void ShowRow(int row);
  int VisibleHeight() const { return listY2_ - listY1_; }
  int ContentHeight() const { return top_.empty() ? 0 : top_.back(); }
  void PaintList(int index);
  void PaintRow(int row, int y);
  void RepaintList();
  void DrawLabel();
  void Refresh();

  void Press();
  void DragTo();
  void Release();
  int DragRow(bool tick);
  void RowMenu(int x, int y);
  void ChangeDateMenu();
  void Open(int row);
  void OpenRecipe(int64_t recipeId);
  void EnterKey();
  bool RunKey();
  void Print();
  void Export();
  bool NeedMarks();
  void KeepMealChapterCurrent();

  Screens& s_;
  MealPlanner& p_;
  std::vector<int> top_;  // content y of each row, then the total height
  int scroll_ = 0;
  int listX1_ = 0, listY1_ = 0, listX2_ = 0, listY2_ = 0;
  int timeX_ = 0, tickX_ = 0, titleX_ = 0;
  Drag drag_;
  int barDrag_ = 0;
  int barGrab_ = 0;
};

}  // namespace pantrela::ui
