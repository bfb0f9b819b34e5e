// fuzz-deps: pantrela_printing
// A stored print record of any bytes: loading it never crashes, and what
// comes out is a sound record of its layout that loads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "printing/print_settings.h"

using namespace pantrela;

namespace {

class Printers : public PrinterSystem {
 public:
  std::vector<std::string> Names() override { return {kSaveAsPdf, "Office"}; }
  std::string DefaultName() override { return "Office"; }
  std::vector<platform::MediaSize> MediaSizes(const std::string&) override { return {}; }
  int Submit(const std::string&, const std::string&, const std::string&, const std::vector<platform::JobOption>&,
             std::string&) override {
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static AppContext ctx;  // no log file: the folders stay empty
  static Printers printers;
  PrintEnv env{ctx, printers};
  const int layout = 1 + data[0] % kLayoutCount;
  ctx.settings.print[size_t(layout - 1)] = std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  PrintSettings ps;
  LoadPrintSettings(env, layout, ps);
  if (ps.layout() != layout || ps.Get(kPsCardWidth) <= 0 || ps.Get(kPsCardHeight) <= 0) std::abort();
  SavePrintSettings(ctx, ps);
  const std::string saved = ctx.settings.print[size_t(layout - 1)];
  if (!StoredRecordFault(saved, layout).empty()) std::abort();
  PrintSettings again;
  LoadPrintSettings(env, layout, again);
  SavePrintSettings(ctx, again);
  if (ctx.settings.print[size_t(layout - 1)] != saved) std::abort();
  return 0;
}
