// The page and card engine: a layout's settings turned into device pixels,
// cards handed out down each column, then across, then onto a new page, and
// recipes laid out on them in one or two text columns.
//
// Everything is drawn through cairo in device pixels. Printing draws on a
// PDF surface at kPrintDpi (the PDF is the file "Save as PDF" writes, or
// the job handed to a CUPS queue); previewing draws on an image surface the
// size of the preview picture, the same drawing scaled down.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/record.h"
#include "printing/print_settings.h"

namespace pantrela {

// Resolution of the printing device.
inline constexpr int kPrintDpi = 600;

enum class PrintMode { Print, Preview };

// Where a job goes besides its layout's record: a PDF file to write (for
// "Save as PDF"; empty means ask the user), another printer than the
// record's (pantrela-cli --printer), and the window's client height for the
// preview size.
struct PrintTarget {
  std::string pdfFile;
  std::string printer;
  int clientHeight = 800;
};

// A font of the job: description bytes from the record, height in device
// pixels, weight; widths of every byte measured once.
struct PrintFont {
  std::string face;
  int height = 0;
  int weight = 400;
  PangoFontDescription* desc = nullptr;
  std::array<double, 256> widths{};
};

// The page state of one job.
struct PrintVars {
  // Output.
  PrintMode mode = PrintMode::Print;
  cairo_surface_t* surface = nullptr;
  cairo_t* target = nullptr;
  PangoLayout* layout_ = nullptr;
  std::string outFile;      // the PDF being written (print mode)
  std::string finalFile;    // where "Save as PDF" puts it
  std::string printer;      // the queue it goes to ("Save as PDF": none)
  std::string driverBlock;  // the record's block with the job's orientation
  double previewScale = 1;
  int previewWidth = 0, previewHeight = 0;
  std::string previewFolder;  // data folder; pages "Preview0001.bmp" ...
  int previewSaved = 0;
  bool failed = false;     // a page or the file could not be written
  bool abandoned = false;  // stopped by the user: nothing is delivered
  std::string failure;     // why, for the message

  int pages = 0;
  int vert_count = 0, horz_count = 0;
  int vertical = 0, horizontal = 0;
  int card_left = 0, card_top = 0, card_right = 0, card_bottom = 0;
  int text_left = 0, text_uy = 0, text_right = 0, text_ly = 0;
  int print_x = 0, printy = 0;
  int column_width = 0, full_width = 0;
  int top = 0, bottom = 0;
  int lines_left = 0;
  int page_flag = 0;
  int columns_used = 0;
  int column_top = 0;
  int device_width = 0, device_height = 0;
  int dpi_x = 0, dpi_y = 0;
  int offset_x = 0, offset_y = 0;
  int physical_width = 0, physical_height = 0;
  int line_width = 0;
  int card_wide = 0, card_high = 0;
  int horz_spacing = 0, vert_spacing = 0;
  int page_left = 0, page_top = 0;
  int margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
  int outlines = 0;
  int body_height = 0, title_height = 0;
  int layout = 0;
  int font_size = 0;  // the point size the job prints at

  bool photos = false, separate = false, onePerCard = false;
  PrintFont body, bold, title;

  PrintVars() = default;
  PrintVars(const PrintVars&) = delete;
  PrintVars& operator=(const PrintVars&) = delete;
  ~PrintVars();
};

// Rounds to the nearest integer, halves to the even neighbour.
int RoundEven(double v);

// The device-independent part of starting a job: every size of the page
// state from the record at a resolution, for a page of physical size
// (pixels). Preview mode keeps the first-card position; print mode takes
// the device's unprintable offsets off it.
void ComputePrintVars(const PrintSettings& ps, int dpiX, int dpiY, int physicalW, int physicalH, int offsetX,
                      int offsetY, PrintMode mode, PrintVars& pv);

// The preview picture's size for a page: the longer side min(client
// height - 100, 700), the other in proportion (both floored).
void PreviewSize(int clientHeight, int pageW, int pageH, int& width, int& height);

// Starts a job on the layout's record: loads it, opens the output (a
// temporary PDF or the preview surface). False, with the reason shown or
// logged, when no job can start.
bool StartPrinter(PrintEnv& env, PrintMode mode, int layout, const PrintTarget& where, PrintVars& pv);
// The next card, opening a page when needed.
void NextCard(PrintEnv& env, PrintVars& pv);
// Closes the last page and the document and delivers it: the PDF renamed
// to the chosen file or sent to the queue, the preview page stored. False
// when the job could not be delivered (reported; no file and no job left).
bool EndDocument(PrintEnv& env, PrintVars& pv);

// Text measured and drawn with one of the job's fonts (`text` is
// Windows-1252).
double TextWidth(const PrintFont& font, std::string_view text);
void DrawLine(PrintVars& pv, const PrintFont& font, double x, double y, std::string_view text, uint32_t colour = 0);
struct Wrapped {
  int widest = 0;
  int height = 0;
};
// Draws a text cut into lines (at CR, "|" and by width) from pv.printy,
// mode 0 left at `left`, 1 right-aligned at `right`, 2 centred, 3 measure.
Wrapped DrawWrapped(PrintVars& pv, std::string_view text, int left, int right, int mode, const PrintFont& font);
// The lines of a text for a width (at most 199 bytes each); lines that end
// in ":" so far are measured in bold.
std::vector<std::string> WrapToLines(const PrintVars& pv, int width, std::string_view text);
// A short line ending in ":" (spaces and CRs trimmed) is a heading.
bool IsPrintHeading(std::string_view line);

// Lays out the recipe (or information text) in `rec` on the cards.
void PrintRecipeOnCards(PrintEnv& env, const CurrentRecord& rec, PrintVars& pv);

// A photo of w x h pixels on a card: its longer side fills `width`, unless
// its height would pass `maxHigh`, which then limits it.
void ScalePhoto(int w, int h, int width, int maxHigh, int& ws, int& hs);

// Lines a recipe needs: with separate columns the photo and the longer of
// the two lists; otherwise half of all lines (photo and two more included,
// made even first), at least the photo.
int RecipeLinesNeeded(bool separate, int photoLines, int ingredientLines, int directionLines);

// The CUPS options of a job from the driver block: the media of its paper.
std::vector<platform::JobOption> JobOptions(const std::string& driverBlock);

// A thin rule across the text region at y (grey list rules, black bars).
void DrawRule(PrintVars& pv, int x1, int x2, int y, int height, uint32_t colour);

}  // namespace pantrela
