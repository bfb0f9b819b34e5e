/*
 * Adds the first controls of a tab-less full-window screen: a page fill over the whole window, the
 * shared title area, and the caption in white along the top.
 */
#include "ui/full_window.h"

#include "ui/screens.h"

namespace pantrela::ui {

using namespace widgets;

void AddFullWindowTop(Screens& s, int& n, const std::string& caption) {
  Gui& g = s.gui;
  const int W = g.Width(), H = g.Height();
  g.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x1 = 0, .y1 = 0, .x2 = W, .y2 = H, .background = kPage});
  s.AddTitleArea(n);
  g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = 240, .y1 = 8, .x2 = W - 20, .y2 = 38,
                   .foreground = kWhite, .font = kFontHeading24, .caption = caption});
}

}  // namespace pantrela::ui
