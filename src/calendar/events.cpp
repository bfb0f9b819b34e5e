/*
 * Keeps the meal calendar as one block of fixed-size event records (kEventSize bytes each) that is
 * read from the meal file, edited in place and written back sorted. LoadEvents copies only sound
 * records into the block. SortAndSaveEvents drops deleted and undated records, orders the rest by
 * date, meal-time table position and title, and writes the file atomically. A set of recipe IDs of
 * planned meals is rebuilt after every load or save and grows with Append. UpgradeMealFile
 * converts a previous-generation event file once, linking meals to recipes by title, and
 * OpenMealCalendar runs it before the first load.
 */
#include "calendar/events.h"

#include <algorithm>
#include <cerrno>
#include <numeric>

#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/progress.h"
#include "foundation/text.h"

namespace pantrela {

// The table order is the display and sort order, not the code order. Codes 25, 26, 27 and 24 are 6
// am, 12 pm, 6 pm and 12 am, because 6, 12 and 18 are taken by Breakfast, Lunch and Dinner.
const std::array<MealTimeInfo, kMealTimeCount> kMealTimes = {{
    {0, "Any Time"},       {6, "Breakfast"},       {12, "Lunch"},        {18, "Dinner"},
    {28, "Brunch"},        {29, "Appetizer"},      {30, "Entree"},       {31, "Side Dish"},
    {32, "Dessert"},       {33, "Snack"},          {34, "Drink"},        {35, "Hors d'euvre"},
    {36, "Starter Course"}, {37, "Soup Course"},   {38, "Main Course"},  {39, "Cheese Course"},
    {40, "Salad Course"},  {41, "Second Breakfast"}, {42, "Elevenses"},  {43, "Morning Tea"},
    {44, "Afternoon Tea"}, {45, "High Tea"},       {46, "Evening Meal"}, {47, "Supper"},
    {1, "1 am"},           {2, "2 am"},            {3, "3 am"},          {4, "4 am"},
    {5, "5 am"},           {25, "6 am"},           {7, "7 am"},          {8, "8 am"},
    {9, "9 am"},           {10, "10 am"},          {11, "11 am"},        {26, "12 pm"},
    {13, "1 pm"},          {14, "2 pm"},           {15, "3 pm"},         {16, "4 pm"},
    {17, "5 pm"},          {27, "6 pm"},           {19, "7 pm"},         {20, "8 pm"},
    {21, "9 pm"},          {22, "10 pm"},          {23, "11 pm"},        {24, "12 am"},
}};

namespace {

int PositionOfCode(int code) {
  for (int i = 0; i < kMealTimeCount; ++i)
    if (kMealTimes[size_t(i)].code == code) return i;
  return -1;
}

}  // namespace

std::string MealTimeName(int code) {
  const int p = PositionOfCode(code);
  return p < 0 ? std::string() : kMealTimes[size_t(p)].name;
}

// An unknown code sorts and shows as position 0, Any Time.
int MealTimePosition(int code) { return std::max(0, PositionOfCode(code)); }

int MealTimeCode(int position) {
  return position >= 0 && position < kMealTimeCount ? kMealTimes[size_t(position)].code : 0;
}

// Matches the whole name, ignoring case and surrounding spaces, so " lunch " gives 12; the result
// is -1 when no name matches.
int MealTimeCodeOfName(std::string_view name) {
  std::string wanted(textops::TrimSpaces(name));
  textops::LowerInPlace(wanted);
  for (const MealTimeInfo& m : kMealTimes) {
    std::string n = m.name;
    textops::LowerInPlace(n);
    if (n == wanted) return m.code;
  }
  return -1;
}

std::string EventRecord::Bytes() const {
  ByteImage b(kEventSize);
  b.Set64(kEvId, id);
  b.Set16(kEvYear, uint16_t(year));
  b.Set8(kEvMonth, uint8_t(month));
  b.Set8(kEvDay, uint8_t(day));
  b.Set8(kEvMealTime, uint8_t(mealTime));
  b.Set8(kEvKind, uint8_t(kind));
  b.Set8(kEvFlags, uint8_t(flags));
  b.Set64(kEvRecipeId, recipeId);
  // Titles longer than kEventTitleMax are cut, and each field is narrowed to its byte width, so
  // only the low bits of an out-of-range value are stored.
  b.PutBytes(kEvTitle, std::string_view(title).substr(0, kEventTitleMax));
  return std::string(b.view());
}

EventRecord EventRecord::FromBytes(const ByteImage& block, size_t o) {
  EventRecord e;
  e.id = block.Get64(o + kEvId);
  e.year = block.Get16(o + kEvYear);
  e.month = block.Get8(o + kEvMonth);
  e.day = block.Get8(o + kEvDay);
  e.mealTime = block.Get8(o + kEvMealTime);
  e.kind = block.Get8(o + kEvKind);
  e.flags = block.Get8(o + kEvFlags);
  e.recipeId = block.Get64(o + kEvRecipeId);
  const std::string raw = block.GetBytes(o + kEvTitle, kEventTitleMax + 1);
  // The title stops at the first NUL and never runs past kEventTitleMax bytes.
  e.title = raw.substr(0, std::min(raw.find('\0'), kEventTitleMax));
  return e;
}

namespace {

// A number that is not negative with at least `width` digits, zeros in
// front (what the masks "0000" and "00" give); the sort makes 20,000 keys.
void AppendDigits(std::string& out, int value, int width) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 11);
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

std::string EventSortKey(const EventRecord& e) {
  std::string key;
  key.reserve(10 + e.title.size());
  // Fixed widths make string order match date order. Year 2024, month 3, day 9, meal time 12
  // (Lunch, position 2) and title "Soup" give "2024030902soup".
  AppendDigits(key, std::max(0, e.year), 4);
  AppendDigits(key, std::max(0, e.month), 2);
  AppendDigits(key, std::max(0, e.day), 2);
  AppendDigits(key, MealTimePosition(e.mealTime), 2);
  std::string title = e.title;
  textops::LowerInPlace(title);
  return key + title;
}

// ----- the block -----

void MealCalendar::SetEvent(size_t i, const EventRecord& e) {
  if (i >= count()) return;
  block_.PutBytes(i * kEventSize, e.Bytes());
}

size_t MealCalendar::Append(const EventRecord& e) {
  block_.Append(e.Bytes());
  // Only meals enter the planned set; notes carry no recipe.
  if (e.kind == kEventMeal) planned_.insert(e.recipeId);
  return count() - 1;
}

void MealCalendar::SetMarked(size_t i, bool on) {
  const size_t at = i * kEventSize + kEvFlags;
  const uint8_t f = block_.Get8(at);
  // Only the marked bit of the flags byte changes; the other flag bits stay.
  block_.Set8(at, on ? uint8_t(f | kEventMarked) : uint8_t(f & ~kEventMarked));
}

int32_t MealCalendar::PackedDate(size_t i) const {
  const size_t o = i * kEventSize;
  return PackDate(block_.Get16(o + kEvYear), block_.Get8(o + kEvMonth), block_.Get8(o + kEvDay));
}

void MealCalendar::LoadEvents() {
  ctx_.Log("Load Events");
  block_.Free();
  // This is set before reading, so a missing or unreadable file also counts as loaded and
  // EnsureLoaded does not try again.
  loaded_ = true;
  std::string bytes;
  const std::string& path = ctx_.files.meal;
  // Only a readable regular file; a missing one is an empty calendar.
  if (!UnreadableReason(path).empty() || !ReadWholeFile(path, bytes)) {
    RebuildPlanned();
    return;
  }
  // A tail shorter than one record is left out: two full records plus 10 bytes give whole = 2.
  const size_t whole = bytes.size() / kEventSize;
  if (bytes.size() % kEventSize != 0)
    ctx_.Log("Load Events: the last " + Plain(int64_t(bytes.size() % kEventSize)) +
             " bytes are not a whole record and were left out");
  block_.bytes().reserve(whole * kEventSize);
  const std::string_view all(bytes);
  auto get8 = [&](size_t o) { return int(uint8_t(all[o])); };
  for (size_t r = 0; r < whole; ++r) {
    const size_t o = r * kEventSize;
    const int kind = get8(o + kEvKind);
    // Deleted records are dropped without a log line.
    if (kind == kEventDeleted) continue;
    // The year is stored low byte first.
    const int y = get8(o + kEvYear) | get8(o + kEvYear + 1) << 8, m = get8(o + kEvMonth), d = get8(o + kEvDay);
    // A zero date part is kept (the next save drops it); a date that
    // cannot exist, or a kind the calendar does not know, is damage.
    const bool zeroPart = y == 0 || m == 0 || d == 0;
    if ((kind != kEventNote && kind != kEventMeal) || (!zeroPart && !IsValidDate(y, m, d))) {
      ctx_.Log("Load Events: record " + Plain(int64_t(r + 1)) + " is damaged (kind " + Plain(kind) + ", date " +
               Plain(y) + "-" + Plain(m) + "-" + Plain(d) + ") and was left out");
      continue;
    }
    const size_t at = block_.size();
    block_.Append(all.substr(o, kEventSize));
    // The title area runs to the end of the record. When it holds no NUL, its last byte is zeroed
    // so the title has an end.
    if (all.substr(o + kEvTitle, kEventSize - kEvTitle).find('\0') == std::string_view::npos) {
      ctx_.Log("Load Events: record " + Plain(int64_t(r + 1)) + " has a title without its end; cut to 75 characters");
      block_.Set8(at + kEventSize - 1, 0);
    }
  }
  // This runs on both the empty and the loaded path, so the planned set never outlives the old
  // block.
  RebuildPlanned();
}

void MealCalendar::EnsureLoaded() {
  if (!loaded_) LoadEvents();
}

bool MealCalendar::SortAndSaveEvents() {
  const size_t n = count();
  ctx_.Log("Build Event Sort Index: " + Spaced(int64_t(n)));
  std::vector<size_t> keep;
  std::vector<std::string> keys(n);
  keep.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const EventRecord e = Event(i);
    // Records with any zero date part are left out here; this is where the zero-part records that
    // LoadEvents keeps get dropped.
    if (e.year > 0 && e.month > 0 && e.day > 0 && e.kind != kEventDeleted) {
      keep.push_back(i);
      keys[i] = EventSortKey(e);
    }
  }
  ctx_.Log("Sort Event Index");
  // The sort is stable, so events with equal keys keep their order in the block.
  std::stable_sort(keep.begin(), keep.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  ctx_.Log("Save sorted events");
  std::string out;
  out.reserve(keep.size() * kEventSize);
  for (size_t i : keep) out.append(block_.view().substr(i * kEventSize, kEventSize));
  const bool ok = WriteFileAtomic(ctx_.files.meal, out);
  // errno is taken right after the write, before the log calls below can change it.
  const int error = errno;
  ctx_.Log("Free Event Sort Index");
  if (!ok) {
    ReportWriteFailure(ctx_, ctx_.files.meal, error);
    // A failed save reloads the file, so unsaved changes in the block (marks, deletions, appends)
    // are lost and the calendar matches the disk again.
    LoadEvents();
    return false;
  }
  // The block becomes what was just written and synced, as a reload of the
  // file would give it, without reading 2 MB back.
  ctx_.Log("Load Events");
  block_ = ByteImage(out);
  loaded_ = true;
  RebuildPlanned();
  return true;
}

bool MealCalendar::DeleteMarkedEvents() {
  for (size_t i = 0; i < count(); ++i)
    if (Marked(i)) block_.Set8(i * kEventSize + kEvKind, kEventDeleted);
  return SortAndSaveEvents();
}

bool MealCalendar::IsPlanned(int64_t recordId) const { return planned_.count(recordId) != 0; }

void MealCalendar::RebuildPlanned() {
  planned_.clear();
  for (size_t i = 0; i < count(); ++i)
    if (block_.Get8(i * kEventSize + kEvKind) == kEventMeal) planned_.insert(block_.Get64(i * kEventSize + kEvRecipeId));
}

// ----- the previous generation -----

std::string OldMealFilePath(const FileTable& files) { return files.dataFolder + "event40.dat"; }

bool UpgradeMealFile(AppContext& ctx, const ByteImage& index, Dialogs& dialogs) {
  const std::string oldPath = OldMealFilePath(ctx.files);
  // Nothing to do counts as success: a meal file already exists, or the old file is missing or
  // cannot be read.
  if (Exists(ctx.files.meal) || !UnreadableReason(oldPath).empty()) return true;
  std::string old;
  if (!ReadWholeFile(oldPath, old)) return true;
  // The recipe titles, cut to 75 and lower-cased, with the first record ID
  // of each in index order.
  std::unordered_map<std::string, int64_t> titles;
  // Both recipe and info entries count, and emplace keeps the first entry for a repeated title.
  if (index.size() > 28 && IndexImageIsWalkable(index)) {
    for (uint32_t off : IndexEntryOffsets(index)) {
      EntryView e{&index, off};
      if (e.kind() != kKindRecipe && e.kind() != kKindInfo) continue;
      std::string t(e.title().substr(0, kEventTitleMax));
      textops::LowerInPlace(t);
      titles.emplace(std::move(t), e.recordId());
    }
  }
  const ByteImage file(old);
  std::string out;
  ProgressScope progress(dialogs);
  // Old records use the same stride. A short tail is ignored, and records whose kind is neither
  // note nor meal are skipped.
  for (size_t q = 0; q + kEventSize <= file.size(); q += kEventSize) {
    progress.Update("Updating Meal Database", "", double(q), double(file.size()));
    const int kind = file.Get8(q + 8);
    if (kind != kEventNote && kind != kEventMeal) continue;
    EventRecord e;
    e.year = file.Get16(q + 4);
    e.month = file.Get8(q + 6);
    e.day = file.Get8(q + 7);
    e.kind = kind;
    e.mealTime = file.Get8(q + 98);
    // The counted title cannot run past the meal-time byte.
    const size_t len = std::min<size_t>(file.Get8(q + 14), 98 - 15);
    e.title = file.GetBytes(q + 15, len).substr(0, kEventTitleMax);
    e.title = e.title.substr(0, e.title.find('\0'));
    // Each converted event gets a new ID. Its recipe ID is a fresh one unless its title, case
    // ignored, matches a recipe title within the first kEventTitleMax characters.
    e.id = ctx.ids.Make();
    e.recipeId = ctx.ids.Make();
    std::string lower = e.title;
    textops::LowerInPlace(lower);
    if (auto it = titles.find(lower); it != titles.end()) e.recipeId = it->second;
    out += e.Bytes();
  }
  progress.Close();
  // The old file is left in place; because the new meal file now exists, the conversion does not
  // run again.
  if (!WriteFileAtomic(ctx.files.meal, out)) {
    ReportWriteFailure(ctx, ctx.files.meal, errno);
    return false;
  }
  ctx.Log("Upgrade Meal File: " + Spaced(int64_t(out.size() / kEventSize)) + " events");
  return true;
}

void OpenMealCalendar(MealCalendar& calendar, Collection& collection) {
  // The upgrade comes before the load, so a file it has just written is the one LoadEvents reads.
  UpgradeMealFile(calendar.ctx(), collection.index(), collection.dialogs());
  calendar.LoadEvents();
  collection.SetMealPlanSource(&calendar);
  // The recipe list is rebuilt only while the meals chapter is current, after the calendar has
  // been set as the meal plan source.
  if (collection.CurrentChapterKey() == kChapterMeals) collection.BuildRecipeList();
}

}  // namespace pantrela
