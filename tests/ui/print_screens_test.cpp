// Printing from the window, headless: the layout chooser, the preview
// viewer and the printer-settings screen driven by keys and clicks, with a
// printer list of the test's own.
#include <dirent.h>

#include "calendar/calendar_fixture.h"
#include "grocery/grocery.h"
#include "printing/preview_pages.h"
#include "ui/grocery_screen.h"
#include "ui/meal_screen.h"
#include "ui/print_screens.h"
#include "ui_harness.h"

namespace pantrela::ui::testing {
namespace {

// Printer system the window uses in these tests: the names, default and media lists are public so
// a test can change them, and Submit records each job as the printer name followed by 1 when the
// PDF ends with an %%EOF trailer, 0 otherwise.
class TestPrinters : public PrinterSystem {
 public:
  std::vector<std::string> names{kSaveAsPdf, "Office Laser"};
  std::string defaultName = "Office Laser";
  std::vector<std::string> jobs;
  std::vector<platform::MediaSize> media;
  std::vector<std::string> Names() override { return names; }
  std::string DefaultName() override { return defaultName; }
  std::vector<platform::MediaSize> MediaSizes(const std::string&) override { return media; }
  int Submit(const std::string& printer, const std::string& pdf, const std::string&,
             const std::vector<platform::JobOption>&, std::string&) override {
    // to_string of the bool gives "1" or "0", so a complete PDF sent to the default printer is
    // recorded as "Office Laser 1".
    jobs.push_back(printer + " " + std::to_string(ReadBytes(pdf).rfind("%%EOF") != std::string::npos));
    // The returned job number is the count of jobs so far, so the first job gets 1.
    return int(jobs.size());
  }
};

// Installs the test printers after the base SetUp and removes them in TearDown, since the window
// keeps a pointer to this fixture's member.
class PrintScreensTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetWindowPrinters(&printers);
  }
  void TearDown() override {
    UiTest::TearDown();
    SetWindowPrinters(nullptr);
  }
  std::string Caption(int id) {
    const widgets::Control* c = Gui().ById(id);
    return c ? c->caption : "";
  }
  void Click(int id) { PushClick(CX(id), CY(id)); }
  // Unlike the Options test helper, this one does not skip decorations and silently pushes nothing
  // when no control has the caption.
  void ClickCaption(const std::string& caption) {
    for (const widgets::Control& c : Gui().table) {
      if (c.id == widgets::kIdEnd) break;
      if (c.caption == caption) {
        PushClick((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
        return;
      }
    }
  }
  // Counts the preview page files on disk; 0 after printing or cancelling shows the viewer removed
  // them.
  int PreviewFiles() { return CountPreviewPages(ctx); }
  TestPrinters printers;
};

TEST_F(PrintScreensTest, PreviewPagesThenPrintFromTheViewer) {
  WriteSmallCollection();
  Open();
  std::vector<std::string> titles;
  int files = -1, pictureHigh = -1, filesAfter = -1;
  steps.push_back([&] {
    // Ticks every recipe so Print has a selection and opens the layout chooser.
    Index().CheckAllRecipes();
    Click(kIdPrint);
  });
  steps.push_back([&] {
    titles.push_back(Shows("Print Recipes") ? "chooser" : "");
    // One Down from the first layout selects "3x5 Card", one recipe a page, which gives four pages
    // for this collection.
    PushKey(SDLK_DOWN);  // "3x5 Card": one recipe a page
  });
  steps.push_back([&] { Click(kIdChoosePreview); });
  steps.push_back([&] {
    files = PreviewFiles();
    const widgets::Control* page = Gui().ById(kIdPreviewPage);
    pictureHigh = page ? page->y2 - page->y1 : -1;
    titles.push_back(Caption(kIdPreviewTitle));
    // Left on page 1 keeps page 1; the next title read shows it.
    PushKey(SDLK_LEFT);  // nothing before the first page
  });
  steps.push_back([&] {
    titles.push_back(Caption(kIdPreviewTitle));
    PushKey(SDLK_RIGHT);
  });
  steps.push_back([&] {
    titles.push_back(Caption(kIdPreviewTitle));
    // Six Rights from page 2 stop at the last page: the title reads page 4 of 4, not past it.
    for (int i = 0; i < 6; ++i) PushKey(SDLK_RIGHT);
  });
  steps.push_back([&] {
    titles.push_back(Caption(kIdPreviewTitle));
    Click(kIdPreviewPrevious);  // one page per click
  });
  steps.push_back([&] {
    titles.push_back(Caption(kIdPreviewTitle));
    PushKey(SDLK_RETURN);  // Print
  });
  // Read after the Return that prints, so the check shows the preview pages are deleted once the
  // job is sent.
  steps.push_back([&] { filesAfter = PreviewFiles(); });
  Run();
  EXPECT_EQ(titles, (std::vector<std::string>{"chooser", "Print Preview - Page 1 of 4", "Print Preview - Page 1 of 4",
                                              "Print Preview - Page 2 of 4", "Print Preview - Page 4 of 4",
                                              "Print Preview - Page 3 of 4"}));
  EXPECT_EQ(files, 4);
  // Landscape letter: the longer side is min(client height - 100, 700).
  EXPECT_EQ(pictureHigh, int(std::floor(std::min(Gui().Height() - 100, 700) * 8500.0 / 11000)));
  EXPECT_EQ(filesAfter, 0);
  EXPECT_EQ(printers.jobs, std::vector<std::string>{"Office Laser 1"});
  // The layout picked with one Down is remembered as recipe_default 4.
  EXPECT_EQ(ctx.settings.recipe_default, 4);
}

TEST_F(PrintScreensTest, CancelInTheViewerPrintsNothingAndTheChooserRefusesAnUnsetLayout) {
  WriteSmallCollection();
  Open();
  bool refused = false, emptyListMessage = false;
  int filesAfter = -1;
  steps.push_back([&] {
    // Unticks every entry so Print finds no selection and shows the message instead of the
    // chooser.
    for (uint32_t e : Db().recipeList().entries) Db().SetChecked(e, false);
    Click(kIdPrint);  // nothing ticked
  });
  steps.push_back([&] {
    emptyListMessage = Shows("Please select the recipes you want to print");
    PushKey(SDLK_RETURN);
  });
  steps.push_back([&] {
    Index().CheckAllRecipes();
    Click(kIdPrint);
  });
  steps.push_back([&] { Click(kIdChoosePreview); });
  steps.push_back([&] { Click(kIdPreviewCancel); });
  steps.push_back([&] {
    // Cancel in the viewer prints nothing and removes the preview files too.
    filesAfter = PreviewFiles();
    // Without any printer the layout has none: the chooser refuses.
    printers.names.clear();
    printers.defaultName.clear();
    ctx.settings.print.fill("");
    Click(kIdPrint);
  });
  // Return in the chooser tries to go on; the refusal message follows and Escape closes the
  // chooser.
  steps.push_back([&] { PushKey(SDLK_RETURN); });
  steps.push_back([&] {
    refused = Shows("before you can print.");
    PushKey(SDLK_RETURN);
  });
  steps.push_back([&] { PushKey(SDLK_ESCAPE); });
  Run();
  EXPECT_TRUE(emptyListMessage);
  EXPECT_EQ(filesAfter, 0);
  EXPECT_TRUE(printers.jobs.empty());
  EXPECT_TRUE(refused);
}

TEST_F(PrintScreensTest, TheSettingsScreenMovesCardsAndSavesOnOk) {
  WriteSmallCollection();
  Open();
  std::string paper;
  steps.push_back([&] {
    Index().CheckAllRecipes();
    Click(kIdPrint);
  });
  steps.push_back([&] {
    // Five Downs select "Four 3x5 Cards", whose record is print[7].
    for (int i = 0; i < 5; ++i) PushKey(SDLK_DOWN);  // "Four 3x5 Cards"
  });
  steps.push_back([&] { Click(kIdChooseSetup); });
  steps.push_back([&] {
    // Each arrow moves the selected card one 125-thousandths grid step: left 500 + 2 * 125 = 750,
    // top 1250 + 125 = 1375.
    PushKey(SDLK_RIGHT);
    PushKey(SDLK_RIGHT);
    PushKey(SDLK_DOWN);
  });
  // Ctrl+Right widens the horizontal spacing by one grid step, giving the 125 checked below.
  steps.push_back([&] { PushKey(SDLK_RIGHT, KMOD_LCTRL); });
  steps.push_back([&] {
    // Clears the Ctrl state the previous key left behind, so the click that follows is a plain
    // click.
    SDL_SetModState(KMOD_NONE);
    Click(kIdSetOutlines);
  });
  steps.push_back([&] {
    for (const widgets::Control& c : Gui().table)
      if (c.caption.rfind("Paper: ", 0) == 0) paper = c.caption;
    PushKey(SDLK_RETURN);  // OK
  });
  // OK saved the record; Escape leaves the chooser that comes back.
  steps.push_back([&] { PushKey(SDLK_ESCAPE); });  // the chooser again
  // A second visit that is cancelled changes nothing.
  steps.push_back([&] { Click(kIdPrint); });
  steps.push_back([&] {
    for (int i = 0; i < 5; ++i) PushKey(SDLK_DOWN);
  });
  steps.push_back([&] { Click(kIdChooseSetup); });
  // A card moved in a visit closed with Escape must leave left 750 in the saved record.
  steps.push_back([&] { PushKey(SDLK_LEFT); });
  steps.push_back([&] { PushKey(SDLK_ESCAPE); });
  steps.push_back([&] { PushKey(SDLK_ESCAPE); });
  Run();
  const ByteImage rec(ctx.settings.print[7]);
  // The print record is 520 bytes; the field offsets below read into it.
  ASSERT_EQ(rec.size(), 520u);
  EXPECT_EQ(rec.GetI32(kPsFirstLeft), 750);
  EXPECT_EQ(rec.GetI32(kPsFirstTop), 1375);
  EXPECT_EQ(rec.GetI32(kPsHSpacing), 125);
  EXPECT_EQ(rec.Get8(kPsOutlines), 0);
  EXPECT_EQ(paper, "Paper: 11.000 x 8.500");
  // The settings file holds the record.
  Settings stored;
  ReadSettings(stored, ctx.files.settings, ctx.workArea);
  EXPECT_EQ(stored.print[7], ctx.settings.print[7]);
}

TEST_F(PrintScreensTest, DraggingCardsOnTheThumbnailMovesThemOnTheGrid) {
  WriteSmallCollection();
  Open();
  // Client pixels of a point of the paper (thousandths of an inch) in the
  // thumbnail of the landscape letter layout.
  auto at = [&](int tx, int ty, int& x, int& y) {
    const widgets::Control* t = Gui().ById(kIdSetThumbnail);
    const double scale = std::min(double(t->x2 - t->x1 - 8) / 11000, double(t->y2 - t->y1 - 8) / 8500);
    x = t->x1 + (t->x2 - t->x1 - int(11000 * scale)) / 2 + int(tx * scale);
    y = t->y1 + (t->y2 - t->y1 - int(8500 * scale)) / 2 + int(ty * scale);
    return scale;
  };
  // A drag is a move, a press, four moves of a quarter of dx each, and a release dx pixels to the
  // right of the start.
  auto drag = [&](int tx, int ty, int dx) {
    int x = 0, y = 0;
    at(tx, ty, x, y);
    PushMove(x, y);
    PushButton(true, x, y);
    for (int i = 1; i <= 4; ++i) PushMove(x + dx * i / 4, y);
    PushButton(false, x + dx, y);
  };
  steps.push_back([&] {
    Index().CheckAllRecipes();
    Click(kIdPrint);
  });
  steps.push_back([&] {
    for (int i = 0; i < 5; ++i) PushKey(SDLK_DOWN);  // "Four 3x5 Cards", first card at 500 / 1250
  });
  steps.push_back([&] { Click(kIdChooseSetup); });
  // 3000 / 2750 lies inside the first card; dragging 400 pixels left pushes it to the paper's
  // edge.
  steps.push_back([&] { drag(3000, 2750, -400); });  // the first card, far to the left: stops at 0
  steps.push_back([&] { drag(2500, 2750, 25); });    // a little to the right: on the grid
  steps.push_back([&] { drag(8000, 2750, 600); });   // the second column: spacing, at most what fits
  steps.push_back([&] { PushKey(SDLK_RETURN); });
  steps.push_back([&] { PushKey(SDLK_ESCAPE); });
  Run();
  const ByteImage rec(ctx.settings.print[7]);
  ASSERT_EQ(rec.size(), 520u);
  const int left = rec.GetI32(kPsFirstLeft), spacing = rec.GetI32(kPsHSpacing);
  EXPECT_EQ(left % 125, 0);
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 500);
  EXPECT_EQ(spacing % 125, 0);
  EXPECT_GT(spacing, 0);
  // Card width 5000: two cards plus the spacing must fit in the 11000 width, whatever the
  // 600-pixel drag asked for.
  EXPECT_LE(left + 2 * 5000 + spacing, 11000);  // every card stays on the paper
  // All drags are horizontal, so the top stays at the layout's 1250.
  EXPECT_EQ(rec.GetI32(kPsFirstTop), 1250);
}

TEST_F(PrintScreensTest, PrinterPropertiesAndFontSizeFromTheirLists) {
  // The default is "Save as PDF", so "Full Page" starts on it; the one A5 media size is what every
  // printer reports here.
  printers.defaultName = kSaveAsPdf;
  printers.media = {{"iso_a5_148x210mm", "A5", 14800, 21000}};
  WriteSmallCollection();
  Open();
  std::vector<std::string> shown;
  steps.push_back([&] {
    Index().CheckAllRecipes();
    Click(kIdPrint);
  });
  steps.push_back([&] { Click(kIdChooseSetup); });  // "Full Page", on "Save as PDF"
  steps.push_back([&] { Click(kIdSetPrinter); });
  steps.push_back([&] {
    PushKey(SDLK_DOWN);
    PushKey(SDLK_RETURN);  // "Office Laser", first by name
  });
  steps.push_back([&] { ClickCaption("OK"); });  // paper
  steps.push_back([&] { ClickCaption("OK"); });  // orientation
  steps.push_back([&] { Click(kIdSetSize); });
  steps.push_back([&] {
    // Thirteen Downs land on 18 point, the value read back from the record.
    for (int i = 0; i < 13; ++i) PushKey(SDLK_DOWN);
    PushKey(SDLK_RETURN);  // the 13th size
  });
  steps.push_back([&] {
    for (const widgets::Control& c : Gui().table)
      if (c.caption == "Office Laser" || c.caption == "18 point") shown.push_back(c.caption);
    PushKey(SDLK_RETURN);  // OK
  });
  steps.push_back([&] { PushKey(SDLK_ESCAPE); });
  Run();
  EXPECT_EQ(shown, (std::vector<std::string>{"Office Laser", "18 point"}));
  // "Full Page" is print[0]; the printer name is a counted string, and the record keeps its 520
  // bytes after the change.
  const ByteImage rec(ctx.settings.print[0]);
  EXPECT_EQ(rec.GetCounted(kPsPrinterName), "Office Laser");
  EXPECT_EQ(rec.GetI32(kPsFontSize), 18);
  EXPECT_EQ(rec.size(), 520u);
}

TEST_F(PrintScreensTest, TheGroceryScreenPrintsTheShoppingList) {
  WriteSmallCollection();
  grocery::Item milk;
  milk.name = "Milk";
  milk.store = "Aldi";
  milk.price = 250;
  milk.quantity = 2;
  // One grocery item so the shopping list has a line to print.
  WriteBytes(ctx.files.grocery, grocery::RecordBytes(milk));
  Open();
  steps.push_back([&] { PushClick(CX(kScreenGrocery), CY(kScreenGrocery)); });
  steps.push_back([&] { Click(kIdGroceryPrint); });
  // Return accepts the grocery layout, remembered as grocery_default 12.
  steps.push_back([&] { PushKey(SDLK_RETURN); });  // "Grocery Shopping List", printed
  steps.push_back([&] {});
  Run();
  EXPECT_EQ(printers.jobs, std::vector<std::string>{"Office Laser 1"});
  EXPECT_EQ(ctx.settings.grocery_default, 12);
}

TEST_F(PrintScreensTest, TheMealScreenPrintsTheMarkedMealsAndTheirRecipes) {
  WriteSmallCollection();
  const Ymd today = Today();
  // A marked meal of "Rye" (record ID 11) and an unmarked one.
  WriteBytes(ctx.files.meal, pantrela::testing::Ev(501, today.year, today.month, today.day, 18, kEventMeal, 1, 11, "Rye") +
                                 pantrela::testing::Ev(502, today.year, today.month, today.day, 30, kEventMeal, 0, 12,
                                                       "Bagels"));
  Open();
  steps.push_back([&] { PushClick(CX(kScreenMeals), CY(kScreenMeals)); });
  steps.push_back([&] { Click(kIdMealPrint); });
  steps.push_back([&] { PushKey(SDLK_RETURN); });  // "Meal List"
  steps.push_back([&] { Click(kIdMealPrint); });
  steps.push_back([&] { PushKey(SDLK_DOWN); });  // "Full Page": the meals' recipes
  steps.push_back([&] { PushKey(SDLK_RETURN); });
  steps.push_back([&] {});
  Run();
  // Two jobs: the meal list, then the recipes of the marked meals in "Full Page".
  EXPECT_EQ(printers.jobs, (std::vector<std::string>{"Office Laser 1", "Office Laser 1"}));
  EXPECT_EQ(ctx.settings.meal_default, 1);
  const std::string log = ReadBytes(ctx.files.statusLog);
  // The status log counts one selected recipe, the unmarked meal's recipe being left out.
  EXPECT_NE(log.find("Total Recipes Selected For Meals: 1"), std::string::npos);
}

}  // namespace
}  // namespace pantrela::ui::testing
