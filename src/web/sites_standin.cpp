// Stand-in until the site table lands: no keys, no parsers.
#include "web/sites.h"

namespace pantrela {
std::string_view SiteTable() { return ""; }
std::string SiteKey(std::string_view) { return ""; }
PageParser SiteParser(std::string_view, RecipeBuilder&) { return {}; }
}  // namespace pantrela
