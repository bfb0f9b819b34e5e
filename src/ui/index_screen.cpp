// The recipe index screen: chapter list, recipe list, commands, and the
// hand-over of files from a second copy or a drop.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>

#include "database/duplicates.h"
#include "database/recipe_ops.h"
#include "export/destinations.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/text.h"
#include "import/collection_target.h"
#include "import/import_files.h"
#include "platform/window.h"
#include "ui/compare_screen.h"
#include "ui/manual_import_screen.h"
#include "ui/print_screens.h"
#include "ui/screens.h"
#include "ui/recipe_view.h"
#include "widgets/list_widgets.h"

namespace pantrela::ui {

using namespace widgets;
using platform::InputState;

namespace {

// kTop is where the menu buttons and the command column start. kArrowWide is both the width of the
// scroll column and the height of each arrow button.
constexpr uint32_t kChapterText = Rgb(70, 70, 110);
constexpr int kTop = 64;
constexpr int kButtonHigh = 34;
constexpr int kArrowWide = 20;

// A steady clock in milliseconds, used only to time RepaintList and RebuildRecipes.
double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A small camera: body, lens and the view-finder hump.
void DrawCamera(platform::Canvas& cv, int x, int y, uint32_t colour) {
  cv.FillRect(x + 4, y, x + 10, y + 3, colour);
  cv.FillRect(x, y + 2, x + 16, y + 12, colour);
  cairo_t* cr = cv.Cairo();
  cairo_new_path(cr);
  // A full circle (about 2π radians) filled white, which makes the lens.
  cairo_arc(cr, x + 8, y + 7, 3.2, 0, 6.2832);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
}

}  // namespace

// The painters capture this screen, so drawing the three custom kinds calls back into this object.
IndexScreen::IndexScreen(Screens& screens) : s_(screens) {
  s_.gui.SetKindPainter(kKindChapterList, [this](Gui&, int i) { PaintList(i, true); });
  s_.gui.SetKindPainter(kKindRecipeList, [this](Gui&, int i) { PaintList(i, false); });
  s_.gui.SetKindPainter(kKindScrollBar, [this](Gui&, int i) { PaintScrollBar(i); });
}

ListModel& IndexScreen::List(bool chapters) {
  return chapters ? s_.collection.chapterList() : s_.collection.recipeList();
}
const ListModel& IndexScreen::List(bool chapters) const {
  return chapters ? s_.collection.chapterList() : s_.collection.recipeList();
}

// Rows are at least 8 px high, even with a smaller field font.
int IndexScreen::itemHeight() const { return std::max(8, s_.gui.fonts.fieldHeight); }

std::string IndexScreen::ChapterCountText() const { return Thousands(List(true).count()) + " Chapters"; }
std::string IndexScreen::RecipeCountText() const { return Thousands(List(false).count()) + " Recipes"; }

// An empty recipe list counts as not all checked.
bool IndexScreen::AllRecipesChecked() const {
  const ListModel& L = List(false);
  if (L.entries.empty()) return false;
  for (uint32_t e : L.entries)
    if (!s_.collection.IsChecked(e)) return false;
  return true;
}

// Reserved chapters have no check box and are skipped. The result is false when there are no other
// chapters.
bool IndexScreen::AllChaptersChecked() const {
  bool any = false;
  for (uint32_t e : List(true).entries) {
    if (s_.collection.Entry(e).chapterKey() <= kReservedKeyMax) continue;
    if (!s_.collection.IsChecked(e)) return false;
    any = true;
  }
  return any;
}

// ---------------------------------------------------------------- layout

void IndexScreen::Layout() {
  Gui& g = s_.gui;
  const int W = g.Width(), H = g.Height();
  const int ih = itemHeight();
  int n = 0;
  g.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x1 = 0, .y1 = 0, .x2 = W, .y2 = H, .background = kPage});
  s_.AddTabBar(n);

  // The chapter panel takes 26% of the width; with W = 1000 it ends at 280 and the recipe panel
  // starts at 320. The recipe panel is kept at least 100 px wide, even when that runs under the
  // command column.
  const int chX1 = 20, chX2 = 20 + int(0.26 * W);
  const int cmdW = g.canvas.TextWidth(g.fonts[kFontButton], "Add Recipe") + 55;
  const int cmdX2 = W - 20, cmdX1 = cmdX2 - cmdW;
  const int rcX1 = chX2 + 40, rcX2 = std::max(rcX1 + 100, cmdX1);
  // The lists start under the menu buttons at 64 + 34 + 6 = 104 and end 40 px above the bottom,
  // with at least one row of height.
  const int listTop = kTop + kButtonHigh + 6, listBottom = std::max(listTop + ih, H - 40);

  // Builds one panel: menu button, list, up arrow (base+1), scroll bar (base+2), down arrow
  // (base+3), check-all box (base+4) and count text.
  auto panel = [&](bool chapters, int x1, int x2) {
    const int base = chapters ? kIdChapterList : kIdRecipeList;
    g.AddControl(n, {.id = chapters ? kIdChaptersMenu : kIdRecipesMenu, .kind = kKindButton, .x1 = x1, .y1 = kTop,
                     .x2 = x2, .y2 = kTop + kButtonHigh, .foreground = kBlack, .background = kButtonFace,
                     .font = kFontButton, .caption = chapters ? "Chapters>" : "Recipes>"});
    ListBox& box = chapters ? chapterBox_ : recipeBox_;
    // The list area stops at the scroll column; barX1 is where that column begins.
    box = ListBox{x1, listTop, x2 - kArrowWide, listBottom, x2 - kArrowWide};
    g.AddControl(n, {.id = base, .kind = chapters ? kKindChapterList : kKindRecipeList, .x1 = box.x1, .y1 = box.y1,
                     .x2 = box.x2, .y2 = box.y2, .foreground = kBlack, .background = kWhite, .font = kFontScreen});
    g.AddControl(n, {.id = base + 1, .kind = kKindButton, .x1 = box.barX1, .y1 = listTop, .x2 = x2,
                     .y2 = listTop + kArrowWide, .foreground = kBlack, .background = kButtonFace,
                     .caption = "ARROW_UP"});
    g.AddControl(n, {.id = base + 2, .kind = kKindScrollBar, .x1 = box.barX1, .y1 = listTop + kArrowWide + 1, .x2 = x2,
                     .y2 = listBottom - kArrowWide - 1, .foreground = kBlack, .background = kBarTrack});
    g.AddControl(n, {.id = base + 3, .kind = kKindButton, .x1 = box.barX1, .y1 = listBottom - kArrowWide, .x2 = x2,
                     .y2 = listBottom, .foreground = kBlack, .background = kButtonFace, .caption = "ARROW_DOWN"});
    int k = g.AddControl(n, {.id = base + 4, .kind = kKindCheckBox, .x1 = x1, .y1 = H - 32, .x2 = x1 + 18, .y2 = H - 14,
                             .foreground = kBlack, .background = kWhite});
    g.table[size_t(k)].value = chapters ? AllChaptersChecked() : AllRecipesChecked();
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = x1 + 26, .y1 = H - 34, .x2 = x2, .y2 = H - 10,
                     .foreground = kBlack, .font = kFontScreen,
                     .caption = chapters ? ChapterCountText() : RecipeCountText()});
    // The view's measures are refreshed and its scroll clamped here, so a resize that shrinks a
    // list keeps the scroll in range.
    ListScroll& V = View(chapters);
    V.itemHeight = ih;
    V.visibleHeight = box.height();
    ClampScroll(chapters);
  };
  panel(true, chX1, chX2);
  panel(false, rcX1, rcX2);

  static const char* const kCommands[3][3] = {
      {"Find", "Print", "New Meal"}, {"Add Recipe>", "Edit", "Delete"}, {"Web Import", "Import", "Export>"}};
  for (int grp = 0; grp < 3; ++grp) {
    for (int i = 0; i < 3; ++i) {
      // The buttons of a group touch; 45 px lie between the groups.
      const int y = kTop + grp * (3 * kButtonHigh + 45) + i * kButtonHigh;
      // Ids follow kIdFind in reading order of the command column: Find, Print, New Meal, Add
      // Recipe>, and so on.
      int id = kIdFind + grp * 3 + i;
      g.AddControl(n, {.id = id, .kind = kKindButton, .x1 = cmdX1, .y1 = y, .x2 = cmdX2, .y2 = y + kButtonHigh,
                       .foreground = kBlack, .background = kButtonFace, .font = kFontButton,
                       .accelerator = id == kIdEdit ? 1 : 0, .caption = kCommands[grp][i]});
    }
  }
  g.AddControl(n, {.id = kIdEnd});
}

// The largest scroll is the full height minus the visible height. With 50 rows of 20 px in a 300
// px box: 1000 − 300 = 700. A list shorter than the box gets 0.
void IndexScreen::ClampScroll(bool chapters) {
  ListScroll& V = View(chapters);
  V.totalHeight = V.itemHeight * List(chapters).count();
  int maxScroll = std::max(0, V.totalHeight - V.visibleHeight);
  V.scroll = std::clamp(V.scroll, 0, maxScroll);
}

// Runs on both lists. An empty list resets its scroll; otherwise the current index is clamped into
// range before it is brought into view.
void IndexScreen::ScrollToCurrent() {
  for (bool chapters : {true, false}) {
    ListModel& L = List(chapters);
    if (L.entries.empty()) {
      View(chapters).scroll = 0;
      continue;
    }
    L.ClampCurrent();
    ShowCurrent(chapters);
  }
}

// Takes the pixel span of the current row and asks ScrollToShow for a scroll that puts it in view,
// then clamps that scroll.
void IndexScreen::ShowCurrent(bool chapters) {
  ListScroll& V = View(chapters);
  const int top = List(chapters).current * V.itemHeight;
  V.scroll = ScrollToShow(V.scroll, top, top + V.itemHeight, V.visibleHeight);
  ClampScroll(chapters);
}

void IndexScreen::Paint() {
  s_.gui.DrawAllControls();
  s_.gui.ShowAll();
}

int IndexScreen::RowTop(bool chapters, int row) const {
  const ListScroll& V = View(chapters);
  return Box(chapters).y1 + row * V.itemHeight - V.scroll;
}

// Integer division truncates toward zero. A y 5 px above the box with scroll 0 and 20 px rows
// gives −5 / 20 = 0, which is why rows above the box are set to −1 separately.
int IndexScreen::RowAt(bool chapters, int y) const {
  const ListScroll& V = View(chapters);
  if (V.itemHeight <= 0) return -1;
  int row = (y - Box(chapters).y1 + V.scroll) / V.itemHeight;
  if (y < Box(chapters).y1) row = -1;
  return row >= 0 && row < List(chapters).count() ? row : -1;
}

// ---------------------------------------------------------------- painting

void IndexScreen::PaintList(int index, bool chapters) {
  Gui& g = s_.gui;
  platform::Canvas& cv = g.canvas;
  const Control& c = g.table[size_t(index)];
  const ListModel& L = List(chapters);
  const ListScroll& V = View(chapters);
  const Collection& db = s_.collection;
  const FontDesc& font = g.fonts[kFontScreen];
  cv.FramedFill(c.x1, c.y1, c.x2, c.y2, kWhite, kListFrame);
  // A height of at least 1 guards the division and the row step against a view not yet measured.
  const int ih = std::max(1, V.itemHeight);
  const int inX1 = c.x1 + 1, inX2 = c.x2 - 1;
  // Recipe rows show their chapter name in a column starting at 70% of the list's width.
  const int chapterX = c.x1 + int(0.7 * (c.x2 - c.x1));
  // Drawing starts at the first row that is at least partly visible and stops at the first row
  // whose top is past the bottom.
  for (int row = std::max(0, V.scroll / ih); row < L.count(); ++row) {
    int y = c.y1 + row * ih - V.scroll;
    if (y >= c.y2) break;
    EntryView e = db.Entry(L.entries[size_t(row)]);
    const bool current = row == L.current;
    const uint32_t ink = current ? kWhite : kBlack;
    // Each row is clipped to its own band inside the frame, so text and the highlight never spill
    // over the border.
    cv.SetClip(inX1, std::max(c.y1 + 1, y), inX2, std::min(c.y2 - 1, y + ih));
    if (current) cv.FillRect(inX1, y, inX2, y + ih, kNavy);
    // Every recipe row gets a check box, but reserved chapters do not.
    if (!chapters || e.chapterKey() > kReservedKeyMax) {
      int bx = c.x1 + 4, by = y + (ih - 16) / 2;
      cv.FramedFill(bx, by, bx + 16, by + 16, kWhite, Rgb(60, 60, 60));
      if (e.flags() & kFlagChecked) cv.DrawBitmap("CHECKED_BOX", bx + 1, by + 1, int(kWhite));
    }
    const int tx = c.x1 + kCheckColumn + 2, ty = y + 1;
    std::string_view title = e.title();
    if (chapters) {
      cv.DrawText(tx, ty, platform::kTextLeft, ink, font, title);
      continue;
    }
    int tw = cv.TextWidth(font, title);
    bool photo = (e.flags() & kFlagPhoto) != 0;
    int titleEnd = tx + tw + (photo ? 24 : 0);
    int nameX = chapterX;
    // In the current row the chapter name moves right, past a long title and its camera. Other
    // rows clip the title 8 px before the chapter column, so names stay aligned.
    if (current) nameX = std::max(chapterX, titleEnd + 12);
    else cv.SetClip(inX1, std::max(c.y1 + 1, y), std::max(tx, chapterX - 8), std::min(c.y2 - 1, y + ih));
    cv.DrawText(tx, ty, platform::kTextLeft, ink, font, title);
    if (photo) {
      // Outside the current row the 16 px camera may move left so that it ends at least 10 px
      // before the chapter column.
      int camX = current ? tx + tw + 6 : std::min(tx + tw + 6, chapterX - 26);
      cv.SetClip(inX1, std::max(c.y1 + 1, y), inX2, std::min(c.y2 - 1, y + ih));
      DrawCamera(cv, camX, y + (ih - 12) / 2, current ? kWhite : Rgb(60, 60, 60));
    }
    cv.SetClip(inX1, std::max(c.y1 + 1, y), inX2, std::min(c.y2 - 1, y + ih));
    cv.DrawText(nameX, ty, platform::kTextLeft, current ? kWhite : kChapterText, font,
                db.ChapterDisplayName(e.chapterKey()));
  }
  // Restores a clip over the whole control for the controls drawn after it.
  cv.SetClip(c.x1, c.y1, c.x2, c.y2);
}

void IndexScreen::PaintScrollBar(int index) {
  const Control& c = s_.gui.table[size_t(index)];
  // The view is chosen by the bar's id: the chapter bar or else the recipe bar.
  const ListScroll& V = View(c.id == kIdChapterBar);
  ScrollColumn::PaintBar(s_.gui, index, ScrollThumb::Place(c.y1, c.y2 - c.y1, V.totalHeight, V.visibleHeight, V.scroll));
}

void IndexScreen::RepaintList(bool chapters) {
  double t0 = NowMs();
  Gui& g = s_.gui;
  // Both controls are drawn, then shown in one copy to the window.
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
  for (int id : {chapters ? kIdChapterList : kIdRecipeList, chapters ? kIdChapterBar : kIdRecipeBar}) {
    int i = g.Find(id);
    if (i < 0) continue;
    g.DrawControl(i);
    const Control& c = g.table[size_t(i)];
    x1 = std::min(x1, c.x1);
    y1 = std::min(y1, c.y1);
    x2 = std::max(x2, c.x2);
    y2 = std::max(y2, c.y2);
  }
  if (x2 >= x1) g.ShowBuffer(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
  lastRepaintMs = NowMs() - t0;
}

// Redraws only a check-all box whose state no longer matches its list, and skips a box missing
// from the table.
void IndexScreen::RepaintCounts() {
  Gui& g = s_.gui;
  for (bool chapters : {true, false}) {
    int i = g.Find(chapters ? kIdChapterAll : kIdRecipeAll);
    if (i < 0) continue;
    int v = chapters ? AllChaptersChecked() : AllRecipesChecked();
    if (g.table[size_t(i)].value == v) continue;
    g.table[size_t(i)].value = v;
    g.DrawControl(i);
    g.ShowControl(i);
  }
}

void IndexScreen::ScrollBy(bool chapters, int pixels) {
  ListScroll& V = View(chapters);
  int was = V.scroll;
  V.scroll += pixels;
  ClampScroll(chapters);
  // The repaint runs only when clamping left a real change, so scrolling at either end draws
  // nothing.
  if (V.scroll != was) RepaintList(chapters);
}

// ---------------------------------------------------------------- the screen procedure

void IndexScreen::Run() {
  Gui& g = s_.gui;
  AppContext& ctx = s_.ctx;
  // The screen loop for this screen runs until ctx.screen changes.
  const int me = ctx.screen;
  g.window.redraw = true;
  myTimer_ = s_.StartScreenTimer();
  drawn_ = false;
  drag_ = ListDrag{};
  barDrag_ = 0;
  // startTick marks a start-up. Both lists are built once per start, before the first layout needs
  // their counts.
  if (seenStartTick != s_.startTick) {
    // First pass after start-up: the lists are built before the first layout.
    seenStartTick = s_.startTick;
    s_.collection.BuildChapterList();
    RebuildRecipes();
  }
  bool shown = false;
  auto repaint = [&] {
    // The first Layout sets each view's visible height, which ScrollToCurrent needs. The second
    // Layout rebuilds the controls with the adjusted scroll.
    Layout();
    ScrollToCurrent();
    Layout();
    if (!shown) {
      g.window.ShowState(ctx.settings.window_state);
      shown = true;
    }
    Paint();
    drawn_ = true;
  };
  s_.RunScreenLoop(me, repaint, [&](int id) {
    const InputState& in = g.Input();
    // Ticks of the screen timer only poll for a hand-over file, and only once the screen has been
    // drawn and no list drag is under way.
    if (in.timer && in.lastTimer == myTimer_) {
      if (drawn_ && !drag_.active) PollHandOver();
      return;
    }
    Dispatch(id);
  });
  // Both timers are stopped before Leave, so no tick reaches the next screen.
  g.window.KillTimer(myTimer_);
  g.window.KillTimer(kTimerAutoScroll);
  Leave();
}

// If the current record is not the recipe under the current row, its header is replaced by a new
// ByteImage of kRecordHeaderSize.
void IndexScreen::Leave() {
  Collection& db = s_.collection;
  const ListModel& L = db.recipeList();
  CurrentRecord& rec = db.current();
  bool keep = !L.entries.empty() && L.current >= 0 && L.current < L.count() &&
              db.Entry(L.entries[size_t(L.current)]).recordId() == rec.recordId();
  if (!keep) rec.header = ByteImage(kRecordHeaderSize);
}

void IndexScreen::RebuildRecipes() {
  double t0 = NowMs();
  s_.collection.BuildRecipeList();
  View(false).itemHeight = itemHeight();
  ClampScroll(false);
  lastRebuildMs = NowMs() - t0;
}

void IndexScreen::Dispatch(int id) {
  // An event that changes nothing returns without a relayout. A handled command is followed by a
  // full layout and paint, unless the program is quitting or the command switched screens, as
  // Enter does.
  if (HandlePointer()) return;
  if (!RunControl(id) && !RunKey() && !RunCharacter()) return;
  if (!s_.ctx.Quitting() && s_.ctx.screen == kScreenRecipes) {
    // After every command: the check-all boxes, the counts, a new layout
    // and a repaint.
    Layout();
    Paint();
  }
}

// Gestures on the lists and their scroll bars, which repaint the list
// they change; true when the event was one.
bool IndexScreen::HandlePointer() {
  Gui& g = s_.gui;
  const InputState& in = g.Input();
  if (barDrag_) {
    // The thumb follows the pointer only while the left button stays down; any other event ends
    // the drag.
    if (in.heldButton == 1 && !in.released) DragScrollBar(barDrag_ == kIdChapterBar);
    else barDrag_ = 0;
    return true;
  }
  if (drag_.active) {
    if (in.released) ReleaseInList();
    else if (in.moved || (in.timer && in.lastTimer == kTimerAutoScroll)) DragInList();
    return true;
  }
  if (in.pressed) {
    const int over = g.overId;
    if (over == kIdChapterList || over == kIdRecipeList) {
      PressInList(over == kIdChapterList);
      return true;
    }
    if ((over == kIdChapterBar || over == kIdRecipeBar) && in.heldButton == 1) {
      barDrag_ = over;
      // A press outside the thumb centres it under the pointer.
      barGrab_ = Thumb(over == kIdChapterBar).GrabAt(in.mouseY);
      DragScrollBar(over == kIdChapterBar);
      return true;
    }
  }
  // Scroll arrows: one item per press and per repeat tick while held.
  if (in.heldButton == 1 && (in.pressed || (in.timer && in.lastTimer == platform::kTimerRepeat))) {
    switch (g.pressedId) {
      case kIdChapterUp: ScrollBy(true, -View(true).itemHeight); return true;
      case kIdChapterDown: ScrollBy(true, View(true).itemHeight); return true;
      case kIdRecipeUp: ScrollBy(false, -View(false).itemHeight); return true;
      case kIdRecipeDown: ScrollBy(false, View(false).itemHeight); return true;
      default: break;
    }
  }
  // One wheel step up scrolls one row back: −1 × 20 = −20 px with 20 px rows. The wheel counts as
  // handled even when the pointer is over neither list.
  if (in.wheelSteps != 0) {
    auto inside = [&](const ListBox& b) {
      // The test for being over a list takes in its scroll column.
      return in.mouseX >= b.x1 && in.mouseX <= b.x2 + kArrowWide && in.mouseY >= b.y1 && in.mouseY <= b.y2;
    };
    if (inside(chapterBox_)) ScrollBy(true, -in.wheelSteps * View(true).itemHeight);
    else if (inside(recipeBox_)) ScrollBy(false, -in.wheelSteps * View(false).itemHeight);
    return true;
  }
  return false;
}

// The command of a control chosen; false when `id` is none.
bool IndexScreen::RunControl(int id) {
  switch (id) {
    case kIdChaptersMenu: {
      const Control* b = s_.gui.ById(kIdChaptersMenu);
      const InputState& in = s_.gui.Input();
      // Menus open under the bottom-left corner of their button, or at the pointer if the button
      // is not in the table.
      ChapterMenu(b ? b->x1 : in.mouseX, b ? b->y2 : in.mouseY);
      return true;
    }
    case kIdFind: Find(); return true;
    case kIdImport: Import(); return true;
    case kIdExport: Export(); return true;
    case kIdRecipeAll: CheckAllRecipes(); return true;
    case kIdChapterAll: CheckAllChapters(); return true;
    case kIdEdit: EditCurrentRecipe(s_); return true;
    case kIdAddRecipe: {
      const Control* b = s_.gui.ById(kIdAddRecipe);
      const InputState& in = s_.gui.Input();
      const int choice = s_.dialogs.PopupList(b ? b->x1 : in.mouseX, b ? b->y2 : in.mouseY, 220,
                                              {"Add new recipe", "Add information text"});
      // Choice 0 adds a recipe and choice 1 adds an information text. Any other choice does
      // nothing.
      if (choice == 0 || choice == 1) AddRecord(s_, choice);
      return true;
    }
    case kIdRecipesMenu: {
      const Control* b = s_.gui.ById(kIdRecipesMenu);
      const InputState& in = s_.gui.Input();
      RecipeMenu(b ? b->x1 : in.mouseX, b ? b->y2 : in.mouseY);
      return true;
    }
    case kIdDelete: DeleteSelected(); return true;
    case kIdNewMeal: s_.Meals().AddMealsFromRecipes(); return true;
    case kIdPrint: Print(); return true;
    case kIdWebImport: {
      // The import builds the lists and makes the stored recipe current.
      s_.WebImportCommand();
      View(false).itemHeight = itemHeight();
      ScrollToCurrent();
      s_.gui.window.redraw = true;
      return true;
    }
    default: return false;
  }
}

// F3, F7, the chapter moves and the recipe moves.
bool IndexScreen::RunKey() {
  const InputState& in = s_.gui.Input();
  if (!in.keyDown) return false;
  switch (in.virtualKey) {
    case platform::kVkF3: Find(); return true;
    case platform::kVkF7: CleanUp(); return true;
    case platform::kVkDelete: DeleteSelected(); return true;
    case platform::kVkLeft: MoveChapter(-1); return true;
    case platform::kVkRight: MoveChapter(1); return true;
    default: break;
  }
  const ListModel& R = List(false);
  // A page is the number of whole rows in view, at least 1; for example, a 300 px box with 20 px
  // rows gives 15.
  const int page = std::max(1, View(false).visibleHeight / std::max(1, View(false).itemHeight));
  const int key = in.virtualKey;
  if (key != platform::kVkUp && key != platform::kVkDown && key != platform::kVkPrior && key != platform::kVkNext &&
      key != platform::kVkHome && key != platform::kVkEnd)
    return false;
  // The key counts as handled even when NavigationTarget gives no row.
  if (auto to = NavigationTarget(key, R.current, R.count(), page)) MoveRecipe(*to, in.shift, in.ctrl);
  return true;
}

// Space, Enter and Ctrl+A.
bool IndexScreen::RunCharacter() {
  switch (s_.gui.Input().charKey) {
    // Space flips the check of the current recipe. Dispatch's relayout then brings the check-all
    // box in line.
    case platform::kCharSpace: {
      ListModel& R = List(false);
      if (!R.entries.empty()) {
        const uint32_t e = R.entries[size_t(R.current)];
        s_.collection.SetChecked(e, !s_.collection.IsChecked(e));
        RepaintList(false);
      }
      return true;
    }
    case platform::kCharEnter: OpenCurrentRecipe(); return true;
    case platform::kCharCtrlA: CheckAllRecipes(); return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- selection

void IndexScreen::PressInList(bool chapters) {
  Gui& g = s_.gui;
  const InputState& in = g.Input();
  Collection& db = s_.collection;
  ListModel& L = List(chapters);
  const int row = RowAt(chapters, in.mouseY);
  if (row < 0) return;
  drag_ = ListDrag{};
  drag_.chapters = chapters;
  drag_.button = in.heldButton;
  drag_.wasCurrent = L.current;
  drag_.startRow = row;
  auto checkable = [&](int r) { return !chapters || db.Entry(L.entries[size_t(r)]).chapterKey() > kReservedKeyMax; };
  if (!chapters && in.heldButton == 2) {
    // A right click opens the recipe menu on release: on a checked recipe
    // the checks stay as they are, another recipe becomes the only one.
    L.current = row;
    if (!db.IsChecked(L.entries[size_t(row)])) {
      for (uint32_t e : L.entries) db.SetChecked(e, false);
      db.SetChecked(L.entries[size_t(row)], true);
    }
  } else if (in.heldButton == 1 && in.mouseX < Box(chapters).x1 + kCheckColumn) {
    drag_.mode = ListDrag::kCheckColumn;
    uint32_t e = L.entries[size_t(row)];
    // The new state is the opposite of the pressed row's state, and the drag puts that same state
    // on every row it crosses.
    drag_.newState = !db.IsChecked(e);
    if (checkable(row)) db.SetChecked(e, drag_.newState);
    L.current = row;
  } else if (in.heldButton == 1 && in.shift) {
    drag_.mode = ListDrag::kShift;
    L.current = row;
    ApplyRowToDrag(row);
  } else {
    drag_.mode = ListDrag::kPlain;
    L.current = row;
    ApplyRowToDrag(row);
  }
  drag_.active = true;
  // This timer, every 40 ms, drives DragInList while the pointer is held past a list edge.
  g.window.SetTimer(kTimerAutoScroll, 40);
  RepaintList(chapters);
  RepaintCounts();
}

// Applies the drag mode for the row the pointer is now on, then makes that row current.
void IndexScreen::ApplyRowToDrag(int row) {
  Collection& db = s_.collection;
  const bool chapters = drag_.chapters;
  ListModel& L = List(chapters);
  if (L.entries.empty()) return;
  row = std::clamp(row, 0, L.count() - 1);
  auto checkable = [&](int r) { return !chapters || db.Entry(L.entries[size_t(r)]).chapterKey() > kReservedKeyMax; };
  switch (drag_.mode) {
    case ListDrag::kPlain:
      if (chapters) db.ClearChapterChecks();
      else
        for (uint32_t e : L.entries) db.SetChecked(e, false);
      if (checkable(row)) db.SetChecked(L.entries[size_t(row)], true);
      break;
    case ListDrag::kCheckColumn: {
      // The range runs from the previous current row, so a fast drag that skips rows between
      // events still sets every row in between.
      int from = std::min(L.current, row), to = std::max(L.current, row);
      for (int r = from; r <= to; ++r)
        if (checkable(r)) db.SetChecked(L.entries[size_t(r)], drag_.newState);
      break;
    }
    case ListDrag::kShift: {
      // Shift ranges are anchored at the row that was current before the press, and only add
      // checks.
      int anchor = std::clamp(drag_.wasCurrent, 0, L.count() - 1);
      int from = std::min(anchor, row), to = std::max(anchor, row);
      for (int r = from; r <= to; ++r)
        if (checkable(r)) db.SetChecked(L.entries[size_t(r)], true);
      break;
    }
  }
  L.current = row;
}

void IndexScreen::DragInList() {
  const InputState& in = s_.gui.Input();
  const bool chapters = drag_.chapters;
  const ListBox& box = Box(chapters);
  ListModel& L = List(chapters);
  // A right-button drag on the recipe list does not move the selection; the menu opens on release.
  if (L.entries.empty() || (!chapters && drag_.button == 2)) return;
  const bool tick = in.timer && in.lastTimer == kTimerAutoScroll;
  int row;
  if (in.mouseY < box.y1 || in.mouseY >= box.y2) {
    // Past an edge the list walks one item per timer tick.
    if (!tick) return;
    row = in.mouseY < box.y1 ? L.current - 1 : L.current + 1;
  } else {
    row = (in.mouseY - box.y1 + View(chapters).scroll) / std::max(1, View(chapters).itemHeight);
  }
  row = std::clamp(row, 0, L.count() - 1);
  if (row == L.current) return;
  drag_.moved = true;
  ApplyRowToDrag(row);
  ShowCurrent(chapters);
  RepaintList(chapters);
  RepaintCounts();
}

void IndexScreen::ReleaseInList() {
  Gui& g = s_.gui;
  const InputState& in = g.Input();
  g.window.KillTimer(kTimerAutoScroll);
  // The drag is copied and marked inactive before any menu opens, so the modal popup's events are
  // not taken for drag moves.
  const ListDrag d = drag_;
  drag_.active = false;
  if (d.chapters) {
    // Every chapter gesture rebuilds the recipe list, whatever the button.
    RebuildRecipes();
    if (d.button == 2) {
      Layout();
      Paint();
      ChapterMenu(in.mouseX, in.mouseY);
    }
  } else if (d.button == 2) {
    Layout();
    Paint();
    RecipeMenu(in.mouseX, in.mouseY);
  } else if (d.button == 1 && d.mode == ListDrag::kPlain && !d.moved && d.startRow == d.wasCurrent) {
    // A second click on the current recipe opens it.
    OpenCurrentRecipe();
  }
  if (!s_.ctx.Quitting() && s_.ctx.screen == kScreenRecipes) {
    Layout();
    Paint();
  }
}

// An empty ScrollThumb is returned when the bar is not in the table.
ScrollThumb IndexScreen::Thumb(bool chapters) const {
  const Control* bar = s_.gui.ById(chapters ? kIdChapterBar : kIdRecipeBar);
  const ListScroll& V = View(chapters);
  return bar ? ScrollThumb::Place(bar->y1, bar->y2 - bar->y1, V.totalHeight, V.visibleHeight, V.scroll)
             : ScrollThumb{};
}

void IndexScreen::DragScrollBar(bool chapters) {
  if (!s_.gui.ById(chapters ? kIdChapterBar : kIdRecipeBar)) return;
  // The wanted scroll goes through ScrollBy, which clamps it and repaints only on a real change.
  const int want = Thumb(chapters).PositionFor(s_.gui.Input().mouseY, barGrab_);
  ScrollBy(chapters, want - View(chapters).scroll);
}

// Ctrl moves the cursor and leaves the checks alone. Shift adds checks from the old row to the new
// one. A plain move makes the target the only checked recipe.
void IndexScreen::MoveRecipe(int to, bool shift, bool ctrl) {
  Collection& db = s_.collection;
  ListModel& L = List(false);
  if (L.entries.empty()) return;
  const int from = std::clamp(L.current, 0, L.count() - 1);
  to = std::clamp(to, 0, L.count() - 1);
  if (!ctrl) {
    if (shift) {
      for (int r = std::min(from, to); r <= std::max(from, to); ++r) db.SetChecked(L.entries[size_t(r)], true);
    } else {
      for (uint32_t e : L.entries) db.SetChecked(e, false);
      db.SetChecked(L.entries[size_t(to)], true);
    }
  }
  L.current = to;
  ShowCurrent(false);
  RepaintList(false);
}

// Moving steps the current chapter and makes it the only checked one; a reserved chapter ends with
// no checks. The recipe list is then rebuilt.
void IndexScreen::MoveChapter(int delta) {
  Collection& db = s_.collection;
  ListModel& C = List(true);
  if (C.entries.empty()) return;
  int to = std::clamp(C.current + delta, 0, C.count() - 1);
  C.current = to;
  db.ClearChapterChecks();
  uint32_t e = C.entries[size_t(to)];
  if (db.Entry(e).chapterKey() > kReservedKeyMax) db.SetChecked(e, true);
  RebuildRecipes();
  ScrollToCurrent();
}

// Only switches ctx.screen; nothing changes when the recipe list is empty.
void IndexScreen::OpenCurrentRecipe() {
  if (List(false).entries.empty()) return;
  s_.ctx.screen = kScreenRecipe;
}

void RunExportMenu(Screens& s, int buttonId) {
  const Control* b = s.gui.ById(buttonId);
  const InputState& in = s.gui.Input();
  SystemExportServices services;
  ExportSession session{s.ctx, s.collection, s.dialogs, services};
  ExportCommand(session, b ? b->x1 : in.mouseX, b ? b->y2 : in.mouseY);
}

void IndexScreen::Export() { RunExportMenu(s_, kIdExport); }

void IndexScreen::CheckAllRecipes() {
  // If every recipe is already checked, all are cleared; otherwise all are checked.
  bool on = !AllRecipesChecked();
  for (uint32_t e : List(false).entries) s_.collection.SetChecked(e, on);
}

void IndexScreen::CheckAllChapters() {
  bool on = !AllChaptersChecked();
  for (uint32_t e : List(true).entries)
    if (s_.collection.Entry(e).chapterKey() > kReservedKeyMax) s_.collection.SetChecked(e, on);
  RebuildRecipes();
}

void IndexScreen::ChapterMenu(int x, int y) {
  static const std::vector<std::string> kEntries = {"Add chapter", "Edit chapter", "Delete chapter",
                                                    "Remove empty chapters", "Find Chapters"};
  int choice = s_.dialogs.PopupList(x, y, 260, kEntries);
  Collection& db = s_.collection;
  switch (choice) {
    case 0: db.AddChapter(); break;
    case 1: db.EditChapter(); break;
    case 2: db.DeleteChapter(); break;
    case 3: db.RemoveEmptyChapters(); break;
    case 4: db.FindChapters(); break;
    // A dismissed or unknown choice returns before the recipe view is re-measured.
    default: return;
  }
  View(false).itemHeight = itemHeight();
  ClampScroll(false);
}

// The recipe menu. Each entry is a caption and its command, in menu order.
void IndexScreen::RecipeMenu(int x, int y) {
  struct Entry {
    const char* caption;
    void (IndexScreen::*run)(int x, int y);
  };
  // Each caption sits next to its handler, so menu order and commands cannot drift apart. Every
  // handler takes the menu position, and some of them ignore it.
  static const Entry kEntries[] = {
      {"Add selected recipes to meal calendar", &IndexScreen::AddSelectedToMeals},
      {"Copy recipes to another chapter", &IndexScreen::CopyRecipes},
      {"Delete selected recipes", &IndexScreen::DeleteSelectedAt},
      {"Edit current recipe", &IndexScreen::EditCurrentAt},
      {"Move recipes to another chapter", &IndexScreen::MoveRecipes},
      {"Locate duplicate recipes", &IndexScreen::LocateDuplicates},
  };
  std::vector<std::string> captions;
  for (const Entry& e : kEntries) captions.emplace_back(e.caption);
  const int choice = s_.dialogs.PopupList(x, y, 300, captions);
  if (choice < 0 || choice >= int(std::size(kEntries))) return;
  (this->*kEntries[choice].run)(x, y);
  ClampScroll(false);
}

void IndexScreen::AddSelectedToMeals(int, int) { s_.Meals().AddMealsFromRecipes(); }

void IndexScreen::CopyRecipes(int x, int y) { CopyOrMoveCommand(s_.collection, false, x, y); }
void IndexScreen::MoveRecipes(int x, int y) { CopyOrMoveCommand(s_.collection, true, x, y); }
void IndexScreen::DeleteSelectedAt(int, int) { DeleteSelected(); }
void IndexScreen::EditCurrentAt(int, int) { EditCurrentRecipe(s_); }
void IndexScreen::LocateDuplicates(int, int) {
  CompareScreen compare(s_);
  // The compare screen gets each batch of duplicate pairs; the recipe list is rebuilt afterwards.
  LocateDuplicateRecipes(s_.collection, [&](std::vector<DuplicatePair>& pairs) { return compare.Run(pairs); });
  RebuildRecipes();
  ScrollToCurrent();
}

void IndexScreen::DeleteSelected() {
  DeleteSelectedCommand(s_.collection);
  ClampScroll(false);
}

void IndexScreen::CleanUp() {
  // Skipped while another busy task runs. The busy scope ends before the scroll is fixed.
  if (s_.ctx.Busy()) return;
  {
    BusyScope busy(s_.ctx);
    s_.collection.CleanUp();
  }
  ScrollToCurrent();
}

// ---------------------------------------------------------------- hand-over

bool IndexScreen::PollHandOver() {
  AppContext& ctx = s_.ctx;
  const std::string& path = ctx.files.handOver;
  if (path.empty() || handOverStuck_ || !Exists(path) || IsDirectory(path)) return false;
  s_.gui.window.ShowState(ctx.settings.window_state);
  s_.gui.window.Raise();
  std::string text;
  ReadWholeFile(path, text);
  DeleteFile(path);
  if (Exists(path)) {
    // A hand-over that cannot be removed would be imported on every tick.
    handOverStuck_ = true;
    ctx.Log("Drag/Drop File List: " + path + " cannot be deleted");
    return false;
  }
  ProcessHandOverText(text);
  if (!ctx.Quitting() && ctx.screen == kScreenRecipes) {
    Layout();
    ScrollToCurrent();
    Layout();
    Paint();
  }
  return true;
}

// The upper-case copy is used only for logging and the address test; the import gets the trimmed
// original.
void IndexScreen::ProcessHandOverText(const std::string& raw) {
  AppContext& ctx = s_.ctx;
  Collection& db = s_.collection;
  std::string text(textops::TrimSpaces(raw));
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '\t')) text.pop_back();
  const std::string upper = textops::UpperAscii(text);
  ctx.Log("Drag/Drop File List: " + upper);
  // The all-chapters entry is selected and the recipe list rebuilt before the import.
  // import_chapter is forced to 0 for the import and restored afterwards.
  db.SelectChapterByKey(kChapterAll);
  RebuildRecipes();
  const int32_t savedChapter = ctx.settings.import_chapter;
  ctx.settings.import_chapter = 0;
  if (upper.find("HTTP") != std::string::npos && upper.find("://") != std::string::npos) {
    ctx.Log("URL Dropped: " + upper);
    s_.ImportWebAddress(text);
  } else {
    std::vector<std::string> files = HandOverFileNames(text);
    CollectionImportTarget target(db);
    ManualImportScreen manual(s_);
    ImportFiles(ctx, target, s_.importFormat, files, &manual);
  }
  ctx.settings.import_chapter = savedChapter;
}

// "Print": the ticked recipes through the layout the user chooses.
void IndexScreen::Print() {
  Collection& db = s_.collection;
  // An empty chapter and an empty selection each get their own message before anything is printed.
  if (db.recipeList().count() == 0) {
    s_.dialogs.Message("There are no recipes in this chapter", "OK");
    return;
  }
  const std::vector<uint32_t> entries = TickedRecipeEntries(db);
  if (entries.empty()) {
    s_.dialogs.Message("Please select the recipes you want to print", "OK");
    return;
  }
  RunPrintCommand(s_, "Print Recipes", kRecipeLayouts, s_.ctx.settings.recipe_default,
                  [&](PrintJob& job) { return PrintSelectedRecipes(job, db, entries); });
  // The current record is whichever recipe printed last.
  db.ClearCurrent();
  s_.gui.window.redraw = true;
}

}  // namespace pantrela::ui
