// Web import end to end against servers on the loopback: real pages from
// the shared test data compared with other projects' parses, the same pages
// saved to disk, the "unable" dialog, failing downloads and hostile pages,
// the site report, link capture and the web-import command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "backup/vendor_http.h"
#include "foundation/file.h"
#include "import/collection_target.h"
#include "import/import_files.h"
#include "import/import_fixture.h"
#include "import/manual_import.h"
#include "ingredients/ingredient_line.h"
#include "photos/photo_fixtures.h"
#include "support/fake_vendor.h"
#include "support/file_faults.h"
#include "web/download.h"
#include "web/page_recipe.h"
#include "web/web_import.h"
#include "web/sites.h"
#include "web/web_servers.h"

namespace pantrela::testing {
namespace {

namespace fs = std::filesystem;

// Letters and digits only, lower case: what must survive our formatting.
std::string Letters(const std::string& text) {
  // Upper-case ASCII letters become lower case by adding 32, the distance between the cases.
  // Digits are kept and every other byte is dropped, so "2 Cups, Flour!" becomes "2cupsflour".
  // Bytes outside ASCII fall outside every range and are dropped as well.
  std::string out;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') out += char(c + 32);
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

// Keeps each non-empty line that does not end in ':'. This leaves headings such as "Topping:" out
// of the count that is compared with the expected ingredient list.
std::vector<std::string> IngredientLines(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(text))
    if (!line.empty() && line.back() != ':') out.push_back(line);
  return out;
}

// Cuts the directions at the last "Source: ", so two copies of a recipe are compared without that
// part. Text without the marker comes back whole.
std::string WithoutSourceLine(std::string directions) {
  size_t at = directions.rfind("Source: ");
  return at == std::string::npos ? directions : directions.substr(0, at);
}

// Fixture over ImportTest that lets downloads reach only loopback addresses. It adds helpers that
// import into the fixture's collection, read the status log and check that no scratch file is left
// in the data folder.
class WebImportTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    // Nothing leaves the machine: photos of the real pages are not fetched.
    SetDownloadGate([](const std::string& a) { return a.rfind("http://127.0.0.1:", 0) == 0; });
  }
  // An empty function clears the gate, so the loopback-only rule does not carry over into later
  // tests.
  void TearDown() override { SetDownloadGate({}); }

  // Each call builds a fresh CollectionImportTarget on the fixture's collection and runs the whole
  // web import. The ui defaults to empty for cases where no dialog choice matters.
  WebImportResult Import(const std::string& address, const WebImportUi& ui = {}) {
    CollectionImportTarget target(*collection);
    return WebImport(ctx, target, address, ui);
  }
  // Returns the whole status log. A search in it also sees lines written by every earlier import
  // in the same test, not only the last one.
  std::string Log() { return ReadBytes(ctx.files.statusLog); }
  // Each of these scratch names in the data folder must be gone after every import, whether the
  // import stored a recipe or failed.
  void ExpectNoScratchFiles() {
    for (const char* name : {"Temp.dat", "test.jpg", "manual.txt"}) EXPECT_FALSE(Exists(dir / name)) << name;
  }
};

// Lists the .html files of the shared web folder, sorted so the order of pages and their traces is
// the same on each run. "web" is appended directly, so SharedTestData must end in a separator.
// With no data the list is empty.
std::vector<std::string> TestPages() {
  std::vector<std::string> pages;
  const std::string web = SharedTestData().empty() ? "" : SharedTestData() + "web";
  if (web.empty() || !fs::is_directory(web)) return pages;
  for (const auto& e : fs::directory_iterator(web))
    if (e.path().extension() == ".html") pages.push_back(e.path().filename().string());
  std::sort(pages.begin(), pages.end());
  return pages;
}

TEST_F(WebImportTest, ServedAndSavedPagesGiveTheExpectedRecipes) {
  const std::vector<std::string> pages = TestPages();
  if (pages.empty()) GTEST_SKIP() << "shared test data not present";
  const std::string folder = SharedTestData() + "web";
  // Serves the shared folder as it is, so each page is fetched over real HTTP from the loopback.
  PythonHttpServer server(folder);
  ASSERT_TRUE(server.ok());
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    // Each page has a .json file beside it. The five bytes of ".html" are cut and ".json" is
    // added, so "pie.html" reads "pie.json".
    std::ifstream in(folder + "/" + page.substr(0, page.size() - 5) + ".json");
    const nlohmann::json expected = nlohmann::json::parse(in);

    const WebImportResult served = Import(server.Url(page));
    // A result of 1 means a recipe was stored. ASSERT stops here because every later check reads
    // the last stored recipe.
    ASSERT_EQ(served.result, 1) << served.reason;
    ExpectNoScratchFiles();
    const StoredRecipe web = Stored().back();
    // The expected title goes through the same page-text conversion and title cleanup, so only the
    // parse itself is compared.
    EXPECT_EQ(web.title, CleanImportTitle(PageTextToAnsi(expected["title"].get<std::string>())));
    EXPECT_EQ(web.chapter, kImportedChapter);

    const std::vector<std::string> lines = IngredientLines(web.ingredients);
    const auto& wantIngredients = expected["ingredients"];
    ASSERT_EQ(lines.size(), wantIngredients.size()) << web.ingredients;
    for (size_t i = 0; i < lines.size(); ++i) {
      // The item survives parsing and formatting; quantity and unit are ours.
      // The other parse sometimes carries notes the page keeps beside the
      // line, so either item may hold the other.
      const std::string want =
          Letters(ParseIngredientLine(PageTextToAnsi(wantIngredients[i].get<std::string>()), 1, 0).item);
      // Both sides go through ParseIngredientLine with the same arguments and then through
      // Letters, so only the letters and digits of each item are compared.
      const std::string got = Letters(ParseIngredientLine(lines[i], 1, 0).item);
      EXPECT_TRUE(got.find(want) != std::string::npos || want.find(got) != std::string::npos)
          << lines[i] << " / " << wantIngredients[i];
    }
    // Letters is applied once to the whole directions. Each step must then appear as one run of
    // letters and digits, whatever spacing or punctuation the formatting changed.
    const std::string directions = Letters(web.directions);
    for (const auto& step : expected["instructions_list"]) {
      const std::string want = Letters(PageTextToAnsi(step.get<std::string>()));
      // Step names ("Step 1") are the other parse's; the text follows them.
      if (want.rfind("step", 0) == 0 && want.find_first_not_of("0123456789", 4) == std::string::npos) continue;
      // Reached only by steps that are not "step" followed by digits alone. "step12" and a bare
      // "step" are skipped, while "stepwell" and "stir" are checked.
      EXPECT_NE(directions.find(want), std::string::npos) << step.get<std::string>();
    }

    // The same page saved to disk gives the same recipe.
    CollectionImportTarget target(*collection);
    // A fresh target imports the same file from disk and adds a second recipe, so Stored().back()
    // is now the disk copy.
    const WebImportResult saved = ImportSavedPage(ctx, target, folder + "/" + page);
    ASSERT_EQ(saved.result, 1) << saved.reason;
    const StoredRecipe disk = Stored().back();
    EXPECT_EQ(disk.title, web.title);
    EXPECT_EQ(disk.ingredients, web.ingredients);
    // The directions may differ only in the source part, so both sides are cut there before they
    // are compared.
    EXPECT_EQ(WithoutSourceLine(disk.directions), WithoutSourceLine(web.directions));
    EXPECT_EQ(disk.servings, web.servings);
  }
  // Searched once after the loop, so a single "i_size" line from any page is enough.
  EXPECT_NE(Log().find("Web Import - i_size: "), std::string::npos);
  // Only the photos, which are not fetched off the machine, failed.
  for (const std::string& m : dialogs.Messages()) EXPECT_EQ(m, "Download URL Failed");
}

// A page without recipe data, of a site nobody parses.
const char* const kNoRecipePage =
    "<html><head><title>Blog</title></head><body><h1>My day</h1><p>We went out.</p><p>It rained.</p></body></html>";

// Stands in for the manual import view. It gives fixed widths for layout, and Run records the text
// of each line it is given and reports success.
class FakeManualView : public ManualImportView {
 public:
  int ListWidth() override { return 600; }
  int ByteWidth(unsigned char) override { return 7; }
  bool Run(ManualImportSession&, ManualLines& lines) override {
    for (const ManualLine& l : lines.lines) shown.push_back(l.text);
    return true;
  }
  // Text of every line passed to Run, in order and appended across calls.
  std::vector<std::string> shown;
};

TEST_F(WebImportTest, NothingFoundOffersManualSiteListCancel) {
  // A folder named after a listed site, so an address can hold that key while the loopback server
  // still serves it.
  CreateFolders(dir / "pages/pinterest.com/");
  WriteBytes(dir / "pages/blog.html", kNoRecipePage);
  WriteBytes(dir / "pages/pinterest.com/pin.html", kNoRecipePage);
  PythonHttpServer server(dir / "pages");
  ASSERT_TRUE(server.ok());
  // Set to 1 so the end of the test can check that the imports that end without a recipe leave it
  // unchanged.
  ctx.settings.import_chapter = 1;
  std::vector<std::string> opened;
  FakeManualView manual;
  WebImportUi ui{&manual, [&](const std::string& a) { opened.push_back(a); }, true};
  const std::string unable =
      "Pantrela was unable to import a recipe from this web page.||Click MANUAL to try importing the recipe "
      "manually, or|SITE LIST to see the list of supported recipe web sites.";

  dialogs.buttons = {2};  // Site List
  // Button 2 opens the supported-sites address through the ui's opener. The result 0 means nothing
  // was stored.
  EXPECT_EQ(Import(server.Url("blog.html"), ui).result, 0);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, unable);
  EXPECT_EQ(dialogs.shown[0].buttons, "Manual|Site List|Cancel");
  EXPECT_EQ(opened, std::vector<std::string>{SupportedSitesAddress()});

  dialogs.buttons = {1};  // Manual: the page's text, one line per paragraph
  EXPECT_EQ(Import(server.Url("blog.html"), ui).result, 0);
  // The head's title "Blog" is not among the lines, and an empty line follows the heading.
  EXPECT_EQ(manual.shown, (std::vector<std::string>{"My day", "", "We went out.", "It rained."}));

  // Button 3 is Cancel: the import ends with 0 and opens nothing.
  dialogs.buttons = {3};
  EXPECT_EQ(Import(server.Url("blog.html"), ui).result, 0);
  // A site of the table that has no parser ends the same way (the key is
  // found anywhere in the address).
  const std::string listed = server.Url("pinterest.com/pin.html");
  // SiteKey finds "pinterest.com" in the path of the address, since the key may be anywhere in it.
  ASSERT_EQ(SiteKey(listed), "pinterest.com");
  {
    CollectionImportTarget target(*collection);
    RecipeBuilder builder(ctx, target);
    // The listed key has no parser, so the import of that page must fall back to the unable
    // dialog.
    ASSERT_FALSE(SiteParser("pinterest.com", builder));
  }
  // Cleared so the count below sees only the dialog of this import.
  dialogs.shown.clear();
  dialogs.buttons = {3};
  EXPECT_EQ(Import(listed, ui).result, 0);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].buttons, "Manual|Site List|Cancel");
  // After all four imports nothing is stored and the chapter setting is still 1.
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(ctx.settings.import_chapter, 1);
  ExpectNoScratchFiles();
}

// The status line of a raw answer. Every answer closes its connection, so
// a client following a redirect never sends its next request on a socket
// the server is closing.
std::string Head(const std::string& status) { return "HTTP/1.1 " + status + "\r\nConnection: close\r\n"; }

TEST_F(WebImportTest, FailedDownloadsEndCleanly) {
  RawHttpServer server([](int fd, const std::string& request) {
    // The path lies between "GET " and the next space, so "GET /loop HTTP/1.1" gives "/loop". The
    // method is taken to be four bytes including its space.
    const std::string path = request.substr(4, request.find(' ', 4) - 4);
    if (path == "/missing") {
      RawHttpServer::Send(fd, Head("404 Not Found") + "Content-Length: 9\r\n\r\nNot Found");
    } else if (path == "/loop") {
      // Redirects to itself. A client following redirects never reaches an answer, and the log
      // must show the redirects it gave up on.
      RawHttpServer::Send(fd, Head("302 Found") + "Location: /loop\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/forever") {
      // There is no Content-Length, so the body runs until one side closes. The loop below sends
      // 64 KiB chunks until a send fails.
      RawHttpServer::Send(fd, Head("200 OK") + "Content-Type: text/html\r\n\r\n<html><body>");
      const std::string chunk(1 << 16, 'x');
      while (RawHttpServer::Send(fd, chunk)) {
      }
    } else if (path == "/text") {
      // Plain text with no content type. The download itself succeeds, as the logged
      // "URLDownloadToFile: 0" shows, but the page is then rejected as not HTML. A path with no
      // match gets no answer, and the connection closes.
      RawHttpServer::Send(fd, Head("200 OK") + "Content-Length: 11\r\n\r\nplain words");
    }
  });
  // messages are the dialog texts in the order shown. logged is a piece of text the status log
  // must contain.
  struct Case {
    const char* path;
    std::vector<std::string> messages;
    const char* logged;
  };
  const Case cases[] = {
      {"missing", {"Download URL Failed", "Link is not an HTML document"}, "the server answered HTTP 404"},
      {"loop", {"Download URL Failed", "Link is not an HTML document"}, "redirects"},
      {"forever", {"Download URL Failed", "Link is not an HTML document"}, "larger than 64 MB"},
      {"text", {"Link is not an HTML document"}, "URLDownloadToFile: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    dialogs.shown.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Import(server.Url(c.path)).result, 0);
    // Each case must finish within 20 seconds, so the endless and the looping answers have to be
    // cut off rather than waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(dialogs.Messages(), c.messages);
    // The log holds the lines of all cases, so text logged by an earlier case would also match
    // here.
    EXPECT_NE(Log().find(c.logged), std::string::npos);
    ExpectNoScratchFiles();
  }
  EXPECT_TRUE(Stored().empty());
}

// Builds a page whose JSON-LD names the recipe "Plum Cake" with yield 6, two ingredients, two
// steps and the given image address, and puts filler in the body. Image and filler are not
// escaped, so neither may hold a quote.
std::string RecipePage(const std::string& image, const std::string& filler = "") {
  return "<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Plum Cake\","
         "\"recipeYield\":\"6\",\"recipeIngredient\":[\"2 cups flour\",\"6 plums\"],"
         "\"recipeInstructions\":[\"Mix.\",\"Bake.\"],\"image\":\"" +
         image + "\"}</script></head><body>" + filler + "</body></html>";
}

TEST_F(WebImportTest, PhotoIsFetchedAndAHugeOneIsRefused) {
  // A 100 by 80 BMP whose colours change with position, so the stored photo has real content.
  const std::string bmp = Bmp24(100, 80, [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), 90}; });
  RawHttpServer server([&](int fd, const std::string& request) {
    const std::string path = request.substr(4, request.find(' ', 4) - 4);
    // The page's image name "plum cake.bmp" must arrive with its space encoded as %20.
    if (path == "/images/plum%20cake.bmp") {
      RawHttpServer::Send(fd, Head("200 OK") + "Content-Length: " + std::to_string(bmp.size()) + "\r\n\r\n" + bmp);
    } else if (path == "/huge.jpg") {
      // Claims 2147483648 bytes (2 GiB) and then streams until the client hangs up. The photo has
      // to be refused on its size.
      RawHttpServer::Send(fd, Head("200 OK") + "Content-Length: 2147483648\r\n\r\n");
      const std::string chunk(1 << 16, '\xFF');
      while (RawHttpServer::Send(fd, chunk)) {
      }
    } else if (path == "/recipes/plum.html") {
      // A relative address that resolves against the page's folder "recipes/".
      std::string page = RecipePage("../images/plum cake.bmp");
      RawHttpServer::Send(fd, Head("200 OK") + "Content-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page);
    } else if (path == "/recipes/huge.html") {
      std::string page = RecipePage("/huge.jpg");
      RawHttpServer::Send(fd, Head("200 OK") + "Content-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page);
    }
  });
  ASSERT_EQ(Import(server.Url("recipes/plum.html")).result, 1);
  const std::string url = server.Url("recipes/plum.html");
  const std::string positions = "6 - " + std::to_string(url.find('/', 7) + 1);
  // The logged address keeps "../" as it is and has the space encoded.
  EXPECT_NE(Log().find("New Pic URL: " + positions + " - " + server.Url("recipes/../images/plum%20cake.bmp")),
            std::string::npos);
  EXPECT_FALSE(Stored().back().photo.empty());
  EXPECT_EQ(Stored().back().servings, 6);

  const auto start = std::chrono::steady_clock::now();
  // The recipe is still stored, with result 1, only without a photo.
  ASSERT_EQ(Import(server.Url("recipes/huge.html")).result, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(Stored().back().photo.empty());
  EXPECT_NE(Log().find("larger than 64 MB"), std::string::npos);
  // The dialogs are not cleared between the two imports, so this also shows the first import
  // showed none.
  EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"Download URL Failed"});
  ExpectNoScratchFiles();
}

TEST_F(WebImportTest, HugePagesAndGiantTags) {
  CreateFolders(dir / "pages/");
  // 50 MB of paragraphs before the recipe data at the end.
  std::string filler;
  // 50u << 20 is 52428800 bytes. Reserving it up front avoids growing the string over and over
  // while the paragraphs are appended.
  filler.reserve(50u << 20);
  while (filler.size() < (50u << 20)) filler += "<p>Some words about the weather and the garden.</p>\n";
  WriteBytes(dir / "pages/big.html", RecipePage("", filler));
  filler.clear();
  // One tag of 20 MB with no end, and one with an end.
  WriteBytes(dir / "pages/tag.html", "<html><body><div class=\"" + std::string(20u << 20, 'a'));
  // Neither tag page holds recipe data, so both must end with result 0, whether the giant
  // attribute is closed or not.
  WriteBytes(dir / "pages/tag2.html", "<html><body><div class=\"" + std::string(20u << 20, 'a') + "\">x</div>");
  PythonHttpServer server(dir / "pages");
  ASSERT_TRUE(server.ok());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Import(server.Url("big.html")).result, 1);
  // Each import has 30 seconds, so parsing must stay fast on one huge page or one huge tag.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  for (const char* page : {"tag.html", "tag2.html"}) {
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Import(server.Url(page)).result, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
  // Only the big page's recipe was stored.
  ASSERT_EQ(Stored().size(), 1u);
  EXPECT_EQ(Stored()[0].title, "Plum Cake");
  ExpectNoScratchFiles();
}

// Links placed in the data folder under the names of the scratch files are
// replaced or removed, never written through.
TEST_F(WebImportTest, LinksInPlaceOfTheScratchFilesAreNeverFollowed) {
  CreateFolders(dir / "pages/");
  WriteBytes(dir / "pages/blog.html", kNoRecipePage);
  WriteBytes(dir / "pages/plum.html", RecipePage("/img.bmp"));
  PythonHttpServer server(dir / "pages");
  ASSERT_TRUE(server.ok());
  TempDir outside;
  // Each scratch name in the data folder becomes a symlink to a file outside that holds "keep".
  for (const char* name : {"Temp.dat", "test.jpg", "manual.txt"}) {
    WriteBytes(outside / name, "keep");
    ASSERT_EQ(::symlink((outside / name).c_str(), (dir / name).c_str()), 0);
  }
  FakeManualView manual;
  WebImportUi ui{&manual, {}, true};
  dialogs.buttons = {1};  // Manual: the page as text
  EXPECT_EQ(Import(server.Url("blog.html"), ui).result, 0);
  // The manual path ran, so the import went through the scratch names while links stood in their
  // place.
  EXPECT_FALSE(manual.shown.empty());
  // symlink fails on a name that exists, so this assert also shows the first import left no
  // test.jpg link behind. The recipe page's photo goes through that name next.
  for (const char* name : {"test.jpg"}) ASSERT_EQ(::symlink((outside / name).c_str(), (dir / name).c_str()), 0);
  EXPECT_EQ(Import(server.Url("plum.html")).result, 1);
  // Every outside file still holds "keep", so no write went through a link.
  for (const char* name : {"Temp.dat", "test.jpg", "manual.txt"}) EXPECT_EQ(ReadBytes(outside / name), "keep") << name;
  ExpectNoScratchFiles();
}

// A full disk while the page or the recipe is written: nothing is stored,
// the collection is as it was and the user is told.
TEST_F(WebImportTest, AFullDiskStoresNothing) {
  CreateFolders(dir / "pages/");
  WriteBytes(dir / "pages/plum.html", RecipePage(""));
  PythonHttpServer server(dir / "pages");
  ASSERT_TRUE(server.ok());
  struct Case {
    const char* name;
    FileFault::Call call;
    const char* file;
    std::vector<std::string> messages;
  } cases[] = {
      {"the page", FileFault::kWrite, "Temp.dat", {"Download URL Failed", "Link is not an HTML document"}},
      {"the recipe", FileFault::kWrite, "Recipe860.dat",
       {"Unable to write Recipe860.dat:|No space left on device||No recipes were imported."}},
      {"the index", FileFault::kRename, "Index860.dat", {"Unable to write Index860.dat:|No space left on device"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string recipeBefore = ReadBytes(ctx.files.recipe);
    const std::string indexBefore = ReadBytes(ctx.files.index);
    dialogs.shown.clear();
    {
      // Scoped so the fault lasts for this import only. It makes the chosen call fail with ENOSPC
      // on the named file.
      FileFault fault(c.call, 1, ENOSPC, true, c.file);
      EXPECT_EQ(Import(server.Url("plum.html")).result, 0);
      // At least one call must have failed, so a case whose import never reaches its file cannot
      // pass.
      EXPECT_GT(fault.failures(), 0);
    }
    EXPECT_EQ(dialogs.Messages(), c.messages);
    // The recipe and index files are byte for byte as they were before the failed import.
    EXPECT_EQ(ReadBytes(ctx.files.recipe), recipeBefore);
    EXPECT_EQ(ReadBytes(ctx.files.index), indexBefore);
    ExpectNoScratchFiles();
    // Reloading the index from disk shows that nothing was stored there, not just in the
    // collection's memory.
    collection->LoadMasterIndex();
    EXPECT_TRUE(Stored().empty());
  }
  // With no fault active the same page imports, so the failures left nothing behind that blocks a
  // later import.
  EXPECT_EQ(Import(server.Url("plum.html")).result, 1);
}

TEST_F(WebImportTest, PhotoAddressRules) {
  struct Case {
    const char* photo;
    const char* page;
    const char* resolved;
  };
  const Case cases[] = {
      {"images/pie.jpg", "http://a.test/x/y.html", "http://a.test/x/images/pie.jpg"},
      {"/img/p.jpg", "https://a.test/x/y.html", "https://a.test/img/p.jpg"},
      {"//cdn.test/p.jpg", "https://a.test/x/y.html", "http://cdn.test/p.jpg"},
      {"my pie.jpg", "http://a.test/x/y.html", "http://a.test/x/my%20pie.jpg"},
      {"https://c.test/a b.jpg", "http://a.test/", "https://c.test/a%20b.jpg"},
      {"www.c.test/p.jpg", "http://a.test/x/", "www.c.test/p.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePhotoAddress(c.photo, c.page), c.resolved) << c.photo;
}

TEST_F(WebImportTest, SavedPagesThroughTheImportDialog) {
  CreateFolders(dir / "saved/pie_files/");
  // The file name holds the UTF-8 bytes of "é" twice. substr(12) drops the page's "<html><head>",
  // so the canonical link sits inside the head.
  WriteBytes(dir / "saved/Plum Cake \xC3\xA9t\xC3\xA9.html",
             "<html><head><link rel=\"canonical\" href=\"https://www.plums.test/cake\"></head>" +
                 RecipePage("pie_files/plum.bmp").substr(12));
  // The photo lies in a folder beside the page, which names it by a relative path.
  WriteBytes(dir / "saved/pie_files/plum.bmp",
             Bmp24(90, 90, [](int x, int y) { return Rgb{uint8_t(x * 2), 40, uint8_t(y * 2)}; }));
  WriteBytes(dir / "saved/empty.htm", kNoRecipePage);
  int format = 0;
  std::vector<ImportSkip> skipped;
  CollectionImportTarget target(*collection);
  EXPECT_EQ(ImportFiles(ctx, target, format, {dir / "saved/Plum Cake \xC3\xA9t\xC3\xA9.html", dir / "saved/empty.htm"},
                        nullptr, &skipped),
            1);
  EXPECT_EQ(format, 0);  // a page is no format of its own: the next file is detected again
  const StoredRecipe r = Stored().back();
  EXPECT_EQ(r.title, "Plum Cake");
  EXPECT_FALSE(r.photo.empty());
  // The canonical link gives the source, written as the host without its scheme.
  EXPECT_NE(r.directions.find("Source: www.plums.test"), std::string::npos);
  ASSERT_EQ(skipped.size(), 1u);
  // The page without recipe data is skipped with this reason, and nothing is counted for it.
  EXPECT_EQ(skipped[0].reason, "no recipe found on the page");
}

TEST_F(WebImportTest, BulletsDrawnAsTextLeaveTheIngredientLines) {
  // Each item holds its bullet in an element of its own before the text.
  WriteBytes(dir / "bullets.html",
             "<html><body><h1>Kringle</h1><h2>Ingredients</h2><ul>"
             "<li><div class=\"indicator\">\xE2\x80\xA2</div><p>130 g flour</p></li>"
             "<li><div class=\"indicator\">&bull;</div><p>2 tsp cornflour</p></li>"
             "<li><span>\xC2\xB7</span> <p>1 pinch salt</p></li></ul>"
             "<h2>Directions</h2><ol><li>Mix everything and knead the dough well.</li></ol></body></html>");
  CollectionImportTarget target(*collection);
  const WebImportResult r = ImportSavedPage(ctx, target, dir / "bullets.html");
  ASSERT_EQ(r.result, 1) << r.reason;
  const std::string ingredients = Stored().back().ingredients;
  // Searches only for byte 0xB7, the Latin-1 middle dot. The three ingredient names below must all
  // survive the removal of the bullets.
  EXPECT_EQ(ingredients.find('\xB7'), std::string::npos) << ingredients;
  for (const char* name : {"flour", "cornflour", "salt"}) EXPECT_NE(ingredients.find(name), std::string::npos) << name;
}

TEST_F(WebImportTest, ClipboardHtmlWithRecipeDataIsImportedAsAPage) {
  // Fake clipboard that always opens and has no file list. Its text and its HTML are reported
  // present only when they are non-empty.
  struct Clip : ImportClipboard {
    std::string html, text;
    bool Open() override { return true; }
    bool FileDropList(std::vector<std::string>&) override { return false; }
    bool UnicodeText(std::string& t) override {
      t = text;
      return !text.empty();
    }
    bool Html(std::string& h) override {
      h = html;
      return !html.empty();
    }
  } clip;
  // A copy with the page's recipe data: the page path.
  clip.html = RecipePage("").substr(6);  // without "<html>": a fragment
  clip.text = "Plum Cake";
  std::vector<std::string> list;
  ImportFromClipboard(ctx, clip, list);
  // The HTML is written to the scratch import file, which becomes the only entry of the list.
  ASSERT_EQ(list, std::vector<std::string>{ctx.files.scratchImport});
  int format = 0;
  EXPECT_EQ(ImportList(list, format), 1);
  EXPECT_EQ(Stored().back().title, "Plum Cake");
  // A copy of plain text with HTML beside it stays text for its reader.
  clip.html = "<b>MMMMM</b>";
  clip.text = "MMMMM----- Recipe via Meal-Master (tm) v8.05";
  list.clear();
  ImportFromClipboard(ctx, clip, list);
  EXPECT_EQ(ReadBytes(ctx.files.scratchImport), clip.text);
}

TEST_F(WebImportTest, SiteReportRequestAndAnswers) {
  FakeVendor vendor([](const std::string& request) {
    // A request holding "fail=" gets a 404, and every other request gets the body "Counted".
    if (request.find("fail=") != std::string::npos) return std::string("HTTP/1.0 404 Not Found\r\n\r\n");
    return FakeVendor::Ok("\r\nCounted\r\n");
  });
  const VendorHost host = VendorHost::Parse(vendor.host());
  ReportSiteUse(ctx, host, "https://www.www.cakes.test/plum?x=1", 1);
  ReportSiteUse(ctx, host, "http://pies.test/", 0);
  ASSERT_EQ(vendor.Requests().size(), 2u);
  // The request line has two spaces on each side of the address, uses HTTP/1.0 and sends no
  // headers.
  EXPECT_EQ(vendor.Requests()[0],
            "GET  http://" + vendor.host() + "/tools/count-domain.php?url=pass=cakes.test  HTTP/1.0\r\n\r\n");
  EXPECT_EQ(vendor.Requests()[1],
            "GET  http://" + vendor.host() + "/tools/count-domain.php?url=fail=pies.test  HTTP/1.0\r\n\r\n");
  const std::string log = Log();
  EXPECT_NE(log.find("\r\n\r\nCount Domain: cakes.test\r\nCount Domain: Counted\r\n\r\n"), std::string::npos);
  // A 404 answer is logged as the script not being found.
  EXPECT_NE(log.find("Count Domain: count-domain.php not found\r\n"), std::string::npos);

  // Nothing listens on this port. The failed connection is logged and shown in no dialog.
  const VendorHost nobody = VendorHost::Parse("127.0.0.1:" + std::to_string(UnusedPort()));
  ReportSiteUse(ctx, nobody, "http://pies.test/", 1);
  EXPECT_NE(Log().find("Count Domain: Connection Failed\r\n"), std::string::npos);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST(LinkCapture, ClipboardRules) {
  struct Case {
    const char* copied;
    bool inFront;
    const char* captured;  // "" when nothing is taken
    bool ding;
  };
  const Case cases[] = {
      {"www.x.com/p", false, "http://www.x.com/p", true},
      {"HTTP://WWW.X.COM/P", false, "", true},  // the same address in other case
      {"  https://cakes.test/plum is a good one", true, "https://cakes.test/plum", false},
      {"Have a look at https://cakes.test/tart", false, "", false},  // first word only
      {"https://cakes.test/tart\r\n", true, "https://cakes.test/tart", false},
      {"ftp.example.org/file", false, "", false},
      {"", false, "", false},
  };
  LinkCapture capture;
  std::vector<std::string> want;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copied);
    int dings = 0;
    const bool added = capture.OnClipboardUpdate(c.copied, c.inFront, [&] { ++dings; });
    // *c.captured != 0 is true for any non-empty expected capture.
    EXPECT_EQ(added, *c.captured != 0);
    EXPECT_EQ(dings, c.ding ? 1 : 0);
    if (added) want.push_back(c.captured);
  }
  // The captured links are kept in order, with no repeats.
  EXPECT_EQ(capture.links(), want);
}

TEST_F(WebImportTest, CommandImportsEveryLinkAndReportsIt) {
  FakeVendor vendor([](const std::string&) { return FakeVendor::Ok("Counted"); });
  const VendorHost host = VendorHost::Parse(vendor.host());
  LinkCapture capture;
  std::vector<std::string> opened, imported;
  WebImportUi ui{nullptr, [&](const std::string& a) { opened.push_back(a); }, true};
  // Stands in for a single import. It records the address and succeeds only when the address
  // contains "good".
  auto importOne = [&](const std::string& a) {
    imported.push_back(a);
    return a.find("good") != std::string::npos ? 1 : 0;
  };
  // Nothing collected and nothing on the clipboard.
  dialogs.buttons = {2};
  // Button 2, the middle one, is Antivirus, so the antivirus help address is opened and nothing is
  // imported.
  EXPECT_EQ(WebImportCommand(ctx, capture, [] { return std::string(); }, importOne, ui, host), 0);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text,
            "No recipe web links were found on the clipboard.|Click SITE LIST to see the list of supported web "
            "sites.||If you are having difficulties importing from web sites|make sure your antivirus software is "
            "not blocking the clipboard.|Click the ANTIVIRUS button for assistance.");
  EXPECT_EQ(dialogs.shown[0].buttons, "Site List|Antivirus|Cancel");
  EXPECT_EQ(opened, std::vector<std::string>{AntivirusHelpAddress()});
  // Two collected, one more on the clipboard when the command starts.
  capture.OnClipboardUpdate("http://good.test/a", true, {});
  capture.OnClipboardUpdate("http://bad.test/b", true, {});
  EXPECT_EQ(WebImportCommand(ctx, capture, [] { return std::string("www.good.test/c"); }, importOne, ui, host), 2);
  EXPECT_EQ(imported, (std::vector<std::string>{"http://good.test/a", "http://bad.test/b", "http://www.good.test/c"}));
  EXPECT_TRUE(capture.links().empty());
  // One site report is sent per address, three in all, and the second names bad.test as failed.
  ASSERT_EQ(vendor.Requests().size(), 3u);
  EXPECT_NE(vendor.Requests()[1].find("url=fail=bad.test "), std::string::npos);
  EXPECT_NE(Log().find("URL List: http://bad.test/b\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pantrela::testing
