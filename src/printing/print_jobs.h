// The print jobs: the current recipe, the recipes ticked on the index, the
// recipes of the marked meals, the meal list, the grocery check list and
// the shopping list. Each runs StartPrinter, its cards, EndDocument, to the
// printer or to preview pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/events.h"
#include "database/collection.h"
#include "foundation/dates.h"
#include "grocery/grocery.h"
#include "printing/print_engine.h"

namespace pantrela {

inline constexpr const char* kNoMealRecipes = "None of the selected recipes are in the recipe database";

// What every job is given besides its data: the layout, print or preview,
// where the output goes, and today's date for the list headers.
struct PrintJob {
  PrintEnv& env;
  int layout = 1;
  PrintMode mode = PrintMode::Print;
  PrintTarget target;
  Ymd today = Today();
  int pages = 0;  // pages the job made
};

// Each returns true when the job was printed (delivered, or its preview
// pages stored).
bool PrintCurrentRecipe(PrintJob& job, const CurrentRecord& rec);
// The recipes at these index entries, in this order (the ticked recipes in
// list order).
bool PrintSelectedRecipes(PrintJob& job, Collection& collection, const std::vector<uint32_t>& entries);
// The recipes of the marked meals that still exist.
bool PrintMealRecipes(PrintJob& job, Collection& collection, const MealCalendar& calendar);
// The marked events under their days.
bool PrintMealList(PrintJob& job, const MealCalendar& calendar);
// Every item of the grocery list, under its store and location.
bool PrintGroceryCheckList(PrintJob& job, grocery::GroceryList& list);
// The items to buy with quantities and prices; with "Include Meal Plan"
// the meals from today on follow (`calendar` may be null).
bool PrintShoppingList(PrintJob& job, grocery::GroceryList& list, const MealCalendar* calendar);

// The rows a grocery layout prints, in `out` (a list of the same data
// folder): the items in store and location order, the shopping list's
// (layout 12) or all of them (layout 13). Nothing is written.
void GroceryListForPrint(const grocery::GroceryList& list, int layout, grocery::GroceryList& out);

// The ticked recipes of the recipe list, in list order.
std::vector<uint32_t> TickedRecipeEntries(const Collection& collection);
// Index entries of the recipes the marked meals name, each once, in meal
// order; `wanted` receives how many recipe IDs the meals name.
std::vector<uint32_t> MealRecipeEntries(const Collection& collection, const MealCalendar& calendar, int* wanted);

// "Printed Dec 13, 2026 - " + web address.
std::string PrintedLine(const Ymd& today, const std::string& webAddress);

}  // namespace pantrela
