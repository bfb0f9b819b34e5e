/*
 * Converts text between Windows-1252 bytes and UTF-8, and decides which of the two a file name is
 * in. Decoding maps bytes 0x80..0x9F through kHigh and every other byte to the code point of the
 * same number. Encoding parses each UTF-8 sequence into a code point and maps it back through
 * Cp1252Byte, which falls back to the plain-letter tables for the Latin extended ranges. LooksUtf8
 * drives FileNameForDisplay and FileNameForDisk, so a name already in the wanted form passes
 * through unchanged.
 */
#include "platform/codepage.h"

#include <cstdint>

namespace pantrela {

namespace {

// Characters of 0x80..0x9F; the other bytes equal their code point.
const uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};


// The plain letters of Latin Extended-A and -B (U+0100 to U+024F) and of
// Latin Extended Additional (U+1E00 to U+1EFF), '?' where there is none (or
// where Windows-1252 has the character itself).
constexpr char kLatinExtended[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOo??RrRrRrSsSsSs??TtTtTtUuUuUuUuUuUuWwYy?ZzZz??s"
    "bB?????Cc?D????????G????Kkl??NnOOo?????????tTtTUu?VYyZz?????????"
    "?????????????AaIiOoUuUuUuUuUu?AaAa??GgGgKkOoOo??j???Gg??NnAa????"
    "AaAaEeEeIiIiOoOoRrRrUuUuSsTt??Hh??????AaEeOoOoOoOoYylntj??ACc?Ts"
    "z??B??EeJj??RrYy";
// Indexed by cp - 0x1E00, one char per code point, like kLatinExtended is by cp - 0x100.
constexpr char kLatinAdditional[] =
    "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"
    "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"
    "WwWwWwWwWwXxXxYyZzZzZzhtwy??????AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
    "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy??????";
// Each table holds one char per code point of its range plus the literal's terminating NUL, so
// these sizes tie the lookups in Cp1252Byte to their range bounds: 0x150 entries for the first,
// 0x100 for the second.
static_assert(sizeof kLatinExtended == 0x250 - 0x100 + 1 && sizeof kLatinAdditional == 0x100 + 1);

}  // namespace

// The sequence length follows from the code point's size: below 0x80 one byte, below 0x800 two,
// below 0x10000 three, otherwise four. For example, U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 =
// 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

char Cp1252Byte(uint32_t cp) {
  // ASCII and 0xA0..0xFF have the same number in both encodings, so they are returned as they are.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
  // The characters of 0x80..0x9F are found by searching kHigh; the byte is 0x80 plus the index of
  // the match.
  for (int k = 0; k < 32; ++k)
    if (kHigh[k] == cp) return char(0x80 + k);
  // Both range ends are exclusive, matching the table sizes checked above.
  if (cp >= 0x100 && cp < 0x250) return kLatinExtended[cp - 0x100];
  if (cp >= 0x1E00 && cp < 0x1F00) return kLatinAdditional[cp - 0x1E00];
  return '?';
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // An extra eighth is reserved because bytes at 0x80 and above grow to two or three UTF-8 bytes.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (unsigned char c : bytes) AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
  return out;
}

std::string Utf8ToCp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t len;
    // The lead byte gives the sequence length and its own payload bits. A stray continuation byte
    // or an invalid lead byte becomes one '?'.
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { out += '?'; ++i; continue; }
    // A sequence cut off by the end of the text, or holding a byte that is not 10xxxxxx, gives one
    // '?' and moves on by one byte only, so the following bytes are read again as lead bytes.
    bool ok = i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) { out += '?'; ++i; continue; }
    i += len;
    out += Cp1252Byte(cp);
  }
  return out;
}

bool LooksUtf8(std::string_view s) {
  bool high = false;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // `more` is the count of continuation bytes the lead byte announces; it is -1 for a byte that
    // cannot start a sequence.
    int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // This also rejects a sequence that would run past the end of the text.
    if (more < 0 || i + size_t(more) >= s.size()) return false;
    for (int k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(s[i + size_t(k)]) >> 6) != 2) return false;
    }
    high = high || more > 0;
    i += size_t(more) + 1;
  }
  // Pure ASCII gives false. Both FileName functions therefore leave an ASCII name unchanged: one
  // copies it, and Cp1252ToUtf8 maps ASCII to itself.
  return high;
}

std::string FileNameForDisplay(std::string_view name) {
  return LooksUtf8(name) ? Utf8ToCp1252(name) : std::string(name);
}

std::string FileNameForDisk(std::string_view name) {
  return LooksUtf8(name) ? std::string(name) : Cp1252ToUtf8(name);
}

}  // namespace pantrela
