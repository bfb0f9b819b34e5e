/*
 * Keeps each layout's print settings as a byte record, ps.rec, with fields at fixed offsets and a
 * driver block from kPsDriver on. LoadPrintSettings takes the stored record for a layout; it falls
 * back to DefaultPrintSettings, built from the kDefaults table, when none is stored or
 * StoredRecordFault rejects it. Both paths end in CheckPrintSettings, which forces paper size,
 * orientation and media to what the layout fixes and snaps the first-card position to the
 * 125-thousandth grid. The form helpers step positions and spacings on that grid, within limits
 * derived from paper size, card size and card counts. SavePrintSettings writes back the record's
 * first length() bytes.
 */
#include "printing/print_settings.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/numtext.h"

namespace pantrela {

namespace {

// One table row; the initializers in kDefaults follow this field order.
struct LayoutDefaults {
  int32_t left, top;
  uint8_t onePerCard, outlines;
  int16_t orientation;
  int32_t cardW, cardH, across, down;
  uint8_t photos, separate;
  int32_t hSpacing, vSpacing, paperW, paperH;
  int32_t marginL, marginR, marginT, marginB;
  int32_t fontSize;
};

// Layouts 1..14, lengths in thousandths of an inch.
constexpr LayoutDefaults kDefaults[kLayoutCount] = {
    {0, 0, 0, 0, 1, 8500, 11000, 1, 1, 1, 1, 0, 0, 8500, 11000, 500, 500, 500, 500, 12},
    {0, 0, 0, 0, 2, 5500, 8500, 2, 1, 1, 1, 0, 0, 11000, 8500, 750, 500, 500, 500, 12},
    {0, 0, 1, 0, 2, 5500, 4250, 2, 2, 0, 0, 0, 0, 11000, 8500, 250, 250, 250, 250, 12},
    {6000, 2750, 1, 0, 2, 5000, 3000, 1, 1, 0, 0, 0, 0, 11000, 8500, 250, 250, 250, 250, 12},
    {5000, 2250, 1, 0, 2, 6000, 4000, 1, 1, 0, 0, 0, 0, 11000, 8500, 250, 250, 250, 250, 12},
    {3000, 1750, 1, 0, 2, 8000, 5000, 1, 1, 0, 0, 0, 0, 11000, 8500, 250, 250, 250, 250, 12},
    {1750, 1000, 1, 0, 1, 5000, 3000, 1, 3, 0, 0, 0, 0, 8500, 11000, 125, 125, 125, 125, 12},
    {500, 1250, 1, 1, 2, 5000, 3000, 2, 2, 0, 0, 0, 0, 11000, 8500, 125, 125, 125, 125, 12},
    {1250, 1250, 1, 0, 1, 6000, 4000, 1, 2, 0, 0, 0, 500, 8500, 11000, 125, 125, 125, 125, 12},
    {250, 500, 1, 1, 1, 8000, 5000, 1, 2, 0, 0, 0, 0, 8500, 11000, 250, 250, 250, 250, 12},
    {0, 0, 0, 0, 1, 8270, 11690, 1, 1, 1, 0, 0, 0, 8270, 11690, 500, 500, 500, 500, 12},
    {0, 0, 0, 0, 1, 4250, 11000, 2, 1, 0, 0, 0, 0, 8500, 11000, 250, 250, 250, 250, 11},
    {5, 0, 0, 0, 1, 2700, 11000, 3, 1, 0, 0, 0, 0, 8500, 11000, 250, 0, 250, 250, 10},
    {0, 0, 0, 0, 1, 8500, 11000, 1, 1, 1, 0, 0, 0, 8500, 11000, 500, 500, 500, 500, 14},
};

// The card sides of the single-card layouts when the paper is the card.
struct CardSides {
  int32_t w, h;
};
// Indexed by layout - 4 for layouts 4 to 6, in thousandths of an inch.
constexpr CardSides kPaperCard[3] = {{5000, 3000}, {6000, 4000}, {8000, 5000}};

// Rounds toward minus infinity where C++ division truncates: a = -1, b = 125 gives -((1 + 124) /
// 125) = -1 instead of 0. Every caller passes a positive b.
int32_t FloorDiv(int64_t a, int64_t b) { return int32_t(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// Log text built from the address of ps.rec, cut to 31 bits; it only tells records apart in the
// log.
std::string Handle(const PrintSettings& ps) { return Fmt(int64_t(reinterpret_cast<uintptr_t>(&ps.rec) & 0x7fffffff)); }

}  // namespace

std::string LayoutName(int layout) {
  static const char* const kNames[] = {"Full Page",
                                       "Half Page - Mini Binder",
                                       "Post Cards - Avery 5689/8387",
                                       "3x5 Card",
                                       "4x6 Card",
                                       "5x8 Card",
                                       "Three 3x5 Cards - Avery 5388",
                                       "Four 3x5 Cards",
                                       "Two 4x6 Cards - Avery 5389/8386",
                                       "Two 5x8 Cards",
                                       "A4",
                                       "Grocery Shopping List",
                                       "Check List of All Items",
                                       "Meal List",
                                       "Selected Recipes"};
  // Numbers outside 1 to 15 get an empty name.
  return layout >= 1 && layout <= 15 ? kNames[layout - 1] : "";
}

LayoutKind KindOfLayout(int layout) {
  // Any other number, including one out of range, counts as a recipe layout.
  if (layout == 12 || layout == 13) return kLayoutGrocery;
  if (layout == 14) return kLayoutMeal;
  return kLayoutRecipe;
}

std::string PrintSettings::DriverBlock() const {
  const uint32_t len = length();
  // Empty when the length field does not reach past kPsDriver or claims more bytes than the record
  // holds.
  if (len <= kPsDriver || len > rec.size()) return {};
  return rec.GetBytes(kPsDriver, len - kPsDriver);
}

// Adding 100 before flooring rounds up values within 25 below a grid step: 1150 gives 1250, and
// 1120 gives 1125.
int32_t SnapToGrid(int32_t value) { return 125 * FloorDiv(int64_t(value) + 100, 125); }
int32_t FloorToGrid(int32_t value) { return 125 * FloorDiv(value, 125); }

std::string InchText(int32_t thousandths) { return Format(thousandths / 1000.0, "0.000"); }

// Margins up to a third of the side in 125 steps: side 8500 gives 2833 / 125 = 22 choices, 0.000"
// to 2.625". A negative side gives none.
std::vector<std::string> MarginChoices(int32_t side) {
  std::vector<std::string> list;
  const int n = std::max(0, FloorDiv(FloorDiv(side, 3), 125));
  for (int i = 0; i < n; ++i) list.push_back(InchText(125 * i) + "\"");
  return list;
}

std::vector<std::string> FontSizeChoices() {
  std::vector<std::string> list;
  for (int size = 6; size <= 32; ++size) list.push_back(Fmt(size) + " Point");
  return list;
}

int32_t MaxFirstCardLeft(const PrintSettings& ps) {
  const int64_t across = ps.Get(kPsAcross), w = ps.Get(kPsCardWidth), h = ps.Get(kPsHSpacing);
  // Paper width less the span of a row of cards (across cards and across - 1 gaps): paper 11000
  // with two 5000 cards and no gap leaves 1000. The result can be negative.
  return int32_t(ps.Get(kPsPaperWidth) - (across * (w + h) - h));
}

int32_t MaxFirstCardTop(const PrintSettings& ps) {
  const int64_t down = ps.Get(kPsDown), ch = ps.Get(kPsCardHeight), v = ps.Get(kPsVSpacing);
  return int32_t(ps.Get(kPsPaperHeight) - (down * (ch + v) - v));
}

int32_t MaxSpacingH(const PrintSettings& ps) {
  const int64_t across = ps.Get(kPsAcross);
  // -1 means no limit: with one card there is no gap, and ChangeCardSpacing skips the cap.
  if (across <= 1) return -1;
  // The paper left after the first-card offset and the cards, shared among the gaps: 11000 - 500 -
  // 2 × 5000 = 500 for one gap.
  return int32_t((ps.Get(kPsPaperWidth) - ps.Get(kPsFirstLeft) - across * ps.Get(kPsCardWidth)) / (across - 1));
}

int32_t MaxSpacingV(const PrintSettings& ps) {
  const int64_t down = ps.Get(kPsDown);
  if (down <= 1) return -1;
  return int32_t((ps.Get(kPsPaperHeight) - ps.Get(kPsFirstTop) - down * ps.Get(kPsCardHeight)) / (down - 1));
}

void MoveFirstCard(PrintSettings& ps, int dx, int dy) {
  auto step = [&](size_t off, int d, int32_t limit) {
    int32_t v = ps.Get(off);
    // Down: floor to the grid, then one step, never below 0, so 1130 becomes 1000.
    if (d < 0) v = std::max(0, FloorToGrid(v) - 125);
    // Up: one step, capped at the limit (a negative limit counts as 0), then floored, so a limit
    // off the grid stops at the grid point below it.
    if (d > 0) v = FloorToGrid(std::min(v + 125, std::max(0, limit)));
    ps.Set(off, v);
  };
  if (dx) step(kPsFirstLeft, dx, MaxFirstCardLeft(ps));
  if (dy) step(kPsFirstTop, dy, MaxFirstCardTop(ps));
}

void ChangeCardSpacing(PrintSettings& ps, int dx, int dy) {
  auto step = [&](size_t off, int d, int32_t limit) {
    // Spacing moves 125 per step from its current value, without snapping.
    int32_t v = ps.Get(off) + 125 * d;
    if (limit >= 0) v = std::min(v, limit);
    ps.Set(off, std::max(0, v));
  };
  if (dx) step(kPsHSpacing, dx, MaxSpacingH(ps));
  if (dy) step(kPsVSpacing, dy, MaxSpacingV(ps));
}

bool PaperCanEqualCard(int layout) { return layout >= 4 && layout <= 6; }

void DefaultPrintSettings(PrintEnv& env, int layout, PrintSettings& ps) {
  // An out-of-range layout is replaced by layout 1.
  if (layout < 1 || layout > kLayoutCount) layout = 1;
  const LayoutDefaults& d = kDefaults[layout - 1];
  // Rebuilt from scratch, so any earlier driver block is dropped.
  ps.rec = ByteImage(kPsFreshSize);
  ps.Set(kPsLayout, layout);
  ps.Set(kPsFirstLeft, d.left);
  ps.Set(kPsFirstTop, d.top);
  ps.Set(kPsFontSize, d.fontSize);
  ps.rec.Set8(kPsOnePerCard, d.onePerCard);
  ps.rec.Set8(kPsOutlines, d.outlines);
  ps.rec.Set16(kPsOrientation, uint16_t(d.orientation));
  ps.Set(kPsCardWidth, d.cardW);
  ps.Set(kPsCardHeight, d.cardH);
  ps.Set(kPsAcross, d.across);
  ps.Set(kPsDown, d.down);
  ps.rec.Set8(kPsPhotos, d.photos);
  ps.rec.Set8(kPsSeparate, d.separate);
  ps.Set(kPsHSpacing, d.hSpacing);
  ps.Set(kPsVSpacing, d.vSpacing);
  ps.Set(kPsPaperWidth, d.paperW);
  ps.Set(kPsPaperHeight, d.paperH);
  ps.Set(kPsMarginLeft, d.marginL);
  ps.Set(kPsMarginRight, d.marginR);
  ps.Set(kPsMarginTop, d.marginT);
  ps.Set(kPsMarginBottom, d.marginB);
  ps.Set(kPsFontHeight, d.fontSize);
  ps.Set(kPsFontWeight, 400);
  ps.rec.PutZ(kPsFontFace, "Arial");

  env.ctx.Log("Print Default: " + Fmt(layout));
  env.ctx.Log("Psettings: " + Handle(ps));
  std::string name = env.printers.DefaultName().substr(0, 256);
  env.ctx.Log("Default Printer Name: " + name);
  // Cut to 256 bytes for the log, then to the counted field's maximum.
  name = name.substr(0, kPsPrinterNameMax);
  ps.rec.PutCounted(kPsPrinterName, name);
  // With no default printer, or one not listed, the record keeps no driver block.
  if (name.empty() || !PrinterListed(env.printers.Names(), name)) return;
  const std::string block = NewDriverBlock(name);
  env.ctx.Log("Default Printer DevSize: " + Fmt(int64_t(block.size())));
  env.ctx.Log("Printer Properties Result: 1");
  ps.rec.Resize(kPsDriver + block.size());
  ps.rec.PutBytes(kPsDriver, block);
  // The length field covers the fixed part plus the block; length() and DriverBlock rely on it.
  ps.rec.Set32(kPsLength, uint32_t(kPsDriver + block.size()));
}

std::string StoredRecordFault(std::string_view value, int layout) {
  const ByteImage r(value);
  // An empty return means the record passed. The first fault found is returned, and the record
  // must reach past the driver fields up to kDrvMedia.
  if (value.size() < kPsDriver + kDrvMedia) return "too short (" + Fmt(int64_t(value.size())) + " bytes)";
  // The stored length must equal the value's size exactly.
  if (r.Get32(kPsLength) != value.size())
    return "record length " + Fmt(r.Get32(kPsLength)) + " for " + Fmt(int64_t(value.size())) + " bytes";
  if (r.GetI32(kPsLayout) != layout) return "layout " + Fmt(r.GetI32(kPsLayout));
  auto within = [&](size_t off, int32_t lo, int32_t hi) { return r.GetI32(off) >= lo && r.GetI32(off) <= hi; };
  constexpr int32_t kInches100 = 100000;  // no paper is a hundred inches wide
  if (!within(kPsCardWidth, 1, kInches100) || !within(kPsCardHeight, 1, kInches100)) return "card size";
  if (!within(kPsAcross, 1, 50) || !within(kPsDown, 1, 50)) return "card count";
  for (size_t off : {kPsFirstLeft, kPsFirstTop, kPsHSpacing, kPsVSpacing, kPsMarginLeft, kPsMarginRight,
                     kPsMarginTop, kPsMarginBottom})
    if (!within(off, 0, kInches100)) return "position or spacing at " + Fmt(int64_t(off));
  if (!within(kPsPaperWidth, 1, kInches100) || !within(kPsPaperHeight, 1, kInches100)) return "paper size";
  const uint16_t orientation = r.Get16(kPsOrientation);
  if (orientation != 1 && orientation != 2) return "orientation " + Fmt(orientation);
  for (size_t off : {kPsOnePerCard, kPsOutlines, kPsPhotos, kPsSeparate, kPsPaperEqual})
    if (r.Get8(off) > 1) return "option byte at " + Fmt(int64_t(off));
  if (r.Get8(kPsPrinterName) > kPsPrinterNameMax) return "printer name length";
  bool faceEnds = false;
  // A zero byte must occur in the first kPsFontFaceMax + 1 bytes of the face, so it reads as a
  // terminated string.
  for (size_t i = 0; i <= kPsFontFaceMax; ++i) faceEnds = faceEnds || r.Get8(kPsFontFace + i) == 0;
  if (!faceEnds) return "font face";
  return {};
}

void LoadPrintSettings(PrintEnv& env, int layout, PrintSettings& ps) {
  if (layout < 1 || layout > kLayoutCount) layout = 1;
  const std::string& stored = env.ctx.settings.print[layout - 1];
  if (stored.empty()) {
    DefaultPrintSettings(env, layout, ps);
  } else if (std::string fault = StoredRecordFault(stored, layout); !fault.empty()) {
    env.ctx.Log("Print Settings " + Format(layout, "00") + " Not Valid (" + fault + ") - Defaults Used");
    DefaultPrintSettings(env, layout, ps);
  } else {
    ps.rec = ByteImage(stored);
  }
  // Runs on every path, defaults included.
  CheckPrintSettings(env, ps);
}

void CheckPrintSettings(PrintEnv& env, PrintSettings& ps) {
  int layout = ps.layout();
  // A printer that is not listed resets the whole record to defaults, dropping the layout's other
  // changes; the layout is read again afterwards.
  if (!PrinterListed(env.printers.Names(), ps.printer())) DefaultPrintSettings(env, layout, ps);
  layout = ps.layout();

  ps.rec.Set32(kPsDriver + kDrvFields, 3);
  // Only the code decides the paper here, because the explicit length and width are zeroed.
  ps.rec.Set16(kPsDriver + kDrvPaperSize, layout == 11 ? kPaperA4 : kPaperLetter);
  ps.rec.Set16(kPsDriver + kDrvPaperLength, 0);
  ps.rec.Set16(kPsDriver + kDrvPaperWidth, 0);
  // The layout fixes the paper: a media size chosen on the properties form
  // gives way to it, so the queue gets the paper the pages are drawn on.
  ps.rec.Fill(kPsDriver + kDrvMedia, kDrvMediaMax + 1, 0);
  ps.rec.Set16(kPsDriver + kDrvOrientation, (layout == 2 || layout == 3 || layout == 8) ? 2 : 1);
  if (layout == 11) {
    ps.Set(kPsPaperWidth, 8270);
    ps.Set(kPsPaperHeight, 11690);
  } else if (layout >= 2 && layout <= 8 && layout != 7) {
    ps.Set(kPsPaperWidth, 11000);
    ps.Set(kPsPaperHeight, 8500);
  } else {
    ps.Set(kPsPaperWidth, 8500);
    ps.Set(kPsPaperHeight, 11000);
  }

  // Card-sized paper puts the first card at 0 and gives the driver a user paper. The factor 254 /
  // 1000 turns thousandths of an inch into tenths of a millimetre: 5000 gives 1270, 3000 gives
  // 762.
  if (PaperCanEqualCard(layout) && ps.option(kPsPaperEqual)) {
    const CardSides card = kPaperCard[layout - 4];
    ps.Set(kPsFirstLeft, 0);
    ps.Set(kPsFirstTop, 0);
    ps.rec.Set32(kPsDriver + kDrvFields, 15);
    ps.rec.Set16(kPsDriver + kDrvOrientation, 2);
    ps.rec.Set16(kPsDriver + kDrvPaperSize, kPaperUser);
    ps.rec.Set16(kPsDriver + kDrvPaperLength, uint16_t(std::max(card.w, card.h) * 254 / 1000));
    ps.rec.Set16(kPsDriver + kDrvPaperWidth, uint16_t(std::min(card.w, card.h) * 254 / 1000));
    ps.Set(kPsPaperWidth, card.w);
    ps.Set(kPsPaperHeight, card.h);
  }

  // Stored positions are snapped even when nothing on the form moved them.
  ps.Set(kPsFirstLeft, SnapToGrid(ps.Get(kPsFirstLeft)));
  ps.Set(kPsFirstTop, SnapToGrid(ps.Get(kPsFirstTop)));
  ps.Set(kPsHSpacing, ps.Get(kPsHSpacing));
  ps.Set(kPsVSpacing, ps.Get(kPsVSpacing));
}

void SavePrintSettings(AppContext& ctx, const PrintSettings& ps) {
  const int layout = ps.layout();
  if (layout < 1 || layout > kLayoutCount) return;
  const uint32_t len = ps.length();
  // A length past the record stores an empty string, which LoadPrintSettings later treats as no
  // record and replaces with defaults.
  ctx.settings.print[layout - 1] = len > ps.rec.size() ? std::string() : ps.rec.GetBytes(0, len);
}

void DriverPaperSize(const PrintSettings& ps, int& width, int& height) {
  const uint16_t code = ps.rec.Get16(kPsDriver + kDrvPaperSize);
  if (code == kPaperUser && ps.rec.Get16(kPsDriver + kDrvPaperLength) > 0 &&
      ps.rec.Get16(kPsDriver + kDrvPaperWidth) > 0) {
    // Tenths of a millimetre to thousandths of an inch.
    height = int(std::lround(ps.rec.Get16(kPsDriver + kDrvPaperLength) * 1000 / 254.0));
    width = int(std::lround(ps.rec.Get16(kPsDriver + kDrvPaperWidth) * 1000 / 254.0));
  } else if (code == kPaperA4) {
    width = 8268;
    height = 11693;
  } else {
    width = 8500;
    height = 11000;
  }
  // Orientation 2 swaps the sides, so A4 becomes 11693 × 8268.
  if (ps.rec.Get16(kPsDriver + kDrvOrientation) == 2) std::swap(width, height);
}

}  // namespace pantrela
