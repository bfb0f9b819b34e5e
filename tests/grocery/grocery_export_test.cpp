// The shopping-list exports: each format's bytes written by hand from the
// layouts, a standard reader over each, the file-name rule and the four
// destinations with their questions.
#include <cstdio>
#include <cstdlib>

#include "foundation/file.h"
#include "grocery/grocery_export.h"
#include "grocery_fixture.h"
#include "support/file_faults.h"

namespace pantrela::testing {
namespace {

using grocery::ExportBytes;
using grocery::ExportInfo;

// Two headings of one group in a row, a store with a trailing blank, an item
// off the list, and a name with a quote, an ampersand and angle brackets.
std::string ListFile() {
  // The two Aldi/Dairy headings come out as a single group in every export. Cheese has quantity 0,
  // so it never appears. Arguments run name, store, location, price in cents, quantity: 350 shows
  // as 3.50 and 2 as "2 - Milk".
  return HandHeading("Aldi ", "Dairy") + HandRecord("Milk", "Aldi ", "Dairy", 350, 2) +
         HandRecord("Cheese", "Aldi ", "Dairy", 500, 0) + HandHeading("Aldi ", "Dairy") +
         HandRecord("Butter", "Aldi ", "Dairy", 0, 1) + HandHeading("", "Produce") +
         HandRecord("12\" pan & <lid>", "", "Produce", 1299, 3);
}

// The default total is 2*350 + 3*1299 = 700 + 3897 = 4597 cents, shown as "$ 45.97". Butter's zero
// price adds nothing. Tests pass 0 to check an empty list.
ExportInfo Info(int64_t total = 2 * 350 + 3 * 1299) {
  ExportInfo info;
  info.today = {2026, 3, 7};
  info.total = total;
  info.webAddress = "https://pantrela.example/";
  info.created = 1700000000;
  return info;
}

// What a shell command prints, standard error included.
std::string CommandOutput(const std::string& command) {
  // Standard error is merged into the output, so a failing reader's error text shows in the
  // mismatch. If popen fails, the result is "" and the comparison fails rather than crashing.
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return "";
  char buf[4096];
  std::string out;
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Each expectation is the whole output. Lines end in CRLF, and Cheese (quantity 0) appears in no
// format. Plain text and the CSV formats leave quote, ampersand and angle brackets raw. Only HTML
// turns & < > into entities, and it leaves the quote alone.
TEST(GroceryExportBytes, EveryFormat) {
  // The exports read from an in-memory image of hand-built bytes, so no file on disk is involved.
  const ByteImage image(ListFile());
  // The heading drops the store's trailing blank ("Aldi: Dairy:"). An empty store gives the
  // location alone. Groups are separated by a blank line, and the web address closes the text
  // between blank lines.
  EXPECT_EQ(ExportBytes(image, grocery::kPlainText, Info()),
            "Aldi: Dairy:\r\n2 - Milk\r\n1 - Butter\r\n\r\nProduce:\r\n3 - 12\" pan & <lid>\r\n"
            "\r\nhttps://pantrela.example/\r\n\r\n");
  // Every field is quoted, numbers included. The store keeps its trailing blank here, unlike in
  // headings, and an inner quote is doubled.
  EXPECT_EQ(ExportBytes(image, grocery::kCsv, Info()),
            "Store,Location,Quantity,Item,Price\r\n"
            "\"Aldi \",\"Dairy\",\"2\",\"Milk\",\"3.50\"\r\n"
            "\"Aldi \",\"Dairy\",\"1\",\"Butter\",\"0.00\"\r\n"
            "\"\",\"Produce\",\"3\",\"12\"\" pan & <lid>\",\"12.99\"\r\n");
  // A title line comes first, then 13 fields per item with quantity as "2.00" and the unit "Unit".
  EXPECT_EQ(ExportBytes(image, grocery::kSplashShopper, Info()),
            "SplashShopper Export File\r\n"
            "\"N\",\"Milk\",\"Aldi \",\"Dairy\",\"\",\"\",\"2.00\",\"Unit\",\"3.50\",\"\",\"\",\"\",\"\"\r\n"
            "\"N\",\"Butter\",\"Aldi \",\"Dairy\",\"\",\"\",\"1.00\",\"Unit\",\"0.00\",\"\",\"\",\"\",\"\"\r\n"
            "\"N\",\"12\"\" pan & <lid>\",\"\",\"Produce\",\"\",\"\",\"3.00\",\"Unit\",\"12.99\",\"\",\"\",\"\",\"\"\r\n");
  // Category is "store : location", or the location alone when the store is empty. Quantity and
  // price are unquoted.
  EXPECT_EQ(ExportBytes(image, grocery::kGroceryGadget, Info()),
            "ItemName,Category,Quantity,Remarks,Tax1,Tax2,Price\r\n"
            "\"Milk\",\"Aldi : Dairy\",2.00,\"\",\"False\",\"False\",3.50\r\n"
            "\"Butter\",\"Aldi : Dairy\",1.00,\"\",\"False\",\"False\",0.00\r\n"
            "\"12\"\" pan & <lid>\",\"Produce\",3.00,\"\",\"False\",\"False\",12.99\r\n");
  // Each row is three cells: quantity, name and price, built from these fixed fragments.
  const std::string td = "<td width=10% style=\"padding-left: 10px; border: solid 1px #000000;\">";
  const std::string tdName = "<td width=75% style=\"padding-left: 10px; border: solid 1px #000000;\">";
  const std::string tdPrice =
      "<td width=15% style=\"padding-right: 10px; border: solid 1px #000000; text-align: right;\">";
  // Every group opens a new table with this line, which ends in a blank before CRLF.
  const std::string table =
      "<table style=\"border: solid 1px #000000; font: normal 24pt Arial, sans-serif; border-collapse: collapse; "
      "width: 100%;\"> \r\n";
  // The title carries the date from Info's today field and the total with "$ " and two decimals. A
  // group after the first is preceded by "</table>\r\n<br>" before its heading.
  EXPECT_EQ(ExportBytes(image, grocery::kHtml, Info()),
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"></head>"
            "<body style=\"font: normal 24pt Arial, sans-serif;\">"
            "<center><h1><font color=#A00000>Grocery List for Mar 7, 2026</font></h1>Estimated Total: $ 45.97"
            "<br><br>Pantrela Recipe Software<br><a href=\"http://pantrela.example\">pantrela.example</a></center>"
            "<div style=\"width: 96%; margin-left: auto; margin-right: auto;\">\r\n"
            "<b><font color=#0000A0>Aldi: Dairy</font></b><br>\r\n" +
                table + "<tr>" + td + "2</td>" + tdName + "Milk</td>" + tdPrice + "3.50</td></tr>" + "<tr>" + td +
                "1</td>" + tdName + "Butter</td>" + tdPrice + "0.00</td></tr>" +
                "</table>\r\n<br><b><font color=#0000A0>Produce</font></b><br>\r\n" + table + "<tr>" + td + "3</td>" +
                tdName + "12\" pan &amp; &lt;lid&gt;</td>" + tdPrice + "12.99</td></tr></table>\r\n" +
                "</div></body></html>");
}

TEST(GroceryExportBytes, AnEmptyListGivesOnlyTheFixedParts) {
  // The only item has quantity 0, so nothing is on the list, and its heading produces nothing
  // either.
  const ByteImage image(HandHeading("", "Dairy") + HandRecord("Milk", "", "Dairy", 100, 0));
  EXPECT_EQ(ExportBytes(image, grocery::kPlainText, Info(0)), "\r\nhttps://pantrela.example/\r\n\r\n");
  EXPECT_EQ(ExportBytes(image, grocery::kCsv, Info(0)), "Store,Location,Quantity,Item,Price\r\n");
  EXPECT_EQ(ExportBytes(image, grocery::kSplashShopper, Info(0)), "SplashShopper Export File\r\n");
  const std::string html = ExportBytes(image, grocery::kHtml, Info(0));
  // The page's div opens and closes with nothing between, and no table is started.
  EXPECT_NE(html.find("auto;\">\r\n</div></body></html>"), std::string::npos);
  EXPECT_EQ(html.find("<table"), std::string::npos);
}

TEST(GroceryExportBytes, FileNames) {
  const struct {
    const char* name;
    int format;
    const char* file;
  } cases[] = {{"list.old", grocery::kCsv, "list.csv"},     {"", grocery::kHtml, "Grocery List.htm"},
               {"  .txt", grocery::kMobi, "Grocery List.mobi"}, {"grocery", grocery::kPlainText, "grocery.txt"},
               {"my.list.v2", grocery::kSplashShopper, "my.list.csv"}, {" Week ", grocery::kGroceryGadget, "Week.csv"}};
  // The last extension is replaced by the format's own: "my.list.v2" gives "my.list.csv". The name
  // is trimmed first (" Week " gives "Week"). A name blank or only an extension falls back to
  // "Grocery List".
  for (const auto& c : cases) EXPECT_EQ(grocery::GroceryFileName(c.name, c.format), c.file) << c.name;
}

// Python's csv module and HTML parser (Debian's python3) read every export
// back to exactly the items on the list.
TEST(GroceryExportBytes, StandardReadersReadTheListBack) {
  // Without python3 the test is skipped, not failed.
  if (std::system("test -x /usr/bin/python3") != 0) GTEST_SKIP() << "no python3";
  TempDir dir;
  const ByteImage image(ListFile());
  const struct {
    int format;
    const char* script;
  } cases[] = {
      {grocery::kCsv, "import csv,sys\nr=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline='')))\n"
                      "print('|'.join(x[3] for x in r[1:]))"},
      {grocery::kSplashShopper, "import csv,sys\nr=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline='')))\n"
                                "print('|'.join(x[1] for x in r[1:] if len(x)==13))"},
      {grocery::kGroceryGadget, "import csv,sys\nr=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline='')))\n"
                                "print('|'.join(x[0] for x in r[1:] if len(x)==7))"},
      {grocery::kHtml, "import sys\nfrom html.parser import HTMLParser\nclass P(HTMLParser):\n"
                       " def __init__(s):\n  super().__init__(); s.cells=[]; s.td=False\n"
                       " def handle_starttag(s,t,a):\n  s.td = t=='td'\n"
                       " def handle_endtag(s,t):\n  s.td=False\n"
                       " def handle_data(s,d):\n  s.td and s.cells.append(d)\n"
                       "p=P(); p.feed(open(sys.argv[1],encoding='cp1252').read())\nprint('|'.join(p.cells[1::3]))"},
  };
  // Each format rewrites the same output and script files before running the reader. The scripts
  // read as cp1252 with newline='', so quoted fields and CRLF are parsed by the csv module itself.
  // SplashShopper and GroceryGadget keep only rows of their field count, and HTML takes every
  // third cell starting at the name.
  for (const auto& c : cases) {
    WriteBytes(dir / "out", ExportBytes(image, c.format, Info()));
    WriteBytes(dir / "read.py", c.script);
    const std::string out = CommandOutput("/usr/bin/python3 " + (dir / "read.py") + " " + (dir / "out"));
    // HTMLParser turns the entities back into characters, so all four formats must print the raw
    // name. print adds the final newline.
    EXPECT_EQ(out, "Milk|Butter|12\" pan & <lid>\n") << "format " << c.format;
  }
}

TEST(GroceryExportBytes, TheEbookHoldsTheList) {
  // The test is skipped when mobitool is not on the path.
  if (std::system("command -v mobitool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mobitool";
  TempDir dir;
  WriteBytes(dir / "g.mobi", ExportBytes(ByteImage(ListFile()), grocery::kMobi, Info()));
  // The dump written into the folder includes g.rawml, the book's markup that is searched below.
  const std::string out = CommandOutput("mobitool -d -o " + dir.path() + " " + (dir / "g.mobi"));
  EXPECT_NE(out.find("Title: Grocery List for Mar 7, 2026"), std::string::npos) << out;
  // The ebook stores the estimated total in its Author field.
  EXPECT_NE(out.find("Author: Estimated Total: $ 45.97"), std::string::npos) << out;
  const std::string text = ReadBytes(dir / "g.rawml");
  // Ebook tables use plain attributes instead of styles, and each group starts after a page break.
  EXPECT_NE(text.find("<mbp:pagebreak/><b><font color=#0000A0>Aldi: Dairy</font></b><br>\r\n<table width=100% border=1>"
                      "\r\n<tr><td width=10%>2</td><td width=75%>Milk</td><td width=15%>3.50</td></tr>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<td width=75%>12\" pan &amp; &lt;lid&gt;</td>"), std::string::npos) << text;
}

// Stands in for the four outside services and records what each destination hands them. The
// clipboard always accepts. Mail returns mailResult, and 1 triggers the failure message. Upload
// reads the file at call time and reports "Uploaded" as its message.
class RecordingServices : public ExportServices {
 public:
  bool PutClipboardText(const std::string& text) override {
    clipboard = text;
    return true;
  }
  int SendMailWithAttachment(const std::string& to, const std::string& subject, const std::string& body,
                             const std::string& attachment) override {
    // The recipient is not recorded.
    mail = subject + "|" + body + "|" + attachment;
    return mailResult;
  }
  FtpResult Upload(AppContext&, Dialogs&, const std::string& settings, const std::string& path) override {
    uploaded = ReadBytes(path);
    return {1, "Uploaded"};
  }
  void OpenWebAddress(AppContext&, const std::string&) override {}
  std::string clipboard, mail, uploaded;
  int mailResult = 0;
};

// The file is first saved in name order; byName is that snapshot. The clipboard text lists groups
// (Produce, then Aldi: Dairy, with Butter before Milk), yet the file afterwards equals byName.
// Exporting reorders only for the output and puts the user's order back.
TEST_F(GroceryTest, DestinationsAndTheOrderAfterwards) {
  ctx.settings.grocery_sort = grocery::kByName;
  Seed(ListFile());
  ASSERT_TRUE(list.SortAndSave(grocery::kByName));
  const std::string byName = File();
  RecordingServices services;
  // Clipboard: the plain text, and the file back in the user's order.
  dialogs.choices = {0};
  // Menu choice 0 is the clipboard.
  grocery::GroceryExportCommand(list, services, 10, 10);
  EXPECT_NE(services.clipboard.find("Produce:\r\n3 - 12\" pan & <lid>\r\n\r\nAldi: Dairy:\r\n1 - Butter\r\n2 - Milk\r\n"), std::string::npos)
      << services.clipboard;
  EXPECT_EQ(File(), byName);
  // E-mail that no mail program takes.
  services.mailResult = 1;
  // Menu choice 1 is e-mail.
  dialogs.choices = {1};
  grocery::GroceryExportCommand(list, services, 10, 10);
  // The recorded mail starts with the subject.
  EXPECT_EQ(services.mail.substr(0, 17), "Grocery List for ");
  // "|" separates message lines, and "||" leaves a blank line.
  EXPECT_EQ(dialogs.Messages().back(),
            "Pantrela was unable to open your email program.||Please export to the Clipboard instead.|Then start a new "
            "email in your email program,|and paste the recipe into your message.");
  // A file: format, folder, an existing name that is kept on Cancel, then OK.
  TempDir out;
  WriteBytes(out / "week.csv", "mine");
  // Choice 2 is a file and format choice 1 is plain CSV: "week.txt" becomes "week.csv", and the
  // header at the check below is the CSV one.
  dialogs.choices = {2, 1};
  dialogs.browse.push_back({out.path(), "week.txt"});
  // The answers are used in order, and ending on 2 cancels the overwrite question, so "mine"
  // stays.
  dialogs.buttons = {1, 2};
  grocery::GroceryExportCommand(list, services, 10, 10);
  EXPECT_EQ(ReadBytes(out / "week.csv"), "mine");
  EXPECT_EQ(dialogs.Messages().back(), "week.csv already exists.|Do you want to overwrite it?");
  // Format and folder are remembered even though the write was cancelled.
  EXPECT_EQ(ctx.settings.grocery_format, 1);
  EXPECT_EQ(ctx.settings.grocery_path, out.path());
  dialogs.choices = {2, 1};
  // A name without extension gets ".csv", and the answer 1 this time overwrites.
  dialogs.browse.push_back({out.path(), "week"});
  dialogs.buttons = {1, 1};
  grocery::GroceryExportCommand(list, services, 10, 10);
  // The 34-character CSV header plus its CR makes 35.
  EXPECT_EQ(ReadBytes(out / "week.csv").substr(0, 35), "Store,Location,Quantity,Item,Price\r");
  // A name typed with an accent (Windows-1252 in the form) is a UTF-8 name
  // on disk.
  dialogs.choices = {2, 5};
  // Format choice 5 writes ".htm". The single-byte form of the name is stored as its two-byte
  // UTF-8 form, and the single-byte name is never created.
  dialogs.browse.push_back({out.path(), "\xC9picerie"});
  grocery::GroceryExportCommand(list, services, 10, 10);
  EXPECT_TRUE(Exists(out / "\xC3\x89picerie.htm"));
  EXPECT_FALSE(Exists(out / "\xC9picerie.htm"));
  // The tablet: the HTML page uploaded with the settings of its form.
  dialogs.choices = {3};
  // The six answers fill the upload form.
  dialogs.formAnswers.push_back({"ftp.example", "21", "lists", "me", "pw", "Grocery"});
  grocery::GroceryExportCommand(list, services, 10, 10);
  // The uploaded bytes are the HTML page.
  EXPECT_NE(services.uploaded.find("<b><font color=#0000A0>Produce</font></b>"), std::string::npos);
  EXPECT_EQ(dialogs.Messages().back(), "Uploaded");
  // The user's order is restored after the upload too.
  EXPECT_EQ(File(), byName);
  // Dismissing the menu does nothing; an empty catalogue says so.
  dialogs.shown.clear();
  dialogs.choices = {-1};
  grocery::GroceryExportCommand(list, services, 10, 10);
  EXPECT_TRUE(dialogs.Messages().empty() || dialogs.Messages().size() == 0);
  // An empty file gives the empty-list message instead of the menu.
  Seed("");
  grocery::GroceryExportCommand(list, services, 10, 10);
  EXPECT_EQ(dialogs.Messages().back(), "Grocery Buffer is Empty");
}

}  // namespace
}  // namespace pantrela::testing

namespace pantrela::testing {
namespace {

TEST_F(GroceryTest, AFullDiskWhileExportingIsReportedAndLeavesNoFile) {
  Seed(ListFile());
  TempDir out;
  {
    // Within this block, a write to the file matching "week" fails with ENOSPC. The block ends
    // before the checks.
    FileFault fault(FileFault::kWrite, 1, ENOSPC, true, "week");
    // The write fails, no week.csv is left behind, and the system's error text is part of the
    // message.
    EXPECT_FALSE(grocery::WriteGroceryExport(list, out.path(), "week", grocery::kCsv));
  }
  EXPECT_FALSE(Exists(out / "week.csv"));
  EXPECT_EQ(dialogs.Messages().back(), "week.csv could not be written.||No space left on device|Nothing was saved under this name.");
}

}  // namespace
}  // namespace pantrela::testing
