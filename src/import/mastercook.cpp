/*
 * Imports Mastercook recipes from plain-text exports, read line by line through a state machine,
 * and from XML files, walked tag by tag. Both paths gather a title, the first category, servings,
 * ingredient lines and direction lines into the RecipeBuilder. Each recipe boundary calls
 * StoreImportedRecipe, and the builder is reset afterwards. A ReaderRun, given the caller's
 * chapter, recordId and cancel, decides when reading stops.
 */
#include "import/mastercook.h"

#include <vector>

#include "foundation/context.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/text.h"
#include "import/line_reader.h"
#include "import/reader_support.h"
#include "import/recipe_builder.h"
#include "ingredients/ingredient_line.h"
#include "ingredients/measures.h"
#include "web/html_text.h"

namespace pantrela {
namespace {

// The numeric order matters: checks such as state_ >= kTitleTaken and state_ >= kFields depend on
// it.
enum TextState {
  kBetween = 0,
  kHeaderSeen = 1,
  kTitleTaken = 2,
  kFields = 3,
  kFieldSeen = 4,
  kIngredients = 5,
  kDirections = 6,
};

// Buffers one recipe's ingredient and direction lines until Finish passes them to the builder.
class MastercookTextReader {
 public:
  explicit MastercookTextReader(RecipeBuilder& b) : b_(b) {}

  void Run(const std::string& file, const std::string& label, int64_t& chapter, int64_t& recordId, bool& cancel) {
    if (!Exists(file)) return;
    LineReader in(file);
    ReaderRun run(b_, "Importing Mastercook Recipes", label, chapter, recordId, cancel);
    Reset();
    std::string line;
    // lineNumber_ counts from 1 and marks where each recipe's header was found.
    while (!run.Stop(in.position(), in.size()) && in.Next(line)) {
      ++lineNumber_;
      OneLine(line);
    }
    // At the end of the file (or when stopped) a recipe in progress is kept.
    if (state_ >= kTitleTaken) Finish();
  }

 private:
  // state_ and lineNumber_ are left alone; the callers set state_ themselves.
  void Reset() {
    ingredients_.Clear();
    directions_.Clear();
    title_.clear();
    category_.clear();
    servings_ = 0;
    headingSeen_ = false;
    b_.ResetImportRecipe();
  }

  // Expects lower-case text with the blanks trimmed.
  static bool IsFieldLine(const std::string& lt) {
    return textops::StartsWith(lt, "serving size") || textops::StartsWith(lt, "categories") ||
           textops::StartsWith(lt, "recipe by");
  }

  void OneLine(const std::string& line) {
    std::string raw = line;
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t')) raw.pop_back();
    const std::string lt = textops::LowerAscii(textops::TrimBlanks(raw));

    // A header line contains "exported" and is either framed as "* ... *" or mentions
    // "mastercook". It ends any titled recipe and starts a new one.
    if (textops::Contains(lt, "exported") &&
        ((textops::EndsWith(lt, " *") && textops::StartsWith(lt, "* ")) || textops::Contains(lt, "mastercook"))) {
      // A recipe that got its title is kept even when nothing followed it.
      if (state_ >= kTitleTaken) Finish();
      state_ = kHeaderSeen;
      b_.SetEntryPosition("line " + Plain(lineNumber_));
      return;
    }
    // The first non-empty line after the header is the title; empty lines before it are skipped.
    if (state_ == kHeaderSeen) {
      if (!lt.empty()) {
        title_ = textops::TrimBlanks(raw);
        state_ = kTitleTaken;
      }
      return;
    }
    if (state_ == kTitleTaken && lt.empty()) {
      state_ = kFields;
      return;
    }
    // Header fields separated by empty lines: before any ingredient, a field
    // line after an empty line still belongs to the header.
    const bool beforeIngredients = state_ == kIngredients && !headingSeen_ && ingredients_.empty();
    if ((state_ == kFields || state_ == kFieldSeen || beforeIngredients) && IsFieldLine(lt)) {
      if (textops::StartsWith(lt, "serving size")) {
        size_t colon = raw.find(':');
        // Servings come from the text after the first colon; a line with no colon gives 0.
        servings_ =
            colon == std::string::npos ? 0 : ValInt(textops::TrimBlanks(std::string_view(raw).substr(colon + 1)));
      } else if (textops::StartsWith(lt, "categories")) {
        size_t colon = raw.find(':');
        std::string c = colon == std::string::npos
                            ? std::string()
                            : std::string(textops::TrimBlanks(std::string_view(raw).substr(colon + 1)));
        // The first category of the column layout ends at a double space
        // or a tab.
        c = c.substr(0, std::min(c.find("  "), c.find('\t')));
        category_ = textops::TrimBlanks(c);
      }
      state_ = kFieldSeen;
      return;
    }
    if (state_ == kFieldSeen && lt.empty()) {
      state_ = kIngredients;
      return;
    }
    // The column heading; also when the recipe has no field lines at all.
    if (state_ >= kFields && textops::StartsWith(lt, "amount")) {
      state_ = kIngredients;
      headingSeen_ = true;
      return;
    }
    // After real ingredients or a column heading, an empty line ends the ingredients.
    if (state_ == kIngredients && lt.empty()) {
      if (beforeIngredients) return;  // more empty lines under the header
      state_ = kDirections;
      return;
    }
    if (state_ == kIngredients) {
      // The dashed underline of the column heading is not an ingredient.
      if (!textops::StartsWith(lt, "------")) ingredients_.Add(raw);
      return;
    }
    // A "- - - -" line closes the recipe, keeping it if it has a title.
    if (textops::Contains(lt, "- - - - - - -")) {
      if (state_ >= kTitleTaken) Finish();
      state_ = kBetween;
      return;
    }
    if (state_ == kDirections) {
      const size_t last = raw.rfind("  ");
      // Before any direction, a line whose last double space is at byte 14 or later, with two
      // spaces again 14 bytes earlier, is read as another ingredient line, and the ingredient
      // state is reopened.
      if (directions_.empty() && last != std::string::npos && last >= 14 && raw.compare(last - 14, 2, "  ") == 0) {
        ingredients_.Add(raw);
        state_ = kIngredients;
      } else {
        directions_.Add(raw);
      }
    }
  }

  // " -- " inside an entry becomes ", ", so "1 c flour -- sifted" gives "1 c flour, sifted". An
  // entry beginning "-- " is appended to the one before it.
  void Finish() {
    std::vector<std::string> joined;
    for (size_t i = 0; i < ingredients_.count(); ++i) {
      std::string e = ingredients_.Get(i);
      CollapseSpaces(e);
      size_t at;
      while ((at = e.find(" -- ")) != std::string::npos) e.replace(at, 4, ", ");
      if (!joined.empty() && textops::StartsWith(e, "-- ")) {
        std::string& prev = joined.back();
        while (!prev.empty() && prev.back() == ' ') prev.pop_back();
        prev += ' ';
        prev += textops::TrimBlanks(std::string_view(e).substr(3));
      } else {
        joined.push_back(std::move(e));
      }
    }
    for (const std::string& e : joined) AddIngredientLine(b_, e);
    for (size_t i = 0; i < directions_.count(); ++i) {
      std::string d = directions_.Get(i);
      CollapseSpaces(d);
      b_.AddDirectionText(d);
    }
    int64_t chapter = 0;
    b_.StoreImportedRecipe("", title_, category_, servings_, chapter);
    Reset();
  }

  RecipeBuilder& b_;
  LineTable ingredients_, directions_;
  std::string title_, category_;
  int servings_ = 0;
  int state_ = kBetween;
  bool headingSeen_ = false;
  int64_t lineNumber_ = 0;
};

// The part of a picture file name after its last "/" or "\", so a picture
// is only ever looked for beside the recipe file.
std::string BareName(const std::string& name) {
  size_t cut = name.find_last_of("/\\");
  std::string bare = cut == std::string::npos ? name : name.substr(cut + 1);
  // "." and ".." give an empty name, so no picture is loaded.
  return bare == "." || bare == ".." ? std::string() : bare;
}

// Nothing is added if the text is empty after collapsing. Otherwise an empty piece separates the
// note from the directions above it.
void AddNote(RecipeBuilder& b, const std::string& label, std::string text) {
  CollapseSpaces(text);
  if (text.empty()) return;
  b.AddDirectionText("");
  b.AddDirectionText(label + text);
}

}  // namespace

void ImportMastercookText(RecipeBuilder& builder, const std::string& file, const std::string& label,
                          int64_t& chapter, int64_t& recordId, bool& cancel) {
  MastercookTextReader(builder).Run(file, label, chapter, recordId, cancel);
}

void ImportMastercookXml(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                         int64_t& recordId, bool& cancel) {
  if (!Exists(file)) return;
  ReaderRun run(b, "Importing Mastercook XML Recipes", label, chapter, recordId, cancel);
  const std::string folder = FolderOf(file);
  std::string ingredient, code, category, title;
  int servings = 0;
  int64_t recipeNumber = 0;
  bool inRecipe = false;
  b.ResetImportRecipe();
  // Skips empty lines and a lone ":". Each line is parsed and reformatted, and code is cleared for
  // the next ingredient.
  auto endIngredient = [&] {
    std::string line(textops::TrimBlanks(ingredient));
    if (!line.empty() && line != ":") {
      ParsedIngredient p = ParseIngredientLine(line, 1.0, b.ctx().settings);
      std::string text = FormatIngredientLine(p.quantity, p.unit, p.item);
      // A text line or a subtitle stands apart from the lines above it.
      if (code == "t" || code == "s") text.insert(text.begin(), '\r');
      b.AddIngredientText(text + "\r");
    }
    ingredient.clear();
    code.clear();
  };
  // The chapter from the store is not used here.
  auto store = [&] {
    int64_t ch = 0;
    b.StoreImportedRecipe("", title, category, servings, ch);
    b.ResetImportRecipe();
    inRecipe = false;
  };
  WalkXmlFile(
      b.ctx(), file, [&](size_t pos, size_t size) { return run.Stop(pos, size); },
      [&](std::string& text, std::string& tag, std::string& lt) {
        const bool selfClosing = textops::EndsWith(lt, "/>");
        if (textops::StartsWith(lt, "<rcpe")) {
          if (inRecipe) store();  // a recipe left open is kept
          b.ResetImportRecipe();
          inRecipe = true;
          b.SetEntryPosition("recipe " + Plain(++recipeNumber));
          category.clear();
          servings = 0;
          // The picture is looked for only in the folder of the XML file.
          title = XmlAttr(tag, "name=");
          const std::string picture = BareName(XmlAttr(tag, "img="));
          if (!picture.empty()) PhotoFromFile(b, folder + picture);
        } else if (textops::StartsWith(lt, "<serv")) {
          servings = ValInt(XmlAttr(tag, "qty="));
        } else if (textops::StartsWith(lt, "</catt")) {
          // Only the first category is kept.
          if (category.empty()) category = textops::TrimBlanks(text);
        } else if (textops::StartsWith(lt, "<ingr")) {
          const std::string name = XmlAttr(tag, "name=");
          code = textops::LowerAscii(textops::TrimBlanks(XmlAttr(tag, "code=")));
          const std::string lname = textops::LowerAscii(name);
          // Entries whose names contain "image:" or "campaignicon" are emptied, so endIngredient
          // adds nothing for them.
          if (textops::Contains(lname, "image:") || textops::Contains(lname, "campaignicon")) ingredient.clear();
          else ingredient = XmlAttr(tag, "qty=") + " " + XmlAttr(tag, "unit=") + " " + name;
          // A self-closing tag gets no closing tag, so the ingredient ends here.
          if (selfClosing) endIngredient();
        } else if (textops::StartsWith(lt, "</iprp")) {
          const std::string prep(textops::TrimBlanks(text));
          // Preparation text joins after a comma, so "1 c onion" and "chopped" give "1 c onion,
          // chopped".
          if (!prep.empty())
            ingredient = textops::TrimBlanks(ingredient).empty()
                             ? prep
                             : std::string(textops::TrimBlanks(ingredient)) + ", " + prep;
        } else if (textops::StartsWith(lt, "</ingr")) {
          endIngredient();
        } else if (textops::StartsWith(lt, "</dirt")) {
          std::string d = text;
          CollapseSpaces(d);
          b.AddDirectionText(d);
          // Each direction is followed by an empty piece, keeping directions apart.
          b.AddDirectionText("");
        } else if (textops::StartsWith(lt, "</srce")) {
          AddNote(b, "Source: ", text);
        } else if (textops::StartsWith(lt, "<alts")) {
          AddNote(b, "Source: ", XmlAttr(tag, "source="));
        } else if (textops::StartsWith(lt, "</note")) {
          AddNote(b, "Note: ", text);
        } else if (textops::StartsWith(lt, "</rcpe")) {
          if (inRecipe) store();
        }
      });
  // A file cut off inside a recipe keeps what was read of it.
  if (inRecipe && !title.empty()) store();
}

}  // namespace pantrela
