#include "foundation/hand_over.h"

#include <gtest/gtest.h>

namespace pantrela {
namespace {

// Names a file manager hands over keep every byte through the hand-over
// text: spaces, quotes (alone, doubled, at either end), tabs, bytes that are
// not UTF-8.
TEST(HandOver, NamesSurviveTheText) {
  const std::vector<std::vector<std::string>> lists = {
      {"/r/a.mmf"},
      {"/r/my file.mmf"},
      {"/r/Mom's \"best\" stew.mmf"},
      {"/r/\"quoted\""},
      {"/r/a\"\"b.mmf"},
      {"/r/tarte \xe9t\xe9.mmf"},
      {"/r/tab\there.mmf"},
      {" /lead and trail "},
      {"/r/a.mmf", "/r/b c.mxp", "/r/\"d\" e.xml"},
  };
  for (const auto& names : lists) {
    std::string text = JoinHandOverNames(names);
    EXPECT_EQ(SplitHandOverNames(text), names) << text;
  }
}

TEST(HandOver, TextForm) {
  EXPECT_EQ(JoinHandOverNames({}), "");
  EXPECT_EQ(JoinHandOverNames({"http://x.org/r?id=1"}), "http://x.org/r?id=1");
  EXPECT_EQ(JoinHandOverNames({"/a/b\"c"}), "\"/a/b\"\"c\"");
  EXPECT_EQ(JoinHandOverNames({"/a", "/b c"}), "\"/a\" \"/b c\"");
  // A text without quotes is one name, spaces and all.
  EXPECT_EQ(SplitHandOverNames("/a/my b.mmf"), (std::vector<std::string>{"/a/my b.mmf"}));
  EXPECT_EQ(SplitHandOverNames("\"/a\"  /b \"\" \"/c"), (std::vector<std::string>{"/a", "/b", "/c"}));
  EXPECT_EQ(SplitHandOverNames(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace pantrela
