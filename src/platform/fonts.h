// The font families installed on this machine, for the screen-font choice.
#pragma once

#include <string>
#include <vector>

namespace pantrela::platform {

// Scalable font families known to fontconfig, sorted, each once; names
// beginning with "@" are left out and at most `limit` are given.
std::vector<std::string> InstalledFontFamilies(size_t limit = 500);

}  // namespace pantrela::platform
