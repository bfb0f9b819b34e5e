#include "ingredients/measures.h"

#include <string.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/numtext.h"
#include "ingredients/text_ops.h"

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

bool Occurs(std::string_view text, std::string_view part) {
  return ::memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

// Whether `part` occurs at a place `fits` accepts (given its offset).
template <class Fits>
bool OccursWhere(std::string_view text, std::string_view part, Fits fits) {
  for (size_t from = 0; from < text.size();) {
    const void* at = ::memmem(text.data() + from, text.size() - from, part.data(), part.size());
    if (!at) return false;
    const size_t p = size_t(static_cast<const char*>(at) - text.data());
    if (fits(p)) return true;
    from = p + 1;
  }
  return false;
}

}  // namespace

// Each step runs only when every byte of what it looks for occurs in the
// text (or was brought in by an earlier step), which spares the many
// searches a typical line would make for nothing.
void CleanImportLine(std::string& text) {
  if (NothingToClean(text)) return;
  std::array<bool, 256> has{};
  for (char c : text) has[(unsigned char)c] = true;
  auto any = [&](unsigned char c) { return has[c]; };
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
  if (any(' ') && any('.') && Occurs(text, " .")) ReplaceAll(text, " .", ".");
  if (any(' ') && any(',') && Occurs(text, " ,")) ReplaceAll(text, " ,", ",");
  if (any(146)) {
    for (char& c : text)
      if ((unsigned char)c == 146) c = '\'';
    has['\''] = true;
  }
  if (any('<') && any('>') && (any('b') || any('B'))) {
    ReplaceAll(text, "<b>", "");
    ReplaceAll(text, "<B>", "");
    ReplaceAll(text, "</b>", "");
    ReplaceAll(text, "</B>", "");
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
  // Each pattern below holds its pair (" -", " /") with a digit beside it,
  // and replacing one never makes another pair, so a text without such a
  // place is left alone.
  auto digitAt = [&](size_t i, char high) { return i < text.size() && text[i] >= '1' && text[i] <= high; };
  if (any(' ') && any('-') && any('/') &&
      OccursWhere(text, " -", [&](size_t p) { return digitAt(p + 2, '7') && p + 3 < text.size() && text[p + 3] == '/'; })) {
    for (const char* d : {"1", "2", "3", "4", "5", "6", "7"}) {
      if (any((unsigned char)*d)) ReplaceAll(text, std::string(" -") + d + "/", std::string(" ") + d + "/");
    }
  }
  // Spaced fractions; a self-closing tag ("<br />") has the blank and the
  // slash but none of the digits.
  if (any(' ') && any('/') && OccursWhere(text, " /", [&](size_t p) { return p > 0 && digitAt(p - 1, '3'); })) {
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
