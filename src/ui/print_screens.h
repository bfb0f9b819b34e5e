// Printing in the window: the layout chooser every print command opens,
// the printer-settings screen of one layout, the preview viewer, and the
// flow that ties them to a print job.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "printing/print_jobs.h"
#include "widgets/gui.h"

namespace pantrela::ui {

class Screens;

enum class PrintCommand { Print, Preview, Setup, Cancel };
struct LayoutChoice {
  PrintCommand command = PrintCommand::Cancel;
  int layout = 0;
};

// The layouts a recipe can print in, in the chooser's order.
inline constexpr const char* kRecipeLayouts = "1,4,5,6,7,8,9,10,2,3,11";

inline constexpr const char* kSetupLayoutFirst = "You must setup this layout|before you can print.";
inline constexpr const char* kNoPrinters = "No printers found?";
inline constexpr const char* kSelectPrinterFirst = "You must select a printer first";
inline constexpr const char* kNoPreviewPages = "Failed to generate preview pages";
inline constexpr const char* kNoPreviewForPage = "No Preview For This Page";

// Control ids of the chooser, the settings screen and the viewer.
enum PrintIds : int {
  kIdLayoutRow = 10,  // 10 .. 10 + layouts - 1
  kIdChoosePrint = 40, kIdChoosePreview, kIdChooseSetup, kIdChooseCancel,
  kIdSetPrinter = 50, kIdSetFont, kIdSetSize, kIdSetMarginLeft, kIdSetMarginRight, kIdSetMarginTop,
  kIdSetMarginBottom, kIdSetOnePerCard, kIdSetOutlines, kIdSetPhotos, kIdSetSeparate, kIdSetPaperEqual,
  kIdSetDefaults, kIdSetOk, kIdSetCancel, kIdSetThumbnail,
  kIdPreviewPrevious = 80, kIdPreviewNext, kIdPreviewPrint, kIdPreviewCancel, kIdPreviewPage, kIdPreviewTitle,
};
inline constexpr int kKindLayoutRow = 530;
inline constexpr int kKindLayoutPicture = 531;

// The printers the window offers (the system's; tests set their own).
PrinterSystem& WindowPrinters();
void SetWindowPrinters(PrinterSystem* printers);

// Lets the user pick one of `layouts` ("12,13"), preselecting `remembered`;
// Print and Preview need a set-up layout and then remember the choice and
// save the settings file. Setup runs the settings screen and answers Setup.
LayoutChoice ChoosePrintLayout(Screens& s, const std::string& title, const std::string& layouts, int32_t& remembered);

// The settings of one layout on a full-window screen: 1 when saved, 2 when
// cancelled (the record is read back from its key).
int PrintSettingsScreen(Screens& s, PrintSettings& ps);

// The preview pages one at a time; sets `command` to Print when the user
// asks to print. The pages are deleted when it closes.
void ShowPreview(Screens& s, PrintCommand& command);

// A screen's "Print": the chooser (again after Setup), then the job to the
// printer, or to preview pages, the viewer and - on its Print - the printer.
using PrintJobRun = std::function<bool(PrintJob& job)>;
void RunPrintCommand(Screens& s, const std::string& title, const std::string& layouts, int32_t& remembered,
                     const PrintJobRun& run);

// Draws the paper of a record with its cards and their margins to scale in
// the rectangle; answers the scale (pixels per thousandth) and the paper's
// top-left corner.
struct PaperPicture {
  double scale = 0;
  int x = 0, y = 0;
};
PaperPicture DrawPaper(platform::Canvas& canvas, int x1, int y1, int x2, int y2, const PrintSettings& ps);

}  // namespace pantrela::ui
