// The printers a layout can use and the driver block stored with it.
//
// The printers are the CUPS destinations plus the built-in "Save as PDF",
// which writes the job to a PDF file and is always there. Every printer
// gets the same small driver block; its first 52 bytes follow the classic
// device-mode header, so the fields the settings code reads sit where
// stored records expect them:
//
//   Offset  Size  Meaning
//   ------  ----  ----------------------------------------------------------
//      0     32   printer name, zero-terminated (cut to 31 bytes)
//     32      2   block version (kDriverVersion)
//     34      2   reserved, 0
//     36      2   size of the public part (52)
//     38      2   size of the part after it (kDriverBlockSize - 52)
//     40      4   fields in use: 1 orientation, 2 paper size, 4 paper
//                 length, 8 paper width
//     44      2   orientation: 1 portrait, 2 landscape
//     46      2   paper size code: 1 letter, 9 A4, 256 user-defined
//     48      2   paper length, tenths of a millimetre (user-defined)
//     50      2   paper width, tenths of a millimetre (user-defined)
//     52     64   CUPS media keyword chosen on the properties form, ""
//                 for the size the code gives
//    116      4   reserved, 0
#pragma once

#include <string>
#include <vector>

#include "platform/printers.h"

namespace pantrela {

inline constexpr const char* kSaveAsPdf = "Save as PDF";

inline constexpr size_t kDrvName = 0;
inline constexpr size_t kDrvVersion = 32;
inline constexpr size_t kDrvPublicSize = 36;
inline constexpr size_t kDrvExtraSize = 38;
inline constexpr size_t kDrvFields = 40;
inline constexpr size_t kDrvOrientation = 44;
inline constexpr size_t kDrvPaperSize = 46;
inline constexpr size_t kDrvPaperLength = 48;
inline constexpr size_t kDrvPaperWidth = 50;
inline constexpr size_t kDrvMedia = 52;
inline constexpr size_t kDrvMediaMax = 63;
inline constexpr size_t kDrvReserved = 116;
inline constexpr size_t kDriverBlockSize = 120;
inline constexpr uint16_t kDriverVersion = 1;
static_assert(kDrvOrientation == kDrvFields + 4 && kDrvPaperSize == kDrvOrientation + 2 &&
              kDrvPaperLength == kDrvPaperSize + 2 && kDrvPaperWidth == kDrvPaperLength + 2 &&
              kDrvMedia == kDrvPaperWidth + 2 && kDrvReserved == kDrvMedia + kDrvMediaMax + 1 &&
              kDriverBlockSize == kDrvReserved + 4);

inline constexpr uint16_t kPaperLetter = 1;
inline constexpr uint16_t kPaperA4 = 9;
inline constexpr uint16_t kPaperUser = 256;

// The printers of the machine. The program uses SystemPrinters(); tests put
// a list of their own in its place.
class PrinterSystem {
 public:
  virtual ~PrinterSystem() = default;
  // Every printer that can be chosen, "Save as PDF" included.
  virtual std::vector<std::string> Names() = 0;
  // The default printer: the CUPS default, else "Save as PDF".
  virtual std::string DefaultName() = 0;
  // Paper sizes a CUPS queue offers (none for "Save as PDF").
  virtual std::vector<platform::MediaSize> MediaSizes(const std::string& printer) = 0;
  // Sends a finished PDF file to a CUPS queue: the job id, or 0 and why.
  virtual int Submit(const std::string& printer, const std::string& pdfFile, const std::string& title,
                     const std::vector<platform::JobOption>& options, std::string& error) = 0;
};
PrinterSystem& SystemPrinters();

// True when `name` is one of `names`, compared case-insensitively.
bool PrinterListed(const std::vector<std::string>& names, const std::string& name);

// A fresh driver block for a printer: portrait letter, fields mask 3.
std::string NewDriverBlock(const std::string& printer);

}  // namespace pantrela
