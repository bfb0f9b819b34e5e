#include "web/entities.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "ingredients/measures.h"
#include "platform/codepage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


namespace pantrela {
namespace {

struct EntityRow {
  std::vector<std::string> keys;
  std::string text;
};

// HTML names of the characters 160 to 255, as the table was first written:
// four of them are misspelt. Those stay keys (text written for them still
// decodes) and the right spelling is added beside each, so that "&Eacute;"
// on a page is decoded instead of staying in the recipe as written.
const char* const kLatinNames[96] = {
    "&nbsp;",   "&iexcl;",  "&cent;",   "&pound;",  "&curren;", "&yen;",    "&brvbar;", "&sect;",
    "&uml;",    "&copy;",   "&ordf;",   "&laquo;",  "&not;",    "&shy;",    "&reg;",    "&macr;",
    "&deg;",    "&plusmn",  "&sup2;",   "&sup3;",   "&acute;",  "&micro;",  "&para;",   "&middot",
    "&cedil;",  "&sup1;",   "&ordm;",   "&raquo;",  "&frac14;", "&frac12;", "&frac34;", "&iquest;",
    "&Agrave;", "&Aacute;", "&Acirc;",  "&Atilde;", "&Auml;",   "&Aring;",  "&AElig;",  "&Ccedil;",
    "&Egrave;", "&Eacute",  "&Ecirc;",  "&Euml;",   "&Igrave;", "&Iacute;", "&Icirc;",  "&Iuml;",
    "&ETH;",    "&Ntilde;", "&Ograve;", "&Oacute;", "&Ocirc;",  "&Otilde;", "&Ouml;",   "&times;",
    "&Oslash;", "&Ugrave;", "&Uacute;", "&Ucirc;",  "&Uuml;",   "&Yaccute;", "&THORN;", "&szlig;",
    "&agrave;", "&aacute;", "&acirc;",  "&atilde;", "&auml;",   "&aring;",  "&aelig;",  "&ccedil;",
    "&egrave;", "&eacute;", "&ecirc;",  "&euml;",   "&igrave;", "&iacute;", "&icirc;",  "&iuml;",
    "&eth;",    "&ntilde;", "&ograve;", "&oacute;", "&ocirc;",  "&otilde;", "&ouml;",   "&divide;",
    "&oslash;", "&ugrave;", "&uacute;", "&ucirc;",  "&uuml;",   "&yacute;", "&thorn;",  "&yuml;"};

// The right key of each misspelt name above.
const char* RightSpelling(unsigned cp) {
  switch (cp) {
    case 177: return "&plusmn;";
    case 183: return "&middot;";
    case 201: return "&Eacute;";
    case 221: return "&Yacute;";
    default: return nullptr;
  }
}

std::string Hex2(unsigned v) {
  static const char* const kDigits = "0123456789ABCDEF";
  return {kDigits[(v >> 4) & 15], kDigits[v & 15]};
}

// The UTF-8 bytes of a code point written as upper-case hexadecimal pairs.
std::string Utf8Key(unsigned cp) {
  if (cp < 0x80) return Hex2(cp);
  if (cp < 0x800) return Hex2(0xC0 | (cp >> 6)) + Hex2(0x80 | (cp & 63));
  return Hex2(0xE0 | (cp >> 12)) + Hex2(0x80 | ((cp >> 6) & 63)) + Hex2(0x80 | (cp & 63));
}

std::string Numeric(unsigned cp) { return "&#" + std::to_string(cp) + ";"; }

std::vector<EntityRow> BuildRows() {
  std::vector<EntityRow> rows;
  for (unsigned cp : {10u, 13u, 32u}) rows.push_back({{Numeric(cp)}, " "});
  for (unsigned cp = 33; cp <= 126; ++cp) {
    EntityRow r{{Numeric(cp)}, std::string(1, char(cp))};
    switch (cp) {
      case '"': r.keys.push_back("&quot;"); break;
      case '&': r.keys.push_back("&amp;"); break;
      case '\'': r.keys.push_back("&apos;"); break;
      case '<': r.keys.push_back("&lt;"); break;
      case '>': r.keys.push_back("&gt;"); break;
      default: break;
    }
    rows.push_back(r);
  }
  for (unsigned cp = 160; cp <= 255; ++cp) {
    std::string text(1, char(cp));
    switch (cp) {
      case 160: text = " "; break;
      case 173: text = "-"; break;
      case 184: text = ","; break;
      case 188: text = "-1/4"; break;
      case 189: text = "-1/2"; break;
      case 190: text = "-3/4"; break;
      default: break;
    }
    EntityRow r{{Numeric(cp), kLatinNames[cp - 160], Utf8Key(cp)}, text};
    if (const char* right = RightSpelling(cp)) r.keys.push_back(right);
    rows.push_back(r);
  }
  struct Wide {
    unsigned cp;
    const char* name;  // "" when the row has no HTML name
    const char* text;
  };
  static const Wide kWide[] = {
      {8194, "&ensp;", " "},   {8195, "&emsp;", " "},     {8201, "&thinsp;", " "},
      {8208, "", "-"},         {8209, "", "-"},           {8210, "", "-"},
      {8211, "&ndash;", "-"},  {8212, "&mdash;", "-"},    {8213, "", "-"},
      {8216, "&lsquo;", "'"},  {8217, "&rsquo;", "'"},    {8218, "&sbquo;", "'"},
      {8219, "", "'"},         {8220, "&ldquo;", "\""},   {8221, "&rdquo;", "\""},
      {8222, "&bdquo;", "\""}, {8223, "", "\""},          {8226, "&bull;", "\xB7"},
      {8227, "", "\xB7"},      {8228, "", "."},           {8229, "", ".."},
      {8230, "&hellip;", "..."}, {8232, "", "\r"},        {8233, "", "\r"},
      {8260, "&frasl;", "/"},  {8482, "&trade;", "\x99"}, {8531, "&frac13;", "-1/3"},
      {8532, "&frac23;", "-2/3"}, {8533, "&frac15;", "-1/5"}, {8534, "&frac25;", "-2/5"},
      {8535, "&frac35;", "-3/5"}, {8536, "&frac45;", "-4/5"}, {8537, "&frac16;", "-1/6"},
      {8538, "&frac56;", "-5/6"}, {8539, "&frac18;", "-1/8"}, {8540, "&frac38;", "-3/8"},
      {8541, "&frac58;", "-5/8"}, {8542, "&frac78;", "-7/8"},
  };
  for (const Wide& w : kWide) {
    EntityRow r{{Numeric(w.cp)}, w.text};
    if (*w.name) r.keys.push_back(w.name);
    r.keys.push_back(Utf8Key(w.cp));
    rows.push_back(r);
  }
  // Square bullets, known only by their UTF-8 bytes; the last key was first
  // written with a lower-case digit, which no decoded sequence gives.
  rows.push_back({{"E296A0", "E296A1", "E296Ab", "E296AA"}, " "});
  return rows;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the stored keys use upper-case digits only
}

// The table, keyed as written, and the same rows reached directly: by the
// number of a decimal key and by the bytes of a UTF-8 key, so that decoding a
// reference or a sequence builds no key text.
struct EntityTable {
  int rowCount = 0;
  std::unordered_map<std::string, std::string> byKey;
  std::vector<const std::string*> byNumber;       // "&#189;" at 189
  std::array<const std::string*, 2 * 256> byPair{};  // C2/C3 and the next byte
  std::array<const std::string*, 64 * 64> byTriple{};  // E2 and two continuation bytes
  EntityTable() {
    std::vector<EntityRow> rows = BuildRows();
    rowCount = int(rows.size());
    for (const EntityRow& r : rows)
      for (const std::string& k : r.keys) byKey.emplace(k, r.text);
    for (const auto& [key, text] : byKey) {
      if (key.size() > 3 && key[0] == '&' && key[1] == '#' && key.back() == ';' && key[2] != '0') {
        size_t n = 0;
        bool digits = true;
        for (size_t i = 2; i + 1 < key.size(); ++i) {
          if (key[i] < '0' || key[i] > '9') digits = false;
          else n = n * 10 + size_t(key[i] - '0');
        }
        if (!digits) continue;
        if (byNumber.size() <= n) byNumber.resize(n + 1, nullptr);
        byNumber[n] = &text;
        continue;
      }
      if (key.size() != 4 && key.size() != 6) continue;
      int bytes[3] = {0, 0, 0};
      bool hex = true;
      for (size_t i = 0; i < key.size(); i += 2) {
        const int hi = HexDigitValue(key[i]), lo = HexDigitValue(key[i + 1]);
        if (hi < 0 || lo < 0) hex = false;
        else bytes[i / 2] = hi * 16 + lo;
      }
      if (!hex) continue;
      if (key.size() == 4 && (bytes[0] == 194 || bytes[0] == 195)) byPair[size_t((bytes[0] - 194) * 256 + bytes[1])] = &text;
      if (key.size() == 6 && bytes[0] == 226 && bytes[1] >= 0x80 && bytes[1] < 0xC0 && bytes[2] >= 0x80 &&
          bytes[2] < 0xC0)
        byTriple[size_t((bytes[1] - 0x80) * 64 + (bytes[2] - 0x80))] = &text;
    }
  }
  const std::string* Number(int64_t n) const {
    return n >= 0 && uint64_t(n) < byNumber.size() ? byNumber[size_t(n)] : nullptr;
  }
};

const EntityTable& Table() {
  static const EntityTable table;
  return table;
}

}  // namespace

bool DecodesUtf8Sequence(std::string_view b) {
  const auto at = [&b](size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() == 2 && (at(0) == 194 || at(0) == 195))
    return Table().byPair[size_t((at(0) - 194) * 256 + at(1))] != nullptr;
  if (b.size() == 3 && at(0) == 226 && at(1) >= 0x80 && at(1) < 0xC0 && at(2) >= 0x80 && at(2) < 0xC0)
    return Table().byTriple[size_t((at(1) - 0x80) * 64 + (at(2) - 0x80))] != nullptr;
  return false;
}

namespace {

const std::string* Find(const std::string& key) {
  const auto& m = Table().byKey;
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The leading number of a reference's digits as BASIC's VAL reads it:
// blanks skipped, an optional sign, then digits. At most nine characters
// reach here, so the value cannot overflow. A negative number other than
// 0 has no row.
int64_t DecimalOf(std::string_view digits) {
  size_t i = 0;
  while (i < digits.size() && digits[i] == ' ') ++i;
  bool negative = false;
  if (i < digits.size() && (digits[i] == '-' || digits[i] == '+')) negative = digits[i++] == '-';
  int64_t v = 0;
  while (i < digits.size() && digits[i] >= '0' && digits[i] <= '9') v = v * 10 + (digits[i++] - '0');
  return negative && v != 0 ? -1 : v;
}

int64_t HexOf(std::string_view digits) {
  int64_t v = 0;
  for (size_t i = 0; i < digits.size() && IsHexDigit(digits[i]); ++i) v = v * 16 + HexValue(digits[i]);
  return v;
}

// True when decoding surely leaves the text as it is: no control byte, "&"
// or byte above 127, no "<" but a first one that starts no bold tag, no
// leading "-", and no blank or "(" before ".", ",", "-" or "/" (the pairs
// the clean-up of imported lines looks at). False means: decode to be sure.
// Most text runs and tags of a page pass, sixteen bytes at a time.
bool DecodesToItself(std::string_view t) {
  const size_t n = t.size();
  const char* s = t.data();
  size_t i = 0;
  if (n > 0 && s[0] == '-') return false;
  if (n > 0 && s[0] == '<') {
    const std::string_view rest = t.substr(1);
    if (rest.starts_with("b>") || rest.starts_with("B>") || rest.starts_with("/b>") || rest.starts_with("/B>"))
      return false;
    i = 1;
  }
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<');
  const __m128i firstMask = _mm_set1_epi8(char(0xF7)), secondMask = _mm_set1_epi8(char(0xFC)),
                second = _mm_set1_epi8(0x2C);
  for (; i + 17 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
    // Signed: control bytes and bytes above 127 are both below a blank.
    __m128i bad = _mm_or_si128(_mm_cmplt_epi8(x, space), _mm_cmpeq_epi8(x, amp));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(x, lt));
    // A blank or "(" (0x20, 0x28) before one of ",-./" (0x2C to 0x2F).
    const __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(x, firstMask), space),
                                       _mm_cmpeq_epi8(_mm_and_si128(y, secondMask), second));
    if (_mm_movemask_epi8(_mm_or_si128(bad, pair)) != 0) return false;
  }
#endif
  for (; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 32 || c > 127 || c == '&' || c == '<') return false;
    if ((c & 0xF7) == 0x20 && i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xFC) == 0x2C) return false;
  }
  return true;
}

// Bytes at which decoding does more than copy.
constexpr auto kDecodeTriggers = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 32; ++c) t[size_t(c)] = true;
  for (int c : {int('&'), 194, 195, 226}) t[size_t(c)] = true;
  return t;
}();

// The first byte from `i` on at which decoding does more than copy, or `n`;
// sixteen bytes at a time past runs of plain ASCII.
size_t NextTrigger(const char* s, size_t i, size_t n) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20), amp = _mm_set1_epi8('&');
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // Signed: control bytes and bytes above 127 are both below a blank.
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(x, space), _mm_cmpeq_epi8(x, amp))) == 0) continue;
    for (size_t k = i; k < i + 16; ++k) {
      if (kDecodeTriggers[static_cast<unsigned char>(s[k])]) return k;
    }
  }
#endif
  while (i < n && !kDecodeTriggers[static_cast<unsigned char>(s[i])]) ++i;
  return i;
}

}  // namespace

std::string LookupEntity(std::string_view key) {
  const std::string* hit = Find(std::string(key));
  return hit ? *hit : std::string();
}

int EntityRowCount() { return Table().rowCount; }

void DecodeEntities(std::string& text) {
  if (DecodesToItself(text)) return;
  // Most other text runs and tags hold nothing to decode: only the clean-up
  // applies.
  const size_t n = text.size();
  const char* const s = text.data();
  size_t i = NextTrigger(s, 0, n);
  if (i == n) {
    CleanImportLine(text);
    return;
  }
  const EntityTable& table = Table();
  std::string out;
  out.reserve(n);
  out.append(s, i);
  std::string key;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!kDecodeTriggers[c]) {
      const size_t run = NextTrigger(s, i + 1, n);
      out.append(s + i, run - i);
      i = run;
    } else if (c == 9 || c == 10) {
      out += ' ';
      ++i;
    } else if (c < 32) {
      ++i;
    } else if (c == '&') {
      // A reference ends at a ";" within the next nine characters.
      const size_t reach = std::min(n, i + 10);
      const void* found = std::memchr(s + i + 1, ';', reach - std::min(reach, i + 1));
      const std::string* hit = nullptr;
      size_t semi = 0;
      if (found) {
        semi = size_t(static_cast<const char*>(found) - s);
        std::string_view cand(s + i, semi - i + 1);
        if (cand.size() >= 3 && cand[1] == '#' && (cand[2] == 'x' || cand[2] == 'X')) {
          hit = table.Number(HexOf(cand.substr(3, cand.size() - 4)));
        } else if (cand.size() >= 2 && cand[1] == '#') {
          hit = table.Number(DecimalOf(cand.substr(2, cand.size() - 3)));
        } else {
          key.assign(cand);
          hit = Find(key);
        }
      }
      if (hit) {
        out += *hit;
        i = semi + 1;
      } else {
        out += '&';
        ++i;
      }
    } else if ((c == 194 || c == 195) && i + 1 < n) {
      if (const std::string* hit = table.byPair[size_t((c - 194) * 256 + static_cast<unsigned char>(s[i + 1]))]) {
        out += *hit;
        i += 2;
      } else {
        out += char(c);
        ++i;
      }
    } else if (c == 226 && i + 2 < n) {
      const unsigned b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
      const std::string* hit = nullptr;
      if (b1 >= 0x80 && b1 < 0xC0 && b2 >= 0x80 && b2 < 0xC0) hit = table.byTriple[(b1 - 0x80) * 64 + (b2 - 0x80)];
      if (hit) {
        out += *hit;
        i += 3;
      } else {
        out += char(c);
        ++i;
      }
    } else {
      out += char(c);
      ++i;
    }
  }
  CleanImportLine(out);
  text = std::move(out);
}

namespace {

// Windows-1252 byte of a Unicode code point (a Latin letter the code page
// lacks as its plain letter); '?' when it has none.
char ToCp1252(char32_t u) { return Cp1252Byte(uint32_t(u)); }

}  // namespace

std::string MapClipboardUnicode(std::u16string_view units) {
  static const char* const kThirds[12] = {"-1/3", "-2/3", "-1/5", "-2/5", "-3/5", "-4/5",
                                          "-1/6", "-5/6", "-1/8", "-3/8", "-5/8", "-7/8"};
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u == 0) break;
    switch (u) {
      case 9: out += ' '; continue;
      case 169: case 174: case 8226: case 8227: case 8482: continue;
      case 188: out += "-1/4"; continue;
      case 189: out += "-1/2"; continue;
      case 190: out += "-3/4"; continue;
      case 8211: case 8212: out += '-'; continue;
      case 8216: case 8217: out += '\''; continue;
      case 8220: case 8221: case 8243: out += '"'; continue;
      default: break;
    }
    if (u >= 8531 && u <= 8542) {
      out += kThirds[u - 8531];
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      out += '?';  // a character outside the basic plane: one mark for the pair
      ++i;
    } else {
      out += ToCp1252(u);
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xF4) {
      len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      bool ok = i + len <= s.size();
      char32_t v = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
      for (size_t k = 1; ok && k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) ok = false;
        v = (v << 6) | (cc & 63);
      }
      if (ok && ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
                 (v >= 0xD800 && v <= 0xDFFF)))
        ok = false;
      if (ok) cp = v;
      else len = 1;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
    i += len;
  }
  return out;
}

std::string MapClipboardUtf8(std::string_view utf8) { return MapClipboardUnicode(Utf8ToUtf16(utf8)); }

}  // namespace pantrela
