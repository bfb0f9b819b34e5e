#include "ingredients/measures.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/numtext.h"
#include "foundation/text.h"

namespace pantrela {

using textops::ReplaceAll;

std::string IngredientFormatLabel(int ingredientFormat) {
  if (ingredientFormat < 0 || ingredientFormat >= int(kIngredientFormatLabels.size())) return {};
  return kIngredientFormatLabels[size_t(ingredientFormat)];
}

bool ChooseIngredientFormat(Dialogs& dialogs, int32_t& ingredientFormat) {
  std::vector<std::string> choices(kIngredientFormatLabels.begin(), kIngredientFormatLabels.end());
  int selected = (ingredientFormat >= 0 && ingredientFormat <= 2) ? ingredientFormat : 0;
  int button = dialogs.ChooseFromList("Select Format of Ingredient Measurements", choices, "OK|Cancel", selected);
  if (button != 1 || selected < 0 || selected > 2) return false;
  ingredientFormat = selected;
  return true;
}

namespace {

struct FractionBound {
  float below;  // single precision, compared against a double
  const char* text;
};

constexpr FractionBound kFractions[] = {
    {0.0372f, nullptr}, {0.0937f, "1/16"}, {0.1562f, "1/8"},  {0.2187f, "3/16"},  {0.2812f, "1/4"},
    {0.3229f, "5/16"},  {0.3541f, "1/3"},  {0.4062f, "3/8"},  {0.4687f, "7/16"},  {0.5312f, "1/2"},
    {0.5937f, "9/16"},  {0.6475f, "5/8"},  {0.6787f, "2/3"},  {0.7187f, "11/16"}, {0.7812f, "3/4"},
    {0.8437f, "13/16"}, {0.9062f, "7/8"},  {0.9687f, "15/16"},
};

}  // namespace

std::string FormatQuantity(double value) {
  if (!std::isfinite(value)) return "0";
  // Whole parts beyond 64 bits cannot be written; quantities never get near.
  constexpr double kLimit = 9.0e18;
  if (value > kLimit) value = kLimit;
  if (value < -kLimit) value = -kLimit;
  double wholePart = std::trunc(value);
  double f = value - wholePart;
  int64_t whole = int64_t(wholePart);
  const char* fraction = nullptr;
  bool found = false;
  for (const FractionBound& b : kFractions) {
    if (f < double(b.below)) {
      fraction = b.text;
      found = true;
      break;
    }
  }
  if (!found) ++whole;
  if (!fraction) return Plain(whole);
  if (whole >= 1) return Plain(whole) + "-" + fraction;
  return fraction;
}

std::string FormatIngredientLine(int32_t quantity, std::string_view unit, std::string_view item) {
  std::string_view u = textops::TrimSpaces(unit);
  std::string_view i = textops::TrimSpaces(item);
  std::string line;
  if (quantity >= 5) line = FormatQuantity(double(quantity) / 100.0);
  line.reserve(line.size() + u.size() + i.size() + 2);
  // Amount, unit and item joined by single blanks; empty parts leave no blank.
  for (std::string_view part : {u, i}) {
    if (part.empty()) continue;
    if (!line.empty()) line += ' ';
    line.append(part);
  }
  return line;
}

namespace {

// Bytes that can start something CleanImportLine changes: control bytes,
// the marks it removes or replaces, and the first byte of the pairs it
// looks for ("<b>", " .", "(-").
constexpr auto kCleanTriggers = [] {
  std::array<bool, 256> t{};
  for (int c : {0, 9, 10, 146, 153, 169, 174, 188, 189, 190, int('<'), int(' '), int('(')}) t[size_t(c)] = true;
  return t;
}();

// True when no step of CleanImportLine would change the text, found in one
// pass; most text runs and tags of a web page need nothing.
bool NothingToClean(std::string_view t) {
  if (!t.empty() && t[0] == '-') return false;
  const size_t n = t.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = (unsigned char)t[i];
    if (!kCleanTriggers[c]) continue;
    const std::string_view rest = t.substr(i + 1);
    switch (c) {
      case '<':
        if (rest.starts_with("b>") || rest.starts_with("B>") || rest.starts_with("/b>") || rest.starts_with("/B>"))
          return false;
        break;
      case ' ':
        if (!rest.empty() && (rest[0] == '.' || rest[0] == ',' || rest[0] == '-' || rest[0] == '/')) return false;
        break;
      case '(':
        if (!rest.empty() && rest[0] == '-') return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

// Each step runs only when every byte of what it looks for occurs in the
// text (or was brought in by an earlier step), and the steps that look for a
// blank before something only when the pass that notes the bytes saw such a
// place. Those places are only searched again once a step has joined bytes
// that were apart (removing control bytes or bold tags, spelling out
// fractions). This spares the many searches a typical line would make for
// nothing.
void CleanImportLine(std::string& text) {
  if (NothingToClean(text)) return;
  std::array<bool, 256> has{};
  bool spaceDot = false, spaceComma = false, dashedFraction = false, spacedFraction = false;
  {
    const char* s = text.data();
    const size_t n = text.size();
    auto digit = [&](size_t i, char high) { return i < n && s[i] >= '1' && s[i] <= high; };
    for (size_t i = 0; i < n; ++i) {
      has[(unsigned char)s[i]] = true;
      if (s[i] != ' ' || i + 1 == n) continue;
      switch (s[i + 1]) {
        case '.': spaceDot = true; break;
        case ',': spaceComma = true; break;
        case '-': dashedFraction = dashedFraction || (digit(i + 2, '7') && i + 3 < n && s[i + 3] == '/'); break;
        case '/': spacedFraction = spacedFraction || (i > 0 && digit(i - 1, '3')); break;
        default: break;
      }
    }
  }
  auto any = [&](unsigned char c) { return has[c]; };
  bool joined = false;
  for (unsigned char c : {0, 9, 10, 153, 169, 174, 0xBC, 0xBD, 0xBE}) joined = joined || any(c);
  if (any(0)) textops::RemoveChar(text, '\0');
  if (any('\t')) {
    for (char& c : text)
      if (c == '\t') c = ' ';
    has[' '] = true;
  }
  if (any('\n')) textops::RemoveChar(text, '\n');
  if (any(153)) textops::RemoveChar(text, char(153));  // trade mark
  if (any(169)) textops::RemoveChar(text, char(169));  // copyright
  if (any(174)) textops::RemoveChar(text, char(174));  // registered
  const std::pair<unsigned char, const char*> fractions[] = {{0xBC, "1/4"}, {0xBD, "1/2"}, {0xBE, "3/4"}};
  for (const auto& [byte, with] : fractions) {
    if (!any(byte)) continue;
    ReplaceAll(text, std::string_view(reinterpret_cast<const char*>(&byte), 1), with);
    for (const char* p = with; *p; ++p) has[(unsigned char)*p] = true;
  }
  // Removing a blank before "." or "," joins nothing the later steps look for.
  if (joined || spaceDot) ReplaceAll(text, " .", ".");
  if (joined || spaceComma) ReplaceAll(text, " ,", ",");
  if (any(146)) {
    for (char& c : text)
      if ((unsigned char)c == 146) c = '\'';
    has['\''] = true;
  }
  if (any('<') && any('>') && (any('b') || any('B'))) {
    const size_t before = text.size();
    ReplaceAll(text, "<b>", "");
    ReplaceAll(text, "<B>", "");
    ReplaceAll(text, "</b>", "");
    ReplaceAll(text, "</B>", "");
    joined = joined || text.size() != before;
  }
  {
    size_t lead = 0;
    while (lead < text.size() && text[lead] == '-') ++lead;
    if (lead) text.erase(0, lead);
  }
  if (any('(') && any('-') && any('/') && text.find("(-") != std::string::npos) {
    for (const char* d : {"2", "3", "4", "5", "6", "8"}) {
      ReplaceAll(text, std::string("(-1/") + d, std::string("(1/") + d);
    }
  }
  // " -1/" and the like; replacing one makes no other, nor a spaced fraction.
  if (joined || dashedFraction) {
    for (const char* d : {"1", "2", "3", "4", "5", "6", "7"}) {
      if (any((unsigned char)*d)) ReplaceAll(text, std::string(" -") + d + "/", std::string(" ") + d + "/");
    }
  }
  // Spaced fractions; a self-closing tag ("<br />") has the blank and the
  // slash but no digit before them.
  if (joined || spacedFraction) {
    const std::pair<const char*, const char*> spaced[] = {
        {"1 / 2 ", "1/2 "}, {"1 / 3 ", "1/3 "}, {"1 / 4 ", "1/4 "}, {"1 / 8 ", "1/8 "}, {"2 / 3 ", "2/3 "},
        {"3 / 4 ", "3/4 "}, {" 1 /2", " 1/2"},  {" 1 /3", " 1/3"},  {" 1 /4", " 1/4"},  {" 1 /8", " 1/8"}};
    for (const auto& [from, to] : spaced) {
      bool digits = true;
      for (const char* p = from; *p; ++p) digits = digits && any((unsigned char)*p);
      if (digits) ReplaceAll(text, from, to);
    }
  }
}

}  // namespace pantrela
