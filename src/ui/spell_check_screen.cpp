// The spell-check screen: the misspelled word in its line of text, the
// dictionary list with its arrows and scroll bar, and the command buttons.
#include <algorithm>

#include "foundation/text.h"
#include "spellcheck/dictionary.h"
#include "spellcheck/walk.h"
#include "ui/full_window.h"
#include "ui/screens.h"
#include "ui/scroll_column.h"
#include "ui/spell_check.h"
#include "widgets/list_widgets.h"
#include "widgets/modal_loop.h"

namespace pantrela::ui {

using namespace widgets;
using platform::InputState;

namespace {

// Stored in ctx.screen while the modal loop runs; Run puts the previous value back afterwards.
constexpr int kScreenSpellCheck = 12;
// Height kept clear for the full-window top bar; Layout subtracts it before sizing and centring
// the panel.
constexpr int kTopBar = 44;
constexpr int kButtonWide = 96;
constexpr int kButtonHigh = 34;
constexpr int kArrowWide = 20;  // the scroll column
constexpr uint32_t kSelection = Rgb(200, 214, 240);
constexpr uint32_t kPanel = Rgb(246, 248, 250);
constexpr uint32_t kMisspelled = Rgb(176, 0, 0);

struct ButtonDef {
  int id;
  const char* caption;
};
// Buttons are laid out left to right in this order, all the same size; Layout's spacing uses their
// count of seven.
const ButtonDef kButtons[] = {
    {kIdSpellReplace, "Replace"}, {kIdSpellCorrect, "Correct"}, {kIdSpellNext, "Next"}, {kIdSpellAdd, "Add"},
    {kIdSpellEdit, "Edit"},       {kIdSpellDelete, "Delete"},   {kIdSpellStop, "Stop"},
};

// Owns the walk over the editor's areas and the dictionary for one run. It paints the three custom
// control kinds and turns button, mouse and key input into dictionary and text edits.
class SpellCheckScreen {
 public:
  // Painters for the list, bar and word kinds are swapped in for this object's lifetime. The
  // lambdas capture this, so the object must stay in place until the destructor puts the earlier
  // painters back.
  SpellCheckScreen(Screens& s, EditorAreas& areas, bool info) : s_(s), walk_(areas, info) {
    oldList_ = s_.gui.SetKindPainter(kKindSpellList, [this](Gui&, int i) { PaintList(i); });
    oldBar_ = s_.gui.SetKindPainter(kKindSpellBar, [this](Gui&, int i) { PaintBar(i); });
    oldWord_ = s_.gui.SetKindPainter(kKindSpellWord, [this](Gui&, int i) { PaintWord(i); });
  }
  ~SpellCheckScreen() {
    s_.gui.SetKindPainter(kKindSpellList, oldList_);
    s_.gui.SetKindPainter(kKindSpellBar, oldBar_);
    s_.gui.SetKindPainter(kKindSpellWord, oldWord_);
  }

  void Run() {
    Gui& g = s_.gui;
    AppContext& ctx = s_.ctx;
    // The dictionary is loaded first, then the walk is started and moved to the first misspelled
    // word, so the first paint already has a word, or the finished state, to show.
    spell::LoadDictionary(ctx, dict_);
    walk_.walk.Start();
    spell::FindNextMisspelled(ctx, dict_, walk_.walk);
    const int previous = ctx.screen;
    ctx.screen = kScreenSpellCheck;
    {
      // The loop is scoped so it ends before ctx.screen is restored. It repaints through Repaint
      // and stops once Stop has set stopped_.
      ModalLoop loop(g);
      loop.repaint = [this] { Repaint(); };
      loop.Run([this] { return stopped_; }, [this](int id) { Dispatch(id); });
    }
    ctx.screen = previous;
    g.window.redraw = true;
  }

 private:
  spell::SpellField& Field() { return walk_.walk.Current(); }
  bool Finished() const { return walk_.walk.finished; }
  // Both heights follow the field font, with a floor of 8 pixels.
  int RowHeight() const { return std::max(8, s_.gui.fonts.fieldHeight); }
  int LineHeight() const { return std::max(8, s_.gui.fonts.fieldHeight); }

  void Layout() {
    Gui& g = s_.gui;
    const int W = g.Width(), H = g.Height();
    const int L = LineHeight(), rh = RowHeight();
    dict_.rows = std::clamp((H - kTopBar - 3 * L - 240) / rh, 1, spell::kMaxRows);
    const int pw = std::min(W - 80, 6 * (20 + kButtonWide) + kButtonWide + 200);
    const int ph = 3 * L + 200 + dict_.rows * rh;
    const int px = (W - pw) / 2, py = kTopBar + std::max(0, (H - kTopBar - ph) / 2);
    int n = 0;
    AddFullWindowTop(s_, n, "Spell Check");
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindFramedFill, .x1 = px, .y1 = py, .x2 = px + pw,
                     .y2 = py + ph, .foreground = kPanel, .background = kListFrame});
    const int x1 = px + 20, x2 = px + pw - 20;
    int y = py + 16;
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = x1, .y1 = y, .x2 = x2, .y2 = y + L,
                     .foreground = kBlack, .font = kFontScreenBold, .caption = "Misspelled Word:"});
    y += L + 4;
    g.AddControl(n, {.id = kIdSpellWord, .kind = kKindSpellWord, .x1 = x1, .y1 = y, .x2 = x2, .y2 = y + L + 8,
                     .font = kFontScreen});
    y += L + 8 + 18;
    // Replacements start 45% of the way across the list; PaintList draws them from the same x.
    const int listX2 = x2 - kArrowWide, column = x1 + (listX2 - x1) * 45 / 100;
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = x1 + 4, .y1 = y, .x2 = column, .y2 = y + L,
                     .foreground = kBlack, .font = kFontScreenBold, .caption = "Watch For"});
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = column + 4, .y1 = y, .x2 = listX2 - 160,
                     .y2 = y + L, .foreground = kBlack, .font = kFontScreenBold, .caption = "Replace With"});
    g.AddControl(n, {.id = kIdSpellCount, .kind = kKindText, .x1 = listX2 - 260, .y1 = y, .x2 = x2, .y2 = y + L,
                     .foreground = kNavy, .font = kFontScreen, .caption = CountText(), .align = 1});
    y += L + 4;
    listY1_ = y;
    listY2_ = y + dict_.rows * rh + 2;
    replacementX_ = column;
    g.AddControl(n, {.id = kIdSpellList, .kind = kKindSpellList, .x1 = x1, .y1 = listY1_, .x2 = listX2, .y2 = listY2_,
                     .foreground = kBlack, .background = kWhite, .font = kFontScreen});
    column_.Add(g, n, listX2, listY1_, x2, listY2_);
    const int count = int(std::size(kButtons));
    // The free width is shared out between the buttons, with the gap held between 4 and 20, and
    // the row is centred. With 952 pixels across: (952 - 672) / 6 = 46 gives a gap of 20, and the
    // first button starts 80 pixels in.
    const int gap = std::min(20, std::max(4, (x2 - x1 - count * kButtonWide) / (count - 1)));
    int bx = x1 + std::max(0, (x2 - x1 - count * kButtonWide - (count - 1) * gap) / 2);
    // Buttons sit at least 20 pixels below the list, or midway between the list and the panel
    // bottom if that is lower.
    const int by = std::max(listY2_ + 20, (listY2_ + py + ph - kButtonHigh) / 2);
    for (const ButtonDef& b : kButtons) {
      g.AddControl(n, {.id = b.id, .kind = kKindButton, .x1 = bx, .y1 = by, .x2 = bx + kButtonWide,
                       .y2 = by + kButtonHigh, .foreground = kBlack, .background = kButtonFace, .font = kFontButton,
                       .accelerator = 1, .caption = b.caption});
      bx += kButtonWide + gap;
    }
    g.AddControl(n, {.id = kIdEnd});
  }

  std::string CountText() const {
    return std::to_string(dict_.count()) + (dict_.count() == 1 ? " Word In Dictionary" : " Words In Dictionary");
  }

  // After every command: the end of the walk, when it has just come, puts
  // the list back on its first entry; the screen is laid out and painted
  // again.
  void Repaint() {
    if (Finished() && !endShown_) dict_.current = dict_.top = 0;
    // endShown_ remembers that the end was already handled, so commands after the end leave the
    // list where the user put it.
    endShown_ = Finished();
    Layout();
    dict_.ShowCurrent();
    s_.gui.DrawAllControls();
    s_.gui.ShowAll();
  }

  // Redraws only the list and the scroll bar; a control missing from the table is skipped.
  void RepaintList() {
    Gui& g = s_.gui;
    for (int id : {kIdSpellList, kIdSpellBar}) {
      const int i = g.Find(id);
      if (i < 0) continue;
      g.DrawControl(i);
      g.ShowControl(i);
    }
  }

  void PaintWord(int index) {
    Gui& g = s_.gui;
    platform::Canvas& cv = g.canvas;
    const Control& c = g.table[size_t(index)];
    const FontDesc& font = g.fonts[kFontScreen];
    const int ty = c.y1 + 4;
    if (Finished()) {
      cv.FramedFill(c.x1, c.y1, c.x2, c.y2, kNavy, kNavy);
      cv.DrawText(c.x1 + 8, ty, platform::kTextLeft, kWhite, font, spell::kNoMoreMisspelled);
      return;
    }
    cv.FramedFill(c.x1, c.y1, c.x2, c.y2, kWhite, kListFrame);
    // The field's text around the misspelled word, with the word's offsets inside it, is split
    // into the text before, the word and the text after.
    const spell::WordWindow w = spell::MisspelledWordWindow(Field());
    const std::string_view text(w.text);
    const std::string_view before = text.substr(0, size_t(w.wordFrom));
    const std::string_view word = text.substr(size_t(w.wordFrom), size_t(w.wordTo - w.wordFrom));
    const std::string_view after = text.substr(size_t(w.wordTo));
    // Clipped to the inside of the frame so a long line cannot spill past the box; the clip goes
    // back to the whole window at the end.
    cv.SetClip(c.x1 + 1, c.y1 + 1, c.x2 - 1, c.y2 - 1);
    int x = c.x1 + 8;
    cv.DrawText(x, ty, platform::kTextLeft, kBlack, font, before);
    x += cv.TextWidth(font, before);
    const int ww = cv.TextWidth(font, word);
    cv.FillRect(x, c.y1 + 3, x + ww, c.y2 - 3, kSelection);
    cv.DrawText(x, ty, platform::kTextLeft, kMisspelled, g.fonts[kFontScreenBold], word);
    x += cv.TextWidth(g.fonts[kFontScreenBold], word);
    cv.DrawText(x, ty, platform::kTextLeft, kBlack, font, after);
    cv.SetClip(0, 0, g.Width(), g.Height());
  }

  void PaintList(int index) {
    Gui& g = s_.gui;
    platform::Canvas& cv = g.canvas;
    const Control& c = g.table[size_t(index)];
    cv.FramedFill(c.x1, c.y1, c.x2, c.y2, kWhite, kListFrame);
    const int rh = RowHeight();
    const FontDesc& font = g.fonts[kFontScreen];
    for (int row = dict_.top, y = c.y1 + 1; row < dict_.count() && row < dict_.top + dict_.rows; ++row, y += rh) {
      // The clip for each row keeps a long word or replacement inside its row and inside the list
      // frame.
      cv.SetClip(c.x1 + 1, y, c.x2 - 1, std::min(c.y2 - 1, y + rh));
      if (row == dict_.current) cv.FramedFill(c.x1 + 1, y, c.x2 - 1, y + rh - 1, kSelection, kNavy);
      cv.DrawText(c.x1 + 6, y + 1, platform::kTextLeft, kBlack, font, dict_.Word(row));
      cv.DrawText(replacementX_ + 4, y + 1, platform::kTextLeft, kNavy, font, dict_.Replacement(row));
    }
    cv.SetClip(0, 0, g.Width(), g.Height());
  }

  void PaintBar(int index) {
    ScrollColumn::PaintBar(s_.gui, index, column_.Thumb(s_.gui, dict_.count(), dict_.rows, dict_.top));
  }

  // Scrolling moves the first visible row; current follows into view.
  void ScrollTo(int top) {
    // top is held within 0 to count - rows (0 when all rows fit), and current is then pulled into
    // the visible rows. Example: 30 entries and 12 rows; asking for top 25 gives 18, and current 5
    // becomes 18.
    dict_.top = std::clamp(top, 0, std::max(0, dict_.count() - dict_.rows));
    dict_.current = std::clamp(dict_.current, dict_.top, std::max(dict_.top, dict_.top + dict_.rows - 1));
    dict_.ShowCurrent();
    RepaintList();
  }

  void MoveTo(int row) {
    dict_.current = row;
    dict_.ShowCurrent();
    RepaintList();
  }

  // Returns -1 above the first row's top edge. Otherwise it returns the row under y, counted from
  // top, which may lie past the last entry. Example: list top 200, rows 20 high, top 3, y 245
  // gives 3 + 44 / 20 = 5.
  int RowAt(int y) const { return y < listY1_ + 1 ? -1 : dict_.top + (y - listY1_ - 1) / RowHeight(); }

  void Replace() {
    // The selection is the misspelled word; with none, nothing happens.
    if (Field().HasSelection()) spell::ReplaceWithEntry(dict_, Field());
  }

  void Correct() {
    Dialogs& dialogs = s_.ctx.dialogs();
    if (Finished() || !Field().HasSelection()) {
      dialogs.Message(kNoWordToCorrect, "OK", 1);
      return;
    }
    // One form field, filled with the selected word. Any answer but button 1, or an emptied field
    // list, leaves the text as it is.
    std::vector<FormField> fields(1);
    fields[0].text = Field().Selected();
    if (dialogs.Form("Correct Misspelled Word|Word will not be added to dictionary", "", 1, "OK|Cancel", 140,
                     fields) != 1 ||
        fields.empty())
      return;
    spell::SpellField& f = Field();
    // The insert may put in fewer bytes than were typed, so the new selection spans exactly what
    // went in. It starts from the lower selection end, which covers a reversed selection.
    const int from = std::min(f.SelStart(), f.SelEnd());
    const int put = f.ReplaceSelection(fields[0].text);
    f.SetSelection(from, from + put);
  }

  void Add() {
    // After the end no word is offered. The word is trimmed and lower-cased before the dialog, and
    // added only when the dialog returns 0.
    std::string word = Finished() ? std::string() : Field().Selected(), replacement;
    word = std::string(textops::TrimSpaces(word));
    textops::LowerInPlace(word);
    if (spell::EditDictionaryWord(s_.ctx, s_.ctx.dialogs(), "Add Dictionary Word", word, replacement) == 0)
      spell::AddEntry(s_.ctx, dict_, word, replacement);
  }

  void Edit() {
    if (dict_.count() == 0) return;
    // current is clamped into 0 to count - 1 before it indexes the dictionary.
    const int i = std::clamp(dict_.current, 0, dict_.count() - 1);
    std::string word(dict_.Word(i)), replacement(dict_.Replacement(i));
    if (spell::EditDictionaryWord(s_.ctx, s_.ctx.dialogs(), "Edit Dictionary Word", word, replacement) == 0)
      spell::EditEntry(s_.ctx, dict_, i, word, replacement);
  }

  void Delete() {
    if (dict_.count() == 0) return;
    const int i = std::clamp(dict_.current, 0, dict_.count() - 1);
    const std::string question =
        "Are you sure you want to delete|" + std::string(dict_.Word(i)) + "|from the spell check dictionary?";
    if (s_.ctx.dialogs().Message(question, "OK|Cancel", 1) == 1) spell::DeleteEntry(s_.ctx, dict_, i);
  }

  void Stop() {
    spell::SpellField& f = Field();
    // Collapses the selection to the caret; the loop's stop test then reads stopped_.
    f.SetSelection(f.Caret(), f.Caret());
    stopped_ = true;
  }

  void Command(int id) {
    switch (id) {
      case kIdSpellReplace: Replace(); break;
      case kIdSpellCorrect: Correct(); break;
      case kIdSpellNext: spell::FindNextMisspelled(s_.ctx, dict_, walk_.walk); break;
      case kIdSpellAdd: Add(); break;
      case kIdSpellEdit: Edit(); break;
      case kIdSpellDelete: Delete(); break;
      // Stop returns without a repaint because the loop is ending; unknown ids change nothing.
      case kIdSpellStop: Stop(); return;
      default: return;
    }
    Repaint();
  }

  // A press outside the entries is ignored. A press with heldButton 2 edits the pressed entry.
  // Pressing the row that already was current runs Replace, as long as a misspelled word is still
  // selected.
  void PressInList() {
    const InputState& in = s_.gui.Input();
    const int row = RowAt(in.mouseY);
    if (row < 0 || row >= dict_.count()) return;
    const bool wasCurrent = row == dict_.current;
    MoveTo(row);
    if (in.heldButton == 2) {
      s_.gui.ForgetPress();
      Edit();
      Repaint();
    } else if (wasCurrent && Field().HasSelection() && !Finished()) {
      Replace();
      Repaint();
    }
  }

  void Dispatch(int id) {
    Gui& g = s_.gui;
    const InputState& in = g.Input();
    int top = dict_.top;
    // The scroll column gets the input first. Its arrows and bar change a copy of top, which is
    // applied only when it moved.
    if (column_.Handle(g, dict_.count(), dict_.rows, 1, top)) {
      if (top != dict_.top) ScrollTo(top);
      return;
    }
    if (in.pressed && g.overId == kIdSpellList) {
      PressInList();
      return;
    }
    // Arrow presses are already served by the column and must not reach Command.
    if (id == kIdSpellUp || id == kIdSpellDown) return;
    if (id != 0) {
      Command(id);
      return;
    }
    // Keys: Return replaces, Delete deletes the current entry, and navigation keys move the
    // current row.
    if (!in.keyDown) return;
    if (in.virtualKey == platform::kVkReturn) {
      Command(kIdSpellReplace);
    } else if (in.virtualKey == platform::kVkDelete) {
      Command(kIdSpellDelete);
    } else if (auto to = NavigationTarget(in.virtualKey, dict_.current, dict_.count(), dict_.rows)) {
      MoveTo(*to);
    }
  }

  Screens& s_;
  AreaWalk walk_;
  spell::SpellDictionary dict_;
  Gui::KindPainter oldList_, oldBar_, oldWord_;
  bool stopped_ = false;
  // True once the finished state has been painted, so Repaint resets the list position only when
  // the walk changes to finished.
  bool endShown_ = false;
  ScrollColumn column_{kIdSpellUp, kIdSpellBar, kIdSpellDown, kKindSpellBar};
  // Set by Layout, read by RowAt and PaintList.
  int listY1_ = 0, listY2_ = 0, replacementX_ = 0;
};

}  // namespace

void RunSpellCheck(Screens& screens, EditorAreas& areas, bool info) {
  // A temporary object: its destructor restores the painters as soon as Run returns.
  SpellCheckScreen(screens, areas, info).Run();
}

}  // namespace pantrela::ui
