/*
 * Runs printing from the screens. ChoosePrintLayout shows a modal chooser of the allowed layouts
 * with a scaled paper picture, PrintSettingsScreen edits one layout's settings record, and
 * ShowPreview pages through preview images read from files. RunPrintCommand ties these together:
 * it repeats the chooser for as long as the user picks Setup, then runs the job either to print
 * or, for a preview, first into preview pages and then, if the viewer ends with Print, a second
 * time to print. Each modal class installs painters for its own control kinds, runs a ModalLoop
 * until a result is set, and restores the previous painters afterwards.
 */
#include "ui/print_screens.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "database/photo.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "platform/fonts.h"
#include "printing/preview_pages.h"
#include "printing/print_jobs.h"
#include "ui/full_window.h"
#include "ui/screens.h"
#include "widgets/held_repeat.h"
#include "widgets/list_widgets.h"
#include "widgets/modal_loop.h"

namespace pantrela::ui {

using namespace widgets;
using platform::InputState;

namespace {

// Printer source used by the windows here; while it is null, WindowPrinters falls back to
// SystemPrinters.
PrinterSystem* g_printers = nullptr;

constexpr uint32_t kPaperShade = Rgb(150, 150, 150);
constexpr uint32_t kCardInk = Rgb(40, 70, 120);
constexpr uint32_t kMarginInk = Rgb(170, 190, 210);
constexpr uint32_t kRowSelected = Rgb(0, 0, 128);

// Splits a comma-separated list of layout numbers and keeps only those from 1 to kLayoutCount. The
// loop runs while at <= size, so the piece after the last comma is still read: for "2,5" it reads
// "2", then "5", and then at becomes 4 and the loop stops.
std::vector<int> LayoutList(const std::string& layouts) {
  std::vector<int> list;
  size_t at = 0;
  while (at <= layouts.size()) {
    size_t comma = layouts.find(',', at);
    if (comma == std::string::npos) comma = layouts.size();
    const int n = ValInt(layouts.substr(at, comma - at));
    if (n >= 1 && n <= kLayoutCount) list.push_back(n);
    at = comma + 1;
  }
  return list;
}

}  // namespace

PrinterSystem& WindowPrinters() { return g_printers ? *g_printers : SystemPrinters(); }
void SetWindowPrinters(PrinterSystem* printers) { g_printers = printers; }

// Fits the paper into the rectangle with 8 px to spare, keeping its aspect ratio. For example, a
// 400x300 rectangle and paper of 8500x11000 units give min(392/8500, 292/11000) ≈ 0.0265, so the
// paper is about 225x292 px, centred, with a grey shadow 4 px down and right. It then draws every
// card of the grid, its margin box, and grey bars that stand for text lines.
PaperPicture DrawPaper(platform::Canvas& cv, int x1, int y1, int x2, int y2, const PrintSettings& ps) {
  PaperPicture pic;
  // The paper size is at least 1, which keeps the scale division finite.
  const int paperW = std::max(1, ps.Get(kPsPaperWidth)), paperH = std::max(1, ps.Get(kPsPaperHeight));
  pic.scale = std::min(double(x2 - x1 - 8) / paperW, double(y2 - y1 - 8) / paperH);
  // With a rectangle 8 px or smaller the scale is zero or negative; nothing is drawn, and callers
  // test scale before using the picture.
  if (pic.scale <= 0) return pic;
  const int w = int(paperW * pic.scale), h = int(paperH * pic.scale);
  pic.x = x1 + (x2 - x1 - w) / 2;
  pic.y = y1 + (y2 - y1 - h) / 2;
  cv.FillRect(pic.x + 4, pic.y + 4, pic.x + w + 4, pic.y + h + 4, kPaperShade);
  cv.FramedFill(pic.x, pic.y, pic.x + w, pic.y + h, kWhite, kBlack);
  auto px = [&](int64_t v) { return pic.x + int(std::lround(v * pic.scale)); };
  auto py = [&](int64_t v) { return pic.y + int(std::lround(v * pic.scale)); };
  const int cw = ps.Get(kPsCardWidth), ch = ps.Get(kPsCardHeight);
  // The grid is capped at 1 to 50 cards each way whatever the record holds.
  const int across = std::clamp(ps.Get(kPsAcross), 1, 50), down = std::clamp(ps.Get(kPsDown), 1, 50);
  // Clipping to the paper cuts off cards that run past its edge.
  cv.SetClip(pic.x, pic.y, pic.x + w + 1, pic.y + h + 1);
  for (int col = 0; col < across; ++col)
    for (int row = 0; row < down; ++row) {
      // Positions are computed in 64-bit values so that large spacings times the column index
      // cannot overflow before scaling.
      const int64_t left = ps.Get(kPsFirstLeft) + int64_t(col) * (cw + ps.Get(kPsHSpacing));
      const int64_t top = ps.Get(kPsFirstTop) + int64_t(row) * (ch + ps.Get(kPsVSpacing));
      cv.FrameRect(px(left), py(top), px(left + cw) + 1, py(top + ch) + 1, kCardInk, 1);
      const int mx1 = px(left + ps.Get(kPsMarginLeft)), my1 = py(top + ps.Get(kPsMarginTop));
      const int mx2 = px(left + cw - ps.Get(kPsMarginRight)), my2 = py(top + ch - ps.Get(kPsMarginBottom));
      // The margin box and text bars are drawn only when the margins leave a non-empty area inside
      // the card.
      if (mx2 > mx1 && my2 > my1) {
        cv.DottedRect(mx1, my1, mx2 + 1, my2 + 1, kMarginInk);
        // A few text lines at the font size.
        const int line = std::max(2, int(std::lround(ps.Get(kPsFontSize) * 13.89 * pic.scale * 1.2)));
        for (int y = my1 + line; y + 1 < my2; y += line)
          cv.FillRect(mx1 + 2, y, std::max(mx1 + 3, mx2 - 2 - ((y / line) % 3) * (mx2 - mx1) / 6), y + 1,
                      Rgb(190, 190, 190));
      }
    }
  cv.ClearClip();
  return pic;
}

// ---------------------------------------------------------------- chooser

namespace {

// The layout chooser: the layouts on the left, the paper of the selected one
// on the right, and Print, Preview, Setup and Cancel below.
class LayoutChooser {
 public:
  // Selects the remembered layout when it appears in the list, otherwise the first entry, and
  // loads that layout's settings for the picture. The list must not be empty; ChoosePrintLayout
  // returns before building the chooser when it is.
  LayoutChooser(Screens& s, PrintEnv& env, const std::string& title, const std::vector<int>& list,
                int32_t& remembered)
      : s_(s), env_(env), title_(title), list_(list), remembered_(remembered) {
    for (size_t i = 0; i < list_.size(); ++i)
      if (list_[i] == remembered_) selected_ = int(i);
    LoadPrintSettings(env_, list_[size_t(selected_)], ps_);
  }

  // The painters for layout rows and the paper picture are swapped in only while the modal loop
  // runs; the loop's scope ends before they are restored.
  LayoutChoice Run() {
    Gui& g = s_.gui;
    auto oldRow = g.SetKindPainter(kKindLayoutRow, [this](Gui& gui, int index) { PaintRow(gui, index); });
    auto oldPicture = g.SetKindPainter(kKindLayoutPicture, [this](Gui& gui, int index) {
      const Control& c = gui.table[size_t(index)];
      gui.canvas.FillRect(c.x1, c.y1, c.x2, c.y2, kBoxFill);
      DrawPaper(gui.canvas, c.x1, c.y1, c.x2, c.y2, ps_);
    });
    {
      ModalLoop loop(g);
      loop.repaint = [this] { Layout(); };
      Layout();
      int id = 0;
      while (!done_ && loop.Next(id)) Dispatch(id);
    }
    g.SetKindPainter(kKindLayoutRow, oldRow);
    g.SetKindPainter(kKindLayoutPicture, oldPicture);
    return choice_;
  }

 private:
  void PaintRow(Gui& gui, int index) {
    const Control& c = gui.table[size_t(index)];
    // Row controls carry ids kIdLayoutRow + index, so the selected row is found by subtracting the
    // base id.
    const bool on = c.id - kIdLayoutRow == selected_;
    gui.canvas.FillRect(c.x1, c.y1, c.x2, c.y2, on ? kRowSelected : kWhite);
    gui.canvas.DrawText(c.x1 + 8, c.y1 + 2, platform::kTextLeft, on ? kWhite : kBlack, gui.fonts[kFontList],
                        c.caption);
  }

  // The box is 640 px wide and at least 360 px tall, growing by one row height per layout beyond
  // that, and is centred with its top at least 50 px down. The whole control table is rebuilt and
  // drawn on each call.
  void Layout() {
    Gui& g = s_.gui;
    const int rowH = g.fonts.rowHeight + 4;
    const int W = 640, H = std::max(360, 120 + int(list_.size()) * rowH);
    const int left = std::max(0, (g.Width() - W) / 2), top = std::max(50, (g.Height() - H) / 2);
    int n = 0;
    g.AddModalBox(n, left, top, W, H);
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = left, .y1 = top + 12, .x2 = left + W,
                     .y2 = top + 40, .foreground = kBlack, .font = kFontHeading24, .caption = title_, .align = 2});
    const int lx1 = left + 20, lx2 = left + 340, ly = top + 56;
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindFramedFill, .x1 = lx1 - 1, .y1 = ly - 1, .x2 = lx2 + 1,
                     .y2 = ly + int(list_.size()) * rowH + 1, .foreground = kWhite, .background = kFrameColour});
    for (size_t i = 0; i < list_.size(); ++i)
      g.AddControl(n, {.id = kIdLayoutRow + int(i), .kind = kKindLayoutRow, .x1 = lx1, .y1 = ly + int(i) * rowH,
                       .x2 = lx2, .y2 = ly + int(i + 1) * rowH, .caption = LayoutName(list_[i])});
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindLayoutPicture, .x1 = lx2 + 20, .y1 = ly, .x2 = left + W - 20,
                     .y2 = top + H - 70});
    struct B {
      int id;
      const char* caption;
    };
    static const B kButtons[] = {{kIdChoosePrint, "Print"}, {kIdChoosePreview, "Preview"},
                                 {kIdChooseSetup, "Setup"}, {kIdChooseCancel, "Cancel"}};
    // Four 120 px buttons with 10 px gaps take 510 px, so the first one starts (640 - 510) / 2 =
    // 65 px into the box.
    int x = left + (W - 4 * 120 - 3 * 10) / 2;
    for (const B& b : kButtons) {
      g.AddControl(n, {.id = b.id, .kind = kKindButton, .x1 = x, .y1 = top + H - 52, .x2 = x + 120,
                       .y2 = top + H - 18, .foreground = kBlack, .background = kButtonFace, .font = kFontButton,
                       .accelerator = 1, .caption = b.caption});
      x += 130;
    }
    g.AddControl(n, {.id = kIdEnd});
    g.DrawAllControls();
    g.ShowAll();
  }

  void Select(int i) {
    if (i == selected_ || i < 0 || i >= int(list_.size())) return;
    selected_ = i;
    LoadPrintSettings(env_, list_[size_t(selected_)], ps_);
    Layout();
  }

  // With no control id, Return acts as Print and Escape as Cancel, and other keys may move the
  // selection through NavigationTarget.
  void Dispatch(int id) {
    const InputState& in = s_.gui.Input();
    if (id == 0 && in.keyDown) {
      if (in.virtualKey == platform::kVkReturn) id = kIdChoosePrint;
      else if (in.virtualKey == platform::kVkEscape) id = kIdChooseCancel;
      else if (auto to = NavigationTarget(in.virtualKey, selected_, int(list_.size()), 5)) Select(*to);
    } else if (id == 0 && in.charKey == platform::kCharEscape) {
      id = kIdChooseCancel;
    }
    // A click on a row only changes the selection; the chooser stays open.
    if (id >= kIdLayoutRow && id < kIdLayoutRow + int(list_.size())) {
      Select(id - kIdLayoutRow);
      return;
    }
    switch (id) {
      case kIdChoosePrint:
      case kIdChoosePreview:
        // The settings are reloaded so the check sees the stored record. Without a printer or a
        // face, a message is shown and the chooser stays open.
        LoadPrintSettings(env_, list_[size_t(selected_)], ps_);
        if (ps_.printer().empty() || ps_.face().empty()) {
          s_.ctx.dialogs().Message(kSetupLayoutFirst, "OK");
          break;
        }
        // The remembered layout is updated and saved only for Print and Preview; Setup and Cancel
        // leave it unchanged.
        remembered_ = list_[size_t(selected_)];
        SaveSettings(s_.ctx);
        Finish({id == kIdChoosePrint ? PrintCommand::Print : PrintCommand::Preview, remembered_});
        break;
      case kIdChooseSetup: Finish({PrintCommand::Setup, list_[size_t(selected_)]}); break;
      case kIdChooseCancel: Finish({PrintCommand::Cancel, 0}); break;
      default: break;
    }
  }

  void Finish(LayoutChoice choice) {
    choice_ = choice;
    done_ = true;
  }

  Screens& s_;
  PrintEnv& env_;
  const std::string& title_;
  const std::vector<int>& list_;
  int32_t& remembered_;
  int selected_ = 0;
  PrintSettings ps_;
  LayoutChoice choice_;
  bool done_ = false;
};

}  // namespace

// Returns a default LayoutChoice without showing anything when no listed layout is valid. For
// Setup, it opens the settings screen on a freshly loaded record of the chosen layout and still
// returns Setup, so the caller can show the chooser again.
LayoutChoice ChoosePrintLayout(Screens& s, const std::string& title, const std::string& layouts,
                               int32_t& remembered) {
  PrintEnv env{s.ctx, WindowPrinters()};
  const std::vector<int> list = LayoutList(layouts);
  if (list.empty()) return LayoutChoice{};
  const LayoutChoice choice = LayoutChooser(s, env, title, list, remembered).Run();
  if (choice.command == PrintCommand::Setup) {
    PrintSettings record;
    LoadPrintSettings(env, choice.layout, record);
    PrintSettingsScreen(s, record);
  }
  return choice;
}

// --------------------------------------------------------- settings screen

namespace {

class SettingsScreen {
 public:
  SettingsScreen(Screens& s, PrintSettings& ps) : s_(s), ps_(ps), env_{s.ctx, WindowPrinters()} {}

  // Returns 1 after OK and 2 after Cancel. A pending redraw is handled by repainting instead of
  // dispatching that message. If the loop ends with no result, the screen cancels, which reloads
  // the stored settings into the caller's record.
  int Run() {
    Gui& g = s_.gui;
    auto old = g.SetKindPainter(kKindLayoutPicture, [this](Gui& gui, int index) {
      const Control& c = gui.table[size_t(index)];
      gui.canvas.FillRect(c.x1, c.y1, c.x2, c.y2, kPage);
      picture_ = DrawPaper(gui.canvas, c.x1, c.y1, c.x2, c.y2, ps_);
    });
    {
      ModalLoop loop(g);
      loop.repaint = [this] { Paint(); };
      Paint();
      int id = 0;
      while (result_ == 0 && loop.Next(id)) {
        if (g.window.redraw) {
          g.window.redraw = false;
          Paint();
          continue;
        }
        Dispatch(id);
      }
    }
    g.SetKindPainter(kKindLayoutPicture, old);
    g.window.redraw = true;
    if (result_ == 0) Cancel();
    return result_ == 0 ? 2 : result_;
  }

 private:
  // Where the form's columns stand: the labels (buttons) and the values.
  static constexpr int kLabelX = 30, kLabelW = 120, kValueX = kLabelX + kLabelW + 10, kValueW = 330;
  static constexpr int kRowH = 32;

  void Add(int& n, Control c) { s_.gui.AddControl(n, std::move(c)); }

  void AddButton(int& n, int id, const char* caption, int x, int y, int w) {
    Add(n, {.id = id, .kind = kKindButton, .x1 = x, .y1 = y, .x2 = x + w, .y2 = y + kRowH, .foreground = kBlack,
            .background = kButtonFace, .font = kFontButton, .accelerator = 1, .caption = caption});
  }

  // A text at (x, y) of the form's list font (`colour` and `font` aside).
  void AddText(int& n, int x, int y, int x2, int y2, const std::string& text, int font = kFontList,
               uint32_t colour = kBlack) {
    Add(n, {.id = kIdDecoration, .kind = kKindText, .x1 = x, .y1 = y, .x2 = x2, .y2 = y2, .foreground = colour,
            .font = font, .caption = text});
  }

  // A label button with its value in a framed box beside it.
  void AddChoice(int& n, int id, const char* caption, int y, const std::string& text) {
    AddButton(n, id, caption, kLabelX, y, kLabelW);
    Add(n, {.id = kIdDecoration, .kind = kKindFramedFill, .x1 = kValueX, .y1 = y, .x2 = kValueX + kValueW,
            .y2 = y + kRowH, .foreground = kWhite, .background = kFrameColour});
    AddText(n, kValueX + 8, y + 6, kValueX + kValueW - 4, y + kRowH, text);
  }

  // The layout's check boxes from `y`; returns the y below them.
  int AddOptions(int& n, int y) {
    // Layout 12 gets a single box, layouts 13 and 14 get the heading with no boxes, and every
    // other layout gets four boxes plus Paper Equal Card Size where PaperCanEqualCard allows it.
    // Boxes stack 30 px apart and show the record's current option bytes.
    const int layout = ps_.layout();
    struct Option {
      int id;
      size_t offset;
      const char* caption;
    };
    std::vector<Option> options;
    if (layout == 12) {
      options.push_back({kIdSetPhotos, kPsPhotos, "Include Meal Plan"});
    } else if (layout != 13 && layout != 14) {
      options = {{kIdSetOnePerCard, kPsOnePerCard, "One Recipe Per Card"},
                 {kIdSetOutlines, kPsOutlines, "Print Card Outlines"},
                 {kIdSetPhotos, kPsPhotos, "Print Photos"},
                 {kIdSetSeparate, kPsSeparate, "Separate Columns"}};
      if (PaperCanEqualCard(layout)) options.push_back({kIdSetPaperEqual, kPsPaperEqual, "Paper Equal Card Size"});
    }
    AddText(n, kLabelX, y, kLabelX + kLabelW, y + 24, "Options:", kFontMessage);
    for (const Option& o : options) {
      Add(n, {.id = o.id, .kind = kKindCheckBox, .x1 = kValueX, .y1 = y, .x2 = kValueX + 22, .y2 = y + 22,
              .foreground = kBlack, .background = kWhite, .value = ps_.option(o.offset) ? 1 : 0});
      AddText(n, kValueX + 32, y, kValueX + kValueW, y + 24, o.caption);
      y += 30;
    }
    return y;
  }

  // The four margin buttons, two a row, from `y`; returns the y below them.
  int AddMargins(int& n, int y) {
    AddText(n, kLabelX, y, kLabelX + kLabelW, y + 24, "Margins:", kFontMessage);
    const struct {
      int id;
      const char* caption;
      size_t offset;
    } margins[] = {{kIdSetMarginLeft, "Left:", kPsMarginLeft},
                   {kIdSetMarginRight, "Right:", kPsMarginRight},
                   {kIdSetMarginTop, "Top:", kPsMarginTop},
                   {kIdSetMarginBottom, "Bottom:", kPsMarginBottom}};
    int mx = kValueX, my = y;
    // Even-numbered margins move right 175 px; odd ones return to kValueX and drop kRowH + 8 = 40
    // px, so four margins fill two rows and the function returns y + 80.
    for (size_t i = 0; i < 4; ++i) {
      AddButton(n, margins[i].id, margins[i].caption, mx, my, 90);
      AddText(n, mx + 96, my + 6, mx + 170, my + kRowH, InchText(ps_.Get(margins[i].offset)) + "\"");
      if (i % 2 == 0) {
        mx += 175;
      } else {
        mx = kValueX;
        my += kRowH + 8;
      }
    }
    return my;
  }

  // Rebuilds the whole form from the record each time, stacking the rows down from y 60.
  void Paint() {
    int n = 0;
    AddFullWindowTop(s_, n, "Printer Settings - " + LayoutName(ps_.layout()));
    int y = 60;
    AddChoice(n, kIdSetPrinter, "Printer:", y, ps_.printer());
    y += kRowH + 10;
    AddChoice(n, kIdSetFont, "Font:", y, ps_.face());
    y += kRowH + 10;
    AddChoice(n, kIdSetSize, "Size:", y, Fmt(ps_.Get(kPsFontSize)) + " point");
    y += kRowH + 20;
    y = AddOptions(n, y) + 14;
    y = AddMargins(n, y) + 10;
    const int textX2 = kValueX + kValueW;
    AddText(n, kLabelX, y, textX2, y + 24,
            "Paper: " + InchText(ps_.Get(kPsPaperWidth)) + " x " + InchText(ps_.Get(kPsPaperHeight)));
    y += 28;
    AddText(n, kLabelX, y, textX2, y + 24,
            "Card: " + InchText(ps_.Get(kPsCardWidth)) + " x " + InchText(ps_.Get(kPsCardHeight)));
    y += 28;
    AddText(n, kLabelX, y, textX2 + 200, y + 24,
            "Arrow keys move the first card, Ctrl + arrow keys the spacing; or drag the cards.", kFontSmall,
            Rgb(60, 60, 60));
    // The bottom buttons sit at least 40 px below the help text, and otherwise 60 px above the
    // window bottom.
    const int by = std::max(y + 40, s_.gui.Height() - 60);
    AddButton(n, kIdSetDefaults, "Defaults", kLabelX, by, 120);
    AddButton(n, kIdSetOk, "OK", kLabelX + 130, by, 120);
    AddButton(n, kIdSetCancel, "Cancel", kLabelX + 260, by, 120);
    const int tx1 = kValueX + kValueW + 40;
    // The thumbnail fills the right side and is never narrower than 100 px or shorter than down to
    // y 160; its painter stores the drawn geometry in picture_ for Drag.
    Add(n, {.id = kIdSetThumbnail, .kind = kKindLayoutPicture, .x1 = tx1, .y1 = 60,
            .x2 = std::max(tx1 + 100, s_.gui.Width() - 30), .y2 = std::max(160, s_.gui.Height() - 80)});
    Add(n, {.id = kIdEnd});
    s_.gui.DrawAllControls();
    s_.gui.ShowAll();
  }

  // Every edit goes through CheckPrintSettings before the form is repainted.
  void Changed() {
    CheckPrintSettings(env_, ps_);
    Paint();
  }

  int PopupAt(int id, const std::vector<std::string>& entries) {
    const Control* c = s_.gui.ById(id);
    // When the control is missing, the popup opens at the mouse position; it is always 300 px
    // wide.
    const int x = c ? c->x1 : s_.gui.Input().mouseX, y = c ? c->y2 : s_.gui.Input().mouseY;
    return s_.ctx.dialogs().PopupList(x, y, 300, entries);
  }

  void ChoosePrinter() {
    std::vector<std::string> names = env_.printers.Names();
    if (names.empty()) {
      s_.ctx.dialogs().Message(kNoPrinters, "OK");
      return;
    }
    // Printer names are sorted without regard to case.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    const int pick = PopupAt(kIdSetPrinter, names);
    if (pick < 0 || pick >= int(names.size())) return;
    const std::string name = names[size_t(pick)];
    // The properties start from the record's block for its own printer.
    std::string block = ps_.DriverBlock();
    if (strcasecmp(name.c_str(), ps_.printer().c_str()) != 0 || block.size() != kDriverBlockSize)
      block = NewDriverBlock(name);
    // If the user cancels the properties, the record is left untouched.
    if (!DriverProperties(name, block)) return;
    // The record is sized to end exactly at the driver block, its length field is updated to
    // match, and the 200-byte name area is zeroed before the truncated name is written.
    ps_.rec.Resize(kPsDriver + block.size());
    ps_.rec.PutBytes(kPsDriver, block);
    ps_.rec.Set32(kPsLength, uint32_t(kPsDriver + block.size()));
    ps_.rec.Fill(kPsPrinterName, 200, 0);
    ps_.rec.PutCounted(kPsPrinterName, name.substr(0, kPsPrinterNameMax));
    Changed();
  }

  // The printer's properties: its paper and the orientation. False when
  // the user cancels.
  bool DriverProperties(const std::string& name, std::string& block) {
    ByteImage b(block);
    Dialogs& d = s_.ctx.dialogs();
    std::vector<std::string> papers = {"Letter (8.5 x 11 in)", "A4 (210 x 297 mm)"};
    const std::vector<platform::MediaSize> media = env_.printers.MediaSizes(name);
    for (const platform::MediaSize& m : media) papers.push_back(m.name);
    // Entries 0 and 1 are Letter and A4, and entry i + 2 is media[i]. A4 in the block preselects
    // 1; a stored media keyword matching media[i] overrides this and preselects i + 2.
    int paper = b.Get16(kDrvPaperSize) == kPaperA4 ? 1 : 0;
    const std::string keyword = b.GetZ(kDrvMedia);
    for (size_t i = 0; i < media.size(); ++i)
      if (media[i].keyword == keyword) paper = int(i) + 2;
    if (d.ChooseFromList("Printer Properties - " + name + "||Paper size:", papers, "OK|Cancel", paper) != 1)
      return false;
    // The block stores 2 for the entry shown as Landscape; any other value is shown as Portrait.
    int orientation = b.Get16(kDrvOrientation) == 2 ? 1 : 0;
    if (d.ChooseFromList("Printer Properties - " + name + "||Orientation:", {"Portrait", "Landscape"}, "OK|Cancel",
                         orientation) != 1)
      return false;
    // The media keyword area is cleared first, so picking Letter or A4 leaves no earlier keyword
    // behind.
    b.Fill(kDrvMedia, kDrvMediaMax + 1, 0);
    if (paper >= 2 && size_t(paper - 2) < media.size()) {
      const platform::MediaSize& m = media[size_t(paper - 2)];
      b.Set32(kDrvFields, 15);
      b.Set16(kDrvPaperSize, kPaperUser);
      // The media dimensions are divided by 10 and capped at 65535 to fit the 16-bit fields.
      b.Set16(kDrvPaperLength, uint16_t(std::min(65535, m.length / 10)));
      b.Set16(kDrvPaperWidth, uint16_t(std::min(65535, m.width / 10)));
      b.PutBytes(kDrvMedia, m.keyword.substr(0, kDrvMediaMax));
    } else {
      b.Set32(kDrvFields, 3);
      b.Set16(kDrvPaperSize, paper == 1 ? kPaperA4 : kPaperLetter);
    }
    b.Set16(kDrvOrientation, orientation == 1 ? 2 : 1);
    block = std::string(b.view());
    return true;
  }

  void ChooseFont() {
    // A font can be chosen only after a printer has been chosen.
    if (ps_.printer().empty()) {
      s_.ctx.dialogs().Message(kSelectPrinterFirst, "OK");
      return;
    }
    const std::vector<std::string> faces = platform::InstalledFontFamilies(500);
    const int pick = PopupAt(kIdSetFont, faces);
    if (pick < 0 || pick >= int(faces.size())) return;
    // The whole font area is zeroed before the face is written, so the other fields of the font
    // area go back to zero.
    ps_.rec.Fill(kPsFont, kPsFontBytes, 0);
    ps_.rec.PutZ(kPsFontFace, faces[size_t(pick)].substr(0, kPsFontFaceMax));
    Changed();
  }

  void ChooseMargin(int id, size_t offset, bool horizontal) {
    // The choices depend on the card width for left and right margins and on the card height for
    // top and bottom ones.
    const std::vector<std::string> list = MarginChoices(ps_.Get(horizontal ? kPsCardWidth : kPsCardHeight));
    if (list.empty()) return;
    const int pick = PopupAt(id, list);
    if (pick < 0 || pick >= int(list.size())) return;
    // The stored margin is 125 units per step of the list: pick 3 stores 375.
    ps_.Set(offset, 125 * pick);
    Changed();
  }

  void Toggle(size_t offset) {
    // The option byte is set to 1 when it was off and to 0 when it was on.
    ps_.rec.Set8(offset, ps_.option(offset) ? 0 : 1);
    Changed();
  }

  void Cancel() {
    // Edits are discarded by reloading the stored layout into the caller's record.
    LoadPrintSettings(env_, ps_.layout(), ps_);
    result_ = 2;
  }

  // A press on the thumbnail starts a drag: the first card moves the
  // position, another card the spacing of its column or row.
  void Drag() {
    Gui& g = s_.gui;
    const InputState& in = g.Input();
    if (picture_.scale <= 0) return;
    // Converts the press from pixels back to paper units using the geometry of the last thumbnail
    // paint.
    const double tx = (in.mouseX - picture_.x) / picture_.scale, ty = (in.mouseY - picture_.y) / picture_.scale;
    const int cw = ps_.Get(kPsCardWidth), ch = ps_.Get(kPsCardHeight);
    // Card indices come from floor division by the card stride, which is at least 1. With
    // FirstLeft 500, a card width of 3000 and spacing 250, tx 7000 gives floor(6500 / 3250) =
    // column 2. A press outside the grid does not start a drag.
    const int col = int(std::floor((tx - ps_.Get(kPsFirstLeft)) / std::max(1, cw + ps_.Get(kPsHSpacing))));
    const int row = int(std::floor((ty - ps_.Get(kPsFirstTop)) / std::max(1, ch + ps_.Get(kPsVSpacing))));
    if (col < 0 || row < 0 || col >= ps_.Get(kPsAcross) || row >= ps_.Get(kPsDown)) return;
    const int startX = in.mouseX, startY = in.mouseY;
    const int left0 = ps_.Get(kPsFirstLeft), top0 = ps_.Get(kPsFirstTop);
    const int h0 = ps_.Get(kPsHSpacing), v0 = ps_.Get(kPsVSpacing);
    // Follows the mouse until the button is released or the program quits, redrawing only the
    // thumbnail on each move; Changed then checks the record and repaints the whole form.
    while (g.Input().heldButton && !s_.ctx.Quitting()) {
      g.WaitEvent(true);
      const InputState& m = g.Input();
      const int dx = int((m.mouseX - startX) / picture_.scale), dy = int((m.mouseY - startY) / picture_.scale);
      // Dragging the first card moves the grid origin, snapped to the grid and clamped between 0
      // and the largest allowed offset.
      if (col == 0 && row == 0) {
        ps_.Set(kPsFirstLeft, std::clamp(FloorToGrid(left0 + dx), 0, std::max(0, FloorToGrid(MaxFirstCardLeft(ps_)))));
        ps_.Set(kPsFirstTop, std::clamp(FloorToGrid(top0 + dy), 0, std::max(0, FloorToGrid(MaxFirstCardTop(ps_)))));
      } else if (col > 0) {
        const int limit = MaxSpacingH(ps_);
        // A card in column col moves col times any change in spacing, so the drag distance is
        // divided by col: dragging the card in column 2 by 400 units adds 200 to the spacing. A
        // negative limit means there is no upper bound.
        int v = std::max(0, FloorToGrid(h0 + dx / col));
        if (limit >= 0) v = std::min(v, FloorToGrid(limit));
        ps_.Set(kPsHSpacing, v);
      } else {
        const int limit = MaxSpacingV(ps_);
        int v = std::max(0, FloorToGrid(v0 + dy / row));
        if (limit >= 0) v = std::min(v, FloorToGrid(limit));
        ps_.Set(kPsVSpacing, v);
      }
      const int i = g.Find(kIdSetThumbnail);
      if (i >= 0) {
        g.DrawControl(i);
        g.ShowControl(i);
      }
      if (m.released) break;
    }
    Changed();
  }

  // Handles control ids first, then a left press on the thumbnail, then Enter and Escape
  // characters, and finally arrow keys, which change the spacing with Ctrl held and otherwise move
  // the first card.
  void Dispatch(int id) {
    const InputState& in = s_.gui.Input();
    switch (id) {
      case kIdSetPrinter: ChoosePrinter(); return;
      case kIdSetFont: ChooseFont(); return;
      case kIdSetSize: {
        const std::vector<std::string> sizes = FontSizeChoices();
        const int pick = PopupAt(kIdSetSize, sizes);
        if (pick >= 0 && pick < int(sizes.size())) {
          // The size list starts at 6, so index i stores a size of 6 + i.
          ps_.Set(kPsFontSize, 6 + pick);
          Changed();
        }
        return;
      }
      case kIdSetMarginLeft: ChooseMargin(id, kPsMarginLeft, true); return;
      case kIdSetMarginRight: ChooseMargin(id, kPsMarginRight, true); return;
      case kIdSetMarginTop: ChooseMargin(id, kPsMarginTop, false); return;
      case kIdSetMarginBottom: ChooseMargin(id, kPsMarginBottom, false); return;
      case kIdSetOnePerCard: Toggle(kPsOnePerCard); return;
      case kIdSetOutlines: Toggle(kPsOutlines); return;
      case kIdSetPhotos: Toggle(kPsPhotos); return;
      case kIdSetSeparate: Toggle(kPsSeparate); return;
      case kIdSetPaperEqual: Toggle(kPsPaperEqual); return;
      case kIdSetDefaults:
        DefaultPrintSettings(env_, ps_.layout(), ps_);
        Changed();
        return;
      // OK saves the layout's record and the program settings; setting result 1 ends the loop.
      case kIdSetOk:
        SavePrintSettings(s_.ctx, ps_);
        SaveSettings(s_.ctx);
        result_ = 1;
        return;
      case kIdSetCancel: Cancel(); return;
      default: break;
    }
    if (in.pressed && in.heldButton == 1) {
      const Control* t = s_.gui.ById(kIdSetThumbnail);
      if (t && t->Contains(in.mouseX, in.mouseY)) {
        Drag();
        return;
      }
    }
    if (in.charKey == platform::kCharEnter) {
      Dispatch(kIdSetOk);
      return;
    }
    if (in.charKey == platform::kCharEscape) {
      Cancel();
      return;
    }
    if (!in.keyDown) return;
    int dx = 0, dy = 0;
    switch (in.virtualKey) {
      case platform::kVkLeft: dx = -1; break;
      case platform::kVkRight: dx = 1; break;
      case platform::kVkUp: dy = -1; break;
      case platform::kVkDown: dy = 1; break;
      case platform::kVkReturn: Dispatch(kIdSetOk); return;
      case platform::kVkEscape: Cancel(); return;
      default: return;
    }
    if (in.ctrl) ChangeCardSpacing(ps_, dx, dy);
    else MoveFirstCard(ps_, dx, dy);
    Changed();
  }

  Screens& s_;
  PrintSettings& ps_;
  PrintEnv env_;
  PaperPicture picture_;
  int result_ = 0;
};

}  // namespace

int PrintSettingsScreen(Screens& s, PrintSettings& ps) {
  // An empty record shows a message and counts as Cancel without opening the screen.
  if (ps.rec.empty()) {
    s.ctx.dialogs().Message("No printer settings buffer?", "OK");
    return 2;
  }
  return SettingsScreen(s, ps).Run();
}

// ------------------------------------------------------------ the viewer

namespace {

// The preview pages one at a time, with arrow buttons either side of the
// page and Print and Cancel below.
class PreviewViewer {
 public:
  PreviewViewer(Screens& s, int pages) : s_(s), pages_(pages) {}

  // Print when the user chose to print.
  PrintCommand Run() {
    ModalLoop loop(s_.gui);
    Load();
    loop.repaint = [this] { Layout(); };
    Layout();
    int id = 0;
    while (!done_ && loop.Next(id)) Dispatch(id);
    return command_;
  }

 private:
  void Load() {
    std::string bytes;
    platform::Image image;
    picture_ = platform::Picture{};
    // Accepts only a file longer than 14 bytes that begins with "BM", and decodes the image after
    // that 14-byte header. Anything else leaves the picture empty, and Layout then shows a message
    // in its place.
    if (ReadWholeFile(PreviewPagePath(s_.ctx, page_), bytes) && bytes.size() > 14 && bytes.compare(0, 2, "BM") == 0 &&
        DibToImage(bytes, 14, image))
      picture_ = platform::PictureFromImage(image);
  }

  void Layout() {
    Gui& g = s_.gui;
    const int W = g.Width(), H = g.Height();
    int n = 0;
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x1 = 0, .y1 = 0, .x2 = W, .y2 = H, .background = kPage});
    g.AddControl(n, {.id = kIdTopBar, .kind = kKindFill, .x1 = 0, .y1 = 0, .x2 = W, .y2 = 44,
                     .background = kTopBarColour});
    g.AddControl(n, {.id = kIdPreviewTitle, .kind = kKindText, .x1 = 0, .y1 = 8, .x2 = W, .y2 = 40,
                     .foreground = kWhite, .font = kFontHeading24,
                     .caption = "Print Preview - Page " + Fmt(page_) + " of " + Fmt(pages_), .align = 2});
    // Without a picture, a 300x60 area holds the message instead.
    const int pw = picture_.empty() ? 300 : picture_.width, ph = picture_.empty() ? 60 : picture_.height;
    // The page is centred across, and down within the space between the 44 px top bar and 60 px
    // kept for the buttons, but never higher than y 50.
    const int px = (W - pw) / 2, py = std::max(50, 44 + (H - 44 - 60 - ph) / 2);
    if (picture_.empty()) {
      g.AddControl(n, {.id = kIdPreviewPage, .kind = kKindText, .x1 = px, .y1 = py + 20, .x2 = px + pw,
                       .y2 = py + ph, .foreground = kBlack, .font = kFontHeading24, .caption = kNoPreviewForPage,
                       .align = 2});
    } else {
      g.AddControl(n, {.id = kIdPreviewPage, .kind = kKindPicture, .x1 = px, .y1 = py, .x2 = px + pw, .y2 = py + ph,
                       .picture = picture_});
    }
    // The 60 px arrow buttons are centred on the page's height, 30 px out from its sides, and kept
    // within 10 px of the window edges.
    const int ay = py + ph / 2 - 30;
    g.AddControl(n, {.id = kIdPreviewPrevious, .kind = kKindButton, .x1 = std::max(10, px - 90), .y1 = ay,
                     .x2 = std::max(70, px - 30), .y2 = ay + 60, .foreground = kBlack, .background = kButtonFace,
                     .caption = "BIG_LEFT"});
    g.AddControl(n, {.id = kIdPreviewNext, .kind = kKindButton, .x1 = std::min(W - 70, px + pw + 30), .y1 = ay,
                     .x2 = std::min(W - 10, px + pw + 90), .y2 = ay + 60, .foreground = kBlack,
                     .background = kButtonFace, .caption = "BIG_RIGHT"});
    // The Print and Cancel buttons sit 12 px below the page, but no lower than 44 px above the
    // window bottom.
    const int by = std::min(H - 44, py + ph + 12);
    g.AddControl(n, {.id = kIdPreviewPrint, .kind = kKindButton, .x1 = W / 2 - 130, .y1 = by, .x2 = W / 2 - 10,
                     .y2 = by + 34, .foreground = kBlack, .background = kButtonFace, .font = kFontButton,
                     .accelerator = 1, .caption = "Print"});
    g.AddControl(n, {.id = kIdPreviewCancel, .kind = kKindButton, .x1 = W / 2 + 10, .y1 = by, .x2 = W / 2 + 130,
                     .y2 = by + 34, .foreground = kBlack, .background = kButtonFace, .font = kFontButton,
                     .accelerator = 1, .caption = "Cancel"});
    g.AddControl(n, {.id = kIdEnd});
    g.DrawAllControls();
    g.ShowAll();
  }

  void Go(int to) {
    // The target is clamped to 1 to pages_, and moving to the page already shown does nothing.
    to = std::clamp(to, 1, pages_);
    if (to == page_) return;
    page_ = to;
    Load();
    Layout();
  }

  // The arrow buttons turn a page on the press and again while held. True
  // when the message was theirs.
  bool ArrowButtons(int id) {
    const Gui& g = s_.gui;
    const InputState& in = g.Input();
    // A left press on either arrow turns the page at once and starts the repeat; while the button
    // stays held, each repeat-timer tick that HeldRepeat lets through turns the page again.
    if (in.pressed && in.heldButton == 1 && (g.pressedId == kIdPreviewPrevious || g.pressedId == kIdPreviewNext)) {
      heldStep_ = g.pressedId == kIdPreviewPrevious ? -1 : 1;
      repeat_.Press();
      Go(page_ + heldStep_);
      return true;
    }
    // A release, or no button held, ends the repeat.
    if (in.released || !in.heldButton) heldStep_ = 0;
    if (heldStep_ != 0 && in.timer && in.lastTimer == platform::kTimerRepeat) {
      if (repeat_.Tick()) Go(page_ + heldStep_);
      return true;
    }
    return id == kIdPreviewPrevious || id == kIdPreviewNext;  // acted on the press
  }

  void Dispatch(int id) {
    Gui& g = s_.gui;
    const InputState& in = g.Input();
    // A pending redraw is handled by rebuilding the layout instead of dispatching the message.
    if (g.window.redraw) {
      g.window.redraw = false;
      Layout();
      return;
    }
    if (ArrowButtons(id)) return;
    if (id == 0 && in.keyDown) {
      if (in.virtualKey == platform::kVkLeft) id = kIdPreviewPrevious;
      else if (in.virtualKey == platform::kVkRight) id = kIdPreviewNext;
      else if (in.virtualKey == platform::kVkReturn) id = kIdPreviewPrint;
      else if (in.virtualKey == platform::kVkEscape) id = kIdPreviewCancel;
    }
    switch (id) {
      case kIdPreviewPrevious: Go(page_ - 1); break;
      case kIdPreviewNext: Go(page_ + 1); break;
      case kIdPreviewPrint:
        command_ = PrintCommand::Print;
        done_ = true;
        break;
      case kIdPreviewCancel: done_ = true; break;
      default: break;
    }
  }

  Screens& s_;
  const int pages_;
  int page_ = 1;
  platform::Picture picture_;
  HeldRepeat repeat_;
  int heldStep_ = 0;  // -1 or 1 while an arrow button is held
  PrintCommand command_ = PrintCommand::Cancel;
  bool done_ = false;
};

}  // namespace

void ShowPreview(Screens& s, PrintCommand& command) {
  // With no preview pages, a message is shown and command is left unchanged.
  const int pages = CountPreviewPages(s.ctx);
  if (pages == 0) {
    s.ctx.dialogs().Message(kNoPreviewPages, "OK");
    return;
  }
  // command is only ever set to Print here; the preview files are deleted once the viewer closes.
  if (PreviewViewer(s, pages).Run() == PrintCommand::Print) command = PrintCommand::Print;
  s.gui.window.redraw = true;
  DeletePreviewPages(s.ctx);
}

// Shows the chooser again after each Setup, until another choice is made or the program quits.
// Only Print or Preview go on to run the job.
void RunPrintCommand(Screens& s, const std::string& title, const std::string& layouts, int32_t& remembered,
                     const PrintJobRun& run) {
  PrintEnv env{s.ctx, WindowPrinters()};
  LayoutChoice choice;
  do {
    choice = ChoosePrintLayout(s, title, layouts, remembered);
  } while (choice.command == PrintCommand::Setup && !s.ctx.Quitting());
  if (choice.command != PrintCommand::Print && choice.command != PrintCommand::Preview) return;
  PrintJob job{env, choice.layout, PrintMode::Print, PrintTarget{}, Today(), 0};
  // The job is given the window height before it runs.
  job.target.clientHeight = s.gui.Height();
  if (choice.command == PrintCommand::Preview) {
    job.mode = PrintMode::Preview;
    // Old preview pages are deleted before the run that writes new ones, and the same job runs a
    // second time to print only if the viewer ends with Print and the program is not quitting.
    DeletePreviewPages(s.ctx);
    run(job);
    PrintCommand after = PrintCommand::Cancel;
    ShowPreview(s, after);
    if (after != PrintCommand::Print || s.ctx.Quitting()) return;
    job.mode = PrintMode::Print;
  }
  run(job);
}

}  // namespace pantrela::ui
