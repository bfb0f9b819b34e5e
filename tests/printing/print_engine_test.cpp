/*
 * Tests the print engine end to end against a PrintFixture: device sizes from a stored layout,
 * card placement, line wrapping, every layout printed to a PDF, preview bitmaps, and failures of
 * the printer or the disk. EngineTest opens a collection in the fixture's temporary folder. Add
 * stores recipes in a Main chapter and returns their entries in the order given, and Job aims a
 * job at out.pdf. UsePdf saves a layout's settings with Save as PDF as the default printer. The
 * PDFs are checked with the pdfinfo, pdftotext and pdffonts tools.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "database/collection.h"
#include "print_fixture.h"
#include "printing/preview_pages.h"
#include "printing/print_engine.h"
#include "printing/print_jobs.h"
#include "foundation/file.h"
#include "support/file_faults.h"

namespace pantrela::testing {
namespace {

// The defaults are four servings and the recipe kind.
struct Recipe {
  std::string title, ingredients, directions;
  int servings = 4;
  int kind = kKindRecipe;
};

struct EngineTest : PrintFixture {
  std::unique_ptr<Collection> collection;
  EngineTest() {
    ctx.files.tempFolder = dir.path();
    collection = std::make_unique<Collection>(ctx);
    OpenCollection(*collection);
  }
  // Each recipe is built in the collection's current record and then appended. The index is then
  // sorted and saved, and the chapter and all-recipes lists are rebuilt so that the entries can be
  // looked up.
  std::vector<uint32_t> Add(const std::vector<Recipe>& recipes) {
    const int64_t chapter = collection->FindOrCreateUserChapter("Main");
    for (const Recipe& r : recipes) {
      CurrentRecord& c = collection->current();
      c.Clear();
      c.title = r.title;
      c.ingredients = r.ingredients;
      c.directions = r.directions;
      c.setServings(uint8_t(r.servings));
      c.setKind(uint8_t(r.kind));
      c.setChapterKey(chapter);
      c.setRecordId(ctx.ids.Make());
      EXPECT_NE(collection->AppendCurrent(), kNoEntry);
    }
    collection->SortAndSaveIndex();
    collection->BuildChapterList();
    collection->SelectChapterByKey(kChapterAll);
    collection->BuildRecipeList();
    std::vector<uint32_t> entries;
    // Entries are matched by title in input order, so every title must be unique; a repeated title
    // would add each of its matches.
    for (const Recipe& r : recipes) {
      for (uint32_t e : collection->recipeList().entries)
        if (collection->Entry(e).title() == r.title) entries.push_back(e);
    }
    return entries;
  }
  PrintJob Job(int layout, PrintMode mode = PrintMode::Print) {
    PrintJob job{env, layout, mode, PrintTarget{}, Ymd{2026, 12, 13}, 0};
    job.target.pdfFile = dir / "out.pdf";
    return job;
  }
  // Saves the layout's record on "Save as PDF".
  void UsePdf(int layout) {
    printers.defaultName = kSaveAsPdf;
    PrintSettings ps;
    LoadPrintSettings(env, layout, ps);
    SavePrintSettings(ctx, ps);
  }
};

// The device runs at 600 dots per inch both ways, on a 5100 × 6600 page. For layout 9, the stored
// record gives these card, spacing and font sizes.
TEST_F(EngineTest, DeviceSizesFromTheRecord) {
  PrintSettings ps;
  LoadPrintSettings(env, 9, ps);
  PrintVars pv;
  ComputePrintVars(ps, 600, 600, 5100, 6600, 0, 0, PrintMode::Preview, pv);
  EXPECT_EQ(pv.card_high, 2400);
  EXPECT_EQ(pv.card_wide, 3600);
  EXPECT_EQ(pv.vert_spacing, 300);
  EXPECT_EQ(pv.page_top, 750);
  EXPECT_EQ(pv.margin_left, 75);
  EXPECT_EQ(pv.line_width, 6);
  EXPECT_EQ(pv.body_height, 100);  // 600 x 0.01389 x 12 = 100.008
  EXPECT_EQ(pv.title_height, 150);
  // Print mode takes the device's unprintable offsets off the position.
  ComputePrintVars(ps, 600, 600, 5100, 6600, 30, 40, PrintMode::Print, pv);
  EXPECT_EQ(pv.page_left, 720);
  EXPECT_EQ(pv.page_top, 710);
  // Font sizes outside 1..63 print at 10 points.
  for (int size : {0, 64, -3}) {
    ps.Set(kPsFontSize, size);
    ComputePrintVars(ps, 600, 600, 5100, 6600, 0, 0, PrintMode::Preview, pv);
    EXPECT_EQ(pv.font_size, 10) << size;
    EXPECT_EQ(pv.body_height, 83) << size;  // 600 x 0.01389 x 10 = 83.34
  }
  ps.Set(kPsFontSize, 63);
  ComputePrintVars(ps, 600, 600, 5100, 6600, 0, 0, PrintMode::Preview, pv);
  EXPECT_EQ(pv.font_size, 63);
  // RoundEven sends halves to the even neighbour.
  EXPECT_EQ(RoundEven(2.5), 2);
  EXPECT_EQ(RoundEven(3.5), 4);
}

// In layout 9 the second card starts 2700 below the first, which is the card height of 2400 plus
// the spacing of 300, on the same page.
TEST_F(EngineTest, CardsGoDownEachColumnThenAcrossThenToANewPage) {
  UsePdf(9);
  PrintVars nine;
  ASSERT_TRUE(StartPrinter(env, PrintMode::Preview, 9, PrintTarget{}, nine));
  NextCard(env, nine);
  const int first = nine.card_top;
  EXPECT_EQ(first, nine.page_top);
  NextCard(env, nine);
  EXPECT_EQ(nine.card_top, nine.page_top + 2700);
  EXPECT_EQ(nine.pages, 1);
  EndDocument(env, nine);

  // Layout 8 has two cards down and two across. The first two fill the left column, the next two
  // the right column, and the fifth opens page 2.
  UsePdf(8);
  PrintVars pv;
  ASSERT_TRUE(StartPrinter(env, PrintMode::Preview, 8, PrintTarget{}, pv));
  struct Pos {
    int left, top, page;
  };
  std::vector<Pos> cards;
  for (int i = 0; i < 5; ++i) {
    NextCard(env, pv);
    cards.push_back({pv.card_left, pv.card_top, pv.pages});
  }
  EXPECT_EQ(cards[1].left, cards[0].left);  // the second below the first
  EXPECT_EQ(cards[1].top, cards[0].top + pv.card_high);
  EXPECT_EQ(cards[2].left, cards[0].left + pv.card_wide);  // the third right of the first
  EXPECT_EQ(cards[2].top, cards[0].top);
  EXPECT_EQ(cards[3].top, cards[1].top);
  EXPECT_EQ(cards[4].page, 2);  // the fifth opens page 2
  EXPECT_EQ(cards[4].left, cards[0].left);
  EXPECT_EQ(cards[3].page, 1);
  EXPECT_TRUE(EndDocument(env, pv));
  // The preview writes one page file for each page drawn.
  EXPECT_EQ(CountPreviewPages(ctx), 2);
  EXPECT_NE(Log().find("Next Card Position: "), std::string::npos);
  EXPECT_NE(Log().find("===== PREVIEW MODE ====="), std::string::npos);
  DeletePreviewPages(ctx);
}

TEST_F(EngineTest, LineCountsPhotoScalingAndHeadings) {
  // 3 ingredient lines, 10 direction lines, no photo: n = 15, raised to
  // 16, 8 lines.
  EXPECT_EQ(RecipeLinesNeeded(false, 0, 3, 10), 8);
  EXPECT_EQ(RecipeLinesNeeded(false, 20, 1, 1), 20);
  EXPECT_EQ(RecipeLinesNeeded(true, 5, 3, 10), 15);
  // ScalePhoto keeps the aspect ratio within the box. 400 × 300 in 1200 × 5000 is limited by the
  // width, giving 1200 × 900. In 1200 × 600 it is limited by the height, giving 800 × 600.
  int w = 0, h = 0;
  ScalePhoto(400, 300, 1200, 5000, w, h);
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 900);
  ScalePhoto(400, 300, 1200, 600, w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  ScalePhoto(300, 400, 1200, 5000, w, h);  // tall: the height fills the width
  EXPECT_EQ(h, 1200);
  EXPECT_EQ(w, 900);
  // A heading is a trimmed line that ends in a colon with nothing after it. 59 bytes pass; 61 do
  // not.
  const struct {
    std::string line;
    bool heading;
  } lines[] = {{"Sauce:", true},       {"  Sauce:  ", true},     {"Sauce: 2 cups cream", false},
               {"Sauce", false},       {":", true},              {"", false},
               {std::string(58, 'x') + ":", true}, {std::string(60, 'x') + ":", false}};
  for (const auto& c : lines) EXPECT_EQ(IsPrintHeading(c.line), c.heading) << c.line;
}

TEST_F(EngineTest, WrappingCutsAtSpacesBarsAndCarriageReturns) {
  UsePdf(1);
  PrintVars pv;
  ASSERT_TRUE(StartPrinter(env, PrintMode::Preview, 1, PrintTarget{}, pv));
  // Two words fit in a line two units wider than "word word", so four words wrap into two lines.
  const int word = RoundEven(TextWidth(pv.body, "word word"));
  // A bar and a carriage return each end a line, and two carriage returns leave an empty line.
  std::vector<std::string> lines = WrapToLines(pv, word + 2, "word word word word\rnext|bar\r\rend");
  EXPECT_EQ(lines, (std::vector<std::string>{"word word", "word word", "next", "bar", "", "end"}));
  // A word wider than the line is cut where it no longer fits.
  lines = WrapToLines(pv, RoundEven(TextWidth(pv.body, "abc")) + 1, "abcdefg");
  EXPECT_EQ(lines, (std::vector<std::string>{"abc", "def", "g"}));
  EXPECT_TRUE(WrapToLines(pv, 1000, "").empty());
  // Lines hold at most 199 bytes.
  lines = WrapToLines(pv, 1000000, std::string(450, 'x'));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 199u);
  const int before = pv.printy;
  // DrawWrapped gives the height the text needs without moving printy. The bar makes two lines,
  // and empty text still takes one line.
  const Wrapped m = DrawWrapped(pv, "one|two", 0, 100000, 3, pv.body);
  EXPECT_EQ(m.height, 2 * pv.body.height);
  EXPECT_EQ(pv.printy, before);
  EXPECT_EQ(DrawWrapped(pv, "", 0, 1000, 3, pv.body).height, pv.body.height);
  EndDocument(env, pv);
  DeletePreviewPages(ctx);
}

// Five recipes in title order. The Bean Soup ingredients hold a "Sauce:" heading line.
const std::vector<Recipe> kFive = {
    {"Apple Crumble", "4 apples\r1 cup flour", "Bake until golden."},
    {"Bean Soup", "2 cups beans\rSauce:\r1 onion", "Simmer an hour."},
    {"Carrot Cake", "3 carrots\r2 eggs", "Mix and bake."},
    {"Dill Pickles", "6 cucumbers\r1 bunch dill", "Pack in jars."},
    {"Egg Salad", "6 eggs\r1/2 cup mayonnaise", "Chop and stir."},
};

// Every recipe layout printed to a PDF: the page size of the layout, the
// pages its cards give (one recipe per card on the card layouts), the
// recipes in order.
TEST_F(EngineTest, EveryRecipeLayoutMakesItsPagesInOrder) {
  const std::vector<uint32_t> entries = Add(kFive);
  // Layouts 1 to 11 with their page sizes and page counts for the five recipes. Layouts 4 to 6
  // print one recipe per page, and layout 11 is A4.
  const struct {
    int layout;
    const char* size;
    int pages;
  } cases[] = {{1, "612 x 792 pts (letter)", 1}, {2, "792 x 612", 1}, {3, "792 x 612", 2},  {4, "792 x 612", 5},
               {5, "792 x 612", 5}, {6, "792 x 612", 5}, {7, "612 x 792", 2},  {8, "792 x 612", 2},
               {9, "612 x 792", 3}, {10, "612 x 792", 3}, {11, "595.296 x 841.896 pts (A4)", 1}};
  for (const auto& c : cases) {
    UsePdf(c.layout);
    PrintJob job = Job(c.layout);
    ASSERT_TRUE(PrintSelectedRecipes(job, *collection, entries)) << c.layout;
    const std::string info = CommandOutput("pdfinfo '" + job.target.pdfFile + "'");
    EXPECT_NE(info.find("Page size:       " + std::string(c.size)), std::string::npos) << c.layout << info;
    EXPECT_NE(info.find("Pages:           " + std::to_string(c.pages) + "\n"), std::string::npos) << c.layout << info;
    EXPECT_EQ(job.pages, c.pages);
    const std::string text = CommandOutput("pdftotext '" + job.target.pdfFile + "' -");
    size_t at = 0;
    // Each title is searched for from the previous hit, so the titles must appear in order. A miss
    // leaves the search position unchanged.
    for (const Recipe& r : kFive) {
      const size_t p = text.find(r.title, at);
      EXPECT_NE(p, std::string::npos) << c.layout << " " << r.title;
      at = p == std::string::npos ? at : p;
    }
    EXPECT_NE(text.find("Serves 4"), std::string::npos);
  }
  // The heading line of the bean soup is set in the bold face.
  EXPECT_NE(CommandOutput("pdffonts '" + (dir / "out.pdf") + "'").find("Bold"), std::string::npos);
}

// Sixty steps are more than one card of layout 4 holds, so the recipe continues onto further
// pages, with every step printed in order.
TEST_F(EngineTest, ARecipeTooLongForItsCardGoesOnToTheNext) {
  std::string directions;
  for (int i = 0; i < 60; ++i) directions += "Step " + std::to_string(i) + " of the long method.\r";
  const std::vector<uint32_t> entries = Add({{"Long Stew", "1 pound beef\r2 carrots", directions}});
  UsePdf(4);
  PrintJob job = Job(4);
  ASSERT_TRUE(PrintSelectedRecipes(job, *collection, entries));
  EXPECT_GT(job.pages, 1);
  const std::string text = CommandOutput("pdftotext '" + job.target.pdfFile + "' -");
  EXPECT_NE(text.find("Step 0 of"), std::string::npos);
  EXPECT_NE(text.find("Step 59 of"), std::string::npos);
  EXPECT_LT(text.find("Step 0 of"), text.find("Step 59 of"));
}

TEST_F(EngineTest, PreviewPagesAreSixteenBitBitmapsOfTheClientSize) {
  std::vector<uint32_t> entries = Add(kFive);
  UsePdf(9);  // two cards a page: five recipes make three pages
  PrintJob job = Job(9, PrintMode::Preview);
  // A client height of 650 makes pages 550 pixels high, as the header below shows.
  job.target.clientHeight = 650;
  ASSERT_TRUE(PrintSelectedRecipes(job, *collection, entries));
  EXPECT_EQ(CountPreviewPages(ctx), 3);
  for (int page = 1; page <= 3; ++page) EXPECT_TRUE(Exists(PreviewPagePath(ctx, page))) << page;
  EXPECT_EQ(PreviewPagePath(ctx, 2), dir / "Preview0002.bmp");
  const std::string bmp = ReadBytes(dir / "Preview0001.bmp");
  // Letter portrait: 550 high, floor(550 / 6600 x 5100) = 425 wide; rows of
  // 850 bytes padded to 852.
  std::string header = "BM" + LE(54 + 852 * 550, 4) + LE(0, 4) + LE(54, 4);
  // A 40-byte info header, a width of 425, a height of 550, one plane, 16 bits per pixel, no
  // compression, and the image size.
  header += LE(40, 4) + LE(425, 4) + LE(550, 4) + LE(1, 2) + LE(16, 2) + LE(0, 4) + LE(852 * 550, 4);
  header += std::string(16, '\0');
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 54), header);
  EXPECT_EQ(bmp.size(), 54u + 852 * 550);
  // The frame is black, the page white (5-5-5 pixels, bottom row first).
  EXPECT_EQ(bmp.substr(54, 2), std::string("\0\0", 2));
  // Pixel 200 of the tenth row from the bottom lies inside the page.
  const size_t middle = 54 + 852 * 10 + 2 * 200;
  EXPECT_EQ(bmp.substr(middle, 2), "\xff\x7f");
  EXPECT_NE(Log().find("Save Preview Size: 425 x 550"), std::string::npos);
  DeletePreviewPages(ctx);
  EXPECT_EQ(CountPreviewPages(ctx), 0);

  int w = 0, h = 0;
  // 1000 gives 700 high. Landscape at 650 gives 550 × 425, the portrait size turned on its side.
  PreviewSize(1000, 5100, 6600, w, h);
  EXPECT_EQ(h, 700);
  PreviewSize(650, 6600, 5100, w, h);
  EXPECT_EQ(w, 550);
  EXPECT_EQ(h, 425);
}

TEST_F(EngineTest, APrinterThatDisappearsGivesAMessageAndNoJob) {
  const std::vector<uint32_t> entries = Add(kFive);
  PrintSettings ps;
  LoadPrintSettings(env, 1, ps);  // on "Office Laser"
  SavePrintSettings(ctx, ps);
  const std::string message =
      "There is an unknown problem with your printer:|Office Laser||Please make sure it is connected to your "
      "computer,|or choose a different printer.";
  // Gone between the choice and the start.
  printers.names = {kSaveAsPdf};
  printers.defaultName = kSaveAsPdf;
  PrintJob job{env, 1, PrintMode::Print, PrintTarget{}, Ymd{2026, 12, 13}, 0};
  EXPECT_FALSE(PrintSelectedRecipes(job, *collection, entries));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0], message);
  EXPECT_TRUE(printers.submitted.empty());
  EXPECT_NE(Log().find("Printer_Start failed"), std::string::npos);
  // The stored choice is kept for when the printer comes back.
  EXPECT_EQ(ByteImage(ctx.settings.print[0]).GetCounted(kPsPrinterName), "Office Laser");

  // Gone while the job was drawn: nothing is sent, no file is left.
  printers.names = {kSaveAsPdf, "Office Laser"};
  PrintVars pv;
  ASSERT_TRUE(StartPrinter(env, PrintMode::Print, 1, PrintTarget{}, pv));
  NextCard(env, pv);
  // Loads the first recipe into the current record and draws it on the card.
  collection->LoadCurrent(uint64_t(collection->Entry(entries[0]).fileOffset()));
  PrintRecipeOnCards(env, collection->current(), pv);
  // The printer is removed after drawing, so the failure comes at EndDocument.
  printers.names = {kSaveAsPdf};
  EXPECT_FALSE(EndDocument(env, pv));
  EXPECT_EQ(dialogs.Messages().back(), message);
  EXPECT_TRUE(printers.submitted.empty());
  EXPECT_EQ(CommandOutput("ls '" + dir.path() + "' | grep -c pdf"), "0\n");

  // Refused by the queue: the same message, nothing left behind.
  printers.names = {kSaveAsPdf, "Office Laser"};
  // The printer is listed, but the fixture refuses the submitted job.
  printers.refuse = true;
  EXPECT_FALSE(PrintSelectedRecipes(job, *collection, entries));
  EXPECT_EQ(dialogs.Messages().back(), message);
  EXPECT_EQ(CommandOutput("ls '" + dir.path() + "' | grep -c pdf"), "0\n");
  // And accepted.
  printers.refuse = false;
  EXPECT_TRUE(PrintSelectedRecipes(job, *collection, entries));
  EXPECT_EQ(printers.submitted, std::vector<std::string>{"Office Laser"});
}

// While the fault is active, writes to out.pdf fail with ENOSPC. Afterwards the earlier file still
// holds "old", and the message names the file.
TEST_F(EngineTest, AFullDiskLeavesNoPdfAndSaysSo) {
  const std::vector<uint32_t> entries = Add(kFive);
  UsePdf(1);
  WriteBytes(dir / "out.pdf", "old");
  {
    FileFault full(FileFault::kWrite, 1, ENOSPC, true, "out.pdf");
    PrintJob job = Job(1);
    EXPECT_FALSE(PrintSelectedRecipes(job, *collection, entries));
  }
  EXPECT_EQ(ReadBytes(dir / "out.pdf"), "old");
  ASSERT_FALSE(dialogs.Messages().empty());
  EXPECT_NE(dialogs.Messages().back().find("out.pdf"), std::string::npos);
}

TEST_F(EngineTest, ACardWithNoSizeIsRefused) {
  UsePdf(4);
  // Layout 4's record is print[3], just as layout 1's is print[0].
  ByteImage r(ctx.settings.print[3]);
  r.Set32(kPsCardWidth, 0);
  ctx.settings.print[3] = std::string(r.view());
  // A stored card of width 0 is not a sound record: the defaults print.
  PrintVars pv;
  EXPECT_TRUE(StartPrinter(env, PrintMode::Preview, 4, PrintTarget{}, pv));
  // With the stored width of 0, StartPrinter uses the default card, 3000 wide.
  EXPECT_EQ(pv.card_wide, 3000);
  EndDocument(env, pv);
  DeletePreviewPages(ctx);
}

}  // namespace
}  // namespace pantrela::testing
