/*
 * Imports recipes from web pages. WebImport downloads an address into a scratch file, while
 * ImportSavedPage and ReadSavedPage take a page already on disk; all three go through
 * ImportPageFile. That function checks for HTML, walks the page with the site's parser, falls back
 * to the page's schema.org data, fetches the photo and stores the recipe through a RecipeBuilder.
 * Afterward, WriteFailed is checked first, then Finish runs and SaveFailed turns any target
 * failure into the WebImportResult. WebImportCommand imports each address a LinkCapture collected
 * from the clipboard, reports each outcome to the vendor's counting page and then empties the
 * list.
 */
#include "web/web_import.h"

#include <algorithm>
#include <cerrno>

#include "backup/vendor_http.h"
#include "foundation/context.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/vendor.h"
#include "import/manual_import.h"
#include "import/reader_support.h"
#include "import/recipe_builder.h"
#include "foundation/text.h"
#include "web/download.h"
#include "web/html_text.h"
#include "web/page_recipe.h"
#include "web/sites.h"

namespace pantrela {
namespace {

// Returns at most n bytes, and an empty string when the file cannot be opened.
std::string ReadHead(const std::string& file, size_t n) {
  File f = File::Open(OpenMode::Read, file);
  if (!f.valid()) return {};
  return f.ReadBytes(int64_t(std::min<uint64_t>(f.Size(), n)));
}

// Only '/' is treated as a separator; a path without one is returned whole.
std::string FileNameOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Malformed escapes are copied unchanged: "a%20b" becomes "a b", while "100%" and "%zz" stay as
// they are.
std::string PercentDecoded(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += char(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// What became of one page.
struct PageOutcome {
  bool notHtml = false;
  bool cancelled = false;
  bool stored = false;
  bool writeFailed = false;
  std::string title;
};

// Reads the photo: from `localFolder` when the page keeps it beside itself,
// else downloaded into "test.jpg".
void TakePhoto(RecipeBuilder& b, std::string photo, const std::string& pageAddress, const std::string& localFolder) {
  AppContext& ctx = b.ctx();
  ctx.Log("PHOTO: " + photo);
  if (photo.empty()) return;
  if (!localFolder.empty() && !textops::StartsWith(photo, "http") && !textops::StartsWith(photo, "www") &&
      !textops::StartsWith(photo, "//") && !textops::StartsWith(photo, "data:")) {
    std::string rel = PercentDecoded(photo.substr(0, photo.find_first_of("?#")));
    while (textops::StartsWith(rel, "./")) rel = rel.substr(2);
    if (rel.find("..") == std::string::npos && !textops::StartsWith(rel, "/")) {
      const std::string local = localFolder + rel;
      if (Exists(local) && !IsDirectory(local) && PhotoFromFile(b, local)) {
        ctx.Log("Local Photo: " + local);
        return;
      }
    }
  }
  // A relative photo with no page address has nothing to be resolved against.
  if (pageAddress.empty() && !textops::StartsWith(photo, "http") && !textops::StartsWith(photo, "www") &&
      !textops::StartsWith(photo, "//")) {
    ctx.Log("PHOTO: no address to resolve it against");
    return;
  }
  std::string positions;
  const std::string address = ResolvePhotoAddress(photo, pageAddress, &positions);
  ctx.Log("New Pic URL: " + positions + " - " + address);
  const std::string jpg = ctx.files.dataFolder + "test.jpg";
  // The download counts as done when DownloadFile returns 0. The temporary file is deleted whether
  // or not it came.
  if (DownloadFile(ctx, "Downloading Photo", address, jpg) == 0) PhotoFromFile(b, jpg);
  DeleteFile(jpg);
}

// Steps 5 to 8 of an import on a page file: the HTML check, the walk with
// the site's parser, the page's schema.org data when the parser found no
// ingredients or no directions, the photo, and the store.
PageOutcome ImportPageFile(RecipeBuilder& b, const std::string& pageFile, const std::string& source,
                           const std::string& pageAddress, const std::string& siteKey, const std::string& localFolder) {
  AppContext& ctx = b.ctx();
  PageOutcome out;
  if (!LooksLikeHtml(ReadHead(pageFile, 1000))) {
    out.notHtml = true;
    return out;
  }
  // Clears the builder before the walk so lists from an earlier page are not counted.
  b.ResetImportRecipe();
  std::string title, photo;
  int32_t servings = 0;
  bool cancelled = false;
  {
    // The parser holds a pointer to b and lives only for the walk.
    PageParser parser = SiteParser(siteKey, b);
    WalkPage(ctx, pageFile, parser, title, servings, photo, cancelled);
  }
  if (cancelled) {
    // Nothing of a stopped walk is kept.
    out.cancelled = true;
    return out;
  }
  const CurrentRecord& rec = b.record();
  // The fallback runs when either list is empty. It resets the builder, dropping the walk's
  // partial lists. Title, servings and photo from the walk are kept unless the page data supplies
  // its own.
  if (rec.ingredients.empty() || rec.directions.empty()) {
    std::string page;
    ReadWholeFile(pageFile, page);
    PageRecipe recipe;
    std::vector<std::string> notes;
    const bool found = ReadPageRecipe(page, recipe, &notes);
    for (const std::string& note : notes) ctx.Log("Web Import - " + note);
    if (found) {
      ctx.Log("Web Import - schema.org " + recipe.from + ": " + Plain(int64_t(recipe.ingredients.size())) +
              " ingredients, " + Plain(int64_t(recipe.steps.size())) + " steps");
      b.ResetImportRecipe();
      std::string t, p;
      int32_t s = 0;
      FeedPageRecipe(recipe, b, t, s, p);
      if (!t.empty()) title = t;
      if (s > 0) servings = s;
      if (!p.empty()) photo = p;
    }
  }
  // rec refers to the builder's record, so these sizes include what FeedPageRecipe added.
  const size_t iSize = rec.ingredients.size(), dSize = rec.directions.size();
  // A photo is only fetched for a recipe that will be stored.
  if (iSize > 0 && dSize > 0) TakePhoto(b, photo, pageAddress, localFolder);
  else ctx.Log("PHOTO: " + photo);
  ctx.Log("Web Import - i_size: " + Plain(int64_t(iSize)) + " - d_size: " + Plain(int64_t(dSize)));
  if (iSize > 0 && dSize > 0) {
    int64_t chapter = 0;
    // Servings are clamped to 0..255, so 300 is stored as 255. An id of 0 means the store failed.
    const int64_t id = b.StoreImportedRecipe(source, title, "", std::clamp(servings, 0, 255), chapter);
    if (id != 0) {
      out.stored = true;
      out.title = b.record().title;
    } else {
      out.writeFailed = true;
    }
  }
  ctx.Log("Import Count: " + Plain(int64_t(b.stored())));
  return out;
}

// Takes a failed write back and tells the user; true when it did.
bool WriteFailed(AppContext& ctx, ImportTarget& target, WebImportResult& r) {
  const std::string failure = target.FailureText();
  if (failure.empty()) return false;
  target.AbandonImport();
  std::string line = failure;
  std::replace(line.begin(), line.end(), '|', ' ');
  ctx.Log("Import: unable to write " + line);
  ctx.dialogs().Message("Unable to write " + failure + "||No recipes were imported.", "OK", 1);
  r.result = 0;
  r.title.clear();
  r.reason = "unable to write " + line;
  return true;
}

// After the run's end: true when saving failed (the target has told the
// user and taken the run back).
bool SaveFailed(ImportTarget& target, WebImportResult& r) {
  const std::string failure = target.FailureText();
  if (failure.empty()) return false;
  r.result = 0;
  r.title.clear();
  std::string line = failure;
  std::replace(line.begin(), line.end(), '|', ' ');
  r.reason = "unable to write " + line;
  return true;
}

}  // namespace

bool LooksLikeHtml(std::string_view firstBytes) {
  // Only the first 1000 bytes are checked, case-insensitively.
  const std::string head = textops::LowerAscii(firstBytes.substr(0, 1000));
  return head.find("<html") != std::string::npos || head.find("<head") != std::string::npos;
}

std::string SiteHostOf(std::string_view address) {
  std::string host = SourceHost(address);
  // A port or user part is not part of the site's name.
  if (size_t at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  host = host.substr(0, host.find_first_of(":?#"));
  while (textops::StartsWith(host, "www.")) host = host.substr(4);
  return host;
}

std::string SupportedSitesAddress() { return VendorAddressesFromEnvironment().sites; }

std::string ResolvePhotoAddress(std::string photo, const std::string& page, std::string* positions) {
  const size_t slashes = page.find("//");
  const size_t hostEnd = slashes == std::string::npos ? std::string::npos : page.find('/', slashes + 2);
  if (textops::StartsWith(photo, "//")) {
    photo = "http:" + photo;
  } else if (textops::StartsWith(photo, "/")) {
    photo = page.substr(0, hostEnd) + photo;
  } else if (!textops::StartsWith(photo, "http") && !textops::StartsWith(photo, "www")) {
    const size_t last = page.rfind('/');
    photo = (last == std::string::npos ? std::string() : page.substr(0, last + 1)) + photo;
  }
  std::string out;
  for (char c : photo) {
    if (c == ' ') out += "%20";
    else out += c;
  }
  if (positions) {
    auto pos = [](size_t p) { return p == std::string::npos ? int64_t(0) : int64_t(p + 1); };
    *positions = Plain(pos(slashes)) + " - " + Plain(pos(hostEnd));
  }
  return out;
}

// Only the text before the first space is used as the address. The download's result is not
// checked directly: a failed download surfaces as a non-HTML page, and why then becomes the
// reason. All scratch files are deleted on the way out, except that the non-HTML path deletes only
// the page file.
WebImportResult WebImport(AppContext& ctx, ImportTarget& target, const std::string& addressIn, const WebImportUi& ui) {
  WebImportResult r;
  std::string address(textops::TrimSpaces(addressIn));
  if (ctx.Quitting()) {
    r.reason = "the program is closing";
    return r;
  }
  if (address.empty()) {
    r.reason = "no address";
    return r;
  }
  RecipeBuilder b(ctx, target);
  // The recipe goes to "* Imported Recipes" whatever import_chapter says;
  // the chapter is made when the recipe is stored.
  ctx.Log("IMPORT CID: " + Plain(b.FindChapterByName(kImportedChapter)));
  address = address.substr(0, address.find(' '));
  const std::string siteKey = SiteKey(address);
  const std::string pageFile = ctx.files.scratchImport;
  const std::string manualFile = ctx.files.dataFolder + "manual.txt";
  std::string why;
  DownloadFile(ctx, "Downloading Web Page", address, pageFile, &why);
  const PageOutcome page = ImportPageFile(b, pageFile, address, address, siteKey, "");
  if (page.notHtml) {
    ctx.dialogs().Message("Link is not an HTML document", "OK", 1);
    DeleteFile(pageFile);
    r.reason = why.empty() ? "Link is not an HTML document" : why;
    return r;
  }
  if (!WriteFailed(ctx, target, r)) {
    b.Finish();
    // A failed save has been reported and taken back by the target.
    if (!SaveFailed(target, r)) {
      if (page.cancelled) {
        ctx.dialogs().Message("Web Import Canceled", "OK", 1);
        r.reason = "cancelled";
      } else if (b.stored() > 0) {
        r.result = 1;
        r.title = page.title;
      } else if (ctx.Quitting()) {
        r.reason = "the program is closing";
      } else {
        r.reason = "no recipe found on the page";
        // Without a question to the user the button stays 3, the Cancel choice.
        int button = 3;
        if (ui.ask) {
          button = ctx.dialogs().Message(std::string(kProgramName) +
                                             " was unable to import a recipe from this web page.||"
                                             "Click MANUAL to try importing the recipe manually, or|"
                                             "SITE LIST to see the list of supported recipe web sites.",
                                         "Manual|Site List|Cancel", 3);
        }
        if (button == 1 && ui.manual) {
          bool stopped = false;
          // The page is turned into text and, when that works, handed to the manual import through
          // manual.txt.
          if (PageToText(ctx, pageFile, stopped)) ManualImportTextFile(ctx, target, *ui.manual, manualFile);
        } else if (button == 2 && ui.openAddress) {
          ui.openAddress(SupportedSitesAddress());
        }
      }
    }
  }
  DeleteFile(pageFile);
  DeleteFile(manualFile);
  DeleteFile(ctx.files.dataFolder + "test.jpg");
  return r;
}

// result is 1 when the builder stored any recipe. Otherwise the reason comes from a cancel, the
// builder's last skip, or a general no-recipe message.
WebImportResult ImportSavedPage(AppContext& ctx, ImportTarget& target, const std::string& file) {
  WebImportResult r;
  RecipeBuilder b(ctx, target);
  b.SetFile(file);
  int64_t chapter = 0, recordId = 0;
  bool cancel = false;
  ReadSavedPage(b, file, "", chapter, recordId, cancel);
  if (!WriteFailed(ctx, target, r)) {
    b.Finish();
    if (!SaveFailed(target, r)) {
      r.result = b.stored() > 0 ? 1 : 0;
      if (r.result) r.title = b.record().title;
      else if (cancel) r.reason = "cancelled";
      else if (!b.skipped().empty()) r.reason = b.skipped().back().reason;
      else r.reason = "no recipe found on the page";
    }
  }
  return r;
}

// The canonical address is looked for in the first 1 MiB. Without one, the file name becomes the
// source. The folder keeps its trailing '/' so TakePhoto can append relative paths directly. A
// failed write is not noted as a skip, because WriteFailed reports it.
void ReadSavedPage(RecipeBuilder& b, const std::string& file, const std::string& label, int64_t& chapter,
                   int64_t& recordId, bool& cancel) {
  AppContext& ctx = b.ctx();
  if (const std::string why = UnreadableReason(file); !why.empty()) {
    b.NoteSkipped("the page " + why);
    return;
  }
  b.SetEntryPosition("page");
  // The address the page names as its own decides the site and the source.
  const std::string canonical = PageCanonicalUrl(ReadHead(file, 1u << 20));
  const std::string source = canonical.empty() ? FileNameOf(file) : canonical;
  ctx.Log("Saved Page: " + file + " - " + (canonical.empty() ? std::string("no address") : canonical));
  const size_t cut = file.find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
  const PageOutcome page = ImportPageFile(b, file, source, canonical, SiteKey(canonical), folder);
  if (page.notHtml) {
    b.NoteSkipped("not an HTML page");
  } else if (page.cancelled) {
    cancel = true;
  } else if (page.stored) {
    chapter = b.lastChapter();
    recordId = b.lastRecordId();
  } else if (!page.writeFailed) {
    b.NoteSkipped("no recipe found on the page");
  }
  (void)label;
}

// The request is tried up to three times until some reply arrives. Any " 404" in the raw reply is
// taken as the page being missing.
void ReportSiteUse(AppContext& ctx, const VendorHost& vendor, const std::string& address, int result) {
  const std::string host = SiteHostOf(address);
  ctx.Log("\r\nCount Domain: " + host);
  if (host.empty()) return;
  const std::string path = std::string("/tools/count-domain.php?url=") + (result == 1 ? "pass=" : "fail=") + host;
  const std::string request = VendorQueryLine(vendor, path);
  VendorReply reply;
  for (int attempt = 0; attempt < 3; ++attempt) {
    reply = VendorExchange(vendor, request, 10000, 4096);
    if (!reply.raw.empty()) break;
  }
  if (reply.raw.empty()) {
    ctx.Log("Count Domain: Connection Failed\r\n");
  } else if (reply.raw.find(" 404") != std::string::npos) {
    ctx.Log("Count Domain: count-domain.php not found\r\n");
  } else {
    std::string text = reply.Text();
    std::string flat;
    for (size_t i = 0; i < text.size(); ++i) {
      // Each CRLF pair is dropped whole, so the reply's lines are joined with nothing between them
      // in one log line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
        continue;
      }
      flat += text[i];
    }
    ctx.Log("Count Domain: " + flat + "\r\n");
  }
}

bool LinkCapture::OnClipboardUpdate(std::string text, bool windowInFront, const std::function<void()>& ding) {
  text = text.substr(0, text.find('\0'));
  text = std::string(textops::TrimSpaces(text));
  text = text.substr(0, text.find(' '));
  // A copied line ends with its line break; an address never holds one.
  text = text.substr(0, text.find_first_of("\r\n\t"));
  if (textops::StartsWith(text, "www.")) text = "http://" + text;
  const std::string lower = textops::LowerAscii(text);
  if (lower.find("www") == std::string::npos && lower.find("http") == std::string::npos) return false;
  if (!windowInFront && ding) ding();
  for (const std::string& link : links_)
    if (textops::LowerAscii(link) == lower) return false;
  links_.push_back(text);
  return true;
}

// Each importOne result, 1 for a stored recipe, is added to the returned count. The loop walks a
// copy of the links, so changes to the capture's list during imports do not affect it. Quitting
// stops the remaining addresses, and Clear empties the list whatever happened.
int WebImportCommand(AppContext& ctx, LinkCapture& capture, const std::function<std::string()>& clipboardText,
                     const std::function<int(const std::string& address)>& importOne, const WebImportUi& ui,
                     const VendorHost& vendor) {
  // The address may have been copied before the program started.
  if (clipboardText) capture.OnClipboardUpdate(clipboardText(), true, {});
  int stored = 0;
  if (capture.links().empty()) {
    int button = ctx.dialogs().Message(
        "No recipe web links were found on the clipboard.|Click SITE LIST to see the list of supported web sites.||"
        "If you are having difficulties importing from web sites|"
        "make sure your antivirus software is not blocking the clipboard.|"
        "Click the ANTIVIRUS button for assistance.",
        "Site List|Antivirus|Cancel", 3);
    if (button == 1 && ui.openAddress) ui.openAddress(SupportedSitesAddress());
    if (button == 2 && ui.openAddress) ui.openAddress(VendorAddressesFromEnvironment().antivirus);
  } else {
    const std::vector<std::string> links = capture.links();
    for (const std::string& address : links) {
      if (ctx.Quitting()) break;
      ctx.Log("URL List: " + address);
      const int result = importOne(address);
      stored += result;
      ReportSiteUse(ctx, vendor, address, result);
    }
  }
  capture.Clear();
  return stored;
}

}  // namespace pantrela
