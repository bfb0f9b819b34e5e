/*
 * Prints grocery check lists, shopping lists, meal lists and meal recipes into a PDF, then checks
 * the text pdftotext extracts from it: what appears, what is left out, and in what order. ListJobs
 * puts temporary files in the test folder and makes Save as PDF the default printer. It writes the
 * grocery file from items built by its helpers and dates every job Dec 13, 2026, so meals before
 * that day drop out.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "calendar/events.h"
#include "database/collection.h"
#include "grocery/grocery.h"
#include "print_fixture.h"
#include "printing/print_jobs.h"

namespace pantrela::testing {
namespace {

// If pdftotext cannot run or writes nothing, the text is empty and every later find in a test
// reports npos.
std::string PdfText(const std::string& file) {
  const std::string out = CommandOutput("pdftotext -layout '" + file + "' -");
  // Runs of blanks as one, so that the column layout does not matter.
  std::string text;
  // A blank is kept only when the text does not already end in one, so "a   b" becomes "a b";
  // newlines stay, so whole lines such as "\nHousehold\n" can still be matched.
  for (char c : out)
    if (c != ' ' || text.empty() || text.back() != ' ') text += c;
  return text;
}

struct ListJobs : PrintFixture {
  ListJobs() {
    ctx.files.tempFolder = dir.path();
    printers.defaultName = kSaveAsPdf;
  }
  PrintJob Job(int layout) {
    // The fixed date Dec 13, 2026 is the job's today: it gives the Printed line, and meals before
    // it are left off the lists.
    PrintJob job{env, layout, PrintMode::Print, PrintTarget{}, Ymd{2026, 12, 13}, 0};
    job.target.pdfFile = dir / "list.pdf";
    return job;
  }
  grocery::Item Item(const std::string& name, const std::string& store, const std::string& location, int price,
                     int quantity) {
    grocery::Item it;
    it.name = name;
    it.store = store;
    it.location = location;
    it.price = price;
    // Quantity is one byte; a quantity of 0 keeps an item on the check list but off the shopping
    // list.
    it.quantity = uint8_t(quantity);
    return it;
  }
  void Groceries(const std::vector<grocery::Item>& items) {
    std::string bytes;
    // The file is replaced by the joined records, so a later call with one item leaves only that
    // item.
    for (const grocery::Item& it : items) bytes += grocery::RecordBytes(it);
    WriteBytes(ctx.files.grocery, bytes);
  }
  // Layout 12 prints the rows as the shopping list, with the calendar feeding the meal plan; any
  // other layout prints them as the check list.
  std::string PrintGrocery(int layout, const MealCalendar* calendar = nullptr) {
    grocery::GroceryList list(ctx), rows(ctx);
    list.Load();
    GroceryListForPrint(list, layout, rows);
    PrintJob job = Job(layout);
    const bool ok = layout == 12 ? PrintShoppingList(job, rows, calendar) : PrintGroceryCheckList(job, rows);
    EXPECT_TRUE(ok);
    return PdfText(job.target.pdfFile);
  }
  // flags 1 marks the meal for the meal list and 0 leaves it off; recipe 0 names no recipe.
  EventRecord Meal(int y, int m, int d, int time, const std::string& title, int64_t recipe = 0, int flags = 1) {
    EventRecord e;
    e.id = ctx.ids.Make();
    e.year = y;
    e.month = m;
    e.day = d;
    e.mealTime = time;
    e.kind = kEventMeal;
    e.flags = flags;
    e.recipeId = recipe;
    e.title = title;
    return e;
  }
};

TEST_F(ListJobs, TheCheckListGroupsItemsByStoreAndLocation) {
  Groceries({Item("Milk", "Aldi", "Dairy", 129, 0), Item("Bread", "aldi", "dairy", 250, 2),
             Item("Nails", "Hardware", "", 500, 1), Item("Soap", "", "Household", 300, 1)});
  const std::string text = PrintGrocery(13);
  EXPECT_NE(text.find("Grocery Check List"), std::string::npos) << text;
  EXPECT_NE(text.find("Printed Dec 13, 2026"), std::string::npos);
  // One heading for the two spellings of the same store and location, the
  // store alone where there is no location.
  size_t count = 0;
  // The search restarts one past each hit; "ldi: " matches the heading whichever spelling of Aldi
  // is shown, so the two items give a count of one.
  for (size_t at = 0; (at = text.find("ldi: ", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 1u) << text;
  EXPECT_NE(text.find("Hardware"), std::string::npos);
  EXPECT_EQ(text.find("Hardware:"), std::string::npos);
  EXPECT_NE(text.find("Milk"), std::string::npos);
  EXPECT_NE(text.find("Nails"), std::string::npos);
  // A location without a store is headed by the location alone.
  EXPECT_NE(text.find("\nHousehold\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(": Household"), std::string::npos);
}

// Total: Milk 129 × 2 = 258, plus Bread 250 × 1 = 250, plus Nails 500 × 0 = 0; the 508 cents print
// as $5.08.
TEST_F(ListJobs, TheShoppingListTotalsPricesAndAddsTheMealPlanWhenAsked) {
  Groceries({Item("Milk", "Aldi", "Dairy", 129, 2), Item("Bread", "Aldi", "Bakery", 250, 1),
             Item("Nails", "Hardware", "", 500, 0)});
  MealCalendar calendar(ctx);
  calendar.Append(Meal(2026, 12, 12, 6, "Yesterday's Pancakes"));
  calendar.Append(Meal(2026, 12, 14, 6, "Buttermilk Pancakes"));
  std::string text = PrintGrocery(12, &calendar);
  EXPECT_NE(text.find("Pantrela Grocery List: $5.08"), std::string::npos) << text;
  EXPECT_NE(text.find("1.29"), std::string::npos);
  EXPECT_EQ(text.find("Nails"), std::string::npos);  // nothing to buy
  EXPECT_EQ(text.find("Meal List:"), std::string::npos);  // the option is off

  PrintSettings ps;
  LoadPrintSettings(env, 12, ps);
  ps.rec.Set8(kPsPhotos, 1);  // "Include Meal Plan"
  SavePrintSettings(ctx, ps);
  text = PrintGrocery(12, &calendar);
  EXPECT_NE(text.find("Meal List:"), std::string::npos) << text;
  EXPECT_NE(text.find("Monday, Dec 14, 2026"), std::string::npos);
  EXPECT_NE(text.find("Buttermilk Pancakes"), std::string::npos);
  // The Dec 12 meal is before the job date of Dec 13, so it is not printed.
  EXPECT_EQ(text.find("Yesterday"), std::string::npos);
  EXPECT_NE(Log().find("Grocery - print meal plan"), std::string::npos);

  // No meals from today on: the list ends after its items; no prices at all
  // make a total of 0.00.
  MealCalendar past(ctx);
  past.Append(Meal(2026, 12, 1, 6, "Old Meal"));
  Groceries({Item("Salt", "Aldi", "", 0, 1)});
  text = PrintGrocery(12, &past);
  EXPECT_NE(text.find("Pantrela Grocery List: $0.00"), std::string::npos) << text;
  EXPECT_EQ(text.find("Meal List:"), std::string::npos);
}

TEST_F(ListJobs, TheMealListShowsTheMarkedMealsUnderTheirDays) {
  MealCalendar calendar(ctx);
  calendar.Append(Meal(2026, 12, 14, 6, "Buttermilk Pancakes"));
  calendar.Append(Meal(2026, 12, 14, 30, "Roast Chicken"));
  // This meal is not marked, so Tuesday gets no heading at all; a day is shown only for its marked
  // meals.
  calendar.Append(Meal(2026, 12, 15, 30, "Not Marked", 0, 0));
  calendar.Append(Meal(2026, 12, 16, 30, "Tomato Soup"));
  PrintJob job = Job(14);
  ASSERT_TRUE(PrintMealList(job, calendar));
  const std::string text = PdfText(job.target.pdfFile);
  EXPECT_NE(text.find("Pantrela Meal List"), std::string::npos) << text;
  const size_t monday = text.find("Monday, Dec 14, 2026"), wednesday = text.find("Wednesday, Dec 16, 2026");
  ASSERT_NE(monday, std::string::npos) << text;
  ASSERT_NE(wednesday, std::string::npos);
  EXPECT_LT(monday, text.find("Roast Chicken"));
  EXPECT_LT(text.find("Roast Chicken"), wednesday);
  EXPECT_NE(text.find("Breakfast"), std::string::npos);
  EXPECT_EQ(text.find("Not Marked"), std::string::npos);
  EXPECT_EQ(text.find("Tuesday"), std::string::npos);
}

TEST_F(ListJobs, MealRecipesThatAreGoneAreReported) {
  Collection collection(ctx);
  OpenCollection(collection);
  const int64_t chapter = collection.FindOrCreateUserChapter("Main");
  CurrentRecord& c = collection.current();
  c.Clear();
  c.title = "Roast Chicken";
  c.ingredients = "1 chicken";
  c.directions = "Roast it.";
  c.setChapterKey(chapter);
  const int64_t id = ctx.ids.Make();
  c.setRecordId(id);
  ASSERT_NE(collection.AppendCurrent(), kNoEntry);
  collection.SortAndSaveIndex();

  MealCalendar calendar(ctx);
  calendar.Append(Meal(2026, 12, 14, 30, "Gone Recipe", 12345));
  PrintJob job = Job(1);
  // The only meal names recipe 12345, which the collection lacks. The call returns false and shows
  // kNoMealRecipes once, and the log still counts one selected recipe.
  EXPECT_FALSE(PrintMealRecipes(job, collection, calendar));
  EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{kNoMealRecipes});
  EXPECT_NE(Log().find("Total Recipes Selected For Meals: 1"), std::string::npos);

  calendar.Append(Meal(2026, 12, 15, 30, "Roast Chicken", id));
  calendar.Append(Meal(2026, 12, 16, 30, "Roast Chicken", id));
  // Three meals now name two distinct recipe ids. The log counts 2, and Roast Chicken, named by
  // two meals, prints once.
  EXPECT_TRUE(PrintMealRecipes(job, collection, calendar));
  const std::string text = PdfText(job.target.pdfFile);
  EXPECT_NE(text.find("Roast Chicken"), std::string::npos);
  EXPECT_EQ(text.find("Roast Chicken", text.find("Roast Chicken") + 1), std::string::npos);  // printed once
  EXPECT_NE(Log().find("Total Recipes Selected For Meals: 2"), std::string::npos);
}

}  // namespace
}  // namespace pantrela::testing
