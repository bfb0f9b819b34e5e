// The site parsers as data. A member is an ordered chain of rules; on each
// tag the first rule whose condition holds runs its actions, then the first
// of its inner rules that holds (and so on down), and the call ends there.
// Conditions are marker tests on the lower-cased text, tag and previous tag,
// the parser state and whether a title or photo was taken yet.
#pragma once

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace pantrela::sites {

enum class Test : uint8_t {
  Tag,         // the tag contains one of the words
  Prev,        // the previous tag contains one of the words
  TagAttr,     // HasAttr (tag, attribute, word)
  PrevAttr,    // HasAttr (previous tag, attribute, word)
  TextIs,      // the trimmed lower-cased text equals one of the words
  TextStarts,  // ... begins with one of the words
  TextHas,     // ... contains one of the words
  AccEnds,     // the accumulated text (trimmed) ends with one of the words
  State,       // the state is `number`
  NoTitle,     // no title taken yet
  NoPhoto,     // no photo address taken yet
  NoServings,  // servings still 0
};

struct Atom {
  Test test;
  std::vector<std::string> words;
  std::string attribute;
  int32_t number = 0;
  bool negate = false;
};

// Alternatives (any holds) of conjunctions (all hold). Empty holds always.
struct Cond {
  Cond() = default;
  Cond(Atom a) : any{{std::move(a)}} {}  // NOLINT: a single test is a condition
  std::vector<std::vector<Atom>> any;
};

// Flags of the text actions.
enum : uint32_t {
  kDecode = 1,      // DecodeEntities first
  kStrip = 2,       // StripStepNumber
  kTitle = 4,       // TitleCase
  kCrBefore = 8,    // a CR before the text
  kCrAfter = 16,    // one CR after it
  kCrCrAfter = 32,  // CR CR after it
  kColon = 64,      // exactly one trailing ":"
  kFirstWord = 128, // photo: the first word of the value (srcset lists)
};

enum class Act : uint8_t {
  SetState,      // state = number
  Clear,         // accumulated text emptied
  Add,           // accumulated = (accumulated + " " + text) trimmed, unless `unless` holds
  Paragraph,     // the accumulated text as a direction paragraph, then emptied
  SubHeading,    // the accumulated text as a direction sub-heading, then emptied
  Ingredient,    // the accumulated text as an ingredient line, then emptied
  Heading,       // the accumulated text as an ingredient heading, then emptied
  ServingsAcc,   // servings = LeadingInteger (accumulated)
  ServingsText,  // servings = LeadingInteger (text)
  ServingsAttr,  // servings = LeadingInteger (AttrValue (tag, name))
  Photo,         // photo = the first usable AttrValue (tag, name) of the names
  TitleAcc,      // title = accumulated, TitleCase and CollapseSpaces
  TitleText,     // title = the text before this tag, TitleCase and CollapseSpaces
  TitleAppend,   // title = (title + " " + text) trimmed
  TitleAttr,     // title = AttrValue (tag, name), TitleCase and CollapseSpaces
  TitleClear,    // title emptied
  TitleFinish,   // title through TitleCase and CollapseSpaces
};

struct Action {
  Act act;
  int32_t number = 0;
  uint32_t flags = 0;
  std::vector<std::string> names;
  Cond unless;
};

struct Rule {
  Cond when;
  std::vector<Action> actions;
  std::vector<Rule> inner;
  // Set by Prepare: the one state the condition needs, or kAnyState.
  int32_t onlyInState = kAnyState;
  static constexpr int32_t kAnyState = INT32_MIN;
};

using Member = std::vector<Rule>;

// ---- Building rows ----------------------------------------------------

using Words = std::initializer_list<const char*>;

Atom Tag(Words words);
Atom Prev(Words words);
Atom TagAttr(const char* attribute, Words values);
Atom PrevAttr(const char* attribute, Words values);
Atom TextIs(Words words);
Atom TextStarts(Words words);
Atom TextHas(Words words);
Atom AccEnds(Words words);
Atom InState(int32_t state);
Atom NoTitle();
Atom NoPhoto();
Atom NoServings();
Atom operator!(Atom a);

Cond operator&&(const Cond& a, const Cond& b);
Cond operator||(const Cond& a, const Cond& b);
inline Cond C(Atom a) { return Cond(std::move(a)); }

Rule On(Cond when, std::vector<Action> actions, std::vector<Rule> inner = {});
// The block of a state: holds for every tag while the parser is in it.
inline Rule In(int32_t state, std::vector<Action> actions, std::vector<Rule> inner = {}) {
  return On(InState(state), std::move(actions), std::move(inner));
}

Action Go(int32_t state);
Action Clear();
Action Add();
Action AddUnless(Cond unless);
Action Para(uint32_t flags = kCrCrAfter);
Action Sub(uint32_t flags = kCrBefore | kColon | kCrCrAfter);
Action Ing(uint32_t flags = kDecode);
Action Head(uint32_t flags = kCrBefore | kTitle | kColon | kCrCrAfter);
Action ServAcc();
Action ServText();
Action ServAttr(const char* name);
Action PhotoFrom(Words names, uint32_t flags = 0);
Action TitleAcc();
Action TitleText();
Action TitleAppend();
Action TitleAttr(const char* name);
Action TitleClear();
Action TitleFinish();

// ---- The table ----------------------------------------------------------

struct Site {
  const char* key;
  Member (*member)();  // nullptr: listed without a parser
};

// Readies a chain for the walk without changing its answers: orders the
// tests of every conjunction cheapest first and notes the state a rule
// needs, so that most rules are passed over with one comparison.
void Prepare(std::vector<Rule>& chain);

// The 85 sites in table order.
std::span<const Site> Sites();

}  // namespace pantrela::sites
