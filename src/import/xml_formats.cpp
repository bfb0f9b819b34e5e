/*
 * Three readers (RecipeML, Living Cookbook, Mac Gourmet) turn one XML file each into stored
 * recipes. Each opens a ReaderRun for progress and stopping, then walks the file tag by tag,
 * keeping the recipe's title, category and servings in locals while ingredient and direction text
 * goes straight into the RecipeBuilder's current record. A recipe's end calls StoreImportedRecipe,
 * then ResetImportRecipe so the next one starts empty; a recipe still open when the walk ends is
 * stored afterwards. Photos come from an image file beside the recipe file (RecipeML) or from
 * Base64 data in the file (the other two).
 */
#include "import/xml_formats.h"

#include <vector>

#include "foundation/context.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/text.h"
#include "import/reader_support.h"
#include "import/recipe_builder.h"
#include "ingredients/ingredient_line.h"
#include "ingredients/measures.h"
#include "web/entities.h"
#include "web/html_text.h"

namespace pantrela {
namespace {

// Entity references decoded in a copy of the text, for attribute values and element text.
std::string Decoded(std::string text) {
  DecodeEntities(text);
  return text;
}

// The part of a picture reference after its last "/" or "\", so a picture
// is only looked for beside the recipe file.
std::string BareName(const std::string& name) {
  // Both separators count: "img\\pie.jpg" and "img/pie.jpg" give "pie.jpg". A trailing separator,
  // ".", or ".." gives "", and callers then skip the picture.
  size_t cut = name.find_last_of("/\\");
  std::string bare = cut == std::string::npos ? name : name.substr(cut + 1);
  return bare == "." || bare == ".." ? std::string() : bare;
}

}  // namespace

void ImportRecipeMl(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                    int64_t& recordId, bool& cancel) {
  // A missing file returns before any progress window opens, leaving chapter, recordId and cancel
  // untouched.
  if (!Exists(file)) return;
  // Lives for the whole walk; its destructor closes the window and hands out the last stored
  // chapter and record ID.
  ReaderRun run(b, "Importing RecipeML Recipes", label, chapter, recordId, cancel);
  const std::string folder = FolderOf(file);
  enum Section { kNone = 0, kHead = 1, kIngredients = 2, kDirections = 3 };
  // Decides where "</title>" and "</q1>" go: the recipe's title and servings in the head, a group
  // heading and a quantity among ingredients.
  int section = kNone;
  std::string title, category, qty, unit, item;
  int servings = 0;
  int64_t number = 0;
  bool started = false;
  auto reset = [&] {
    b.ResetImportRecipe();
    title.clear();
    category.clear();
    qty.clear();
    unit.clear();
    item.clear();
    servings = 0;
    section = kNone;
  };
  // Stores only with both a title and a category. Otherwise a skip is noted only when a "<recipe"
  // tag opened this entry, so a second close (an early "<recipe" close followed by its
  // "</recipe>") notes nothing.
  auto close = [&] {
    if (!title.empty() && !category.empty()) {
      int64_t ch = 0;
      b.StoreImportedRecipe("", title, category, servings, ch);
    } else if (started) {
      b.NoteSkipped(title.empty() ? "the recipe has no title" : "the recipe has no category");
    }
    started = false;
    reset();
  };
  // Clears the builder's record before the first recipe, so nothing left over from an earlier run
  // joins it.
  reset();
  WalkXmlFile(
      b.ctx(), file, [&](size_t pos, size_t size) { return run.Stop(pos, size); },
      [&](std::string& text, std::string& tag, std::string& lt) {
        // The element text just before this tag, which a closing tag such as "</item>" uses as its
        // value.
        const std::string t(textops::TrimBlanks(text));
        // An open recipe is closed first, so a missing "</recipe>" never merges two recipes. The
        // running number names the entry in skip notes.
        if (lt == "<recipe>" || textops::StartsWith(lt, "<recipe ")) {
          close();
          started = true;
          b.SetEntryPosition("recipe " + Plain(++number));
        } else if (lt == "</recipe>") {
          close();
        } else if (lt == "<head>") {
          section = kHead;
        } else if (lt == "<ingredients>") {
          section = kIngredients;
        } else if (lt == "<directions>") {
          section = kDirections;
        } else if (lt == "</ing-div>") {
          b.AddIngredientText("\r");
        } else if (lt == "</dir-div>") {
          b.AddDirectionText("\r");
        } else if (lt == "</title>") {
          std::string s = t;
          TitleCase(s);
          if (section == kHead) title = s;
          else if (section == kIngredients && !s.empty()) b.AddIngredientText(s + ":\r");
        } else if (lt == "</cat>") {
          // Only the first "<cat>" counts.
          if (category.empty()) {
            category = t;
            TitleCase(category);
          }
        } else if (lt == "</yield>") {
          if (!t.empty()) servings = ValInt(t);
        } else if (lt == "</q1>") {
          // The low end of a range stands for the amount.
          if (section == kHead && servings == 0) servings = ValInt(t);
          else if (section == kIngredients && qty.empty()) qty = t;
        } else if (lt == "</qty>") {
          // An explicit "<qty>" replaces a "<q1>" low end read earlier for the same ingredient.
          if (!t.empty()) qty = t;
        } else if (lt == "</unit>") {
          if (section == kIngredients) unit = t;
        } else if (lt == "</item>") {
          item = t;
        } else if (lt == "</ing>") {
          // Parts are joined with blanks, for example "1 1/2" "cup" "flour". AddIngredientLine
          // then parses and reformats the line, so an empty unit's double blank does no harm.
          if (!qty.empty() || !unit.empty() || !item.empty())
            AddIngredientLine(b, textops::TrimBlanks(qty + " " + unit + " " + item));
          // Cleared after every "</ing>", so one ingredient's parts never carry over to the next.
          qty.clear();
          unit.clear();
          item.clear();
        } else if (lt == "</step>") {
          std::string s = text;
          // CRs inside a step are removed, not replaced, so "a\rb" becomes "ab". The "\r\r" added
          // below then makes each step its own paragraph.
          for (size_t at; (at = s.find('\r')) != std::string::npos;) s.erase(at, 1);
          b.AddDirectionText(std::string(textops::TrimBlanks(s)) + "\r\r");
        } else if (textops::StartsWith(lt, "<img ") || textops::StartsWith(lt, "<photo ")) {
          // A picture file next to the recipe file becomes the photo.
          const std::string name = BareName(std::string(textops::TrimBlanks(XmlAttr(tag, "src="))));
          // The attribute is read from the tag in its own case, because file names may be
          // case-sensitive. Only the first picture that loads is kept.
          if (!name.empty() && b.record().photo.empty()) PhotoFromFile(b, folder + name);
        }
      });
  // Stored only with a title. A cut-off entry without one is dropped without a skip note.
  if (started && !title.empty()) close();  // a file cut off inside a recipe
}

void ImportLivingCookbook(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                          int64_t& recordId, bool& cancel) {
  if (!Exists(file)) return;
  ReaderRun run(b, "Importing Living Cookbook Recipes", label, chapter, recordId, cancel);
  // Tables of id to name, filled from chapter and cookbook tags as they are met. A recipe looks
  // its category up when its own tag is read, so only entries seen earlier in the file are found.
  std::vector<std::pair<std::string, std::string>> chapters, cookbooks;
  auto addEntry = [](std::vector<std::pair<std::string, std::string>>& table, const std::string& tag) {
    std::string name = Decoded(XmlAttr(tag, "name="));
    if (name.size() > 199) name.resize(199);
    // The id is kept as written. Only the name is decoded and capped at 199 bytes.
    table.emplace_back(XmlAttr(tag, "id="), name);
  };
  auto lookup = [](const std::vector<std::pair<std::string, std::string>>& table, const std::string& id) {
    // An empty id finds nothing, even if some entry has an empty id. Otherwise the first entry
    // with that id wins.
    if (id.empty()) return std::string();
    for (const auto& [key, name] : table)
      if (key == id) return name;
    return std::string();
  };
  std::string title, category, comments, host, fileType;
  int servings = 0, pictures = 0;
  int64_t number = 0;
  bool photoTaken = false, inRecipe = false;
  // Comments and the source host go after the directions, each after a paragraph break (an empty
  // piece becomes "\r\r"). An empty category is replaced by the import chapter when the recipe is
  // stored.
  auto finish = [&] {
    if (!textops::TrimBlanks(title).empty()) {
      if (!comments.empty()) {
        b.AddDirectionText("");
        b.AddDirectionText("Comments:");
        b.AddDirectionText("");
        b.AddDirectionText(comments);
      }
      if (!host.empty()) {
        b.AddDirectionText("");
        b.AddDirectionText("Source: " + host);
      }
      int64_t ch = 0;
      b.StoreImportedRecipe("", title, category, servings, ch);
    } else {
      b.ctx().Log("Recipe With No Title - " + file);
      b.NoteSkipped("the recipe has no title");
    }
    // Runs on both paths, so a skipped recipe's text never reaches the next one.
    b.ResetImportRecipe();
    inRecipe = false;
  };
  WalkTags(
      b.ctx(), file, [&](size_t pos, size_t size) { return run.Stop(pos, size); },
      [&](std::string_view rawText, std::string_view rawTag) {
        const std::string tag(rawTag);
        // Tags are matched in lower case by containment; attribute values are read from the tag in
        // its own case.
        const std::string lt = textops::LowerAscii(tag);
        if (textops::Contains(lt, "<cookbookchapter ")) {
          addEntry(chapters, tag);
        } else if (textops::Contains(lt, "<cookbook ") && textops::Contains(lt, "name=")) {
          addEntry(cookbooks, tag);
        } else if (textops::Contains(lt, "<recipe ") && textops::Contains(lt, "name=")) {
          // A new recipe tag finishes an open recipe whose closing tag never came.
          if (inRecipe) finish();
          b.ResetImportRecipe();
          inRecipe = true;
          b.SetEntryPosition("recipe " + Plain(++number));
          photoTaken = false;
          fileType.clear();
          title = Decoded(XmlAttr(tag, "name="));
          servings = ValInt(XmlAttr(tag, "servings="));
          comments = Decoded(XmlAttr(tag, "comments="));
          // The scheme is removed without regard to case, then everything from the first "/" goes,
          // leaving the host. The recipe is stored with an empty source, so this host is added
          // only by finish.
          host = XmlAttr(tag, "webpage=");
          for (const char* scheme : {"http://", "https://"})
            if (textops::StartsWith(textops::LowerAscii(host), scheme)) host.erase(0, std::string_view(scheme).size());
          host = host.substr(0, host.find('/'));
          // The chapter's name wins; the cookbook's name is only the fallback.
          category = lookup(chapters, XmlAttr(tag, "cookbookchapterid="));
          if (category.empty()) category = lookup(cookbooks, XmlAttr(tag, "cookbookid="));
          // A recipe written as one empty element has nothing more to come.
          if (textops::EndsWith(lt, "/>")) finish();
        } else if (textops::Contains(lt, "<recipeingredient ")) {
          // The whole tag is decoded before its quantity, unit and ingredient attributes are read.
          const std::string d = Decoded(tag);
          AddIngredientLine(b, textops::TrimBlanks(XmlAttr(d, "quantity=") + " " + XmlAttr(d, "unit=") + " " +
                                       XmlAttr(d, "ingredient=")));
        } else if (textops::Contains(lt, "</recipeprocedure") || textops::Contains(lt, "</proceduretext")) {
          // Consecutive procedure pieces without a CR run on in one paragraph, because
          // AddDirectionText joins them with a blank.
          b.AddDirectionText(std::string(textops::TrimBlanks(Decoded(std::string(rawText)))));
        } else if (textops::Contains(lt, "</recipeauthornote")) {
          b.AddDirectionText("");
          b.AddDirectionText(std::string(textops::TrimBlanks(Decoded(std::string(rawText)))));
        } else if (textops::Contains(lt, "<recipeimage") && !textops::Contains(lt, "<recipeimages>")) {
          fileType = textops::TrimBlanks(XmlAttr(tag, "filetype="));
        } else if (textops::Contains(lt, "</recipeimage") && !textops::Contains(lt, "</recipeimages") && !photoTaken) {
          const std::string bytes = DecodeBase64(rawText);
          // Only the part after the last separator is kept, so the scratch name is a plain file
          // name, for example "Picture0.jpg".
          const std::string type = BareName(fileType);
          if (!type.empty() && !bytes.empty()) {
            // The counter gives each attempt a scratch name of its own. photoTaken turns true only
            // on success, so a later image of the same recipe can still be tried.
            photoTaken = PhotoFromBytes(b, bytes, "Picture" + Plain(int64_t(pictures++)) + "." + type);
          }
        } else if (textops::Contains(lt, "</recipe>")) {
          if (inRecipe) finish();
        }
      });
  // A file cut off inside a titled recipe still stores it. An untitled one is dropped without a
  // note.
  if (inRecipe && !textops::TrimBlanks(title).empty()) finish();
}

namespace {

// A Mac Gourmet property list, walked with the nesting of its dictionaries
// and arrays, so a value is known by the key it stands under and by the key
// of the recipe entry it belongs to ("NAME" of the recipe, not of a
// category or a piece of equipment).
class MacGourmetReader {
 public:
  explicit MacGourmetReader(RecipeBuilder& b) : b_(b) {}

  void Tag(std::string& text, std::string& lt) {
    // A key, lower-cased, waits for the value or container that follows it.
    if (textops::Contains(lt, "</key>")) {
      key_ = textops::LowerAscii(textops::TrimBlanks(text));
      b_.ctx().Log("XML KEY: " + key_);
      return;
    }
    if (lt == "<dict>" || lt == "<array>") {
      const bool isDict = lt == "<dict>";
      // A dictionary opened while no recipe frame is on the stack is a recipe; dictionaries nested
      // inside it are not. So there is at most one recipe frame.
      const bool recipe = isDict && RecipeDepth() < 0;
      frames_.push_back({isDict, ValueKey(), recipe});
      if (recipe) StartRecipe();
      // Cleared so a container's key is not taken by its first inner value.
      key_.clear();
      return;
    }
    if (lt == "</dict>" || lt == "</array>") {
      // A closing tag without an open container is ignored.
      if (frames_.empty()) return;
      const Frame f = frames_.back();
      frames_.pop_back();
      // Runs after the pop. Closing a dictionary inside an ingredient list, for example the stack
      // array, recipe, "ingredients" array, ingredient dict, ends one ingredient.
      if (f.isDict && f.recipe) EndRecipe();
      else if (f.isDict && Branch() == "ingredients") EndIngredient();
      key_.clear();
      return;
    }
    const bool value = lt == "</string>" || lt == "</integer>" || lt == "</real>" || lt == "</data>" ||
                       lt == "<true/>" || lt == "<false/>";
    // Values outside a recipe are ignored. "<true/>" carries no text of its own, so "true" stands
    // in for it.
    if (!value || RecipeDepth() < 0) return;
    Value(ValueKey(), lt == "<true/>" ? std::string("true") : text, lt == "</data>");
    // Inside an array every element takes the array's key, so only a dictionary's pending key is
    // used up.
    if (!frames_.back().isDict) return;
    key_.clear();
  }

  void Finish() {
    // A file that ends inside a recipe stores it, or notes it skipped, and drops the open frames.
    if (RecipeDepth() >= 0) {
      frames_.clear();
      EndRecipe();
    }
  }

 private:
  struct Frame {
    bool isDict;
    std::string key;  // the key the container stands under
    bool recipe;
  };

  // Index of the recipe frame, or -1 when no recipe is open.
  int RecipeDepth() const {
    for (size_t i = 0; i < frames_.size(); ++i)
      if (frames_[i].recipe) return int(i);
    return -1;
  }
  // The key of a value here: the pending key inside a dictionary, the
  // array's own key inside an array.
  std::string ValueKey() const {
    if (frames_.empty() || frames_.back().isDict) return key_;
    return frames_.back().key;
  }
  // Which entry of the recipe the innermost container belongs to: "" at the
  // recipe's own level, "ingredients" inside either ingredient list.
  std::string Branch() const {
    // The key of the frame just inside the recipe. Deeper containers report the same branch, for
    // example a dictionary inside the "categories" array reports "categories".
    int r = RecipeDepth();
    if (r < 0 || size_t(r + 1) >= frames_.size()) return "";
    const std::string& k = frames_[size_t(r + 1)].key;
    if (k == "ingredients" || k == "ingredients_tree") return "ingredients";
    return k;
  }

  // The running number names the recipe in skip notes.
  void StartRecipe() {
    b_.ResetImportRecipe();
    b_.SetEntryPosition("recipe " + Plain(++number_));
    title_.clear();
    category_.clear();
    keywords_.clear();
    servings_ = 0;
    ClearIngredient();
  }

  void ClearIngredient() {
    quantity_.clear();
    measurement_.clear();
    description_.clear();
    direction_.clear();
    divider_ = false;
  }

  void Value(const std::string& key, const std::string& text, bool data) {
    const std::string branch = Branch();
    // True for values standing directly in the recipe dictionary, not in one of its lists.
    const bool atRecipe = int(frames_.size()) - 1 == RecipeDepth();
    if (atRecipe) {
      if (key == "name") title_ = textops::TrimBlanks(text);
      else if (key == "servings") servings_ = ValInt(textops::TrimBlanks(text));
      else if (key == "category" && category_.empty()) category_ = textops::TrimBlanks(text);
      else if (key == "keywords" && keywords_.empty()) keywords_ = textops::TrimBlanks(text);
      else if (key == "directions") AddParagraph(text);
      else if (key == "note") AddParagraph(text);
      else if (key == "source" && !textops::TrimBlanks(text).empty())
        AddParagraph("Source: " + std::string(textops::TrimBlanks(text)));
      else if (key == "image" && data && b_.record().photo.empty()) PhotoFromBytes(b_, DecodeBase64(text), "temp.jpg");
      return;
    }
    if (branch == "ingredients") {
      if (key == "quantity") quantity_ = textops::TrimBlanks(text);
      else if (key == "measurement") measurement_ = textops::TrimBlanks(text);
      else if (key == "description") description_ = textops::TrimBlanks(text);
      else if (key == "direction") direction_ = textops::TrimBlanks(text);
      else if (key == "is_divider") divider_ = text == "true";
    } else if (branch == "directions_list" || branch == "directions") {
      if (key == "direction_text" || key == "directions") AddParagraph(text);
    } else if (branch == "categories") {
      if (key == "name" && category_.empty()) category_ = textops::TrimBlanks(text);
    }
  }

  // Each paragraph is followed by an empty piece, which AddDirectionText turns into a paragraph
  // break.
  void AddParagraph(const std::string& text) {
    std::string t(textops::TrimBlanks(text));
    if (t.empty()) return;
    b_.AddDirectionText(t);
    b_.AddDirectionText("");
  }

  void EndIngredient() {
    // A divider with an empty description adds nothing. A normal ingredient is formatted like "2
    // cup flour, sifted" parsed at factor 1.0.
    if (divider_) {
      // A divider heads the group of ingredients under it.
      if (!description_.empty()) b_.AddIngredientText("\r" + description_ + ":\r");
    } else if (!quantity_.empty() || !measurement_.empty() || !description_.empty()) {
      std::string line = quantity_ + " " + measurement_ + " " + description_;
      if (!direction_.empty()) line += ", " + direction_;
      ParsedIngredient p = ParseIngredientLine(textops::TrimBlanks(line), 1.0, b_.ctx().settings);
      std::string formatted = FormatIngredientLine(p.quantity, p.unit, p.item);
      DecodeEntities(formatted);
      b_.AddIngredientText(formatted + "\r");
    }
    ClearIngredient();
  }

  void EndRecipe() {
    // Keywords stand in for a missing category, and only the text before the first comma counts:
    // "Dessert, Quick" gives "Dessert".
    std::string category = category_.empty() ? keywords_ : category_;
    category = textops::TrimBlanks(category.substr(0, category.find(',')));
    if (!textops::TrimBlanks(title_).empty()) {
      int64_t ch = 0;
      b_.StoreImportedRecipe("", title_, category, servings_, ch);
    } else {
      b_.NoteSkipped("the recipe has no name");
    }
    b_.ResetImportRecipe();
  }

  RecipeBuilder& b_;
  std::vector<Frame> frames_;
  std::string key_, title_, category_, keywords_;
  std::string quantity_, measurement_, description_, direction_;
  bool divider_ = false;
  int servings_ = 0;
  int64_t number_ = 0;
};

}  // namespace

void ImportMacGourmet(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                      int64_t& recordId, bool& cancel) {
  // A missing file returns before any progress window opens.
  if (!Exists(file)) return;
  ReaderRun run(b, "Importing Mac Gourmet Recipes", label, chapter, recordId, cancel);
  MacGourmetReader reader(b);
  WalkXmlFile(
      b.ctx(), file, [&](size_t pos, size_t size) { return run.Stop(pos, size); },
      [&](std::string& text, std::string&, std::string& lt) { reader.Tag(text, lt); });
  reader.Finish();  // a file cut off inside a recipe keeps it
}

}  // namespace pantrela
