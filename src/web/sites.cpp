/*
 * Builds and runs the per-site rule tables that turn a walked HTML page into recipe parts. Small
 * constructors assemble Atoms (single tests), Conds (alternatives of conjunctions) and Actions
 * into Rules. SiteParser takes a fresh copy of a site's rules, Prepare reorders their tests and
 * records the one state each rule needs, and the copy is wrapped in a PageParser. Each parser call
 * builds a Call over the walk's state, accumulator, tag, text, title, servings and photo, and
 * RunChain performs the first matching rule. Actions change that shared state in place and hand
 * finished lines to the RecipeBuilder.
 */
#include "web/sites.h"

#include <string.h>

#include <algorithm>
#include <memory>

#include "import/reader_support.h"
#include "import/recipe_builder.h"
#include "ingredients/ingredient_line.h"
#include "foundation/text.h"
#include "web/entities.h"
#include "web/site_rules.h"

namespace pantrela {
namespace sites {
namespace {

// Builds a std::string from each const char*, so the atom holds its own text rather than pointers.
std::vector<std::string> ToStrings(Words words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const char* w : words) out.emplace_back(w);
  return out;
}

// Attribute, number and negate start empty, zero and false; TagAttr and PrevAttr set the attribute
// afterward.
Atom MakeAtom(Test test, Words words) { return Atom{test, ToStrings(words), {}, 0, false}; }

Action MakeAction(Act act, int32_t number = 0, uint32_t flags = 0, std::vector<std::string> names = {}) {
  return Action{act, number, flags, std::move(names), {}};
}

}  // namespace

Atom Tag(Words words) { return MakeAtom(Test::Tag, words); }
Atom Prev(Words words) { return MakeAtom(Test::Prev, words); }
Atom TagAttr(const char* attribute, Words values) {
  Atom a = MakeAtom(Test::TagAttr, values);
  a.attribute = attribute;
  return a;
}
Atom PrevAttr(const char* attribute, Words values) {
  Atom a = MakeAtom(Test::PrevAttr, values);
  a.attribute = attribute;
  return a;
}
Atom TextIs(Words words) { return MakeAtom(Test::TextIs, words); }
Atom TextStarts(Words words) { return MakeAtom(Test::TextStarts, words); }
Atom TextHas(Words words) { return MakeAtom(Test::TextHas, words); }
Atom AccEnds(Words words) { return MakeAtom(Test::AccEnds, words); }
// The state travels in the number field, which Holds compares with the call's state and
// OnlyInState reads.
Atom InState(int32_t state) { return Atom{Test::State, {}, {}, state, false}; }
Atom NoTitle() { return Atom{Test::NoTitle, {}, {}, 0, false}; }
Atom NoPhoto() { return Atom{Test::NoPhoto, {}, {}, 0, false}; }
Atom NoServings() { return Atom{Test::NoServings, {}, {}, 0, false}; }
// Flips rather than sets, so applying it twice gives back the original test.
Atom operator!(Atom a) {
  a.negate = !a.negate;
  return a;
}

// Each alternative of a is joined with each alternative of b, so (A || B) && C yields [A, C] and
// [B, C]. Two alternatives against three give six. A side with no alternatives gives a result with
// none.
Cond operator&&(const Cond& a, const Cond& b) {
  Cond out;
  for (const auto& x : a.any) {
    for (const auto& y : b.any) {
      std::vector<Atom> both = x;
      both.insert(both.end(), y.begin(), y.end());
      out.any.push_back(std::move(both));
    }
  }
  return out;
}

// Appends b's alternatives after a's, and Holds tries them in that order.
Cond operator||(const Cond& a, const Cond& b) {
  Cond out = a;
  out.any.insert(out.any.end(), b.any.begin(), b.any.end());
  return out;
}

Rule On(Cond when, std::vector<Action> actions, std::vector<Rule> inner) {
  return Rule{std::move(when), std::move(actions), std::move(inner)};
}

Action Go(int32_t state) { return MakeAction(Act::SetState, state); }
Action Clear() { return MakeAction(Act::Clear); }
Action Add() { return MakeAction(Act::Add); }
// The unless condition is checked when the action runs, not when the rule is matched. A plain Add
// leaves it empty, which Perform treats as no restriction.
Action AddUnless(Cond unless) {
  Action a = MakeAction(Act::Add);
  a.unless = std::move(unless);
  return a;
}
Action Para(uint32_t flags) { return MakeAction(Act::Paragraph, 0, flags); }
Action Sub(uint32_t flags) { return MakeAction(Act::SubHeading, 0, flags); }
Action Ing(uint32_t flags) { return MakeAction(Act::Ingredient, 0, flags); }
Action Head(uint32_t flags) { return MakeAction(Act::Heading, 0, flags); }
Action ServAcc() { return MakeAction(Act::ServingsAcc); }
Action ServText() { return MakeAction(Act::ServingsText); }
// The attribute name is stored as names[0], which is where Perform reads it.
Action ServAttr(const char* name) { return MakeAction(Act::ServingsAttr, 0, 0, {name}); }
// The names are tried in order, and the first one giving a usable value sets the photo.
Action PhotoFrom(Words names, uint32_t flags) { return MakeAction(Act::Photo, 0, flags, ToStrings(names)); }
Action TitleAcc() { return MakeAction(Act::TitleAcc); }
Action TitleText() { return MakeAction(Act::TitleText); }
Action TitleAppend() { return MakeAction(Act::TitleAppend); }
Action TitleAttr(const char* name) { return MakeAction(Act::TitleAttr, 0, 0, {name}); }
Action TitleClear() { return MakeAction(Act::TitleClear); }
Action TitleFinish() { return MakeAction(Act::TitleFinish); }

namespace {

// Most tags ("</p>", "<br>") are shorter than most markers.
bool Has(const std::string& s, const std::vector<std::string>& words) {
  for (const auto& w : words) {
    // The length check skips the substring search for any word longer than the tag.
    if (w.size() <= s.size() && textops::Contains(s, w)) return true;
  }
  return false;
}

// One parser call's values, with the trimmed lower-case text made once.
struct Call {
  // Every field refers to the parser's arguments, so actions write straight back into the walk's
  // values. A Call must not outlive the call that built it.
  int32_t& state;
  std::string& acc;
  const std::string& text;
  std::string_view textKey;  // trimmed lower-cased text
  const std::string& tag;
  const std::string& tagLower;
  const std::string& prevLower;
  std::string& title;
  int32_t& servings;
  std::string& photo;
};

// Whether HasAttr answers yes for one of the values (the closing tag is not
// wanted here).
bool HasAnyAttr(const std::string& t, const Atom& a) {
  for (const auto& w : a.words) {
    // The value is part of the tag whenever HasAttr can answer yes.
    if (w.size() > t.size() || !textops::Contains(t, w)) continue;
    std::string closing;
    if (HasAttr(t, a.attribute, w, closing)) return true;
  }
  return false;
}

// Tests one atom against the call. The `r != a.negate` at the end returns r unchanged when negate
// is false and inverts it when negate is true.
[[gnu::always_inline]] inline bool Holds(const Atom& a, const Call& c) {
  bool r = false;
  switch (a.test) {
    case Test::Tag: r = Has(c.tagLower, a.words); break;
    case Test::Prev: r = Has(c.prevLower, a.words); break;
    case Test::TagAttr: r = HasAnyAttr(c.tagLower, a); break;
    case Test::PrevAttr: r = HasAnyAttr(c.prevLower, a); break;
    case Test::TextIs:
      // textKey is trimmed and lower-cased, so a word with capitals or edge spaces never matches.
      for (const auto& w : a.words) r = r || c.textKey == w;
      break;
    case Test::TextStarts:
      // substr clamps when the text is shorter than the word: text "ab" and word "abc" compare
      // "ab" with "abc" and fail.
      for (const auto& w : a.words) r = r || c.textKey.substr(0, w.size()) == w;
      break;
    case Test::TextHas:
      for (const auto& w : a.words) r = r || textops::Contains(c.textKey, w);
      break;
    case Test::AccEnds: {
      // The accumulator is trimmed first, so trailing spaces after a ":" do not stop a match on
      // ":".
      std::string_view acc = textops::TrimSpaces(c.acc);
      for (const auto& w : a.words) r = r || textops::EndsWith(acc, w);
      break;
    }
    case Test::State: r = c.state == a.number; break;
    case Test::NoTitle: r = c.title.empty(); break;
    case Test::NoPhoto: r = c.photo.empty(); break;
    case Test::NoServings: r = c.servings == 0; break;
  }
  return r != a.negate;
}

[[gnu::always_inline]] inline bool Holds(const Cond& cond, const Call& c) {
  // A condition with no alternatives always holds, so a rule built without a condition fires
  // whenever it is reached.
  if (cond.any.empty()) return true;
  for (const auto& all : cond.any) {
    bool ok = true;
    for (const auto& a : all) {
      if (!Holds(a, c)) {
        ok = false;
        break;
      }
    }
    if (ok) return true;
  }
  return false;
}

// The space is added before trimming, so an empty target gets no leading space: "" plus "flour"
// becomes " flour", then "flour".
void AppendTrimmed(std::string& to, const std::string& text) {
  to += ' ';
  to += text;
  textops::TrimSpacesInPlace(to);
}

// "Sauce::" becomes "Sauce:", and "Sauce :" loses its colon and space and gets one colon back. An
// empty string becomes ":", which Framed then clears.
void OneColon(std::string& s) {
  while (!s.empty() && s.back() == ':') s.pop_back();
  textops::TrimSpacesInPlace(s);
  s += ':';
}

// The accumulated text framed as the flags say, or "" when nothing is left.
std::string Framed(std::string s, uint32_t flags) {
  // Entities are decoded before spaces are collapsed, so spaces produced by decoding are folded
  // too. Step numbers are stripped before the colon is fixed. kCrAfter and kCrCrAfter add up when
  // both are set, giving three returns.
  if (flags & kDecode) DecodeEntities(s);
  CollapseSpaces(s);
  if (flags & kStrip) StripStepNumber(s);
  if (flags & kColon) {
    OneColon(s);
    if (s == ":") s.clear();
  }
  if (s.empty()) return s;
  if (flags & kTitle) TitleCase(s);
  std::string out;
  if (flags & kCrBefore) out += '\r';
  out += s;
  if (flags & kCrAfter) out += '\r';
  if (flags & kCrCrAfter) out += "\r\r";
  return out;
}

std::string Titled(std::string s) {
  TitleCase(s);
  CollapseSpaces(s);
  return s;
}

// Each action that emits text moves the accumulator out and then clears it. A moved-from string
// has no specified contents, so the clear is what guarantees the next line starts empty.
void Perform(const Action& a, Call& c, RecipeBuilder& builder) {
  switch (a.act) {
    case Act::SetState: c.state = a.number; break;
    case Act::Clear: c.acc.clear(); break;
    case Act::Add:
      // The text is added only when there is no unless condition or that condition fails.
      if (a.unless.any.empty() || !Holds(a.unless, c)) AppendTrimmed(c.acc, c.text);
      break;
    case Act::Paragraph:
    case Act::SubHeading: {
      std::string s = Framed(std::move(c.acc), a.flags);
      if (!s.empty()) builder.AddDirectionText(std::move(s));
      c.acc.clear();
      break;
    }
    case Act::Ingredient: {
      std::string s = std::move(c.acc);
      if (a.flags & kDecode) DecodeEntities(s);
      CollapseSpaces(s);
      if (!s.empty()) AddIngredientLine(builder, s);
      c.acc.clear();
      break;
    }
    case Act::Heading: {
      std::string s = Framed(std::move(c.acc), a.flags);
      if (!s.empty()) builder.AddIngredientText(std::move(s));
      c.acc.clear();
      break;
    }
    case Act::ServingsAcc: c.servings = LeadingInteger(c.acc); break;
    case Act::ServingsText: c.servings = LeadingInteger(c.text); break;
    // LeadingInteger turns the attribute text into the servings count. With no leading digits, the
    // result is whatever LeadingInteger returns for that text.
    case Act::ServingsAttr: c.servings = LeadingInteger(AttrValue(c.tag, a.names[0])); break;
    case Act::Photo:
      for (const auto& name : a.names) {
        std::string v(textops::TrimSpaces(AttrValue(c.tag, name)));
        // Keeps the text up to the first space, so "a.jpg 1x, b.jpg 2x" gives "a.jpg". With no
        // space, find returns npos and the whole value is kept.
        if (a.flags & kFirstWord) v = v.substr(0, v.find(' '));
        // Lazy-loading pages put a data: placeholder in src and the real
        // address in another attribute.
        if (v.empty() || textops::LowerAscii(v.substr(0, 5)) == "data:") continue;
        c.photo = std::move(v);
        break;
      }
      break;
    // The accumulator is left as it is; only a Clear or an emitting action empties it.
    case Act::TitleAcc: c.title = Titled(c.acc); break;
    case Act::TitleText: c.title = Titled(c.text); break;
    // Appended pieces are not title-cased; TitleFinish does that once the title is complete.
    case Act::TitleAppend: AppendTrimmed(c.title, c.text); break;
    case Act::TitleAttr: c.title = Titled(AttrValue(c.tag, a.names[0])); break;
    case Act::TitleClear: c.title.clear(); break;
    case Act::TitleFinish: c.title = Titled(c.title); break;
  }
}

// How dear a test is: state and flags cost nothing, the text is short, tags
// are searched.
int Cost(const Atom& a) {
  switch (a.test) {
    case Test::State:
    case Test::NoTitle:
    case Test::NoPhoto:
    case Test::NoServings: return 0;
    case Test::TextIs:
    case Test::TextStarts:
    case Test::AccEnds: return 1;
    default: return 2;
  }
}

// stable_sort keeps the authored order among tests of equal cost.
void CheapFirst(Cond& c) {
  for (auto& all : c.any) {
    std::stable_sort(all.begin(), all.end(), [](const Atom& x, const Atom& y) { return Cost(x) < Cost(y); });
  }
}

// The state every alternative of the condition requires, or kAnyState.
int32_t OnlyInState(const Cond& c) {
  int32_t only = Rule::kAnyState;
  for (const auto& all : c.any) {
    int32_t needs = Rule::kAnyState;
    for (const Atom& a : all) {
      if (a.test == Test::State && !a.negate) needs = a.number;
    }
    if (needs == Rule::kAnyState) return Rule::kAnyState;
    if (only != Rule::kAnyState && only != needs) return Rule::kAnyState;
    only = needs;
  }
  return only;
}

// Runs the first rule of the chain that holds, then the first of its inner
// rules that holds. Returns whether one held.
bool RunChain(const std::vector<Rule>& chain, Call& c, RecipeBuilder& builder) {
  for (const Rule& r : chain) {
    if (r.onlyInState != Rule::kAnyState && r.onlyInState != c.state) continue;
    if (!Holds(r.when, c)) continue;
    for (const Action& a : r.actions) Perform(a, c, builder);
    RunChain(r.inner, c, builder);
    return true;
  }
  return false;
}

// Whether the rule (its condition, actions or inner rules) looks at the
// text before the tag.
bool ReadsText(const Cond& cond) {
  for (const auto& all : cond.any) {
    for (const Atom& a : all) {
      if (a.test == Test::TextIs || a.test == Test::TextStarts || a.test == Test::TextHas) return true;
    }
  }
  return false;
}

// An unless condition only ever sits on an Add, which already counts as reading the text, so
// unless conditions need no separate check.
bool ReadsText(const Rule& r) {
  if (ReadsText(r.when)) return true;
  for (const Action& a : r.actions) {
    switch (a.act) {
      case Act::Add:
      case Act::ServingsText:
      case Act::TitleText:
      case Act::TitleAppend: return true;
      default: break;
    }
  }
  for (const Rule& inner : r.inner) {
    if (ReadsText(inner)) return true;
  }
  return false;
}

}  // namespace

// The tests of a conjunction are pure, so their order does not change its
// answer; the cheap ones first spare most tag searches. A rule whose every
// alternative needs one state cannot hold in another.
void Prepare(std::vector<Rule>& chain) {
  // SiteParser runs this once on its own copy of the rules, before any call, and it recurses so
  // inner rules are reordered too.
  for (Rule& r : chain) {
    CheapFirst(r.when);
    for (Action& a : r.actions) CheapFirst(a.unless);
    r.onlyInState = OnlyInState(r.when);
    Prepare(r.inner);
  }
}

}  // namespace sites

// The string is built once, on the first call, from the keys in table order separated by commas,
// and is kept for the life of the program.
std::string_view SiteTable() {
  static const std::string table = [] {
    std::string t;
    for (const auto& s : sites::Sites()) {
      if (!t.empty()) t += ',';
      t += s.key;
    }
    return t;
  }();
  return table;
}

// Only the address is lower-cased, and keys are searched as substrings in table order, so the
// first key contained in the address wins.
std::string SiteKey(std::string_view address) {
  const std::string lower = textops::LowerAscii(std::string(address));
  for (const auto& s : sites::Sites()) {
    if (lower.find(s.key) != std::string::npos) return s.key;
  }
  return {};
}

// Each parser gets its own rule copy through s.member(), held in a shared_ptr so copies of the
// parser share it. The builder is captured by pointer, which is why it must outlive the parser.
PageParser SiteParser(std::string_view siteKey, RecipeBuilder& builder) {
  for (const auto& s : sites::Sites()) {
    if (siteKey != s.key) continue;
    if (!s.member) return {};
    auto member = std::make_shared<sites::Member>(s.member());
    sites::Prepare(*member);
    RecipeBuilder* b = &builder;
    PageParser parser = [member, b](int32_t& state, std::string& acc, std::string& text, std::string& textLower,
                                    std::string& tag, std::string& tagLower, std::string& prevLower,
                                    std::string& title, int32_t& servings, std::string& photo) {
      // textKey is a view trimmed out of textLower, which stays alive for the whole call.
      sites::Call c{state,    acc,     text,  textops::TrimSpaces(textLower), tag, tagLower, prevLower,
                    title,    servings, photo};
      sites::RunChain(*member, c, *b);
    };
    // A call reads the text only through a rule it can reach in its state:
    // one tied to that state or one tied to none.
    std::vector<int32_t> textStates;
    bool always = false;
    for (const sites::Rule& r : *member) {
      if (!sites::ReadsText(r)) continue;
      if (r.onlyInState == sites::Rule::kAnyState) always = true;
      else textStates.push_back(r.onlyInState);
    }
    if (!always) {
      parser.readsText = [textStates](int32_t state) {
        return std::find(textStates.begin(), textStates.end(), state) != textStates.end();
      };
    }
    return parser;
  }
  return {};
}

}  // namespace pantrela
