/*
 * Converts a list of names to the hand-over text and back. Join leaves a single plain name bare
 * and otherwise quotes every name, doubling any quote inside it. Split reverses that: a text with
 * no quote is one name, and any other text is read as quoted names and space-separated runs.
 */
#include "foundation/hand_over.h"

namespace pantrela {

namespace {

bool Plain(const std::string& name) {
  return !name.empty() && name.find_first_of(" \"\t\r\n") == std::string::npos;
}

std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string JoinHandOverNames(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  if (names.size() == 1 && Plain(names[0])) return names[0];
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ' ';
    out += Quoted(n);
  }
  return out;
}

std::vector<std::string> SplitHandOverNames(const std::string& text) {
  std::vector<std::string> out;
  // Without a quote the whole text is one name, spaces included, so a path with spaces written
  // bare still comes back whole.
  if (text.find('"') == std::string::npos) {
    if (!text.empty()) out.push_back(text);
    return out;
  }
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::string name;
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] != '"') {
          name += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          name += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      while (i < text.size() && text[i] != ' ') name += text[i++];
    }
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

}  // namespace pantrela
