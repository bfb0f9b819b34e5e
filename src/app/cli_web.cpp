// pantrela-cli web-import: imports recipe web pages by address, or pages
// saved to disk, the way the web-import command does, without questions.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cli.h"
#include "backup/vendor_http.h"
#include "database/collection.h"
#include "foundation/file.h"
#include "import/collection_target.h"
#include "web/web_import.h"

namespace pantrela::cli {
namespace {

bool IsAddress(const std::string& text) {
  return text.find("://") != std::string::npos || text.rfind("www.", 0) == 0 || text.rfind("WWW.", 0) == 0;
}

// Options are refused. Each input gets one stdout line: 'stored' with the title, or 'failed' with
// the input and the reason. The result is kOk when at least one input was stored.
int WebImportCli(Session& s, const std::vector<std::string>& args) {
  if (args.empty()) return kUsage;
  for (const std::string& a : args)
    if (a.rfind("--", 0) == 0) return kUsage;
  const VendorHost vendor = VendorHostFromEnvironment();
  WebImportUi ui;
  ui.ask = false;
  int stored = 0;
  for (const std::string& input : args) {
    // A quit request skips the remaining inputs; lines already printed stay.
    if (s.ctx.Quitting()) break;
    WebImportResult r;
    CollectionImportTarget target(s.db());
    if (IsAddress(input)) {
      std::string address = input;
      if (address.rfind("www.", 0) == 0 || address.rfind("WWW.", 0) == 0) address = "http://" + address;
      s.ctx.Log("URL List: " + address);
      r = WebImport(s.ctx, target, address, ui);
      ReportSiteUse(s.ctx, vendor, address, r.result);
    } else if (const std::string why = UnreadableReason(input); !why.empty()) {
      r.reason = why;
    } else {
      char buf[PATH_MAX];
      // realpath gives the full path; when it fails, the input is used as given.
      const std::string full = ::realpath(input.c_str(), buf) ? std::string(buf) : input;
      r = ImportSavedPage(s.ctx, target, full);
    }
    // Only result 1 counts as stored; everything else prints the reason.
    if (r.result == 1) {
      ++stored;
      std::printf("stored\t%s\n", TerminalText(r.title).c_str());
    } else {
      std::printf("failed\t%s\t%s\n", input.c_str(), TerminalText(r.reason).c_str());
    }
    std::fflush(stdout);
  }
  return stored > 0 ? kOk : kFailed;
}

}  // namespace

PANTRELA_CLI_COMMAND("web-import", "web-import URL|FILE...", WebImportCli);

}  // namespace pantrela::cli
