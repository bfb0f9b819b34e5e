// Chapter list, recipe list and the chapter menu.
#include <algorithm>
#include <unordered_set>

#include "database/collection.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/progress.h"
#include "foundation/text.h"

namespace pantrela {

// Entries in index_ sit back to back, each starting with its own length byte, so the walk steps by
// that length and keeps the offsets of chapter entries in index order.
void Collection::BuildChapterList() {
  chapters_.entries.clear();
  for (size_t off = 0; off < index_.size();) {
    uint8_t len = index_.Get8(off);
    // A length below the fixed part cannot hold a whole entry, and a zero length would never move
    // the offset on, so the walk ends there.
    if (len < kEntryFixed) break;
    if (index_.Get8(off + kEntKind) == kKindChapter) chapters_.entries.push_back(uint32_t(off));
    off += len;
  }
  ctx_.Log("Build Chapter List: " + Spaced(chapters_.count()) + " chapters");
  // The current position is settled before the check mark below, which indexes the entries with
  // it.
  chapters_.ClampCurrent();
  for (uint32_t e : chapters_.entries) SetChecked(e, false);
  if (!chapters_.entries.empty()) SetChecked(chapters_.entries[size_t(chapters_.current)], true);
}

// Falls back to kChapterAll when there are no chapters. Otherwise the current position is clamped
// into range, so current 7 with 3 chapters reads the key at position 2.
int64_t Collection::CurrentChapterKey() const {
  if (chapters_.entries.empty()) return kChapterAll;
  int pos = std::clamp(chapters_.current, 0, chapters_.count() - 1);
  return Entry(chapters_.entries[size_t(pos)]).chapterKey();
}

// Reserved chapters (keys up to kReservedKeyMax) are never returned, even when their entry carries
// kFlagChecked.
std::vector<int64_t> Collection::CheckedChapterKeys() const {
  std::vector<int64_t> keys;
  for (uint32_t e : chapters_.entries) {
    EntryView v = Entry(e);
    if (v.chapterKey() > kReservedKeyMax && (v.flags() & kFlagChecked)) keys.push_back(v.chapterKey());
  }
  return keys;
}

void Collection::BuildRecipeList() {
  // Sorted so each recipe's chapter key can be tested with binary_search below.
  std::vector<int64_t> checked = CheckedChapterKeys();
  std::sort(checked.begin(), checked.end());
  const int64_t k = CurrentChapterKey();
  // The meal plan is loaded before IsPlanned is asked about any record.
  if (k == kChapterMeals && mealPlan_) mealPlan_->EnsureLoaded();

  recipes_.entries.clear();
  for (size_t off = 0; off < index_.size();) {
    uint8_t len = index_.Get8(off);
    if (len < kEntryFixed) break;
    EntryView e = Entry(uint32_t(off));
    uint8_t kind = e.kind();
    // Only recipe and info entries are listed; chapter and deleted entries are passed over.
    if (kind == kKindRecipe || kind == kKindInfo) {
      bool take = false;
      // The current key picks the filter. In a user chapter, recipes from every checked user
      // chapter are listed, not only the current one. A reserved key that matches none of the
      // cases lists nothing.
      if (k == kChapterAll) take = true;
      else if (k == kChapterSearch) take = e.flags() & kFlagHit;
      else if (k == kChapterPhotos) take = e.flags() & kFlagPhoto;
      else if (k == kChapterMeals) take = mealPlan_ && mealPlan_->IsPlanned(e.recordId());
      else if (k > kReservedKeyMax) take = std::binary_search(checked.begin(), checked.end(), e.chapterKey());
      if (take) recipes_.entries.push_back(uint32_t(off));
    }
    off += len;
  }
  ctx_.Log("Build Recipe List: " + Spaced(recipes_.count()) + " recipes");
  // Every listed recipe is unchecked, then the clamped current one alone is checked.
  for (uint32_t e : recipes_.entries) SetChecked(e, false);
  recipes_.ClampCurrent();
  if (!recipes_.entries.empty()) SetChecked(recipes_.entries[size_t(recipes_.current)], true);
  // One cache slot per listed recipe, each reset whenever the list is rebuilt.
  recipes_.displayCache.assign(recipes_.entries.size(), 0xFFFFFFFFu);
}

// The first chapter with a matching key becomes current; when none matches, current is left
// unchanged.
void Collection::SelectChapterByKey(int64_t key) {
  for (size_t i = 0; i < chapters_.entries.size(); ++i)
    if (Entry(chapters_.entries[i]).chapterKey() == key) {
      chapters_.current = int(i);
      return;
    }
}

void Collection::ClearChapterChecks() {
  for (uint32_t e : chapters_.entries) SetChecked(e, false);
}

// Only a user chapter is checked after the choice; choosing a reserved chapter leaves every
// chapter unchecked.
void Collection::ChooseChapter(int64_t key) {
  SelectChapterByKey(key);
  ClearChapterChecks();
  if (!chapters_.entries.empty()) {
    uint32_t e = chapters_.entries[size_t(std::clamp(chapters_.current, 0, chapters_.count() - 1))];
    if (Entry(e).chapterKey() > kReservedKeyMax) SetChecked(e, true);
  }
}

// Gives an empty string for an unknown key, where ChapterDisplayName gives kNoAssignedChapter.
std::string Collection::ChapterNameByKey(int64_t key) const {
  for (uint32_t e : chapters_.entries)
    if (Entry(e).chapterKey() == key) return std::string(Entry(e).title());
  return {};
}

std::string Collection::ChapterDisplayName(int64_t key) const {
  for (uint32_t e : chapters_.entries)
    if (Entry(e).chapterKey() == key) return std::string(Entry(e).title());
  return kNoAssignedChapter;
}

// The comparison trims spaces and lowercases ASCII on both sides, so "  Soups " finds "soups".
// Reserved chapters can match too, and 0 means not found.
int64_t Collection::FindChapterByName(std::string_view name) const {
  const std::string wanted = textops::LowerAscii(textops::TrimSpaces(name));
  for (uint32_t e : chapters_.entries)
    if (textops::LowerAscii(textops::TrimSpaces(Entry(e).title())) == wanted) return Entry(e).chapterKey();
  return 0;
}

// The title is cut to kTitleWriteMax and gets a fresh key; record ID 0 marks it as a chapter
// entry. Returns 0 when the append fails, after reporting it.
int64_t Collection::CreateChapter(std::string_view name) {
  ClearCurrent();
  current_.title.assign(name.substr(0, kTitleWriteMax));
  const int64_t key = ctx_.ids.Make();
  current_.setChapterKey(key);
  current_.setKind(kKindChapter);
  current_.setRecordId(0);
  uint32_t entry = AppendCurrent();
  if (entry == kNoEntry) {
    ChangeFailed(ctx_.files.recipe, lastError_);
    return 0;
  }
  // Until the caller reloads, the new chapter is already findable.
  chapters_.entries.push_back(entry);
  return key;
}

// Only user chapters count as a match, so a name equal to a reserved chapter's creates a new user
// chapter with the trimmed name.
int64_t Collection::FindOrCreateUserChapter(std::string_view name) {
  const std::string wanted = textops::LowerAscii(textops::TrimSpaces(name));
  for (uint32_t e : chapters_.entries) {
    EntryView v = Entry(e);
    if (v.kind() == kKindChapter && v.chapterKey() > kReservedKeyMax &&
        textops::LowerAscii(textops::TrimSpaces(v.title())) == wanted)
      return v.chapterKey();
  }
  return CreateChapter(textops::TrimSpaces(name));
}

// Keys are kept rather than offsets, since reloading the index moves every entry.
ChapterState Collection::RememberChapterState() const {
  return ChapterState{CurrentChapterKey(), CheckedChapterKeys()};
}

// A current key that no longer exists leaves the position as it was; checks are set on every
// chapter whose key was saved.
void Collection::RestoreChapterState(const ChapterState& state) {
  SelectChapterByKey(state.currentKey);
  ClearChapterChecks();
  for (uint32_t e : chapters_.entries)
    if (std::find(state.checkedKeys.begin(), state.checkedKeys.end(), Entry(e).chapterKey()) != state.checkedKeys.end())
      SetChecked(e, true);
}

// ----- the chapter menu -----

namespace {
constexpr const char* kReservedNoEdit = "The top four chapters are reserved.||This chapter cannot be edited.";
constexpr const char* kReservedNoDelete = "The top four chapters are reserved.||This chapter cannot be deleted.";
}  // namespace

void Collection::AddChapter() {
  std::vector<FormField> fields(1);
  int button = dialogs().Form("Enter New Chapter Title", "", 1, "OK|Cancel", 60, fields);
  std::string name = fields.empty() ? std::string() : std::string(textops::TrimSpaces(fields[0].text));
  // Button 1 is OK. A cancel or a blank name still rebuilds the recipe list below.
  if (button == 1 && !name.empty()) {
    int64_t key = CreateChapter(name);
    if (key != 0 && SortAndSaveIndex()) {
      LoadMasterIndex();
      ChooseChapter(key);
    } else {
      // After a failed create or save, the chapter list is rebuilt from the index as it stands.
      BuildChapterList();
    }
  }
  BuildRecipeList();
}

void Collection::EditChapter() {
  const int64_t key = CurrentChapterKey();
  // Reserved chapters cannot be renamed, and an empty list has no chapter to rename.
  if (key <= kReservedKeyMax || chapters_.entries.empty()) {
    dialogs().Message(kReservedNoEdit, "OK", 1);
    BuildRecipeList();
    return;
  }
  const uint32_t old = chapters_.entries[size_t(std::clamp(chapters_.current, 0, chapters_.count() - 1))];
  std::vector<FormField> fields(1);
  fields[0].text = std::string(Entry(old).title());
  int button = dialogs().Form("Edit Chapter Title", "", 1, "OK|Cancel", 100 + 60, fields);
  std::string name = fields.empty() ? std::string() : std::string(textops::TrimSpaces(fields[0].text));
  if (button == 1 && !name.empty()) {
    // The chapter and check state are saved before the index is rewritten and reloaded, then
    // restored by key.
    ChapterState state = RememberChapterState();
    ClearCurrent();
    current_.title.assign(std::string_view(name).substr(0, kTitleWriteMax));
    // The replacement keeps the old chapter key, so its recipes stay in it. The old entry is
    // marked deleted first, and the new one is appended only if that succeeds.
    current_.setChapterKey(key);
    current_.setKind(kKindChapter);
    current_.setRecordId(0);
    if (MarkDeleted(old)) {
      if (AppendCurrent() == kNoEntry) ChangeFailed(ctx_.files.recipe, lastError_);
      else SortAndSaveIndex();
    }
    LoadMasterIndex();
    RestoreChapterState(state);
  }
  BuildRecipeList();
}

void Collection::DeleteChapter() {
  const int64_t key = CurrentChapterKey();
  if (key <= kReservedKeyMax || chapters_.entries.empty()) {
    dialogs().Message(kReservedNoDelete, "OK", 1);
    BuildRecipeList();
    return;
  }
  const int pos = std::clamp(chapters_.current, 0, chapters_.count() - 1);
  const std::string name = ChapterNameByKey(key);
  const std::string question = std::string("You are about to delete the chapter|") + "|" + name + "||" +
                               "All recipes in this chapter will also be deleted.|" + "Do you want to continue?";
  // Anything but OK (button 1) cancels without deleting.
  if (dialogs().Message(question, "OK|Cancel", 2) != 1) {
    BuildRecipeList();
    return;
  }
  // The chapter above the deleted one becomes current afterwards; with pos 3, the key at position
  // 2 is chosen.
  const int64_t nextKey = Entry(chapters_.entries[size_t(pos > 0 ? pos - 1 : 0)]).chapterKey();
  ProgressScope progress(ctx_);
  const double total = double(index_.size());
  std::vector<uint32_t> doomed;
  for (size_t off = 0; off < index_.size();) {
    uint8_t len = index_.Get8(off);
    if (len < kEntryFixed) break;
    progress.Update("Deleting Chapter", "", double(off), total);
    EntryView e = Entry(uint32_t(off));
    // The chapter entry and every recipe carrying its key are gathered, then marked deleted in one
    // call.
    if (e.chapterKey() == key && e.kind() != kKindDeleted) doomed.push_back(uint32_t(off));
    off += len;
  }
  progress.Close();
  if (MarkEntriesDeleted(doomed)) SortAndSaveIndex();
  LoadMasterIndex();
  ChooseChapter(nextKey);
  BuildRecipeList();
}

void Collection::RemoveEmptyChapters() {
  const std::string question = std::string("You are about to delete all chapters|") + "that do not contain recipes.||" +
                               "Do you wish to continue?";
  if (dialogs().Message(question, "OK|Cancel", 2) != 1) {
    BuildRecipeList();
    return;
  }
  // Any chapter key used by a recipe or info entry counts as in use, whether or not that chapter
  // exists.
  std::unordered_set<int64_t> used;
  std::vector<uint32_t> offsets = EntryOffsets();
  for (uint32_t off : offsets) {
    EntryView e = Entry(off);
    if (e.kind() == kKindRecipe || e.kind() == kKindInfo) used.insert(e.chapterKey());
  }
  ProgressScope progress(ctx_);
  std::vector<uint32_t> doomed;
  for (size_t i = 0; i < offsets.size(); ++i) {
    progress.Update("Removing Empty Chapters", "", double(i), double(offsets.size()));
    EntryView e = Entry(offsets[i]);
    // Only user chapters with no recipe or info entry are removed; reserved chapters always stay.
    if (e.kind() == kKindChapter && e.chapterKey() > kReservedKeyMax && !used.count(e.chapterKey()))
      doomed.push_back(offsets[i]);
  }
  progress.Close();
  if (MarkEntriesDeleted(doomed)) SortAndSaveIndex();
  LoadMasterIndex();
  // Since the current chapter may be gone, the view goes back to kChapterAll.
  ChooseChapter(kChapterAll);
  BuildRecipeList();
}

void Collection::FindChapters() {
  std::vector<FormField> fields(1);
  int button = dialogs().Form("Find Chapters", "", 1, "OK|Cancel", 30, fields);
  // The search text is trimmed and lowercased; each title is only lowercased, and a match is any
  // substring.
  const std::string text = fields.empty() ? std::string() : textops::LowerAscii(textops::TrimSpaces(fields[0].text));
  if (button != 1 || text.empty()) {
    BuildRecipeList();
    return;
  }
  ClearChapterChecks();
  ProgressScope progress(ctx_);
  int firstMatch = -1;
  for (size_t i = 0; i < chapters_.entries.size(); ++i) {
    // A stop keeps the checks set so far.
    if (progress.Stop()) break;
    progress.Update("Searching Chapters", "", double(i), double(chapters_.entries.size()));
    EntryView e = Entry(chapters_.entries[i]);
    if (e.chapterKey() > kReservedKeyMax && textops::LowerAscii(e.title()).find(text) != std::string::npos) {
      SetChecked(chapters_.entries[i], true);
      if (firstMatch < 0) firstMatch = int(i);
    }
  }
  progress.Close();
  // The first match becomes current; with no match the view returns to kChapterAll.
  if (firstMatch >= 0) chapters_.current = firstMatch;
  else SelectChapterByKey(kChapterAll);
  BuildRecipeList();
}

}  // namespace pantrela
