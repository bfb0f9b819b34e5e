/*
 * Lays out recipe records on a grid of cards and renders them either to an in-memory PDF, bound
 * for a printer queue or a file, or to an image surface saved as numbered preview bitmaps.
 * StartPrinter resolves the printer and settings, fills PrintVars through ComputePrintVars, builds
 * the three fonts and creates the cairo surface. NextCard moves through card slots and finishes
 * pages as the grid fills, PrintRecipeOnCards draws one record into the current card's text
 * region, and EndDocument finishes the last page and delivers the output. Layout coordinates are
 * device pixels at kPrintDpi; the PDF context is scaled to points and the preview context by
 * previewScale. Text widths come from per-byte tables, so line breaks are the same on every
 * device.
 */
#include "printing/print_engine.h"

#include <cairo-pdf.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "database/photo.h"
#include "export/writers.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "ingredients/ingredient_line.h"
#include "ingredients/measures.h"
#include "foundation/text.h"
#include "platform/codepage.h"
#include "platform/image_surface.h"
#include "printing/preview_pages.h"

namespace pantrela {

namespace {

constexpr const char* kNotSetUp = "Your printer is not setup correctly.|Please check your printer settings.";

std::string N(int64_t v) { return Fmt(v); }

// One pango context for measuring and drawing, without hinting, so that a
// text has the same width on paper, on a preview page of any size and in
// the measurements the layout is made from.
PangoContext* TextContext() {
  // Created once on first use and never freed; every font metric, width table and drawing layout
  // in the run uses it.
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(c, o);
    cairo_font_options_destroy(o);
    return c;
  }();
  return context;
}

// A font whose lines (ascent + descent) are `height` pixels, with the width
// of every byte, kept for the run.
void MakeFont(PrintFont& f, const std::string& face, int height, int weight) {
  struct Cached {
    PangoFontDescription* desc;
    std::array<double, 256> widths;
  };
  // Keyed by face, height and weight. Descriptions are never freed, so f.desc stays valid for the
  // whole run and may be shared by several PrintFont values.
  static std::map<std::string, Cached> cache;
  // An empty face falls back to Arial, and the height is kept at least 1 pixel.
  f.face = face.empty() ? "Arial" : face;
  f.height = std::max(1, height);
  f.weight = weight;
  const std::string key = f.face + "|" + N(f.height) + "|" + N(weight);
  auto it = cache.find(key);
  if (it == cache.end()) {
    Cached c;
    c.desc = pango_font_description_new();
    pango_font_description_set_family(c.desc, f.face.c_str());
    // Only two weights are told apart: 600 and above is bold, so 700 is bold and 400 normal.
    pango_font_description_set_weight(c.desc, weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // Measured first at an absolute size of 100 pixels to learn the line height, then rescaled:
    // with ascent plus descent of 115 at size 100 and a wanted height of 46, the size becomes
    // 46*100/115 = 40.
    pango_font_description_set_absolute_size(c.desc, 100.0 * PANGO_SCALE);
    PangoFontMetrics* m = pango_context_get_metrics(TextContext(), c.desc, nullptr);
    double line = m ? (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) / double(PANGO_SCALE) : 115;
    if (m) pango_font_metrics_unref(m);
    // Missing or degenerate metrics fall back to 115, so the division stays finite.
    if (line <= 1) line = 115;
    pango_font_description_set_absolute_size(c.desc, f.height * 100.0 / line * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(TextContext());
    pango_layout_set_font_description(layout, c.desc);
    // One width for each byte 0-255, read as code page 1252; control bytes below 32 get width 0.
    for (int b = 0; b < 256; ++b) {
      const char byte = char(b);
      const std::string utf8 = b < 32 ? std::string() : Cp1252ToUtf8(std::string_view(&byte, 1));
      pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      c.widths[b] = utf8.empty() ? 0 : logical.width / double(PANGO_SCALE);
    }
    g_object_unref(layout);
    it = cache.emplace(key, c).first;
  }
  f.desc = it->second.desc;
  // The width table is copied into the font, so TextWidth needs no lookup in the cache.
  f.widths = it->second.widths;
}

// Write callback for the PDF stream: every PDF byte is appended to the string given as closure
// (pv.outFile), so nothing reaches disk until EndDocument.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, uint32_t colour) {
  // Red sits in the low byte, then green, then blue; 0x0000FF is red and 0 is black.
  cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
}

void ClipTo(PrintVars& pv, int x1, int y1, int x2, int y2) {
  // Replaces any earlier clip rather than intersecting with it.
  cairo_reset_clip(pv.target);
  cairo_rectangle(pv.target, x1, y1, x2 - x1, y2 - y1);
  cairo_clip(pv.target);
}

// The preview page white again, drawn on in device pixels.
void ClearPreviewPage(PrintVars& pv) {
  cairo_reset_clip(pv.target);
  // Identity first so the white paint covers the whole surface, then the scale maps layout pixels
  // onto the smaller preview image.
  cairo_identity_matrix(pv.target);
  cairo_set_source_rgb(pv.target, 1, 1, 1);
  cairo_paint(pv.target);
  cairo_scale(pv.target, pv.previewScale, pv.previewScale);
}

// Preview pages are written to disk at once, and a failure sets pv.failed for EndDocument to see;
// PDF pages are only closed with show_page.
void FinishPage(PrintEnv& env, PrintVars& pv) {
  if (pv.mode == PrintMode::Preview) {
    cairo_surface_flush(pv.surface);
    if (!SavePreviewPage(env.ctx, pv)) pv.failed = true;
  } else {
    cairo_show_page(pv.target);
  }
}

std::string TempPdfName(const AppContext& ctx) {
  // The process id and a running serial keep names apart both within a run and between running
  // processes; an empty temp folder falls back to /tmp/.
  static unsigned serial = 0;
  const std::string folder = ctx.files.tempFolder.empty() ? std::string("/tmp/") : ctx.files.tempFolder;
  return folder + "pantrela-print-" + N(::getpid()) + "-" + N(++serial) + ".pdf";
}

void UnknownPrinterProblem(PrintEnv& env, const std::string& name) {
  env.ctx.dialogs().Message("There is an unknown problem with your printer:|" + name +
                                "||Please make sure it is connected to your computer,|or choose a different printer.",
                            "OK");
}

}  // namespace

// Releases only what is still set; EndDocument nulls target and surface after destroying them, so
// nothing is freed twice.
PrintVars::~PrintVars() {
  if (layout_) g_object_unref(layout_);
  if (target) cairo_destroy(target);
  if (surface) cairo_surface_destroy(surface);
}

// nearbyint follows the current rounding mode, half-to-even by default: 2.5 gives 2 and 3.5 gives
// 4.
int RoundEven(double v) { return int(std::nearbyint(v)); }

void ComputePrintVars(const PrintSettings& ps, int dpiX, int dpiY, int physicalW, int physicalH, int offsetX,
                      int offsetY, PrintMode mode, PrintVars& pv) {
  // Converts settings values, in thousandths of an inch, to device pixels: at 300 dpi a value of
  // 2500 becomes 750.
  auto cx = [&](int32_t v) { return RoundEven(double(dpiX) * v / 1000.0); };
  auto cy = [&](int32_t v) { return RoundEven(double(dpiY) * v / 1000.0); };
  pv.mode = mode;
  pv.layout = ps.layout();
  pv.dpi_x = dpiX;
  pv.dpi_y = dpiY;
  pv.physical_width = physicalW;
  pv.physical_height = physicalH;
  pv.offset_x = offsetX;
  pv.offset_y = offsetY;
  // The offset is taken off both sides of the physical size.
  pv.device_width = physicalW - 2 * offsetX;
  pv.device_height = physicalH - 2 * offsetY;
  // At least one row and one column, so NextCard always has a slot.
  pv.vert_count = std::max(1, ps.Get(kPsDown));
  pv.horz_count = std::max(1, ps.Get(kPsAcross));
  // One hundredth of the x resolution, never under 2: 300 dpi gives 3.
  pv.line_width = std::max(2, RoundEven(0.01 * dpiX));
  pv.card_wide = std::max(0, cx(ps.Get(kPsCardWidth)));
  pv.card_high = std::max(0, cy(ps.Get(kPsCardHeight)));
  pv.horz_spacing = cx(ps.Get(kPsHSpacing));
  pv.vert_spacing = cy(ps.Get(kPsVSpacing));
  pv.page_left = cx(ps.Get(kPsFirstLeft));
  pv.page_top = cy(ps.Get(kPsFirstTop));
  // Only print mode shifts the first card by the printable offset; StartPrinter passes zero
  // offsets in either mode.
  if (mode == PrintMode::Print) {
    pv.page_left -= offsetX;
    pv.page_top -= offsetY;
  }
  pv.margin_left = cx(ps.Get(kPsMarginLeft));
  pv.margin_right = cx(ps.Get(kPsMarginRight));
  pv.margin_top = cy(ps.Get(kPsMarginTop));
  pv.margin_bottom = cy(ps.Get(kPsMarginBottom));
  pv.outlines = ps.option(kPsOutlines) ? 1 : 0;
  pv.photos = ps.option(kPsPhotos);
  pv.separate = ps.option(kPsSeparate);
  pv.onePerCard = ps.option(kPsOnePerCard);
  int size = ps.Get(kPsFontSize);
  // A font size outside 1..63 falls back to 10.
  if (size < 1 || size > 63) size = 10;
  pv.font_size = size;
  pv.body_height = RoundEven(dpiY * 0.01389 * size);
  pv.title_height = RoundEven(1.5 * pv.body_height);
}

// The page's longer side is fitted to s, the client height less 100, capped at 700 and at least 1.
// With client height 600 and a 2550x3300 page, s is 500 and the scale 500/3300, giving 386x500.
void PreviewSize(int clientHeight, int pageW, int pageH, int& width, int& height) {
  const int s = std::max(1, std::min(clientHeight - 100, 700));
  const int longer = std::max(1, std::max(pageW, pageH));
  const double scale = double(s) / longer;
  width = std::max(1, int(std::floor(scale * pageW)));
  height = std::max(1, int(std::floor(scale * pageH)));
}

bool StartPrinter(PrintEnv& env, PrintMode mode, int layout, const PrintTarget& where, PrintVars& pv) {
  AppContext& ctx = env.ctx;
  ctx.Log("\r\nPrinter Start: " + N(layout));
  PrintSettings ps;
  // A printer chosen for this layout that is gone now: say so instead of
  // printing somewhere else.
  const std::vector<std::string> names = env.printers.Names();
  // Only a stored record that StoredRecordFault accepts is read. If the printer stored for this
  // layout is no longer listed, the job stops, unless the caller named a printer itself.
  if (layout >= 1 && layout <= kLayoutCount) {
    const std::string& stored = ctx.settings.print[layout - 1];
    if (!stored.empty() && StoredRecordFault(stored, layout).empty()) {
      const std::string chosen = ByteImage(stored).GetCounted(kPsPrinterName);
      if (!chosen.empty() && !PrinterListed(names, chosen) && where.printer.empty()) {
        ctx.Log("Open Printer: 0");
        UnknownPrinterProblem(env, chosen);
        return false;
      }
    }
  }
  LoadPrintSettings(env, layout, ps);
  if (!where.printer.empty()) {
    if (!PrinterListed(names, where.printer)) {
      ctx.Log("Open Printer: 0");
      UnknownPrinterProblem(env, where.printer);
      return false;
    }
    // A named printer replaces the driver block and name in the loaded record: the record is
    // resized to hold the new block, the new length is stored, the 200-byte name field is zeroed,
    // and the name is written cut to kPsPrinterNameMax.
    const std::string block = NewDriverBlock(where.printer);
    ps.rec.Resize(kPsDriver + block.size());
    ps.rec.PutBytes(kPsDriver, block);
    ps.rec.Set32(kPsLength, uint32_t(kPsDriver + block.size()));
    ps.rec.Fill(kPsPrinterName, 200, 0);
    ps.rec.PutCounted(kPsPrinterName, where.printer.substr(0, kPsPrinterNameMax));
    // Checked again, since the record was just rewritten.
    CheckPrintSettings(env, ps);
  }

  ctx.Log("Psettings - Card Size: " + N(ps.Get(kPsCardWidth)) + " x " + N(ps.Get(kPsCardHeight)));
  // A zero or negative card size means the settings are not usable.
  if (ps.Get(kPsCardWidth) <= 0 || ps.Get(kPsCardHeight) <= 0) {
    ctx.dialogs().Message(kNotSetUp, "OK");
    return false;
  }
  ctx.Log("Psettings - Font Name: " + ps.face());
  // The orientation is copied into the driver block, which JobOptions and the queue read later.
  ps.rec.Set16(kPsDriver + kDrvOrientation, uint16_t(ps.orientation()));
  ctx.Log("Psettings - Orientation: " + N(ps.orientation()));
  const std::string printer = ps.printer().substr(0, 200);
  ctx.Log("Psettings - Printer: " + printer);
  pv.driverBlock = ps.DriverBlock();
  ctx.Log("Psettings - Dev Size: " + N(int64_t(pv.driverBlock.size())));
  // Opening needs a non-empty name that is still listed and a non-empty driver block.
  const bool open = !printer.empty() && PrinterListed(names, printer) && !pv.driverBlock.empty();
  ctx.Log("Open Printer: " + N(open ? 1 : 0));
  if (!open) {
    UnknownPrinterProblem(env, printer);
    return false;
  }
  pv.printer = printer;

  int paperW = 0, paperH = 0;
  // Paper is measured at kPrintDpi in both directions with zero offsets, so the device size equals
  // the paper size and cards are placed from the paper edge.
  DriverPaperSize(ps, paperW, paperH);
  const int dpi = kPrintDpi;
  const int physW = RoundEven(dpi * paperW / 1000.0), physH = RoundEven(dpi * paperH / 1000.0);
  ComputePrintVars(ps, dpi, dpi, physW, physH, 0, 0, mode, pv);

  // The three fonts, from the record's face.
  MakeFont(pv.body, ps.face(), pv.body_height, 400);
  MakeFont(pv.bold, ps.face(), pv.body_height, 700);
  MakeFont(pv.title, ps.face(), pv.title_height, 700);

  if (mode == PrintMode::Preview) {
    ctx.Log("===== PREVIEW MODE =====");
    ctx.Log("Page Wide: " + N(physW) + " - Page High: " + N(physH));
    PreviewSize(where.clientHeight, physW, physH, pv.previewWidth, pv.previewHeight);
    // The ratio of the preview's longer side to the page's longer side; in the 386x500 example
    // with a 3300-pixel page it is 500/3300.
    pv.previewScale = double(std::max(pv.previewWidth, pv.previewHeight)) / std::max(physW, physH);
    pv.previewFolder = ctx.files.dataFolder;
    pv.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pv.previewWidth, pv.previewHeight);
  } else {
    ctx.Log("===== PRINTER OUTPUT =====");
    // The save-as-PDF printer sends its output to a file, named by where.pdfFile or by a save
    // dialog; a cancelled dialog or an empty name stops the job.
    if (strcasecmp(printer.c_str(), kSaveAsPdf) == 0) {
      pv.finalFile = where.pdfFile;
      if (pv.finalFile.empty()) {
        std::string folder = ctx.settings.export_path, name = "Pantrela.pdf";
        if (!ctx.dialogs().BrowseFiles("Save as PDF", folder, name) || name.empty()) {
          ctx.Log("Start Document: 0");
          return false;
        }
        if (!folder.empty() && folder.back() != '/') folder += '/';
        pv.finalFile = folder + name;
      }
      // Since finalFile is now set, EndDocument writes that file rather than submitting a job.
      pv.printer.clear();
    }
    // The page size in points comes from the paper size in thousandths of an inch.
    pv.surface = cairo_pdf_surface_create_for_stream(AppendToString, &pv.outFile, paperW * 72.0 / 1000,
                                                     paperH * 72.0 / 1000);
    cairo_pdf_surface_set_metadata(pv.surface, CAIRO_PDF_METADATA_CREATOR, "Pantrela");
  }
  // One status check covers both the image surface and the PDF surface.
  if (cairo_surface_status(pv.surface) != CAIRO_STATUS_SUCCESS) {
    ctx.Log("Start Document: 0");
    UnknownPrinterProblem(env, printer);
    return false;
  }
  pv.target = cairo_create(pv.surface);
  if (mode == PrintMode::Preview) {
    ClearPreviewPage(pv);
  } else {
    // Layout pixels at dpi become PDF points.
    cairo_scale(pv.target, 72.0 / dpi, 72.0 / dpi);
    ctx.Log("Start Document: 1");
  }
  // One pango layout, reused by every DrawLine call; pages starts at 1 and names the preview
  // files.
  pv.layout_ = pango_layout_new(TextContext());
  pv.pages = 1;
  ctx.Log("\r\nPrinter DC: " + N(mode == PrintMode::Print ? 1 : 0));
  ctx.Log("Preview BMP: " + N(mode == PrintMode::Preview ? 1 : 0));
  ctx.Log("Preview DC: " + N(mode == PrintMode::Preview ? 1 : 0));
  ctx.Log("\r\nResolution: " + N(pv.device_width) + " x " + N(pv.device_height));
  ctx.Log("DPI: " + N(pv.dpi_x) + " x " + N(pv.dpi_y));
  ctx.Log("Offset: " + N(pv.offset_x) + " x " + N(pv.offset_y));
  ctx.Log("Page Size: " + N(pv.physical_width) + " x " + N(pv.physical_height));
  ctx.Log("Page Left: " + N(pv.page_left) + " - Page Top: " + N(pv.page_top));
  ctx.Log("Line Width: " + N(pv.line_width) + "\r\n");
  return true;
}

// Fills each column top to bottom, then columns left to right, and starts a new page when the grid
// is full.
void NextCard(PrintEnv& env, PrintVars& pv) {
  AppContext& ctx = env.ctx;
  ctx.Log("\r\nNext Card Position: " + N(pv.card_left) + " x " + N(pv.card_top));
  ctx.Log("pv.card_wide: " + N(pv.card_wide) + " - pv.card_high: " + N(pv.card_high));
  ctx.Log("pv.horz_spacing: " + N(pv.horz_spacing) + " - pv.vert_spacing: " + N(pv.vert_spacing));
  ctx.Log("pv.horizontal: " + N(pv.horizontal) + " - pv.vertical: " + N(pv.vertical));
  ctx.Log("pv.vert_count: " + N(pv.vert_count) + " - pv.horz_count: " + N(pv.horz_count));
  ctx.Log("pv.page_flag: " + N(pv.page_flag));
  // Without a target (before StartPrinter or after EndDocument) only the log lines are written.
  if (!pv.target) return;
  // A page_flag of 0 or below means no page has begun, so the first card takes page_left and
  // page_top.
  if (pv.page_flag <= 0) {
    if (pv.mode == PrintMode::Preview) ClearPreviewPage(pv);
    pv.page_flag = 1;
    pv.horizontal = pv.vertical = 0;
    pv.card_left = pv.page_left;
    pv.card_top = pv.page_top;
  } else {
    ++pv.vertical;
    pv.card_top += pv.vert_spacing + pv.card_high;
    // With vert_count 3, vertical goes 1, 2, then 3 wraps to 0 at the top of the next column.
    if (pv.vertical >= pv.vert_count) {
      pv.vertical = 0;
      pv.card_top = pv.page_top;
      ++pv.horizontal;
      pv.card_left += pv.horz_spacing + pv.card_wide;
    }
    // When the last column overflows, the page is finished and the first slot of a new page is
    // taken; card_top was already reset by the column wrap.
    if (pv.horizontal >= pv.horz_count) {
      FinishPage(env, pv);
      if (pv.mode == PrintMode::Preview) ClearPreviewPage(pv);
      pv.page_flag = 1;
      ++pv.pages;
      pv.horizontal = 0;
      pv.card_left = pv.page_left;
    }
  }
  pv.card_right = pv.card_left + pv.card_wide;
  pv.card_bottom = pv.card_top + pv.card_high;
  ctx.Log("Card Position: " + N(pv.card_left) + " - " + N(pv.card_top));

  // With outlines on, layout 1 frames the whole page less its offsets instead of the card.
  if (pv.outlines) {
    int x1 = pv.card_left, y1 = pv.card_top, x2 = pv.card_right, y2 = pv.card_bottom;
    if (pv.layout == 1) {
      x1 = pv.offset_x + 1;
      y1 = pv.offset_y + 1;
      x2 = pv.physical_width - 2 * pv.offset_x - 1;
      y2 = pv.physical_height - 2 * pv.offset_y - 1;
    }
    ctx.Log("Card Outline Dimensions: " + N(x1) + "/" + N(y1) + "/" + N(x2) + "/" + N(y2));
    // The clip reaches 2 pixels past the frame, so its edges are not cut off.
    ClipTo(pv, x1 - 2, y1 - 2, x2 + 2, y2 + 2);
    const int w = pv.line_width;
    SetColour(pv.target, 0);
    // Four filled bands, each line_width thick, running inward from the frame's edges.
    cairo_rectangle(pv.target, x1, y1, x2 - x1, w);
    cairo_rectangle(pv.target, x1, y2 - w, x2 - x1, w);
    cairo_rectangle(pv.target, x1, y1, w, y2 - y1);
    cairo_rectangle(pv.target, x2 - w, y1, w, y2 - y1);
    cairo_fill(pv.target);
  }

  // The text region lies inside the margins, with its left and top kept at 0 or more.
  pv.text_left = std::max(0, pv.card_left + pv.margin_left);
  pv.text_uy = std::max(0, pv.card_top + pv.margin_top);
  pv.text_right = pv.card_right - pv.margin_right;
  pv.text_ly = pv.card_bottom - pv.margin_bottom;
  ctx.Log("Text Region: " + N(pv.text_left) + "/" + N(pv.text_uy) + "/" + N(pv.text_right) + "/" + N(pv.text_ly));
  // The clip reaches 2 pixels beyond the region's right and bottom.
  ClipTo(pv, pv.text_left, pv.text_uy, pv.text_right + 2, pv.text_ly + 2);

  pv.top = pv.text_uy;
  pv.print_x = pv.text_left;
  pv.printy = pv.text_uy;
  const int width = pv.text_right - pv.text_left;
  // Two columns share the width less a gutter: at 300 dpi and a width of 1500, (1500-56.25)/2 =
  // 721.875 gives 722, and the full width is 1500-12 = 1488.
  pv.column_width = RoundEven((width - 0.1875 * pv.dpi_x) / 2);
  pv.full_width = RoundEven(width - 0.04 * pv.dpi_x);
  ctx.Log("Exit next card - " + N(pv.top) + " - " + N(pv.column_width) + " - " + N(pv.full_width) + " - " +
          N(pv.print_x) + " - " + N(pv.printy));
}

// Finishes the pending page, closes the surface and delivers the result. Preview files are deleted
// unless every page was saved and the job was not abandoned; printed output goes to finalFile, or
// through a temporary PDF to the printer queue.
bool EndDocument(PrintEnv& env, PrintVars& pv) {
  AppContext& ctx = env.ctx;
  // A second call, or a call without StartPrinter, does nothing and returns false.
  if (!pv.target) return false;
  if (pv.page_flag > 0) FinishPage(env, pv);
  pv.page_flag = 0;
  cairo_destroy(pv.target);
  pv.target = nullptr;
  cairo_surface_finish(pv.surface);
  // Read after finishing, so errors that come while the PDF is closed also count.
  const bool drawn = cairo_surface_status(pv.surface) == CAIRO_STATUS_SUCCESS && !pv.failed;
  cairo_surface_destroy(pv.surface);
  pv.surface = nullptr;
  bool ok = drawn && !pv.abandoned;
  if (pv.mode == PrintMode::Preview && !ok) DeletePreviewPages(ctx);
  if (pv.mode == PrintMode::Print && ok) {
    if (!pv.finalFile.empty()) {
      ok = WriteFileAtomic(pv.finalFile, pv.outFile);
      if (!ok) ReportWriteFailure(ctx, pv.finalFile, errno);
    } else {
      // The whole job goes to the queue at once, or nothing does.
      const std::string temp = TempPdfName(ctx);
      // The temporary PDF is written with mode 0600.
      ok = WriteFileAtomic(temp, pv.outFile, 0600);
      if (!ok) {
        ReportWriteFailure(ctx, temp, errno);
      } else if (!PrinterListed(env.printers.Names(), pv.printer)) {
        ok = false;
        UnknownPrinterProblem(env, pv.printer);
      } else {
        std::string error;
        const int job = env.printers.Submit(pv.printer, temp, "Pantrela", JobOptions(pv.driverBlock), error);
        ctx.Log("Print Job: " + N(job) + (job > 0 ? std::string() : " - " + error));
        if (job <= 0) {
          ok = false;
          UnknownPrinterProblem(env, pv.printer);
        }
      }
      // The temporary file is removed whether or not the submit worked.
      DeleteFile(temp);
    }
  }
  // The PDF bytes are released.
  pv.outFile.clear();
  ctx.Log("End Document: " + N(ok ? 1 : 0));
  return ok;
}

// Builds the queue options from the driver block. Media is the stored name if there is one, else
// A4, else a custom size from the stored width and length in tenths of a millimetre (1000 and 1500
// read as 100 and 150 mm), else US letter.
std::vector<platform::JobOption> JobOptions(const std::string& driverBlock) {
  const ByteImage b(driverBlock);
  std::vector<platform::JobOption> options;
  std::string media = b.GetZ(kDrvMedia).substr(0, kDrvMediaMax);
  const uint16_t code = b.Get16(kDrvPaperSize);
  if (media.empty()) {
    if (code == kPaperA4) media = "iso_a4_210x297mm";
    else if (code == kPaperUser && b.Get16(kDrvPaperLength) > 0 && b.Get16(kDrvPaperWidth) > 0)
      media = "custom_" + Format(b.Get16(kDrvPaperWidth) / 10.0, "0.#") + "x" +
              Format(b.Get16(kDrvPaperLength) / 10.0, "0.#") + "mm";
    else media = "na_letter_8.5x11in";
  }
  options.push_back({"media", media});
  // The PDF pages already carry the orientation; the queue must not turn them.
  options.push_back({"fit-to-page", "false"});
  return options;
}

// Sums the cached per-byte widths with no kerning or shaping, so it is cheap and the same on every
// device.
double TextWidth(const PrintFont& font, std::string_view text) {
  double w = 0;
  for (unsigned char c : text) w += font.widths[c];
  return w;
}

void DrawLine(PrintVars& pv, const PrintFont& font, double x, double y, std::string_view text, uint32_t colour) {
  if (!pv.target || text.empty()) return;
  // Text is kept as code page 1252 and converted to UTF-8 only for drawing; (x, y) is the layout's
  // top-left corner.
  const std::string utf8 = Cp1252ToUtf8(text);
  pango_layout_set_font_description(pv.layout_, font.desc);
  pango_layout_set_text(pv.layout_, utf8.data(), int(utf8.size()));
  SetColour(pv.target, colour);
  cairo_move_to(pv.target, x, y);
  pango_cairo_show_layout(pv.target, pv.layout_);
}

namespace {

// The cutting rule of the engine: lines end at CR and "|" (dropped); a line
// that grows wider than `limit` is cut after its last space, or before the
// byte that made it too wide; lines hold at most `maxBytes` bytes.
template <class Width>
std::vector<std::string> CutLines(std::string_view text, double limit, size_t maxBytes, Width width) {
  std::vector<std::string> lines;
  size_t start = 0, lastSpace = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '|' || c == '\n') {
      // An LF right after the CR that just ended a line is skipped, so CR LF makes one break while
      // a lone LF still makes one.
      if (c == '\n' && i > 0 && text[i - 1] == '\r' && start == i) {
        start = i + 1;  // the LF of a CR LF pair
        continue;
      }
      lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
      lastSpace = std::string_view::npos;
      continue;
    }
    if (c == ' ') lastSpace = i;
    // Each line is measured with the current byte included. For "ab cd" with room for four bytes,
    // "ab cd" is too wide at "d", so "ab" is emitted and "cd" carries on as the next line.
    const std::string_view line = text.substr(start, i + 1 - start);
    if (line.size() <= maxBytes && width(line) <= limit) continue;
    // Requiring lastSpace > start means a leading space never produces an empty line.
    if (lastSpace != std::string_view::npos && lastSpace > start) {
      lines.emplace_back(text.substr(start, lastSpace - start));
      start = lastSpace + 1;
    } else if (i > start) {
      lines.emplace_back(text.substr(start, i - start));
      start = i;
    } else {
      lines.emplace_back(text.substr(start, 1));
      start = i + 1;
    }
    lastSpace = std::string_view::npos;
  }
  // A text that ends in a break adds no empty last line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace

// Modes: 0 left-aligned, 1 right-aligned, 2 centred, 3 measure only (nothing is drawn and printy
// is left alone).
Wrapped DrawWrapped(PrintVars& pv, std::string_view text, int left, int right, int mode, const PrintFont& font) {
  Wrapped r;
  std::vector<std::string> lines =
      CutLines(text, right - left, std::string::npos, [&](std::string_view l) { return TextWidth(font, l); });
  // Empty text still takes one line of height.
  if (lines.empty()) lines.emplace_back();
  int y = pv.printy;
  for (const std::string& line : lines) {
    const double w = TextWidth(font, line);
    r.widest = std::max(r.widest, RoundEven(w));
    r.height += font.height;
    if (mode != 3) {
      const double x = mode == 1 ? right - w : mode == 2 ? left + (right - left - w) / 2 : left;
      DrawLine(pv, font, x, y, line);
    }
    y += font.height;
  }
  if (mode != 3) pv.printy = y;
  return r;
}

std::vector<std::string> WrapToLines(const PrintVars& pv, int width, std::string_view text) {
  // Lines hold at most 199 bytes; a line is measured in bold while it ends with ':', as a heading
  // would be.
  return CutLines(text, width, 199, [&](std::string_view l) {
    return TextWidth(!l.empty() && l.back() == ':' ? pv.bold : pv.body, l);
  });
}

// A heading ends in ':' once spaces and CRs are trimmed, and is under 60 bytes; " Sauce: " is one,
// an empty line is not.
bool IsPrintHeading(std::string_view line) {
  size_t b = 0, e = line.size();
  while (b < e && (line[b] == ' ' || line[b] == '\r')) ++b;
  while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\r')) --e;
  return e > b && e - b < 60 && line[e - 1] == ':';
}

void DrawRule(PrintVars& pv, int x1, int x2, int y, int height, uint32_t colour) {
  if (!pv.target) return;
  SetColour(pv.target, colour);
  // The height is kept at least 1 pixel.
  cairo_rectangle(pv.target, x1, y, x2 - x1, std::max(1, height));
  cairo_fill(pv.target);
}

namespace {

struct PhotoBox {
  platform::SurfacePtr surface;
  int w = 0, h = 0;    // pixels of the photo
  int ws = 0, hs = 0;  // size on the card
  // Rows of body text the photo takes; 0 means no photo.
  int lines = 0;
};

PhotoBox PreparePhoto(PrintEnv& env, const CurrentRecord& rec, PrintVars& pv, int titleHeight, int width) {
  PhotoBox box;
  if (!pv.photos || rec.photo.empty()) return box;
  PhotoBitmap bitmap = DecodePhoto(env.ctx, rec.photo);
  if (bitmap.empty()) return box;
  box.w = bitmap.width;
  box.h = bitmap.height;
  env.ctx.Log("Source Size: " + N(box.w) + " - " + N(box.h));
  // The photo may be as tall as the text region less the title.
  const int maxHigh = pv.text_ly - pv.text_uy - titleHeight;
  ScalePhoto(box.w, box.h, width, maxHigh, box.ws, box.hs);
  env.ctx.Log("Pic Size: " + N(box.ws) + " - " + N(box.hs) + " - Max_High: " + N(maxHigh));
  if (box.ws <= 0 || box.hs <= 0) return box;
  // With hs 300 and a 42-pixel body line, 300/42+1 = 8.14 gives 8 rows.
  box.lines = RoundEven(double(box.hs) / pv.body_height + 1);
  box.surface = platform::ImageToSurface(bitmap.image);
  // JPEG photos go into the PDF as they are, not as raw pixels.
  if (box.surface && bitmap.type == "JPG" && pv.mode == PrintMode::Print) {
    // The mime data needs its own copy of the bytes, kept as long as the surface; cairo calls the
    // lambda to free it.
    auto* copy = new std::string(rec.photo);
    cairo_surface_set_mime_data(
        box.surface.get(), CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(copy->data()),
        copy->size(), [](void* p) { delete static_cast<std::string*>(p); }, copy);
  }
  return box;
}

void DrawPhoto(PrintVars& pv, const PhotoBox& box, int x, int y) {
  if (!pv.target || !box.surface) return;
  cairo_save(pv.target);
  cairo_translate(pv.target, x, y);
  // Maps the photo's pixel size onto its size on the card, filtered with CAIRO_FILTER_GOOD.
  cairo_scale(pv.target, double(box.ws) / box.w, double(box.hs) / box.h);
  cairo_set_source_surface(pv.target, box.surface.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(pv.target), CAIRO_FILTER_GOOD);
  cairo_rectangle(pv.target, 0, 0, box.w, box.h);
  cairo_fill(pv.target);
  cairo_restore(pv.target);
}

// Before every ingredient and direction line: when the line would start at
// or below `bottom`, the recipe moves on - to the right column, or to the
// next card with the rest balanced over its two columns.
void LineCheck(PrintEnv& env, PrintVars& pv, bool info) {
  // Does nothing while the line still starts above bottom.
  if (pv.printy < pv.bottom) return;
  const int limit = pv.text_ly - pv.body_height;
  // Info records go straight to the next card, using its whole region.
  if (info) {
    NextCard(env, pv);
    pv.print_x = pv.text_left;
    pv.printy = pv.top;
    pv.bottom = limit;
  } else if (pv.print_x == pv.text_left) {
    pv.print_x = pv.text_right - pv.column_width;
    pv.printy = pv.columns_used == 0 ? pv.column_top : pv.top;
    ++pv.columns_used;
  } else {
    NextCard(env, pv);
    pv.print_x = pv.text_left;
    pv.printy = pv.top;
    // The rest is balanced: 5 lines or fewer stay together in the left column, more are halved
    // rounding up, so 11 lines left give 6 rows.
    const int rows = pv.lines_left <= 5 ? pv.lines_left : (pv.lines_left + 1) / 2;
    pv.bottom = std::min(limit, pv.printy + pv.body_height * rows);
    ++pv.columns_used;
  }
}

void DrawTextLine(PrintVars& pv, const std::string& line) {
  DrawLine(pv, IsPrintHeading(line) ? pv.bold : pv.body, pv.print_x, pv.printy, line);
}

// The title is drawn on the left; the serves text is right-aligned on the title's last line by
// stepping printy back one body row; the rule below sets column_top.
void TitleAndBar(PrintVars& pv, const CurrentRecord& rec, const std::string& serves, int servesWidth) {
  DrawWrapped(pv, rec.title, pv.text_left, pv.text_right - servesWidth, 0, pv.title);
  if (rec.servings() > 0) {
    pv.printy -= pv.body_height;
    DrawWrapped(pv, serves, pv.text_right - servesWidth, pv.text_right, 1, pv.body);
  }
  DrawRule(pv, pv.text_left, pv.text_right, pv.printy, pv.line_width, 0);
  pv.printy += pv.body_height;
  pv.column_top = pv.printy;
}

// Info records use a single full-width column, with an optional centred photo under the title.
void PrintInfoOnCards(PrintEnv& env, const CurrentRecord& rec, PrintVars& pv) {
  const Wrapped title = DrawWrapped(pv, rec.title, pv.text_left, pv.text_right, 3, pv.title);
  const PhotoBox photo = PreparePhoto(env, rec, pv, title.height, pv.full_width);
  const std::vector<std::string> lines = WrapToLines(pv, pv.full_width, rec.directions);
  pv.lines_left = int(lines.size()) + 1;
  pv.columns_used = 0;
  const int total = title.height + pv.body_height * (photo.lines + int(lines.size())) + 2 * pv.body_height;
  env.ctx.Log("Print Recipe - Total High: " + N(total));
  // A new card is taken only when this one already holds something and the record would not fit,
  // so a record taller than an empty card still starts there.
  if (pv.printy > pv.text_uy && pv.top + total >= pv.text_ly) NextCard(env, pv);
  pv.print_x = pv.text_left;
  pv.printy = pv.top;
  pv.bottom = pv.text_ly - pv.body_height;
  env.ctx.Log("pv.bottom: " + N(pv.bottom));
  TitleAndBar(pv, rec, std::string(), 0);
  if (photo.lines > 0) {
    DrawPhoto(pv, photo, pv.text_left + (pv.text_right - pv.text_left) / 2 - photo.ws / 2, pv.printy);
    pv.printy += pv.body_height * photo.lines;
  }
  for (const std::string& line : lines) {
    LineCheck(env, pv, true);
    // A blank line at the very top of the text region is skipped.
    if (!(line.empty() && pv.printy == pv.text_uy)) {
      DrawTextLine(pv, line);
      pv.printy += pv.body_height;
    }
    --pv.lines_left;
  }
  // The next record starts three body rows below bottom.
  pv.top = pv.bottom + 3 * pv.body_height;
}

}  // namespace

void PrintRecipeOnCards(PrintEnv& env, const CurrentRecord& rec, PrintVars& pv) {
  if (!pv.target) return;
  if (rec.kind() == kKindInfo) {
    PrintInfoOnCards(env, rec, pv);
    return;
  }
  AppContext& ctx = env.ctx;
  const int bodyH = pv.body_height;
  const std::string serves = "Serves " + N(rec.servings());
  // The serves text's width plus a gap of dpi_x/8 is kept free to the right of the title.
  const int servesWidth = RoundEven(TextWidth(pv.body, serves)) + RoundEven(pv.dpi_x / 8.0);
  const Wrapped title = DrawWrapped(pv, rec.title, pv.text_left, pv.text_right - servesWidth, 3, pv.title);
  const PhotoBox photo = PreparePhoto(env, rec, pv, title.height, pv.column_width);

  // The width of a wide sample quantity fixes the amount column: amounts are right-aligned against
  // it, and the rest of the line starts at it.
  const int qtyWidth = RoundEven(TextWidth(pv.body, "22-1/2 "));
  const std::vector<std::string> ingredients = WrapToLines(pv, pv.column_width - qtyWidth, rec.ingredients);
  const std::vector<std::string> directions = WrapToLines(pv, pv.column_width, rec.directions);
  const int ing = int(ingredients.size()), dir = int(directions.size());
  // The extra 1 is the blank row between ingredients and directions.
  pv.lines_left = ing + dir + 1;
  pv.columns_used = 0;

  const int needed = RecipeLinesNeeded(pv.separate, photo.lines, ing, dir);
  const int total = title.height + bodyH * needed + 2 * bodyH;
  ctx.Log("Print Recipe - Total High: " + N(total));
  ctx.Log("pv.printy: " + N(pv.printy) + ", pv.text_uy: " + N(pv.text_uy) + ", pv.top: " + N(pv.top) +
          ", pv.text_ly: " + N(pv.text_ly));

  // Same rule as for info records: move on only if the card already holds something and the recipe
  // would not fit.
  if (pv.printy > pv.text_uy && pv.top + total >= pv.text_ly) NextCard(env, pv);
  pv.print_x = pv.text_left;
  pv.printy = pv.top;
  // Bottom is the smaller of the card's last row and the estimated end of the recipe.
  pv.bottom = std::min(pv.text_ly - bodyH, pv.printy + total);
  ctx.Log("pv.bottom: " + N(pv.bottom));

  TitleAndBar(pv, rec, serves, servesWidth);

  if (photo.lines > 0) {
    // Separate layout centres the photo across the card; otherwise it sits in the left column.
    const int x = pv.separate ? pv.text_left + (pv.text_right - pv.text_left) / 2 - photo.ws / 2 : pv.print_x;
    DrawPhoto(pv, photo, x, pv.printy);
    pv.printy += bodyH * photo.lines;
    if (pv.separate) pv.column_top = pv.printy;
    // If the remaining lines fit below column_top, the text moves to the right column beside the
    // photo.
    if (bodyH * pv.lines_left < pv.bottom - pv.column_top) {
      pv.print_x = pv.text_right - pv.column_width;
      pv.printy = pv.column_top;
      pv.bottom = std::max(pv.bottom, std::min(pv.text_ly - bodyH, pv.printy + bodyH * dir));
      ++pv.columns_used;
    }
  }

  for (const std::string& line : ingredients) {
    LineCheck(env, pv, false);
    // A blank line at the very top of the text region is skipped but still counted off.
    if (line.empty() && pv.printy == pv.text_uy) {
      --pv.lines_left;
      continue;
    }
    if (IsPrintHeading(line)) {
      DrawLine(pv, pv.bold, pv.print_x, pv.printy, line);
    } else {
      const ParsedIngredient p = ParseIngredientLine(line, 1.0, ctx.settings);
      // Quantities are in hundredths, and under 5 no amount is printed; 150 prints as
      // FormatQuantity(1.5).
      const std::string amount = p.quantity >= 5 ? FormatQuantity(p.quantity / 100.0) + " " : std::string();
      const double at = pv.print_x + qtyWidth;
      if (!amount.empty()) DrawLine(pv, pv.body, at - TextWidth(pv.body, amount), pv.printy, amount);
      std::string rest = p.unit.empty() ? p.item : p.unit + " " + p.item;
      DrawLine(pv, pv.body, at, pv.printy, textops::TrimSpaces(rest));
    }
    pv.printy += bodyH;
    --pv.lines_left;
  }
  // The blank row between the two lists.
  pv.printy += bodyH;
  --pv.lines_left;
  // In separate layout, directions start in the right column at column_top if the text has not
  // moved there yet.
  if (pv.separate && pv.columns_used == 0) {
    pv.print_x = pv.text_right - pv.column_width;
    pv.printy = pv.column_top;
    pv.bottom = std::max(pv.bottom, std::min(pv.text_ly - bodyH, pv.printy + bodyH * dir));
    ++pv.columns_used;
  }
  for (const std::string& line : directions) {
    LineCheck(env, pv, false);
    if (!(line.empty() && pv.printy == pv.text_uy)) {
      DrawTextLine(pv, line);
      pv.printy += bodyH;
    }
    --pv.lines_left;
  }
  pv.top = pv.bottom + 3 * bodyH;
}

// The longer side is fitted to width, then the height is limited to maxHigh: 800x600 into width
// 700 and maxHigh 400 scales by 0.875 to a height of 525, too tall, so 400/600 gives 533x400. A
// maxHigh of 0 or below gives no size.
void ScalePhoto(int w, int h, int width, int maxHigh, int& ws, int& hs) {
  ws = hs = 0;
  if (w <= 0 || h <= 0) return;
  double scale = h < w ? double(width) / w : double(width) / h;
  if (h * scale > maxHigh) scale = double(maxHigh) / h;
  ws = RoundEven(w * scale);
  hs = RoundEven(h * scale);
}

// Separate layout needs the photo plus the longer list. Otherwise everything plus two rows is
// rounded up to even and split over two columns, never below the photo: photo 4, ingredients 7,
// directions 10 give 23, then 24, then 12.
int RecipeLinesNeeded(bool separate, int photoLines, int ingredientLines, int directionLines) {
  if (separate) return photoLines + std::max(ingredientLines, directionLines);
  int n = directionLines + ingredientLines + photoLines + 2;
  if (n % 2) ++n;
  return std::max(photoLines, (n + 1) / 2);
}

}  // namespace pantrela
