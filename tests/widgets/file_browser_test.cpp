/*
 * Tests how the file browser names, lists and lays out folders, and how dialogs.BrowseFiles
 * responds to scripted clicks and keys on a temporary folder tree. BuildBrowserList turns a folder
 * into rows in a fixed order: special folders, drives up to the folder's own drive, "..",
 * subfolders, files, and the remaining drives. BrowserShownName and BrowserRows give the shown
 * name and the number of visible rows. The Browser fixture finds a row's place on screen by
 * rebuilding the same list for the folder shown in kIdBrowserDestination. BrowseFiles returns true
 * on OK, Enter or a chosen file, and then hands back a folder and a name.
 */
#include "widgets/file_browser.h"

#include <unistd.h>

#include "foundation/file.h"
#include "platform/system.h"
#include "harness.h"

namespace pantrela::widgets::testing {
namespace {

using pantrela::testing::WriteBytes;

TEST(BrowserNames, AllCapitalNamesShowOnlyTheFirstLetterInCapitals) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"README.TXT", "Readme.txt"}, {"Readme.TXT", "Readme.TXT"}, {"notes", "notes"},
      {"2024_01.DAT", "2024_01.dat"}, {"2024", "2024"}, {"A", "A"}, {"", ""},
  };
  // A name with letters but no lower-case letter keeps only its first character as it is; the
  // digits in "2024_01.DAT" leave only the extension to lower, and a mixed-case name is untouched.
  for (const auto& c : cases) EXPECT_EQ(BrowserShownName(c.name), c.shown) << c.name;
}

class BrowserList : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree gives the folder under test one subfolder, three files and two links; the drives
    // have the letter, root path and label that the drive rows show.
    CreateFolders(dir / "home/work/alpha/");
    CreateFolders(dir / "media/stick/");
    WriteBytes(dir / "home/work/Zeta.txt", "z");
    WriteBytes(dir / "home/work/README.TXT", "r");
    WriteBytes(dir / "home/work/beta.TXT", "b");
    // A dangling link is not listed; a link to a folder lists as a folder.
    EXPECT_EQ(symlink((dir / "nowhere").c_str(), (dir / "home/work/broken").c_str()), 0);
    EXPECT_EQ(symlink((dir / "media").c_str(), (dir / "home/work/media link").c_str()), 0);
    // D's root is home/, so home/work/ belongs to D and its entries come straight after the D row.
    drives = {{'C', "/", "(/)"}, {'D', dir / "home/", "(Home)"}, {'E', dir / "media/stick/", "(Removable Disk)"}};
  }
  // Each row becomes its type number and shown text, for example "5 Desktop", so that order and
  // type are compared together.
  std::vector<std::string> Rows(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : BuildBrowserList(drives, folder, "/desk/", "/docs/"))
      out.push_back(std::to_string(e.type) + " " + e.shown);
    return out;
  }
  pantrela::testing::TempDir dir;
  std::vector<BrowserDrive> drives;
};

// Folders and files are each sorted without regard to case (beta, Readme, Zeta). The broken link
// is left out, and "media link" sorts as a folder.
TEST_F(BrowserList, SpecialFoldersThenDrivesWithTheFolderAfterItsDrive) {
  EXPECT_EQ(Rows(dir / "home/work/"),
            (std::vector<std::string>{"5 Desktop", "6 My Documents", "1 Drive C:    (/)", "1 Drive D:    (Home)",
                                      "2 ..", "3 alpha", "3 media link", "4 beta.TXT", "4 Readme.txt", "4 Zeta.txt",
                                      "1 Drive E:    (Removable Disk)"}));
  // Real names are kept for opening; the special folders carry their paths.
  auto list = BuildBrowserList(drives, dir / "home/work/", "/desk/", "/docs/");
  // Index 8 counts the two special rows, drives C and D, "..", the two folders and beta.TXT; its
  // name keeps the real capitals.
  EXPECT_EQ(list[0].name, "/desk/");
  EXPECT_EQ(list[8].name, "README.TXT");
  EXPECT_EQ(list[8].drive, 'D');
}

TEST_F(BrowserList, DriveRootHasNoParentAndAnUnreadableFolderShowsNothing) {
  // A drive's own root has no ".." row. A folder that cannot be read still gets "..", but no
  // entries.
  EXPECT_EQ(Rows(dir / "home/"), (std::vector<std::string>{"5 Desktop", "6 My Documents", "1 Drive C:    (/)",
                                                            "1 Drive D:    (Home)", "3 work",
                                                            "1 Drive E:    (Removable Disk)"}));
  EXPECT_EQ(Rows(dir / "home/missing/"),
            (std::vector<std::string>{"5 Desktop", "6 My Documents", "1 Drive C:    (/)", "1 Drive D:    (Home)",
                                      "2 ..", "1 Drive E:    (Removable Disk)"}));
}

// The formula gives 20 rows for a height of 700 and a negative number for 100, yet the results are
// 18 and 1.
TEST(BrowserLayout, RowsFollowTheClientHeight) {
  EXPECT_EQ(BrowserRows(700, 23), 18);
  EXPECT_EQ(BrowserRows(550, 23), (550 - 28 - 23 - 180) / 23);
  EXPECT_EQ(BrowserRows(100, 23), 1);
}

class Browser : public GuiTest {
 protected:
  // pick.txt is 1234 bytes so that its size shows with a thousands separator in the delete
  // question.
  void SetUp() override {
    GuiTest::SetUp();
    folder = dir / "b/";
    CreateFolders(folder + "Sub/inner/");
    WriteBytes(folder + "Sub/inner/x.txt", "x");
    WriteBytes(folder + "pick.txt", std::string(1234, 'p'));
  }
  // Centre of the row showing `shown` in the current list (it must be visible).
  int RowY(const std::string& shown) {
    const std::string current = C(kIdBrowserDestination).caption;
    auto list = BuildBrowserList(BrowserDrives(), current, "", "");
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].shown == shown) {
        EXPECT_LT(int(i), BrowserRows(gui.Height(), gui.fonts.fieldHeight)) << shown << " is not on screen";
        // Row i is centred i rows below the list's top border; with fieldHeight 23, row 4 is at y1
        // + 1 + 92 + 11.
        return C(kIdBrowserList).y1 + 1 + gui.fonts.fieldHeight * int(i) + gui.fonts.fieldHeight / 2;
      }
    }
    ADD_FAILURE() << "no row " << shown << " in " << current;
    return 0;
  }
  int RowX() { return C(kIdBrowserList).x1 + 60; }
  // Only text controls before the end mark are kept, in table order; the first is the dialog
  // title.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& c : gui.table) {
      if (c.id == kIdEnd) break;
      if (c.kind == kKindText) out.push_back(c.caption);
    }
    return out;
  }
  std::string folder;
};

TEST_F(Browser, EnteringAFolderGoingUpAndChoosingAFileWithTwoClicks) {
  std::string file = "old.txt";
  std::string seen, title;
  steps.push_back([&] {
    EXPECT_EQ(C(kIdBrowserDestination).caption, folder);
    EXPECT_EQ(C(kIdFieldBase).caption, "old.txt");
    EXPECT_EQ(C(kIdButtonBase).caption, "New Folder");
    EXPECT_EQ(C(kIdButtonBase + 1).caption, "OK");
    EXPECT_EQ(C(kIdButtonBase + 2).caption, "Cancel");
    EXPECT_EQ(C(kIdButtonBase).y2 - C(kIdButtonBase).y1, 28);
    title = Texts().at(0);
    int y = RowY("Sub");
    PushClick(RowX(), y);  // selects
    PushClick(RowX(), y);  // opens
  });
  steps.push_back([&] {
    seen = C(kIdBrowserDestination).caption;
    EXPECT_EQ(C(kIdFieldBase).caption, "");  // emptied on every change of folder
    // Two clicks on ".." open the parent, taking the browser back from Sub to the starting folder.
    PushClick(RowX(), RowY(".."));
    PushClick(RowX(), RowY(".."));
  });
  steps.push_back([&] { PushClick(RowX(), RowY("pick.txt")); });
  steps.push_back([&] {
    EXPECT_TRUE(ctx.popupUp);  // one click only selects
    PushClick(RowX(), RowY("pick.txt"));
  });
  // The starting folder is given with a file name after it; the browser opens the folder itself
  // and shows the separately given name in the field.
  std::string in = folder + "ignored.txt";
  EXPECT_TRUE(dialogs.BrowseFiles("Import Recipes", in, file));
  EXPECT_FALSE(ranOut);
  EXPECT_EQ(title, "Import Recipes");
  EXPECT_EQ(seen, folder + "Sub/");
  EXPECT_EQ(in, folder);
  EXPECT_EQ(file, "pick.txt");
  EXPECT_FALSE(ctx.popupUp);
}

// Cancel hands back the folder and name as they were given, even after opening Sub and typing a
// new name.
TEST_F(Browser, CancelAfterNavigatingRestoresFolderAndName) {
  std::string in = folder, file = "keep.txt";
  steps.push_back([&] {
    PushClick(RowX(), RowY("Sub"));
    PushClick(RowX(), RowY("Sub"));
  });
  steps.push_back([&] {
    EXPECT_EQ(C(kIdBrowserDestination).caption, folder + "Sub/");
    PushClick(CX(kIdFieldBase), CY(kIdFieldBase));
    PushText("typed");
  });
  steps.push_back([&] {
    EXPECT_EQ(C(kIdFieldBase).caption, "typed");
    PushClick(CX(kIdButtonBase + 2), CY(kIdButtonBase + 2));
  });
  EXPECT_FALSE(dialogs.BrowseFiles("Open", in, file));
  EXPECT_FALSE(ranOut);
  EXPECT_EQ(in, folder);
  EXPECT_EQ(file, "keep.txt");
}

TEST_F(Browser, EnterAfterTypingAcceptsTheFieldAndOkTakesItToo) {
  std::string in = folder, file;
  steps.push_back([&] {
    PushClick(CX(kIdFieldBase), CY(kIdFieldBase));
    PushText("new.txt");
    PushKey(SDLK_RETURN);
  });
  EXPECT_TRUE(dialogs.BrowseFiles("Save", in, file));
  EXPECT_EQ(in, folder);
  EXPECT_EQ(file, "new.txt");

  // OK with an untouched field keeps the name given; the folder is cut back
  // to its last '/'.
  in = folder + "partial";
  file = "given.txt";
  steps.push_back([&] { PushClick(CX(kIdButtonBase + 1), CY(kIdButtonBase + 1)); });
  EXPECT_TRUE(dialogs.BrowseFiles("Save", in, file));
  EXPECT_EQ(in, folder);
  EXPECT_EQ(file, "given.txt");
  EXPECT_FALSE(ranOut);
}

// The field shows Windows-1252 text; the name handed back is the one the
// file system holds: a typed accent arrives as UTF-8, a given name shown
// unchanged keeps its own bytes (an older single-byte name included).
TEST_F(Browser, TypedAndGivenNamesComeBackAsNamesOnDisk) {
  // Each case is a given name, the text typed, what the field first shows, and the name expected
  // back. The last given name has no single-byte form, so it shows as "?.txt" yet comes back
  // unchanged.
  struct Case {
    std::string given, type, shown, want;
  } cases[] = {
      {"", "Cr\xC3\xA8me.txt", "", "Cr\xC3\xA8me.txt"},
      {"Cr\xC3\xA8me.txt", "", "Cr\xE8me.txt", "Cr\xC3\xA8me.txt"},
      {"Cr\xE8me.txt", "", "Cr\xE8me.txt", "Cr\xE8me.txt"},
      {"\xE6\x97\xA5.txt", "", "?.txt", "\xE6\x97\xA5.txt"},
  };
  for (const Case& c : cases) {
    std::string in = folder, file = c.given, shown;
    steps.push_back([&] {
      shown = C(kIdFieldBase).caption;
      if (!c.type.empty()) PushText(c.type);
      PushClick(CX(kIdButtonBase + 1), CY(kIdButtonBase + 1));
    });
    EXPECT_TRUE(dialogs.BrowseFiles("Export Recipes", in, file));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(file, c.want) << c.type << c.given;
  }
  // A folder made in the browser gets the UTF-8 name as well.
  std::string in = folder, file;
  // The first button opens the new-folder form; Enter creates the folder and Escape then closes
  // the browser.
  steps.push_back([&] { PushClick(CX(kIdButtonBase), CY(kIdButtonBase)); });
  steps.push_back([&] {
    PushText("P\xC3\xA2tes");
    PushKey(SDLK_RETURN);
  });
  steps.push_back([&] { PushKey(SDLK_ESCAPE); });
  dialogs.BrowseFiles("Open", in, file);
  EXPECT_TRUE(IsDirectory(folder + "P\xC3\xA2tes"));
  EXPECT_FALSE(ranOut);
}

// With no folder given, the browser starts at "/", the root of drive C, and on cancel the empty
// folder is handed back unchanged.
TEST_F(Browser, EmptyFolderStartsAtTheFirstReadyDrive) {
  std::string in, file;
  std::string start;
  steps.push_back([&] {
    start = C(kIdBrowserDestination).caption;
    PushKey(SDLK_ESCAPE);
  });
  EXPECT_FALSE(dialogs.BrowseFiles("Open", in, file));
  EXPECT_EQ(start, "/");
  EXPECT_EQ(in, "");
}

TEST_F(Browser, NewFolderCreatesTheTrimmedName) {
  std::string in = folder, file;
  std::vector<std::string> form;
  steps.push_back([&] { PushClick(CX(kIdButtonBase), CY(kIdButtonBase)); });
  steps.push_back([&] {
    form = Texts();
    // The new-folder field takes up to 60 characters; the spaces around "Fresh" are dropped before
    // the folder is made.
    EXPECT_EQ(C(kIdFieldBase).maxLength, 60);
    PushText("  Fresh  ");
    PushKey(SDLK_RETURN);
  });
  steps.push_back([&] {
    EXPECT_EQ(C(kIdBrowserDestination).caption, folder);
    RowY("Fresh");  // listed
    PushKey(SDLK_ESCAPE);
  });
  dialogs.BrowseFiles("Open", in, file);
  EXPECT_FALSE(ranOut);
  ASSERT_GE(form.size(), 2u);
  // The form's first text is its heading and the second is the folder the new one goes into.
  EXPECT_EQ(form[0], "Add New Folder To");
  EXPECT_EQ(form[1], folder);
  EXPECT_TRUE(IsDirectory(folder + "Fresh"));
}

TEST_F(Browser, RightClickAsksBeforeDeletingAFileOrAFolder) {
  std::string in = folder, file;
  std::vector<std::string> fileQuestion, folderQuestion;
  bool stillThere = false;
  // A right click on a row asks a question with Delete as the first button. Enter picks Cancel,
  // the default, so the first question leaves pick.txt in place.
  steps.push_back([&] { PushClick(RowX(), RowY("pick.txt"), SDL_BUTTON_RIGHT); });
  steps.push_back([&] {
    fileQuestion = Texts();
    EXPECT_EQ(C(kIdButtonBase).caption, "Delete");
    PushKey(SDLK_RETURN);  // the default is Cancel
  });
  steps.push_back([&] {
    stillThere = Exists(folder + "pick.txt") != 0;
    PushClick(RowX(), RowY("pick.txt"), SDL_BUTTON_RIGHT);
  });
  steps.push_back([&] { PushClick(CX(kIdButtonBase), CY(kIdButtonBase)); });
  // Sub still holds inner/x.txt, so the folder goes even though it is not empty.
  steps.push_back([&] { PushClick(RowX(), RowY("Sub"), SDL_BUTTON_RIGHT); });
  steps.push_back([&] {
    folderQuestion = Texts();
    PushClick(CX(kIdButtonBase), CY(kIdButtonBase));
  });
  steps.push_back([&] { PushKey(SDLK_ESCAPE); });
  EXPECT_FALSE(dialogs.BrowseFiles("Open", in, file));
  EXPECT_FALSE(ranOut);
  EXPECT_EQ(fileQuestion, (std::vector<std::string>{"(File)", "pick.txt", "1,234 Bytes"}));
  EXPECT_EQ(folderQuestion, (std::vector<std::string>{"(Folder)", "Sub"}));
  EXPECT_TRUE(stillThere);
  EXPECT_FALSE(Exists(folder + "pick.txt"));
  EXPECT_FALSE(IsDirectory(folder + "Sub"));
}

TEST_F(Browser, KeysMoveTheSelectionAndEnterOpensIt) {
  std::string in = folder, file;
  steps.push_back([&] {
    // Desktop, My Documents, then at least the root drive: End goes to the
    // last row, Home back to the first; Down twice reaches the root drive.
    PushKey(SDLK_END);
    PushKey(SDLK_HOME);
    PushKey(SDLK_DOWN);
    PushKey(SDLK_DOWN);
    PushKey(SDLK_RETURN);
  });
  std::string reached;
  steps.push_back([&] {
    reached = C(kIdBrowserDestination).caption;
    PushKey(SDLK_ESCAPE);
  });
  EXPECT_FALSE(dialogs.BrowseFiles("Open", in, file));
  // Down twice from the first row reaches the third, the root drive C, and Enter opens it.
  EXPECT_EQ(reached, "/");
  EXPECT_FALSE(ranOut);
}

TEST_F(Browser, TheDownArrowScrollsOneRow) {
  // Thirty more files make the list longer than the visible rows, so the down button has something
  // to scroll.
  for (int i = 0; i < 30; ++i) WriteBytes(folder + "file" + std::to_string(100 + i) + ".txt", "f");
  // A home of our own with both special folders, so that the two rows lead
  // to different places.
  const char* oldHome = getenv("HOME");
  const std::string keepHome = oldHome ? oldHome : "";
  // HOME is pointed at a folder holding Desktop and Documents, so both special rows lead to
  // different existing folders.
  setenv("HOME", (dir / "home").c_str(), 1);
  CreateFolders(dir / "home/Desktop/");
  CreateFolders(dir / "home/Documents/");
  const std::string docs = platform::SpecialFolderPath(platform::SpecialFolder::Documents);
  const std::string desk = platform::SpecialFolderPath(platform::SpecialFolder::Desktop);
  std::string in = folder, file, reached;
  // One click on the down button moves the list by one row. The double click on the top row then
  // opens the second entry, which must be the Documents path.
  steps.push_back([&] { PushClick(CX(kIdBrowserDown), CY(kIdBrowserDown)); });
  steps.push_back([&] {
    SettleRelease();
    // The top row is now the second entry, "My Documents".
    PushClick(RowX(), C(kIdBrowserList).y1 + 1 + gui.fonts.fieldHeight / 2);
    PushClick(RowX(), C(kIdBrowserList).y1 + 1 + gui.fonts.fieldHeight / 2);
  });
  steps.push_back([&] {
    reached = C(kIdBrowserDestination).caption;
    PushKey(SDLK_ESCAPE);
  });
  dialogs.BrowseFiles("Open", in, file);
  if (oldHome) setenv("HOME", keepHome.c_str(), 1);
  EXPECT_FALSE(ranOut);
  ASSERT_NE(docs, desk);
  EXPECT_EQ(reached, docs);
}

TEST_F(Browser, DeletingALinkedFolderRemovesOnlyTheLink) {
  CreateFolders(dir / "kept/");
  WriteBytes(dir / "kept/precious.mmf", "recipes");
  // The link's target holds a file outside the browsed folder. Deleting the link must leave both
  // that file and its contents.
  ASSERT_EQ(symlink((dir / "kept").c_str(), (folder + "Linked").c_str()), 0);
  std::string in = folder, file;
  steps.push_back([&] { PushClick(RowX(), RowY("Linked"), SDL_BUTTON_RIGHT); });
  steps.push_back([&] { PushClick(CX(kIdButtonBase), CY(kIdButtonBase)); });
  steps.push_back([&] { PushKey(SDLK_ESCAPE); });
  dialogs.BrowseFiles("Open", in, file);
  EXPECT_FALSE(ranOut);
  EXPECT_FALSE(Exists(folder + "Linked"));
  EXPECT_EQ(pantrela::testing::ReadBytes(dir / "kept/precious.mmf"), "recipes");
}

}  // namespace
}  // namespace pantrela::widgets::testing
