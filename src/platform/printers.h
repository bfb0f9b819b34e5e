// The printers of the system: CUPS destinations, their default, the media
// sizes a queue reports, and handing a finished PDF to a queue.
#pragma once

#include <string>
#include <vector>

namespace pantrela::platform {

// Names of the CUPS destinations (instances as "name/instance"), in the
// order CUPS gives them; empty when there is no CUPS server to ask.
std::vector<std::string> CupsPrinterNames();
// The default destination ("" when none is set).
std::string CupsDefaultPrinter();

// A paper size a queue offers: its PWG media keyword, a readable name and
// the size in hundredths of a millimetre.
struct MediaSize {
  std::string keyword;
  std::string name;
  int width = 0;
  int length = 0;
};
std::vector<MediaSize> CupsMediaSizes(const std::string& printer);

// Sends a PDF file to a queue as one job with the given IPP options
// ("media", "orientation-requested", ...). Returns the job id, or 0 with
// the reason in `error`; a refused job leaves nothing queued.
struct JobOption {
  std::string name, value;
};
int CupsPrintFile(const std::string& printer, const std::string& file, const std::string& title,
                  const std::vector<JobOption>& options, std::string& error);

}  // namespace pantrela::platform
