/*
 * Parses a search query into terms and marks the index entries whose records match it. ParseQuery
 * turns the text into upper-case terms, each required, excluded or one of a group. RunSearch
 * clears every hit flag, reads the records in scope from the recipe file and tests each selected
 * field with the terms. It flags the matches, saves the index and shows the search chapter's list.
 * The request checks and the scope choices serve the setup of a SearchRequest.
 */
#include "database/search.h"

#include "database/collection.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/progress.h"
#include "foundation/text.h"

namespace pantrela {

namespace {

bool IsWordChar(uint8_t c) {
  // Only upper-case letters are tested because the text is folded first; digits, the apostrophe
  // and bytes 128 to 173 also belong to words, and every other byte separates them.
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' || (c >= 128 && c <= 173);
}

char KindBefore(const std::string& t, size_t i) {
  if (i == 0) return '+';
  char c = t[i - 1];
  // The single character before a term decides its kind: "-EGG" is excluded, "/EGG" is one of a
  // group, and anything else or the start of the text makes it required.
  return c == '-' ? '-' : c == '/' ? '/' : '+';
}

void FoldInto(std::string_view in, std::string& out) {
  out.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = textops::UpperAsciiChar(in[i]);
}

// Matches a field already folded to upper case.
bool MatchFolded(std::string_view folded, const std::vector<QueryTerm>& terms) {
  // With terms +FLOUR, /EGG, /MILK and -NUTS, "FLOUR AND MILK" matches, "FLOUR NUTS MILK" fails on
  // NUTS, and "FLOUR" alone fails because no slash term was found; an empty term list matches
  // everything.
  bool anySlash = false, slashHit = false;
  for (const QueryTerm& t : terms) {
    if (t.kind == '/') {
      anySlash = true;
      if (!slashHit && textops::Contains(folded, t.text)) slashHit = true;
    } else {
      bool found = textops::Contains(folded, t.text);
      if (t.kind == '+' && !found) return false;
      if (t.kind == '-' && found) return false;
    }
  }
  return !anySlash || slashHit;
}

}  // namespace

std::vector<QueryTerm> ParseQuery(std::string_view text) {
  std::string t(textops::TrimSpaces(text));
  for (char& c : t) c = textops::UpperAsciiChar(c);
  std::vector<QueryTerm> terms;
  size_t i = 0;
  const size_t n = t.size();
  // At most kMaxQueryTerms terms are kept; text after that is ignored.
  while (i < n && terms.size() < kMaxQueryTerms) {
    uint8_t c = uint8_t(t[i]);
    if (c == '"') {
      // A phrase takes its kind from the character before its opening quote and keeps its inner
      // spaces.
      size_t close = t.find('"', i + 1);
      if (close == std::string::npos) {
        ++i;  // a quote without a partner is skipped
        continue;
      }
      std::string phrase(textops::TrimSpaces(std::string_view(t).substr(i + 1, close - i - 1)));
      // An empty phrase would be found everywhere; it is no term.
      if (!phrase.empty()) terms.push_back({KindBefore(t, i), phrase});
      i = close + 1;
    } else if (IsWordChar(c)) {
      size_t j = i;
      while (j < n && IsWordChar(uint8_t(t[j]))) ++j;
      terms.push_back({KindBefore(t, i), t.substr(i, j - i)});
      i = j;
    } else {
      ++i;
    }
  }
  return terms;
}

bool MatchField(std::string_view field, const std::vector<QueryTerm>& terms) {
  std::string folded;
  FoldInto(field, folded);
  return MatchFolded(folded, terms);
}

std::string SearchRequestError(const SearchRequest& request) {
  if (textops::TrimSpaces(request.text).empty()) return "Please enter the text you want to search for";
  if (!request.titles && !request.ingredients && !request.directions)
    return "You must select at least one field to search";
  return {};
}

bool ConfirmSearchRequest(Dialogs& dialogs, const SearchRequest& request) {
  std::string error = SearchRequestError(request);
  if (error.empty()) return true;
  dialogs.Message(error, "OK", 1);
  return false;
}

std::vector<std::pair<std::string, int64_t>> SearchScopeChoices(const Collection& collection) {
  std::vector<std::pair<std::string, int64_t>> out;
  out.emplace_back(kReservedChapterNames[0], kChapterAll);
  for (uint32_t e : collection.chapterList().entries) {
    EntryView v = collection.Entry(e);
    if (v.chapterKey() > kReservedKeyMax) out.emplace_back(std::string(v.title()), v.chapterKey());
  }
  return out;
}

int RunSearch(Collection& collection, const SearchRequest& request) {
  AppContext& ctx = collection.ctx();
  const std::vector<QueryTerm> terms = ParseQuery(request.text);
  const std::vector<uint32_t> offsets = collection.EntryOffsets();
  // Flags are cleared before the file is looked for, so even without a recipe file no old hit
  // remains.
  for (uint32_t off : offsets) collection.SetEntryFlag(off, kFlagHit, false);

  int count = 0;
  if (Exists(ctx.files.recipe)) {
    File file = File::Open(OpenMode::Read, ctx.files.recipe);
    const uint64_t size = file.Size();
    FileWindow win(file.fd(), size, 8192);
    ProgressScope progress(ctx);
    std::string folded;
    // Progress compares each entry's index offset with the index size, so it runs from 0 towards 1
    // across the index.
    const double total = double(collection.index().size());
    for (uint32_t off : offsets) {
      if (progress.Stop()) break;
      progress.Update("Searching Records", Plain(count) + " Matches", off, total);
      EntryView e = collection.Entry(off);
      // Chapter and deleted entries are never searched; a scope other than kChapterAll keeps only
      // entries filed under that chapter key.
      if (e.kind() == kKindChapter || e.kind() == kKindDeleted) continue;
      if (request.scope != kChapterAll && e.chapterKey() != request.scope) continue;
      const uint64_t at = uint64_t(e.fileOffset());
      // An entry pointing outside the file ends the whole search rather than only skipping that
      // entry.
      if (at > size || at + kRecordHeaderSize > size) {
        ctx.Log("FIND Load - Too small for header");
        break;
      }
      const uint8_t* h = win.Get(at, kRecordHeaderSize);
      if (!h) break;
      // A stored length running past the file is cut at the file's end.
      const uint64_t end = std::min<uint64_t>(at + GetLE32(h), size);
      RecordFieldCursor field(win, at + kRecordHeaderSize, end);
      bool match = false;
      // Each field is tested alone, so all required terms must be in one field: +FLOUR +EGG does
      // not match FLOUR in the title and EGG in the ingredients. The loop stops at the first
      // matching field.
      while (!match && field.Next()) {
        const uint16_t type = field.type();
        const bool tested = (type == kFieldTitle && request.titles) ||
                            (type == kFieldIngredients && request.ingredients) ||
                            (type == kFieldDirections && request.directions);
        if (tested) {
          FoldInto(field.data(), folded);
          match = MatchFolded(folded, terms);
        }
      }
      if (match) {
        collection.SetEntryFlag(off, kFlagHit, true);
        ++count;
      }
    }
    progress.Close();
  }
  // The index is saved and the search chapter selected even when the recipe file is missing, so
  // the list then shows no hits.
  collection.SaveIndex();
  collection.SelectChapterByKey(kChapterSearch);
  collection.BuildRecipeList();
  return count;
}

}  // namespace pantrela
