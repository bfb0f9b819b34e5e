/*
 * Checks the 520-byte print settings record of each layout: its defaults against golden bytes and
 * a table of per-layout values, and first-card snapping on load. Further tests cover the driver
 * block that follows layout and paper options, a round trip through the settings file, and the
 * fallback to defaults for damaged records or a vanished printer. Form helpers for margins, font
 * sizes and arrow keys are checked too. Records load through env, which sees FakePrinters, and
 * save into ctx.settings.print at index layout minus one; the status log records why defaults were
 * used.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "print_fixture.h"
#include "printing/print_settings.h"

namespace pantrela::testing {
namespace {

using Settings = PrintFixture;

// Layout 4 ("3x5 Card") with the default printer "Office Laser", written
// out field by field from the record layout.
std::string Layout4Golden() {
  // The pieces make 400 bytes: 20 for the five leading fields, 4 of options and orientation, 16 of
  // card and counts, 4 flags, 16 of spacing and paper, 16 of margins, 24 zeros, a 200-byte name
  // slot at offset 100, 28 of font numbers, 32 of face at 328 and 40 zeros.
  std::string r;
  r += LE(520, 4) + LE(4, 4) + LE(6000, 4) + LE(2750, 4) + LE(12, 4);  // length .. font size
  r += std::string("\x01\x00", 2) + LE(2, 2);                          // one per card, outlines, landscape
  r += LE(5000, 4) + LE(3000, 4) + LE(1, 4) + LE(1, 4);                // card, across, down
  r += std::string(4, '\0');                                           // photos, columns, paper=card, reserved
  r += LE(0, 4) + LE(0, 4) + LE(11000, 4) + LE(8500, 4);               // spacing, paper
  r += LE(250, 4) + LE(250, 4) + LE(250, 4) + LE(250, 4);              // margins
  r += std::string(24, '\0');
  // The length byte comes first: 12 characters give 0x0C, then the name is zero-filled to 200
  // bytes.
  std::string name = std::string("\x0c") + "Office Laser";
  r += name + std::string(200 - name.size(), '\0');
  r += LE(12, 4) + std::string(12, '\0') + LE(400, 4) + std::string(8, '\0');  // height .. weight
  r += std::string("Arial") + std::string(27, '\0');
  r += std::string(40, '\0');
  // Driver block: name, version 1, sizes 52 and 68, fields 3, portrait,
  // letter, no length or width, no media keyword.
  std::string drv = "Office Laser" + std::string(20, '\0');
  // The 32-byte name and 20-byte header make the 52, and 68 zero bytes complete 120, the DevSize
  // the log reports; 400 + 120 is the 520 the record starts with. The fields value, orientation,
  // paper, length and width land at record offsets 440, 444, 446, 448 and 450.
  drv += LE(1, 2) + LE(0, 2) + LE(52, 2) + LE(68, 2) + LE(3, 4) + LE(1, 2) + LE(1, 2) + LE(0, 2) + LE(0, 2);
  drv += std::string(68, '\0');
  return r + drv;
}

TEST_F(Settings, DefaultsOfLayout4AreTheGoldenBytesAndTheLogSaysWhy) {
  PrintSettings ps;
  LoadPrintSettings(env, 4, ps);
  SavePrintSettings(ctx, ps);
  EXPECT_EQ(ctx.settings.print[3], Layout4Golden());
  const std::string log = Log();
  for (const char* line : {"Print Default: 4\r\n", "Default Printer Name: Office Laser\r\n",
                           "Default Printer DevSize: 120\r\n", "Printer Properties Result: 1\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

// The layout table as printed for users, one row per layout: first-card
// left/top, one per card, outlines, orientation, card w x h, across x down,
// photos, separate columns, spacing h/v, paper w x h, margins, font size.
const char* const kLayoutTable[] = {
    "| 1 | 0 / 0 | 0 | 0 | 1 | 8500 x 11000 | 1 x 1 | 1 | 1 | 0 / 0 | 8500 x 11000 | 500/500/500/500 | 12 |",
    "| 2 | 0 / 0 | 0 | 0 | 2 | 5500 x 8500 | 2 x 1 | 1 | 1 | 0 / 0 | 11000 x 8500 | 750/500/500/500 | 12 |",
    "| 3 | 0 / 0 | 1 | 0 | 2 | 5500 x 4250 | 2 x 2 | 0 | 0 | 0 / 0 | 11000 x 8500 | 250 each | 12 |",
    "| 4 | 6000 / 2750 | 1 | 0 | 2 | 5000 x 3000 | 1 x 1 | 0 | 0 | 0 / 0 | 11000 x 8500 | 250 each | 12 |",
    "| 5 | 5000 / 2250 | 1 | 0 | 2 | 6000 x 4000 | 1 x 1 | 0 | 0 | 0 / 0 | 11000 x 8500 | 250 each | 12 |",
    "| 6 | 3000 / 1750 | 1 | 0 | 2 | 8000 x 5000 | 1 x 1 | 0 | 0 | 0 / 0 | 11000 x 8500 | 250 each | 12 |",
    "| 7 | 1750 / 1000 | 1 | 0 | 1 | 5000 x 3000 | 1 x 3 | 0 | 0 | 0 / 0 | 8500 x 11000 | 125 each | 12 |",
    "| 8 | 500 / 1250 | 1 | 1 | 2 | 5000 x 3000 | 2 x 2 | 0 | 0 | 0 / 0 | 11000 x 8500 | 125 each | 12 |",
    "| 9 | 1250 / 1250 | 1 | 0 | 1 | 6000 x 4000 | 1 x 2 | 0 | 0 | 0 / 500 | 8500 x 11000 | 125 each | 12 |",
    "| 10 | 250 / 500 | 1 | 1 | 1 | 8000 x 5000 | 1 x 2 | 0 | 0 | 0 / 0 | 8500 x 11000 | 250 each | 12 |",
    "| 11 | 0 / 0 | 0 | 0 | 1 | 8270 x 11690 | 1 x 1 | 1 | 0 | 0 / 0 | 8270 x 11690 | 500 each | 12 |",
    "| 12 | 0 / 0 | 0 | 0 | 1 | 4250 x 11000 | 2 x 1 | 0 | 0 | 0 / 0 | 8500 x 11000 | 250 each | 11 |",
    "| 13 | 5 / 0 | 0 | 0 | 1 | 2700 x 11000 | 3 x 1 | 0 | 0 | 0 / 0 | 8500 x 11000 | 250/0/250/250 | 10 |",
    "| 14 | 0 / 0 | 0 | 0 | 1 | 8500 x 11000 | 1 x 1 | 1 | 0 | 0 / 0 | 8500 x 11000 | 500 each | 14 |",
};

// Every non-digit becomes a blank, so "| 4 | 6000 / 2750 |" reads as 4, 6000, 2750; signs and
// decimal points would be lost, and the table has none.
std::vector<int> Numbers(std::string row) {
  for (char& c : row)
    if (!isdigit(static_cast<unsigned char>(c))) c = ' ';
  std::istringstream in(row);
  std::vector<int> v;
  for (int n; in >> n;) v.push_back(n);
  return v;
}

TEST_F(Settings, EveryLayoutStartsFromItsRowOfTheTable) {
  for (const char* row : kLayoutTable) {
    std::vector<int> v = Numbers(row);
    // A "250 each" row yields 18 numbers ending in 250, 12; three more copies of the margin go in
    // before the font size, giving four margins and 21 values, like rows that spell out all four.
    if (v.size() == 18) v.insert(v.begin() + 17, 3, v[16]);  // "250 each"
    ASSERT_EQ(v.size(), 21u) << row;
    PrintSettings ps;
    DefaultPrintSettings(env, v[0], ps);
    const size_t offs[] = {kPsLayout,   kPsFirstLeft,  kPsFirstTop,    kPsOnePerCard,  kPsOutlines,     kPsOrientation,
                           kPsCardWidth, kPsCardHeight, kPsAcross,     kPsDown,        kPsPhotos,       kPsSeparate,
                           kPsHSpacing, kPsVSpacing,   kPsPaperWidth,  kPsPaperHeight, kPsMarginLeft,   kPsMarginRight,
                           kPsMarginTop, kPsMarginBottom, kPsFontSize};
    for (size_t i = 0; i < 21; ++i) {
      const size_t off = offs[i];
      // One-byte options and the two-byte orientation are read at their own widths; every other
      // field is read through Get.
      const int got = (off == kPsOnePerCard || off == kPsOutlines || off == kPsPhotos || off == kPsSeparate)
                          ? ps.rec.Get8(off)
                          : off == kPsOrientation ? ps.rec.Get16(off) : ps.Get(off);
      EXPECT_EQ(got, v[i]) << row << " field " << i;
    }
    EXPECT_EQ(ps.Get(kPsFontHeight), v[20]);
    EXPECT_EQ(ps.face(), "Arial");
    EXPECT_EQ(ps.rec.Get8(kPsPaperEqual), 0);
  }
  EXPECT_EQ(LayoutName(15), "Selected Recipes");
  EXPECT_EQ(LayoutName(16), "");
  EXPECT_EQ(LayoutName(0), "");
}

// value := 125 x floor((value + 100) / 125)
TEST_F(Settings, FirstCardPositionsSnapToTheGridOnLoad) {
  const struct {
    int32_t stored, loaded;
  } cases[] = {{2760, 2750}, {2730, 2750}, {2650, 2750}, {2649, 2625}, {2774, 2750}, {2775, 2875}, {0, 0}, {5, 0}, {24, 0}};
  for (const auto& c : cases) {
    PrintSettings ps;
    DefaultPrintSettings(env, 4, ps);
    ps.Set(kPsFirstLeft, c.stored);
    ps.Set(kPsFirstTop, c.stored);
    SavePrintSettings(ctx, ps);
    LoadPrintSettings(env, 4, ps);
    EXPECT_EQ(ps.Get(kPsFirstLeft), c.loaded) << c.stored;
    EXPECT_EQ(ps.Get(kPsFirstTop), c.loaded) << c.stored;
  }
}

TEST_F(Settings, PaperEqualCardSizeMakesThePaperTheCard) {
  const struct {
    int layout, length, width, paperW, paperH;
  } cases[] = {{4, 1270, 762, 5000, 3000}, {5, 1524, 1016, 6000, 4000}, {6, 2032, 1270, 8000, 5000}};
  for (const auto& c : cases) {
    PrintSettings ps;
    LoadPrintSettings(env, c.layout, ps);
    ps.rec.Set8(kPsPaperEqual, 1);
    // CheckPrintSettings applies the option: the first card moves to 0, 0 and the paper takes the
    // card's size, for layout 4 5000 x 3000.
    CheckPrintSettings(env, ps);
    EXPECT_EQ(ps.rec.Get32(440), 15u);
    EXPECT_EQ(ps.rec.Get16(444), 2);
    EXPECT_EQ(ps.rec.Get16(446), 256);
    EXPECT_EQ(ps.rec.Get16(448), c.length);
    EXPECT_EQ(ps.rec.Get16(450), c.width);
    EXPECT_EQ(ps.Get(kPsFirstLeft), 0);
    EXPECT_EQ(ps.Get(kPsFirstTop), 0);
    EXPECT_EQ(ps.Get(kPsPaperWidth), c.paperW);
    EXPECT_EQ(ps.Get(kPsPaperHeight), c.paperH);
    int w = 0, h = 0;
    DriverPaperSize(ps, w, h);
    EXPECT_NEAR(w, c.paperW, 2);
    EXPECT_NEAR(h, c.paperH, 2);
  }
  // Off again, and on a layout that has no such option, the paper is letter.
  PrintSettings ps;
  LoadPrintSettings(env, 1, ps);
  ps.rec.Set8(kPsPaperEqual, 1);
  CheckPrintSettings(env, ps);
  EXPECT_EQ(ps.rec.Get16(446), 1);
  EXPECT_EQ(ps.Get(kPsPaperWidth), 8500);
}

TEST_F(Settings, TheDriverBlockFollowsTheLayout) {
  for (int layout = 1; layout <= 14; ++layout) {
    PrintSettings ps;
    LoadPrintSettings(env, layout, ps);
    // Orientation at offset 444 is 2 for layouts 2, 3 and 8 and 1 for the rest, matching the
    // table's orientation column.
    const bool landscape = layout == 2 || layout == 3 || layout == 8;
    EXPECT_EQ(ps.rec.Get16(444), landscape ? 2 : 1) << layout;
    EXPECT_EQ(ps.rec.Get16(446), layout == 11 ? 9 : 1) << layout;
    const bool wide = layout >= 2 && layout <= 8 && layout != 7;
    EXPECT_EQ(ps.Get(kPsPaperWidth), layout == 11 ? 8270 : wide ? 11000 : 8500) << layout;
  }
}

TEST_F(Settings, AStoredRecordComesBackByteForByte) {
  PrintSettings ps;
  // Layout 9's first card sits at 1250, and (1250 + 100) / 125 floors to 10, back to 1250; loading
  // therefore changes nothing and the bytes can match.
  LoadPrintSettings(env, 9, ps);
  ps.Set(kPsFontSize, 18);
  ps.rec.PutZ(kPsFontFace, "Liberation Serif");
  ps.Set(kPsVSpacing, 625);
  SavePrintSettings(ctx, ps);
  const std::string saved = ctx.settings.print[8];
  ASSERT_EQ(saved.size(), 520u);
  ASSERT_TRUE(WriteSettings(ctx.settings, ctx.files.settings));
  ReadSettings(ctx.settings, ctx.files.settings, ctx.workArea);
  EXPECT_EQ(ctx.settings.print[8], saved);
  PrintSettings back;
  LoadPrintSettings(env, 9, back);
  EXPECT_EQ(back.face(), "Liberation Serif");
  EXPECT_EQ(back.Get(kPsVSpacing), 625);
  EXPECT_EQ(std::string(back.rec.view()), saved);
}

TEST_F(Settings, BadStoredRecordsFallBackToTheDefaultsWithALogLine) {
  PrintSettings good;
  LoadPrintSettings(env, 5, good);
  good.Set(kPsCardWidth, 7000);
  SavePrintSettings(ctx, good);
  const std::string sound = ctx.settings.print[4];
  struct Case {
    const char* what;
    std::string value;
  };
  std::vector<Case> cases;
  cases.push_back({"cut short", sound.substr(0, 300)});
  cases.push_back({"longer than its length", sound + "xx"});
  std::string v = sound;
  // Offsets follow the golden layout: 4 is the layout, 20 the first option, 22 orientation, 24
  // card width, 32 cards across with 35 as its high byte, 100 the name's length byte, and 328 the
  // 32-byte face.
  v[4] = 7;  // another layout's record
  cases.push_back({"layout", v});
  v = sound;
  v[24] = v[25] = v[26] = v[27] = 0;  // card width 0
  cases.push_back({"card width", v});
  v = sound;
  v[35] = char(0x80);  // cards across negative
  cases.push_back({"across", v});
  v = sound;
  v[22] = 7;  // orientation
  cases.push_back({"orientation", v});
  v = sound;
  v[20] = 9;  // an option that is not 0/1
  cases.push_back({"option", v});
  v = sound;
  v[100] = char(250);  // printer name past its room
  cases.push_back({"name", v});
  v = sound;
  for (int i = 328; i < 360; ++i) v[i] = 'A';  // face without an end
  cases.push_back({"face", v});
  for (const Case& c : cases) {
    // Clears the log so each case is judged only by the lines it writes.
    std::remove(ctx.files.statusLog.c_str());
    ctx.settings.print[4] = c.value;
    PrintSettings ps;
    LoadPrintSettings(env, 5, ps);
    // 6000 is layout 5's default card width; the edited 7000 comes back only from the sound
    // record.
    EXPECT_EQ(ps.Get(kPsCardWidth), 6000) << c.what;
    EXPECT_EQ(ps.length(), 520u) << c.what;
    EXPECT_NE(Log().find("Print Settings 05 Not Valid ("), std::string::npos) << c.what;
    EXPECT_NE(Log().find("Print Default: 5"), std::string::npos) << c.what;
  }
  ctx.settings.print[4] = sound;
  PrintSettings ps;
  LoadPrintSettings(env, 5, ps);
  EXPECT_EQ(ps.Get(kPsCardWidth), 7000);
}

TEST_F(Settings, APrinterThatIsGoneTakesTheWholeRecordBackToItsDefaults) {
  PrintSettings ps;
  LoadPrintSettings(env, 8, ps);
  ps.Set(kPsCardWidth, 4000);
  SavePrintSettings(ctx, ps);
  // The name is compared without regard to case.
  printers.names = {kSaveAsPdf, "OFFICE LASER"};
  LoadPrintSettings(env, 8, ps);
  EXPECT_EQ(ps.Get(kPsCardWidth), 4000);
  // Renamed: back to the defaults, on the new default printer.
  printers.names = {kSaveAsPdf, "Office Laser 2"};
  printers.defaultName = "Office Laser 2";
  LoadPrintSettings(env, 8, ps);
  // 5000 is layout 8's default card width, so the whole record was reset, not only the printer
  // name.
  EXPECT_EQ(ps.Get(kPsCardWidth), 5000);
  EXPECT_EQ(ps.printer(), "Office Laser 2");
  // No default printer at all: no driver block, nothing to save.
  printers.names = {kSaveAsPdf};
  printers.defaultName = "";
  LoadPrintSettings(env, 8, ps);
  // With no printer to describe, the record is empty and saving it stores an empty string.
  EXPECT_EQ(ps.length(), 0u);
  EXPECT_EQ(ps.printer(), "");
  SavePrintSettings(ctx, ps);
  EXPECT_EQ(ctx.settings.print[7], "");
}

TEST_F(Settings, FormListsAndArrowKeys) {
  // A 3000-high card: floor(1000 / 125) = 8 margins, the largest 0.875".
  const std::vector<std::string> margins = MarginChoices(3000);
  ASSERT_EQ(margins.size(), 8u);
  EXPECT_EQ(margins.front(), "0.000\"");
  EXPECT_EQ(margins.back(), "0.875\"");
  EXPECT_EQ(MarginChoices(300).size(), 0u);
  const std::vector<std::string> sizes = FontSizeChoices();
  // 27 sizes, with 18 at index 12 and 32 last, fit consecutive sizes from 6 through 32.
  ASSERT_EQ(sizes.size(), 27u);
  EXPECT_EQ(sizes[12], "18 Point");
  EXPECT_EQ(sizes.back(), "32 Point");

  // Layout 8: two 5000-wide cards on 11000-wide paper, first card at 500.
  PrintSettings ps;
  LoadPrintSettings(env, 8, ps);
  ps.Set(kPsFirstLeft, 430);
  MoveFirstCard(ps, -1, 0);  // floored to 375, minus 125
  EXPECT_EQ(ps.Get(kPsFirstLeft), 250);
  for (int i = 0; i < 20; ++i) MoveFirstCard(ps, 1, 0);
  EXPECT_EQ(ps.Get(kPsFirstLeft), 1000);  // 11000 - 2 x 5000
  for (int i = 0; i < 20; ++i) MoveFirstCard(ps, -1, -1);
  EXPECT_EQ(ps.Get(kPsFirstLeft), 0);
  EXPECT_EQ(ps.Get(kPsFirstTop), 0);
  // Ctrl: spacing up to what still fits, never below 0.
  for (int i = 0; i < 20; ++i) ChangeCardSpacing(ps, 1, 0);
  // With the first card at 0, two 5000-wide cards on 11000-wide paper leave 1000, the largest
  // spacing; one step down removes 125, giving 875.
  EXPECT_EQ(ps.Get(kPsHSpacing), 1000);
  ChangeCardSpacing(ps, -1, 0);
  EXPECT_EQ(ps.Get(kPsHSpacing), 875);
  for (int i = 0; i < 20; ++i) ChangeCardSpacing(ps, -1, -1);
  EXPECT_EQ(ps.Get(kPsHSpacing), 0);
  EXPECT_EQ(ps.Get(kPsVSpacing), 0);
  // A single column: the spacing has no limit from the paper.
  LoadPrintSettings(env, 1, ps);
  for (int i = 0; i < 200; ++i) ChangeCardSpacing(ps, 1, 0);
  // 200 steps of 125 reach 25000, so nothing capped the spacing.
  EXPECT_EQ(ps.Get(kPsHSpacing), 25000);
}

}  // namespace
}  // namespace pantrela::testing
