// The scroll bar beside a full-window screen's list (manual import, spell
// check): its track and thumb, and the repaint of the list with its bar.
#pragma once

#include <initializer_list>

#include "widgets/gui.h"
#include "widgets/list_widgets.h"

namespace pantrela::ui {

// The bar control's track, and the thumb when there is something to scroll.
void DrawListBar(widgets::Gui& gui, const widgets::Control& bar, const widgets::ScrollThumb& thumb);
// Draws the controls with these ids and shows each on the window.
void RepaintControls(widgets::Gui& gui, std::initializer_list<int> ids);

}  // namespace pantrela::ui
