/*
 * Runs the program's modal dialogs on the Gui: a message box or input form, a list to choose from,
 * a drop-down list, a progress box and the system message box. Each dialog class measures itself,
 * fills the Gui's control table from index 0 with AddControl, ends it with kIdEnd and handles the
 * messages of a ModalLoop until a button, key or click ends it. The choice and drop-down lists
 * swap in their own painter for their list kind and put the old one back before they return. Form
 * and PopupForm share the field record: Form fills it, PopupForm trims it and writes the texts
 * back, and Form reads them out up to the entry whose index is -1.
 */
#include "widgets/window_dialogs.h"

#include <algorithm>

#include "widgets/file_browser.h"
#include "widgets/list_widgets.h"
#include "widgets/text_field.h"

namespace pantrela::widgets {
namespace {

using platform::InputState;

constexpr int kLineStep = 24;  // message lines: 1.2 x 20
constexpr int kRow = 23;       // list rows: 1.15 x 20

// True only for a key-down message of that virtual key, so key-up and character messages never
// match.
bool KeyDown(const InputState& in, int vk) { return in.keyDown && in.virtualKey == vk; }

// Widest text in pixels in the given font; 0 for an empty list, which the callers then widen with
// their own margins.
int WidestText(Gui& gui, int font, const std::vector<std::string>& texts) {
  int widest = 0;
  for (const auto& t : texts) widest = std::max(widest, gui.canvas.TextWidth(gui.fonts[font], t));
  return widest;
}

// A row of buttons kIdButtonBase + i, each `width` wide and 28 high.
void AddButtonRow(Gui& gui, int& n, const std::vector<std::string>& captions, int left, int top, int width,
                  int accelerator) {
  // Buttons sit side by side with no gap: with left 100 and width 80, three buttons take 100-180,
  // 180-260 and 260-340. Their ids count up from kIdButtonBase, which the dialogs turn into
  // 1-based button numbers.
  for (int i = 0; i < int(captions.size()); ++i)
    gui.AddControl(n, {.id = kIdButtonBase + i, .kind = kKindButton, .x1 = left + i * width, .y1 = top,
                       .x2 = left + (i + 1) * width, .y2 = top + 28, .foreground = kBlack, .background = kButtonFace,
                       .font = kFontButton, .accelerator = accelerator, .caption = captions[size_t(i)]});
}

// The message box and input form: message lines, fields with their
// captions and a row of buttons.
class PopupForm {
 public:
  // `message` and `buttons` are split into one line or button each; `fieldLength` of 100 or more
  // means the record's texts are kept and the field length is fieldLength - 100.
  PopupForm(Gui& gui, FieldRecord& record, const std::string& message, const std::string& captions,
            int defaultButton, const std::string& buttons, int fieldLength);
  // The number of the button chosen, or 0 when the program quit first.
  int Run();

 private:
  // Computes the field count, the common field length and all geometry; it runs before
  // PrepareRecord and Build, which both read what it sets.
  void Measure();
  void PrepareRecord();
  void Build();
  // Appends the caption and field controls after the message lines and records each field's table
  // index in fieldIndex_, in field order.
  void AddFields(int& n);
  // One event; true when the form ends.
  bool Handle(int id);
  void MoveFocus(int to);
  // The field under a client point, or -1 when none.
  int FieldAt(int x, int y) const;
  void CopyBack();

  Gui& gui_;
  FieldRecord& record_;
  // Message lines, field captions and button captions, each as split from the caller's strings.
  const std::vector<std::string> lines_, caps_, buttons_;
  const int defaultButton_, fieldLength_;
  // nF_ is the number of fields shown; common_ is the length limit of every field whose entry sets
  // no maxChars.
  int nF_ = 0, common_ = 0;
  int capW_ = 0, fieldW_ = 0, bW_ = 0, W_ = 0, H_ = 0, left_ = 0, top_ = 0;
  // Table index of each field's control; rebuilt on every Build, since the table is refilled.
  std::vector<int> fieldIndex_;
  // focus_ is the focused field (0 to nF_ - 1); chosen_ is the 1-based button number, 0 while
  // nothing has ended the form.
  int focus_ = 0, chosen_ = 0;
  FieldCaret caret_;
};

PopupForm::PopupForm(Gui& gui, FieldRecord& record, const std::string& message, const std::string& captions,
                     int defaultButton, const std::string& buttons, int fieldLength)
    : gui_(gui),
      record_(record),
      lines_(SplitList(message)),
      caps_(captions.empty() ? std::vector<std::string>{} : SplitList(captions)),
      buttons_(SplitList(buttons)),
      defaultButton_(defaultButton),
      fieldLength_(fieldLength),
      caret_(gui) {}

void PopupForm::Measure() {
  // One record entry is held back because CopyBack writes the -1 terminator into entry nF_.
  nF_ = std::min(int(caps_.size()), kFieldRecordEntries - 1);
  // Every caption is measured whole, the last one included.
  const int msgW = WidestText(gui_, kFontMessage, lines_);
  if (!caps_.empty()) {
    // Only the captions that get a field are measured; 10 pixels separate the caption column from
    // the fields.
    std::vector<std::string> shown(caps_.begin(), caps_.begin() + nF_);
    capW_ = WidestText(gui_, kFontMessage, shown) + 10;
  }
  // Buttons are as wide as the widest caption plus 20, never under 80 pixels.
  bW_ = std::max(WidestText(gui_, kFontButton, buttons_) + 20, 80);
  // No captions but a nonzero fieldLength still gives one field, without a caption.
  if (caps_.empty() && fieldLength_ != 0) nF_ = 1;
  const bool prefill = fieldLength_ >= 100;
  // fieldLength 130 prefills with a limit of 30; fieldLength 30 clears the record with the same
  // limit; either is clamped to 0..kMaxFieldText.
  common_ = std::clamp(prefill ? fieldLength_ - 100 : fieldLength_, 0, kMaxFieldText);
  const int FH = gui_.fonts.fieldHeight, cw = gui_.Width(), ch = gui_.Height();
  if (nF_ > 0) {
    // Fields are as wide as common_ + 1 'X' bytes in the screen font, but leave the caption column
    // plus 120 pixels of the window, and never narrower than 20.
    fieldW_ = std::min(cw - capW_ - 120,
                       gui_.canvas.TextWidth(gui_.fonts[kFontScreen], std::string(size_t(common_ + 1), 'X')));
    fieldW_ = std::max(fieldW_, 20);
  }
  const int nL = int(lines_.size()), nB = int(buttons_.size());
  // Height: 24 per message line, 28, a row of FH + 10 per field, and 55 for the buttons; two lines
  // and one 24-pixel field give 48 + 28 + 34 + 55 = 165.
  H_ = kLineStep * nL + 28 + (10 + FH) * nF_ + 55;
  // Width: 40 of margin plus the widest of the button row, the caption and field block with 15 to
  // spare, and the message.
  W_ = 40 + std::max({nB * bW_, nF_ > 0 ? capW_ + fieldW_ + 15 : 0, msgW});
  left_ = cw / 2 - W_ / 2;
  // The form is centred in the client area, then moved 10 pixels down.
  top_ = ch / 2 - H_ / 2 + 10;
}

void PopupForm::PrepareRecord() {
  const bool prefill = fieldLength_ >= 100;
  for (int i = 0; i < nF_; ++i) {
    FieldEntry& e = record_[size_t(i)];
    // Without prefill each entry starts from defaults, so texts and colours of an earlier form do
    // not carry over.
    if (!prefill) e = FieldEntry{};
    // An entry's own maxChars, capped at kMaxFieldText, wins; maxChars 0 falls back to common_.
    // The same rule sets the field's maxLength in AddFields.
    int max = e.maxChars > 0 ? std::min(e.maxChars, kMaxFieldText) : common_;
    if (int(e.text.size()) > max) e.text.resize(size_t(max));
  }
}

void PopupForm::Build() {
  int n = 0;
  // The modal box takes the first table entries, so the message lines, fields and buttons that
  // follow are drawn over it.
  gui_.AddModalBox(n, left_, top_, W_, H_);
  for (int i = 0; i < int(lines_.size()); ++i) {
    const int y = top_ + kLineStep * i + 12;
    gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = left_, .y1 = y, .x2 = left_ + W_,
                        .y2 = y + kLineStep, .foreground = kBlack, .font = kFontMessage,
                        .caption = lines_[size_t(i)], .align = 2});
  }
  AddFields(n);
  const int FH = gui_.fonts.fieldHeight, nB = int(buttons_.size());
  // Fields begin 30 below the message lines; the buttons come 10 below the last field row.
  const int buttonsTop = top_ + kLineStep * int(lines_.size()) + 30 + (10 + FH) * nF_ + 10;
  AddButtonRow(gui_, n, buttons_, gui_.Width() / 2 - (nB * bW_) / 2, buttonsTop, bW_, nF_ == 0 ? 1 : 0);
  gui_.AddControl(n, {.id = kIdEnd});
  // Runs after the table is complete, so every field's caret is scrolled into view with the final
  // geometry.
  for (int k : fieldIndex_) KeepCaretVisible(gui_, gui_.table[size_t(k)]);
}

void PopupForm::AddFields(int& n) {
  platform::Canvas& cv = gui_.canvas;
  const int FH = gui_.fonts.fieldHeight;
  const int fieldsTop = top_ + kLineStep * int(lines_.size()) + 30;
  // The caption column and the fields are centred as one block; each field starts capW_ past the
  // block's left edge.
  const int blockLeft = gui_.Width() / 2 - (capW_ + fieldW_) / 2, fieldLeft = blockLeft + capW_;
  for (int i = 0; i < nF_; ++i) {
    const int fy = fieldsTop + i * (10 + FH);
    // The uncaptioned field added by Measure has no caption text, so it gets no caption control.
    if (i < int(caps_.size()) && !caps_[size_t(i)].empty()) {
      // A measuring draw gives LastTextHeight, used to centre the caption vertically in its field
      // row.
      cv.DrawText(0, 0, platform::kTextMeasure, 0, gui_.fonts[kFontMessage], caps_[size_t(i)]);
      const int ty = fy + (FH - cv.LastTextHeight()) / 2;
      gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = blockLeft - 5, .y1 = ty,
                          .x2 = fieldLeft - 10, .y2 = ty + cv.LastTextHeight(), .foreground = kBlack,
                          .font = kFontMessage, .caption = caps_[size_t(i)], .align = 1});
    }
    const FieldEntry& e = record_[size_t(i)];
    // Field ids count up from kIdFieldBase; colours and starting text come from the record entry
    // of the same number.
    const int k = gui_.AddControl(n, {.id = kIdFieldBase + i, .kind = kKindTextField, .x1 = fieldLeft, .y1 = fy,
                                      .x2 = fieldLeft + fieldW_, .y2 = fy + FH, .foreground = e.textColour,
                                      .background = e.backColour, .font = kFontScreen, .caption = e.text});
    Control& f = gui_.table[size_t(k)];
    f.maxLength = e.maxChars > 0 ? std::min(e.maxChars, kMaxFieldText) : common_;
    // The caret starts at the end of the text with nothing selected.
    f.caret = f.anchor = f.selectionEnd = int(f.caption.size());
    fieldIndex_.push_back(k);
  }
}

int PopupForm::Run() {
  // A program already quitting gets 0 without the form being built.
  if (gui_.ctx.Quitting()) return 0;
  Measure();
  PrepareRecord();
  {
    ModalLoop loop(gui_);
    // On a relayout the form is measured and built again; fieldIndex_ is cleared first because
    // AddFields appends to it.
    loop.relayout = [this] {
      Measure();
      fieldIndex_.clear();
      Build();
    };
    Build();
    // The Gui's caret field is the first field, or -1 when the form has none.
    gui_.caretField = nF_ > 0 ? fieldIndex_[0] : -1;
    gui_.DrawAllControls();
    gui_.ShowAll();
    if (nF_ > 0) caret_.Focus(fieldIndex_[0]);
    int id = 0;
    // Each message goes to Handle until it ends the form or the loop reports that it is over.
    while (loop.Next(id)) {
      if (Handle(id)) break;
    }
    // CopyBack reads the field captions from the table before the loop's scope ends, whichever way
    // the form ended.
    CopyBack();
  }
  return chosen_;
}

bool PopupForm::Handle(int id) {
  const InputState& in = gui_.Input();
  if (id >= kIdButtonBase && id < kIdButtonBase + int(buttons_.size())) {
    // Button ids map to 1-based numbers: kIdButtonBase + 2 gives 3.
    chosen_ = id - (kIdButtonBase - 1);
    return true;
  }
  const bool enter = in.charKey == platform::kCharEnter;
  // A form without fields ends only by a button or by Enter, which answers defaultButton_.
  if (nF_ == 0) {
    if (enter) chosen_ = defaultButton_;
    return enter;
  }
  // Caret blink ticks only toggle the caret and are not passed to the field.
  if (in.timer && in.lastTimer == kTimerCaret) {
    caret_.Blink();
    return false;
  }
  const bool tab = in.charKey == platform::kCharTab;
  // Up and Shift+Tab step back a field and stop at the first; Shift+Tab is tested here, so the
  // later tab test sees only an unshifted Tab.
  if (KeyDown(in, platform::kVkUp) || (tab && in.shift)) {
    if (focus_ > 0) MoveFocus(focus_ - 1);
    return false;
  }
  // Down, Tab and Enter step forward; at the last field Enter ends the form with the default
  // button, while Down and Tab leave the focus where it is.
  if (KeyDown(in, platform::kVkDown) || tab || enter) {
    if (focus_ < nF_ - 1) {
      MoveFocus(focus_ + 1);
    } else if (enter) {
      chosen_ = defaultButton_;
      return true;
    }
    return false;
  }
  // A left press on another field only moves the focus; the press is not passed on to the field
  // editor.
  if (in.pressed && in.heldButton == 1) {
    const int clicked = FieldAt(in.mouseX, in.mouseY);
    if (clicked >= 0 && clicked != focus_) {
      MoveFocus(clicked);
      return false;
    }
  }
  // Every other message, clicks in the focused field included, goes to the focused field's editor.
  caret_.Edit();
  return false;
}

int PopupForm::FieldAt(int x, int y) const {
  int clicked = -1;
  // When fields overlap, the last one containing the point wins.
  for (int i = 0; i < nF_; ++i)
    if (gui_.table[size_t(fieldIndex_[size_t(i)])].Contains(x, y)) clicked = i;
  return clicked;
}

void PopupForm::MoveFocus(int to) {
  if (to == focus_) return;
  // The caret is hidden in the old field before the focus changes; the new field gets its caret at
  // the end of its text.
  caret_.Show(false);
  focus_ = to;
  Control& f = gui_.table[size_t(fieldIndex_[size_t(focus_)])];
  f.caret = f.anchor = f.selectionEnd = int(f.caption.size());
  KeepCaretVisible(gui_, f);
  caret_.Focus(fieldIndex_[size_t(focus_)]);
}

// The texts go back to the field record whichever way the form ended.
void PopupForm::CopyBack() {
  for (int i = 0; i < nF_; ++i) {
    // index = i marks the entry as filled by this form; Form reads entries only while that holds.
    record_[size_t(i)].index = i;
    record_[size_t(i)].text = gui_.table[size_t(fieldIndex_[size_t(i)])].caption;
  }
  // The terminator sits just after the last field, so a form without fields marks entry 0 and Form
  // gets no fields back.
  record_[size_t(nF_)].index = -1;
}

// The choice list: a prompt, every choice in one list, and buttons.
class ChoiceList {
 public:
  // At most kMaxChoices choices are kept, each cut to kMaxChoiceText bytes; the starting row is
  // clamped into the list, and is 0 when it is empty.
  ChoiceList(Gui& gui, const std::string& prompt, const std::vector<std::string>& choices,
             const std::string& buttons, int selected);
  // The number of the button chosen (0 when the program quit first) and the
  // selected row.
  int Run();
  int selected() const { return sel_; }

 private:
  void Build();
  // Installed as the painter of the choice-list kind while Run is active.
  void PaintList(Gui& g, int index);
  void RedrawList();
  void Handle(const InputState& in);

  Gui& gui_;
  std::vector<std::string> choices_;
  const std::vector<std::string> lines_, buttons_;
  // listIndex_ is the table index of the list control; dragging_ holds from a left press in the
  // list until the button comes up.
  int sel_ = 0, listIndex_ = -1;
  bool dragging_ = false;
};

ChoiceList::ChoiceList(Gui& gui, const std::string& prompt, const std::vector<std::string>& choices,
                       const std::string& buttons, int selected)
    : gui_(gui), lines_(SplitList(prompt)), buttons_(SplitList(buttons)) {
  for (size_t i = 0; i < choices.size() && i < size_t(kMaxChoices); ++i)
    choices_.push_back(choices[i].substr(0, kMaxChoiceText));
  sel_ = std::clamp(selected, 0, std::max(0, int(choices_.size()) - 1));
}

void ChoiceList::Build() {
  const int count = int(choices_.size()), nB = int(buttons_.size()), pl = int(lines_.size());
  // Unlike the popup form, the buttons here have no 80-pixel minimum.
  const int bW = WidestText(gui_, kFontButton, buttons_) + 20;
  const int W = 40 + std::max({WidestText(gui_, kFontMessage, lines_), WidestText(gui_, kFontList, choices_) + 40,
                               nB * bW});
  // Height: a 23-pixel row per prompt line and per choice, plus 78; one prompt line and three
  // choices give 23 + 69 + 78 = 170.
  const int H = kRow * pl + kRow * count + 28 + 50;
  const int cw = gui_.Width(), ch = gui_.Height();
  const int left = cw / 2 - W / 2, top = ch / 2 - H / 2;
  int n = 0;
  gui_.AddModalBox(n, left, top, W, H);
  for (int i = 0; i < pl; ++i)
    gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = left, .y1 = top + 10 + kRow * i,
                        .x2 = left + W, .y2 = top + 10 + kRow * (i + 1), .foreground = kBlack,
                        .font = kFontMessage, .caption = lines_[size_t(i)], .align = 2});
  // The list starts 17 below the prompt lines; the buttons come 11 below the list.
  const int listTop = top + kRow * pl + 17, listBottom = listTop + kRow * count;
  listIndex_ = gui_.AddControl(n, {.id = kIdChoiceList, .kind = kKindChoiceList, .x1 = left + 20, .y1 = listTop,
                                   .x2 = left + W - 20, .y2 = listBottom, .foreground = kBlack,
                                   .background = kWhite, .font = kFontList});
  AddButtonRow(gui_, n, buttons_, cw / 2 - (nB * bW) / 2, listBottom + 11, bW, 0);
  gui_.AddControl(n, {.id = kIdEnd});
}

void ChoiceList::PaintList(Gui& g, int index) {
  const Control& c = g.table[size_t(index)];
  // The frame reaches one pixel above and below the rows; the selected row is filled navy with
  // white text.
  g.canvas.FramedFill(c.x1, c.y1 - 1, c.x2, c.y2 + 1, kWhite, kFrameColour);
  for (int r = 0; r < int(choices_.size()); ++r) {
    const int y = c.y1 + kRow * r;
    const bool on = r == sel_;
    if (on) g.canvas.FillRect(c.x1 + 1, y, c.x2 - 1, y + kRow, kNavy);
    g.canvas.DrawText(c.x1 + 20, y + 1, platform::kTextLeft, on ? kWhite : kBlack, g.fonts[kFontList],
                      choices_[size_t(r)]);
  }
}

void ChoiceList::RedrawList() {
  const Control& c = gui_.table[size_t(listIndex_)];
  // Only the list's framed rectangle is drawn and shown: from y1 - 1 to y2 + 1 inclusive, hence a
  // height of y2 - y1 + 3.
  gui_.canvas.SetClip(c.x1, c.y1 - 1, c.x2, c.y2 + 1);
  gui_.DrawControl(listIndex_);
  gui_.canvas.ClearClip();
  gui_.ShowBuffer(c.x1, c.y1 - 1, c.x2 - c.x1 + 1, c.y2 - c.y1 + 3);
}

void ChoiceList::Handle(const InputState& in) {
  const int count = int(choices_.size());
  // An empty list takes no keys or drags.
  if (count == 0) return;
  // Page Up and Page Down go to the ends, like Home and End.
  if (in.keyDown) {
    if (auto to = NavigationTarget(in.virtualKey, sel_, count, count)) sel_ = *to;
  }
  const Control& list = gui_.table[size_t(listIndex_)];
  // A drag starts only with a left press inside the list.
  if (in.pressed && in.heldButton == 1 && list.Contains(in.mouseX, in.mouseY)) dragging_ = true;
  if (dragging_ && in.heldButton == 1 && !in.released) {
    // Above or below the list the selection walks one row per message.
    if (in.mouseY < list.y1) sel_ = std::max(0, sel_ - 1);
    else if (in.mouseY >= list.y2) sel_ = std::min(count - 1, sel_ + 1);
    else sel_ = std::clamp((in.mouseY - list.y1) / kRow, 0, count - 1);
    // The repeat timer, started once at 40 ms, keeps messages coming while the button is held, and
    // each one walks the selection a row while the pointer is outside.
    if (!gui_.window.TimerRunning(platform::kTimerRepeat)) gui_.window.SetTimer(platform::kTimerRepeat, 40);
  }
  if (in.released || in.heldButton == 0) dragging_ = false;
}

int ChoiceList::Run() {
  // A program already quitting gets 0, and the caller's values stay as they were.
  if (gui_.ctx.Quitting()) return 0;
  int button = 0;
  {
    ModalLoop loop(gui_);
    loop.relayout = [this] { Build(); };
    Build();
    // The old painter is kept and put back before the loop's scope ends.
    Gui::KindPainter old = gui_.SetKindPainter(kKindChoiceList, [this](Gui& g, int i) { PaintList(g, i); });
    gui_.DrawAllControls();
    gui_.ShowAll();
    int id = 0;
    while (loop.Next(id)) {
      if (id >= kIdButtonBase && id < kIdButtonBase + int(buttons_.size())) {
        // Same 1-based mapping as the popup form: kIdButtonBase gives 1.
        button = id - (kIdButtonBase - 1);
        break;
      }
      const int was = sel_;
      Handle(gui_.Input());
      // The list is redrawn only when the selection moved.
      if (sel_ != was) RedrawList();
    }
    // Handle may have started the repeat timer, so it is stopped before the dialog goes.
    gui_.window.KillTimer(platform::kTimerRepeat);
    gui_.SetKindPainter(kKindChoiceList, old);
  }
  return button;
}

// The drop-down list: entries (a leading "|" makes a bold heading) with a
// scroll bar when they do not all fit.
class DropList {
 public:
  DropList(Gui& gui, const std::vector<std::string>& entries, int x, int y, int width);
  // The index chosen, or -1.
  int Run();

 private:
  void Build();
  void PaintList(Gui& g, int index);
  void Paint();
  void PlaceThumb();
  // One event; true when the list ends.
  bool Handle(int id, const InputState& in);
  void HandleKeys(const InputState& in);
  void HandleScrollBar(const InputState& in);
  // Highest first row that still fills the window; 0 when every entry fits.
  int LastFirst() const { return std::max(0, count_ - rows_); }

  Gui& gui_;
  std::vector<std::string> entries_;
  // rows_ is the number of rows shown; scroll_ says whether the scroll bar column is there.
  int count_ = 0, rows_ = 0;
  bool scroll_ = false;
  int x0_ = 0, y0_ = 0, W_ = 0, listH_ = 0, listRight_ = 0;
  // lastIndex_ is the table index of kIdEnd, bounding the controls Paint redraws.
  int listIndex_ = -1, thumbIndex_ = -1, lastIndex_ = 0;
  // sel_ is -1 until a key selects a row; first_ is the top row shown; result_ stays -1 unless a
  // row is chosen.
  int sel_ = -1, first_ = 0, result_ = -1;
  bool thumbDrag_ = false;
  // grab_ is the pointer's offset from the thumb's top at the press, kept while dragging.
  int grab_ = 0;
};

// A leading '|' marks a heading: drawn bold, with the '|' not shown.
bool IsHeading(const std::string& e) { return !e.empty() && e[0] == '|'; }
std::string_view ShownEntry(const std::string& e) {
  return IsHeading(e) ? std::string_view(e).substr(1) : std::string_view(e);
}

DropList::DropList(Gui& gui, const std::vector<std::string>& entries, int x, int y, int width) : gui_(gui) {
  // Each entry is cut to kMaxDropText bytes.
  for (const auto& e : entries) entries_.push_back(e.substr(0, kMaxDropText));
  count_ = int(entries_.size());
  const int cw = gui.Width(), ch = gui.Height();
  // Rows fill the space below y down to 20 pixels from the bottom, at least 10 and at most count_:
  // a 600-high window with y 300 gives (600 - 300 - 20) / 23 = 12 rows.
  rows_ = std::min(count_, std::max(10, (ch - y - 20) / kRow));
  scroll_ = count_ > rows_;
  int widest = 0;
  for (const auto& e : entries_)
    widest = std::max(widest, gui.canvas.TextWidth(gui.fonts[IsHeading(e) ? kFontListBold : kFontList], ShownEntry(e)));
  // At least width - 10 wide, otherwise the widest entry plus 10, plus 22 for the scroll bar
  // column.
  W_ = std::max(width - 10, widest + 10 + (scroll_ ? 22 : 0));
  x0_ = x - 1;
  // The list starts one pixel left of x, never above 64, and is moved left to stay 20 pixels
  // inside the right edge, but not past 0.
  y0_ = std::max(y, 64);
  if (x0_ + W_ > cw - 20) x0_ = cw - 20 - W_;
  x0_ = std::max(0, x0_);
  // An empty list still keeps one row of height.
  listH_ = std::max(1, rows_) * kRow;
  listRight_ = x0_ + W_ - (scroll_ ? 22 : 0);
}

void DropList::Build() {
  int n = 0;
  // Control 0 covers the top bar, 44 high across the window; Paint skips it.
  gui_.AddControl(n, {.id = kIdTopBar, .x2 = gui_.Width(), .y2 = 44});
  listIndex_ = gui_.AddControl(n, {.id = kIdDropList, .kind = kKindDropList, .x1 = x0_, .y1 = y0_, .x2 = listRight_,
                                   .y2 = y0_ + listH_ + 2, .foreground = kBlack, .background = kWhite,
                                   .font = kFontList});
  if (scroll_) {
    // The track lies between two 22-pixel arrow buttons; the thumb's 20-pixel height here is
    // replaced by PlaceThumb.
    const int trackTop = y0_ + 22, trackBottom = y0_ + listH_ + 2 - 22;
    const Control arrow{.kind = kKindButton, .x1 = listRight_, .x2 = x0_ + W_, .foreground = kBlack,
                        .background = kButtonFace, .font = kFontList};
    Control up = arrow, thumb = arrow, down = arrow;
    up.id = kIdScrollUp, up.y1 = y0_, up.y2 = y0_ + 22, up.caption = "ARROW_UP";
    thumb.id = kIdScrollThumb, thumb.y1 = trackTop, thumb.y2 = trackTop + 20;
    down.id = kIdScrollDown, down.y1 = trackBottom, down.y2 = trackBottom + 22, down.caption = "ARROW_DOWN";
    gui_.AddControl(n, up);
    thumbIndex_ = gui_.AddControl(n, thumb);
    gui_.AddControl(n, down);
  }
  lastIndex_ = gui_.AddControl(n, {.id = kIdEnd});
  PlaceThumb();
}

void DropList::PlaceThumb() {
  if (!scroll_) return;
  // Track height is the list height plus 2 less both arrows, at least 1; the thumb control takes
  // the top and height ScrollThumb gives for first_.
  const int trackTop = y0_ + 22, trackH = std::max(1, listH_ + 2 - 44);
  const ScrollThumb t = ScrollThumb::Place(trackTop, trackH, count_, rows_, first_);
  Control& c = gui_.table[size_t(thumbIndex_)];
  c.y1 = t.top;
  c.y2 = t.top + t.height;
}

void DropList::PaintList(Gui& g, int index) {
  const Control& c = g.table[size_t(index)];
  g.canvas.FramedFill(c.x1, c.y1, c.x2, c.y2, kWhite, kFrameColour);
  // Rows are painted from first_, up to rows_ of them and never past the last entry.
  for (int r = 0; r < rows_ && first_ + r < count_; ++r) {
    const int i = first_ + r, ry = c.y1 + 1 + kRow * r;
    const std::string& e = entries_[size_t(i)];
    const bool on = i == sel_;
    if (on) g.canvas.FillRect(c.x1 + 1, ry, c.x2 - 1, ry + kRow, kNavy);
    g.canvas.DrawText(c.x1 + 5, ry + 1, platform::kTextLeft, on ? kWhite : kBlack,
                      g.fonts[IsHeading(e) ? kFontListBold : kFontList], ShownEntry(e));
  }
}

void DropList::Paint() {
  if (scroll_) {
    const Control& list = gui_.table[size_t(listIndex_)];
    // With a scroll bar the column behind the arrows is filled grey before the controls are drawn
    // over it.
    gui_.canvas.FramedFill(listRight_, y0_, x0_ + W_, list.y2, Rgb(220, 220, 220), kFrameColour);
  }
  // Control 0 (the top bar) is left out; only the list area, W_ + 1 by listH_ + 3, is shown.
  for (int i = 1; i < lastIndex_; ++i) gui_.DrawControl(i);
  gui_.ShowBuffer(x0_, y0_, W_ + 1, listH_ + 3);
}

void DropList::HandleKeys(const InputState& in) {
  if (count_ == 0) return;
  const int was = sel_;
  // Navigation keys move the selection with rows_ as the page.
  if (in.keyDown) {
    if (auto to = NavigationTarget(in.virtualKey, sel_, count_, rows_)) sel_ = *to;
  }
  // Only when no navigation key moved it is the typed character matched against each entry's first
  // byte; a heading's first byte is its '|'.
  if (sel_ == was) {
    auto firstChar = [this](int row) {
      const std::string& e = entries_[size_t(row)];
      return e.empty() ? 0 : int(static_cast<unsigned char>(e[0]));
    };
    if (auto to = TypeAheadTarget(in.charKey, count_, firstChar)) sel_ = *to;
  }
  // After a move the window scrolls just enough to show the selected row.
  if (sel_ != was && sel_ >= 0) first_ = ScrollToShow(first_, sel_, sel_ + 1, rows_);
}

void DropList::HandleScrollBar(const InputState& in) {
  if (!scroll_) return;
  const bool held = in.heldButton == 1 && !in.released;
  // An arrow steps first_ by one on its press and on each repeat tick while the button is held.
  if (held && (in.pressed || (in.timer && in.lastTimer == platform::kTimerRepeat))) {
    if (gui_.pressedId == kIdScrollUp) first_ = std::max(0, first_ - 1);
    else if (gui_.pressedId == kIdScrollDown) first_ = std::min(LastFirst(), first_ + 1);
  }
  // The thumb is placed for first_ as it stands before any drag in this message.
  const ScrollThumb t = ScrollThumb::Place(y0_ + 22, std::max(1, listH_ + 2 - 44), count_, rows_, first_);
  if (in.pressed && in.heldButton == 1 && gui_.pressedId == kIdScrollThumb) {
    thumbDrag_ = true;
    grab_ = in.mouseY - gui_.table[size_t(thumbIndex_)].y1;
  }
  // While dragging, each pointer move places first_ from the pointer's position less grab_.
  if (thumbDrag_ && held && in.moved) first_ = t.PositionFor(in.mouseY, grab_);
  if (!held) thumbDrag_ = false;
  // Wheel steps scroll against their sign: 2 steps up move first_ 2 rows towards 0, clamped to
  // LastFirst.
  if (in.wheelSteps) first_ = std::clamp(first_ - in.wheelSteps, 0, LastFirst());
}

bool DropList::Handle(int id, const InputState& in) {
  // Space and Escape close the list with -1.
  if (in.charKey == platform::kCharSpace || in.charKey == platform::kCharEscape) return true;
  if (in.charKey == platform::kCharEnter) {
    // Enter on an empty list does nothing; otherwise it answers sel_, which is -1 when no row was
    // selected.
    if (count_ == 0) return false;
    result_ = sel_;
    return true;
  }
  const int wasSel = sel_, wasFirst = first_;
  HandleKeys(in);
  if (id == kIdDropList) {
    const Control& list = gui_.table[size_t(listIndex_)];
    // The clicked row counts from first_: with y1 100, the pointer at 150 and first_ 5 it is 5 +
    // 49 / 23 = 7. Only rows on screen can be chosen.
    const int row = first_ + (in.mouseY - list.y1 - 1) / kRow;
    if (row >= 0 && row < count_ && row < first_ + rows_) {
      result_ = row;
      return true;
    }
  }
  HandleScrollBar(in);
  // The thumb is placed and the list repainted only when the selection or the top row changed.
  if (sel_ != wasSel || first_ != wasFirst) {
    PlaceThumb();
    Paint();
  }
  return false;
}

int DropList::Run() {
  // A program already quitting gets -1 without the list being shown.
  if (gui_.ctx.Quitting()) return -1;
  ModalLoop loop(gui_);
  // The loop's repaint draws the list, but no relayout is set, so the list keeps its first
  // geometry.
  loop.repaint = [this] { Paint(); };
  Build();
  Gui::KindPainter old = gui_.SetKindPainter(kKindDropList, [this](Gui& g, int i) { PaintList(g, i); });
  Paint();
  int id = 0;
  while (loop.Next(id)) {
    if (Handle(id, gui_.Input())) break;
  }
  gui_.SetKindPainter(kKindDropList, old);
  return result_;
}

}  // namespace

int WindowDialogs::Popup(const std::string& message, const std::string& captions, int defaultButton,
                         const std::string& buttons, int fieldLength, int& result) {
  PopupForm form(gui_, fieldRecord, message, captions, defaultButton, buttons, fieldLength);
  const int chosen = form.Run();
  // The caller's result is overwritten only by a chosen button, so quitting leaves it as it was;
  // the returned value is that result.
  if (chosen > 0) result = chosen;
  return result;
}

void WindowDialogs::ChooseList(const std::string& prompt, const std::vector<std::string>& choices,
                               const std::string& buttons, int& button, int& selected) {
  ChoiceList list(gui_, prompt, choices, buttons, selected);
  const int chosen = list.Run();
  // On 0 (program quitting) both button and selected keep the caller's values.
  if (chosen == 0) return;
  button = chosen;
  selected = list.selected();
}

int WindowDialogs::ShowDropList(int x, int y, int width) {
  // dropList must have been set first; PopupList sets it and the flag together.
  if (!dropListPrepared) {
    SystemMessage(kProgramName, "Failure defining popup memory buffer!");
    return -1;
  }
  return DropList(gui_, dropList, x, y, width).Run();
}

int WindowDialogs::Message(const std::string& message, const std::string& buttons, int defaultButton) {
  int result = 0;
  // No captions and field length 0, so the box has no fields and only a button or Enter ends it.
  return Popup(message, "", defaultButton, buttons, 0, result);
}

int WindowDialogs::Form(const std::string& message, const std::string& captions, int defaultButton,
                        const std::string& buttons, int fieldLength, std::vector<FormField>& fields) {
  // With 100 or more the caller's fields prefill the record, cut to kMaxFieldText, and every entry
  // past them is reset; otherwise PrepareRecord clears the record itself.
  if (fieldLength >= 100) {
    for (size_t i = 0; i < size_t(kFieldRecordEntries); ++i) {
      FieldEntry& e = fieldRecord[i];
      if (i < fields.size()) {
        e.textColour = fields[i].textColour;
        e.backColour = fields[i].backColour;
        e.maxChars = fields[i].maxChars;
        e.text = fields[i].text.substr(0, kMaxFieldText);
      } else {
        e = FieldEntry{};
      }
    }
  }
  int result = 0;
  Popup(message, captions, defaultButton, buttons, fieldLength, result);
  std::vector<FormField> out;
  // Entries are read until the first whose index is not its own position, which is the -1
  // terminator CopyBack wrote.
  for (size_t i = 0; i < size_t(kFieldRecordEntries) && fieldRecord[i].index == int(i); ++i) {
    FormField f;
    f.text = fieldRecord[i].text;
    f.textColour = fieldRecord[i].textColour;
    f.backColour = fieldRecord[i].backColour;
    f.maxChars = fieldRecord[i].maxChars;
    out.push_back(std::move(f));
  }
  // The caller's fields are replaced unless the program quit with no button chosen.
  if (result != 0 || !gui_.ctx.Quitting()) fields = std::move(out);
  return result;
}

int WindowDialogs::ChooseFromList(const std::string& prompt, const std::vector<std::string>& choices,
                                  const std::string& buttons, int& selected) {
  // Returns the 1-based button, or 0 when the program quit; `selected` changes only with a button.
  int button = 0;
  ChooseList(prompt, choices, buttons, button, selected);
  return button;
}

int WindowDialogs::PopupList(int x, int y, int width, const std::vector<std::string>& entries) {
  // Replaces any earlier entries and marks them ready for ShowDropList.
  dropList = entries;
  dropListPrepared = true;
  return ShowDropList(x, y, width);
}

bool WindowDialogs::BrowseFiles(const std::string& title, std::string& folder, std::string& fileName) {
  return RunFileBrowser(gui_, *this, title, folder, fileName);
}

void WindowDialogs::ProgressOpen() {
  // Opening twice does nothing; the ModalLoop held in progress_ lives until ProgressClose resets
  // it.
  if (progress_.open) return;
  progress_.loop.emplace(gui_);
  progress_.open = true;
  const int cw = gui_.Width(), ch = gui_.Height();
  // The 300-pixel bar is centred in the client area; the box around it reaches 20 pixels past the
  // bar on each side.
  const int bx = cw / 2 - 150, by = ch / 2 - 10;
  progress_.barX = bx;
  progress_.barY = by;
  int n = 0;
  gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindSnapshot, .x1 = 0, .y1 = 44, .x2 = cw, .y2 = ch});
  gui_.AddControl(n, {.id = kIdTopBar, .x1 = 0, .y1 = 0, .x2 = cw, .y2 = 44});
  // Controls from this index on are the box's own; ProgressUpdate redraws them over the snapshot.
  progress_.firstPainted = n;
  // A dark copy of the box, 5 pixels down and right, sits under it as its shadow.
  gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindFilled, .x1 = bx - 20 + 5, .y1 = by - 38 + 5,
                      .x2 = bx + 320 + 5, .y2 = by + 55 + 5, .foreground = Rgb(40, 40, 40)});
  gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindBox, .x1 = bx - 20, .y1 = by - 38, .x2 = bx + 320,
                      .y2 = by + 55, .foreground = kBlack, .background = kBoxFill});
  gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindFramedFill, .x1 = bx, .y1 = by, .x2 = bx + 300, .y2 = by + 20,
                      .foreground = kWhite, .background = kFrameColour});
  // The fill starts with zero width; ProgressUpdate widens it.
  progress_.fillIndex = gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindFilled, .x1 = bx, .y1 = by, .x2 = bx,
                                            .y2 = by + 20, .foreground = kNavy});
  progress_.titleIndex =
      gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = bx - 20, .y1 = by - 31, .x2 = bx + 320,
                          .y2 = by - 8, .foreground = kBlack, .font = kFontListBold});
  progress_.lineIndex =
      gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = bx - 20, .y1 = by + 27, .x2 = bx + 320,
                          .y2 = by + 45, .foreground = kBlack, .font = kFontSmallBold});
  gui_.table[size_t(progress_.titleIndex)].align = 2;
  gui_.table[size_t(progress_.lineIndex)].align = 2;
  gui_.AddControl(n, {.id = kIdEnd});
  gui_.DrawAllControls();
  gui_.ShowAll();
  ++progressPaints;
}

void WindowDialogs::ProgressUpdate(const std::string& title, const std::string& line2, double value,
                                   double maximum) {
  if (!progress_.open) return;
  const int percent = ProgressPercent(value, maximum);
  gui_.table[size_t(progress_.titleIndex)].caption = title.substr(0, 200);
  gui_.table[size_t(progress_.lineIndex)].caption = line2.substr(0, 200);
  // Three pixels per percent across the 300-pixel bar: 50 percent ends the fill 150 past its left
  // edge.
  gui_.table[size_t(progress_.fillIndex)].x2 = progress_.barX + 3 * percent;
  // The texts may have been wider than the box: start from the snapshot.
  gui_.canvas.PutSnapshot(progress_.barX - 20, progress_.barY - 38, progress_.barX + 326, progress_.barY + 61);
  // Redraws from firstPainted up to the kIdEnd entry.
  for (size_t i = size_t(progress_.firstPainted); i < gui_.table.size() && gui_.table[i].id != kIdEnd; ++i)
    gui_.DrawControl(int(i));
  gui_.ShowBuffer(progress_.barX - 20, progress_.barY - 38, 346, 99);
  ++progressPaints;
}

void WindowDialogs::ProgressClose() {
  if (!progress_.open) return;
  progress_.open = false;
  // Resetting the optional ends the loop held since ProgressOpen.
  progress_.loop.reset();
}

bool WindowDialogs::ProgressStop() {
  gui_.WaitEvent(false);
  // True when the message WaitEvent(false) brought in is a Space, or when the program is quitting.
  return gui_.Input().charKey == platform::kCharSpace || gui_.ctx.Quitting();
}

void WindowDialogs::SystemMessage(const std::string& title, const std::string& text) {
  // Title and text are converted from ANSI to UTF-8 because SDL takes UTF-8 strings; the box is
  // given the window as its parent.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, platform::Utf8FromAnsi(title).c_str(),
                           platform::Utf8FromAnsi(text).c_str(), gui_.window.Handle());
}

}  // namespace pantrela::widgets
