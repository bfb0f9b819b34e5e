/*
 * Turns the grocery list image into one of several export formats and sends it to a file, the
 * clipboard, an email, or an FTP upload. Every format goes through WalkList, which walks the
 * records in stored order. WalkList reports each item with a nonzero quantity, and signals a group
 * start whenever the current heading text changes. ExportBytes picks the writer for a format code.
 * WriteGroceryExport asks before overwriting, builds the bytes under a progress display and writes
 * them atomically. GroceryExportCommand sorts the list by location for the export and then
 * restores the user's order and view.
 */
#include "grocery/grocery_export.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>

#include "export/mobi.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/progress.h"
#include "foundation/shell.h"
#include "foundation/vendor.h"
#include "foundation/text.h"
#include "platform/codepage.h"

namespace pantrela::grocery {

namespace {

// Every format ends its lines with CR LF, including the CSV-style ones and the HTML pages.
constexpr const char* kCrLf = "\r\n";

// A value is always wrapped in double quotes, with each inner quote doubled; the text 5" pan
// becomes "5"" pan".
std::string Quoted(std::string_view value) {
  // A quote inside a value is doubled so a standard reader keeps the row.
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The shared walk: every item on the list with the heading it stands under;
// `group` is called when a new group starts.
template <typename Group, typename Row>
void WalkList(const ByteImage& image, Group group, Row row) {
  // The heading is carried over from the last heading record. Items before any heading record fall
  // under an empty heading.
  std::string heading, lastGroup;
  bool anyGroup = false;
  for (size_t p : ScanRecords(image)) {
    const uint8_t type = image.Get8(p + kOffType);
    if (type == kTypeHeading) {
      const Item h = ReadRecord(image, p);
      heading = GroupHeading(h.store, h.location);
      continue;
    }
    // Records that are neither headings nor items are skipped, and so are items whose quantity
    // byte is zero.
    if (type != kTypeItem || image.Get8(p + kOffQuantity) == 0) continue;
    // The first item always opens a group, even under an empty heading. Two heading records with
    // the same text in a row do not start a second group, because only a change of text counts.
    if (!anyGroup || heading != lastGroup) {
      group(heading, !anyGroup);
      lastGroup = heading;
      anyGroup = true;
    }
    row(ReadRecord(image, p));
  }
}

// Each group is written as "heading:" followed by lines of "quantity - name", with a blank line
// between groups.
std::string PlainText(const ByteImage& image, const ExportInfo& info) {
  std::string out;
  WalkList(
      image,
      [&](const std::string& heading, bool first) {
        if (!first) out += kCrLf;
        out += heading + ":" + kCrLf;
      },
      [&](const Item& it) { out += Fmt(it.quantity) + " - " + it.name + kCrLf; });
  // The text always closes with the configured web address between blank lines, even when the list
  // has no items.
  out += kCrLf + info.webAddress + kCrLf + kCrLf;
  return out;
}

// Uses one row per item under a fixed header; groups add no rows, so the group callback does
// nothing.
std::string Csv(const ByteImage& image) {
  std::string out = std::string("Store,Location,Quantity,Item,Price") + kCrLf;
  WalkList(image, [](const std::string&, bool) {}, [&](const Item& it) {
    out += Quoted(it.store) + "," + Quoted(it.location) + "," + Quoted(Fmt(it.quantity)) + "," + Quoted(it.name) +
           "," + Quoted(PriceText(it.price)) + kCrLf;
  });
  return out;
}

std::string SplashShopper(const ByteImage& image) {
  std::string out = std::string("SplashShopper Export File") + kCrLf;
  WalkList(image, [](const std::string&, bool) {}, [&](const Item& it) {
    // Each row always has thirteen quoted fields. The fixed "N" and "Unit" fields and the empty
    // fields fill the remaining columns around name, store, location, quantity and price.
    const std::string values[13] = {"N", it.name, it.store, it.location, "", "", Format(it.quantity, "0.00"), "Unit",
                                    PriceText(it.price), "", "", "", ""};
    for (int i = 0; i < 13; ++i) out += (i ? "," : "") + Quoted(values[i]);
    out += kCrLf;
  });
  return out;
}

// The store and location share one Category field. Quantity and price are written unquoted, while
// the remark and both tax flags are quoted constants.
std::string GroceryGadget(const ByteImage& image) {
  std::string out = std::string("ItemName,Category,Quantity,Remarks,Tax1,Tax2,Price") + kCrLf;
  WalkList(image, [](const std::string&, bool) {}, [&](const Item& it) {
    out += Quoted(it.name) + "," + Quoted(StoreAndLocation(it.store, it.location)) + "," +
           Format(it.quantity, "0.00") + "," + Quoted("") + "," + Quoted("False") + "," + Quoted("False") + "," +
           PriceText(it.price) + kCrLf;
  });
  return out;
}

// The groups as tables, as the HTML page and the e-book text both write
// them: a table per group under its heading, one row per item.
std::string GroupTables(const ByteImage& image, const std::string& tableTag,
                        const std::function<std::string(const Item&)>& row) {
  std::string out;
  // Tracks whether a table is still unclosed, so that the next heading and the end of the walk
  // close it exactly once. An empty list writes no table at all.
  bool open = false;
  WalkList(
      image,
      [&](const std::string& heading, bool first) {
        if (open) out += std::string("</table>") + kCrLf;
        // The line break separates groups only, so the first heading follows the page header
        // directly.
        if (!first) out += "<br>";
        out += "<b><font color=#0000A0>" + HtmlEscape(heading) + "</font></b><br>" + kCrLf;
        out += tableTag + kCrLf;
        open = true;
      },
      [&](const Item& it) { out += row(it); });
  if (open) out += std::string("</table>") + kCrLf;
  return out;
}

std::string Html(const ByteImage& image, const ExportInfo& info) {
  const std::string host = info.Host();
  std::string out =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"></head>"
      "<body style=\"font: normal 24pt Arial, sans-serif;\">";
  // The title and the estimated total head the page, and are followed by the program name and a
  // link to the host part of the web address.
  out += "<center><h1><font color=#A00000>" + info.Title() + "</font></h1>" + info.TotalLine();
  out += std::string("<br><br>") + kProgramName + " Recipe Software<br>";
  out += "<a href=\"http://" + host + "\">" + host + "</a></center>";
  out += std::string("<div style=\"width: 96%; margin-left: auto; margin-right: auto;\">") + kCrLf;
  const std::string cell = "padding-left: 10px; border: solid 1px #000000;";
  // Each row has three cells: quantity (10%), escaped item name (75%) and right-aligned price
  // (15%).
  out += GroupTables(image,
                     "<table style=\"border: solid 1px #000000; font: normal 24pt Arial, sans-serif; "
                     "border-collapse: collapse; width: 100%;\"> ",
                     [&](const Item& it) {
                       return "<tr><td width=10% style=\"" + cell + "\">" + Fmt(it.quantity) +
                              "</td><td width=75% style=\"" + cell + "\">" + HtmlEscape(it.name) +
                              "</td><td width=15% style=\"padding-right: 10px; border: solid 1px #000000; "
                              "text-align: right;\">" +
                              PriceText(it.price) + "</td></tr>";
                     });
  return out + "</div></body></html>";
}

// Builds the e-book page with a cover block (title, total, program name and link), then a page
// break, then plain bordered group tables. ExportBytes packs this text into the MOBI container.
std::string MobiText(const ByteImage& image, const ExportInfo& info) {
  const std::string host = info.Host();
  std::string out = "<html><head></head><body>";
  out += "<br><br><br><center><h1><font color=#A00000><b>" + info.Title() + "</b></font></h1><br>" +
         info.TotalLine() + "</center>";
  out += std::string("<br><br><br><br><br><br><center>") + kProgramName + " Recipe Software<br>";
  out += "<a href=\"http://" + host + "\">" + host + "</a></center>";
  out += "<mbp:pagebreak/>";
  out += GroupTables(image, "<table width=100% border=1>", [](const Item& it) {
    return "<tr><td width=10%>" + Fmt(it.quantity) + "</td><td width=75%>" + HtmlEscape(it.name) +
           "</td><td width=15%>" + PriceText(it.price) + "</td></tr>";
  });
  return out + "</body></html>";
}

// The news text is copied while newsMutex is held, so the caller gets its own copy of the shared
// text.
std::string NewsText(AppContext& ctx) {
  std::lock_guard<std::mutex> lock(ctx.newsMutex);
  return ctx.newsText;
}

}  // namespace

// Builds the date as a month abbreviation, the day, and the year padded to four digits. Month 3
// starts at offset (3 - 1) * 3 = 6 in kMonths and gives "Mar".
std::string ExportInfo::Date() const {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // Any month outside 1..12 is shown as January instead of reading outside the table.
  const int m = today.month >= 1 && today.month <= 12 ? today.month : 1;
  return std::string(kMonths + (m - 1) * 3, 3) + " " + Plain(today.day) + ", " + Format(today.year, "0000");
}

// The total is held in hundredths: 1234 is divided to 12.34 and formatted with two decimals.
std::string ExportInfo::TotalLine() const { return "Estimated Total: $ " + Format(double(total) / 100.0, "0.00"); }

// Removes everything up to and including "://", then cuts at the first following "/". An address
// without a scheme is only cut at its first "/".
std::string ExportInfo::Host() const {
  std::string_view web = webAddress;
  const size_t scheme = web.find("://");
  if (scheme != std::string_view::npos) web.remove_prefix(scheme + 3);
  return std::string(web.substr(0, web.find('/')));
}

// Gathers everything the HTML and MOBI headers need: today's date, the creation seconds, the
// total, and the vendor home address taken from the environment.
ExportInfo ExportInfoNow(int64_t total) {
  ExportInfo info;
  const BookClock clock = BookClockNow();
  info.today = clock.today;
  info.created = clock.seconds;
  info.total = total;
  info.webAddress = VendorAddressesFromEnvironment().home;
  return info;
}

// The store is trimmed of spaces and the location is kept as it is. An empty store gives the
// location alone; otherwise the result is "store: location".
std::string GroupHeading(std::string_view store, std::string_view location) {
  const std::string_view s = textops::TrimSpaces(store);
  if (s.empty()) return std::string(location);
  return std::string(s) + ": " + std::string(location);
}

// Only the part from the last dot onward is removed, so "a.b.txt" becomes "a.b". A name that is
// empty after trimming becomes "Grocery List".
std::string GroceryFileName(std::string_view name, int format) {
  std::string n(name);
  if (const size_t dot = n.rfind('.'); dot != std::string::npos) n.resize(dot);
  n = std::string(textops::TrimSpaces(n));
  if (n.empty()) n = "Grocery List";
  // A format code outside 0..kFormatCount-1 takes the extension at index 0.
  return n + kFormatExtensions[format >= 0 && format < kFormatCount ? format : 0];
}

// Any format code without a case of its own falls back to plain text.
std::string ExportBytes(const ByteImage& image, int format, const ExportInfo& info) {
  switch (format) {
    case kCsv: return Csv(image);
    case kSplashShopper: return SplashShopper(image);
    case kGroceryGadget: return GroceryGadget(image);
    case kHtml: return Html(image, info);
    case kMobi:
      return MobiContainer(MobiText(image, info), info.Title(), info.TotalLine(), info.webAddress, info.created);
    default: return PlainText(image, info);
  }
}

// The folder is joined to the file name directly, so it must already end in "/". On success,
// `written` (when given) receives the full path.
bool WriteGroceryExport(GroceryList& list, const std::string& folder, const std::string& name, int format,
                        std::string* written) {
  AppContext& ctx = list.ctx();
  Dialogs& d = ctx.dialogs();
  const std::string file = FileNameForDisk(GroceryFileName(name, format));
  const std::string path = folder + file;
  // Only button 1 (OK) lets the write go on; Cancel, or closing the message, leaves the existing
  // file alone.
  if (Exists(path) &&
      d.Message(FileNameForDisplay(file) + " already exists.|Do you want to overwrite it?", "OK|Cancel", 1) != 1)
    return false;
  std::string bytes;
  {
    // The progress scope ends before the disk write, so it covers building the bytes only.
    ProgressScope progress(ctx);
    progress.Update("Exporting Grocery List", "", 0, 1);
    bytes = ExportBytes(list.image, format, ExportInfoNow(list.total));
    progress.Update("Exporting Grocery List", "", 1, 1);
  }
  if (!WriteFileAtomic(path, bytes)) {
    // errno is saved at once, so the same error text reaches both the message and the log.
    const int err = errno;
    d.Message(FileNameForDisplay(file) + " could not be written.||" + SystemErrorText(err) +
                  "|Nothing was saved under this name.",
              "OK", 1);
    ctx.Log("Unable to write " + file + ": " + SystemErrorText(err));
    return false;
  }
  if (written) *written = path;
  return true;
}

// Entry 0 copies to the clipboard, 1 emails, 2 saves to a chosen folder, 3 uploads HTML and 4
// uploads MOBI. Every entry except 2 works in a scratch folder that is deleted at the end.
void ExportToDestination(GroceryList& list, ExportServices& services, int entry) {
  AppContext& ctx = list.ctx();
  Dialogs& d = ctx.dialogs();
  if (entry == 2) {
    // The stored format is clamped into the list's range, so an out-of-range setting still
    // preselects a valid entry.
    int selected = std::clamp(ctx.settings.grocery_format, 0, kFormatCount - 1);
    std::vector<std::string> formats;
    // Splits kFormatList at each "|"; "a|b" gives the entries "a" and "b", and text without "|"
    // gives a single entry.
    for (std::string_view rest = kFormatList;;) {
      const size_t bar = rest.find('|');
      formats.emplace_back(rest.substr(0, bar));
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
    if (d.ChooseFromList("Select Export Format", formats, "OK|Cancel", selected) != 1) return;
    ctx.settings.grocery_format = selected;
    std::string folder = ctx.settings.grocery_path.empty() ? DefaultExportFolder() : ctx.settings.grocery_path;
    std::string name;
    // When browsing is cancelled, the chosen format is still saved before returning.
    if (!d.BrowseFiles("Where Do You Want To Save Your Grocery List?", folder, name)) {
      SaveSettings(ctx);
      return;
    }
    // A slash is appended so that WriteGroceryExport can join the folder and file name directly.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    ctx.settings.grocery_path = folder;
    SaveSettings(ctx);
    WriteGroceryExport(list, folder, name, selected);
    return;
  }
  const std::string scratch = NewExportScratchFolder(ctx.files);
  if (scratch.empty()) {
    ReportWriteFailure(ctx, ExportScratchFolder(ctx.files), errno);
    return;
  }
  std::string path;
  if (entry == 0 || entry == 1) {
    // Both names reduce to "grocery" plus the plain-text extension, because GroceryFileName drops
    // whatever follows the last dot. The file is then read back, so the clipboard and email get
    // exactly the written bytes.
    if (WriteGroceryExport(list, scratch, entry == 0 ? "grocery" : "grocery.txt", kPlainText, &path)) {
      std::string text;
      ReadWholeFile(path, text);
      if (entry == 0) {
        services.PutClipboardText(text);
      } else {
        // A positive result from SendMailWithAttachment is taken as a failure to start the mail
        // program, and the user is pointed to the clipboard instead.
        if (services.SendMailWithAttachment("", ExportInfoNow(list.total).Title(), text, "") > 0)
          d.Message(std::string(kProgramName) + " was unable to open your email program.||" +
                        "Please export to the Clipboard instead.|" + "Then start a new email in your email program,|" +
                        "and paste the recipe into your message.",
                    "OK", 1);
        SaveSettings(ctx);
      }
    }
  } else if (entry == 3 || entry == 4) {
    const bool mobi = entry == 4;
    const int format = mobi ? kMobi : kHtml;
    if (WriteGroceryExport(list, scratch, mobi ? "grocery.mobi" : "grocery.htm", format, &path) && Exists(path)) {
      // A reference to the setting for the chosen format. The edited FTP settings are written back
      // only when the form is confirmed.
      std::string& key = mobi ? ctx.settings.ftp_grocery_mobi : ctx.settings.ftp_grocery_htm;
      std::string settings = key;
      const std::string formText = std::string("Enter Settings for FTP Server (") + (mobi ? "MOBI" : "HTML") +
                                   " Format)|Click the FAQ button if you need assistance.";
      // The FAQ link for the form is looked up in the shared news text, under a key that depends
      // on the format.
      const std::string help = NewsValue(NewsText(ctx), mobi ? "pantrela_kindle_grocery" : "pantrela_ipad_grocery");
      const auto open = [&](const std::string& link) { services.OpenWebAddress(ctx, link); };
      if (FtpSettingsForm(d, formText, help, settings, "Grocery", mobi ? "mobi" : "htm", open)) {
        key = settings;
        SaveSettings(ctx);
        const FtpResult up = services.Upload(ctx, d, settings, path);
        d.Message(up.text, "OK", 1);
      }
    }
  }
  // Reached on every path after the scratch folder was made, whether the export succeeded, failed
  // or was cancelled.
  DeleteTree(scratch);
}

void GroceryExportCommand(GroceryList& list, ExportServices& services, int x, int y) {
  AppContext& ctx = list.ctx();
  if (list.image.empty()) {
    ctx.dialogs().Message("Grocery Buffer is Empty", "OK", 1);
    return;
  }
  // The popup lists the five export menu entries; any index outside 0..4 (such as a dismissed
  // popup) does nothing.
  const int entry = ctx.dialogs().PopupList(x, y, 340, std::vector<std::string>(kExportMenu, kExportMenu + 5));
  if (entry < 0 || entry > 4) return;
  const int view = list.view;
  // WalkList starts a group whenever the heading changes, so the list is sorted by location before
  // the export. Afterwards the user's own order, view and rows are restored.
  list.SortAndSave(kByLocation);
  ExportToDestination(list, services, entry);
  list.SortAndSave(list.Order());
  list.view = view;
  list.BuildRows();
}

}  // namespace pantrela::grocery
