// Web import: the links collected from the clipboard, the import of one
// address (download, walk with the site's parser, the page's schema.org
// data, photo, store), pages saved to disk, the report of which sites were
// used, and the web-import command that runs over the collected links.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pantrela {

struct AppContext;
class ImportTarget;
class ManualImportView;
class RecipeBuilder;
struct VendorHost;

// Import format code of a saved web page (.html, .htm).
inline constexpr int kFormatWebPage = 23;

// What a web import may ask of the window. The companion passes none of
// it and is never asked: the "unable to import" dialog takes its default.
struct WebImportUi {
  ManualImportView* manual = nullptr;                   // "Manual" of the unable dialog
  std::function<void(const std::string&)> openAddress;  // "Site List"
  bool ask = true;
};

struct WebImportResult {
  int result = 0;      // 1 when a recipe was stored
  std::string title;   // of the stored recipe
  std::string reason;  // why nothing was stored
};

// Imports the recipe of one web address into the target (see the steps in
// the source). The scratch files "Temp.dat", "test.jpg" and "manual.txt"
// are gone afterwards.
WebImportResult WebImport(AppContext& ctx, ImportTarget& target, const std::string& address,
                          const WebImportUi& ui = {});

// Imports a page saved to disk: its canonical address (or the file name)
// is the source and names the site; a photo the page keeps beside it is
// read from there, any other is downloaded.
WebImportResult ImportSavedPage(AppContext& ctx, ImportTarget& target, const std::string& file);
// The same as the reader of import format 23 (the reader contract).
void ReadSavedPage(RecipeBuilder& builder, const std::string& file, const std::string& label, int64_t& chapter,
                   int64_t& recordId, bool& cancel);
// True when the first bytes of a file are an HTML page ("<html" or "<head"
// in its first 1000 bytes, any case).
bool LooksLikeHtml(std::string_view firstBytes);

// A photo address of a page made absolute: "//" gets "http:", "/" the
// page's scheme and host, anything else not beginning "http" or "www" the
// page address up to its last "/"; blanks become "%20". `positions` gets
// the two positions used in the page address ("//" and the "/" after it).
std::string ResolvePhotoAddress(std::string photo, const std::string& pageAddress, std::string* positions = nullptr);

// The host of an address without leading "www." (repeated).
std::string SiteHostOf(std::string_view address);

// Tells the vendor's server whether an import from the address's site
// worked; failures are only logged.
void ReportSiteUse(AppContext& ctx, const VendorHost& vendor, const std::string& address, int result);

// The web links collected from the clipboard: in the order copied, no two
// equal when compared case-insensitively.
class LinkCapture {
 public:
  // The clipboard changed to `text` (program text): its first word is kept
  // when it is a web address ("www." gets "http://"); `ding` is played when
  // the window is not in front. True when the link was added.
  bool OnClipboardUpdate(std::string text, bool windowInFront, const std::function<void()>& ding);
  const std::vector<std::string>& links() const { return links_; }
  void Clear() { links_.clear(); }

 private:
  std::vector<std::string> links_;
};

// The web-import command: takes the clipboard once more (`clipboardText`
// gives its text, "" without text), then imports every collected link and
// reports each; without links the user is told how to collect them. Every
// import gets a fresh target from `makeTarget`. Returns the number of
// recipes stored. The links are emptied afterwards.
int WebImportCommand(AppContext& ctx, LinkCapture& capture, const std::function<std::string()>& clipboardText,
                     const std::function<int(const std::string& address)>& importOne, const WebImportUi& ui,
                     const VendorHost& vendor);

// The vendor's page of supported sites and the antivirus help page.
std::string SupportedSitesAddress();

}  // namespace pantrela
