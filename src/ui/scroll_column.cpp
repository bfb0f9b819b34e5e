/*
 * Builds and drives a list's scroll column. Add places the up arrow, the bar and the down arrow in
 * the control table, and Thumb looks the bar up there to place the thumb. Handle turns the latest
 * input into a new, unclamped position for the owner to clamp. Order matters in Handle: a bar drag
 * in progress takes every event until button 1 is released, then come a press on the bar, then
 * held arrows, then the wheel.
 */
#include "ui/scroll_column.h"

#include "ui/screens.h"

namespace pantrela::ui {

using namespace widgets;

namespace {
constexpr int kArrowHigh = 20;
}

void ScrollColumn::Add(Gui& g, int& n, int x1, int y1, int x2, int y2) const {
  g.AddControl(n, {.id = up_, .kind = kKindButton, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y1 + kArrowHigh,
                   .foreground = kBlack, .background = kButtonFace, .caption = "ARROW_UP"});
  // The bar fills the space between the arrows with 1 px gaps. For example, y1 = 100 and y2 = 400
  // give a bar from 121 to 379.
  g.AddControl(n, {.id = bar_, .kind = kind_, .x1 = x1, .y1 = y1 + kArrowHigh + 1, .x2 = x2,
                   .y2 = y2 - kArrowHigh - 1, .foreground = kBlack, .background = kBarTrack});
  g.AddControl(n, {.id = down_, .kind = kKindButton, .x1 = x1, .y1 = y2 - kArrowHigh, .x2 = x2, .y2 = y2,
                   .foreground = kBlack, .background = kButtonFace, .caption = "ARROW_DOWN"});
}

ScrollThumb ScrollColumn::Thumb(const Gui& g, int total, int visible, int position) const {
  const int i = g.Find(bar_);
  if (i < 0) return ScrollThumb{};
  const Control& bar = g.table[size_t(i)];
  return ScrollThumb::Place(bar.y1, bar.y2 - bar.y1, total, visible, position);
}

void ScrollColumn::PaintBar(Gui& g, int index, const ScrollThumb& t) {
  const Control& c = g.table[size_t(index)];
  g.canvas.FramedFill(c.x1, c.y1, c.x2, c.y2, kBarTrack, kListFrame);
  // The thumb is skipped when the list does not scroll or the track is at most 4 px tall.
  if (!t.Scrolls() || t.trackHeight <= 4) return;
  g.canvas.FramedFill(c.x1 + 2, t.top, c.x2 - 2, t.top + t.height, kBarThumb, kListFrame);
}

bool ScrollColumn::Handle(Gui& g, int total, int visible, int step, int& position) {
  const platform::InputState& in = g.Input();
  if (dragging_) {
    if (in.heldButton == 1 && !in.released) {
      const ScrollThumb t = Thumb(g, total, visible, position);
      if (t.Scrolls()) position = t.PositionFor(in.mouseY, grab_);
    } else {
      dragging_ = false;
    }
    return true;
  }
  if (in.pressed && in.heldButton == 1 && g.overId == bar_) {
    const ScrollThumb t = Thumb(g, total, visible, position);
    grab_ = t.GrabAt(in.mouseY);
    dragging_ = true;
    if (t.Scrolls()) position = t.PositionFor(in.mouseY, grab_);
    return true;
  }
  if (in.heldButton == 1 && (g.pressedId == up_ || g.pressedId == down_)) {
    if (in.pressed) {
      repeat_.Press();
    } else if (!(in.timer && in.lastTimer == platform::kTimerRepeat && repeat_.Tick())) {
      return false;
    }
    position += g.pressedId == up_ ? -step : step;
    return true;
  }
  if (in.wheelSteps != 0) {
    // Positive wheel steps scroll up: 2 steps with a step of 20 subtract 40.
    position -= in.wheelSteps * step;
    return true;
  }
  return false;
}

}  // namespace pantrela::ui
