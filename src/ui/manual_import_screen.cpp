/*
 * Runs a modal full-window screen that lists imported text lines so the user can mark lines as
 * title, yield, ingredients or directions. The constructor installs painters for the list and bar
 * control kinds, and the destructor puts the previous ones back. Run binds the session and lines,
 * then loops; each repaint rebuilds the layout, keeps the current line visible and paints.
 * Dispatch routes input in order: an active drag selection, a press in the list, the scroll
 * column, button commands, then navigation keys. The list bounds set by Layout feed RowAt and
 * VisibleRows, so Layout must run before either is used.
 */
#include "ui/manual_import_screen.h"

#include <algorithm>

#include "ui/full_window.h"
#include "ui/screens.h"
#include "widgets/list_widgets.h"
#include "widgets/modal_loop.h"

namespace pantrela::ui {

using namespace widgets;
using platform::InputState;

namespace {

constexpr uint32_t kSelection = Rgb(200, 214, 240);
constexpr int kTop = 52;
constexpr int kButtonHigh = 34;
constexpr int kButtonWide = 150;
constexpr int kArrowWide = 20;
constexpr int kMarkStrip = 8;  // the coloured strip left of a marked line
// Timer that keeps extending a drag selection while the button is held, even when the mouse is
// still.
constexpr int kTimerDragScroll = 402;

struct ButtonDef {
  int id;
  const char* caption;
};
// The buttons stack top to bottom in this order.
const ButtonDef kButtons[] = {
    {kIdManualTitle, "Title"},         {kIdManualYield, "Yield"},         {kIdManualIngredients, "Ingredients"},
    {kIdManualDirections, "Directions"}, {kIdManualUnmark, "Unmark"},     {kIdManualClearAll, "Clear All"},
    {kIdManualSave, "Save"},           {kIdManualFinished, "Finished"},
};

}  // namespace

// Unmarked lines get black. The same colour is used for the line text and its strip.
uint32_t ManualMarkColour(int mark) {
  switch (mark) {
    case kMarkTitle: return Rgb(176, 0, 0);
    case kMarkYield: return Rgb(128, 0, 160);
    case kMarkIngredients: return Rgb(0, 120, 0);
    case kMarkDirections: return Rgb(0, 60, 190);
    default: return kBlack;
  }
}

ManualImportScreen::ManualImportScreen(Screens& screens) : s_(screens) {
  // The painters these calls return are kept so the destructor can restore them.
  oldList_ = s_.gui.SetKindPainter(kKindManualList, [this](Gui&, int i) { PaintList(i); });
  oldBar_ = s_.gui.SetKindPainter(kKindManualBar, [this](Gui&, int i) { PaintBar(i); });
}

ManualImportScreen::~ManualImportScreen() {
  s_.gui.SetKindPainter(kKindManualList, oldList_);
  s_.gui.SetKindPainter(kKindManualBar, oldBar_);
}

// The floor of 8 keeps the divisions in RowAt and VisibleRows from dividing by zero.
int ManualImportScreen::RowHeight() const { return std::max(8, s_.gui.fonts.fieldHeight); }

int ManualImportScreen::ListWidth() {
  const int W = s_.gui.Width();
  // Leaves room for the margins, arrow column and button column. For example, W = 800 gives 800 -
  // 20 - 150 - 40 - 20 - 20 = 550. The list is never narrower than 200.
  return std::max(200, W - 20 - kButtonWide - 40 - kArrowWide - 20);
}

int ManualImportScreen::ByteWidth(unsigned char c) {
  const char text[2] = {char(c), 0};
  return s_.gui.canvas.TextWidth(s_.gui.fonts[kFontScreen], std::string_view(text, 1));
}

// The 2 pixels are the top and bottom frame. For example, listY1_ = 82, listY2_ = 556 and a row
// height of 20 give (556 - 82 - 2) / 20 = 23 rows.
int ManualImportScreen::VisibleRows() const { return std::max(1, (listY2_ - listY1_ - 2) / RowHeight()); }

void ManualImportScreen::Layout() {
  Gui& g = s_.gui;
  const int W = g.Width(), H = g.Height();
  int n = 0;
  AddFullWindowTop(s_, n, "Manual Import");
  g.AddControl(n, {.id = kIdManualInstruction, .kind = kKindText, .x1 = 20, .y1 = kTop - 2, .x2 = W - 20,
                   .y2 = kTop + 22, .foreground = kNavy, .font = kFontScreenBold,
                   .caption = session_ ? session_->Instruction() : ""});
  listX1_ = 20;
  listY1_ = kTop + 30;
  listX2_ = listX1_ + ListWidth();
  // The list is at least three rows tall. Otherwise it ends 44 pixels above the bottom, which
  // leaves room for the status line.
  listY2_ = std::max(listY1_ + 3 * RowHeight(), H - 44);
  g.AddControl(n, {.id = kIdManualList, .kind = kKindManualList, .x1 = listX1_, .y1 = listY1_, .x2 = listX2_,
                   .y2 = listY2_, .foreground = kBlack, .background = kWhite, .font = kFontScreen});
  // The scroll column sits directly right of the list.
  column_.Add(g, n, listX2_, listY1_, listX2_ + kArrowWide, listY2_);
  const int cx2 = W - 20, cx1 = cx2 - kButtonWide;
  int y = listY1_;
  for (const ButtonDef& b : kButtons) {
    g.AddControl(n, {.id = b.id, .kind = kKindButton, .x1 = cx1, .y1 = y, .x2 = cx2, .y2 = y + kButtonHigh,
                     .foreground = kBlack, .background = kButtonFace, .font = kFontButton, .accelerator = 1,
                     .caption = b.caption});
    // The wider gaps after Directions and Clear All split the buttons into three groups.
    y += kButtonHigh + (b.id == kIdManualDirections || b.id == kIdManualClearAll ? 22 : 6);
  }
  g.AddControl(n, {.id = kIdManualStatus, .kind = kKindText, .x1 = 20, .y1 = H - 34, .x2 = W - 20, .y2 = H - 10,
                   .foreground = kBlack, .font = kFontScreen, .caption = session_ ? session_->Status() : ""});
  g.AddControl(n, {.id = kIdEnd});
}

void ManualImportScreen::Paint() {
  s_.gui.DrawAllControls();
  s_.gui.ShowAll();
}

int ManualImportScreen::RowAt(int y) const {
  // One pixel is subtracted for the frame. For example, listY1_ = 82, a row height of 20,
  // firstVisible 10 and y = 125 give (125 - 83) / 20 = 2, so row 12.
  const int row = lines_->firstVisible + (y - listY1_ - 1) / RowHeight();
  if (y < listY1_) return lines_->firstVisible - 1;
  return row;
}

void ManualImportScreen::PaintList(int index) {
  Gui& g = s_.gui;
  platform::Canvas& cv = g.canvas;
  const Control& c = g.table[size_t(index)];
  cv.FramedFill(c.x1, c.y1, c.x2, c.y2, kWhite, kListFrame);
  if (!lines_) return;
  const int rh = RowHeight();
  const FontDesc& font = g.fonts[kFontScreen];
  const FontDesc& bold = g.fonts[kFontScreenBold];
  const int lo = lines_->SelectionLow(), hi = lines_->SelectionHigh();
  // Stops at the last line or the list's bottom edge. A partly visible last row is cut by the
  // clip.
  for (int row = lines_->firstVisible, y = c.y1 + 1; row < lines_->count() && y < c.y2 - 1; ++row, y += rh) {
    const ManualLine& line = lines_->lines[size_t(row)];
    // Clipping each row keeps long text inside its row and off the frame.
    cv.SetClip(c.x1 + 1, y, c.x2 - 1, std::min(c.y2 - 1, y + rh));
    if (row >= lo && row <= hi) cv.FillRect(c.x1 + 1, y, c.x2 - 1, y + rh, kSelection);
    // The current line gets a navy frame drawn over the selection fill.
    if (row == lines_->current) cv.FramedFill(c.x1 + 1, y, c.x2 - 1, y + rh - 1, kSelection, kNavy);
    if (line.mark != kMarkNone) cv.FillRect(c.x1 + 2, y + 2, c.x1 + 2 + kMarkStrip - 2, y + rh - 2, ManualMarkColour(line.mark));
    cv.DrawText(c.x1 + 4 + kMarkStrip, y + 1, platform::kTextLeft, ManualMarkColour(line.mark),
                line.mark == kMarkTitle ? bold : font, line.text);
  }
  cv.SetClip(c.x1, c.y1, c.x2, c.y2);
}

ScrollThumb ManualImportScreen::Thumb() const {
  // Before Run binds lines, the thumb is a default ScrollThumb.
  return lines_ ? column_.Thumb(s_.gui, lines_->count(), VisibleRows(), lines_->firstVisible) : ScrollThumb{};
}

void ManualImportScreen::PaintBar(int index) { ScrollColumn::PaintBar(s_.gui, index, Thumb()); }

// Redraws only the list and its bar, not the whole window.
void ManualImportScreen::RepaintList() {
  Gui& g = s_.gui;
  for (int id : {kIdManualList, kIdManualBar}) {
    const int i = g.Find(id);
    if (i < 0) continue;
    g.DrawControl(i);
    g.ShowControl(i);
  }
}

void ManualImportScreen::ScrollTo(int first) {
  // For example, 50 lines with 23 visible allow a first line of at most 27.
  const int maxFirst = std::max(0, lines_->count() - VisibleRows());
  lines_->firstVisible = std::clamp(first, 0, maxFirst);
}

void ManualImportScreen::KeepCurrentVisible() {
  ScrollTo(ScrollToShow(lines_->firstVisible, lines_->current, lines_->current + 1, VisibleRows()));
}

void ManualImportScreen::MoveTo(int line, bool extend) {
  // With no lines, the clamp below would have an upper bound of -1.
  if (lines_->lines.empty()) return;
  lines_->current = std::clamp(line, 0, lines_->count() - 1);
  // Without extend, the anchor follows the current line, so the selection shrinks to that line.
  // With extend, the anchor stays put.
  if (!extend) lines_->anchor = lines_->current;
  KeepCurrentVisible();
  RepaintList();
}

void ManualImportScreen::PressInList() {
  const InputState& in = s_.gui.Input();
  const int row = RowAt(in.mouseY);
  // Clicks above the list or below its last line are ignored.
  if (row < 0 || row >= lines_->count()) return;
  if (in.heldButton == 2) {
    // A right click on a line outside the selection selects that line.
    if (row < lines_->SelectionLow() || row > lines_->SelectionHigh()) MoveTo(row, false);
    RightClickMenu();
    return;
  }
  MoveTo(row, in.shift);
  // The drag continues in Dispatch until the button is released.
  selecting_ = true;
  s_.gui.window.SetTimer(kTimerDragScroll, 60);
}

void ManualImportScreen::DragInList() {
  const InputState& in = s_.gui.Input();
  int row = RowAt(in.mouseY);
  // Past the list's edges the list scrolls one line per step.
  if (in.mouseY < listY1_) row = lines_->current - 1;
  else if (in.mouseY > listY2_) row = lines_->current + 1;
  // The max keeps the clamp bounds valid when the list is empty.
  row = std::clamp(row, 0, std::max(0, lines_->count() - 1));
  if (row != lines_->current) MoveTo(row, true);
}

void ManualImportScreen::RightClickMenu() {
  const InputState& in = s_.gui.Input();
  static const std::vector<std::string> kChoices = {"Title", "Ingredients", "Directions", "Yield/Servings",
                                                    "Edit Current Line"};
  // Any result outside 0 to 4 changes nothing, but the screen is still laid out and painted again.
  const int chosen = s_.ctx.dialogs().PopupList(in.mouseX, in.mouseY, 200, kChoices);
  switch (chosen) {
    case 0: session_->Mark(kMarkTitle); break;
    case 1: session_->Mark(kMarkIngredients); break;
    case 2: session_->Mark(kMarkDirections); break;
    case 3: session_->Mark(kMarkYield); break;
    case 4: session_->EditLine(); break;
    default: break;
  }
  // Layout runs again so the instruction and status captions reread the session.
  Layout();
  Paint();
}

void ManualImportScreen::Command(int id) {
  switch (id) {
    case kIdManualTitle: session_->Mark(kMarkTitle); break;
    case kIdManualYield: session_->Mark(kMarkYield); break;
    case kIdManualIngredients: session_->Mark(kMarkIngredients); break;
    case kIdManualDirections: session_->Mark(kMarkDirections); break;
    case kIdManualUnmark: session_->Mark(kMarkNone); break;
    case kIdManualClearAll: session_->ClearAll(); break;
    case kIdManualSave: session_->Save(); break;
    // Finished skips the relayout. It sets finished_, which stops Run's loop.
    case kIdManualFinished:
      session_->Finish();
      finished_ = true;
      return;
    // Unknown ids cause no repaint.
    default: return;
  }
  Layout();
  Paint();
}

void ManualImportScreen::Dispatch(int id) {
  Gui& g = s_.gui;
  const InputState& in = g.Input();
  // While a drag is active it takes all input. A release, or no button held, ends it and stops the
  // timer.
  if (selecting_) {
    if (in.released || in.heldButton == 0) {
      selecting_ = false;
      g.window.KillTimer(kTimerDragScroll);
    } else if (in.moved || (in.timer && in.lastTimer == kTimerDragScroll)) {
      DragInList();
    }
    return;
  }
  if (in.pressed && g.overId == kIdManualList) {
    PressInList();
    return;
  }
  int first = lines_->firstVisible;
  // The column may change first through the reference, using a step of one line. ScrollTo then
  // clamps it.
  if (column_.Handle(g, lines_->count(), VisibleRows(), 1, first)) {
    ScrollTo(first);
    RepaintList();
    return;
  }
  // A nonzero id means a control was activated.
  if (id != 0) {
    Command(id);
    return;
  }
  if (in.keyDown) {
    // Shift extends the selection from the anchor.
    if (auto to = NavigationTarget(in.virtualKey, lines_->current, lines_->count(), VisibleRows()))
      MoveTo(*to, in.shift);
  }
}

bool ManualImportScreen::Run(ManualImportSession& session, ManualLines& lines) {
  Gui& g = s_.gui;
  AppContext& ctx = s_.ctx;
  // Both pointers are valid only during Run and are cleared before it returns.
  session_ = &session;
  lines_ = &lines;
  finished_ = false;
  selecting_ = false;
  column_.Reset();
  const int previous = ctx.screen;
  ctx.screen = kScreenManualImport;
  {
    // The screen runs inside the one that started the import: the loop puts
    // that screen's table and image aside and brings them back.
    ModalLoop loop(g);
    loop.repaint = [this] {
      Layout();
      KeepCurrentVisible();
      Paint();
    };
    // The first paint happens before any input arrives.
    loop.repaint();
    int id = 0;
    while (!finished_ && loop.Next(id)) {
      // A redraw request repaints the whole screen, and that event is not dispatched.
      if (g.window.redraw) {
        g.window.redraw = false;
        loop.repaint();
        continue;
      }
      Dispatch(id);
    }
    // Stops the drag timer in case the loop ends while a drag is active.
    g.window.KillTimer(kTimerDragScroll);
  }
  ctx.screen = previous;
  // Asks the screen underneath to repaint once its table and image come back.
  g.window.redraw = true;
  session_ = nullptr;
  lines_ = nullptr;
  // This is true only when Finished was pressed. It is false when the loop ended some other way.
  return finished_;
}

}  // namespace pantrela::ui
