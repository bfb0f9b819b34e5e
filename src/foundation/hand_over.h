// The text of the hand-over file "command.dat": the file names (or the web
// address) one start of the program leaves for the copy that imports them.
#pragma once

#include <string>
#include <vector>

namespace pantrela {

// One plain name as it is; otherwise every name in double quotes, separated
// by single spaces. A name is plain when it holds no space, quote, tab or
// line break. A quote inside a name is doubled, so names keep every byte a
// file system allows.
std::string JoinHandOverNames(const std::vector<std::string>& names);

// The names of a hand-over text. A text without quotes is one name (a web
// address, a name left as it is); otherwise quoted names ("" inside one is a
// quote) and unquoted runs separated by spaces. Empty names are dropped.
std::vector<std::string> SplitHandOverNames(const std::string& text);

}  // namespace pantrela
