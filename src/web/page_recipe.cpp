#include "web/page_recipe.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "foundation/text.h"
#include "import/reader_support.h"
#include "import/recipe_builder.h"
#include "ingredients/ingredient_line.h"
#include "platform/codepage.h"
#include "web/entities.h"

namespace pantrela {
namespace {

using nlohmann::json;

// Case-insensitive find of a lower-case needle. Candidates are found with
// memchr for both cases of the first byte (each searched once up to its
// next hit), so long pages are scanned fast.
size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from = 0) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  const char lower = needle[0];
  const char upper = textops::UpperAsciiChar(lower);
  const size_t last = hay.size() - needle.size();
  auto next = [&](char c, size_t at) -> size_t {
    if (at > last) return std::string_view::npos;
    const void* p = std::memchr(hay.data() + at, c, last - at + 1);
    return p ? size_t(static_cast<const char*>(p) - hay.data()) : std::string_view::npos;
  };
  size_t a = next(lower, from);
  size_t b = upper == lower ? std::string_view::npos : next(upper, from);
  while (a != std::string_view::npos || b != std::string_view::npos) {
    const size_t i = std::min(a, b);
    size_t k = 1;
    while (k < needle.size() && textops::LowerAsciiChar(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
    if (i == a) a = next(lower, i + 1);
    else b = next(upper, i + 1);
  }
  return std::string_view::npos;
}

// ---------------------------------------------------------------- text

// The Windows-1252 byte of a character of the page; the C1 controls the
// code page leaves unused are no text.
char AnsiOf(uint32_t cp) { return cp >= 0x80 && cp < 0xA0 ? '?' : Cp1252Byte(cp); }

// Well-formed UTF-8 sequences that DecodeEntities left become their
// Windows-1252 byte or '?'. Lone high bytes are already program text and
// stay. With `beforeDecoding` the sequences DecodeEntities has a row for are
// left to it; the others of its lead bytes (a heart, a note, a C1 control)
// are mapped here, since it would read their bytes one by one.
std::string LeftoverUtf8ToAnsi(const std::string& s, bool beforeDecoding = false) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int n = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xC2 && c <= 0xDF ? 1 : 0;
    bool ok = n > 0 && i + size_t(n) < s.size();
    for (int k = 1; ok && k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) ok = false;
    if (!ok || (beforeDecoding && (c == 0xC2 || c == 0xC3 || c == 0xE2) &&
                DecodesUtf8Sequence(std::string_view(s).substr(i, size_t(n) + 1)))) {
      out += char(c);
      ++i;
      continue;
    }
    uint32_t cp = c & (n == 1 ? 0x1F : n == 2 ? 0x0F : 0x07);
    for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (cp == 0x200B || cp == 0xFEFF || cp == 0x200C || cp == 0x200D) {
      // zero-width characters leave nothing
    } else {
      out += AnsiOf(cp);
    }
    i += size_t(n) + 1;
  }
  return out;
}

// A line without the bullets written as text before it ("&bull; 1 cup
// salsa"), in page text as UTF-8 or a reference, or already program text,
// where the bullet is the middle dot (a lone 0xB7 is no UTF-8 of its own).
std::string WithoutTextBullet(std::string_view line) {
  for (bool again = true; again;) {
    again = false;
    for (std::string_view bullet : {"\xE2\x80\xA2", "\xC2\xB7", "&bull;", "&#8226;", "\xB7"})
      if (line.starts_with(bullet)) {
        line = textops::TrimControl(line.substr(bullet.size()));
        again = true;
      }
  }
  return std::string(line);
}

// The end of the tag opened at `lt`: its first '>' outside a quoted
// attribute value, as browsers read it, so a value such as
// class="[&>a]:underline" does not end the tag early. A value whose quote
// never closes falls back to the first '>'.
size_t TagEnd(std::string_view s, size_t lt) {
  for (size_t i = lt + 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '>') return i;
    if (c != '"' && c != '\'') continue;
    size_t before = i - 1;
    while (before > lt && (s[before] == ' ' || s[before] == '\t' || s[before] == '\n' || s[before] == '\r')) --before;
    if (s[before] != '=') continue;
    const size_t close = s.find(c, i + 1);
    if (close == std::string_view::npos) return s.find('>', lt);
    i = close;
  }
  return std::string_view::npos;
}

bool InlineTag(std::string_view tagLower) {
  static const char* const kInline[] = {"a", "b", "i", "em", "strong", "span", "sup", "sub", "u", "small", "abbr"};
  size_t at = tagLower[1] == '/' ? 2 : 1;
  size_t end = at;
  while (end < tagLower.size() && tagLower[end] >= 'a' && tagLower[end] <= 'z') ++end;
  const std::string_view name = tagLower.substr(at, end - at);
  for (const char* n : kInline)
    if (name == n) return true;
  return false;
}

// Whether the tag at `lt` names an element of text markup: after decoding,
// "<i>" in a text is markup the site encoded once too often, while
// "<5 min>" or "a < b" are the text's own.
bool MarkupTag(std::string_view s, size_t lt) {
  static const char* const kNames[] = {"a",  "b",  "i",  "em", "strong", "span", "sup", "sub", "u",  "small", "abbr",
                                       "br", "p",  "div", "li", "ul",    "ol",   "h1",  "h2",  "h3", "h4",    "h5",
                                       "h6", "strike", "s", "del", "ins", "mark", "font", "cite", "q"};
  size_t at = lt + 1;
  if (at < s.size() && s[at] == '/') ++at;
  size_t end = at;
  while (end < s.size() && std::isalnum(static_cast<unsigned char>(s[end]))) ++end;
  if (end >= s.size() || !(s[end] == '>' || s[end] == ' ' || s[end] == '/')) return false;
  const std::string name = textops::LowerAscii(s.substr(at, end - at));
  return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
}

// Tags go: inline ones leave nothing, others a blank. With `markupOnly`
// only the tags of text markup go (a text already decoded).
std::string WithoutTags(std::string_view s, bool markupOnly = false) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '<' && i + 1 < s.size() && (s[i + 1] == '/' || (s[i + 1] >= 'a' && s[i + 1] <= 'z') ||
                                             (s[i + 1] >= 'A' && s[i + 1] <= 'Z') || s[i + 1] == '!') &&
        (!markupOnly || MarkupTag(s, i))) {
      size_t gt = TagEnd(s, i);
      if (gt != std::string_view::npos) {
        if (!InlineTag(textops::LowerAscii(s.substr(i, std::min<size_t>(gt - i + 1, 16))))) out += ' ';
        i = gt + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

}  // namespace

namespace {

// Whether a text holds a character reference DecodeEntities knows: a
// named one of its table ("&atilde;") or a numeric one ("&#39;", "&#x27;").
bool HoldsReference(std::string_view text) {
  for (size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
    const size_t semi = text.find(';', amp + 1);
    if (semi == std::string_view::npos) return false;
    if (semi - amp > 10) continue;
    const std::string_view key = text.substr(amp, semi - amp + 1);
    if (key.size() > 3 && key[1] == '#') {
      const bool hex = key[2] == 'x' || key[2] == 'X';
      const std::string_view digits = key.substr(hex ? 3 : 2, key.size() - (hex ? 4 : 3));
      if (!digits.empty() && digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") ==
                                 std::string_view::npos)
        return true;
    } else if (!LookupEntity(key).empty()) {
      return true;
    }
  }
  return false;
}

// UTF-8 that was once read as Windows-1252 and encoded again ("1Â¼ cups"
// for "1¼ cups", "filÃ©" for "filé"), back as it was. Only a text holding
// "Â" or "Ã" is tried, and it is mended only when every character maps back
// to one byte and those bytes are clean UTF-8: a real "Ângela" or "SÃO"
// leaves a lone lead byte behind, so such a text stays as it is.
void MendDoubleEncodedUtf8(std::string& text) {
  if (text.find("\xC3\x82") == std::string::npos && text.find("\xC3\x83") == std::string::npos) return;
  if (!LooksUtf8(text)) return;
  std::string bytes = Utf8ToCp1252(text);
  if (Cp1252ToUtf8(bytes) != text || !LooksUtf8(bytes)) return;
  // Lead bytes that begin no shortest-form sequence.
  for (const char c : bytes)
    if (const auto b = static_cast<unsigned char>(c); b == 0xC0 || b == 0xC1 || b >= 0xF5) return;
  text = std::move(bytes);
}

// The references DecodeEntities has no row for that stand for a letter or
// sign of their own: the HTML names of the Latin letters with marks that
// Windows-1252 lacks ("&scaron;", "&ccaron;", "&lstrok;"), which Central
// European pages use, and numeric references beyond U+00FF ("&#269;",
// "&#x10D;", "&#8364;"). Each becomes its character in UTF-8, so it is read
// as that character written out would be. References the table has a row
// for are left to it.
void DecodeReferencesWithoutRow(std::string& text) {
  struct Name {
    const char* name;
    uint32_t cp;
  };
  // Sorted by name, as strcmp orders them.
  static const Name kNames[] = {
      {"Abreve", 0x102}, {"Amacr", 0x100}, {"Aogon", 0x104}, {"Cacute", 0x106}, {"Ccaron", 0x10C}, {"Ccirc", 0x108},
      {"Cdot", 0x10A}, {"Dcaron", 0x10E}, {"Dstrok", 0x110}, {"ENG", 0x14A}, {"Ecaron", 0x11A}, {"Edot", 0x116},
      {"Emacr", 0x112}, {"Eogon", 0x118}, {"Gbreve", 0x11E}, {"Gcedil", 0x122}, {"Gcirc", 0x11C}, {"Gdot", 0x120},
      {"Hcirc", 0x124}, {"Hstrok", 0x126}, {"IJlig", 0x132}, {"Idot", 0x130}, {"Imacr", 0x12A}, {"Iogon", 0x12E},
      {"Itilde", 0x128}, {"Jcirc", 0x134}, {"Kcedil", 0x136}, {"Lacute", 0x139}, {"Lcaron", 0x13D},
      {"Lcedil", 0x13B}, {"Lmidot", 0x13F}, {"Lstrok", 0x141}, {"Nacute", 0x143}, {"Ncaron", 0x147},
      {"Ncedil", 0x145}, {"OElig", 0x152}, {"Odblac", 0x150}, {"Omacr", 0x14C}, {"Racute", 0x154}, {"Rcaron", 0x158},
      {"Rcedil", 0x156}, {"Sacute", 0x15A}, {"Scaron", 0x160}, {"Scedil", 0x15E}, {"Scirc", 0x15C},
      {"Tcaron", 0x164}, {"Tcedil", 0x162}, {"Tstrok", 0x166}, {"Ubreve", 0x16C}, {"Udblac", 0x170},
      {"Umacr", 0x16A}, {"Uogon", 0x172}, {"Uring", 0x16E}, {"Utilde", 0x168}, {"Wcirc", 0x174}, {"Ycirc", 0x176},
      {"Yuml", 0x178}, {"Zacute", 0x179}, {"Zcaron", 0x17D}, {"Zdot", 0x17B}, {"abreve", 0x103}, {"amacr", 0x101},
      {"aogon", 0x105}, {"cacute", 0x107}, {"ccaron", 0x10D}, {"ccirc", 0x109}, {"cdot", 0x10B}, {"dcaron", 0x10F},
      {"dstrok", 0x111}, {"ecaron", 0x11B}, {"edot", 0x117}, {"emacr", 0x113}, {"eng", 0x14B}, {"eogon", 0x119},
      {"fnof", 0x192}, {"gbreve", 0x11F}, {"gcirc", 0x11D}, {"gdot", 0x121}, {"hcirc", 0x125}, {"hstrok", 0x127},
      {"ijlig", 0x133}, {"imacr", 0x12B}, {"imath", 0x131}, {"inodot", 0x131}, {"iogon", 0x12F}, {"itilde", 0x129},
      {"jcirc", 0x135}, {"kcedil", 0x137}, {"kgreen", 0x138}, {"lacute", 0x13A}, {"lcaron", 0x13E},
      {"lcedil", 0x13C}, {"lmidot", 0x140}, {"lstrok", 0x142}, {"nacute", 0x144}, {"napos", 0x149},
      {"ncaron", 0x148}, {"ncedil", 0x146}, {"odblac", 0x151}, {"oelig", 0x153}, {"omacr", 0x14D}, {"racute", 0x155},
      {"rcaron", 0x159}, {"rcedil", 0x157}, {"sacute", 0x15B}, {"scaron", 0x161}, {"scedil", 0x15F},
      {"scirc", 0x15D}, {"tcaron", 0x165}, {"tcedil", 0x163}, {"tstrok", 0x167}, {"ubreve", 0x16D},
      {"udblac", 0x171}, {"umacr", 0x16B}, {"uogon", 0x173}, {"uring", 0x16F}, {"utilde", 0x169}, {"wcirc", 0x175},
      {"ycirc", 0x177}, {"zacute", 0x17A}, {"zcaron", 0x17E}, {"zdot", 0x17C}};
  if (text.find('&') == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    if (amp == std::string::npos) break;
    const size_t semi = text.find(';', amp + 1);
    if (semi == std::string::npos) break;
    out.append(text, i, amp - i);
    i = amp + 1;
    if (semi - amp > 9) {
      out += '&';
      continue;
    }
    const std::string key = text.substr(amp + 1, semi - amp - 1);
    if (key.size() > 1 && key[0] == '#') {
      const bool hex = key[1] == 'x' || key[1] == 'X';
      const std::string digits = key.substr(hex ? 2 : 1);
      char* stop = nullptr;
      const unsigned long cp = digits.empty() ? 0 : std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
      if (!digits.empty() && *stop == '\0' && std::isxdigit(static_cast<unsigned char>(digits[0])) &&
          cp >= 0x100 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) &&
          LookupEntity("&" + key + ";").empty()) {
        AppendUtf8(out, uint32_t(cp));
        i = semi + 1;
      } else {
        out += '&';
      }
      continue;
    }
    const Name* at = std::lower_bound(std::begin(kNames), std::end(kNames), key,
                                      [](const Name& n, const std::string& k) { return std::strcmp(n.name, k.c_str()) < 0; });
    if (at == std::end(kNames) || key != at->name) {
      out += '&';
      continue;
    }
    AppendUtf8(out, at->cp);
    i = semi + 1;
  }
  out.append(text, i, std::string::npos);
  text = std::move(out);
}

}  // namespace

std::string PageTextToAnsi(std::string_view utf8) {
  std::string text = WithoutTags(utf8);
  MendDoubleEncodedUtf8(text);
  DecodeReferencesWithoutRow(text);
  // Other characters become program text first: DecodeEntities reads their
  // trailing bytes as Windows-1252 quotes and fractions and would cut them
  // apart.
  text = LeftoverUtf8ToAnsi(text, true);
  DecodeEntities(text);
  // Text encoded twice ("&amp;#39;", "lim&amp;atilde;o") needs a second
  // pass; a text's own "&" ("Salt & pepper") is no reference and stays.
  if (HoldsReference(text)) DecodeEntities(text);
  DecodeReferencesWithoutRow(text);
  text = LeftoverUtf8ToAnsi(text);
  // Markup the page encoded as text ("&lt;i&gt;At Home&lt;/i&gt;").
  if (text.find('<') != std::string::npos) text = WithoutTags(text, true);
  CollapseSpaces(text);
  return text;
}

namespace {

// ---------------------------------------------------------------- JSON-LD

// The deepest nesting of objects and arrays, counted outside strings.
int JsonDepth(std::string_view s) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '{' || c == '[') deepest = std::max(deepest, ++depth);
    else if (c == '}' || c == ']') --depth;
  }
  return deepest;
}

// Three slips common in hand-made blocks, mended so the block still parses:
// raw control characters inside strings (line breaks become escaped line
// breaks, as they part the lines of a text, and the others blanks), a
// quote escaped as "\'", and a comma left after the last member of an
// object or list.
std::string MendHandMadeJson(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool inString = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (inString) {
      // "\'" is no JSON escape; the writer meant the quote.
      if (c == '\\' && i + 1 < s.size() && s[i + 1] == '\'') {
        out += s[++i];
        continue;
      }
      if (c == '\\' && i + 1 < s.size()) {
        out += c;
        out += s[++i];
        continue;
      }
      if (c == '"') inString = false;
      if (c == '\n' || c == '\r') out += "\\n";
      else out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
      continue;
    }
    if (c == '"') inString = true;
    if (c == ',') {
      size_t next = i + 1;
      while (next < s.size() && (s[next] == ' ' || s[next] == '\t' || s[next] == '\n' || s[next] == '\r')) ++next;
      if (next < s.size() && (s[next] == '}' || s[next] == ']')) continue;
    }
    out += c;
  }
  return out;
}

bool TypeIs(const json& obj, std::string_view want) {
  auto it = obj.find("@type");
  if (it == obj.end()) return false;
  auto matches = [&](const json& t) {
    if (!t.is_string()) return false;
    std::string s = textops::LowerAscii(t.get_ref<const std::string&>());
    // "Recipe", "schema:Recipe", "http://schema.org/Recipe"
    size_t cut = s.find_last_of(":/");
    if (cut != std::string::npos) s = s.substr(cut + 1);
    return s == want;
  };
  if (it->is_array()) return std::any_of(it->begin(), it->end(), matches);
  return matches(*it);
}

const json* FindRecipe(const json& j) {
  if (j.is_object()) {
    if (TypeIs(j, "recipe")) return &j;
    for (const auto& [key, value] : j.items()) {
      if (!value.is_object() && !value.is_array()) continue;
      if (const json* r = FindRecipe(value)) return r;
    }
  } else if (j.is_array()) {
    for (const json& v : j)
      if (const json* r = FindRecipe(v)) return r;
  }
  return nullptr;
}

// The text of a value: a string, a number, the first usable element of an
// array, or an object's "text", "name", "@value" or "url".
std::string JsonText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number()) return v.dump();
  if (v.is_array()) {
    for (const json& e : v) {
      std::string t = JsonText(e);
      if (!textops::TrimControl(t).empty()) return t;
    }
    return {};
  }
  if (v.is_object()) {
    // "value": a quantity given with its unit ({"value": "6", "unitText":
    // "servings"}).
    for (const char* k : {"text", "name", "@value", "value", "url", "contentUrl"}) {
      auto it = v.find(k);
      if (it != v.end()) {
        std::string t = JsonText(*it);
        if (!textops::TrimControl(t).empty()) return t;
      }
    }
  }
  return {};
}

// Splits a text into paragraphs at line breaks and block tags.
std::vector<std::string> Paragraphs(std::string_view s) {
  std::string marked;
  marked.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n' || s[i] == '\r') {
      marked += '\n';
      continue;
    }
    if (s[i] == '<') {
      size_t gt = TagEnd(s, i);
      if (gt != std::string_view::npos) {
        const std::string t = textops::LowerAscii(s.substr(i, std::min<size_t>(gt - i + 1, 8)));
        if (t.rfind("<br", 0) == 0 || t.rfind("<p", 0) == 0 || t.rfind("</p", 0) == 0 || t.rfind("<li", 0) == 0 ||
            t.rfind("</li", 0) == 0 || t.rfind("<div", 0) == 0 || t.rfind("</div", 0) == 0) {
          marked += '\n';
          i = gt;
          continue;
        }
      }
    }
    marked += s[i];
  }
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= marked.size()) {
    size_t nl = marked.find('\n', start);
    if (nl == std::string::npos) nl = marked.size();
    std::string p(textops::TrimControl(std::string_view(marked).substr(start, nl - start)));
    if (!p.empty()) out.push_back(std::move(p));
    start = nl + 1;
  }
  return out;
}

// Whether a step's name is a title of its own: short, not the beginning of
// its text (a name that repeats it, or cuts it off with "..."), and not a
// bare number label ("Step 2", "Schritt 2", "2.").
bool StepTitle(const std::string& name, const std::string& text) {
  if (name.empty() || name.size() > 80) return false;
  std::string head = PageTextToAnsi(name);
  while (!head.empty() && (head.back() == '.' || head.back() == ':' || head.back() == ' ' ||
                           static_cast<unsigned char>(head.back()) == 0x85))
    head.pop_back();
  if (head.empty() || PageTextToAnsi(text).rfind(head, 0) == 0) return false;
  const size_t blank = head.rfind(' ');
  const std::string last = blank == std::string::npos ? head : head.substr(blank + 1);
  const bool numbered = last.find_first_not_of("0123456789") == std::string::npos;
  return !(numbered && head.find(' ') == blank);
}

// Whether a paragraph is only a step's number ("1:", "2.", "3)").
bool NumberOnly(std::string_view p) {
  while (!p.empty() && (p.back() == '.' || p.back() == ':' || p.back() == ')' || p.back() == ' ')) p.remove_suffix(1);
  return !p.empty() && p.size() <= 3 && p.find_first_not_of("0123456789") == std::string_view::npos;
}

// The paragraphs of a step text as steps. A number standing as a paragraph
// of its own before its step's text ("1: <p>Mix.</p> 2: <p>Bake.</p>") is
// no step: the order numbers them.
void AddStepParagraphs(std::string_view text, std::vector<PageStep>& steps) {
  std::vector<std::string> paragraphs = Paragraphs(text);
  for (size_t k = 0; k < paragraphs.size(); ++k)
    if (k + 1 == paragraphs.size() || !NumberOnly(paragraphs[k])) steps.push_back({std::move(paragraphs[k]), false});
}

void AddJsonSteps(const json& v, std::vector<PageStep>& steps) {
  if (v.is_string()) {
    AddStepParagraphs(v.get_ref<const std::string&>(), steps);
  } else if (v.is_array()) {
    for (const json& e : v) AddJsonSteps(e, steps);
  } else if (v.is_object()) {
    auto list = v.find("itemListElement");
    const bool section = TypeIs(v, "howtosection") || (list != v.end() && !v.contains("text"));
    if (section) {
      auto name = v.find("name");
      if (name != v.end()) {
        std::string n(textops::TrimControl(JsonText(*name)));
        if (!n.empty()) steps.push_back({n, true});
      }
      if (list != v.end()) AddJsonSteps(*list, steps);
      return;
    }
    auto text = v.find("text");
    auto name = v.find("name");
    std::string t = text != v.end() ? JsonText(*text) : std::string();
    if (textops::TrimControl(t).empty()) {
      if (name != v.end()) t = JsonText(*name);
    } else if (name != v.end()) {
      // A step's own short name ("Build your roux") stands before it as a
      // sub-heading, unless it only repeats the text or numbers the step.
      const std::string n(textops::TrimControl(JsonText(*name)));
      if (StepTitle(n, t)) steps.push_back({n, true});
    }
    AddStepParagraphs(t, steps);
  }
}

std::string HeadingKey(std::string_view text);
bool IngredientsHeading(const std::string& key);
std::string GroupName(std::string_view heading);

void ReadRecipeObject(const json& r, PageRecipe& out) {
  if (auto it = r.find("name"); it != r.end()) out.name = textops::TrimControl(JsonText(*it));
  out.nameFromData = !out.name.empty();
  if (auto it = r.find("recipeYield"); it != r.end()) {
    // The first value with a number in it ('["28", "28-32 cookies"]').
    if (it->is_array()) {
      for (const json& e : *it) {
        std::string t = JsonText(e);
        if (t.find_first_of("0123456789") != std::string::npos) {
          out.yield = t;
          break;
        }
      }
    }
    if (out.yield.empty()) out.yield = JsonText(*it);
  }
  auto ingredients = r.find("recipeIngredient");
  if (ingredients == r.end()) ingredients = r.find("ingredients");
  if (ingredients != r.end()) {
    if (ingredients->is_array()) {
      auto add = [&](const json& e) {
        std::string t(textops::TrimControl(JsonText(e)));
        if (!t.empty()) out.ingredients.push_back(std::move(t));
      };
      // Some sites give a list for each group of ingredients.
      size_t pieces = 0;
      for (const json& e : *ingredients) {
        if (e.is_string() && !e.get_ref<const std::string&>().empty() && e.get_ref<const std::string&>()[0] == ' ')
          ++pieces;
        if (!e.is_array()) add(e);
        else
          for (const json& inner : e) add(inner);
      }
      // Most lines beginning with a blank: lines cut apart at their commas
      // ("250 g Schweinefleisch", " in Stücken").
      out.cutAtCommas = out.ingredients.size() >= 4 && 2 * pieces >= out.ingredients.size();
    } else {
      // One text with a line each; a line that only says "Ingredients" is
      // left out.
      for (std::string& p : Paragraphs(JsonText(*ingredients)))
        if (!(IngredientsHeading(HeadingKey(p)) && GroupName(p).empty())) out.ingredients.push_back(std::move(p));
    }
  }
  if (auto it = r.find("recipeInstructions"); it != r.end()) AddJsonSteps(*it, out.steps);
  // Some plugins fill the instructions with the recipe's description (often
  // cut off mid-word): the same letters and digits.
  if (auto it = r.find("description"); it != r.end() && !out.steps.empty()) {
    auto key = [](std::string_view text) {
      std::string k;
      for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80)
          k += char(std::tolower(static_cast<unsigned char>(c)));
      return k;
    };
    std::string steps;
    for (const PageStep& s : out.steps) steps += s.text;
    const std::string description = key(JsonText(*it));
    out.stepsAreDescription = description.size() >= 20 && key(steps) == description;
  }
  if (auto it = r.find("image"); it != r.end()) out.image = textops::TrimControl(JsonText(*it));
}

}  // namespace

bool ReadJsonLdRecipe(std::string_view text, PageRecipe& out, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (text.size() > kMaxJsonBytes) return fail("JSON-LD block too long");
  if (JsonDepth(text) > kMaxJsonDepth) return fail("JSON-LD nested too deep");
  json j = json::parse(MendHandMadeJson(text), nullptr, false, true);
  if (j.is_discarded()) return fail("JSON-LD is not valid JSON");
  const json* r = FindRecipe(j);
  if (!r) return fail("JSON-LD holds no Recipe");
  PageRecipe got;
  ReadRecipeObject(*r, got);
  got.from = "JSON-LD";
  out = std::move(got);
  return true;
}

namespace {

// ---------------------------------------------------------------- microdata

struct Token {
  bool tag = false;
  std::string_view raw;  // the tag from "<" to ">", or the text
};

// The page as tags and texts; comments, scripts and styles are left out.
// Whether `tag` begins with `lower` (given in lower case), any case.
bool StartsNoCase(std::string_view tag, std::string_view lower) {
  if (tag.size() < lower.size()) return false;
  for (size_t k = 0; k < lower.size(); ++k)
    if (textops::LowerAsciiChar(tag[k]) != lower[k]) return false;
  return true;
}

// Whether `tag` opens a `name` element (given in lower case), without
// building its name.
bool Opens(std::string_view tag, std::string_view name) {
  if (tag.size() < name.size() + 2 || tag[0] != '<' || !StartsNoCase(tag.substr(1), name)) return false;
  const char next = tag[name.size() + 1];
  return next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r';
}

std::vector<Token> Tokenize(std::string_view page) {
  std::vector<Token> out;
  out.reserve(page.size() / 64);
  size_t i = 0;
  while (i < page.size()) {
    size_t lt = page.find('<', i);
    if (lt == std::string_view::npos) break;  // text after the last tag is not needed
    if (lt > i) out.push_back({false, page.substr(i, lt - i)});
    if (page.compare(lt, 4, "<!--") == 0) {
      size_t end = page.find("-->", lt + 4);
      i = end == std::string_view::npos ? page.size() : end + 3;
      continue;
    }
    size_t gt = TagEnd(page, lt);
    if (gt == std::string_view::npos) break;
    std::string_view tag = page.substr(lt, gt - lt + 1);
    out.push_back({true, tag});
    i = gt + 1;
    const char* close = StartsNoCase(tag, "<script") ? "</script" : StartsNoCase(tag, "<style") ? "</style" : nullptr;
    if (close) {
      size_t end = FindNoCase(page, close, i);
      i = end == std::string_view::npos ? page.size() : end;
    }
  }
  return out;
}

std::string TagName(std::string_view tag) {
  size_t a = 1;
  if (a < tag.size() && tag[a] == '/') ++a;
  size_t b = a;
  while (b < tag.size() && tag[b] != ' ' && tag[b] != '>' && tag[b] != '/' && tag[b] != '\t' && tag[b] != '\n' &&
         tag[b] != '\r')
    ++b;
  return textops::LowerAscii(tag.substr(a, b - a));
}

bool Closing(std::string_view tag) { return tag.size() > 1 && tag[1] == '/'; }

bool VoidElement(const std::string& name) {
  static const char* const kVoid[] = {"img", "meta", "link", "br", "hr", "input", "source", "area", "base", "wbr"};
  for (const char* v : kVoid)
    if (name == v) return true;
  return false;
}

// Value of an attribute (name without "="), quoted or not; "" when absent.
std::string Attr(std::string_view tag, std::string_view name) {
  size_t from = 0;
  while (true) {
    size_t at = FindNoCase(tag, name, from);
    if (at == std::string_view::npos) return {};
    from = at + 1;
    // The name must stand on its own: after a blank (or the closing quote
    // of the value before it, as browsers read it), followed by "=".
    if (at == 0 || !(tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n' || tag[at - 1] == '\r' ||
                     ((tag[at - 1] == '"' || tag[at - 1] == '\'') && at >= 2 && tag[at - 2] != '=')))
      continue;
    size_t p = at + name.size();
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size()) return {};
    if (tag[p] == '"' || tag[p] == '\'') {
      size_t q = tag.find(tag[p], p + 1);
      if (q == std::string_view::npos) return {};
      return std::string(tag.substr(p + 1, q - p - 1));
    }
    size_t q = p;
    while (q < tag.size() && tag[q] != ' ' && tag[q] != '>' && tag[q] != '\t' && tag[q] != '\n') ++q;
    return std::string(tag.substr(p, q - p));
  }
}

bool HasWord(const std::string& list, std::string_view word) {
  size_t i = 0;
  while (i < list.size()) {
    size_t e = list.find(' ', i);
    if (e == std::string::npos) e = list.size();
    if (std::string_view(list).substr(i, e - i) == word) return true;
    i = e + 1;
  }
  return false;
}

// The index of the token that ends the element opened at `open` (its
// content lies between the two): its closing tag, for elements whose end
// may be left out (li, p, dt, dd, tr, td) the next sibling or the parent's
// closing tag, or `open` itself for void elements. `limit` when it never
// closes.
size_t ElementEnd(const std::vector<Token>& t, size_t open, size_t limit) {
  const std::string name = TagName(t[open].raw);
  const std::string_view raw = t[open].raw;
  if (VoidElement(name) || (raw.size() >= 2 && raw[raw.size() - 2] == '/')) return open;
  const bool implied = name == "li" || name == "p" || name == "dt" || name == "dd" || name == "tr" || name == "td";
  int depth = 1;
  // Containers opened inside the element: their closing tags do not end it.
  int inner = 0;
  for (size_t j = open + 1; j < limit; ++j) {
    if (!t[j].tag) continue;
    const std::string n = TagName(t[j].raw);
    const bool closing = Closing(t[j].raw);
    if (n == name) {
      if (closing) {
        if (--depth == 0) return j;
      } else if (implied && depth == 1) {
        return j;
      } else {
        ++depth;
      }
    } else if (implied && depth == 1 && (n == "ul" || n == "ol" || n == "table" || n == "dl" || n == "div")) {
      if (!closing) ++inner;
      else if (inner > 0) --inner;
      else return j;
    }
  }
  return limit;
}

bool BlockTag(const std::string& name) {
  static const char* const kBlock[] = {"br", "p", "li", "div", "h1", "h2", "h3", "h4", "h5", "h6", "tr", "dt", "dd", "ol", "ul"};
  for (const char* b : kBlock)
    if (name == b) return true;
  return false;
}

// A control among the text: a button, a form field, or a link that is an
// action on the item ("Add to shopping list") rather than part of its text.
bool Control(std::string_view tag, const std::string& name) {
  if (name == "button" || name == "select" || name == "textarea") return true;
  if (name != "a" && name != "span") return false;
  if (textops::LowerAscii(Attr(tag, "role")) == "button") return true;
  if (name != "a") return false;
  const std::string what = textops::LowerAscii(Attr(tag, "title") + " " + Attr(tag, "aria-label"));
  if (what.find("add to ") != std::string::npos) return true;
  const std::string cls = textops::LowerAscii(Attr(tag, "class"));
  for (const char* w : {"shopping_list", "shopping-list", "add-to-", "add_to_"})
    if (cls.find(w) != std::string::npos) return true;
  return false;
}

// A table cell or a box of the page's layout: its text stands apart from
// the text next to it ("<td>3 EL</td><th>Tomatenpüree</th>" shows as two
// words), though not on a line of its own.
bool CellOrBox(const std::string& name) {
  static const char* const kApart[] = {"td",     "th",    "table",  "tbody",  "thead", "tfoot",      "section",
                                       "article", "header", "footer", "aside", "figure", "figcaption", "dl",
                                       "blockquote", "main", "nav",    "hr"};
  for (const char* a : kApart)
    if (name == a) return true;
  return false;
}

// The texts inside (open, end), with a line break at block tags and a blank
// between cells; controls leave nothing.
std::string ElementText(const std::vector<Token>& t, size_t open, size_t end) {
  std::string out;
  for (size_t j = open + 1; j < end && j < t.size(); ++j) {
    if (t[j].tag) {
      const std::string name = TagName(t[j].raw);
      if (!Closing(t[j].raw) && Control(t[j].raw, name)) {
        j = std::max(j, ElementEnd(t, j, end));
        continue;
      }
      if (BlockTag(name)) out += '\n';
      else if (CellOrBox(name) && !Closing(t[j].raw) && !out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
    } else {
      out.append(t[j].raw.data(), t[j].raw.size());
    }
  }
  return out;
}

std::string ValueOf(const std::vector<Token>& t, size_t open, size_t end) {
  std::string_view tag = t[open].raw;
  for (const char* a : {"content", "src", "href", "data-src"}) {
    std::string v = Attr(tag, a);
    if (!v.empty()) return v;
  }
  std::string text = ElementText(t, open, end);
  for (char& c : text)
    if (c == '\n') c = ' ';
  return std::string(textops::TrimControl(text));
}

}  // namespace

namespace {
std::string PageTitle(const std::vector<Token>& t);
void AddListItems(const std::vector<Token>& t, size_t open, size_t end, std::vector<std::string>& items);
bool ListsUnderHeadings(const std::vector<Token>& t, size_t from, size_t end, PageRecipe& got);
}  // namespace

namespace {

// The text of each child of the element from token `open` to `end`, on one
// line, when every child is a block (a <div>, <p>, ...) and no text stands
// between them; empty children are left out. Empty otherwise.
std::vector<std::string> ChildBlockLines(const std::vector<Token>& t, size_t open, size_t end) {
  std::vector<std::string> lines;
  for (size_t k = open + 1; k < end && k < t.size();) {
    if (!t[k].tag) {
      if (!textops::TrimControl(t[k].raw).empty()) return {};
      ++k;
      continue;
    }
    const std::string name = TagName(t[k].raw);
    if (Closing(t[k].raw) || name == "br" || !BlockTag(name)) return {};
    const size_t childEnd = ElementEnd(t, k, end);
    std::string text = ElementText(t, k, childEnd);
    std::replace(text.begin(), text.end(), '\n', ' ');
    CollapseSpaces(text);
    text = std::string(textops::TrimControl(text));
    if (!text.empty()) lines.push_back(std::move(text));
    // The child's own closing tag, or the next child that closed it.
    k = childEnd < end && Closing(t[childEnd].raw) && TagName(t[childEnd].raw) == name ? childEnd + 1
                                                                                   : std::max(childEnd, k + 1);
  }
  return lines;
}

// Whether a text (program text) begins with a number or a fraction.
bool BeginsWithNumber(const std::string& text) {
  const auto first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  return (first >= '0' && first <= '9') || (first >= 0xBC && first <= 0xBE);
}

// A cell holding only an amount: a number, perhaps with its unit ("1",
// "20 g", "0,25 TL", "1/2").
bool AmountCell(const std::string& cell) {
  const std::string text = PageTextToAnsi(cell);
  if (text.size() > 15 || !BeginsWithNumber(text)) return false;
  const size_t blank = text.find(' ');
  return blank == std::string::npos || text.find(' ', blank + 1) == std::string::npos;
}

// Two cells that make one ingredient line: an amount ("20 g") and its food
// ("Butter"). A second cell that begins with a number of its own is the
// next line ("250g flour" over "1 tsp vanilla").
bool AmountAndFood(const std::vector<std::string>& cells) {
  return cells.size() == 2 && AmountCell(cells[0]) && !BeginsWithNumber(PageTextToAnsi(cells[1]));
}

}  // namespace

bool ReadMicrodataRecipe(std::string_view page, PageRecipe& out) {
  const std::vector<Token> t = Tokenize(page);
  size_t root = t.size();
  for (size_t i = 0; i < t.size(); ++i) {
    if (!t[i].tag || Closing(t[i].raw)) continue;
    if (FindNoCase(t[i].raw, "itemtype") == std::string_view::npos) continue;
    const std::string type = textops::LowerAscii(Attr(t[i].raw, "itemtype"));
    if (type.size() >= 6 && type.compare(type.size() - 6, 6, "recipe") == 0 &&
        type.find("schema.org") != std::string::npos) {
      root = i;
      break;
    }
  }
  // Without a Recipe item, recipe properties that stand on their own (an
  // older page's itemprop="ingredients" lines and itemprop=
  // "recipeInstructions" block) still count, the page being their item; the
  // title is then the page's own.
  const bool orphans = root == t.size();
  if (orphans && FindNoCase(page, "itemprop") == std::string_view::npos) return false;
  const size_t from = orphans ? 0 : root + 1;
  const size_t rootEnd = orphans ? t.size() : ElementEnd(t, root, t.size());
  PageRecipe got;
  got.from = "microdata";
  for (size_t i = from; i < rootEnd && i < t.size(); ++i) {
    if (!t[i].tag || Closing(t[i].raw)) continue;
    const std::string_view tag = t[i].raw;
    const bool scope = !orphans && FindNoCase(tag, "itemscope") != std::string_view::npos;
    const std::string props = FindNoCase(tag, "itemprop") == std::string_view::npos ? std::string()
                                                                                      : textops::LowerAscii(Attr(tag, "itemprop"));
    if (props.empty() && !scope) continue;
    const size_t end = ElementEnd(t, i, rootEnd);
    // Older pages use the first recipe vocabulary's names: "ingredient",
    // "instructions", "yield" and "photo".
    if (HasWord(props, "recipeingredient") || HasWord(props, "ingredients") || HasWord(props, "ingredient")) {
      // One property around a whole list: a line for each of its items.
      const size_t before = got.ingredients.size();
      AddListItems(t, i, end, got.ingredients);
      if (got.ingredients.size() > before) {
        i = std::max(i, end - 1);
        continue;
      }
      // One property around a block for each line: a line each; around
      // an amount cell and a food cell (<dt>40 gr</dt><dd>spek</dd>), one.
      if (std::vector<std::string> lines = ChildBlockLines(t, i, end); lines.size() > 1) {
        if (AmountAndFood(lines))
          got.ingredients.push_back(lines[0] + ' ' + lines[1]);
        else
          for (std::string& l : lines) got.ingredients.push_back(std::move(l));
        i = std::max(i, end - 1);
        continue;
      }
      std::string line = ElementText(t, i, end);
      // One property around lines parted by <br>: a line each.
      const bool breaks = std::any_of(t.begin() + long(i) + 1, t.begin() + long(std::min(end, t.size())),
                                      [](const Token& k) { return k.tag && Opens(k.raw, "br"); });
      if (breaks) {
        std::vector<std::string> lines = Paragraphs(line);
        if (lines.size() > 1) {
          for (std::string& l : lines) got.ingredients.push_back(std::move(l));
          i = std::max(i, end - 1);
          continue;
        }
      }
      for (char& c : line)
        if (c == '\n') c = ' ';
      line = textops::TrimControl(line);
      if (line.empty()) line = textops::TrimControl(Attr(tag, "content"));
      if (!line.empty()) got.ingredients.push_back(std::move(line));
      i = std::max(i, end - 1);  // the end token may open the next item
      continue;
    }
    if (HasWord(props, "recipeinstructions") || HasWord(props, "instructions")) {
      for (std::string& p : Paragraphs(ElementText(t, i, end))) got.steps.push_back({std::move(p), false});
      i = std::max(i, end - 1);
      continue;
    }
    const bool yield = HasWord(props, "recipeyield") || HasWord(props, "yield");
    if (orphans) {
      if (yield && got.yield.empty()) got.yield = ValueOf(t, i, end);
    } else if (HasWord(props, "name") && got.name.empty() && !scope) got.name = ValueOf(t, i, end);
    else if (yield && got.yield.empty()) got.yield = ValueOf(t, i, end);
    else if ((HasWord(props, "image") || HasWord(props, "photo")) && got.image.empty()) {
      got.image = scope ? std::string() : ValueOf(t, i, end);
      if (got.image.empty()) {
        // An ImageObject: its url property, or the first picture in it.
        for (size_t j = i + 1; j < end; ++j) {
          if (!t[j].tag) continue;
          std::string v = Attr(t[j].raw, "src");
          if (v.empty() && textops::LowerAscii(Attr(t[j].raw, "itemprop")) == "url") v = ValueOf(t, j, j);
          if (!v.empty()) {
            got.image = v;
            break;
          }
        }
      }
    }
    // A nested item (the author, a rating) keeps its own properties.
    if (scope) i = std::max(i, end - 1);
  }
  // A recipe item whose ingredients and method are plain lists under its
  // headings, without properties of their own.
  if (!orphans && got.ingredients.empty() && got.steps.empty()) ListsUnderHeadings(t, from, rootEnd, got);
  if (orphans ? !got.Complete() : got.ingredients.empty() && got.steps.empty()) return false;
  got.nameFromData = !orphans && !got.name.empty();
  if (orphans) got.name = PageTitle(t);
  out = std::move(got);
  return true;
}

namespace {

// ---------------------------------------------------------------- headings

// Windows-1252 letters with accents as their plain letters ("Ingrédients"
// reads as "ingredients"); other bytes stay.
std::string FoldAccents(std::string_view s) {
  // From 0xC0 to 0xFF; '\0' keeps the byte.
  static const char kPlain[] = "aaaaaaaceeeeiiii" "dnooooo\0ouuuuyts"
                               "aaaaaaaceeeeiiii" "dnooooo\0ouuuuyty";
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x8C || b == 0x9C) out += "oe";
    else if (b == 0x8A || b == 0x9A) out += 's';
    else if (b == 0x8E || b == 0x9E) out += 'z';
    else if (b == 0xA0) out += ' ';
    else if (b == 0xC6 || b == 0xE6) out += "ae";
    else if (b == 0xDF) out += "ss";
    else if (b >= 0xC0 && kPlain[b - 0xC0] != '\0') out += kPlain[b - 0xC0];
    else out += textops::LowerAsciiChar(c);
  }
  return out;
}

// A heading's text in lower case without accents, character references,
// blanks and a trailing ":" or footnote "*"; "" for a text too long to be a
// heading.
std::string HeadingKey(std::string_view text) {
  const std::string trimmed(textops::TrimControl(text));
  if (trimmed.empty() || trimmed.size() > 120) return {};
  std::string t = FoldAccents(PageTextToAnsi(trimmed));
  while (!t.empty() && (t.back() == ':' || t.back() == ' ' || t.back() == '*')) t.pop_back();
  return t;
}

// The word an ingredients heading begins with, in the languages of the
// pages met (accents folded): English, French, Spanish and Portuguese,
// Italian, Dutch, the Nordic languages, German, Czech and Slovak,
// Hungarian, Finnish, Croatian, Turkish.
const char* const kIngredientWords[] = {"ingredients",  "ingredientes", "ingredienti", "ingredienten",
                                        "ingredienser", "zutaten",      "ingredience", "suroviny",
                                        "hozzavalok",   "ainekset",     "sastojci",    "malzemeler"};

// The length of a leading article and its blank ("les ingredients", "the
// ingredients"), 0 when there is none.
size_t ArticleLength(const std::string& key) {
  for (const char* a : {"the ", "les ", "los ", "las ", "die ", "de ", "het ", "gli ", "os ", "as "})
    if (key.rfind(a, 0) == 0) return std::strlen(a);
  return 0;
}

// The length of the ingredients word `key` begins with (after an article),
// also as the first half of a word for its list ("Zutatenliste",
// "Ingrediëntenlijst"), followed by its end or a blank; 0 when none.
size_t IngredientWord(const std::string& key) {
  const size_t from = ArticleLength(key);
  for (const char* w : kIngredientWords) {
    size_t n = from + std::strlen(w);
    if (key.compare(from, n - from, w) != 0) continue;
    for (const char* list : {"liste", "lijst", "lista"})
      if (key.compare(n, std::strlen(list), list) == 0) n += std::strlen(list);
    if (key.size() == n || key[n] == ' ') return n;
  }
  return 0;
}

bool IngredientsHeading(const std::string& key) {
  static const char* const kWords[] = {"ingredient list", "you will need",   "you'll need",     "what you need",
                                       "what you'll need", "what we send",  "was du brauchst", "das brauchst du",
                                       "was wir liefern"};
  for (const char* w : kWords)
    if (key == w) return true;
  // The word alone, or a group of them: "Ingredients for the Filling".
  return key.size() <= 60 && IngredientWord(key) > 0;
}

// The name of an ingredient group from its heading ("Ingredients for the
// Filling" gives "the Filling"), or "" for a plain "Ingredients" and for a
// heading that names the servings ("Zutaten für 4 Personen").
std::string GroupName(std::string_view heading) {
  if (IngredientWord(HeadingKey(heading)) == 0) return {};
  std::string text(textops::TrimControl(heading));
  while (!text.empty() && text.back() == ':') text.pop_back();
  // The text after the word, without a leading "for" in any of the
  // languages ("für", "pour", "para", ...).
  auto rest = [](const std::string& s) {
    size_t at = 0;
    while (at < s.size() && s[at] != ' ' && s[at] != '\t' && s[at] != '\n') ++at;
    return std::string(textops::TrimControl(std::string_view(s).substr(at)));
  };
  if (ArticleLength(HeadingKey(text)) > 0) text = rest(text);
  text = rest(text);
  const std::string next = HeadingKey(text.substr(0, text.find(' ')));
  for (const char* w : {"for", "pour", "fur", "para", "per", "voor", "til"})
    if (next == w) text = rest(text);
  if (text.find_first_of("0123456789") != std::string::npos) return {};
  return text;
}

// A heading key that labels the servings ("Portionen", "Serves").
bool ServingsLabel(std::string_view key) {
  static const char* const kLabels[] = {"serves",   "servings", "serving",   "yield",   "yields",    "makes",
                                        "portions", "portionen", "personen", "porciones", "porcoes", "porzioni",
                                        "persone",  "personnes", "maengde",  "antal",    "rendimento", "rendement"};
  return std::any_of(std::begin(kLabels), std::end(kLabels), [&](const char* l) { return key == l; });
}

bool StepLabel(const std::string& key) {
  return key.rfind("step ", 0) == 0 && key.size() > 5 && key.find_first_not_of("0123456789", 5) == std::string::npos;
}

// A heading that counts the method's steps: a number, then within two
// words a word for steps ("Koche dieses Rezept in 6 einfachen Schritten",
// "Cook it in 5 easy steps").
bool CountsSteps(const std::string& key) {
  if (key.size() > 80) return false;
  std::vector<std::string_view> words;
  for (size_t at = 0; at < key.size();) {
    const size_t stop = std::min(key.find(' ', at), key.size());
    if (stop > at) words.push_back(std::string_view(key).substr(at, stop - at));
    at = stop + 1;
  }
  for (size_t w = 0; w < words.size(); ++w) {
    if (words[w].find_first_not_of("0123456789") != std::string_view::npos) continue;
    for (size_t n = w + 1; n < words.size() && n <= w + 2; ++n)
      for (const char* steps : {"steps", "schritten", "schritte", "stappen", "etapes", "pasos", "passos", "passaggi"})
        if (words[n] == steps) return true;
  }
  return false;
}

bool DirectionsHeading(const std::string& key) {
  if (key.size() > 80) return false;
  if (key.size() > 40) return CountsSteps(key);
  static const char* const kStarts[] = {
      "directions",   "instructions",    "method",      "preparation",  "steps",       "zubereitung",
      "anleitung",    "preparacion",     "preparazione", "procedimento", "procedimiento", "modo de preparo",
      "modo de preparacao", "bereiding", "werkwijze",   "instructies",  "etapes",      "elaboracion",
      "instrucciones", "gor sa har",     "tillagning",  "fremgangsmade", "fremgangsmate", "valmistus",
      "postup",       "elkeszites",      "priprema",    "hazirlanisi",  "mode operatoire", "realisation",
      "deroulement",  "descriptif de la recette", "cooking instructions"};
  for (const char* w : kStarts)
    if (key.rfind(w, 0) == 0) return true;
  return key.find("how to make") != std::string::npos || CountsSteps(key);
}

bool HeadingTag(const std::string& name) {
  return name == "h1" || name == "h2" || name == "h3" || name == "h4" || name == "h5" || name == "h6";
}

// Each <li>'s text on one line, of the list from token `open` to `end`. A
// list without any <li> whose items are other elements (a <label> with a
// checkbox per line, a <div> per line), as browsers still show it: each
// child element's text.
void AddListItems(const std::vector<Token>& t, size_t open, size_t end, std::vector<std::string>& items) {
  auto add = [&](size_t k, size_t itemEnd) {
    std::string line = ElementText(t, k, itemEnd);
    for (char& c : line)
      if (c == '\n') c = ' ';
    line = std::string(textops::TrimControl(line));
    if (!line.empty()) items.push_back(std::move(line));
  };
  bool anyItem = false;
  for (size_t k = open + 1; k < end; ++k) {
    if (!t[k].tag || Closing(t[k].raw) || TagName(t[k].raw) != "li") continue;
    anyItem = true;
    const size_t itemEnd = ElementEnd(t, k, end);
    add(k, itemEnd);
    k = std::max(k, itemEnd - 1);
  }
  if (anyItem || !(Opens(t[open].raw, "ul") || Opens(t[open].raw, "ol"))) return;
  for (size_t k = open + 1; k < end; ++k) {
    if (!t[k].tag || Closing(t[k].raw)) continue;
    const size_t itemEnd = ElementEnd(t, k, end);
    if (itemEnd == k) continue;  // an <img>, <input> or <br> between the items
    add(k, itemEnd);
    // Past its closing tag, or up to the next child that ended it.
    k = itemEnd < end && Closing(t[itemEnd].raw) ? itemEnd : itemEnd - 1;
  }
}

// An element the reader does not see as text: one hidden by its style
// ("display: none"), such as a second copy of the ingredients in other
// units; a bar of tabs ("US", "Metric") over such copies; and a tab's pane
// that is not the one shown (its class "tab-pane" without "active", or
// marked aria-hidden).
bool Hidden(std::string_view tag) {
  std::string style = textops::LowerAscii(Attr(tag, "style"));
  style.erase(std::remove(style.begin(), style.end(), ' '), style.end());
  if (style.find("display:none") != std::string::npos) return true;
  if (FindNoCase(tag, "tab") == std::string_view::npos) return false;
  const std::string role = textops::LowerAscii(Attr(tag, "role"));
  if (role == "tablist") return true;
  const std::string cls = textops::LowerAscii(Attr(tag, "class"));
  if (HasWord(cls, "tab-pane") && !HasWord(cls, "active")) return true;
  return role == "tabpanel" && textops::LowerAscii(Attr(tag, "aria-hidden")) == "true";
}

// The items of the first list that opens after token `from` and before the
// next heading: each <li>'s text on one line. `next` gets the token after
// the list.
std::vector<std::string> ListAfter(const std::vector<Token>& t, size_t from, size_t& next) {
  std::vector<std::string> items;
  next = from;
  for (size_t j = from; j < t.size() && j < from + 400; ++j) {
    if (!t[j].tag) continue;
    const std::string name = TagName(t[j].raw);
    if (HeadingTag(name) && !Closing(t[j].raw) && j > from + 1) break;
    if (Closing(t[j].raw)) continue;
    if (Hidden(t[j].raw)) {
      j = std::max(j, ElementEnd(t, j, t.size()));
      continue;
    }
    if (name != "ul" && name != "ol") continue;
    const size_t end = ElementEnd(t, j, t.size());
    AddListItems(t, j, end, items);
    next = end;
    break;
  }
  return items;
}


// The rank of a heading tag's name (2 for "h2"), 0 for other tags.
int HeadingRank(const std::string& name) { return HeadingTag(name) ? name[1] - '0' : 0; }

// One list of a section with the name of its group ("" for none).
struct ListGroup {
  std::string name;
  std::vector<std::string> items;
  bool nameFromText = false;  // the name was a line of text, not a heading
};

// Whether a line of text between lists can name the next one ("Tortillas",
// "Aioli Ingredients:"): short, no number, no sentence, and not a heading
// that starts the method or a note.
bool TextGroupName(const std::string& text) {
  if (text.size() > 40 || text.find_first_of("0123456789") != std::string::npos) return false;
  if (text.back() == '.' || text.back() == '!' || text.back() == '?') return false;
  const std::string key = HeadingKey(text);
  if (key.empty() || DirectionsHeading(key) || IngredientsHeading(key)) return false;
  for (const char* w : {"note", "tip", "comment", "nutrition", "related", "review", "share", "you may", "more"})
    if (key.rfind(w, 0) == 0) return false;
  return true;
}

// The lists after a section heading of rank `rank` (0 when it is not an
// h1..h6), each one after its group's name: a heading that starts with
// "for" or ends with ":" ("For the base", "Frosting:"), one of a lower rank
// than the section heading ("Tofu tenders" in an h3 under an h2), or a short
// line of text ("Tortillas", "Rice Method:"). Hidden elements are skipped.
// Stops at any other heading or at other text between the lists.
std::vector<ListGroup> ListGroupsAfter(const std::vector<Token>& t, size_t from, size_t& next, int rank) {
  std::vector<ListGroup> groups;
  std::string group;
  bool fromText = false;
  next = from;
  size_t last = from;
  for (size_t j = from; j < t.size() && j < last + 400; ++j) {
    if (!t[j].tag) {
      const std::string text(textops::TrimControl(t[j].raw));
      if (text.empty() || text == ":") continue;
      // A short line of text may name the next list; other text ends the
      // lists (text before the first list is passed over).
      if ((group.empty() || fromText) && TextGroupName(text)) {
        if (!group.empty() && !groups.empty()) break;
        group = text;
        fromText = true;
        while (!group.empty() && group.back() == ':') group.pop_back();
        continue;
      }
      if (!groups.empty() && group.empty()) break;
      if (groups.empty()) {
        group.clear();
        fromText = false;
      }
      continue;
    }
    if (Closing(t[j].raw)) continue;
    const std::string name = TagName(t[j].raw);
    if (Hidden(t[j].raw)) {
      j = std::max(j, ElementEnd(t, j, t.size()));
      continue;
    }
    if (HeadingTag(name)) {
      const size_t end = ElementEnd(t, j, t.size());
      const std::string heading(textops::TrimControl(ElementText(t, j, end)));
      const std::string key = HeadingKey(heading);
      const bool named = key.rfind("for ", 0) == 0 || heading.back() == ':';
      if (heading.empty() || (!group.empty() && !fromText) || IngredientsHeading(key) || DirectionsHeading(key) ||
          !(named || (rank > 0 && HeadingRank(name) > rank)))
        break;
      group = heading;
      fromText = false;
      while (!group.empty() && group.back() == ':') group.pop_back();
      j = end;
      continue;
    }
    if (name != "ul" && name != "ol") continue;
    const size_t end = ElementEnd(t, j, t.size());
    std::vector<std::string> list;
    AddListItems(t, j, end, list);
    if (!list.empty()) {
      groups.push_back({group, std::move(list), fromText && !group.empty()});
      next = end;
      last = end;
    }
    group.clear();
    fromText = false;
    j = end;
  }
  // Names taken from lines of text count only when two lists or more have
  // them; otherwise the lists end before the first list such a line named.
  const size_t named = size_t(std::count_if(groups.begin(), groups.end(), [](const ListGroup& g) { return g.nameFromText; }));
  if (named < 2) {
    for (size_t g = 0; g < groups.size(); ++g) {
      if (!groups[g].nameFromText) continue;
      if (g == 0) {
        groups[g].name.clear();
        groups[g].nameFromText = false;
        continue;
      }
      groups.resize(g);
      break;
    }
  }
  return groups;
}

// The lists after an ingredients heading, each after its group's name, as
// lines: a group's name as a line ending in ":". A single list without a
// group name is read as ListAfter reads it.
std::vector<std::string> GroupedListsAfter(const std::vector<Token>& t, size_t from, size_t& next, int rank) {
  const std::vector<ListGroup> groups = ListGroupsAfter(t, from, next, rank);
  if (std::none_of(groups.begin(), groups.end(), [](const ListGroup& g) { return !g.name.empty(); }))
    return ListAfter(t, from, next);
  std::vector<std::string> items;
  for (const ListGroup& g : groups) {
    if (!g.name.empty()) items.push_back(g.name + ":");
    for (const std::string& item : g.items) items.push_back(item);
  }
  return items;
}

// Lines read from a grid of cells with a header row ("Ingredient", "KG")
// and each amount in a cell after its food ("Boiling water", "0.160"): one
// line per food with its amount and the header's unit first ("0.160 KG
// Boiling water"). The header row leaves no lines, a label line before it
// ("Group 1") names the group, and a total at the end ("Total Weight:
// 1.160") is left out. Lines without such a header are returned as they are.
std::vector<std::string> WithoutGridHeader(std::vector<std::string> lines) {
  auto bareAmount = [](const std::string& l) {
    return l.find_first_of("0123456789") != std::string::npos && l.find_first_not_of("0123456789.,/ ") == std::string::npos;
  };
  size_t header = 0;
  std::string unit;
  for (; header + 1 < lines.size() && header < 3; ++header) {
    const std::string key = HeadingKey(lines[header]);
    if (key != "ingredient" && !(IngredientsHeading(key) && GroupName(lines[header]).empty())) continue;
    const std::string column(textops::TrimControl(PageTextToAnsi(lines[header + 1])));
    const std::string columnKey = HeadingKey(column);
    if (columnKey == "amount" || columnKey == "quantity" || columnKey == "qty") break;
    if (column.size() <= 12 && column.find(' ') == std::string::npos &&
        !RecognizeUnit(UnitStyle::Full, 100, column, column).empty()) {
      unit = column;
      break;
    }
  }
  if (header + 1 >= lines.size() || header >= 3) return lines;
  std::vector<std::string> out;
  size_t merged = 0;
  for (size_t i = 0; i < header; ++i) {
    std::string label = lines[i];
    if (label.back() != ':') label += ':';
    out.push_back(std::move(label));
  }
  bool previousIsFood = false;
  for (size_t i = header + 2; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (bareAmount(l) && previousIsFood) {
      out.back() = l + (unit.empty() ? "" : " " + unit) + " " + out.back();
      previousIsFood = false;
      ++merged;
      continue;
    }
    if (i + 1 == lines.size() && HeadingKey(l).rfind("total", 0) == 0 && l.find_first_of("0123456789") != std::string::npos)
      break;
    out.push_back(l);
    previousIsFood = !bareAmount(l) && !(l[0] >= '0' && l[0] <= '9');
  }
  if (merged == 0) return lines;
  return out;
}

// An advertisement's box ("Advertisement" or "Pubblicità" over a banner).
bool AdBox(std::string_view tag) {
  if (FindNoCase(tag, "class") == std::string_view::npos) return false;
  const std::string cls = textops::LowerAscii(Attr(tag, "class"));
  for (const char* w : {"ad", "ads", "adv", "advert", "advertisement", "ad-container", "ad-slot"})
    if (HasWord(cls, w)) return true;
  return false;
}

// A box asking the reader to sign up for the site's newsletter ("Sign up
// to our newsletter", "Subscribe"), by its class or id.
bool SignUpBox(std::string_view tag) {
  if (FindNoCase(tag, "news") == std::string_view::npos && FindNoCase(tag, "sign") == std::string_view::npos &&
      FindNoCase(tag, "subscri") == std::string_view::npos)
    return false;
  const std::string what = textops::LowerAscii(Attr(tag, "class") + " " + Attr(tag, "id"));
  for (const char* w : {"newsletter", "signup", "sign-up", "subscribe", "subscription"})
    if (what.find(w) != std::string::npos) return true;
  return false;
}

// The ingredient lines that follow a heading without a list of their own:
// each paragraph, table row, list item or <br> line up to the directions
// or the next heading, where a heading that starts with "for", ends with
// ":" or ranks below the section's heading (an h4 under an h3 "Ingredients";
// `rank` 0 when that is no h1..h6) names a group. Text bullets and footnote
// lines ("* See the tips") at the end are left out. Empty unless they look like ingredient lines: two
// or more, none of them long. `next` gets the token before the stop.
std::vector<std::string> LinesAfter(const std::vector<Token>& t, size_t from, size_t& next, int rank) {
  std::string text;
  size_t j = from;
  for (; j < t.size() && j < from + 600; ++j) {
    if (!t[j].tag) {
      if (DirectionsHeading(HeadingKey(t[j].raw))) break;
      // Line breaks in the page's source are blanks; tags make the lines.
      const size_t at = text.size();
      text.append(t[j].raw.data(), t[j].raw.size());
      std::replace_if(text.begin() + long(at), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
      continue;
    }
    const std::string name = TagName(t[j].raw);
    // A sign-up or ad box among the lines, or a hidden copy of them, is no
    // ingredient.
    if (!Closing(t[j].raw) && (SignUpBox(t[j].raw) || AdBox(t[j].raw) || Hidden(t[j].raw))) {
      j = std::max(j, ElementEnd(t, j, t.size()));
      text += '\n';
      continue;
    }
    if (HeadingTag(name) && !Closing(t[j].raw)) {
      const size_t end = ElementEnd(t, j, t.size());
      const std::string heading(textops::TrimControl(ElementText(t, j, end)));
      const std::string key = HeadingKey(heading);
      if (heading.empty() || IngredientsHeading(key) || DirectionsHeading(key) ||
          !(key.rfind("for ", 0) == 0 || heading.back() == ':' || (rank > 0 && HeadingRank(name) > rank)))
        break;
      // The label beside the servings box ("Portionen") names no group.
      if (!ServingsLabel(key)) text += '\n' + heading + (heading.back() == ':' ? "\n" : ":\n");
      j = end;
      continue;
    }
    // A row of two cells, the amount ("20 g") and the food ("Butter"), is
    // one line.
    if (!Closing(t[j].raw) && (name == "div" || name == "li" || name == "p")) {
      // A short element only: two cells and their texts.
      const size_t limit = std::min(t.size(), j + 13);
      const size_t rowEnd = ElementEnd(t, j, limit);
      const std::vector<std::string> cells = rowEnd < limit ? ChildBlockLines(t, j, rowEnd) : std::vector<std::string>();
      if (AmountAndFood(cells)) {
        text += '\n' + cells[0] + ' ' + cells[1] + '\n';
        j = rowEnd;
        continue;
      }
    }
    // An amount whose unit the page's script writes from an attribute
    // (<b data-unit="g">195</b>): the unit after the number.
    if (!Closing(t[j].raw) && j + 1 < t.size() && !t[j + 1].tag &&
        FindNoCase(t[j].raw, "unit=") != std::string_view::npos) {
      std::string unit = Attr(t[j].raw, "data-unit");
      if (unit.empty()) unit = Attr(t[j].raw, "data-primary-unit");
      const std::string_view amount = textops::TrimControl(t[j + 1].raw);
      if (!unit.empty() && !amount.empty() && amount.find_first_not_of("0123456789./, ") == std::string_view::npos) {
        text += ' ' + std::string(amount) + ' ' + unit + ' ';
        ++j;
        continue;
      }
    }
    // A table row is one line: its amount and food cells side by side.
    if (BlockTag(name)) text += '\n';
    else if (name == "td" || name == "th") text += ' ';
  }
  next = j > from ? j - 1 : from;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line(textops::TrimControl(std::string_view(text).substr(start, nl - start)));
    CollapseSpaces(line);
    if (line.size() > 150 || lines.size() >= 80) return {};
    line = WithoutTextBullet(line);
    // Only marks ("-", "+" of a servings box) make no line.
    if (std::any_of(line.begin(), line.end(), [](char c) {
          return textops::IsAsciiLetter(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') ||
                 static_cast<unsigned char>(c) >= 0x80;
        }))
      lines.push_back(std::move(line));
    start = nl + 1;
  }
  // Footnotes to the lines' marks ("* See the tips") after them.
  while (lines.size() > 1 && lines.back()[0] == '*' && lines.front()[0] != '*') lines.pop_back();
  if (lines.size() < 2) return {};
  return WithoutGridHeader(std::move(lines));
}

// Calls `take` with the text (its first line) of each h1 and <title> of the
// page, with the element's name, while it returns true. Headings inside a
// <nav> (a menu showing other recipes, a category bar) are not the page's
// own, nor is an h1 that holds the site's name in the page's header (class
// "site-title"); they are left out.
template <typename Take>
void ForEachPageHeading(const std::vector<Token>& t, Take take) {
  int navs = 0;
  for (size_t j = 0; j < t.size(); ++j) {
    if (!t[j].tag) continue;
    if (Closing(t[j].raw)) {
      if (navs > 0 && TagName(t[j].raw) == "nav") --navs;
      continue;
    }
    const std::string name = TagName(t[j].raw);
    if (name == "nav") ++navs;
    if (name == "h1" && FindNoCase(t[j].raw, "class") != std::string_view::npos) {
      const std::string cls = textops::LowerAscii(Attr(t[j].raw, "class"));
      if (HasWord(cls, "site-title") || HasWord(cls, "site-name") || HasWord(cls, "logo")) continue;
    }
    if ((name == "h1" && navs == 0) || name == "title") {
      const size_t end = ElementEnd(t, j, t.size());
      std::string text(textops::TrimControl(ElementText(t, j, end)));
      // Only the heading's first line: a byline may follow in the element.
      text = std::string(textops::TrimControl(text.substr(0, text.find('\n'))));
      if (!take(name, std::move(text))) return;
    }
  }
}

// A page's title: its first h1, else its <title> up to a " | ".
std::string PageTitle(const std::vector<Token>& t) {
  std::string title;
  ForEachPageHeading(t, [&](const std::string& name, std::string text) {
    if (name == "title") {
      if (!title.empty()) return true;
      text = std::string(textops::TrimControl(text.substr(0, text.find(" | "))));
    }
    // A wiki's namespace before the page's name ("Cookbook:Pumpkin Pie"):
    // one capitalised word and a colon with no blank after it.
    const size_t colon = text.find(':');
    if (colon != std::string::npos && colon >= 2 && colon + 1 < text.size() &&
        textops::IsAsciiLetter(static_cast<unsigned char>(text[colon + 1])) && text[0] >= 'A' && text[0] <= 'Z' &&
        std::all_of(text.begin(), text.begin() + std::ptrdiff_t(colon),
                    [](char c) { return textops::IsAsciiLetter(static_cast<unsigned char>(c)); }))
      text.erase(0, colon + 1);
    if (!text.empty()) title = std::move(text);
    return !(name == "h1" && !title.empty());
  });
  return title;
}


// Whether list items read as method steps: most are sentences, and they
// are not short.
bool StepShaped(const std::vector<std::string>& items) {
  size_t sentences = 0, letters = 0;
  for (const std::string& item : items) {
    letters += item.size();
    if (item.back() == '.' || item.back() == '!' || item.find(". ") != std::string::npos) ++sentences;
  }
  return !items.empty() && 2 * sentences >= items.size() && letters >= 25 * items.size();
}

// The lines of the lists between `from` and `end`, a short line of text
// between two lists naming the group that follows ("do podania:"); text
// before the first list (a servings line) is passed over, other text ends
// them.
std::vector<std::string> SectionLists(const std::vector<Token>& t, size_t from, size_t end) {
  std::vector<std::string> lines;
  std::string group;
  for (size_t j = from; j < end; ++j) {
    if (!t[j].tag) {
      const std::string text(textops::TrimControl(t[j].raw));
      if (text.empty() || lines.empty()) continue;
      if (!group.empty() || !TextGroupName(text)) break;
      group = text;
      while (!group.empty() && group.back() == ':') group.pop_back();
      continue;
    }
    if (!(Opens(t[j].raw, "ul") || Opens(t[j].raw, "ol"))) continue;
    const size_t listEnd = ElementEnd(t, j, end);
    if (Hidden(t[j].raw)) {
      j = listEnd;
      continue;
    }
    std::vector<std::string> items;
    AddListItems(t, j, listEnd, items);
    if (!items.empty() && !group.empty()) lines.push_back(group + ":");
    group.clear();
    for (std::string& item : items) lines.push_back(std::move(item));
    j = listEnd;
  }
  return lines;
}

// Ingredients and method as lists under two headings of the same rank, one
// right after the other, between `from` and `end`: the first heading's
// lists read as ingredient lines (two or more, short, mostly no sentences),
// the second's as steps. Needs no heading words, so it reads pages in any
// language; only called inside an element the page declares a recipe.
bool ListsUnderHeadings(const std::vector<Token>& t, size_t from, size_t end, PageRecipe& got) {
  std::vector<size_t> headings;
  for (size_t j = from; j < end; ++j)
    if (t[j].tag && !Closing(t[j].raw) && HeadingTag(TagName(t[j].raw))) headings.push_back(j);
  for (size_t k = 0; k + 1 < headings.size(); ++k) {
    const size_t a = headings[k], b = headings[k + 1];
    if (TagName(t[a].raw) != TagName(t[b].raw)) continue;
    const size_t aEnd = ElementEnd(t, a, end), bEnd = ElementEnd(t, b, end);
    if (aEnd >= b) continue;
    std::vector<std::string> ingredients = SectionLists(t, aEnd + 1, b);
    size_t sentences = 0;
    for (const std::string& line : ingredients) {
      if (line.size() > 120) sentences = ingredients.size();
      else if (line.back() == '.' || line.find(". ") != std::string::npos) ++sentences;
    }
    if (ingredients.size() < 2 || 2 * sentences >= ingredients.size()) continue;
    const size_t stop = k + 2 < headings.size() ? headings[k + 2] : end;
    std::vector<std::string> steps = SectionLists(t, bEnd + 1, stop);
    if (!StepShaped(steps)) continue;
    got.ingredients = std::move(ingredients);
    for (std::string& step : steps) got.steps.push_back({std::move(step), false});
    return true;
  }
  return false;
}

}  // namespace

namespace {

// A paragraph of a method: one or more whole sentences.
bool SentenceText(const std::string& text) {
  std::string line = PageTextToAnsi(text);
  if (line.size() < 20 || line.find(' ') == std::string::npos) return false;
  if (line.back() == ')') line.pop_back();
  return line.back() == '.' || line.back() == '!';
}

// Whether a heading's key names the making of the dish or its recipe, by
// one of its words, in the languages of the pages met.
bool MakingHeading(const std::string& key) {
  static const char* const kWords[] = {"recipe", "recept", "rezept", "recette", "ricetta", "receta", "receita",
                                       "przepis", "maken", "machen", "faire", "preparar",
                                       "preparer"};
  size_t start = 0;
  while (start < key.size()) {
    size_t stop = key.find_first_of(" :-", start);
    if (stop == std::string::npos) stop = key.size();
    const std::string_view word = std::string_view(key).substr(start, stop - start);
    for (const char* w : kWords)
      if (word == w) return true;
    start = stop + 1;
  }
  return false;
}

// The method of a page whose directions heading has a name of its own
// ("Get started"): the list under the first heading after the ingredients,
// or the paragraphs under it when it names the recipe or repeats the dish's
// name (its key `dishKey`), when its items read as sentences. Empty
// otherwise.
std::vector<std::string> StepsUnderNextHeading(const std::vector<Token>& t, size_t from, const std::string& dishKey) {
  for (size_t j = from; j < t.size() && j < from + 300; ++j) {
    if (!t[j].tag || Closing(t[j].raw) || !HeadingTag(TagName(t[j].raw))) continue;
    const size_t end = ElementEnd(t, j, t.size());
    const std::string key = HeadingKey(ElementText(t, j, end));
    for (const char* w : {"note", "tip", "comment", "nutrition", "related", "review", "share", "you may", "more"})
      if (key.rfind(w, 0) == 0) return {};
    size_t next = end;
    std::vector<std::string> items = ListAfter(t, end, next);
    // A heading that names the making or the recipe ("Recept: zelf
    // arretjescake maken", "How we make it") may stand over paragraphs,
    // before a list of something else (links to other dishes).
    if (!StepShaped(items) && (MakingHeading(key) || (!dishKey.empty() && key == dishKey))) {
      items.clear();
      for (size_t k = end + 1; k < t.size() && k < end + 2000 && items.size() < 60; ++k) {
        if (!t[k].tag || Closing(t[k].raw)) continue;
        const std::string name = TagName(t[k].raw);
        if (HeadingTag(name) || name == "ul" || name == "ol" || name == "table") break;
        if (name != "p") continue;
        const size_t pEnd = ElementEnd(t, k, t.size());
        std::string text = ElementText(t, k, pEnd);
        std::replace(text.begin(), text.end(), '\n', ' ');
        text = std::string(textops::TrimControl(text));
        if (!text.empty() && !SentenceText(text)) break;
        if (!text.empty()) items.push_back(std::move(text));
        k = std::max(k, pEnd);
      }
    }
    if (!StepShaped(items)) return {};
    return items;
  }
  return {};
}

// Whether the element from token `open` to `end` holds only text and inline
// markup: no block of its own (a paragraph, list, table, heading or box).
bool TextBlock(const std::vector<Token>& t, size_t open, size_t end) {
  for (size_t k = open + 1; k < end; ++k) {
    if (!t[k].tag) continue;
    const std::string name = TagName(t[k].raw);
    if (name == "div" || name == "p" || name == "ul" || name == "ol" || name == "table" || name == "section" ||
        name == "article" || name == "form" || HeadingTag(name))
      return false;
  }
  return true;
}

// The method of a directions label whose sub-headings come before any text
// ("Preparation", then "How to make the cake", then "The cream" over its
// step blocks): the paragraphs and items of the label's section, the
// nearest element around it that holds a sentence after it, with its
// headings as sub-headings. A heading with nothing under it before the
// next is left out; ad boxes, hidden elements and controls leave nothing.
// The page's body, main part or article is no section, so comments and
// other posts further down are never read. Empty when nothing is found.
std::vector<PageStep> StepsInSection(const std::vector<Token>& t, size_t label) {
  auto holdsSentence = [&](size_t from, size_t end) {
    for (size_t k = from; k < end; ++k)
      if (t[k].tag && Opens(t[k].raw, "p") && SentenceText(ElementText(t, k, ElementEnd(t, k, end)))) return true;
    return false;
  };
  size_t end = 0;
  for (size_t j = label, tried = 0; j-- > 0 && label - j < 400 && tried < 8;) {
    if (!t[j].tag || Closing(t[j].raw)) continue;
    const size_t e = ElementEnd(t, j, t.size());
    if (e <= label) continue;
    const std::string name = TagName(t[j].raw);
    if (name == "body" || name == "html" || name == "main" || name == "article" || name == "form") return {};
    ++tried;
    if (holdsSentence(label + 1, e)) {
      end = e;
      break;
    }
  }
  std::vector<PageStep> steps;
  std::string pending;
  for (size_t k = label + 1; k < end && steps.size() < 200; ++k) {
    if (!t[k].tag || Closing(t[k].raw)) continue;
    const std::string name = TagName(t[k].raw);
    const size_t e = ElementEnd(t, k, end);
    if (Hidden(t[k].raw) || AdBox(t[k].raw) || Control(t[k].raw, name)) {
      k = std::max(k, e);
      continue;
    }
    if (HeadingTag(name)) {
      pending = std::string(textops::TrimControl(ElementText(t, k, e)));
      std::replace(pending.begin(), pending.end(), '\n', ' ');
      const std::string key = HeadingKey(pending);
      for (const char* w : {"note", "tip", "comment", "nutrition", "related", "review", "share", "you may", "more"})
        if (key.rfind(w, 0) == 0) return steps;
    } else if (name == "p" || name == "li") {
      for (std::string& p : Paragraphs(ElementText(t, k, e))) {
        if (!pending.empty()) steps.push_back({std::exchange(pending, {}), true});
        steps.push_back({std::move(p), false});
      }
    } else {
      continue;
    }
    k = std::max(k, e);
  }
  if (std::none_of(steps.begin(), steps.end(), [](const PageStep& s) { return !s.heading; })) return {};
  return steps;
}

}  // namespace

// A heading's key for the sections of a recipe: a heading that names the
// dish before a dash ("Wikinger-Auflauf – Die Zutaten") is read by what
// follows the dash, and a method heading may begin with its article ("Die
// Zubereitung").
std::string SectionKey(std::string_view text) {
  const std::string key = HeadingKey(text);
  const size_t dash = key.rfind(" - ");
  for (const std::string& part : {key, dash == std::string::npos ? std::string() : key.substr(dash + 3)}) {
    if (IngredientsHeading(part) || DirectionsHeading(part)) return part;
    const std::string bare = part.substr(ArticleLength(part));
    if (!bare.empty() && DirectionsHeading(bare)) return bare;
  }
  return key;
}

namespace {

// A heading over the tools a recipe needs ("Equipment", "Womit du kochst"),
// not its ingredients.
bool EquipmentHeading(const std::string& key) {
  for (const char* w : {"equipment", "tools", "kitchen tools", "utensils", "utensilien", "womit du kochst",
                        "materiel", "utensilios", "attrezzatura", "keukengerei", "redskaber"})
    if (key.rfind(w, 0) == 0 && (key.size() == std::strlen(w) || key[std::strlen(w)] == ' ')) return true;
  return false;
}

// Groups of ingredients each under a heading of the same rank as the
// ingredients heading ("Ingredients", "Crosses", "Glaze" all h2), after the
// lines read up to `from`: each heading short and followed by a list of
// short lines, and the directions heading right after the last list. Empty
// unless the directions heading ends them; `next` gets the last list's end.
std::vector<ListGroup> SameRankGroupsAfter(const std::vector<Token>& t, size_t from, size_t& next, int rank) {
  std::vector<ListGroup> groups;
  for (size_t j = from; j < t.size() && j < from + 400; ++j) {
    if (!t[j].tag) {
      if (!textops::TrimControl(t[j].raw).empty()) return {};
      continue;
    }
    if (Closing(t[j].raw)) continue;
    const std::string name = TagName(t[j].raw);
    if (name == "ul" || name == "ol" || name == "table") return {};
    if (!HeadingTag(name)) continue;
    const size_t end = ElementEnd(t, j, t.size());
    std::string heading(textops::TrimControl(ElementText(t, j, end)));
    const std::string key = SectionKey(heading);
    if (DirectionsHeading(key)) return groups;
    const bool equipment = EquipmentHeading(key);
    if (HeadingRank(name) != rank || heading.size() > 40 || IngredientsHeading(key) || !TextGroupName(heading))
      return {};
    // Its list next, with no text between.
    size_t list = end + 1;
    while (list < t.size() && list < end + 40 &&
           (t[list].tag ? !(Opens(t[list].raw, "ul") || Opens(t[list].raw, "ol")) : textops::TrimControl(t[list].raw).empty()))
      ++list;
    if (list >= t.size() || !t[list].tag || !(Opens(t[list].raw, "ul") || Opens(t[list].raw, "ol"))) return {};
    const size_t listEnd = ElementEnd(t, list, t.size());
    std::vector<std::string> items;
    AddListItems(t, list, listEnd, items);
    if (items.empty() || std::any_of(items.begin(), items.end(), [](const std::string& i) { return i.size() > 120; }))
      return {};
    while (!heading.empty() && heading.back() == ':') heading.pop_back();
    if (!equipment) groups.push_back({heading, std::move(items), false});
    next = j = listEnd;
  }
  return {};
}

// The words of a text of three letters or more, folded.
std::vector<std::string> TitleWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : FoldAccents(PageTextToAnsi(text)) + ' ') {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80) {
      word += c;
      continue;
    }
    if (word.size() >= 3) words.push_back(word);
    word.clear();
  }
  return words;
}

// A blog post's recipe often has a heading of its own, the dish's name,
// right before its ingredients, while the post's h1 is a headline around
// it ("MMM: Chicken Meatballs" over "Chicken Meatballs in Sauce"). That
// heading (h2 to h4, the nearest one before the ingredients heading at
// token `ingredients`) is the recipe's name when it is short, no sentence,
// and most of its words are in the page's title or h1 (`title` is the
// page's title as read). "" otherwise.
std::string RecipeHeading(const std::vector<Token>& t, size_t ingredients, const std::string& title) {
  for (size_t j = ingredients, seen = 0; j-- > 0 && ingredients - j < 400;) {
    if (!t[j].tag || Closing(t[j].raw)) continue;
    const std::string name = TagName(t[j].raw);
    if (!HeadingTag(name)) continue;
    const size_t end = ElementEnd(t, j, t.size());
    if (end >= ingredients) continue;  // the ingredients heading itself
    if (++seen > 1 || HeadingRank(name) < 2 || HeadingRank(name) > 4) return {};
    std::string text(textops::TrimControl(ElementText(t, j, end)));
    std::replace(text.begin(), text.end(), '\n', ' ');
    const std::string key = HeadingKey(text);
    if (key.empty() || key.size() > 100 || SentenceText(text) || key.back() == '.' || key.back() == '!' ||
        key.back() == '?' || IngredientsHeading(key) || DirectionsHeading(key) || key == HeadingKey(title))
      return {};
    std::vector<std::string> known = TitleWords(title);
    ForEachPageHeading(t, [&](const std::string& tag, const std::string& heading) {
      for (std::string& w : TitleWords(heading)) known.push_back(std::move(w));
      return tag != "h1";
    });
    const std::vector<std::string> words = TitleWords(text);
    const auto shared = std::count_if(words.begin(), words.end(), [&](const std::string& w) {
      return std::find(known.begin(), known.end(), w) != known.end();
    });
    if (shared < 2 || size_t(2 * shared) <= words.size()) return {};
    return std::string(textops::TrimControl(text));
  }
  return {};
}

// Whether `heading` is the first words of `name`: the same letters, case
// aside, followed in `name` by a blank or a comma ("Cherry Pie" begins
// "Cherry Pie Recipe with photo - Site" and "Cherry Pie, Salad").
bool BeginsName(std::string_view name, std::string_view heading) {
  if (heading.empty() || heading.size() >= name.size()) return false;
  const char after = name[heading.size()];
  return (after == ' ' || after == ',') &&
         textops::LowerAscii(name.substr(0, heading.size())) == textops::LowerAscii(heading);
}

// A page without an h1 is titled by its <title>, which may add words to
// the dish's name ("Spaetzle with Zucchini and Tomatoes, Salad" over the
// heading "Spaetzle with Zucchini"): a heading (h2 to h4) before the
// ingredients at token `ingredients` that begins the title, two words or
// more, is the name. "" otherwise.
std::string TitleHeading(const std::vector<Token>& t, size_t ingredients, const std::string& title) {
  bool h1 = false;
  ForEachPageHeading(t, [&](const std::string& tag, const std::string& text) {
    h1 = tag == "h1" && !text.empty();
    return !h1;
  });
  if (h1) return {};
  for (size_t j = 0; j < ingredients; ++j) {
    if (!t[j].tag || Closing(t[j].raw) || HeadingRank(TagName(t[j].raw)) < 2 || HeadingRank(TagName(t[j].raw)) > 4)
      continue;
    const size_t end = ElementEnd(t, j, t.size());
    std::string text(textops::TrimControl(ElementText(t, j, end)));
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.find(' ') != std::string::npos && BeginsName(title, text)) return text;
  }
  return {};
}

}  // namespace

bool ReadHeadingRecipe(std::string_view page, PageRecipe& out, std::string_view dishName) {
  const std::vector<Token> t = Tokenize(page);
  PageRecipe got;
  got.from = "headings";
  size_t i = 0, afterIngredients = 0, firstIngredients = 0;
  // Whether lines came under a heading with the word for ingredients.
  bool named = false;
  // Ingredients: the list after each ingredient heading, until the
  // directions begin; a group's heading stands before its lines.
  for (; i < t.size(); ++i) {
    if (t[i].tag) continue;
    const std::string key = SectionKey(t[i].raw);
    if (!got.ingredients.empty() && DirectionsHeading(key)) break;
    if (!IngredientsHeading(key)) continue;
    // After the ingredients a "You'll need" lists the tools.
    if (named && IngredientWord(key) == 0) continue;
    size_t next = i;
    const int rank = i > 0 && t[i - 1].tag && !Closing(t[i - 1].raw) ? HeadingRank(TagName(t[i - 1].raw)) : 0;
    std::vector<std::string> items = GroupedListsAfter(t, i + 1, next, rank);
    // A list found past a method label in the text ("Directions:") is the
    // method, not the ingredients.
    for (size_t j = i + 1; j < next && !items.empty(); ++j)
      if (!t[j].tag && DirectionsHeading(HeadingKey(t[j].raw))) items.clear();
    if (items.empty()) items = LinesAfter(t, i + 1, next, rank);
    if (items.empty()) continue;
    // The same lines once more (a copy of the card laid out for phones).
    if (std::search(got.ingredients.begin(), got.ingredients.end(), items.begin(), items.end()) !=
        got.ingredients.end()) {
      i = next;
      continue;
    }
    if (got.ingredients.empty()) firstIngredients = i;
    named = named || IngredientWord(key) > 0;
    if (const std::string group = GroupName(t[i].raw); !group.empty()) got.ingredients.push_back(group + ":");
    for (std::string& item : items) got.ingredients.push_back(std::move(item));
    if (rank > 0)
      for (ListGroup& g : SameRankGroupsAfter(t, next + 1, next, rank)) {
        got.ingredients.push_back(g.name + ":");
        for (std::string& item : g.items) got.ingredients.push_back(std::move(item));
      }
    i = afterIngredients = next;
  }
  // Directions: the list after the heading, or else the paragraphs that
  // follow it up to the next heading that is neither a step label nor
  // another directions heading (which becomes a sub-heading).
  for (; i < t.size() && got.steps.empty(); ++i) {
    if (t[i].tag || !DirectionsHeading(SectionKey(t[i].raw))) continue;
    size_t next = i;
    // Lists of steps each under its part's name ("Rice Method:"), or the
    // first list.
    const int rank = i > 0 && t[i - 1].tag && !Closing(t[i - 1].raw) ? HeadingRank(TagName(t[i - 1].raw)) : 0;
    const std::vector<ListGroup> parts = ListGroupsAfter(t, i + 1, next, rank);
    if (parts.size() > 1 && std::all_of(parts.begin(), parts.end(), [](const ListGroup& g) { return !g.name.empty(); })) {
      for (const ListGroup& part : parts) {
        got.steps.push_back({part.name, true});
        for (const std::string& step : part.items) got.steps.push_back({step, false});
      }
      break;
    }
    for (std::string& s : ListAfter(t, i + 1, next)) got.steps.push_back({std::move(s), false});
    if (!got.steps.empty()) break;
    // A heading that names a part ("Method for the Filling") stays as its
    // sub-heading.
    if (HeadingKey(t[i].raw).find(" for ") != std::string::npos) {
      std::string heading(textops::TrimControl(t[i].raw));
      while (!heading.empty() && heading.back() == ':') heading.pop_back();
      got.steps.push_back({heading, true});
    }
    // Steps written as bare text blocks (<div>s, no <p>) are kept aside and
    // count only when the section holds no paragraph at all.
    std::vector<std::string> blocks;
    for (size_t j = i + 1; j < t.size() && got.steps.size() < 200; ++j) {
      if (!t[j].tag || Closing(t[j].raw)) continue;
      const std::string name = TagName(t[j].raw);
      const size_t end = ElementEnd(t, j, t.size());
      if (HeadingTag(name)) {
        const std::string text(textops::TrimControl(ElementText(t, j, end)));
        const std::string key = HeadingKey(text);
        if (StepLabel(key)) continue;
        if (!DirectionsHeading(key)) break;
        got.steps.push_back({text, true});
      } else if (name == "p") {
        for (std::string& p : Paragraphs(ElementText(t, j, end))) got.steps.push_back({std::move(p), false});
      } else if (name == "div" && blocks.size() < 200 && TextBlock(t, j, end)) {
        std::string text = ElementText(t, j, end);
        std::replace(text.begin(), text.end(), '\n', ' ');
        text = std::string(textops::TrimControl(text));
        // A label ("Schritt 01", "Step 2") or a word standing alone is no step.
        const auto letters = std::count_if(text.begin(), text.end(), [](char c) {
          return textops::IsAsciiLetter((unsigned char)c) || (unsigned char)c >= 128;
        });
        if (letters >= 12 && text.find(' ') != std::string::npos) blocks.push_back(std::move(text));
      } else {
        continue;
      }
      j = std::max(j, end);
    }
    if (std::none_of(got.steps.begin(), got.steps.end(), [](const PageStep& s) { return !s.heading; }) &&
        blocks.size() >= 2 && std::any_of(blocks.begin(), blocks.end(), SentenceText)) {
      for (std::string& b : blocks) got.steps.push_back({std::move(b), false});
    }
    // Only sub-headings: no directions. The method may still sit further
    // down the label's section, under sub-headings of its own.
    if (std::none_of(got.steps.begin(), got.steps.end(), [](const PageStep& s) { return !s.heading; }))
      got.steps = StepsInSection(t, i);
  }
  const std::string title = PageTitle(t);
  if (!got.ingredients.empty() && got.steps.empty()) {
    const std::string dishKey = HeadingKey(dishName.empty() ? std::string_view(title) : dishName);
    for (std::string& s : StepsUnderNextHeading(t, afterIngredients, dishKey)) got.steps.push_back({std::move(s), false});
  }
  // Nothing after the ingredients: a shop's product page may give the method
  // first, as a list of steps under a directions label that ends before the
  // ingredients begin.
  for (size_t j = 0; j < firstIngredients && !got.ingredients.empty() && got.steps.empty(); ++j) {
    if (t[j].tag || !DirectionsHeading(SectionKey(t[j].raw))) continue;
    size_t next = j;
    std::vector<std::string> items = ListAfter(t, j + 1, next);
    if (next >= firstIngredients || !StepShaped(items)) continue;
    for (std::string& s : items) got.steps.push_back({std::move(s), false});
  }
  if (!got.Complete()) return false;
  got.name = RecipeHeading(t, firstIngredients, title);
  if (got.name.empty()) got.name = TitleHeading(t, firstIngredients, title);
  if (got.name.empty()) got.name = title;
  out = std::move(got);
  return true;
}

bool ReadUnheadedRecipe(std::string_view page, PageRecipe& out) {
  const std::vector<Token> t = Tokenize(page);
  // Whether most lines begin with an amount ("1½ pounds", "&frac12; cup").
  auto amounts = [](const std::vector<std::string>& items) {
    if (items.size() < 3) return false;
    size_t counted = 0;
    for (const std::string& item : items) {
      if (item.size() > 250) return false;
      const std::string line = PageTextToAnsi(item);
      const size_t first = line.find_first_not_of("- ");
      if (first != std::string::npos && line[first] >= '0' && line[first] <= '9') ++counted;
    }
    return 2 * counted >= items.size();
  };
  for (size_t j = 0; j < t.size(); ++j) {
    if (!t[j].tag || Closing(t[j].raw)) continue;
    const std::string name = TagName(t[j].raw);
    if (name != "ul" && name != "ol") continue;
    const size_t end = ElementEnd(t, j, t.size());
    std::vector<std::string> items;
    AddListItems(t, j, end, items);
    if (!amounts(items)) continue;
    // The paragraphs that follow the list, up to a heading, another list or
    // table, other text, or a paragraph that is no sentence (a credit line).
    std::vector<PageStep> steps;
    for (size_t k = end; k < t.size() && k < end + 2000 && steps.size() < 60; ++k) {
      if (!t[k].tag) {
        if (!textops::TrimControl(t[k].raw).empty()) break;
        continue;
      }
      if (Closing(t[k].raw)) continue;
      const std::string tagName = TagName(t[k].raw);
      if (HeadingTag(tagName) || tagName == "ul" || tagName == "ol" || tagName == "table") break;
      if (tagName != "p") continue;
      const size_t pEnd = ElementEnd(t, k, t.size());
      std::string text = ElementText(t, k, pEnd);
      for (char& c : text)
        if (c == '\n') c = ' ';
      text = std::string(textops::TrimControl(text));
      if (!text.empty() && !SentenceText(text)) break;
      if (!text.empty()) steps.push_back({std::move(text), false});
      k = std::max(k, pEnd);
    }
    if (steps.empty()) continue;
    PageRecipe got;
    got.from = "page lists";
    got.ingredients = std::move(items);
    got.steps = std::move(steps);
    got.name = PageTitle(t);
    out = std::move(got);
    return true;
  }
  return false;
}

bool ReadClassedRecipe(std::string_view page, PageRecipe& out) {
  const std::vector<Token> t = Tokenize(page);
  auto classed = [&](size_t j, std::initializer_list<std::string_view> words) {
    if (!t[j].tag || Closing(t[j].raw) || Hidden(t[j].raw) || FindNoCase(t[j].raw, "class") == std::string_view::npos)
      return false;
    const std::string cls = textops::LowerAscii(Attr(t[j].raw, "class"));
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return HasWord(cls, w); });
  };
  // An item's texts on one line; pieces the page sets apart by tags alone
  // ("<b>sugar</b><u>45 g</u>") keep a blank between them.
  auto line = [&](size_t open, size_t end) {
    std::string text;
    for (size_t k = open + 1; k < end; ++k) {
      if (t[k].tag) {
        if (!Closing(t[k].raw) && Control(t[k].raw, TagName(t[k].raw))) k = std::max(k, ElementEnd(t, k, end));
        continue;
      }
      if (!text.empty() && text.back() != ' ' && !t[k].raw.empty() && t[k].raw.front() != ' ') text += ' ';
      text.append(t[k].raw.data(), t[k].raw.size());
    }
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    CollapseSpaces(text);
    return std::string(textops::TrimControl(text));
  };
  // The lines of the element at `open`: its items (li, dt, dd, p), and its
  // headings as group names ending in ":".
  auto lines = [&](size_t open, size_t end) {
    std::vector<std::string> out;
    for (size_t k = open + 1; k < end && out.size() < 200; ++k) {
      if (!t[k].tag || Closing(t[k].raw)) continue;
      const std::string name = TagName(t[k].raw);
      const bool heading = HeadingTag(name);
      if (!heading && name != "li" && name != "dt" && name != "dd" && name != "p") continue;
      const size_t itemEnd = ElementEnd(t, k, end);
      std::string text = line(k, itemEnd);
      if (!text.empty()) out.push_back(heading && text.back() != ':' ? text + ":" : text);
      k = std::max(k, itemEnd);
    }
    return out;
  };
  for (size_t j = 0; j < t.size(); ++j) {
    if (!classed(j, {"ingredients", "ingredient-list", "ingredients-list"})) continue;
    const size_t end = ElementEnd(t, j, t.size());
    std::vector<std::string> ingredients = lines(j, end);
    if (ingredients.size() < 2 || std::any_of(ingredients.begin(), ingredients.end(),
                                                [](const std::string& l) { return l.size() > 200; }))
      continue;
    for (size_t k = end; k < t.size() && k < end + 2000; ++k) {
      if (!classed(k, {"instructions", "directions", "method", "steps"})) continue;
      const size_t stepsEnd = ElementEnd(t, k, t.size());
      std::vector<std::string> texts = lines(k, stepsEnd);
      if (texts.empty()) texts = Paragraphs(ElementText(t, k, stepsEnd));
      if (texts.empty()) continue;
      PageRecipe got;
      got.from = "page classes";
      got.ingredients = std::move(ingredients);
      for (std::string& s : texts) got.steps.push_back({std::move(s), false});
      got.name = PageTitle(t);
      out = std::move(got);
      return true;
    }
    return false;
  }
  return false;
}

bool ReadBulletedRecipe(std::string_view page, PageRecipe& out) {
  const std::vector<Token> t = Tokenize(page);
  // The paragraphs' lines in page order, each with the token it ends
  // before, and where the headings are.
  struct Line {
    std::string text;
    size_t at;
    bool bullet;
  };
  std::vector<Line> lines;
  std::vector<size_t> headings;
  for (size_t j = 0; j < t.size() && lines.size() < 600; ++j) {
    if (!t[j].tag || Closing(t[j].raw)) continue;
    const std::string name = TagName(t[j].raw);
    if (HeadingTag(name)) headings.push_back(j);
    if (name != "p") continue;
    const size_t end = ElementEnd(t, j, t.size());
    for (std::string& text : Paragraphs(ElementText(t, j, end))) {
      std::string bare = WithoutTextBullet(text);
      const bool bullet = bare.size() != text.size();
      if (!bare.empty()) lines.push_back({std::move(bare), j, bullet});
    }
    j = std::max(j, end);
  }
  size_t first = lines.size(), last = 0, bullets = 0, amounts = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].bullet) continue;
    first = std::min(first, i);
    last = i;
    ++bullets;
    if (lines[i].text[0] >= '0' && lines[i].text[0] <= '9') ++amounts;
  }
  if (bullets < 3 || 2 * amounts < bullets) return false;
  // The method runs on to the first heading after the last ingredient line.
  const auto stop = std::upper_bound(headings.begin(), headings.end(), lines[last].at);
  const size_t stopAt = stop == headings.end() ? t.size() : *stop;
  PageRecipe got;
  bool sentence = false;
  for (size_t i = first; i < lines.size() && lines[i].at < stopAt; ++i) {
    if (lines[i].bullet) {
      got.ingredients.push_back(std::move(lines[i].text));
    } else {
      sentence = sentence || SentenceText(lines[i].text);
      got.steps.push_back({std::move(lines[i].text), false});
    }
  }
  if (!sentence) return false;
  got.from = "page bullets";
  got.name = PageTitle(t);
  out = std::move(got);
  return true;
}

bool ReadLabelledParagraphsRecipe(std::string_view page, PageRecipe& out) {
  const std::vector<Token> t = Tokenize(page);
  PageRecipe got;
  got.from = "labelled paragraphs";
  // A paragraph's text as the page has it, one line; "" when it shows
  // nothing (a spacer of "&nbsp;").
  auto paragraph = [&](size_t open, size_t end) {
    std::string text = ElementText(t, open, end);
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::string shown = PageTextToAnsi(text);
    std::replace(shown.begin(), shown.end(), '\xA0', ' ');
    return textops::TrimControl(shown).empty() ? std::string() : std::string(textops::TrimControl(text));
  };
  for (size_t i = 0; i < t.size() && got.ingredients.size() < 200; ++i) {
    if (!t[i].tag || Closing(t[i].raw) || TagName(t[i].raw) != "p") continue;
    const size_t labelEnd = ElementEnd(t, i, t.size());
    const std::string label = paragraph(i, labelEnd);
    if (!IngredientsHeading(SectionKey(label))) continue;
    // The group: its paragraphs up to the first list, then the lists up to
    // the next paragraph with text; empty paragraphs between are spacing.
    std::vector<std::string> lines, steps;
    size_t j = labelEnd;
    for (; j < t.size(); ++j) {
      if (!t[j].tag) {
        if (!textops::TrimControl(t[j].raw).empty()) break;
        continue;
      }
      if (Closing(t[j].raw)) continue;
      const std::string name = TagName(t[j].raw);
      const size_t end = ElementEnd(t, j, t.size());
      if (name == "p") {
        const std::string text = paragraph(j, end);
        if (!text.empty() && (!steps.empty() || IngredientsHeading(SectionKey(text)) || text.size() > 300)) break;
        if (!text.empty()) lines.push_back(text);
      } else if (name == "ul" || name == "ol") {
        if (lines.empty()) break;
        AddListItems(t, j, end, steps);
      } else if (HeadingTag(name) || name == "table" || name == "img" || name == "form") {
        break;
      } else {
        continue;
      }
      j = std::max(j, end);
    }
    // Footnotes to the lines' marks ("* See the tips") after them.
    while (lines.size() > 1 && lines.back()[0] == '*' && lines.front()[0] != '*') lines.pop_back();
    const auto amounts = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] >= '0' && l[0] <= '9'; });
    if (lines.size() < 2 || steps.empty() || 2 * size_t(amounts) < lines.size()) {
      if (!got.ingredients.empty()) break;
      continue;
    }
    if (const std::string group = GroupName(label); !group.empty()) got.ingredients.push_back(group + ":");
    for (std::string& l : lines) got.ingredients.push_back(std::move(l));
    for (std::string& s : steps) got.steps.push_back({std::move(s), false});
    i = j > 0 ? j - 1 : j;
  }
  if (!got.Complete() || std::none_of(got.steps.begin(), got.steps.end(),
                                      [](const PageStep& s) { return SentenceText(s.text); }))
    return false;
  got.name = PageTitle(t);
  out = std::move(got);
  return true;
}

namespace {

// An attribute value's character references as UTF-8 (the value of a
// meta tag that carries JSON).
std::string AttributeToUtf8(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '&') {
      out += v[i];
      continue;
    }
    const size_t semi = v.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    const std::string_view name = v.substr(i + 1, semi - i - 1);
    uint32_t cp = 0;
    if (name == "quot") cp = '"';
    else if (name == "amp") cp = '&';
    else if (name == "lt") cp = '<';
    else if (name == "gt") cp = '>';
    else if (name == "apos") cp = '\'';
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      cp = uint32_t(std::strtoul(std::string(name.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10));
      if (cp == 0 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    if (cp == 0) {
      out += '&';
      continue;
    }
    AppendUtf8(out, cp);
    i = semi;
  }
  return out;
}

// The JSON-LD texts of a page in order: script blocks, then meta tags that
// carry the same data in their content (some site builders do that).
std::vector<std::string> JsonLdBlocks(std::string_view page) {
  std::vector<std::string> blocks;
  size_t from = 0;
  while (true) {
    size_t at = FindNoCase(page, "<script", from);
    if (at == std::string_view::npos) break;
    size_t gt = page.find('>', at);
    if (gt == std::string_view::npos) break;
    const std::string_view tag = page.substr(at, gt - at + 1);
    size_t end = FindNoCase(page, "</script", gt + 1);
    if (end == std::string_view::npos) end = page.size();
    from = end;
    if (FindNoCase(tag, "ld+json") != std::string_view::npos)
      blocks.emplace_back(page.substr(gt + 1, end - gt - 1));
  }
  from = 0;
  while (true) {
    size_t at = FindNoCase(page, "<meta", from);
    if (at == std::string_view::npos) break;
    size_t gt = TagEnd(page, at);
    if (gt == std::string_view::npos) break;
    from = gt + 1;
    const std::string_view tag = page.substr(at, gt - at + 1);
    if (FindNoCase(tag, "ld+json") == std::string_view::npos) continue;
    if (textops::LowerAscii(Attr(tag, "name")) != "application/ld+json") continue;
    blocks.push_back(AttributeToUtf8(Attr(tag, "content")));
  }
  return blocks;
}

}  // namespace

namespace {

// All the ingredients in one line joined by commas ("125ml milk, 1 tsp
// vinegar, 60ml oil, 100g sugar"), lines cut apart at their commas, or one
// bare word without an amount ("Chicken", a category rather than a list):
// the page's own list is better.
bool LumpedIngredients(const PageRecipe& r) {
  if (r.cutAtCommas) return true;
  if (r.ingredients.size() != 1) return false;
  const std::string& line = r.ingredients.front();
  if (line.find_first_of(" 0123456789") == std::string::npos) return true;
  size_t commas = 0;
  for (size_t at = line.find(", "); at != std::string::npos; at = line.find(", ", at + 2)) ++commas;
  return commas >= 3;
}

}  // namespace

namespace {

// A text's letters in lower case without accents, character references,
// digits, blanks and punctuation: "1Zwiebel" and "1 Zwiebel" compare equal,
// as do a step with and without its number label.
std::string LetterKey(std::string_view text) {
  std::string key;
  for (const char c : FoldAccents(PageTextToAnsi(text)))
    if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80) key += c;
  return key;
}

// A line of the page that continues the data's line with a remark after a
// dash or colon ("3 potatoes - we love russets for their taste.").
bool Annotated(const std::string& data, const std::string& line) {
  const std::string d = textops::LowerAscii(PageTextToAnsi(data));
  const std::string l = PageTextToAnsi(line);
  if (l.size() < d.size() + 30 || textops::LowerAscii(l.substr(0, d.size())) != d) return false;
  const std::string_view rest = textops::TrimControl(std::string_view(l).substr(d.size()));
  return !rest.empty() && (rest[0] == '-' || rest[0] == ':' || rest[0] == '\x96' || rest[0] == '\x97');
}

// The text of the first item of the list that opens at token `list`, read
// alone: most lists on a page (menus, links) fail on it, before the whole
// list is read. False when the list does not begin with an <li>.
bool FirstItemText(const std::vector<Token>& t, size_t list, std::string& text) {
  size_t first = list + 1;
  while (first < t.size() &&
         !(t[first].tag && (Opens(t[first].raw, "li") || Opens(t[first].raw, "ul") || Opens(t[first].raw, "ol"))))
    ++first;
  if (first >= t.size() || !Opens(t[first].raw, "li")) return false;
  text = ElementText(t, first, ElementEnd(t, first, t.size()));
  return true;
}

// The items of the page list that carries `items` further: its first
// items begin, one for one, with the given ones (the same text, or that
// text continued), and it holds more items or half again as many letters.
// Some sites publish only the first ingredients or steps, or only each
// step's opening words, in their recipe data and the whole in the page.
// Empty when no list does, and when the page also shows the data's list
// as it is (the recipe card), since another list that begins the same way
// is then the article's. For ingredients, a list that carries a line on
// with a comment after a dash or colon ("3 potatoes - we love russets for
// their taste.") is an annotated copy, not a fuller list. `lists` are
// the tokens where the page's shown lists open.
std::vector<std::string> ListCarryingOn(const std::vector<Token>& t, const std::vector<size_t>& lists,
                                        const std::vector<std::string>& items, bool ingredients) {
  if (items.empty()) return {};
  std::vector<std::string> keys;
  size_t letters = 0;
  for (const std::string& item : items) {
    keys.push_back(LetterKey(item));
    if (keys.back().empty()) return {};
    letters += keys.back().size();
  }
  std::vector<std::string> found;
  for (const size_t j : lists) {
    std::string firstItem;
    if (!FirstItemText(t, j, firstItem) || LetterKey(firstItem).rfind(keys[0], 0) != 0) continue;
    const size_t end = ElementEnd(t, j, t.size());
    std::vector<std::string> list;
    AddListItems(t, j, end, list);
    if (list.size() >= keys.size()) {
      size_t listLetters = 0;
      bool carries = true, remarks = false;
      for (size_t i = 0; i < keys.size() && carries; ++i) {
        const std::string key = LetterKey(list[i]);
        carries = key.rfind(keys[i], 0) == 0;
        listLetters += key.size();
        remarks = remarks || (ingredients && carries && Annotated(items[i], list[i]));
      }
      if (carries && list.size() == keys.size() && listLetters == letters) return {};
      if (carries && !remarks && found.empty() && (list.size() > keys.size() || 2 * listLetters >= 3 * letters))
        found = std::move(list);
    }
  }
  return found;
}

// A text's words and numbers in lower case without accents, sorted, each
// as often as it occurs: "verse ravioli 500gr" gives "500", "gr", "ravioli",
// "verse".
// For a step, a label before its text ("Step 1", "2.") is no word of it.
std::vector<std::string> WordBag(std::string_view text, bool step = false) {
  std::vector<std::string> bag;
  std::string word;
  int kind = 0;  // 1 in letters, 2 in digits
  for (const char c : FoldAccents(PageTextToAnsi(text)) + ' ') {
    const int k = (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80 ? 1 : (c >= '0' && c <= '9') ? 2 : 0;
    if (k != kind && !word.empty()) bag.push_back(std::move(word)), word.clear();
    if (k != 0) word += c;
    kind = k;
  }
  auto number = [&](size_t i) { return i < bag.size() && bag[i][0] >= '0' && bag[i][0] <= '9'; };
  if (step && number(0)) bag.erase(bag.begin());
  else if (step && bag.size() > 2 && number(1)) bag.erase(bag.begin(), bag.begin() + 2);
  std::sort(bag.begin(), bag.end());
  return bag;
}

// Ingredient names without any amount ("flour", "Of bacon") that the page
// lists with their amounts ("2 cups flour", "5 Slices of bacon"): no data
// line holds a number, and half or more of the page's lines begin with one.
bool AmountsAdded(const std::vector<std::string>& data, const std::vector<std::string>& page) {
  if (std::any_of(data.begin(), data.end(), [](const std::string& line) {
        return PageTextToAnsi(line).find_first_of("0123456789") != std::string::npos;
      }))
    return false;
  const auto amounts = std::count_if(page.begin(), page.end(), [](const std::string& line) {
    return BeginsWithNumber(PageTextToAnsi(line));
  });
  return size_t(amounts) * 2 >= page.size();
}

// The items of the page list that says each of `items` again with more:
// as many items, each holding every word and number of its data line in
// any order, and one or more holding words the data lacks ("verse ravioli
// 500gr" shown as "500 gr verse ravioli (bijvoorbeeld met ricotta)", a
// step shown with the half sentence its data left out). For steps, a page
// item may hold several data steps in a row. Some sites write their recipe
// data apart from the page, shortened, reordered or cut into sentences.
// Empty when no list does, when the page also shows the data's list as it
// is, and, for ingredients, when a line carries its data line on with a
// remark. `lists` as for ListCarryingOn.
std::vector<std::string> ListRestating(const std::vector<Token>& t, const std::vector<size_t>& lists,
                                       const std::vector<std::string>& items, bool ingredients) {
  if (items.empty()) return {};
  std::vector<std::vector<std::string>> bags;
  for (const std::string& item : items) {
    bags.push_back(WordBag(item));
    if (bags.back().empty()) return {};
  }
  auto holds = [](const std::vector<std::string>& more, const std::vector<std::string>& less) {
    return std::includes(more.begin(), more.end(), less.begin(), less.end());
  };
  std::vector<std::string> found;
  for (const size_t j : lists) {
    std::string firstItem;
    if (!FirstItemText(t, j, firstItem) || !holds(WordBag(firstItem), bags[0])) continue;
    const size_t end = ElementEnd(t, j, t.size());
    std::vector<std::string> list;
    AddListItems(t, j, end, list);
    if (list.size() > items.size() || (ingredients && list.size() != items.size())) continue;
    // Each page item takes the data items it holds, in order: one for an
    // ingredient; for a step, as many as it holds (data that cuts the
    // page's steps into sentences).
    bool all = true, more = false, same = true, remarks = false;
    size_t next = 0;
    for (size_t i = 0; i < list.size() && all; ++i) {
      const std::vector<std::string> bag = WordBag(list[i]);
      std::vector<std::string> taken;
      std::string takenKey;
      const size_t from = next;
      while (next < items.size() && (next == from || !ingredients)) {
        std::vector<std::string> with;
        std::merge(taken.begin(), taken.end(), bags[next].begin(), bags[next].end(), std::back_inserter(with));
        if (!holds(bag, with)) break;
        taken = std::move(with);
        takenKey += LetterKey(items[next]);
        remarks = remarks || (ingredients && Annotated(items[next], list[i]));
        ++next;
      }
      all = next > from;
      more = more || WordBag(list[i], !ingredients).size() > taken.size();
      same = same && LetterKey(list[i]) == takenKey;
    }
    all = all && next == items.size();
    if (all && same) return {};
    if (!all || !more || remarks || !found.empty()) continue;
    // A list of a few words that happen to hold a short data line ("Mix."
    // in "Mix & Match recipes") says something else: the page's lines may
    // add to the data's words, not outnumber them twice.
    size_t dataWords = 0, pageWords = 0;
    for (const std::vector<std::string>& b : bags) dataWords += b.size();
    for (const std::string& item : list) pageWords += WordBag(item).size();
    if (pageWords <= 2 * dataWords || (ingredients && AmountsAdded(items, list))) found = std::move(list);
  }
  return found;
}

// A list item's text without a step number glued to its first word
// ("1Das Messer einsetzen." from a number label beside the text).
std::string WithoutGluedNumber(std::string text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits > 0 && digits <= 2 && digits < text.size() && std::isalpha(static_cast<unsigned char>(text[digits])))
    text.erase(0, digits);
  return text;
}

// Steps that are only short titles ("Cook the noodles") on a page that
// shows each title with its text: each step becomes the page's block for
// it, the outermost element that holds its title and no other step's. The
// lines up to the title (a step number, the title) make its sub-heading.
// False, with `steps` unchanged, unless every title is found in order with
// a text of its own.
bool StepsFromTitledBlocks(const std::vector<Token>& t, std::vector<PageStep>& steps) {
  if (steps.size() < 2) return false;
  std::vector<std::string> keys;
  for (const PageStep& s : steps) {
    keys.push_back(LetterKey(s.text));
    if (s.heading || keys.back().empty() || keys.back().size() > 60) return false;
  }
  // Each title as the whole text between two tags, after the one before.
  std::vector<size_t> at;
  for (size_t k = 0; k < t.size() && at.size() < keys.size(); ++k)
    if (!t[k].tag && t[k].raw.size() >= keys[at.size()].size() && t[k].raw.size() <= 400 &&
        LetterKey(t[k].raw) == keys[at.size()])
      at.push_back(k);
  if (at.size() < keys.size()) return false;
  std::vector<PageStep> out;
  for (size_t i = 0; i < at.size(); ++i) {
    const size_t after = i > 0 ? at[i - 1] + 1 : 0;
    const size_t before = i + 1 < at.size() ? at[i + 1] : t.size();
    size_t open = at[i], end = at[i];
    for (size_t j = at[i]; j-- > after && at[i] - j < 300;) {
      if (!t[j].tag || Closing(t[j].raw)) continue;
      const size_t e = ElementEnd(t, j, before);
      if (e > at[i] && e < before) open = j, end = e;
    }
    if (open == at[i]) return false;
    const std::vector<std::string> lines = Paragraphs(ElementText(t, open, end));
    size_t title = 0;
    while (title < lines.size() && LetterKey(lines[title]).find(keys[i]) == std::string::npos) ++title;
    if (title + 1 >= lines.size()) return false;
    std::string heading;
    for (size_t l = 0; l <= title; ++l) heading += (l ? " " : "") + lines[l];
    out.push_back({heading, true});
    for (size_t l = title + 1; l < lines.size(); ++l) out.push_back({lines[l], false});
  }
  steps = std::move(out);
  return true;
}

// Recipe data whose ingredients or steps the page itself shows in full:
// the page's list, or its titled step blocks, replace the data's.
void TakeFullerPageLists(std::string_view page, PageRecipe& r) {
  const std::vector<Token> t = Tokenize(page);
  // Where the page's shown lists open (<ul>, <ol>), found once.
  std::vector<size_t> lists;
  for (size_t j = 0; j < t.size(); ++j)
    if (t[j].tag && (Opens(t[j].raw, "ul") || Opens(t[j].raw, "ol")) && !Hidden(t[j].raw)) lists.push_back(j);
  std::vector<std::string> ingredients = ListCarryingOn(t, lists, r.ingredients, true);
  if (ingredients.empty()) ingredients = ListRestating(t, lists, r.ingredients, true);
  if (!ingredients.empty()) r.ingredients = std::move(ingredients);
  if (std::any_of(r.steps.begin(), r.steps.end(), [](const PageStep& s) { return s.heading; })) return;
  std::vector<std::string> texts;
  for (const PageStep& s : r.steps) texts.push_back(s.text);
  std::vector<std::string> steps = ListCarryingOn(t, lists, texts, false);
  if (steps.empty()) steps = ListRestating(t, lists, texts, false);
  if (steps.empty()) {
    StepsFromTitledBlocks(t, r.steps);
    return;
  }
  r.steps.clear();
  for (std::string& s : steps) r.steps.push_back({WithoutGluedNumber(std::move(s)), false});
}

}  // namespace

namespace {

// A page that declares a Latin-1 or Windows-1252 charset and is not UTF-8:
// its recipe data is in single bytes, which the JSON reader refuses and the
// text path would turn into '?'. A page labelled so but written in UTF-8
// (common after a site's move) is read as UTF-8, as before.
bool SingleBytePage(std::string_view page) {
  const std::string head = textops::LowerAscii(page.substr(0, std::min<size_t>(page.size(), 65536)));
  const size_t at = head.find("charset=");
  if (at == std::string::npos) return false;
  size_t from = at + 8;
  while (from < head.size() && (head[from] == '"' || head[from] == '\'' || head[from] == ' ')) ++from;
  const std::string_view value = std::string_view(head).substr(from, 12);
  for (std::string_view name : {"iso-8859-1", "iso8859-1", "latin1", "latin-1", "windows-1252", "cp1252"})
    if (value.starts_with(name)) return !LooksUtf8(page);
  return false;
}

// Calls `take` with each <link> and <meta> tag of the page's head, in
// order, while it returns true. Only the head matters; a huge page is not
// searched to its end.
template <typename Take>
void ForEachHeadTag(std::string_view page, Take take) {
  size_t limit = FindNoCase(page, "<body");
  std::string_view head = page.substr(0, limit == std::string_view::npos ? std::min<size_t>(page.size(), 1u << 20) : limit);
  size_t from = 0;
  while (true) {
    size_t at = FindNoCase(head, "<link", from);
    size_t meta = FindNoCase(head, "<meta", from);
    if (at == std::string_view::npos || (meta != std::string_view::npos && meta < at)) at = meta;
    if (at == std::string_view::npos) break;
    size_t gt = TagEnd(head, at);
    if (gt == std::string_view::npos) break;
    from = gt + 1;
    if (!take(head.substr(at, gt - at + 1))) break;
  }
}

// The names a site gives itself, as letter keys: its og:site_name or
// application-name, and the host of the page's own address with and without
// its last part ("rutgerbakt.nl", "rutgerbakt").
std::vector<std::string> SiteNameKeys(std::string_view page) {
  std::vector<std::string> keys;
  auto add = [&](std::string_view name) {
    std::string key = LetterKey(name);
    if (key.size() >= 3) keys.push_back(std::move(key));
  };
  ForEachHeadTag(page, [&](std::string_view tag) {
    const std::string property = textops::LowerAscii(Attr(tag, "property") + Attr(tag, "name"));
    if (property == "og:site_name" || property == "application-name") add(Attr(tag, "content"));
    return true;
  });
  std::string host = SourceHost(PageCanonicalUrl(page));
  if (host.rfind("www.", 0) == 0) host.erase(0, 4);
  add(host);
  add(host.substr(0, host.rfind('.')));
  return keys;
}

// Whether a word between blanks only separates, as the page writes it:
// "|", "-", an en or em dash, a dot or "»", in UTF-8 or as a reference.
bool Separator(std::string_view word) {
  static constexpr std::string_view kSeparators[] = {
      "|",       "-",       "--",      ":",       "::",       "/",      "~",        "\xE2\x80\x93", "\xE2\x80\x94",
      "\xC2\xB7", "\xE2\x80\xA2", "\xC2\xBB", "&#8211;", "&#8212;", "&#x2013;", "&#x2014;", "&ndash;",
      "&mdash;", "&#124;",  "&middot;", "&bull;", "&raquo;"};
  for (std::string_view s : kSeparators)
    if (word == s) return true;
  return false;
}

// The recipe's name without the framing a site puts around it: a trailing
// separator followed by the site's name or by a lone word "Recipe" in some
// language ("Arretjescake – Recept", "Pie | Site"), and a leading "Recette
// de" ("Recette de crêpe savoyarde") of a page's heading or <title>
// (`leading`); a name the recipe data gives keeps it, as the site names the
// dish so. What is left keeps at least one word of letters.
std::string WithoutSiteFraming(std::string name, const std::vector<std::string>& siteKeys, bool leading) {
  static const char* const kRecipeWords[] = {"recipe",  "recipes", "recept",   "recepten", "rezept",
                                             "rezepte", "recette", "recettes", "ricetta",  "ricette",
                                             "receita", "receitas", "receta",  "recetas",  "opskrift",
                                             "oppskrift", "resepti", "przepis", "receptek"};
  // `tail` is the text after the separator.
  auto framing = [&](std::string_view tail) {
    const std::string key = LetterKey(tail);
    if (key.empty()) return false;
    for (const char* w : kRecipeWords)
      if (key == w) return true;
    return std::find(siteKeys.begin(), siteKeys.end(), key) != siteKeys.end();
  };
  while (true) {
    // The last separator standing between blanks.
    size_t cut = std::string::npos, tail = 0;
    for (size_t end = name.size(); end > 0;) {
      const size_t blank = name.rfind(' ', end - 1);
      if (blank == std::string::npos || blank == 0) break;
      const size_t before = name.rfind(' ', blank - 1);
      const size_t start = before == std::string::npos ? 0 : before + 1;
      if (start > 0 && Separator(std::string_view(name).substr(start, blank - start))) {
        cut = start;
        tail = blank + 1;
        break;
      }
      end = blank;
    }
    if (cut == std::string::npos || !framing(std::string_view(name).substr(tail))) break;
    const std::string rest(textops::TrimControl(std::string_view(name).substr(0, cut)));
    if (LetterKey(rest).size() < 2) break;
    name = rest;
  }
  if (!leading) return name;
  // "Recette de …", "Receta de …", "Receita de …": the dish is what follows.
  const std::string lead = FoldAccents(PageTextToAnsi(std::string_view(name).substr(0, 24)));
  for (const char* prefix : {"recette de ", "recette du ", "recette des ", "recette d'", "recette d\x92",
                             "receta de ", "receita de "}) {
    if (lead.rfind(prefix, 0) != 0) continue;
    // The same words in the page's text, which may spell the apostrophe
    // as a character reference or in UTF-8.
    size_t at = std::string_view(prefix).back() == ' ' ? name.find(' ', name.find(' ') + 1) : name.find(' ') + 1;
    if (std::string_view(prefix).back() != ' ') {
      at = name.find_first_of("'\x99;", at);  // after "'", "’" (E2 80 99) or "&#8217;"
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) break;
    const std::string rest(textops::TrimControl(std::string_view(name).substr(at)));
    if (LetterKey(rest).size() >= 2) name = rest;
    break;
  }
  return name;
}

// The recipe data of the page, before its name is tidied.
bool FindPageRecipe(std::string_view page, PageRecipe& out, std::vector<std::string>* notes) {
  PageRecipe partial;
  bool havePartial = false;
  std::vector<PageStep> descriptionSteps;
  for (const std::string& block : JsonLdBlocks(page)) {
    PageRecipe r;
    std::string why;
    if (!ReadJsonLdRecipe(block, r, &why)) {
      if (notes && why != "JSON-LD holds no Recipe") notes->push_back(why);
      continue;
    }
    // Steps that only repeat the description are the page's to give, when
    // it has a method.
    if (r.stepsAreDescription) {
      if (descriptionSteps.empty()) descriptionSteps = std::move(r.steps);
      r.steps.clear();
    }
    if (r.Complete() && !LumpedIngredients(r)) {
      TakeFullerPageLists(page, r);
      out = std::move(r);
      return true;
    }
    if (!havePartial && (!r.ingredients.empty() || !r.steps.empty())) {
      partial = std::move(r);
      havePartial = true;
    }
  }
  // Recipe data without its ingredients or its steps, or with all the
  // ingredients in one line: the part it lacks from the page's headings,
  // when they hold a whole recipe.
  auto fill = [&](PageRecipe& r) {
    PageRecipe h;
    const bool lumped = LumpedIngredients(r);
    if ((r.Complete() && !lumped) || !ReadHeadingRecipe(page, h, r.name)) return;
    if (r.ingredients.empty() || (lumped && h.ingredients.size() > 1)) r.ingredients = std::move(h.ingredients);
    if (r.steps.empty()) r.steps = std::move(h.steps);
  };
  PageRecipe m;
  if (ReadMicrodataRecipe(page, m) && (m.Complete() || !havePartial)) {
    fill(m);
    out = std::move(m);
    return true;
  }
  if (havePartial) {
    fill(partial);
    if (partial.steps.empty() && partial.stepsAreDescription) partial.steps = std::move(descriptionSteps);
    out = std::move(partial);
    return true;
  }
  return ReadHeadingRecipe(page, out) || ReadUnheadedRecipe(page, out) || ReadClassedRecipe(page, out) ||
         ReadBulletedRecipe(page, out) || ReadLabelledParagraphsRecipe(page, out);
}

bool HasDigit(std::string_view s) { return s.find_first_of("0123456789") != std::string_view::npos; }

// The yield of a recipe read from the page's lists: the recipe data's own
// when the page has some (data without lists still gives it), else the
// number after a servings label in the page's text ("Makes" "12 servings",
// "Mængde: 8 pers."). "" when there is none.
std::string PageYield(std::string_view page) {
  for (const std::string& block : JsonLdBlocks(page)) {
    PageRecipe r;
    if (ReadJsonLdRecipe(block, r) && HasDigit(r.yield)) return r.yield;
  }
  if (PageRecipe m; ReadMicrodataRecipe(page, m) && HasDigit(m.yield)) return m.yield;
  // A number, after the ":" that may stand apart from its label, and not
  // a weight or volume ("Makes 24 ounces").
  auto amount = [](std::string_view text) {
    text = textops::TrimControl(text);
    while (!text.empty() && (text.front() == ':' || text.front() == ' ')) text.remove_prefix(1);
    if (text.empty() || text.front() < '1' || text.front() > '9') return std::string();
    const std::string line = PageTextToAnsi(text);
    const size_t word = line.find(' ');
    const std::string unit =
        word == std::string::npos ? std::string()
                                  : RecognizeUnit(UnitStyle::Full, 100, line.substr(word + 1, line.find(' ', word + 1) - word - 1), line);
    for (const char* measure : {"cup", "teaspoon", "tablespoon", "pint", "quart", "gallon", "liter", "pound", "ounce",
                                "ml", "dl", "cl", "mg", "g", "kg"})
      if (unit == measure) return std::string();
    return std::string(text);
  };
  const std::vector<Token> t = Tokenize(page);
  for (size_t j = 0; j < t.size(); ++j) {
    if (t[j].tag || t[j].raw.size() > 60) continue;
    const std::string key = HeadingKey(t[j].raw);
    if (key.empty()) continue;
    // "Serves 4" in one text.
    const size_t blank = key.find(' ');
    if (blank != std::string::npos && ServingsLabel(key.substr(0, blank))) {
      const std::string rest = amount(std::string_view(key).substr(blank));
      if (!rest.empty()) return rest;
    }
    if (!ServingsLabel(key)) continue;
    for (size_t k = j + 1; k < t.size() && k < j + 8; ++k) {
      if (t[k].tag || textops::TrimControl(t[k].raw).empty()) continue;
      const std::string rest = amount(PageTextToAnsi(t[k].raw));
      if (!rest.empty()) return rest;
      break;
    }
  }
  return {};
}

}  // namespace

bool ReadPageRecipe(std::string_view page, PageRecipe& out, std::vector<std::string>* notes) {
  std::string recoded;
  if (SingleBytePage(page)) {
    recoded = Cp1252ToUtf8(page);
    page = recoded;
  }
  if (!FindPageRecipe(page, out, notes)) return false;
  if (!HasDigit(PageTextToAnsi(out.yield))) {
    std::string yield = PageYield(page);
    if (!yield.empty()) out.yield = std::move(yield);
  }
  // The page's tags, read once for the title rules below and only if one
  // of them needs them.
  std::vector<Token> tokens;
  auto pageTokens = [&]() -> const std::vector<Token>& {
    if (tokens.empty()) tokens = Tokenize(page);
    return tokens;
  };
  // Recipe data without a name: the page's heading, else its <title>.
  if (PageTextToAnsi(out.name).empty()) {
    out.name = PageTitle(pageTokens());
    out.nameFromData = false;
  }
  std::string name = WithoutSiteFraming(out.name, SiteNameKeys(page), !out.nameFromData);
  // A name framed like a <title> ("Pie Recipe with photo - Site - Recipes")
  // may carry more words for search engines after the dish: when the page's
  // own heading begins it, the heading is the dish's name.
  if (name != out.name) {
    ForEachPageHeading(pageTokens(), [&](const std::string& tag, const std::string& text) {
      if (tag != "h1" || LetterKey(text).empty() || !BeginsName(name, text)) return true;
      name = text;
      return false;
    });
  }
  out.name = std::move(name);
  return true;
}

void FeedPageRecipe(const PageRecipe& recipe, RecipeBuilder& builder, std::string& title, int32_t& servings,
                    std::string& photoAddress) {
  title = PageTextToAnsi(recipe.name);
  servings = LeadingInteger(PageTextToAnsi(recipe.yield));
  photoAddress = textops::TrimControl(recipe.image);
  for (const std::string& raw : recipe.ingredients) {
    std::string line = PageTextToAnsi(raw);
    // A list's bullet drawn as text in its own element, before each line.
    line = WithoutTextBullet(line);
    if (line.empty()) continue;
    // A group heading among the lines; a number may only end it ("Group 2:").
    const size_t lastWord = line.rfind(' ');
    if (line.back() == ':' && lastWord != std::string::npos && line.find_first_of("0123456789") >= lastWord &&
        line.find_first_not_of("0123456789:", lastWord + 1) == std::string::npos && lastWord > 0) {
      line.pop_back();
      builder.AddIngredientText("\r" + line + ":\r\r");
      continue;
    }
    if (line.back() == ':' && line.find_first_of("0123456789") == std::string::npos) {
      while (!line.empty() && line.back() == ':') line.pop_back();
      builder.AddIngredientText("\r" + line + ":\r\r");
      continue;
    }
    AddIngredientLine(builder, line);
  }
  for (const PageStep& step : recipe.steps) {
    std::string text = PageTextToAnsi(step.text);
    if (text.empty()) continue;
    if (step.heading) {
      while (!text.empty() && text.back() == ':') text.pop_back();
      builder.AddDirectionText("\r" + text + ":\r\r");
    } else {
      builder.AddDirectionText(text + "\r\r");
    }
  }
}

std::string PageCanonicalUrl(std::string_view page) {
  std::string og, canonical;
  ForEachHeadTag(page, [&](std::string_view tag) {
    if (textops::LowerAscii(tag.substr(0, 5)) == "<link") {
      if (HasWord(textops::LowerAscii(Attr(tag, "rel")), "canonical")) {
        std::string href(textops::TrimControl(Attr(tag, "href")));
        if (href.rfind("http", 0) == 0) canonical = std::move(href);
      }
    } else if (og.empty() && textops::LowerAscii(Attr(tag, "property")) == "og:url") {
      std::string content(textops::TrimControl(Attr(tag, "content")));
      if (content.rfind("http", 0) == 0) og = std::move(content);
    }
    return canonical.empty();
  });
  return canonical.empty() ? og : canonical;
}

}  // namespace pantrela
