// The recipe data a page publishes for search engines: schema.org Recipe
// objects in JSON-LD script blocks (also inside "@graph" and arrays), and
// the same properties as HTML microdata (itemprop attributes). Pages of
// sites without a parser of their own are read through it, and so are pages
// whose parser found no ingredients or no directions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pantrela {

class RecipeBuilder;

// One direction paragraph, or the name of a section of them.
struct PageStep {
  std::string text;
  bool heading = false;
};

// A recipe as the page gives it; texts are still the page's UTF-8.
struct PageRecipe {
  std::string name;
  std::string yield;
  std::string image;
  std::vector<std::string> ingredients;
  std::vector<PageStep> steps;
  std::string from;  // "JSON-LD", "microdata", "headings" or "page lists"
  bool cutAtCommas = false;  // the data's ingredient lines are pieces of lines
  bool nameFromData = false;  // the name is the recipe data's own, not the page's heading
  bool stepsAreDescription = false;  // the data's steps only repeat its description
  bool Complete() const { return !ingredients.empty() && !steps.empty(); }
};

// JSON nested deeper than this is refused (objects and arrays counted).
inline constexpr int kMaxJsonDepth = 64;
// A JSON-LD block longer than this is refused.
inline constexpr size_t kMaxJsonBytes = 8u << 20;

// Reads the first Recipe object of one JSON-LD text. False, with the reason
// in `why`, when the text is too long, nested too deep, not JSON, or holds
// no Recipe.
bool ReadJsonLdRecipe(std::string_view json, PageRecipe& out, std::string* why = nullptr);
// Reads the microdata of the first element whose itemtype is a schema.org
// Recipe. False when there is none.
bool ReadMicrodataRecipe(std::string_view page, PageRecipe& out);
// A page without recipe data: an "Ingredients" heading followed by a list,
// then a directions heading ("Directions", "Instructions", "Method",
// "Preparation", "How to make it") followed by a list; the title is the
// first h1 (or the recipe's own heading before its ingredients when it
// shares most words with the page's title, or when there is no h1 and it
// begins the <title>). Without a directions heading, the method may be the
// paragraphs under the next heading when it repeats the dish's name
// (`dishName`, by default the page's title). False unless both are found.
bool ReadHeadingRecipe(std::string_view page, PageRecipe& out, std::string_view dishName = {});
// A page without recipe data or headings: a list whose lines mostly begin
// with an amount, followed by paragraphs of whole sentences (the method);
// the title is the first h1. False when no list is followed so.
bool ReadUnheadedRecipe(std::string_view page, PageRecipe& out);
// A page without recipe data or headings whose parts are named by their
// class: an element of class "ingredients" (its items, with group headings
// inside it) and after it one of class "instructions", "directions",
// "method" or "steps"; the title is the first h1. False unless both hold
// something, the ingredients two lines or more.
bool ReadClassedRecipe(std::string_view page, PageRecipe& out);
// A page without recipe data, headings or classes for its parts, whose
// ingredient lines are paragraph lines behind a bullet written as text
// ("• 15 g Parmesan"), mostly with an amount, and set among the method's
// paragraphs: the bulleted lines are the ingredients, the other lines from
// the first of them up to the next heading after the last one are the
// method. False unless three lines or more are bulleted and the method
// holds a sentence.
bool ReadBulletedRecipe(std::string_view page, PageRecipe& out);
// A blog post without recipe data or headings: an ingredients label written
// as a paragraph of its own ("Ingrédients pour la pâte"), the paragraphs
// after it as the lines, mostly with an amount, up to the lists that follow
// them, which are the method (no label of their own); the pattern may
// repeat for each part. The title is the first h1. False unless a group has
// two lines or more and its lists, and the lists hold a sentence.
bool ReadLabelledParagraphsRecipe(std::string_view page, PageRecipe& out);
// The JSON-LD blocks of the page in order, then its microdata: the first
// recipe with both ingredients and directions, else the first recipe with
// either, else the recipe its headings show. `notes` receives a line for
// every block that could not be read.
bool ReadPageRecipe(std::string_view page, PageRecipe& out, std::vector<std::string>* notes = nullptr);

// Text of a page (UTF-8, possibly with tags and character references) as
// the program's text: tags removed, references and UTF-8 decoded into
// Windows-1252 ('?' for characters it lacks), blanks collapsed.
std::string PageTextToAnsi(std::string_view utf8);

// Adds the recipe's ingredient lines (parsed and formatted) and direction
// paragraphs (section names as sub-headings) to the builder, and gives its
// title, servings and photo address.
void FeedPageRecipe(const PageRecipe& recipe, RecipeBuilder& builder, std::string& title, int32_t& servings,
                    std::string& photoAddress);

// The address a saved page names as its own: the canonical link, else the
// "og:url" meta property; "" when it names none.
std::string PageCanonicalUrl(std::string_view page);

}  // namespace pantrela
