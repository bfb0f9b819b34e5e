/*
 * Holds single-byte text helpers: case mapping of whole strings built on the header's character
 * functions, trims of different character sets through one shared scan, a caseless suffix test,
 * and in-place replace and remove. The trims return views into their argument, so a view is valid
 * only while the argument's storage lives.
 */
#include "foundation/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pantrela::textops {

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  LowerAsciiInPlace(out);
  return out;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAsciiChar(c);
  return out;
}

// Sixteen bytes at a time where the processor allows: the page walk lowers
// every tag of a page.
void LowerAsciiInPlace(std::string& s) {
  char* p = s.data();
  const size_t n = s.size();
  size_t i = 0;
#if defined(__SSE2__)
  // Signed compares: bytes above 127 are below "A" and stay as they are.
  const __m128i beforeA = _mm_set1_epi8('A' - 1), afterZ = _mm_set1_epi8('Z' + 1), bit = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // A byte counts as upper case when it lies between 'A' and 'Z'; its lane then gets 0x20 ORed
    // in, so 'Q' (0x51) becomes 'q' (0x71), while '[' and 'a' are left unchanged.
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(x, beforeA), _mm_cmplt_epi8(x, afterZ));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_or_si128(x, _mm_and_si128(upper, bit)));
  }
#endif
  // The last n % 16 bytes, or all of them without SSE2, are done one at a time; for a 20-byte
  // string this loop handles bytes 16 to 19.
  for (; i < n; ++i) p[i] = LowerAsciiChar(p[i]);
}

std::string Lower1252Text(std::string_view s) {
  std::string out(s);
  LowerInPlace(out);
  return out;
}

void LowerInPlace(std::string& s) {
  for (char& ch : s) ch = char(Lower1252((unsigned char)ch));
}

namespace {

template <typename Drop>
std::string_view TrimWhere(std::string_view s, Drop drop) {
  size_t b = 0, e = s.size();
  while (b < e && drop((unsigned char)s[b])) ++b;
  while (e > b && drop((unsigned char)s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string_view TrimSpaces(std::string_view s) {
  return TrimWhere(s, [](unsigned char c) { return c == ' '; });
}

void TrimSpacesInPlace(std::string& s) {
  // Trailing spaces are cut first, so the erase at the front moves only the bytes that are kept.
  size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  s.resize(e);
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  if (b) s.erase(0, b);
}

std::string_view TrimBlanks(std::string_view s) {
  return TrimWhere(s, [](unsigned char c) { return c == ' ' || c == '\t'; });
}

std::string_view TrimWhitespace(std::string_view s) {
  return TrimWhere(s, [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string_view TrimControl(std::string_view s) {
  // Drops every byte from 0 to 32: control characters, tabs, line breaks and the space.
  return TrimWhere(s, [](unsigned char c) { return c <= 32; });
}

std::string_view Trim(std::string_view s, std::string_view chars) {
  return TrimWhere(s, [chars](unsigned char c) { return chars.find(char(c)) != std::string_view::npos; });
}

// lowerTail must already be lower case, because only the bytes of s are lowered before the
// compare.
bool EndsWithCaseless(std::string_view s, std::string_view lowerTail) {
  if (s.size() < lowerTail.size()) return false;
  const size_t from = s.size() - lowerTail.size();
  for (size_t i = 0; i < lowerTail.size(); ++i)
    if (Lower1252((unsigned char)s[from + i]) != (unsigned char)lowerTail[i]) return false;
  return true;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  size_t pos = s.find(from);
  if (pos == std::string::npos) return;
  // With equal lengths each match is replaced in place. The search resumes after the inserted
  // text, so a replacement that contains `from` is not matched again.
  if (from.size() == to.size()) {
    while (pos != std::string::npos) {
      s.replace(pos, from.size(), to);
      pos = s.find(from, pos + to.size());
    }
    return;
  }
  std::string out;
  out.reserve(s.size() + (to.size() > from.size() ? 8 * (to.size() - from.size()) : 0));
  size_t last = 0;
  while (pos != std::string::npos) {
    out.append(s, last, pos - last);
    out.append(to);
    last = pos + from.size();
    pos = s.find(from, last);
  }
  out.append(s, last, std::string::npos);
  s.swap(out);
}

void RemoveChar(std::string& s, char c) {
  size_t pos = s.find(c);
  if (pos == std::string::npos) return;
  size_t w = pos;
  // Compacts in place: w trails r and takes each kept byte, so "a,b,,c" with ',' ends as "abc" of
  // size 3.
  for (size_t r = pos; r < s.size(); ++r)
    if (s[r] != c) s[w++] = s[r];
  s.resize(w);
}

}  // namespace pantrela::textops
