// The print layouts and their settings records.
//
// Every print goes through one of fourteen numbered layouts (pages, half
// pages, single cards, sheets of cards, grocery and meal lists). Each owns
// one PrintSettings record, kept whole as the binary value of the settings
// key print01 .. print14. Lengths are thousandths of an inch.
//
// Record layout (little-endian):
//
//   Offset  Size  Meaning
//   ------  ----  ----------------------------------------------------------
//      0      4   record length: 400 + driver block size; 0 without a block
//      4      4   layout 1..14
//      8      4   first-card left (from the left paper edge)
//     12      4   first-card top
//     16      4   font size in points
//     20      1   "One Recipe Per Card" 0/1
//     21      1   "Print Card Outlines" 0/1
//     22      2   orientation: 1 portrait, 2 landscape
//     24      4   card width
//     28      4   card height
//     32      4   cards across
//     36      4   cards down
//     40      1   "Print Photos" (layout 12: "Include Meal Plan") 0/1
//     41      1   "Separate Columns" 0/1
//     42      1   "Paper Equal Card Size" 0/1
//     43      1   reserved, 0
//     44      4   horizontal spacing between card columns
//     48      4   vertical spacing between card rows
//     52      4   paper width
//     56      4   paper height
//     60     16   margins inside each card: left, right, top, bottom
//     76     24   reserved, 0
//    100    200   printer name: length byte, then at most 199 bytes
//    300     60   font: height (point size) at 300, weight at 316, face at
//                 328 (zero-terminated, at most 31 bytes)
//    360     40   reserved, 0
//    400      m   driver block (see printers.h)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytes.h"
#include "foundation/context.h"
#include "printing/printers.h"

namespace pantrela {

inline constexpr size_t kPsLength = 0;
inline constexpr size_t kPsLayout = 4;
inline constexpr size_t kPsFirstLeft = 8;
inline constexpr size_t kPsFirstTop = 12;
inline constexpr size_t kPsFontSize = 16;
inline constexpr size_t kPsOnePerCard = 20;
inline constexpr size_t kPsOutlines = 21;
inline constexpr size_t kPsOrientation = 22;
inline constexpr size_t kPsCardWidth = 24;
inline constexpr size_t kPsCardHeight = 28;
inline constexpr size_t kPsAcross = 32;
inline constexpr size_t kPsDown = 36;
inline constexpr size_t kPsPhotos = 40;  // "Include Meal Plan" on layout 12
inline constexpr size_t kPsSeparate = 41;
inline constexpr size_t kPsPaperEqual = 42;
inline constexpr size_t kPsReserved43 = 43;
inline constexpr size_t kPsHSpacing = 44;
inline constexpr size_t kPsVSpacing = 48;
inline constexpr size_t kPsPaperWidth = 52;
inline constexpr size_t kPsPaperHeight = 56;
inline constexpr size_t kPsMarginLeft = 60;
inline constexpr size_t kPsMarginRight = 64;
inline constexpr size_t kPsMarginTop = 68;
inline constexpr size_t kPsMarginBottom = 72;
inline constexpr size_t kPsPrinterName = 100;
inline constexpr size_t kPsPrinterNameMax = 199;
inline constexpr size_t kPsFont = 300;
inline constexpr size_t kPsFontHeight = 300;
inline constexpr size_t kPsFontWeight = 316;
inline constexpr size_t kPsFontFace = 328;
inline constexpr size_t kPsFontBytes = 60;
inline constexpr size_t kPsFontFaceMax = 31;
inline constexpr size_t kPsDriver = 400;
inline constexpr size_t kPsFreshSize = 16000;

static_assert(kPsLayout == kPsLength + 4 && kPsFirstLeft == kPsLayout + 4 && kPsFirstTop == kPsFirstLeft + 4 &&
              kPsFontSize == kPsFirstTop + 4 && kPsOnePerCard == kPsFontSize + 4 && kPsOutlines == kPsOnePerCard + 1 &&
              kPsOrientation == kPsOutlines + 1 && kPsCardWidth == kPsOrientation + 2 &&
              kPsCardHeight == kPsCardWidth + 4 && kPsAcross == kPsCardHeight + 4 && kPsDown == kPsAcross + 4 &&
              kPsPhotos == kPsDown + 4 && kPsSeparate == kPsPhotos + 1 && kPsPaperEqual == kPsSeparate + 1 &&
              kPsReserved43 == kPsPaperEqual + 1 && kPsHSpacing == kPsReserved43 + 1 &&
              kPsVSpacing == kPsHSpacing + 4 && kPsPaperWidth == kPsVSpacing + 4 &&
              kPsPaperHeight == kPsPaperWidth + 4 && kPsMarginLeft == kPsPaperHeight + 4 &&
              kPsMarginRight == kPsMarginLeft + 4 && kPsMarginTop == kPsMarginRight + 4 &&
              kPsMarginBottom == kPsMarginTop + 4 && kPsMarginBottom + 4 == 76);
static_assert(kPsPrinterName + 1 + kPsPrinterNameMax == kPsFont && kPsFont + kPsFontBytes == 360 &&
              kPsFontFace + kPsFontFaceMax + 1 == kPsFont + kPsFontBytes);
static_assert(kPsDriver + kDrvFields == 440 && kPsDriver + kDrvOrientation == 444 &&
              kPsDriver + kDrvPaperSize == 446 && kPsDriver + kDrvPaperLength == 448 &&
              kPsDriver + kDrvPaperWidth == 450);

inline constexpr int kLayoutCount = 14;
enum LayoutKind { kLayoutRecipe, kLayoutGrocery, kLayoutMeal };

// "Full Page" .. "Meal List", "Selected Recipes" for 15, "" otherwise.
std::string LayoutName(int layout);
LayoutKind KindOfLayout(int layout);

// A record of one layout: the byte block and typed access to its fields.
struct PrintSettings {
  ByteImage rec;

  int32_t Get(size_t off) const { return rec.GetI32(off); }
  void Set(size_t off, int32_t v) { rec.Set32(off, uint32_t(v)); }
  int layout() const { return Get(kPsLayout); }
  uint32_t length() const { return rec.Get32(kPsLength); }
  std::string printer() const { return rec.GetCounted(kPsPrinterName); }
  std::string face() const { return rec.GetZ(kPsFontFace).substr(0, kPsFontFaceMax); }
  bool option(size_t off) const { return rec.Get8(off) != 0; }
  int orientation() const { return rec.Get16(kPsOrientation); }
  // The driver block's bytes (empty without one).
  std::string DriverBlock() const;
};

// 125 x floor((value + 100) / 125): a value from 100 below a grid line to
// 24 above it lands on that line.
int32_t SnapToGrid(int32_t value);
// The value rounded down to the grid.
int32_t FloorToGrid(int32_t value);

// Lengths as the settings form shows them: inches "0.000".
std::string InchText(int32_t thousandths);
// The margin choices for a card side: 0, 125, 250, ... as inches with an
// inch sign, floor(floor(side / 3) / 125) of them; choice n stands for 125 n.
std::vector<std::string> MarginChoices(int32_t side);
// The font sizes 6 .. 32 as "6 Point" ...; choice n stands for 6 + n.
std::vector<std::string> FontSizeChoices();

// The arrow keys of the settings form: the first card moved by one grid
// step (dx, dy each -1, 0 or 1), kept on the paper; with Ctrl the spacing
// between card columns (dx) or rows (dy) changed instead.
void MoveFirstCard(PrintSettings& ps, int dx, int dy);
void ChangeCardSpacing(PrintSettings& ps, int dx, int dy);
// Largest first-card position and spacing that keep every card on the
// paper (spacing: -1 when there is a single column or row, no limit).
int32_t MaxFirstCardLeft(const PrintSettings& ps);
int32_t MaxFirstCardTop(const PrintSettings& ps);
int32_t MaxSpacingH(const PrintSettings& ps);
int32_t MaxSpacingV(const PrintSettings& ps);

// Printing services: the context for the settings, log and dialogs, and
// the printers of the system.
struct PrintEnv {
  AppContext& ctx;
  PrinterSystem& printers;
};

// Rebuilds the record from the layout's defaults and attaches the default
// printer (a layout outside 1..14 is taken as 1).
void DefaultPrintSettings(PrintEnv& env, int layout, PrintSettings& ps);
// The record from its settings key (defaults when the key is empty or the
// stored value is not a sound record), then CheckPrintSettings.
void LoadPrintSettings(PrintEnv& env, int layout, PrintSettings& ps);
// Makes the record agree with the printers that exist and its layout.
void CheckPrintSettings(PrintEnv& env, PrintSettings& ps);
// Writes the first `record length` bytes into the layout's settings key
// (the caller saves the settings file).
void SavePrintSettings(AppContext& ctx, const PrintSettings& ps);

// Why a stored value cannot be a record of this layout ("" when it can).
std::string StoredRecordFault(std::string_view value, int layout);

// Layouts 4, 5, 6: the fixed card sides used when the paper is the card.
bool PaperCanEqualCard(int layout);

// The paper of the driver block in thousandths of an inch, orientation
// applied: letter, A4 or the user-defined length and width.
void DriverPaperSize(const PrintSettings& ps, int& width, int& height);

}  // namespace pantrela
