/*
 * Puts the CUPS queues behind PrinterSystem with "Save as PDF" added, hands every caller one
 * shared instance, and builds the fresh driver block stored after a layout's settings record;
 * printer names are matched regardless of case.
 */
#include "printing/printers.h"

#include <strings.h>

#include "foundation/bytes.h"

namespace pantrela {

namespace {

class CupsAndPdf : public PrinterSystem {
 public:
  std::vector<std::string> Names() override {
    std::vector<std::string> names = platform::CupsPrinterNames();
    // At the front, so the list is never empty even when there are no CUPS queues.
    names.insert(names.begin(), kSaveAsPdf);
    return names;
  }
  std::string DefaultName() override {
    std::string name = platform::CupsDefaultPrinter();
    return name.empty() ? kSaveAsPdf : name;
  }
  std::vector<platform::MediaSize> MediaSizes(const std::string& printer) override {
    // The PDF entry has no queue to ask, whatever the letter case of its name.
    if (strcasecmp(printer.c_str(), kSaveAsPdf) == 0) return {};
    return platform::CupsMediaSizes(printer);
  }
  int Submit(const std::string& printer, const std::string& pdfFile, const std::string& title,
             const std::vector<platform::JobOption>& options, std::string& error) override {
    return platform::CupsPrintFile(printer, pdfFile, title, options, error);
  }
};

}  // namespace

PrinterSystem& SystemPrinters() {
  static CupsAndPdf printers;
  return printers;
}

bool PrinterListed(const std::vector<std::string>& names, const std::string& name) {
  if (name.empty()) return false;
  for (const std::string& n : names)
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
  return false;
}

std::string NewDriverBlock(const std::string& printer) {
  ByteImage b(kDriverBlockSize);
  b.PutBytes(kDrvName, printer.substr(0, 31));
  b.Set16(kDrvVersion, kDriverVersion);
  b.Set16(kDrvPublicSize, uint16_t(kDrvMedia));
  b.Set16(kDrvExtraSize, uint16_t(kDriverBlockSize - kDrvMedia));
  // Mask 3 is 1 orientation plus 2 paper size, the only two fields set here.
  b.Set32(kDrvFields, 3);
  b.Set16(kDrvOrientation, 1);
  b.Set16(kDrvPaperSize, kPaperLetter);
  return std::string(b.view());
}

}  // namespace pantrela
