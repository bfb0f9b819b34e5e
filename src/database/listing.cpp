/*
 * Builds the companion's plain-text and JSON views of the collection. RecipeJson and PhotoJson use
 * JsonString for every text, and JsonString converts Windows-1252 to UTF-8 before escaping.
 */
#include "database/listing.h"

#include "platform/codepage.h"
#include "foundation/numtext.h"
#include "platform/image_codec.h"

namespace pantrela {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  // Escaping runs over the UTF-8 bytes; bytes of 0x80 and up are never control bytes and pass
  // through as they are.
  for (char ch : Cp1252ToUtf8(text)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      // CR and LF each become "\n", so a CR LF pair gives two line breaks.
      case '\r': out += "\\n"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

namespace {

std::string PhotoJson(std::string_view photo) {
  if (photo.empty()) return "null";
  std::string type = platform::ImageSignatureType(photo);
  // "jpeg" is renamed to "jpg". Decoding is tried only for a known signature; width and height are
  // 0 when it fails.
  if (type == "jpeg") type = "jpg";
  platform::Image image;
  const bool decoded = !type.empty() && platform::DecodeImageStatus(photo, image) == platform::kCodecOk;
  return std::string("{\"type\": ") + (type.empty() ? std::string("null") : "\"" + type + "\"") +
         ", \"bytes\": " + Plain(int64_t(photo.size())) + ", \"width\": " + Plain(int64_t(decoded ? image.width : 0)) +
         ", \"height\": " + Plain(int64_t(decoded ? image.height : 0)) + "}";
}

}  // namespace

std::string ChapterListText(const Collection& collection) {
  std::string out;
  for (uint32_t e : collection.chapterList().entries) {
    out.append(collection.Entry(e).title());
    out += "\r\n";
  }
  return out;
}

std::string RecipeListText(const Collection& collection) {
  std::string out;
  for (uint32_t e : collection.recipeList().entries) {
    EntryView v = collection.Entry(e);
    out.append(v.title());
    out += '\t';
    out += collection.ChapterDisplayName(v.chapterKey());
    out += "\r\n";
  }
  return out;
}

uint32_t FindRecipeByTitle(const Collection& collection, std::string_view title) {
  // Walks the index in entry order; the title must match byte for byte, with no case folding.
  for (uint32_t e : collection.EntryOffsets()) {
    EntryView v = collection.Entry(e);
    if ((v.kind() == kKindRecipe || v.kind() == kKindInfo) && v.title() == title) return e;
  }
  return kNoEntry;
}

std::string RecipeText(const CurrentRecord& record) {
  std::string out = record.title + "\r";
  if (record.servings() > 0) out += "Serves " + Plain(record.servings()) + "\r";
  // The blank lines are written even when servings or texts are missing, so the layout keeps the
  // same line pattern.
  out += "\r";
  if (!record.ingredients.empty()) out += record.ingredients + "\r";
  out += "\r";
  if (!record.directions.empty()) out += record.directions + "\r";
  return out;
}

}  // namespace pantrela

namespace pantrela {

std::string RecipeJson(const Collection& collection, const CurrentRecord& record) {
  std::string ingredients = "[";
  const std::string_view text = record.ingredients;
  // Splits at CR: "a\r\rb" gives ["a", "", "b"]. A final CR adds no empty element, because the
  // loop stops when start reaches the end. Empty ingredients give [].
  for (size_t start = 0; start < text.size();) {
    size_t cr = text.find('\r', start);
    if (cr == std::string_view::npos) cr = text.size();
    // More than the opening "[" means an element is already written and needs a separator.
    if (ingredients.size() > 1) ingredients += ", ";
    ingredients += JsonString(text.substr(start, cr - start));
    start = cr + 1;
  }
  ingredients += "]";
  return "{\"title\": " + JsonString(record.title) +
         ", \"chapter\": " + JsonString(collection.ChapterDisplayName(record.chapterKey())) +
         ", \"servings\": " + Plain(int64_t(record.servings())) + ", \"ingredients\": " + ingredients +
         ", \"directions\": " + JsonString(record.directions) +
         ", \"kind\": " + (record.kind() == kKindInfo ? "\"information\"" : "\"recipe\"") +
         ", \"record_id\": " + Plain(record.recordId()) + ", \"photo\": " + PhotoJson(record.photo) + "}";
}

}  // namespace pantrela
