// The duplicate recipe comparison screen (10): the pairs found by the
// duplicate search side by side, one pair at a time, in a two-column list
// that scrolls; each record of the pair can be marked to delete. The
// screen runs inside the index screen and answers how many records to
// delete (0 for none).
#pragma once

#include <string>
#include <vector>

#include "database/duplicates.h"
#include "ui/scroll_column.h"
#include "widgets/gui.h"

namespace pantrela::ui {

class Screens;

// The comparison screen's number while it runs.
inline constexpr int kScreenCompare = 10;

enum CompareIds : int {
  kIdComparePrevious = 130, kIdCompareNext, kIdMarkLeft, kIdMarkRight, kIdUnmarkAll, kIdDeleteMarked,
  kIdCompareCancel, kIdCompareCounter,
  kIdCompareList = 370, kIdCompareUp = 371, kIdCompareBar = 372, kIdCompareDown = 373,
};
inline constexpr int kKindCompareList = 370;
inline constexpr int kKindCompareBar = 372;

inline constexpr const char* kCompareCaption = "Compare Duplicate Recipes";
inline constexpr const char* kMarkedToDelete = "Marked to Delete";
inline constexpr const char* kConfirmUnmarkAll = "Are you sure you want to|remove marks from all duplicates?";
inline constexpr const char* kNoneMarked = "No recipes are marked for deletion";

class CompareScreen {
 public:
  explicit CompareScreen(Screens& screens);
  ~CompareScreen();
  CompareScreen(const CompareScreen&) = delete;
  CompareScreen& operator=(const CompareScreen&) = delete;

  // Runs until "Delete Marked" is confirmed (the count of records marked),
  // "Cancel" or closing the program (0). The marks are left in `pairs`.
  int Run(std::vector<DuplicatePair>& pairs);

  // Lays the screen out for the window size (tests read the table).
  void Layout();
  // What the screen shows: the pair on show (from 0), the first row of the
  // columns on show, the rows of each column.
  int pair() const { return pair_; }
  int firstRow() const { return first_; }
  int VisibleRows() const;
  const std::vector<std::string>& Column(bool right) const { return right ? rightLines_ : leftLines_; }
  // "Pair 2 of 5".
  std::string CounterText() const;

 private:
  void Paint();
  void Dispatch(int id);
  void Command(int id);
  void ShowPair(int pair);
  void WrapColumns();
  void ScrollTo(int first);
  void RepaintList();
  void PaintList(int index);
  int Rows() const;
  int RowHeight() const;
  bool Marked(bool right) const;

  Screens& s_;
  std::vector<DuplicatePair>* pairs_ = nullptr;
  widgets::Gui::KindPainter oldList_, oldBar_;
  ScrollColumn column_{kIdCompareUp, kIdCompareBar, kIdCompareDown, kKindCompareBar};
  int pair_ = 0;
  int first_ = 0;
  int result_ = -1;  // the count the screen ends with, -1 while it runs
  // The records of the pair on show and their lines as laid out.
  CurrentRecord left_, right_;
  std::vector<std::string> leftLines_, rightLines_;
  int wrappedWidth_ = -1;
  int listX1_ = 0, listY1_ = 0, listX2_ = 0, listY2_ = 0, middle_ = 0;
};

}  // namespace pantrela::ui
