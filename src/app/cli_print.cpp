// pantrela-cli print: recipes, the meal list and the grocery lists through
// a print layout, to a PDF file ("Save as PDF") or to a CUPS queue.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "calendar/events.h"
#include "database/collection.h"
#include "database/listing.h"
#include "platform/codepage.h"
#include "foundation/numtext.h"
#include "grocery/grocery.h"
#include "printing/print_jobs.h"

namespace pantrela::cli {
namespace {

// Options are read first, then a layout is defaulted and the combination is checked. One of five
// print routines is then chosen by layout kind. Exactly one of -o and --printer is required.
int Print(Session& s, const std::vector<std::string>& args) {
  int layout = 0;
  std::vector<std::string> titles;
  std::string chapter, grocery, pdf, printer;
  bool meals = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    // A value option only matches when a value follows it. '--layout' as the last argument falls
    // through to the final else and gives kUsage.
    if (a == "--layout" && hasValue) {
      layout = int(ValInt(args[++i]));
      if (layout < 1 || layout > kLayoutCount) return kUsage;
    } else if (a == "--title" && hasValue) {
      // Titles and the chapter are converted to CP-1252 before lookup and back to UTF-8 for the
      // error messages.
      titles.push_back(Utf8ToCp1252(args[++i]));
    } else if (a == "--chapter" && hasValue) {
      chapter = Utf8ToCp1252(args[++i]);
    } else if (a == "--meals") {
      meals = true;
    } else if (a == "--grocery" && hasValue) {
      grocery = args[++i];
      if (grocery != "check" && grocery != "shopping") return kUsage;
    } else if (a == "-o" && hasValue) {
      pdf = args[++i];
    } else if (a == "--printer" && hasValue) {
      printer = args[++i];
    } else {
      return kUsage;
    }
  }
  // These defaults apply only when --layout is absent: check gives 13, shopping gives 12, and
  // --meals with no titles or chapter gives 14. For example, 'print --grocery shopping -o a.pdf'
  // runs layout 12.
  if (layout == 0 && !grocery.empty()) layout = grocery == "check" ? 13 : 12;
  if (layout == 0 && meals && titles.empty() && chapter.empty()) layout = 14;
  // The comparison is true when both or neither of -o and --printer were given.
  if (layout == 0 || pdf.empty() == printer.empty()) return kUsage;
  const LayoutKind kind = KindOfLayout(layout);
  // A grocery layout needs --grocery, and --grocery needs a grocery layout. Layout 13 goes only
  // with check: '--layout 13 --grocery shopping' fails because true != false.
  if ((kind == kLayoutGrocery) != !grocery.empty() || (!grocery.empty() && (layout == 13) != (grocery == "check")))
    return kUsage;
  if (kind != kLayoutRecipe && (!titles.empty() || !chapter.empty())) return kUsage;
  if (kind == kLayoutMeal && !meals) return kUsage;

  PrintEnv env{s.ctx, SystemPrinters()};
  PrintJob job{env, layout, PrintMode::Print, PrintTarget{}, Today(), 0};
  job.target.pdfFile = pdf;
  // For a PDF the printer name is kSaveAsPdf and pdfFile holds the path. Otherwise pdfFile stays
  // empty and the named queue is used.
  job.target.printer = pdf.empty() ? printer : std::string(kSaveAsPdf);

  // Meals from today on count as the marked ones (only in memory).
  MealCalendar calendar(s.ctx);
  calendar.LoadEvents();
  const int32_t today = PackDate(job.today.year, job.today.month, job.today.day);
  // Every calendar entry whose packed date is today's or later is marked, and the rest are
  // unmarked.
  for (size_t i = 0; i < calendar.count(); ++i) calendar.SetMarked(i, calendar.PackedDate(i) >= today);

  bool ok = false;
  if (kind == kLayoutGrocery) {
    grocery::GroceryList list(s.ctx), rows(s.ctx);
    list.Load();
    GroceryListForPrint(list, layout, rows);
    // Layout 12 prints the shopping list with the calendar; any other grocery layout prints the
    // check list.
    ok = layout == 12 ? PrintShoppingList(job, rows, &calendar) : PrintGroceryCheckList(job, rows);
  } else if (kind == kLayoutMeal) {
    ok = PrintMealList(job, calendar);
  } else if (meals) {
    ok = PrintMealRecipes(job, s.db(), calendar);
  } else {
    Collection& db = s.db();
    std::vector<uint32_t> entries;
    for (const std::string& t : titles) {
      const uint32_t e = FindRecipeByTitle(db, t);
      if (e == kNoEntry) {
        std::fprintf(stderr, "pantrela-cli: no recipe titled \"%s\"\n", Cp1252ToUtf8(t).c_str());
        return kFailed;
      }
      entries.push_back(e);
    }
    int64_t key = 0;
    // Key 0 stands for no chapter filter, so a chapter lookup that returns 0 is reported as not
    // found.
    if (!chapter.empty() && (key = db.FindChapterByName(chapter)) == 0) {
      std::fprintf(stderr, "pantrela-cli: no chapter named \"%s\"\n", Cp1252ToUtf8(chapter).c_str());
      return kFailed;
    }
    // With no titles, every recipe and info entry is taken, limited to the chapter when one was
    // named. When titles are given, the chapter is only checked to exist.
    if (titles.empty())
      for (uint32_t e : db.EntryOffsets()) {
        const EntryView v = db.Entry(e);
        if ((v.kind() == kKindRecipe || v.kind() == kKindInfo) && (key == 0 || v.chapterKey() == key))
          entries.push_back(e);
      }
    if (entries.empty()) {
      std::fprintf(stderr, "pantrela-cli: no recipes to print\n");
      return kFailed;
    }
    ok = PrintSelectedRecipes(job, db, entries);
  }
  if (!ok) {
    std::fprintf(stderr, "pantrela-cli: nothing was printed\n");
    return kFailed;
  }
  // job.pages is the count the print routine left in the job.
  std::fprintf(stderr, "Printed %d page%s of \"%s\" to %s\n", job.pages, job.pages == 1 ? "" : "s",
               LayoutName(layout).c_str(), pdf.empty() ? printer.c_str() : pdf.c_str());
  return kOk;
}

}  // namespace

PANTRELA_CLI_COMMAND("print",
                     "print --layout N [--title TITLE]... [--chapter NAME] [--meals] [--grocery check|shopping] "
                     "(-o FILE.pdf | --printer NAME)",
                     Print);

}  // namespace pantrela::cli
