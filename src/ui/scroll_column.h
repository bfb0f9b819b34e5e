// The scroll column beside a screen's list: an arrow button above and one
// below a bar whose thumb shows where the list stands and drags it. The
// owner keeps the list's position (rows or pixels) and clamps it; the
// column turns presses, drags, held arrows and the wheel into a new one.
#pragma once

#include "widgets/held_repeat.h"
#include "widgets/gui.h"
#include "widgets/list_widgets.h"

namespace pantrela::ui {

class ScrollColumn {
 public:
  // Ids of the arrows and the bar; the bar is drawn by the owner's painter
  // for `barKind`, which calls PaintBar.
  ScrollColumn(int upId, int barId, int downId, int barKind) : up_(upId), bar_(barId), down_(downId), kind_(barKind) {}

  // Adds the up arrow, the bar and the down arrow filling x1..x2, y1..y2.
  void Add(widgets::Gui& gui, int& n, int x1, int y1, int x2, int y2) const;
  // The thumb on the bar for `total` units of which `visible` show from
  // `position`.
  widgets::ScrollThumb Thumb(const widgets::Gui& gui, int total, int visible, int position) const;
  // The track and the thumb, into the bar control at `index`.
  static void PaintBar(widgets::Gui& gui, int index, const widgets::ScrollThumb& thumb);

  // The last event when it is the column's: a drag of the bar going on, a
  // press on the bar (beside the thumb it jumps there), an arrow pressed or
  // repeating while held (`step` units), or the wheel (`step` units a
  // line). `position` gets the new position, unclamped; true when the event
  // was one of these.
  bool Handle(widgets::Gui& gui, int total, int visible, int step, int& position);
  bool dragging() const { return dragging_; }
  void Reset() { dragging_ = false; }

 private:
  int up_, bar_, down_, kind_;
  bool dragging_ = false;
  int grab_ = 0;
  // The arrows step once per click and repeat at the timer's pace only when
  // held past a pause.
  widgets::HeldRepeat repeat_{0};
};

}  // namespace pantrela::ui
