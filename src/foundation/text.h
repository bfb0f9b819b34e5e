// Byte-string helpers shared by every layer above the platform: trims, case
// folding (ASCII and the Windows-1252 letters), prefix, suffix and part
// tests, and BASIC-style replace. Texts are Windows-1252 bytes.
#pragma once

#include <string.h>

#include <string>
#include <string_view>

namespace pantrela::textops {

// ---------------------------------------------------------------- letters

inline constexpr bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A-Z and a-z only; every other byte stays.
inline constexpr char LowerAsciiChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
inline constexpr char UpperAsciiChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Case mapping of the Windows-1252 code page: the ASCII letters, the
// accented Latin letters at 192..254 (not the signs at 215 and 247) and the
// four pairs below 160 (S and Z caron, OE, Y diaeresis).
inline constexpr unsigned char Lower1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 128) return c;
  if (c >= 192 && c <= 222 && c != 215) return c + 32;
  switch (c) {
    case 138: return 154;  // S caron
    case 140: return 156;  // OE
    case 142: return 158;  // Z caron
    case 159: return 255;  // Y diaeresis
    default: return c;
  }
}

inline constexpr unsigned char Upper1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 128) return c;
  if (c >= 224 && c <= 254 && c != 247) return c - 32;
  switch (c) {
    case 154: return 138;
    case 156: return 140;
    case 158: return 142;
    case 255: return 159;
    default: return c;
  }
}

// A Windows-1252 letter that has an upper and a lower case.
inline constexpr bool IsLetter1252(unsigned char c) { return Upper1252(c) != Lower1252(c); }

// ---------------------------------------------------------------- whole texts

std::string LowerAscii(std::string_view s);
std::string UpperAscii(std::string_view s);
void LowerAsciiInPlace(std::string& s);
// Windows-1252 lower case.
std::string Lower1252Text(std::string_view s);
void LowerInPlace(std::string& s);

// ---------------------------------------------------------------- trims

// Blanks (code 32 only) off both ends.
std::string_view TrimSpaces(std::string_view s);
void TrimSpacesInPlace(std::string& s);
// Blanks and tabs.
std::string_view TrimBlanks(std::string_view s);
// Blanks, tabs, CR and LF.
std::string_view TrimWhitespace(std::string_view s);
// Every byte of value 32 or below (blanks and control characters).
std::string_view TrimControl(std::string_view s);
// Every byte found in `chars`.
std::string_view Trim(std::string_view s, std::string_view chars);

// ---------------------------------------------------------------- parts

inline bool StartsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
inline bool EndsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }
// memmem: glibc's search of short needles is several times faster than a
// first-byte scan.
inline bool Contains(std::string_view s, std::string_view part) {
  return part.empty() || ::memmem(s.data(), s.size(), part.data(), part.size()) != nullptr;
}
// `s` ends with `lowerTail` when its letters are lower-cased by the
// Windows-1252 rules; `lowerTail` is given in lower case.
bool EndsWithCaseless(std::string_view s, std::string_view lowerTail);

// ---------------------------------------------------------------- editing

// Replaces every occurrence of `from` by `to` in one left-to-right pass;
// replaced text is not searched again ("---" with "--" -> "-" gives "--").
void ReplaceAll(std::string& s, std::string_view from, std::string_view to);
// Removes every occurrence of the byte c.
void RemoveChar(std::string& s, char c);

}  // namespace pantrela::textops
