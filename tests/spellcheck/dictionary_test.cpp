// "Spell54.dat": its bytes, damaged files, the sort, the lookup, the three
// dictionary commands and failed writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/context.h"
#include "foundation/file.h"
#include "spellcheck/dictionary.h"
#include "support/file_faults.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace pantrela::testing {
namespace {

using spell::SpellDictionary;

// Builds one entry in the file's layout: a byte holding the whole entry's length (three length
// bytes plus both strings), then the word's length and bytes, then the replacement's length and
// bytes. For "all-purpose" with no replacement that is 14, 11, the eleven letters and 0, which is
// the 0x0e 0x0b 'a' start checked below.
std::string Entry(const std::string& word, const std::string& replacement = "") {
  return std::string(1, char(3 + word.size() + replacement.size())) + char(word.size()) + word +
         char(replacement.size()) + replacement;
}

// Lists the words in index order, so a test can compare the whole order at once.
std::vector<std::string> Words(const SpellDictionary& d) {
  std::vector<std::string> w;
  for (int i = 0; i < d.count(); ++i) w.emplace_back(d.Word(i));
  return w;
}

class DictionaryTest : public ::testing::Test {
 protected:
  // Both folders point at the temporary directory, so the dictionary file and the status log live
  // there and go away with it; dialogs are answered from the script.
  DictionaryTest() {
    ctx.SetFolders(dir.path(), dir.path());
    ctx.SetDialogs(&dialogs);
  }
  // Writes the bytes as the dictionary file and loads them, failing the test if the load reports
  // failure.
  void Seed(const std::string& bytes) {
    WriteBytes(ctx.files.dictionary, bytes);
    ASSERT_TRUE(spell::LoadDictionary(ctx, d));
  }
  std::string OnDisk() const { return ReadBytes(ctx.files.dictionary); }
  std::string Log() const { return ReadBytes(ctx.files.statusLog); }

  TempDir dir;
  AppContext ctx;
  ScriptedDialogs dialogs;
  SpellDictionary d;
};

TEST_F(DictionaryTest, SavedFileHoldsSortedEntriesByteForByte) {
  // A missing file loads as an empty dictionary and still counts as success.
  ASSERT_TRUE(spell::LoadDictionary(ctx, d));  // no file: empty
  EXPECT_EQ(d.count(), 0);
  // The words are appended out of order. The save must sort both the file and the entries in
  // memory, as the indexes checked below show. "all-purpose" comes before "apple" because
  // upper-cased bytes are compared and 'L' comes before 'P'.
  d.Append("teh", "the");
  d.Append("apple", "");
  d.Append("all-purpose", "");
  d.Append("don't", "");
  ASSERT_TRUE(spell::SaveDictionary(ctx, d));
  EXPECT_EQ(OnDisk(), Entry("all-purpose") + Entry("apple") + Entry("don't") + Entry("teh", "the"));
  EXPECT_EQ(OnDisk().substr(0, 3), std::string("\x0e\x0b" "a", 3));
  EXPECT_EQ(Words(d), (std::vector<std::string>{"all-purpose", "apple", "don't", "teh"}));
  EXPECT_EQ(d.Replacement(3), "the");
  EXPECT_EQ(d.Replacement(0), "");
}

TEST_F(DictionaryTest, DamagedFileKeepsTheEntriesBeforeTheDamage) {
  // Each good entry takes 8 bytes, so every damaged tail starts at byte 16, the offset the log
  // line names.
  const std::string good = Entry("apple") + Entry("basil");
  // The tails break the layout in different ways: an entry length of 0 or 1 (below the three
  // length bytes), an entry cut off by the end of the file, a word length of 9 inside an entry of
  // 4, and an entry of 9 whose parts add up to 3+5+0=8.
  const struct {
    const char* what;
    std::string tail;
  } cases[] = {
      {"entry length 0", std::string(1, '\0') + Entry("cumin")},
      {"runs past the end", Entry("cumin").substr(0, 5)},
      {"word runs past its entry", std::string("\x04\x09" "cumin\x00", 8)},
      {"lengths do not add up", std::string("\x09\x05" "cumin\x00" "X", 9)},
      {"entry length 1", std::string("\x01", 1) + Entry("cumin")},
  };
  for (const auto& c : cases) {
    // The log is cleared so that each round expects exactly one line.
    DeleteFile(ctx.files.statusLog);
    Seed(good + c.tail);
    EXPECT_EQ(Words(d), (std::vector<std::string>{"apple", "basil"})) << c.what;
    EXPECT_EQ(Log(), "Spell54.dat damaged at byte 16: 2 entries loaded\r\n") << c.what;
    // The next save writes the good entries only.
    d.Append("cumin", "");
    ASSERT_TRUE(spell::SaveDictionary(ctx, d)) << c.what;
    EXPECT_EQ(OnDisk(), good + Entry("cumin")) << c.what;
  }
  // An undamaged file writes nothing to the log.
  DeleteFile(ctx.files.statusLog);
  Seed(good);
  EXPECT_EQ(Log(), "");
}

TEST_F(DictionaryTest, AFolderInPlaceOfTheFileIsAnEmptyDictionary) {
  // A directory at the dictionary's path makes the load fail, and the entry appended before the
  // load is cleared rather than kept.
  CreateFolders(ctx.files.dictionary + "/");
  d.Append("x", "");
  EXPECT_FALSE(spell::LoadDictionary(ctx, d));
  EXPECT_EQ(d.count(), 0);
}

TEST_F(DictionaryTest, SortMatchesTheUpperCasedByteOrder) {
  // The fixed seed makes every round draw the same words each time the test runs.
  std::mt19937 rng(54);
  const std::string letters = "abcdefghijklmnopqrstuvwxyz'-";
  for (int round = 0; round < 20; ++round) {
    SpellDictionary s;
    std::vector<std::string> words;
    const int n = 1 + round * 7;
    for (int i = 0; i < n; ++i) {
      std::string w;
      // The first ten rounds draw from "abcd" only, which gives many duplicates and shared
      // prefixes; later rounds add every letter plus the apostrophe and the hyphen. Words are 2 to
      // 5 characters long, and round r holds 1 + 7r of them.
      for (int k = 0, len = 2 + int(rng() % 4); k < len; ++k) w += letters[rng() % (round < 10 ? 4 : letters.size())];
      words.push_back(w);
      s.Append(w, "");
    }
    spell::SortEntries(s);
    // The expected order comes from CompareWords, so SortEntries must agree with it; equal words
    // are identical strings, so the order std::sort gives them does not matter.
    std::sort(words.begin(), words.end(), [](auto& a, auto& b) { return spell::CompareWords(a, b) < 0; });
    EXPECT_EQ(Words(s), words) << "round " << round;
  }
}

TEST_F(DictionaryTest, LookupFindsTheWordInAnyCaseOrTheNearestEntry) {
  std::string bytes;
  for (const char* w : {"apple", "basil", "cumin", "dill", "don't", "fennel", "garlic", "ginger", "honey", "leek",
                        "lime", "mint"})
    bytes += Entry(w);
  Seed(bytes);
  // With four visible rows, each lookup must also move top so that current stays on screen, as the
  // last check in the loop shows.
  d.rows = 4;
  // Hits are found in any case and become current. A miss returns -1 but still moves current near
  // where the word would sort: "lemon" to 10 ("lime"), "zest" to the last entry, and "aaa" to 1
  // even though it sorts before every entry. The empty word expects 7, the same as the "ginge"
  // case before it.
  const struct {
    const char* word;
    int found, current;
  } cases[] = {
      {"apple", 0, 0},  {"Basil", 1, 1},   {"DON'T", 4, 4},   {"mint", 11, 11}, {"lemon", -1, 10},
      {"aaa", -1, 1},   {"zest", -1, 11},  {"ginge", -1, 7},  {"", -1, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spell::LookupWord(d, c.word), c.found) << c.word;
    EXPECT_EQ(d.current, c.current) << c.word;
    EXPECT_TRUE(d.current >= d.top && d.current < d.top + d.rows) << c.word;
  }
  // A single entry and an empty dictionary are the edge cases of the search.
  SpellDictionary one;
  one.Append("salt", "");
  EXPECT_EQ(spell::LookupWord(one, "salt"), 0);
  EXPECT_EQ(spell::LookupWord(one, "pepper"), -1);
  SpellDictionary none;
  EXPECT_EQ(spell::LookupWord(none, "salt"), -1);
}

TEST_F(DictionaryTest, AddEditAndDeleteSaveAtOnce) {
  // Each command saves the whole file before it returns, so the file is checked right after each
  // one.
  Seed(Entry("apple") + Entry("basil") + Entry("teh", "the"));
  // Adding a word that is there already stores it once.
  ASSERT_TRUE(spell::AddEntry(ctx, d, "basil", ""));
  EXPECT_EQ(OnDisk(), Entry("apple") + Entry("basil") + Entry("teh", "the"));
  // After a duplicate add, current is on the entry that was already there.
  EXPECT_EQ(d.current, 1);
  // "bay" goes between "basil" and "teh", both in memory and on disk, and becomes current.
  ASSERT_TRUE(spell::AddEntry(ctx, d, "bay", ""));
  EXPECT_EQ(Words(d), (std::vector<std::string>{"apple", "basil", "bay", "teh"}));
  EXPECT_EQ(d.current, 2);
  // Editing entry 3 changes both its word and its replacement; the sorted place stays last here.
  ASSERT_TRUE(spell::EditEntry(ctx, d, 3, "tomatos", "tomatoes"));
  EXPECT_EQ(OnDisk(), Entry("apple") + Entry("basil") + Entry("bay") + Entry("tomatos", "tomatoes"));
  EXPECT_EQ(d.current, 3);
  // Deleting the last entry leaves current on the new last one.
  ASSERT_TRUE(spell::DeleteEntry(ctx, d, 3));
  EXPECT_EQ(Words(d), (std::vector<std::string>{"apple", "basil", "bay"}));
  EXPECT_EQ(d.current, 2);
  // Deleting the first entry keeps current at 0.
  ASSERT_TRUE(spell::DeleteEntry(ctx, d, 0));
  EXPECT_EQ(d.current, 0);
  ASSERT_TRUE(spell::DeleteEntry(ctx, d, 0));
  ASSERT_TRUE(spell::DeleteEntry(ctx, d, 0));
  // With every entry gone, the file is rewritten with zero bytes and current stays 0; a further
  // delete on the empty dictionary reports failure.
  EXPECT_EQ(d.count(), 0);
  EXPECT_EQ(d.current, 0);
  EXPECT_EQ(OnDisk(), "");
  EXPECT_FALSE(spell::DeleteEntry(ctx, d, 0));
}

TEST_F(DictionaryTest, AFailedWriteLeavesTheOldFileAndSaysSo) {
  const std::string before = Entry("apple") + Entry("basil");
  // Each of the four calls a save makes is failed in turn.
  const FileFault::Call calls[] = {FileFault::kOpen, FileFault::kWrite, FileFault::kSync, FileFault::kRename};
  for (FileFault::Call call : calls) {
    Seed(before);
    dialogs.shown.clear();
    {
      // Only the first call of that kind on a path containing "Spell54" fails, with ENOSPC and no
      // later failures, so the status log stays writable. The fault is scoped to this block so the
      // checks after it read the file through the system calls again.
      FileFault fault(call, 1, ENOSPC, false, "Spell54");
      EXPECT_FALSE(spell::AddEntry(ctx, d, "cumin", "")) << call;
    }
    // The failed add leaves both the old file and the entries in memory as they were, and it shows
    // one message made of the file name and the error's text.
    EXPECT_EQ(OnDisk(), before) << call;
    EXPECT_EQ(Words(d), (std::vector<std::string>{"apple", "basil"})) << call;
    EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{"Unable to write Spell54.dat:|No space left on device"}))
        << call;
  }
}

TEST_F(DictionaryTest, ALinkInTheDataFolderIsReplacedNotFollowed) {
  TempDir outside;
  const std::string target = outside / "words.dat";
  WriteBytes(target, Entry("theirs"));
  ASSERT_EQ(::symlink(target.c_str(), ctx.files.dictionary.c_str()), 0);
  // Loading follows the link, so the entry "theirs" is read from the other directory.
  ASSERT_TRUE(spell::LoadDictionary(ctx, d));
  ASSERT_TRUE(spell::AddEntry(ctx, d, "ours", ""));
  // Saving puts a regular file in place of the link and leaves the target unchanged; the new file
  // holds both entries, sorted.
  EXPECT_EQ(ReadBytes(target), Entry("theirs"));
  struct stat st;
  ASSERT_EQ(::lstat(ctx.files.dictionary.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(OnDisk(), Entry("ours") + Entry("theirs"));
}

// The starter dictionary the build makes from the word list and our own.
TEST(StarterDictionary, HoldsTheWordListAndOurCorrections) {
  // The starter file comes from the build directory; without it the test is skipped rather than
  // failed.
  const std::string seed = std::string(PANTRELA_BINARY_DIR) + "/src/app/z-spell54.dat";
  if (!Exists(seed)) GTEST_SKIP() << "no starter dictionary built";
  TempDir dir;
  AppContext ctx;
  ctx.SetFolders(dir.path(), dir.path());
  ASSERT_TRUE(CopyFileBytes(seed, ctx.files.dictionary));
  SpellDictionary d;
  ASSERT_TRUE(spell::LoadDictionary(ctx, d));
  EXPECT_GT(d.count(), 50000);
  EXPECT_EQ(ReadBytes(ctx.files.statusLog), "");  // nothing damaged
  // Each pair of neighbours must be in strictly increasing order, so no word appears twice. Every
  // word from index 1 on must hold only lower-case letters, apostrophes and hyphens, and at least
  // two characters.
  for (int i = 1; i < d.count(); ++i) {
    ASSERT_LT(spell::CompareWords(d.Word(i - 1), d.Word(i)), 0) << d.Word(i);
    ASSERT_EQ(d.Word(i).find_first_not_of("abcdefghijklmnopqrstuvwxyz'-"), std::string::npos) << d.Word(i);
    ASSERT_GE(d.Word(i).size(), 2u);
  }
  const struct {
    const char* word;
    const char* replacement;
  } known[] = {{"teh", "the"}, {"tomatos", "tomatoes"}, {"don't", ""}, {"tomatoes", ""}, {"cilantro", ""},
               {"quinoa", ""}, {"all-purpose", ""}};
  // Each known word must be found, with its correction or with an empty replacement.
  for (const auto& k : known) {
    const int i = spell::LookupWord(d, k.word);
    ASSERT_GE(i, 0) << k.word;
    EXPECT_EQ(d.Replacement(i), k.replacement) << k.word;
  }
  EXPECT_LT(spell::LookupWord(d, "a"), 0);  // one letter: left out
}

}  // namespace
}  // namespace pantrela::testing
