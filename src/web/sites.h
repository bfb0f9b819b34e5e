// The supported recipe sites: the table of site keys (host names matched
// inside a page address) and the parser of each site, which web import hands
// to WalkPage.
#pragma once

#include <string>
#include <string_view>

#include "web/html_text.h"

namespace pantrela {

class RecipeBuilder;

// The 85 site keys joined by ",", in matching order: a key that is part of
// another key stands after it, so the longer host wins.
std::string_view SiteTable();

// The first key of the table contained in the lower-cased address, or "".
std::string SiteKey(std::string_view address);

// The parser of a site key. It hands ingredient and direction text to
// `builder` (AddIngredientText, AddDirectionText) as the walk goes; the
// builder must outlive the parser. Empty for a listed key without a parser
// and for any other key.
PageParser SiteParser(std::string_view siteKey, RecipeBuilder& builder);

}  // namespace pantrela
