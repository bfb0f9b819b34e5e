/*
 * Runs every print job through one frame. RunJob starts the printer for the job's layout and
 * target, opens the progress window, takes the first card, runs a job-specific body that draws
 * through pv, then closes the window and ends the document. Bodies move pv.printy down themselves
 * and call NeedRoom before each block, so rows that no longer fit go on to the next card. Between
 * rows or recipes, Stopped polls the progress window, and a body that returns false marks the job
 * abandoned. Recipe jobs load each index entry into the collection's current record and hand it to
 * PrintRecipeOnCards; list jobs draw a header, then group headings over ruled rows.
 */
#include "printing/print_jobs.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "calendar/meal_export.h"
#include "foundation/numtext.h"
#include "foundation/vendor.h"
#include "foundation/text.h"

namespace pantrela {

namespace {

// A colour packed as red + 256 * green + 65536 * blue; the same 210 in all three gives the light
// grey of the list rules.
constexpr uint32_t kRuleGrey = 210 + 256 * 210 + 65536 * 210;

// The common frame: start, progress window, first card; the body; then the
// progress window closes and the document ends.
template <class Body>
bool RunJob(PrintJob& job, const char* title, Body body) {
  AppContext& ctx = job.env.ctx;
  PrintVars pv;
  // A failed start returns before the progress window opens, so EndDocument is never called for
  // it.
  if (!StartPrinter(job.env, job.mode, job.layout, job.target, pv)) {
    ctx.Log("Printer_Start failed");
    return false;
  }
  Dialogs& d = ctx.dialogs();
  d.ProgressOpen();
  d.ProgressUpdate(title, "", 0, 1);
  // The body always begins with a card already given, so its first drawing lands on the first
  // page.
  NextCard(job.env, pv);
  const bool finished = body(pv);
  // The window closes on both outcomes, before the document is ended.
  d.ProgressClose();
  if (!finished) {
    ctx.Log("Printing stopped");
    // EndDocument delivers nothing for an abandoned job, and the job reports false even when
    // EndDocument itself succeeds.
    pv.abandoned = true;
  }
  // Copied before EndDocument, so a stopped job still reports the pages its cards opened.
  job.pages = pv.pages;
  return EndDocument(job.env, pv) && finished;
}

// Checked once per row or recipe, so a stop takes effect only between them and never in the middle
// of one.
bool Stopped(PrintJob& job) { return job.env.ctx.dialogs().ProgressStop(); }

// The title in the title font, then the "Printed ..." line with the home address in the body font,
// both starting at pv.printy, then half a body line of space.
void ListHeader(PrintJob& job, PrintVars& pv, const std::string& title) {
  DrawWrapped(pv, title, pv.text_left, pv.text_right, 0, pv.title);
  DrawWrapped(pv, PrintedLine(job.today, VendorAddressesFromEnvironment().home), pv.text_left, pv.text_right, 0,
              pv.body);
  pv.printy += pv.body_height / 2;
}

// Room for `height` more on this card, else the next card.
void NeedRoom(PrintJob& job, PrintVars& pv, int height) {
  // Breaks only when something is already on the card (printy past text_uy). A block taller than a
  // whole card is therefore drawn on a fresh card rather than pushing card after card. With
  // text_uy 100, text_ly 1000 and height 100: printy 950 moves on (1050 > 1000), but printy 100
  // stays.
  if (pv.printy > pv.text_uy && pv.printy + height > pv.text_ly) NextCard(job.env, pv);
}

// A part of a body line in pixels, rounded half to even: body_height 50 × 0.25 = 12.5 gives 12.
int Fraction(const PrintVars& pv, double lines) { return RoundEven(pv.body_height * lines); }

// A bold heading framed by grey rules, then 0.2 lines of space.
void GroupHeading(PrintJob& job, PrintVars& pv, const std::string& text) {
  // Asks for room for the heading and a first row together, so a heading is not left alone at the
  // foot of a card.
  NeedRoom(job, pv, 2 * pv.body_height + Fraction(pv, 0.25));
  DrawRule(pv, pv.text_left, pv.text_right, pv.printy, 1, kRuleGrey);
  // Two pixels below the top rule, so the bold text clears it.
  pv.printy += 2;
  DrawLine(pv, pv.bold, pv.text_left, pv.printy, text);
  pv.printy += pv.body_height;
  DrawRule(pv, pv.text_left, pv.text_right, pv.printy, 1, kRuleGrey);
  pv.printy += Fraction(pv, 0.2);
}

// One list row: drawn by `draw` at pv.printy, then a grey rule and 0.05
// lines of space.
template <class Draw>
void ListRow(PrintJob& job, PrintVars& pv, Draw draw) {
  NeedRoom(job, pv, pv.body_height + Fraction(pv, 0.05));
  draw();
  pv.printy += pv.body_height;
  DrawRule(pv, pv.text_left, pv.text_right, pv.printy, 1, kRuleGrey);
  pv.printy += Fraction(pv, 0.05);
}

// The meals under their day headings.
bool MealRows(PrintJob& job, PrintVars& pv, const std::vector<EventRecord>& events) {
  // Every title starts this far right of text_left, so titles form one column whatever the meal
  // time's name.
  const int timeWidth = RoundEven(TextWidth(pv.body, "Second Breakfast  "));
  int32_t previous = -1;
  for (const EventRecord& e : events) {
    if (Stopped(job)) return false;
    const int32_t date = PackDate(e.year, e.month, e.day);
    // Only a change from the previous event's date starts a heading, so one day's meals share a
    // heading only while they are adjacent in `events`.
    if (date != previous) {
      GroupHeading(job, pv, MealLongDate(e.date()));
      previous = date;
    }
    ListRow(job, pv, [&] {
      DrawLine(pv, pv.body, pv.text_left, pv.printy, MealTimeName(e.mealTime));
      DrawLine(pv, pv.body, pv.text_left + timeWidth, pv.printy, e.title);
    });
  }
  return true;
}

// Shared by the selected and meal recipe jobs; `line` prefixes the progress text, and only the
// "Print Recipe: " prefix (compared by content) adds the recipe title.
bool RecipeRun(PrintJob& job, Collection& collection, const std::vector<uint32_t>& entries, const char* line) {
  PrintEnv& env = job.env;
  return RunJob(job, "Printing Recipes", [&](PrintVars& pv) {
    const int total = int(entries.size());
    for (int n = 0; n < total; ++n) {
      if (Stopped(job)) return false;
      const EntryView e = collection.Entry(entries[size_t(n)]);
      std::string progress = line + Fmt(n + 1) + " of " + Fmt(total);
      if (std::string_view(line) == "Print Recipe: ") progress += ": " + std::string(e.title());
      env.ctx.dialogs().ProgressUpdate("Printing Recipes", progress, n, total);
      // Must come before PrintRecipeOnCards, which reads collection.current().
      collection.LoadCurrent(uint64_t(e.fileOffset()));
      // With one recipe per card, each recipe after the first starts a fresh card; the first uses
      // the card RunJob gave. Otherwise a recipe continues where the last one ended.
      if (n > 0 && pv.onePerCard) NextCard(env, pv);
      PrintRecipeOnCards(env, collection.current(), pv);
    }
    return true;
  });
}

}  // namespace

std::string PrintedLine(const Ymd& today, const std::string& webAddress) {
  return "Printed " + MealShortDate(today) + " - " + webAddress;
}

bool PrintCurrentRecipe(PrintJob& job, const CurrentRecord& rec) {
  return RunJob(job, "Printing Recipe", [&](PrintVars& pv) {
    // The page flag is logged before and after the recipe.
    job.env.ctx.Log("Current Recipe - Page Flag: " + Fmt(pv.page_flag));
    PrintRecipeOnCards(job.env, rec, pv);
    job.env.ctx.Log("FINAL Page Flag: " + Fmt(pv.page_flag));
    return true;
  });
}

bool PrintSelectedRecipes(PrintJob& job, Collection& collection, const std::vector<uint32_t>& entries) {
  return RecipeRun(job, collection, entries, "Print Recipe: ");
}

std::vector<uint32_t> TickedRecipeEntries(const Collection& collection) {
  std::vector<uint32_t> out;
  // Order follows the recipe list, not the order the ticks were made.
  for (uint32_t off : collection.recipeList().entries)
    if (collection.IsChecked(off)) out.push_back(off);
  return out;
}

// Two passes. First, the distinct recipe IDs of marked meal events in calendar order (events with
// no flags, other kinds or ID 0 are skipped). Second, a map from the record IDs of recipe and info
// entries to their index offsets. IDs with no entry drop out, so the result can be shorter than
// *wanted; emplace keeps the first entry when two share an ID.
std::vector<uint32_t> MealRecipeEntries(const Collection& collection, const MealCalendar& calendar, int* wanted) {
  std::vector<int64_t> ids;
  std::unordered_set<int64_t> seen;
  for (size_t i = 0; i < calendar.count(); ++i) {
    const EventRecord e = calendar.Event(i);
    if (e.flags == 0 || e.kind != kEventMeal || e.recipeId == 0) continue;
    if (seen.insert(e.recipeId).second) ids.push_back(e.recipeId);
  }
  // Counted before the lookup, so it includes recipes no longer in the collection.
  if (wanted) *wanted = int(ids.size());
  std::unordered_map<int64_t, uint32_t> byId;
  for (uint32_t off : collection.EntryOffsets()) {
    const EntryView v = collection.Entry(off);
    if ((v.kind() == kKindRecipe || v.kind() == kKindInfo) && v.recordId() != 0) byId.emplace(v.recordId(), off);
  }
  std::vector<uint32_t> out;
  for (int64_t id : ids)
    if (auto it = byId.find(id); it != byId.end()) out.push_back(it->second);
  return out;
}

bool PrintMealRecipes(PrintJob& job, Collection& collection, const MealCalendar& calendar) {
  int wanted = 0;
  const std::vector<uint32_t> entries = MealRecipeEntries(collection, calendar, &wanted);
  job.env.ctx.Log("Total Recipes Selected For Meals: " + Fmt(wanted));
  // Nothing matched: the message is shown and no job is started.
  if (entries.empty()) {
    job.env.ctx.dialogs().Message(kNoMealRecipes, "OK");
    return false;
  }
  return RecipeRun(job, collection, entries, "Printing Meal Recipes: ");
}

bool PrintMealList(PrintJob& job, const MealCalendar& calendar) {
  std::vector<EventRecord> events;
  for (size_t i = 0; i < calendar.count(); ++i)
    if (calendar.Event(i).flags != 0) events.push_back(calendar.Event(i));
  return RunJob(job, "Printing Meal List", [&](PrintVars& pv) {
    ListHeader(job, pv, std::string(kProgramName) + " Meal List");
    return MealRows(job, pv, events);
  });
}

namespace {

// The items of a grocery view under their store and location headings.
bool GroceryRows(PrintJob& job, PrintVars& pv, grocery::GroceryList& list, bool shopping) {
  // The name column always stops this far short of text_right, even on the check list, where no
  // price is drawn.
  const int priceWidth = RoundEven(TextWidth(pv.body, shopping ? "   999.99 " : "999.99 "));
  // Quantities end right-aligned at text_left + qtyWidth; 0 on the check list puts names at
  // text_left.
  const int qtyWidth = shopping ? RoundEven(TextWidth(pv.body, "255  ")) : 0;
  std::string previous;
  bool first = true;
  for (size_t row = 0; row < list.rows.size(); ++row) {
    if (Stopped(job)) return false;
    // The list's own heading rows are skipped; groups are rebuilt here from each item's store and
    // location.
    if (list.IsHeadingRow(int(row))) continue;
    const grocery::Item item = list.RowItem(int(row));
    // "Store: Location", or whichever of the two is given.
    const std::string group = grocery::StoreAndLocation(item.store, item.location);
    std::string key = group;
    textops::LowerInPlace(key);
    // Groups are compared lower-cased, so "Aisle 3" and "aisle 3" share one heading shown in the
    // first spelling. `first` forces the opening heading even when the group text is empty, which
    // equals the empty `previous`.
    if (first || key != previous) {
      GroupHeading(job, pv, group);
      previous = key;
      first = false;
    }
    ListRow(job, pv, [&] {
      if (shopping) {
        const std::string q = Fmt(item.quantity) + "  ";
        // Right-aligned by subtracting the text's width, which includes its two trailing spaces.
        DrawLine(pv, pv.body, pv.text_left + qtyWidth - TextWidth(pv.body, q), pv.printy, q);
        const std::string price = grocery::PriceText(item.price) + " ";
        DrawLine(pv, pv.body, pv.text_right - TextWidth(pv.body, price), pv.printy, price);
      }
      // The name stays inside its column.
      cairo_save(pv.target);
      cairo_rectangle(pv.target, pv.text_left, pv.printy, pv.text_right - priceWidth - pv.text_left,
                      pv.body_height + 2);
      cairo_clip(pv.target);
      DrawLine(pv, pv.body, pv.text_left + qtyWidth, pv.printy, item.name);
      cairo_restore(pv.target);
    });
  }
  return true;
}

}  // namespace

void GroceryListForPrint(const grocery::GroceryList& list, int layout, grocery::GroceryList& out) {
  // A copy sorted by location; layout 12 gets the shopping view, any other layout the view of all
  // items.
  out.image = ByteImage(grocery::SortedFile(list.image, grocery::kByLocation));
  out.view = layout == 12 ? grocery::kViewShopping : grocery::kViewAll;
  out.BuildRows();
}

bool PrintGroceryCheckList(PrintJob& job, grocery::GroceryList& list) {
  return RunJob(job, "Printing Grocery Check List", [&](PrintVars& pv) {
    ListHeader(job, pv, "Grocery Check List");
    return GroceryRows(job, pv, list, false);
  });
}

bool PrintShoppingList(PrintJob& job, grocery::GroceryList& list, const MealCalendar* calendar) {
  int64_t total = 0;
  for (size_t row = 0; row < list.rows.size(); ++row) {
    if (list.IsHeadingRow(int(row))) continue;
    const grocery::Item item = list.RowItem(int(row));
    // Summed in int64 before the job starts. The header shows it divided by 100: a price of 250
    // with quantity 3 adds 750, shown as "7.50".
    total += int64_t(item.price) * item.quantity;
  }
  return RunJob(job, "Printing Shopping List", [&](PrintVars& pv) {
    ListHeader(job, pv, std::string(kProgramName) + " Grocery List:  $" + Format(total / 100.0, "0,.00"));
    if (!GroceryRows(job, pv, list, true)) return false;
    PrintSettings ps;
    // The layout's settings are read again; its photos option byte decides whether the meal plan
    // follows.
    LoadPrintSettings(job.env, job.layout, ps);
    if (!ps.option(kPsPhotos) || !calendar) return true;
    job.env.ctx.Log("Grocery - print meal plan");
    std::vector<EventRecord> events;
    const int32_t today = PackDate(job.today.year, job.today.month, job.today.day);
    for (size_t i = 0; i < calendar->count(); ++i) {
      const EventRecord e = calendar->Event(i);
      // Unlike the meal list, this filter ignores flags: every event not deleted, dated today or
      // later.
      if (e.kind != kEventDeleted && PackDate(e.year, e.month, e.day) >= today) events.push_back(e);
    }
    if (events.empty()) return true;
    // One blank line, then room for the title and two body lines, so "Meal List:" does not end a
    // card alone.
    pv.printy += pv.body_height;
    NeedRoom(job, pv, pv.title_height + 2 * pv.body_height);
    DrawWrapped(pv, "Meal List:", pv.text_left, pv.text_right, 0, pv.title);
    return MealRows(job, pv, events);
  });
}

}  // namespace pantrela
