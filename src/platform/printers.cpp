/*
 * Wraps CUPS to list destinations, read a queue's media sizes and submit a print job. Each call
 * builds a fresh Dests, which fetches the destination list and frees it when the call ends.
 * DestName gives the "name" or "name/instance" form, which the other functions split again at the
 * first '/'.
 */
#include "platform/printers.h"

#include <cups/cups.h>

namespace pantrela::platform {

namespace {

// Owns the array from cupsGetDests2 and frees it once, since copying is deleted. Without a server,
// count is 0 and every loop below is empty.
struct Dests {
  cups_dest_t* dests = nullptr;
  int count = 0;
  Dests() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
  ~Dests() { cupsFreeDests(count, dests); }
  Dests(const Dests&) = delete;
  Dests& operator=(const Dests&) = delete;
};

std::string DestName(const cups_dest_t& d) {
  std::string name = d.name ? d.name : "";
  // An empty instance is left out, so the name has no trailing slash.
  if (d.instance && *d.instance) name += std::string("/") + d.instance;
  return name;
}

}  // namespace

std::vector<std::string> CupsPrinterNames() {
  Dests d;
  std::vector<std::string> names;
  for (int i = 0; i < d.count; ++i) names.push_back(DestName(d.dests[i]));
  return names;
}

std::string CupsDefaultPrinter() {
  Dests d;
  for (int i = 0; i < d.count; ++i)
    if (d.dests[i].is_default) return DestName(d.dests[i]);
  return {};
}

std::vector<MediaSize> CupsMediaSizes(const std::string& printer) {
  std::vector<MediaSize> sizes;
  Dests d;
  std::string name = printer, instance;
  if (size_t slash = printer.find('/'); slash != std::string::npos) {
    name = printer.substr(0, slash);
    instance = printer.substr(slash + 1);
  }
  // dest points into d.dests, so it is valid only while d lives.
  cups_dest_t* dest = cupsGetDest(name.c_str(), instance.empty() ? nullptr : instance.c_str(), d.count, d.dests);
  if (!dest) return sizes;
  cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  if (!info) return sizes;
  // With n 0 the result is empty. info is freed only after the loop, because each lookup needs it.
  const int n = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < n; ++i) {
    cups_size_t size;
    if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
    MediaSize m;
    m.keyword = size.media;
    const char* readable = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    // Falls back to the keyword when CUPS has no readable name.
    m.name = readable ? readable : size.media;
    m.width = size.width;
    m.length = size.length;
    // Entries without both a width and a length are left out.
    if (m.width > 0 && m.length > 0) sizes.push_back(m);
  }
  cupsFreeDestInfo(info);
  return sizes;
}

int CupsPrintFile(const std::string& printer, const std::string& file, const std::string& title,
                  const std::vector<JobOption>& options, std::string& error) {
  std::string name = printer;
  // Only the queue name before the slash is passed on; the instance part is not used here.
  if (size_t slash = printer.find('/'); slash != std::string::npos) name = printer.substr(0, slash);
  cups_option_t* opts = nullptr;
  int count = 0;
  // cupsAddOption returns the new count and may reallocate opts, so both are carried from one call
  // to the next.
  for (const JobOption& o : options) count = cupsAddOption(o.name.c_str(), o.value.c_str(), count, &opts);
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.c_str(), file.c_str(), title.c_str(), count, opts);
  cupsFreeOptions(count, opts);
  // A job id of 0 or less means failure. A fixed message stands in when CUPS gives no text.
  if (job <= 0) {
    const char* why = cupsLastErrorString();
    error = why && *why ? why : "the print queue refused the job";
    return 0;
  }
  return job;
}

}  // namespace pantrela::platform
