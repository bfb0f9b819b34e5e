/*
 * Shows the duplicate pairs one at a time in two side-by-side columns and lets either record be
 * marked for deletion. Run points pairs_ at the caller's vector, loads pair 0 and drives a modal
 * loop. In that loop Dispatch routes scroll-column input, buttons and keys, and Command changes
 * the pair or the marks, then lays out and paints again. Layout rebuilds the whole control table
 * but rewraps the columns only when their width changes. The painters installed by the constructor
 * draw from first_, and result_ stays -1 until something ends the run.
 */
#include "ui/compare_screen.h"

#include <algorithm>

#include "foundation/numtext.h"
#include "foundation/wrap_text.h"
#include "ui/full_window.h"
#include "ui/screens.h"
#include "widgets/list_widgets.h"
#include "widgets/modal_loop.h"
#include "widgets/text_area.h"

namespace pantrela::ui {

using namespace widgets;
using platform::InputState;

namespace {

constexpr int kTop = 52;
constexpr int kButtonHigh = 34;
constexpr int kButtonWide = 150;
constexpr int kArrowWide = 20;
constexpr int kPad = 8;  // between a column's edge and its text
constexpr uint32_t kHeadingInk = Rgb(0, 0, 128);
constexpr uint32_t kMarkedFill = Rgb(255, 230, 230);
constexpr uint32_t kMarkedBand = Rgb(190, 0, 0);

}  // namespace

// The painters these kinds had before are kept, and the destructor puts them back, so the screen
// can run over another screen's painters.
CompareScreen::CompareScreen(Screens& screens) : s_(screens) {
  oldList_ = s_.gui.SetKindPainter(kKindCompareList, [this](Gui&, int i) { PaintList(i); });
  oldBar_ = s_.gui.SetKindPainter(kKindCompareBar, [this](Gui& g, int i) {
    ScrollColumn::PaintBar(g, i, column_.Thumb(g, Rows(), VisibleRows(), first_));
  });
}

CompareScreen::~CompareScreen() {
  s_.gui.SetKindPainter(kKindCompareList, oldList_);
  s_.gui.SetKindPainter(kKindCompareBar, oldBar_);
}

// At least 8 pixels, so VisibleRows never divides by zero.
int CompareScreen::RowHeight() const { return std::max(8, s_.gui.fonts.fieldHeight); }
// The 2 pixels are the list's frame. At least one row counts as visible even in a list too short
// for one.
int CompareScreen::VisibleRows() const { return std::max(1, (listY2_ - listY1_ - 2) / RowHeight()); }
// Both columns scroll together, so the longer one sets the row count.
int CompareScreen::Rows() const { return int(std::max(leftLines_.size(), rightLines_.size())); }

// With no pairs it reads "Pair 0 of 0"; otherwise the shown number is pair_ + 1.
std::string CompareScreen::CounterText() const {
  const int count = pairs_ ? int(pairs_->size()) : 0;
  return "Pair " + Thousands(count ? pair_ + 1 : 0) + " of " + Thousands(count);
}

// Answers false when there are no pairs or pair_ is out of range, so painting outside a run shows
// no marks.
bool CompareScreen::Marked(bool right) const {
  if (!pairs_ || pair_ >= int(pairs_->size())) return false;
  const DuplicatePair& p = (*pairs_)[size_t(pair_)];
  return right ? p.markRight : p.markLeft;
}

// Rebuilds the table from entry 0 on every repaint, using the current window size, so it also
// picks up a resized window or a wider counter.
void CompareScreen::Layout() {
  Gui& g = s_.gui;
  const int W = g.Width(), H = g.Height();
  int n = 0;
  AddFullWindowTop(s_, n, kCompareCaption);

  // The pair counter between its arrows, the commands on the right.
  const int y1 = kTop, y2 = kTop + kButtonHigh;
  g.AddControl(n, {.id = kIdComparePrevious, .kind = kKindButton, .x1 = 20, .y1 = y1, .x2 = 20 + kButtonHigh,
                   .y2 = y2, .foreground = kBlack, .background = kButtonFace, .caption = "ARROW_LEFT"});
  const std::string counter = CounterText();
  // The counter's width follows its text, at least 120 pixels, so the right arrow moves over as
  // the counts grow.
  const int counterW = std::max(120, g.canvas.TextWidth(g.fonts[kFontScreenBold], counter) + 20);
  const int cx1 = 20 + kButtonHigh + 4;
  g.AddControl(n, {.id = kIdCompareCounter, .kind = kKindText, .x1 = cx1, .y1 = y1 + 6, .x2 = cx1 + counterW,
                   .y2 = y2, .foreground = kBlack, .font = kFontScreenBold, .caption = counter, .align = 2});
  const int nx1 = cx1 + counterW + 4;
  g.AddControl(n, {.id = kIdCompareNext, .kind = kKindButton, .x1 = nx1, .y1 = y1, .x2 = nx1 + kButtonHigh, .y2 = y2,
                   .foreground = kBlack, .background = kButtonFace, .caption = "ARROW_RIGHT"});
  struct Def {
    int id;
    const char* caption;
  };
  static const Def kRight[] = {{kIdUnmarkAll, "Unmark All"}, {kIdDeleteMarked, "Delete Marked"},
                               {kIdCompareCancel, "Cancel"}};
  // Three buttons with 6-pixel gaps end 20 pixels from the right edge.
  int x = W - 20 - 3 * kButtonWide - 2 * 6;
  for (const Def& d : kRight) {
    g.AddControl(n, {.id = d.id, .kind = kKindButton, .x1 = x, .y1 = y1, .x2 = x + kButtonWide, .y2 = y2,
                     .foreground = kBlack, .background = kButtonFace, .font = kFontButton, .accelerator = 1,
                     .caption = d.caption});
    x += kButtonWide + 6;
  }

  // The two columns and their scroll column.
  listX1_ = 20;
  listY1_ = y2 + 10;
  // The minimums keep a 200-pixel-wide list of at least three rows in a small window.
  listX2_ = std::max(listX1_ + 200, W - 20 - kArrowWide);
  listY2_ = std::max(listY1_ + 3 * RowHeight(), H - 54);
  // middle_ splits the list into two equal columns. The left column's width is the wrapping width.
  middle_ = (listX1_ + listX2_) / 2;
  g.AddControl(n, {.id = kIdCompareList, .kind = kKindCompareList, .x1 = listX1_, .y1 = listY1_, .x2 = listX2_,
                   .y2 = listY2_, .foreground = kBlack, .background = kWhite, .font = kFontScreen});
  column_.Add(g, n, listX2_, listY1_, listX2_ + kArrowWide, listY2_);

  // A mark button under each column.
  const int by1 = H - 44, by2 = H - 10;
  for (bool right : {false, true}) {
    const int mid = right ? (middle_ + listX2_) / 2 : (listX1_ + middle_) / 2;
    g.AddControl(n, {.id = right ? kIdMarkRight : kIdMarkLeft, .kind = kKindButton, .x1 = mid - kButtonWide / 2,
                     .y1 = by1, .x2 = mid + kButtonWide / 2, .y2 = by2, .foreground = kBlack,
                     .background = kButtonFace, .font = kFontButton, .accelerator = 6,
                     .caption = right ? "Mark Right" : "Mark Left"});
  }
  g.AddControl(n, {.id = kIdEnd});

  // ShowPair sets wrappedWidth_ to -1, so a new pair is always wrapped. ScrollTo then clamps
  // first_ to the new row count.
  if (wrappedWidth_ != middle_ - listX1_) WrapColumns();
  ScrollTo(first_);
}

// The lines of each column: title, chapter and photo, then the text broken
// to the column's width.
void CompareScreen::WrapColumns() {
  Gui& g = s_.gui;
  wrappedWidth_ = middle_ - listX1_;
  const std::array<int, 256> widths = ByteWidths(g, kFontScreen);
  // Per-byte widths of the screen font. The wrap width leaves kPad on each side and never goes
  // under 40.
  const WrapMeasure measure{widths.data(), std::max(40, wrappedWidth_ - 2 * kPad)};
  Collection& db = s_.collection;
  for (bool right : {false, true}) {
    const CurrentRecord& r = right ? right_ : left_;
    std::vector<std::string>& lines = right ? rightLines_ : leftLines_;
    lines.clear();
    auto add = [&](std::string_view text) {
      for (std::string& l : WrapTextLines(text, measure)) lines.push_back(std::move(l));
    };
    add("Title: " + r.title);
    add("Chapter: " + db.ChapterDisplayName(r.chapterKey()));
    add(std::string("Photo: ") + (r.photo.empty() ? "No" : "Yes"));
    lines.emplace_back();
    // Ingredients appear only for recipes that have some, followed by a blank row.
    if (r.kind() == kKindRecipe && !r.ingredients.empty()) {
      add(r.ingredients);
      lines.emplace_back();
    }
    add(r.directions);
  }
}

void CompareScreen::Paint() {
  s_.gui.DrawAllControls();
  s_.gui.ShowAll();
}

// Each column is tinted if marked, then clipped so long lines stop at the divider, and the band
// goes over its text.
void CompareScreen::PaintList(int index) {
  Gui& g = s_.gui;
  platform::Canvas& cv = g.canvas;
  const Control& c = g.table[size_t(index)];
  cv.FramedFill(c.x1, c.y1, c.x2, c.y2, kWhite, kListFrame);
  const int rh = RowHeight();
  const FontDesc& font = g.fonts[kFontScreen];
  for (bool right : {false, true}) {
    const int x1 = right ? middle_ : c.x1 + 1, x2 = right ? c.x2 - 1 : middle_;
    if (Marked(right)) cv.FillRect(x1, c.y1 + 1, x2, c.y2 - 1, kMarkedFill);
    const std::vector<std::string>& lines = right ? rightLines_ : leftLines_;
    cv.SetClip(x1, c.y1 + 1, x2, c.y2 - 1);
    // Rows from first_ down to the list's bottom edge; rows 0 to 2 of each column get the heading
    // ink.
    for (int row = first_, y = c.y1 + 1; row < int(lines.size()) && y < c.y2 - 1; ++row, y += rh)
      cv.DrawText(x1 + kPad, y + 1, platform::kTextLeft, row < 3 ? kHeadingInk : kBlack, font, lines[size_t(row)]);
    if (Marked(right)) {
      // Across the column, wherever it is scrolled.
      const FontDesc& big = g.fonts[kFontHeading28];
      const int mid = (c.y1 + c.y2) / 2;
      // The band is placed at the list's vertical middle rather than at a row, so it stays put
      // while the text scrolls under it.
      cv.FillRect(x1, mid - 26, x2, mid + 26, kMarkedBand);
      cv.DrawText((x1 + x2) / 2, mid - 17, platform::kTextCentre, kWhite, big, kMarkedToDelete);
    }
  }
  // The clip goes back to the whole list so the divider can cross both columns.
  cv.SetClip(c.x1, c.y1, c.x2, c.y2);
  cv.Line(middle_, c.y1 + 1, middle_, c.y2 - 1, kListFrame);
}

// Scrolling redraws only the list and its bar; a control not found in the table is skipped.
void CompareScreen::RepaintList() {
  Gui& g = s_.gui;
  for (int id : {kIdCompareList, kIdCompareBar}) {
    const int i = g.Find(id);
    if (i < 0) continue;
    g.DrawControl(i);
    g.ShowControl(i);
  }
}

// Keeps the last page full: with 50 rows and 20 visible, the first row can be 0 to 30.
void CompareScreen::ScrollTo(int first) { first_ = std::clamp(first, 0, std::max(0, Rows() - VisibleRows())); }

void CompareScreen::ShowPair(int pair) {
  if (!pairs_ || pairs_->empty()) return;
  pair_ = std::clamp(pair, 0, int(pairs_->size()) - 1);
  const DuplicatePair& p = (*pairs_)[size_t(pair_)];
  left_ = LoadDuplicateRecord(s_.collection, p.left);
  right_ = LoadDuplicateRecord(s_.collection, p.right);
  first_ = 0;
  wrappedWidth_ = -1;
}

void CompareScreen::Command(int id) {
  Dialogs& d = s_.ctx.dialogs();
  std::vector<DuplicatePair>& pairs = *pairs_;
  switch (id) {
    case kIdComparePrevious:
    case kIdCompareNext: {
      // Clamped to the pairs. At either end nothing changes and there is no repaint.
      const int to = std::clamp(pair_ + (id == kIdCompareNext ? 1 : -1), 0, int(pairs.size()) - 1);
      if (to == pair_) return;
      ShowPair(to);
      break;
    }
    // The marks toggle in the caller's vector, so they survive moving between pairs and remain
    // after Run.
    case kIdMarkLeft: pairs[size_t(pair_)].markLeft = !pairs[size_t(pair_)].markLeft; break;
    case kIdMarkRight: pairs[size_t(pair_)].markRight = !pairs[size_t(pair_)].markRight; break;
    case kIdUnmarkAll:
      if (d.Message(kConfirmUnmarkAll, "OK|Cancel", 1) == 1)
        for (DuplicatePair& p : pairs) p.markLeft = p.markRight = false;
      break;
    case kIdDeleteMarked: {
      // A record marked in several pairs is one record to delete.
      const size_t count = CountMarkedRecords(pairs);
      if (count == 0) {
        d.Message(kNoneMarked, "OK", 1);
        break;
      }
      // Confirming ends the run with the count of records; declining stays on the screen.
      if (d.Message("Are you sure you want to delete|the " + Plain(int64_t(count)) + " selected recipes?",
                    "OK|Cancel", 1) == 1) {
        result_ = int(count);
        return;
      }
      break;
    }
    case kIdCompareCancel: result_ = 0; return;
    default: return;
  }
  // A dialog may have started the program's closing, in which case nothing is laid out.
  if (s_.ctx.Quitting()) return;
  Layout();
  Paint();
}

void CompareScreen::Dispatch(int id) {
  Gui& g = s_.gui;
  const InputState& in = g.Input();
  int first = first_;
  // The scroll column sees the input first. Anything it takes ends the event, repainting only when
  // the first row changed.
  if (column_.Handle(g, Rows(), VisibleRows(), 1, first)) {
    if (first != first_) {
      ScrollTo(first);
      RepaintList();
    }
    return;
  }
  if (id != 0) {
    Command(id);
    return;
  }
  // Escape ends the run as Cancel does.
  if (in.charKey == platform::kCharEscape) {
    result_ = 0;
    return;
  }
  if (!in.keyDown) return;
  if (in.virtualKey == platform::kVkLeft || in.virtualKey == platform::kVkRight) {
    Command(in.virtualKey == platform::kVkLeft ? kIdComparePrevious : kIdCompareNext);
    return;
  }
  // The keys scroll the two columns: the top row moves as a selection would.
  const int maxFirst = std::max(0, Rows() - VisibleRows());
  // Passing maxFirst + 1 as the row count makes the navigation keys move first_ within
  // 0..maxFirst, as they would move a selection.
  if (auto to = NavigationTarget(in.virtualKey, first_, maxFirst + 1, VisibleRows())) {
    const int was = first_;
    ScrollTo(*to);
    if (first_ != was) RepaintList();
  }
}

int CompareScreen::Run(std::vector<DuplicatePair>& pairs) {
  Gui& g = s_.gui;
  AppContext& ctx = s_.ctx;
  // With no pairs, answers 0 without showing anything.
  if (pairs.empty()) return 0;
  pairs_ = &pairs;
  result_ = -1;
  column_.Reset();
  ShowPair(0);
  // The current screen number is saved and put back afterwards, with a full redraw asked for the
  // screen beneath.
  const int previous = ctx.screen;
  ctx.screen = kScreenCompare;
  {
    // The screen runs inside the index screen: the loop puts that screen's
    // table and image aside and brings them back.
    ModalLoop loop(g);
    loop.repaint = [this] {
      Layout();
      Paint();
    };
    loop.repaint();
    int id = 0;
    while (result_ < 0 && loop.Next(id)) {
      // A redraw request is answered with a fresh layout and paint, and that event goes no
      // further.
      if (g.window.redraw) {
        g.window.redraw = false;
        loop.repaint();
        continue;
      }
      Dispatch(id);
    }
  }
  ctx.screen = previous;
  g.window.redraw = true;
  // The pointer to the caller's vector is not kept past Run.
  pairs_ = nullptr;
  // Closing the program deletes nothing.
  return ctx.Quitting() ? 0 : std::max(0, result_);
}

}  // namespace pantrela::ui
