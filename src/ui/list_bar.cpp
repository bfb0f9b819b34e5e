/*
 * Paints a list's scroll bar, its track then an inset thumb, and redraws and shows controls looked
 * up by id.
 */
#include "ui/list_bar.h"

#include "ui/screens.h"

namespace pantrela::ui {

void DrawListBar(widgets::Gui& gui, const widgets::Control& c, const widgets::ScrollThumb& t) {
  gui.canvas.FramedFill(c.x1, c.y1, c.x2, c.y2, kBarTrack, kListFrame);
  // The thumb is skipped when nothing scrolls or the track is four pixels or shorter.
  if (!t.Scrolls() || t.trackHeight <= 4) return;
  gui.canvas.FramedFill(c.x1 + 2, t.top, c.x2 - 2, t.top + t.height, kBarThumb, kListFrame);
}

void RepaintControls(widgets::Gui& gui, std::initializer_list<int> ids) {
  for (int id : ids) {
    const int i = gui.Find(id);
    if (i < 0) continue;
    gui.DrawControl(i);
    gui.ShowControl(i);
  }
}

}  // namespace pantrela::ui
