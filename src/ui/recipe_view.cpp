/*
 * Shows one recipe record for reading in a scrollable pane beside a column of command buttons.
 * Load picks the recipe list's current entry, reloads its record only when needed, decodes its
 * photo and marks the line layout stale. Layout rebuilds the control table and calls BuildLines
 * only when the pane width changed; PaintPane then draws those ViewLines offset by scroll_.
 * Dispatch sends each event first to held buttons and the thumb drag, then to the wheel, to hover
 * and click over ingredient words (which hand a search word to the grocery screen), and then to
 * keys and commands. Run installs the pane painter only for the length of the screen loop.
 */
#include "ui/recipe_view.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "database/editing.h"
#include "database/photo.h"
#include "export/writers.h"
#include "foundation/numtext.h"
#include "foundation/wrap_text.h"
#include "ingredients/ingredient_line.h"
#include "ingredients/measures.h"
#include "ingredients/resize.h"
#include "foundation/text.h"
#include "ui/print_screens.h"
#include "ui/screens.h"
#include "widgets/list_widgets.h"
#include "widgets/text_area.h"

namespace pantrela::ui {

using namespace widgets;

namespace {

constexpr uint32_t kPageColour = Rgb(226, 232, 236);
constexpr uint32_t kPaneColour = Rgb(255, 255, 250);
constexpr int kPanePad = 12;     // text inset in the pane
constexpr int kBarWidth = 20;    // arrows and scroll bar at the pane's right
// Space under the photo; it is counted in the photo line's height but not drawn.
constexpr int kPhotoGap = 8;

}  // namespace

// Example: "Tomatoes," loses the comma, then "oes" loses "es" to give "Tomato"; "(green-beans)"
// becomes "green beans" and then "green bean". Input with no letters gives "".
std::string GrocerySearchWord(std::string_view word) {
  size_t a = 0, b = word.size();
  while (a < b && !textops::IsAsciiLetter(static_cast<unsigned char>(word[a]))) ++a;
  while (b > a && !textops::IsAsciiLetter(static_cast<unsigned char>(word[b - 1]))) --b;
  std::string w(word.substr(a, b - a));
  std::replace(w.begin(), w.end(), '-', ' ');
  if (textops::EndsWithCaseless(w, "oes")) w.resize(w.size() - 2);
  if (textops::EndsWithCaseless(w, "s")) w.pop_back();
  return w;
}

// Example: in "2 large eggs," byte 9 falls in the third word, so a steps back to 8 and b runs to
// 13, giving "eggs,". A negative pos, or one on a space, gives "".
std::string WordAt(std::string_view text, int pos) {
  if (pos < 0 || pos >= int(text.size()) || text[size_t(pos)] == ' ') return {};
  size_t a = size_t(pos), b = size_t(pos);
  while (a > 0 && text[a - 1] != ' ') --a;
  while (b < text.size() && text[b] != ' ') ++b;
  return std::string(text.substr(a, b - a));
}

RecipeView::RecipeView(Screens& screens) : s_(screens) {}

// Depends on the chapter's recipe list, not on whether a record is loaded.
bool RecipeView::empty() const { return s_.collection.recipeList().entries.empty(); }

// Reloads when forced, when the current header lacks the record magic, or when its id differs from
// the entry's. Only a reload resets scroll_, so revisiting the same record keeps its place. The
// photo is decoded on every call.
void RecipeView::Load(bool force) {
  Collection& db = s_.collection;
  ListModel& list = db.recipeList();
  if (list.entries.empty()) {
    db.ClearCurrent();
  } else {
    // list.current indexes entries on the next line.
    list.ClampCurrent();
    const EntryView e = db.Entry(list.entries[size_t(list.current)]);
    const CurrentRecord& r = db.current();
    if (force || !HasRecordMagic(r.header.data()) || r.recordId() != e.recordId()) {
      db.LoadCurrent(uint64_t(e.fileOffset()));
      scroll_ = 0;
    }
  }
  // Cleared first, so a missing or undecodable photo leaves photoW_ at 0 and BuildLines adds no
  // photo line.
  photo_ = {};
  photoW_ = photoH_ = 0;
  const std::string& photo = db.current().photo;
  if (!photo.empty()) {
    PhotoBitmap bm = DecodePhoto(s_.ctx, photo);
    if (bm.empty()) {
      s_.ctx.Log("Recipe View - Photo cannot be shown: " + std::string(db.current().title));
    } else {
      photo_ = platform::PictureFromImage(bm.image);
      photoW_ = bm.width;
      photoH_ = bm.height;
    }
  }
  // The lines are rebuilt at the next Layout, because no width equals -1.
  builtWidth_ = -1;
}

// Stacks the lines top down: add gives each line the running y, starting at kPanePad, and then
// advances y by its height. builtWidth_ holds the whole pane width that Layout compares against.
// Text gets that width less the bar and both pads: a pane from 20 to 600 stores 580 and wraps at
// 536. builtWidth_ is set before the empty check so an empty chapter does not rebuild on every
// Layout.
void RecipeView::BuildLines() {
  Gui& g = s_.gui;
  const CurrentRecord& r = s_.collection.current();
  lines_.clear();
  builtWidth_ = paneX2_ - paneX1_;
  const int width = paneX2_ - paneX1_ - kBarWidth - 2 * kPanePad;
  if (empty()) return;
  int y = kPanePad;
  auto add = [&](ViewLine::Kind kind, std::string text, int height, std::string amount = {}) {
    lines_.push_back({kind, std::move(text), std::move(amount), y, height});
    y += height;
  };
  const int rowH = g.fonts.fieldHeight;
  const std::array<int, 256> titleW = ByteWidths(g, kFontScreenLarge);
  // 15% leading on the large font: a height of 20 becomes 23.
  const int titleH = g.fonts[kFontScreenLarge].height * 23 / 20;
  for (const std::string& l : WrapTextLines(r.title, WrapMeasure{titleW.data(), width}))
    add(ViewLine::kTitle, l, titleH);
  // A servings count of 0 omits the line.
  if (r.servings() > 0) add(ViewLine::kServes, "Serves " + std::to_string(r.servings()), rowH);
  // Fixed 12 px; PaintPane draws the rule 5 px down inside it.
  add(ViewLine::kRule, "", 12);
  if (photoW_ > 0) {
    // Fits the photo to the text width and keeps its aspect ratio: 800x600 in a width of 536 gives
    // h = 600*536/800 = 402, and the line takes 410 with the gap.
    int w = std::min(photoW_, width), h = photoH_ * w / std::max(1, photoW_);
    add(ViewLine::kPhoto, "", h + kPhotoGap);
  }
  const std::array<int, 256> textW = ByteWidths(g, kFontScreen);
  if (!r.ingredients.empty()) {
    // Amount column width; PaintPane and Hover measure the same string, so all three must stay in
    // step.
    const int column = g.canvas.TextWidth(g.fonts[kFontScreen], "12-1/2");
    // Items keep at least 40 px even when the column leaves less.
    const int itemWidth = std::max(40, width - column - g.canvas.TextWidth(g.fonts[kFontScreen], "  "));
    // No width limit here, so only the text's own line breaks split it; each ingredient is wrapped
    // below within its item column.
    for (const std::string& raw : WrapTextLines(r.ingredients, INT32_MAX)) {
      if (raw.empty()) {
        add(ViewLine::kEmpty, "", rowH);
        continue;
      }
      if (IsHeadingLine(raw)) {
        add(ViewLine::kHeading, std::string(textops::TrimSpaces(raw)), rowH);
        continue;
      }
      ParsedIngredient p = ParseIngredientLine(raw, 1.0, s_.ctx.settings);
      // Quantities are in hundredths: 250 is formatted as 2.5. Anything under 5 (0.05) shows no
      // amount.
      std::string amount = p.quantity >= 5 ? FormatQuantity(p.quantity / 100.0) : std::string();
      std::string item = p.item;
      // The unit goes into the wrapped item text rather than into the amount column.
      if (!p.unit.empty()) item = p.unit + " " + item;
      bool first = true;
      for (const std::string& part : WrapTextLines(item, WrapMeasure{textW.data(), itemWidth})) {
        // Only the first wrapped part carries the amount.
        add(ViewLine::kIngredient, part, rowH, first ? amount : std::string());
        first = false;
      }
    }
    // Blank line between ingredients and directions.
    add(ViewLine::kEmpty, "", rowH);
  }
  for (const std::string& l : WrapTextLines(r.directions, WrapMeasure{textW.data(), width}))
    add(l.empty() ? ViewLine::kEmpty : ViewLine::kDirection, l, rowH);
}

// Bottom of the last line plus the bottom pad; 0 when nothing was built.
int RecipeView::ContentHeight() const { return lines_.empty() ? 0 : lines_.back().y + lines_.back().height + kPanePad; }

void RecipeView::ScrollTo(int y) {
  // The upper bound is content minus pane: 900 of content in a 500 pane allows 0 to 400. Content
  // shorter than the pane pins the scroll at 0.
  scroll_ = std::clamp(y, 0, std::max(0, ContentHeight() - PaneHeight()));
}

// Rebuilds the whole control table on each call, with n counting the entries. Commands sit in a
// column 20 px from the right edge, and the pane fills the left side up to 22 px before them.
void RecipeView::Layout() {
  Gui& g = s_.gui;
  const int W = g.Width(), H = g.Height();
  int n = 0;
  g.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x2 = W, .y2 = H, .background = kPageColour});
  s_.AddTabBar(n);
  // One button width for every command, taken from the text width of that caption plus 55.
  const int cmdW = g.canvas.TextWidth(g.fonts[kFontButton], "Add Recipe") + 55;
  const int cmdX = W - 20 - cmdW;
  int y = 64;
  // Previous and Next split the column width with a 6 px gap between them.
  const int half = (cmdW - 6) / 2;
  g.AddControl(n, {.id = kIdViewPrevious, .kind = kKindButton, .x1 = cmdX, .y1 = y, .x2 = cmdX + half, .y2 = y + 34,
                   .background = kButtonFace, .caption = "BIG_LEFT"});
  g.AddControl(n, {.id = kIdViewNext, .kind = kKindButton, .x1 = cmdX + cmdW - half, .y1 = y, .x2 = cmdX + cmdW,
                   .y2 = y + 34, .background = kButtonFace, .caption = "BIG_RIGHT"});
  y += 34 + 10;
  struct Cmd {
    int id;
    const char* caption;
    int accelerator;
    int gapAfter;
  } cmds[] = {{kIdViewPrint, "Print", 1, 0},  {kIdViewNewMeal, "New Meal", 1, 0}, {kIdViewResize, "Resize", 1, 0},
              {kIdViewFind, "Find", 1, 45},   {kIdViewEdit, "Edit", 1, 0},        {kIdViewDelete, "Delete", 1, 45},
              {kIdViewExport, "Export>", 2, 0}};
  // gapAfter opens a 45 px space after Find and after Delete, which splits the commands into
  // groups.
  for (const Cmd& c : cmds) {
    g.AddControl(n, {.id = c.id, .kind = kKindButton, .x1 = cmdX, .y1 = y, .x2 = cmdX + cmdW, .y2 = y + 34,
                     .background = kButtonFace, .font = kFontButton, .accelerator = c.accelerator, .caption = c.caption});
    y += 34 + 10 + c.gapAfter;
  }
  paneX1_ = 20;
  paneY1_ = 65;
  paneX2_ = cmdX - 22;
  paneY2_ = H - 41;
  // The pane control stops at the bar's left edge. It keeps value 0, which PaintPane treats as the
  // recipe text.
  g.AddControl(n, {.id = kIdViewPane, .kind = kKindViewPane, .x1 = paneX1_, .y1 = paneY1_, .x2 = paneX2_ - kBarWidth,
                   .y2 = paneY2_, .background = kPaneColour});
  g.AddControl(n, {.id = kIdViewUp, .kind = kKindButton, .x1 = paneX2_ - kBarWidth, .y1 = paneY1_, .x2 = paneX2_,
                   .y2 = paneY1_ + kBarWidth, .background = kButtonFace, .caption = "ARROW_UP"});
  // value 1 makes PaintPane draw this control as the scroll bar.
  g.AddControl(n, {.id = kIdViewBar, .kind = kKindViewPane, .x1 = paneX2_ - kBarWidth, .y1 = paneY1_ + kBarWidth,
                   .x2 = paneX2_, .y2 = paneY2_ - kBarWidth, .background = kBoxFill, .value = 1});
  g.AddControl(n, {.id = kIdViewDown, .kind = kKindButton, .x1 = paneX2_ - kBarWidth, .y1 = paneY2_ - kBarWidth,
                   .x2 = paneX2_, .y2 = paneY2_, .background = kButtonFace, .caption = "ARROW_DOWN"});
  // value 2 makes PaintPane draw this control as the hint line under the pane.
  g.AddControl(n, {.id = kIdViewStatus, .kind = kKindViewPane, .x1 = paneX1_, .y1 = paneY2_ + 6, .x2 = paneX2_,
                   .y2 = paneY2_ + 32, .background = kPageColour, .value = 2});
  // Terminates the control table.
  g.AddControl(n, {.id = kIdEnd});
  if (builtWidth_ != paneX2_ - paneX1_) BuildLines();
  // Re-clamps the scroll, because the content or the pane height may have changed.
  ScrollTo(scroll_);
}

// Serves all three kKindViewPane controls and tells them apart by value: 2 is the status line, 1
// the bar, and anything else the recipe text.
void RecipeView::PaintPane(int index) {
  Gui& g = s_.gui;
  platform::Canvas& cv = g.canvas;
  const Control& c = g.table[size_t(index)];
  if (c.value == 2) {
    // Status line: the ingredient word under the pointer.
    cv.FillRect(c.x1, c.y1, c.x2, c.y2, c.background);
    if (!hint_.empty()) {
      const std::string a = "Click to find ";
      cv.DrawText(c.x1 + 4, c.y1 + 3, platform::kTextLeft, kBlack, g.fonts[kFontScreen], a);
      int x = c.x1 + 4 + cv.LastTextWidth();
      cv.DrawText(x, c.y1 + 3, platform::kTextLeft, kBlack, g.fonts[kFontScreenBold], hint_);
      x += cv.LastTextWidth();
      cv.DrawText(x, c.y1 + 3, platform::kTextLeft, kBlack, g.fonts[kFontScreen], " in grocery list");
    }
    return;
  }
  if (c.value == 1) {
    // Scroll bar: the thumb shows the window of the content in view.
    cv.FillRect(c.x1, c.y1, c.x2, c.y2, c.background);
    const ScrollThumb t = BarThumb();
    if (t.Scrolls()) cv.FillRect(c.x1 + 2, t.top, c.x2 - 2, t.top + t.height, kFrameColour);
    return;
  }
  cv.FramedFill(c.x1, c.y1, c.x2, c.y2, c.background, kFrameColour);
  cv.SetClip(c.x1 + 1, c.y1 + 1, c.x2 - 1, c.y2 - 1);
  if (empty()) {
    cv.DrawText((c.x1 + c.x2) / 2, c.y1 + 40, platform::kTextCentre, kBlack, g.fonts[kFontScreenLarge],
                kNoRecipesInChapter);
    return;
  }
  const int x = c.x1 + kPanePad;
  const int column = cv.TextWidth(g.fonts[kFontScreen], "12-1/2");
  const int twoSpaces = cv.TextWidth(g.fonts[kFontScreen], "  ");
  for (const ViewLine& l : lines_) {
    // Content y to screen y. Lines wholly above or below the pane are skipped; those partly inside
    // are cut by the clip.
    const int y = c.y1 + l.y - scroll_;
    if (y + l.height < c.y1 || y > c.y2) continue;
    switch (l.kind) {
      case ViewLine::kTitle: cv.DrawText(x, y, platform::kTextLeft, kNavy, g.fonts[kFontScreenLarge], l.text); break;
      case ViewLine::kServes: cv.DrawText(x, y, platform::kTextLeft, kBlack, g.fonts[kFontScreenBold], l.text); break;
      case ViewLine::kRule: cv.Line(x, y + 5, c.x2 - kPanePad, y + 5, kFrameColour, 2); break;
      case ViewLine::kPhoto: {
        // The control excludes the bar, so this width matches the one BuildLines used. The height
        // is the line height less the gap.
        const int w = std::min(photoW_, c.x2 - c.x1 - 2 * kPanePad);
        cv.DrawPictureScaled(photo_, x, y, w, l.height - kPhotoGap);
        break;
      }
      case ViewLine::kHeading: cv.DrawText(x, y, platform::kTextLeft, kNavy, g.fonts[kFontScreenBold], l.text); break;
      case ViewLine::kIngredient:
        // The amount ends at the column's right edge, and the item starts two spaces further on.
        if (!l.amount.empty()) cv.DrawText(x + column, y, platform::kTextRight, kBlack, g.fonts[kFontScreen], l.amount);
        cv.DrawText(x + column + twoSpaces, y, platform::kTextLeft, kBlack, g.fonts[kFontScreen], l.text);
        break;
      case ViewLine::kDirection: cv.DrawText(x, y, platform::kTextLeft, kBlack, g.fonts[kFontScreen], l.text); break;
      case ViewLine::kEmpty: break;
    }
  }
}

// The bar is looked up on each call; before Layout places it, the thumb is a default one.
ScrollThumb RecipeView::BarThumb() const {
  const Control* c = s_.gui.ById(kIdViewBar);
  if (!c) return {};
  return ScrollThumb::Place(c->y1, c->y2 - c->y1, ContentHeight(), PaneHeight(), scroll_);
}

void RecipeView::RepaintPane() {
  Gui& g = s_.gui;
  for (int id : {kIdViewPane, kIdViewBar}) {
    const int index = g.Find(id);
    if (index < 0) continue;
    g.DrawControl(index);
    g.ShowControl(index);
  }
}

// Checked in order. An active thumb drag takes every event until button 1 is released. Then a
// press on the bar starts a drag. Then a held button acts on its press and on each repeat timer
// tick.
bool RecipeView::HandleHeld() {
  Gui& g = s_.gui;
  const platform::InputState& in = g.Input();
  if (barDrag_) {
    if (in.heldButton == 1 && !in.released) {
      const int before = scroll_;
      // barGrab_ keeps the pointer's offset within the thumb, so the thumb does not jump while
      // dragged.
      ScrollTo(BarThumb().PositionFor(in.mouseY, barGrab_));
      if (scroll_ != before) RepaintPane();
    } else {
      barDrag_ = false;
    }
    return true;
  }
  if (in.pressed && in.heldButton == 1 && g.overId == kIdViewBar) {
    // A press beside the thumb brings it under the pointer, then it follows.
    barDrag_ = true;
    barGrab_ = BarThumb().GrabAt(in.mouseY);
    ScrollTo(BarThumb().PositionFor(in.mouseY, barGrab_));
    RepaintPane();
    return true;
  }
  const bool tick = in.timer && in.lastTimer == platform::kTimerRepeat;
  if (in.heldButton != 1 || !(in.pressed || tick)) return false;
  const uint32_t now = SDL_GetTicks();
  switch (g.pressedId) {
    case kIdViewUp:
    case kIdViewDown:
      // A line per press and per repeat tick while held.
      ScrollTo(scroll_ + (g.pressedId == kIdViewUp ? -1 : 1) * g.fonts.fieldHeight);
      RepaintPane();
      return true;
    case kIdViewPrevious:
    case kIdViewNext:
      // A recipe per press; held, another every 120 ms after 400 ms.
      if (in.pressed) {
        heldSince_ = lastStep_ = now;
      } else if (now - heldSince_ < 400 || now - lastStep_ < 120) {
        return true;
      }
      lastStep_ = now;
      // Step lays out and paints the new recipe itself.
      Step(g.pressedId == kIdViewPrevious ? -1 : 1);
      return true;
    default: return false;
  }
}

void RecipeView::Paint() {
  Gui& g = s_.gui;
  g.DrawAllControls();
  g.ShowAll();
}

void RecipeView::PaintStatus() {
  Gui& g = s_.gui;
  const int i = g.Find(kIdViewStatus);
  if (i < 0) return;
  g.DrawControl(i);
  g.ShowControl(i);
}

void RecipeView::Hover() {
  const platform::InputState& in = s_.gui.Input();
  std::string word;
  // Pointer y in content coordinates, matched against each line's y and height.
  const int y = in.mouseY - paneY1_ + scroll_;
  if (in.mouseX >= paneX1_ && in.mouseX < paneX2_ - kBarWidth && in.mouseY >= paneY1_ && in.mouseY < paneY2_) {
    for (const ViewLine& l : lines_) {
      if (l.kind != ViewLine::kIngredient || y < l.y || y >= l.y + l.height) continue;
      Gui& g = s_.gui;
      // Where PaintPane starts an item's text; the byte under the pointer is found by adding up
      // per-byte widths from here. A pointer past the text leaves pos at -1, which gives no word.
      const int x0 = paneX1_ + kPanePad + g.canvas.TextWidth(g.fonts[kFontScreen], "12-1/2") +
                     g.canvas.TextWidth(g.fonts[kFontScreen], "  ");
      const std::array<int, 256> w = ByteWidths(g, kFontScreen);
      int acc = x0, pos = -1;
      for (size_t k = 0; k < l.text.size(); ++k) {
        const int cw = w[static_cast<unsigned char>(l.text[k])];
        if (in.mouseX >= acc && in.mouseX < acc + cw) {
          pos = int(k);
          break;
        }
        acc += cw;
      }
      // Example: "eggs," passes the checks, shows as "eggs", and Click searches for "egg".
      word = WordAt(l.text, pos);
      // Only a word that begins with a letter and is longer than two
      // characters is a link.
      if (word.size() <= 2 || !textops::IsAsciiLetter(static_cast<unsigned char>(word[0]))) word.clear();
      // The hint shows the word without the non-letters at its ends.
      size_t a = 0, b = word.size();
      while (a < b && !textops::IsAsciiLetter(static_cast<unsigned char>(word[a]))) ++a;
      while (b > a && !textops::IsAsciiLetter(static_cast<unsigned char>(word[b - 1]))) --b;
      word = word.substr(a, b - a);
      break;
    }
  }
  // The status line is redrawn only when the hint changes.
  if (word != hint_) {
    hint_ = word;
    PaintStatus();
  }
}

void RecipeView::Click() {
  if (hint_.empty()) return;
  // The grocery screen picks the word up when it opens and searches it.
  s_.ctx.grocerySearchWord = GrocerySearchWord(hint_);
  // An empty search word leaves the screen unchanged.
  if (!s_.ctx.grocerySearchWord.empty()) s_.ctx.screen = kScreenGrocery;
}

// Clamps at both ends, so Previous on the first recipe does nothing and there is no wrap-around.
// An unchanged position skips the reload. Load clears builtWidth_, so the Layout that follows
// rebuilds the lines.
void RecipeView::Step(int delta) {
  ListModel& list = s_.collection.recipeList();
  if (list.entries.empty()) return;
  const int to = std::clamp(list.current + delta, 0, list.count() - 1);
  if (to == list.current) return;
  list.current = to;
  Load(false);
  Layout();
  Paint();
}

// A case-insensitive search in layout order, amounts included; the first matching line is scrolled
// into view. Form returning anything but 1 is a cancel.
void RecipeView::Find() {
  std::vector<FormField> fields(1);
  if (s_.dialogs.Form("Enter a text string to search for", "", 1, "OK|Cancel", 30, fields) != 1) return;
  std::string text = fields.empty() ? std::string() : std::string(textops::TrimSpaces(fields[0].text));
  textops::LowerInPlace(text);
  if (text.empty()) return;
  for (const ViewLine& l : lines_) {
    std::string hay = l.amount + " " + l.text;
    textops::LowerInPlace(hay);
    if (hay.find(text) == std::string::npos) continue;
    ScrollTo(ScrollToShow(scroll_, l.y, l.y + l.height, PaneHeight()));
    return;
  }
  s_.dialogs.Message("No match found for|" + text, "OK");
}

void RecipeView::Resize() {
  CurrentRecord& r = s_.collection.current();
  // Information records are refused before any dialog opens.
  if (r.kind() == kKindInfo) {
    s_.dialogs.Message(kInfoNoResize, "OK");
    return;
  }
  uint8_t servings = r.servings();
  // ResizeRecipe works on the servings copy and the ingredient text in place; only a result of 1
  // goes on to save.
  if (ResizeRecipe(servings, r.ingredients, s_.ctx.settings, s_.dialogs) != 1) return;
  r.setServings(servings);
  // The resized recipe is stored as a new version; one that cannot be
  // written is shown as it still is in the file.
  Collection& db = s_.collection;
  const ListModel& list = db.recipeList();
  const uint32_t entry = list.entries[size_t(list.current)];
  // Saving keeps the entry's kFlagHit flag.
  if (!SaveCurrentRecord(db, entry, db.Entry(entry).flags() & kFlagHit)) {
    Load(true);
    return;
  }
  // The next Layout, which Dispatch runs after a command, re-wraps the resized ingredients.
  builtWidth_ = -1;
}

void RecipeView::Print() {
  RunPrintCommand(s_, "Print Recipe", kRecipeLayouts, s_.ctx.settings.recipe_default,
                  [&](PrintJob& job) { return PrintCurrentRecipe(job, s_.collection.current()); });
}

void RecipeView::Export() {
  Collection& db = s_.collection;
  const auto& list = db.recipeList();
  // A guard, so an empty list never indexes entries.
  if (list.current < 0 || size_t(list.current) >= list.entries.size()) return;
  // The export sends the ticked recipes of the list; from the view it is
  // the one on show, so only that one is ticked meanwhile and the user's
  // ticks come back afterwards.
  std::vector<uint32_t> ticked;
  for (uint32_t e : list.entries)
    if (db.IsChecked(e)) {
      ticked.push_back(e);
      db.SetChecked(e, false);
    }
  const uint32_t shown = list.entries[size_t(list.current)];
  db.SetChecked(shown, true);
  RunExportMenu(s_, kIdViewExport);
  // The shown recipe is unticked before the user's ticks are restored, so it ends up ticked again
  // if the user had ticked it.
  db.SetChecked(shown, false);
  for (uint32_t e : ticked) db.SetChecked(e, true);
}

void RecipeView::NewMeal() {
  MealPlanner& meals = s_.Meals();
  meals.AddEvent(meals.today(), kEventMeal);
}

void RecipeView::Delete() {
  if (s_.dialogs.Message(kConfirmDeleteRecipe, "OK|Cancel", 2) != 1) return;
  // 1 is OK in the two-button confirmation.
  DeleteRecipeAt(s_.collection, s_.collection.recipeList().current);
  Load(true);
}

void RecipeView::Edit() {
  EditCurrentRecipe(s_);
  Load(true);
}

// After any held-button, wheel, hover or click handling, the commands and keys below run. Every
// path that changes the view, except Step, ends in one Layout and Paint at the bottom.
void RecipeView::Dispatch(int id) {
  Gui& g = s_.gui;
  platform::InputState& in = g.Input();
  if (HandleHeld()) return;
  if (in.wheelSteps) {
    ScrollTo(scroll_ - in.wheelSteps * g.fonts.fieldHeight);
    Paint();
    return;
  }
  if (id == 0 && in.moved) {
    Hover();
    return;
  }
  if (id == 0 && in.pressed && in.heldButton == 1 && !hint_.empty()) {
    Click();
    return;
  }
  // The arrow buttons act on their press (HandleHeld); Left and Right
  // repeat as the keyboard repeats them.
  if (id == kIdViewPrevious || id == kIdViewNext || id == kIdViewUp || id == kIdViewDown) return;
  const bool arrows = id == 0 && in.keyDown && (in.virtualKey == platform::kVkLeft || in.virtualKey == platform::kVkRight);
  const bool command = id >= kIdViewPrint && id <= kIdViewExport;
  const bool deleteKey = id == 0 && in.keyDown && in.virtualKey == platform::kVkDelete;
  // Commands and the Delete key are refused while the chapter has no recipes.
  if ((command || deleteKey) && empty()) {
    s_.dialogs.Message(kNoRecipesMessage, "OK");
    Paint();
    return;
  }
  // A page is the pane height less one row, so one line stays in view: a 500 px pane with 20 px
  // rows moves 480. The floor of 1 keeps a tiny pane scrolling.
  const int page = std::max(1, PaneHeight() - g.fonts.fieldHeight);
  bool repaint = true;
  // Step lays out and paints on its own, so this returns before the shared repaint.
  if (arrows) {
    const bool back = in.virtualKey == platform::kVkLeft;
    Step(back ? -1 : 1);
    return;
  }
  switch (id) {
    case kIdViewResize: Resize(); break;
    case kIdViewFind: Find(); break;
    case kIdViewEdit: Edit(); break;
    case kIdViewDelete: Delete(); break;
    case kIdViewExport: Export(); break;
    case kIdViewNewMeal: NewMeal(); break;
    case kIdViewPrint: Print(); break;
    case 0: {
      repaint = false;
      // Enter is read from this event before a command's dialog (the Delete
      // question) records its own keys in the input state.
      const bool enter = in.charKey == platform::kCharEnter;
      if (in.keyDown) {
        repaint = true;
        switch (in.virtualKey) {
          case platform::kVkUp: ScrollTo(scroll_ - g.fonts.fieldHeight); break;
          case platform::kVkDown: ScrollTo(scroll_ + g.fonts.fieldHeight); break;
          case platform::kVkPrior: ScrollTo(scroll_ - page); break;
          case platform::kVkNext: ScrollTo(scroll_ + page); break;
          case platform::kVkHome: ScrollTo(0); break;
          // ScrollTo clamps this to the last full screen of content.
          case platform::kVkEnd: ScrollTo(ContentHeight()); break;
          case platform::kVkDelete: Delete(); break;
          default: repaint = false; break;
        }
      }
      if (enter) {
        // Enter returns to the recipe list.
        s_.ctx.screen = kScreenRecipes;
        return;
      }
      break;
    }
    default: repaint = false; break;
  }
  // Skipped when a command quit or moved to another screen; Layout also re-clamps the scroll after
  // a resize, edit or delete.
  if (repaint && !s_.ctx.Quitting() && s_.ctx.screen == kScreenRecipe) {
    Layout();
    Paint();
  }
}

// The pane painter is registered before Load and the loop, and cleared after the loop, so the Gui
// does not call back into this view once it has ended. The screen timer is stopped on the way out.
void RecipeView::Run() {
  const int me = s_.ctx.screen;
  Gui& g = s_.gui;
  g.SetKindPainter(kKindViewPane, [this](Gui&, int index) { PaintPane(index); });
  g.window.redraw = true;
  g.window.PostTimerMessage(0);
  const int timer = s_.StartScreenTimer();
  Load(false);
  s_.RunScreenLoop(me, *this);
  g.window.KillTimer(timer);
  g.SetKindPainter(kKindViewPane, nullptr);
}

}  // namespace pantrela::ui
