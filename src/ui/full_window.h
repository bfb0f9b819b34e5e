// What the full-window screens without tabs (manual import, duplicate
// comparison) put first in their control table: the page, and the top bar
// with the program icon and title image as on the tab bar and the screen's
// caption in place of the tabs.
#pragma once

#include <string>

namespace pantrela::ui {

class Screens;

// Adds the page and the top bar from entry `n` on.
void AddFullWindowTop(Screens& screens, int& n, const std::string& caption);

}  // namespace pantrela::ui
