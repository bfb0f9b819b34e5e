/*
 * Keeps the window's controls in one table and turns each input event into the id of the control
 * chosen. AddControl fills the table in order with a running count and closes it with a kIdEnd
 * entry; drawing, hit testing and lookups all stop there, and later controls paint over earlier
 * ones. Each control is painted into the canvas by its kind, using installed painters for kinds
 * not built in, and ShowBuffer copies it to the window. WaitEvent pumps one event, then either
 * matches an accelerator letter or hands it to TrackPointer, which keeps hover and pressed states,
 * the held control, the repeat timer and window dragging. SaveControls and RestoreControls stack
 * whole tables.
 */
#include "widgets/gui.h"

#include <algorithm>
#include <cmath>

#include "foundation/text.h"
#include "widgets/list_widgets.h"
#include "widgets/text_field.h"

namespace pantrela::widgets {
namespace {

bool IsArrowCaption(const std::string& s) {
  // These captions name bitmaps, which are drawn in place of text.
  return s == "ARROW_UP" || s == "ARROW_DOWN" || s == "ARROW_LEFT" || s == "ARROW_RIGHT" || s == "BIG_LEFT" ||
         s == "BIG_RIGHT" || s == "BIG_DOWN";
}

uint32_t Shade(uint32_t c, int delta) {
  // Adds delta to each of the three low bytes, clamped to 0..255, and drops the top byte:
  // Shade(0xC8C8C8, 25) is 0xE1E1E1, and a channel at 240 stops at 255.
  auto ch = [&](int shift) { return uint32_t(std::clamp(int((c >> shift) & 0xFF) + delta, 0, 255)) << shift; };
  return ch(0) | ch(8) | ch(16);
}

}  // namespace

std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    // Splits at every '|' and keeps empty parts: "" gives one empty string, and "a||b" gives "a",
    // "" and "b".
    size_t bar = list.find('|', start);
    if (bar == std::string_view::npos) {
      out.emplace_back(list.substr(start));
      return out;
    }
    out.emplace_back(list.substr(start, bar - start));
    start = bar + 1;
  }
}

void FontSet::Rebuild(const Settings& settings) {
  // The configured screen font is used only when it is installed; otherwise Arial.
  std::string face = platform::FontInstalled(settings.screen_font) ? settings.screen_font : "Arial";
  // Size 0 means 20 and a negative size counts by its magnitude; only the screen fonts follow it,
  // and the rest are fixed.
  int size = settings.screen_font_size == 0 ? 20 : std::abs(settings.screen_font_size);
  fonts[kFontNone] = FontDesc{face, size, 400, 4};
  fonts[kFontScreen] = FontDesc{face, size, 400, 4};
  fonts[kFontScreenBold] = FontDesc{face, size, 700, 4};
  fonts[kFontScreenLarge] = FontDesc{face, size + 8, 700, 4};
  fonts[kFontSmall] = FontDesc{"Arial", 15, 400, 0};
  fonts[kFontSmallBold] = FontDesc{"Arial", 15, 700, 0};
  fonts[kFontList] = FontDesc{"Arial", 20, 400, 4};
  fonts[kFontListBold] = FontDesc{"Arial", 20, 700, 4};
  fonts[kFontHeading24] = FontDesc{"Arial", 24, 700, 4};
  fonts[kFontHeading28] = FontDesc{"Arial", 28, 700, 4};
  fonts[kFontMessage] = FontDesc{"Arial", 20, 700, 4};
  fonts[kFontLabel17] = FontDesc{"Arial", 17, 700, 4};
  fonts[kFontButton] = FontDesc{"Arial", 20, 400, 5};
  fonts[kFontTab] = FontDesc{"Arial", 20, 400, 5};
  // Field height is 1.15 times the screen size, rounded: 20 gives 23 and 22 gives 25; rowHeight
  // uses a fixed 20 and is always 23.
  fieldHeight = int(std::lround(1.15 * size));
  rowHeight = int(std::lround(1.15 * 20));
  smallRowHeight = 16;
}

int Control::AcceleratorLetter() const {
  // The accelerator is a 1-based position in the caption, with or without 100 added, so 1 and 101
  // both mean the first letter. "OK" with 2 gives 'K'; 0, or a position past the caption, gives 0.
  int pos = accelerator >= 100 ? accelerator - 100 : accelerator;
  if (pos <= 0 || pos > int(caption.size())) return 0;
  return textops::Upper1252(static_cast<unsigned char>(caption[pos - 1]));
}

Gui::Gui(AppContext& context) : ctx(context), window(context.quit) {
  // The busy mark reaches the window however it is set.
  ctx.onBusyChange = [this](bool busy) { window.SetBusy(busy); };
}

// The hook is cleared so the context never calls into a Gui that is gone.
Gui::~Gui() { ctx.onBusyChange = nullptr; }

bool Gui::Open() {
  // Fonts are built first because layouts use fieldHeight.
  fonts.Rebuild(ctx.settings);
  // The settings follow the window's placement as it changes.
  window.onPlacement = [this](const platform::WindowPlacement& p) {
    ctx.settings.window_x = p.rect.x;
    ctx.settings.window_y = p.rect.y;
    ctx.settings.window_wide = p.rect.w;
    ctx.settings.window_high = p.rect.h;
    ctx.settings.window_state = p.state;
  };
  const Settings& s = ctx.settings;
  const platform::WindowPlacement placement{{s.window_x, s.window_y, s.window_wide, s.window_high}, s.window_state};
  if (!window.Open(kProgramName, placement, ctx.workArea)) return false;
  // A busy mark set before the window existed is applied now; later changes arrive through
  // onBusyChange.
  window.SetBusy(ctx.Busy());
  canvas.Resize(window.ClientWidth(), window.ClientHeight());
  // The canvas is resized before onLayout runs, so a layout draws into a buffer of the new size.
  window.onResize = [this](int w, int h) {
    canvas.Resize(w, h);
    if (onLayout) onLayout(w, h);
  };
  // An expose only presents the canvas again; controls are not redrawn.
  window.onExpose = [this] { ShowAll(); };
  return true;
}

void Gui::AddModalBox(int& count, int left, int top, int W, int H) {
  // Three controls: a snapshot of what lies under the box, with 10 pixels of margin at the top and
  // left and 12 on the other sides; a top-bar control so the window can still be dragged or
  // recentred; and the box itself.
  AddControl(count, {.id = kIdDecoration, .kind = kKindSnapshot, .x1 = left - 10, .y1 = top - 10, .x2 = left + W + 12,
                     .y2 = top + H + 12});
  AddControl(count, {.id = kIdTopBar, .x1 = 0, .y1 = 0, .x2 = Width(), .y2 = 44});
  AddControl(count, {.id = kIdDecoration, .kind = kKindBox, .x1 = left, .y1 = top, .x2 = left + W, .y2 = top + H,
                     .foreground = kBlack, .background = kBoxFill});
}

void Gui::RepaintAfterResize(int& seen) {
  // The caller keeps seen, so the table is redrawn once per change of window.sizeChanges.
  if (window.sizeChanges == seen) return;
  seen = window.sizeChanges;
  DrawAllControls();
  ShowAll();
}

int Gui::AddControl(int& count, Control control) {
  // A count of 0 starts a new table; tracked indices and the caret field belong to the old one and
  // are cleared.
  if (count < 0) count = 0;
  if (count == 0) {
    highlighted_ = -1;
    downIndex_ = -1;
    caretField = -1;
  }
  if (size_t(count) >= table.size()) table.resize(size_t(count) + 1);
  Control& c = table[size_t(count)];
  c = std::move(control);
  c.state = kStateNormal;
  c.reserved = 0;
  // Every caption is cut to 219 bytes, and state and reserved start over whatever the caller
  // passed.
  if (c.caption.size() > 219) c.caption.resize(219);
  const int index = count++;
  // Adding kIdEnd trims the table just after it, dropping entries left from a longer earlier
  // table: five controls and the end give a table of six.
  if (c.id == kIdEnd) table.resize(size_t(count));
  return index;
}

int Gui::Find(int id) const {
  for (size_t i = 0; i < table.size(); ++i) {
    // Returns the first control with the id, searching only up to kIdEnd; -1 when absent.
    if (table[i].id == kIdEnd) break;
    if (table[i].id == id) return int(i);
  }
  return -1;
}

Control* Gui::ById(int id) {
  int i = Find(id);
  // The pointer points into table, so growing, ending or restoring the table can leave it
  // dangling.
  return i < 0 ? nullptr : &table[size_t(i)];
}

void Gui::SaveControls() { saved_.push_back(table); }

void Gui::RestoreControls() {
  if (saved_.empty()) return;
  // Takes back the most recent SaveControls; an empty stack changes nothing.
  table = std::move(saved_.back());
  saved_.pop_back();
  // Indices into the replaced table no longer apply.
  highlighted_ = -1;
  downIndex_ = -1;
  caretField = -1;
}

Gui::KindPainter Gui::SetKindPainter(int kind, KindPainter painter) {
  // Returns the previous painter, possibly empty, so a caller can put it back.
  KindPainter old = painters_[kind];
  painters_[kind] = std::move(painter);
  return old;
}

void Gui::ShowBuffer(int x, int y, int w, int h) {
  window.Present(canvas.Pixels(), canvas.Stride(), canvas.Width(), canvas.Height(), x, y, w, h);
}

void Gui::ShowControl(int index) {
  if (index < 0 || size_t(index) >= table.size()) return;
  const Control& c = table[size_t(index)];
  // Control corners are inclusive, hence the +1.
  ShowBuffer(c.x1, c.y1, c.x2 - c.x1 + 1, c.y2 - c.y1 + 1);
}

void Gui::DrawAllControls() {
  // Drawn in table order, so later controls cover earlier ones.
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].id == kIdEnd) break;
    DrawControl(int(i));
  }
}

void Gui::DrawControl(int index) {
  if (index < 0 || size_t(index) >= table.size()) return;
  const Control& c = table[size_t(index)];
  if (c.id == kIdEnd) return;
  // Painting is clipped to the control; a painter may widen the clip, and ClearClip ends it either
  // way.
  canvas.SetClip(c.x1, c.y1, c.x2, c.y2);
  PaintByKind(c, index);
  canvas.ClearClip();
}

void Gui::PaintTab(const Control& c) {
  const FontDesc& font = fonts[c.font];
  const int w = c.x2 - c.x1, h = c.y2 - c.y1;
  // The tab whose id equals ctx.screen is current and drawn in its foreground colour; the others
  // use the background and lighten by 20 under the pointer.
  bool current = c.id == ctx.screen;
  uint32_t face = current ? c.foreground : c.background;
  if (c.state == kStateHover && !current) face = Shade(face, 20);
  cairo_t* cr = canvas.Cairo();
  double r = 8;
  // The outline has rounded top corners of radius 8 and a square bottom; it is filled, then
  // stroked dark grey.
  cairo_new_path(cr);
  cairo_move_to(cr, c.x1, c.y2);
  cairo_arc(cr, c.x1 + r, c.y1 + r, r, M_PI, 1.5 * M_PI);
  cairo_arc(cr, c.x2 - r, c.y1 + r, r, 1.5 * M_PI, 2 * M_PI);
  cairo_line_to(cr, c.x2, c.y2);
  cairo_close_path(cr);
  // The low byte is red, then green, then blue.
  cairo_set_source_rgb(cr, (face & 0xFF) / 255.0, ((face >> 8) & 0xFF) / 255.0, ((face >> 16) & 0xFF) / 255.0);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // A measuring pass gives the text height used for centring.
  canvas.DrawText(0, 0, platform::kTextMeasure, 0, font, c.caption);
  canvas.DrawText(c.x1 + w / 2, c.y1 + (h - canvas.LastTextHeight()) / 2 + 1, platform::kTextCentre, kBlack, font,
                  c.caption);
}

void Gui::PaintButton(const Control& c) {
  const FontDesc& font = fonts[c.font];
  const int w = c.x2 - c.x1, h = c.y2 - c.y1;
  uint32_t face = c.background;
  int shift = 0;
  // Pressed by either button, the face is 30 darker and the contents move one pixel right and
  // down; under the pointer it is 25 lighter.
  if (c.state == kStateLeft || c.state == kStateRight) {
    face = Shade(face, -30);
    shift = 1;
  } else if (c.state == kStateHover) {
    face = Shade(face, 25);
  }
  canvas.FillRect(c.x1, c.y1, c.x2, c.y2, face);
  canvas.FrameRect(c.x1, c.y1, c.x2, c.y2, Rgb(90, 90, 90), 1);
  if (IsArrowCaption(c.caption)) {
    // BIG_ bitmaps are 28 pixels and the others 16, centred.
    int bw = c.caption.rfind("BIG", 0) == 0 ? 28 : 16;
    canvas.DrawBitmap(c.caption, c.x1 + (w - bw) / 2 + shift, c.y1 + (h - bw) / 2 + shift, kWhite);
    return;
  }
  canvas.DrawText(0, 0, platform::kTextMeasure, 0, font, c.caption);
  int tw = canvas.LastTextWidth(), th = canvas.LastTextHeight();
  int tx = c.x1 + w / 2 - tw / 2 + shift, ty = c.y1 + (h - th) / 2 + shift;
  canvas.DrawText(tx, ty, platform::kTextLeft, c.foreground, font, c.caption);
  int pos = c.accelerator >= 100 ? c.accelerator - 100 : c.accelerator;
  if (pos > 0 && pos <= int(c.caption.size())) {
    // The underline starts after the width of the text before the accelerator letter and runs for
    // that letter's width.
    int before = canvas.TextWidth(font, std::string_view(c.caption).substr(0, size_t(pos - 1)));
    int letter = canvas.TextWidth(font, std::string_view(c.caption).substr(size_t(pos - 1), 1));
    canvas.FillRect(tx + before, ty + th - 2, tx + before + letter, ty + th - 1, c.foreground);
  }
}

void Gui::PaintByKind(const Control& c, int index) {
  const FontDesc& font = fonts[c.font];
  int w = c.x2 - c.x1, h = c.y2 - c.y1;
  switch (c.kind) {
    case kKindFill:
      canvas.FillRect(c.x1, c.y1, c.x2, c.y2, c.background);
      break;
    case kKindTab:
      PaintTab(c);
      break;
    case kKindButton:
      PaintButton(c);
      break;
    case kKindText: {
      // align 1 right-aligns at x2, 2 centres, and anything else is left-aligned.
      int x = c.align == 1 ? c.x2 : c.align == 2 ? c.x1 + w / 2 : c.x1;
      int mode = c.align == 1 ? platform::kTextRight : c.align == 2 ? platform::kTextCentre : platform::kTextLeft;
      canvas.DrawText(x, c.y1, mode, c.foreground, font, c.caption);
      break;
    }
    case kKindBox:
      // Boxes ignore the control's own colours.
      canvas.FramedFill(c.x1, c.y1, c.x2, c.y2, kBoxFill, kBlack);
      break;
    case kKindFilled:
      canvas.FillRect(c.x1, c.y1, c.x2, c.y2, c.foreground);
      break;
    case kKindOutline:
      canvas.FrameRect(c.x1, c.y1, c.x2, c.y2, c.foreground, 1);
      break;
    case kKindDotted:
      canvas.DottedRect(c.x1, c.y1, c.x2, c.y2, c.foreground);
      break;
    case kKindBlend:
      canvas.BlendPicture(c.picture, c.x1, c.y1, w, h, c.opacity);
      break;
    case kKindBitmap:
      canvas.DrawBitmap(c.caption, c.x1, c.y1, int(c.background));
      break;
    case kKindSnapshot:
      canvas.PutSnapshot(c.x1, c.y1, c.x2, c.y2);
      break;
    case kKindFramedFill:
      canvas.FramedFill(c.x1, c.y1, c.x2, c.y2, c.foreground, c.background);
      break;
    case kKindTextField:
      // Only the field named by caretField draws a caret.
      DrawTextField(*this, index, caretField == index);
      break;
    case kKindCheckBox:
      canvas.FramedFill(c.x1, c.y1, c.x2, c.y2, kWhite, Rgb(60, 60, 60));
      if (c.value) canvas.DrawBitmap("CHECKED_BOX", c.x1 + (w - 16) / 2 + 1, c.y1 + (h - 16) / 2 + 1, kWhite);
      break;
    case kKindPicture: {
      canvas.DrawText(0, 0, platform::kTextMeasure, 0, font, c.caption);
      // A caption takes its height plus 2 from the bottom of the picture and is centred below it.
      int th = c.caption.empty() ? 0 : canvas.LastTextHeight() + 2;
      canvas.DrawPictureScaled(c.picture, c.x1, c.y1, w, h - th);
      if (th) canvas.DrawText(c.x1 + w / 2, c.y2 - th + 1, platform::kTextCentre, c.foreground, font, c.caption);
      break;
    }
    default: {
      // A kind that is not built in and has no painter draws nothing.
      auto it = painters_.find(c.kind);
      if (it != painters_.end() && it->second) it->second(*this, index);
      break;
    }
  }
}

int Gui::WaitEvent(bool wait) {
  // A pending redraw returns 0 at once without pumping, unless a popup is up.
  if (window.redraw && !ctx.popupUp) return 0;
  // The idle hook runs only when waiting and no event is queued, even after a pump.
  if (wait && idleHook && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    SDL_PumpEvents();
    if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) idleHook();
  }
  if (!window.Pump(wait)) return 0;
  platform::InputState& in = window.Input();
  int result = 0;
  bool byKey = false;
  // An accelerator picks the first of the first kMaxChoosable controls whose letter matches;
  // decorations never match, and neither do tabs while a popup is up.
  if (in.charKey) {
    const int key = textops::Upper1252(uint8_t(in.charKey));
    size_t n = std::min(table.size(), size_t(kMaxChoosable));
    for (size_t i = 0; i < n; ++i) {
      Control& c = table[i];
      if (c.id == kIdEnd) break;
      if (c.id == kIdDecoration) continue;
      if (ctx.popupUp && c.kind == kKindTab) continue;
      int letter = c.AcceleratorLetter();
      if (letter == 0 || letter != key) continue;
      c.state = kStateLeft;
      DrawControl(int(i));
      ShowControl(int(i));
      // Shown pressed until the key comes up.
      while (window.AnyKeyDown() && !ctx.Quitting()) window.Pump(true);
      table[i].state = kStateNormal;
      DrawControl(int(i));
      ShowControl(int(i));
      // The control's state was reset here, so it is no longer tracked as highlighted.
      if (highlighted_ == int(i)) highlighted_ = -1;
      result = table[i].id;
      byKey = true;
      break;
    }
  }
  // An event used by an accelerator skips pointer tracking.
  if (!byKey) TrackPointer(result);
  // Ids 3 to 8 become the current screen, which PaintTab marks as the current tab, unless a popup
  // is up or the program is busy.
  if (result >= 3 && result <= 8 && !ctx.popupUp && !ctx.Busy()) ctx.screen = result;
  if (updateChecks) updateChecks();
  return result;
}

namespace {

// Index of the choosable control under (x, y), or -1; where controls
// overlap, the last one drawn is on top.
int ControlAt(const std::vector<Control>& table, int x, int y) {
  int hit = -1;
  // Controls past kMaxChoosable are never hit.
  const size_t n = std::min(table.size(), size_t(kMaxChoosable));
  for (size_t i = 0; i < n; ++i) {
    const Control& c = table[i];
    if (c.id == kIdEnd) break;
    if (c.id == kIdDecoration) continue;
    if (c.Contains(x, y)) hit = int(i);
  }
  return hit;
}

// The control held under the pointer, and the repeat timer that runs while
// a button is held.
void TrackHeld(Gui& g, int hit) {
  const platform::InputState& in = g.Input();
  // The held control is whatever lies under the pointer now, so sliding off an arrow ends its
  // steps; the timer ticks every 40 ms, 25 times a second.
  if (in.heldButton && hit >= 0) {
    g.pressedIndex = hit;
    g.pressedId = g.table[size_t(hit)].id;
    if (!g.window.TimerRunning(platform::kTimerRepeat)) g.window.SetTimer(platform::kTimerRepeat, 40);
  } else {
    g.pressedIndex = -1;
    g.pressedId = 0;
  }
  // The timer stops as soon as no button is held, even after a press outside every control.
  if (!in.heldButton) g.window.KillTimer(platform::kTimerRepeat);
}

// A right click on the top bar: the window goes back into the work area, at
// least the smallest size, centred.
void RecentreWindow(Gui& g) {
  // The window is put back in the display's work area, its placement saved, and a redraw asked
  // for, which the next WaitEvent returns as 0.
  g.window.SetOuterRect(platform::RecentredRect(g.window.OuterRect(), g.window.DisplayWorkArea()));
  g.SaveSettings();
  g.window.redraw = true;
}

}  // namespace

void Gui::TrackPointer(int& result) {
  platform::InputState& in = window.Input();
  const int hit = ControlAt(table, in.mouseX, in.mouseY);
  overIndex = hit;
  overId = hit >= 0 ? table[size_t(hit)].id : 0;

  // A press records the control and button; a left press on the top bar starts a window drag and
  // keeps the pointer's offset from the window's corner.
  if (in.pressed) {
    down_ = true;
    downIndex_ = hit;
    downButton_ = in.heldButton;
    if (hit >= 0 && table[size_t(hit)].id == kIdTopBar && in.heldButton == 1) {
      platform::WindowRect r = window.OuterRect();
      int gx = 0, gy = 0;
      SDL_GetGlobalMouseState(&gx, &gy);
      dragging_ = true;
      dragDX_ = gx - r.x;
      dragDY_ = gy - r.y;
    }
  }
  // The window follows the pointer at that offset: a window at (100, 50) grabbed at (130, 60)
  // moves to (270, 190) when the pointer reaches (300, 200).
  if (dragging_ && in.moved && down_) {
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    window.MoveTo(gx - dragDX_, gy - dragDY_);
  }

  TrackHeld(*this, hit);

  int chosenIndex = -1;
  if (in.released) {
    // A control is chosen only when the release is over the control the press began on and that
    // control still shows pressed.
    if (hit >= 0 && hit == downIndex_ &&
        (table[size_t(hit)].state == kStateLeft || table[size_t(hit)].state == kStateRight)) {
      chosenIndex = hit;
      result = table[size_t(hit)].id;
    }
    if (dragging_) {
      // The end of a drag stores the new placement.
      dragging_ = false;
      SaveSettings();
    }
    down_ = false;
    downIndex_ = -1;
  }

  // While a button is held, any control under the pointer shows pressed, left or right by the
  // button that went down; with none held it shows hover.
  int newState = hit < 0 ? kStateNormal : down_ ? (downButton_ == 2 ? kStateRight : kStateLeft) : kStateHover;
  // A chosen control goes straight back to normal.
  if (chosenIndex >= 0) newState = kStateNormal;
  // The control the pointer left is set back to normal and redrawn.
  if (highlighted_ >= 0 && size_t(highlighted_) < table.size() && highlighted_ != hit) {
    if (table[size_t(highlighted_)].state != kStateNormal) {
      table[size_t(highlighted_)].state = kStateNormal;
      DrawControl(highlighted_);
      ShowControl(highlighted_);
    }
  }
  if (hit >= 0 && table[size_t(hit)].state != newState) {
    table[size_t(hit)].state = newState;
    DrawControl(hit);
    ShowControl(hit);
  }
  highlighted_ = hit;

  // A right-button choice of the top bar recentres the window.
  if (result == kIdTopBar && downButton_ == 2) RecentreWindow(*this);
}

void Gui::SaveSettings() {
  // Writes the context's settings, which onPlacement keeps in step with the window.
  pantrela::SaveSettings(ctx);
}

}  // namespace pantrela::widgets
