/*
 * Tests the walk that hands a parser callback each run of text with the tag that ends it, along
 * with the tag helpers and the conversion of a page to text lines. PageTest writes each page into
 * the fixture's folder and walks it with a parser that records every call. The parser's running
 * count is also written back through the servings argument, so the count of recorded calls can be
 * checked against what the walk hands back.
 */
#include "foundation/text.h"
#include "web/html_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "web/page_folder.h"

namespace pantrela {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// One call to the parser: the text before a tag, that tag as written, and the earlier tag in lower
// case.
struct Pair {
  std::string text, tag, previous;
};

class PageTest : public testing::PageFolderTest {
 protected:
  // When cancelled is given, it receives the walk's stop flag, which tells a space-bar cancel
  // apart from the page simply ending.
  std::vector<Pair> Walk(const std::string& page, bool* cancelled = nullptr) {
    const std::string file = WritePage(page);
    std::vector<Pair> pairs;
    // On every call the lowered copies are checked against LowerAscii of their originals; the
    // first text becomes the title.
    PageParser parser = [&](int32_t& state, std::string&, std::string& text, std::string& textLower,
                            std::string& tag, std::string& tagLower, std::string& previous, std::string& title,
                            int32_t& servings, std::string&) {
      EXPECT_EQ(textLower, textops::LowerAscii(text));
      EXPECT_EQ(tagLower, textops::LowerAscii(tag));
      pairs.push_back({text, tag, previous});
      ++state;
      servings = state;
      if (state == 1) title = text;
    };
    std::string title, photo;
    int32_t servings = -1;
    bool stop = false;
    WalkPage(ctx, file, parser, title, servings, photo, stop);
    if (cancelled) *cancelled = stop;
    // The last servings value the parser set must equal the number of calls recorded.
    EXPECT_EQ(servings, int32_t(pairs.size()));
    return pairs;
  }
};

TEST_F(PageTest, WalkDeliversTextBeforeEachTag) {
  // The entity in "Caf&eacute;" reaches the parser as the single byte 0xE9, and the earlier tag
  // arrives lowered though the tag itself keeps its case.
  auto pairs = Walk("Hello <EM class=\"x\">Caf&eacute;</em>tail text");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].text, "Hello ");
  EXPECT_EQ(pairs[0].tag, "<EM class=\"x\">");
  EXPECT_EQ(pairs[0].previous, "");
  EXPECT_EQ(pairs[1].text, "Caf\xE9");
  EXPECT_EQ(pairs[1].tag, "</em>");
  EXPECT_EQ(pairs[1].previous, "<em class=\"x\">");  // text after the last tag is not delivered
  // The first 21 characters are exactly "Importing Web Recipe|", bar included.
  EXPECT_FALSE(dialogs.progressLines.empty());
  EXPECT_EQ(dialogs.progressLines[0].substr(0, 21), "Importing Web Recipe|");
}

// Decoding strips bold marks from imported lines; the bold tags themselves
// still reach the parser, which takes headings from them.
TEST_F(PageTest, BoldTagsReachTheParserAsWritten) {
  auto pairs = Walk("<B>Sauce</b><i>x</i>");
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0].tag, "<B>");
  EXPECT_EQ(pairs[1].tag, "</b>");
  EXPECT_EQ(pairs[1].text, "Sauce");
  EXPECT_EQ(pairs[2].previous, "</b>");
}

// Only A to Z are lowered, in long tags as in short ones; accented letters
// keep their case.
TEST_F(PageTest, PreviousTagIsInAsciiLowerCase) {
  // '@', '[', '`' and '{' sit just outside A-Z and a-z in ASCII, so a lowering range off by one
  // would change them.
  auto pairs = Walk("<DIV CLASS=\"Recipe-\xC9TAPE-Zz@[`{\">x<P>");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].previous, "<div class=\"recipe-\xC9tape-zz@[`{\">");
}

TEST_F(PageTest, TagsLongerThanTheWindowAreFound) {
  // A tag across the first 128-byte window, and a text run of 1000 bytes.
  std::string longText(1000, 'x');
  std::string page = std::string(100, 'a') + "<div class=\"" + std::string(60, 'c') + "\">" + longText + "<p>";
  auto pairs = Walk(page);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].text, std::string(100, 'a'));
  // The tag is 12 + 60 + 2 = 74 bytes long and runs from byte 100 to byte 174, across the 128-byte
  // mark.
  EXPECT_EQ(pairs[0].tag.size(), 74u);
  EXPECT_EQ(pairs[1].text, longText);
  EXPECT_EQ(pairs[1].tag, "<p>");
}

TEST_F(PageTest, UnclosedTagAndEmptyPageEndTheWalk) {
  EXPECT_TRUE(Walk("").empty());
  EXPECT_TRUE(Walk("no tags at all").empty());
  // Only "<a>" with empty text is delivered: the unclosed "<b" stops the walk, and "text " before
  // it is lost.
  auto pairs = Walk("<a>text <b never closed " + std::string(5000, 'z'));
  ASSERT_EQ(pairs.size(), 1u);
  // A '>' before any '<', and a '<' never closed, deliver nothing.
  EXPECT_TRUE(Walk("> stray <").empty());
}

TEST_F(PageTest, SpaceBarCancelsTheWalk) {
  // With the scripted space bar reporting after two polls, two of the four tags are delivered and
  // the stop flag comes back set.
  dialogs.stopAfterPolls = 2;
  bool cancelled = false;
  auto pairs = Walk("<a><b><c><d>", &cancelled);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(pairs.size(), 2u);
}

TEST(TagUtilities, HasAttr) {
  std::string closing = "x";
  // On a match, closing receives the tag's closing form without its '<'.
  EXPECT_EQ(HasAttr("<div class=\"recipe-ingredients clearfix\">", "class", "ingredients", closing), 1);
  EXPECT_EQ(closing, "/div>");
  EXPECT_EQ(HasAttr("<li class='ingredient'>", "class=", "ingredient", closing), 1);
  EXPECT_EQ(closing, "/li>");
  EXPECT_EQ(HasAttr("<span itemprop=\"recipeinstructions\">", "itemprop", "recipeinstructions", closing), 1);
  EXPECT_EQ(closing, "/span>");
  // A literal attribute=value answers 1 without a closing tag.
  EXPECT_EQ(HasAttr("<td class=ingredients>", "class", "ingredients", closing), 1);
  EXPECT_EQ(closing, "");
  EXPECT_EQ(HasAttr("<div class=\"directions\">", "class", "ingredients", closing), 0);
  EXPECT_EQ(HasAttr("<div id=\"ingredients\">", "class", "ingredients", closing), 0);
  // A quote that never closes is no match.
  EXPECT_EQ(HasAttr("<div class=\"ingredients>", "class", "ingredients", closing), 0);
}

TEST(TagUtilities, AttrValue) {
  EXPECT_EQ(AttrValue("<meta property=\"og:image\" content=\"http://X.com/A.jpg\">", "content="),
            "http://X.com/A.jpg");
  EXPECT_EQ(AttrValue("<img SRC='Pic.PNG' alt=x>", "src="), "Pic.PNG");
  EXPECT_EQ(AttrValue("<img src=pic.png>", "src="), "");
  EXPECT_EQ(AttrValue("<img alt=\"x\">", "src="), "");
  // The value ends at the first quote of either kind.
  EXPECT_EQ(AttrValue("<img src=\"a'b>", "src="), "a");
  EXPECT_EQ(AttrValue("<img src=\"", "src="), "");
}

TEST(TagUtilities, StripStepNumber) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"2. Stir well", "Stir well"}, {"  10.1. Bake ", "Bake"}, {"2 cups", "2 cups"},
               {"Step 2. Stir", "Step 2. Stir"}, {"3.", "3."}, {"a. b", "a. b"}};
  for (const Case& c : cases) {
    std::string s = c.in;
    StripStepNumber(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST_F(PageTest, PageToTextWritesBodyLines) {
  WriteBytes(dir / "page.htm",
             "<html><head><title>T</title><style>p{}</style></head><body>"
             "<h1>Best Soup</h1><script>var x='<p>';</script>"
             "<ul><li>1 cup &frac12; milk</li><li>salt</li></ul>"
             "<p>Stir <b>well</b> and<br>serve.</p><div>tail</div>left over</body>");
  // It starts true so that the check below shows PageToText clears it.
  bool cancelled = true;
  EXPECT_TRUE(PageToText(ctx, dir / "page.htm", cancelled));
  EXPECT_FALSE(cancelled);
  // Head, style and script text go (even the "<p>" inside the script), "&frac12;" becomes "1/2",
  // and lines end in CRLF.
  EXPECT_EQ(ReadBytes(dir / "manual.txt"),
            "Best Soup\r\n\r\n"
            "1 cup 1/2 milk\r\nsalt\r\n\r\n"
            "Stir well and\r\nserve. tail\r\n");  // "</p>" lets the text run on
}

}  // namespace
}  // namespace pantrela

namespace pantrela {
namespace {

TEST_F(PageTest, HugePagesWithoutTagsEndQuickly) {
  auto pairs = Walk(std::string(50 << 20, 'x') + "<" + std::string(1 << 20, 'y'));
  EXPECT_TRUE(pairs.empty());
  // The unclosed tag after the NULs ends the walk, so only the 5 MiB run before "<p>" is
  // delivered.
  pairs = Walk(std::string(5 << 20, 'x') + "<p>" + std::string(100, '\0') + "<b\0r>");
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].text.size(), size_t(5 << 20));
}

}  // namespace
}  // namespace pantrela
